#pragma once
// The bubble game of the monkey story. A figure blows a cloud of plain bubbles
// and two to four word bubbles, each carrying a character; the game speaks one
// of them and the child touches its bubble. Turns grow from two bubbles to
// three and four; ten right answers win brush 5.
#include <array>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "games/OVMainBaseScene.h"

class OVBubbleScene : public OVMainBaseScene {
  public:
    static constexpr int kCharacterCount = 6;
    static constexpr int kFirstBubbleTag = 30;  // character k's bubble: 30 + k
    static constexpr int kFirstWordTag = 40;    // character k's word: 40 + k
    static constexpr int kPlainBubbleTag = 233;
    static constexpr int kRightsToWin = 10;
    static constexpr int kBrush = 5;

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<OVBubbleScene> create();
    ~OVBubbleScene() override;
    bool init();

    bool onTouchBegan(const eng::Touch& touch) override;

    void initSprite();

    // ---- the figure
    void speakingAction();
    void waitAction();
    void happayAction();
    void sadAction();

    // ---- a blow
    void paoGunComein();
    void cuiPaopaoAction();
    void playChui();
    void addRunPao();
    void runPaoBezier(eng::Sprite* bubble);
    void wordPaoRunShow();
    void wordPaoBezier1(eng::Sprite* bubble);

    // ---- preparing a turn
    void initPaoPaoPoint();
    void initWordPoint();
    void initWordAndPaoArray();

    // ---- the spoken character
    void deleyPlayEffc();
    void playEffc();
    void openSoundTouch();
    void giveWarning();
    void rightWordLizi(eng::Sprite* word);
    void playWarningLizi();

    // ---- the end of a turn
    void rightWordAndPaoFly();
    void wrongWordAndPaoBaopo();
    void playBaoDiaoEffc();

    int rightCount = 0;
    bool answerOpen = false;
    int targetWord = -1;
    eng::Vec2 targetPosition;
    eng::Vec2 bubbleEnd;
    std::vector<eng::Ref<eng::Sprite>> freeWords, freeBubbles;
    std::vector<eng::Ref<eng::Sprite>> turnWords, turnBubbles;
    std::vector<std::string> wordVoices;
    std::array<eng::Vec2, 4> bubbleEnds;
    std::array<eng::Vec2, 4> wordPlaces;

    eng::Ref<eng::Sprite> mascot;
    eng::Ref<eng::Sprite> pipe;
    eng::Ref<eng::Sprite> speaker;

  private:
    void answerRight();
    void answerWrong();
    void restartVoiceRepeat();
    eng::Sprite* wordOf(const eng::Sprite* bubble) const;

    bool pageBegun_ = false;
};
