#pragma once
// The bee game of the frog story. Two bees fly in; one character of an animal
// word hangs under one bee, an empty sign under the other. The child drags the
// missing character, in its frame, onto the bee with the empty sign. A right
// character makes the bees kiss and fly off with the word; a wrong one flies
// back while the right candidate flashes. Turns grow from two candidates to
// three and four; ten right words win brush 6.
#include <array>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "games/OVMainBaseScene.h"

class OVBeeKissScene : public OVMainBaseScene {
  public:
    static constexpr int kFirstCloudTag = 20;
    static constexpr int kFirstWordTag = 30;  // character j (1..12) has tag 29 + j
    static constexpr int kWordCount = 12;
    static constexpr int kFirstFrameTag = 60;
    static constexpr int kFirstOverlayTag = 70;
    static constexpr int kFrameCount = 4;
    static constexpr int kWordsToWin = 10;
    static constexpr int kBrush = 6;

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<OVBeeKissScene> create();
    ~OVBeeKissScene() override;
    bool init();

    bool onTouchBegan(const eng::Touch& touch) override;
    void onTouchMoved(const eng::Touch& touch) override;
    void onTouchEnded(const eng::Touch& touch) override;

    // ---- the turn
    void setFrameShow();
    void initPoint();
    void initTempWordPoint();
    void setBoxPosition();
    void initBoxban();
    void initWord();
    void removeWordSprite();
    void initVoice();
    void getTwoChinese();
    void getThreeChinese();
    void getFourChinese();
    void boxSetBelow();
    void giveAWarning();
    void playWarningLizi();
    void playWrongLizi();
    void liziAction(eng::Sprite* sprite, eng::Vec2 at);
    void delelayPlayClick();
    void moveBackChang();

    // ---- bees and sky
    void beeAndBarrelFlyAction();
    void rightBeeFlyAction();
    void resetBee1Position(eng::Sprite* sprite);
    void resetBee2Position(eng::Sprite* sprite);
    void cloudAction();

    // ---- sounds and the lion
    void playEffc();
    void playBeeKissEffc();
    void taviSayAction();
    void taviWaitAction();
    void taviChangeAction();
    void taviYesAction();
    void taviNoAction();

    int rightCount = 0;
    int targetWord = -1;
    int partnerTag = -1;
    int draggedTag = -1;
    int draggedBox = -1;
    bool dragOpen = false;
    bool boxOpen = false;
    bool lastRight = true;
    eng::Vec2 dragStart;
    eng::Vec2 boxStart;
    eng::Vec2 hintPosition;
    std::vector<eng::Ref<eng::Sprite>> wordPool;
    std::vector<eng::Ref<eng::Sprite>> turnWords;
    std::vector<eng::Ref<eng::Sprite>> frameList;
    std::vector<std::string> wordVoices;
    std::array<eng::Vec2, 4> wordSlots;
    std::array<eng::Vec2, 4> boxSlots;

    eng::Ref<eng::Sprite> bee1, bee2;
    eng::Ref<eng::Sprite> barrel1, barrel2;
    eng::Ref<eng::Sprite> sign1, sign2;
    eng::Ref<eng::Sprite> lion;

  private:
    void layOut(int n);
    void judge();
    void answerRight(bool onBee1, eng::Sprite* dragged, eng::Sprite* box);
    void answerWrong(eng::Sprite* dragged, eng::Sprite* box);
    void sendBack(eng::Sprite* word, eng::Sprite* box);
    void riseFrames(int n, float after);
    eng::Sprite* word(int tag) const;
    eng::Sprite* frame(int tag) const;

    // The touch that holds the candidate or frame.
    int dragTouch_ = -1;
    bool pageBegun_ = false;
};
