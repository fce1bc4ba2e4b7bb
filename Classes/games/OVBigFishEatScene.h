#pragma once
// The big-fish game of the frog story. Small fish swim in under water, each
// carrying a board with a character; the character to find is spoken and the
// child touches its board. A right board lets the big fish eat the small fish
// that carried it and earns a star; a wrong one makes the right board flash and
// the fish swim off. Turns grow from two fish to three and four; ten right
// answers win brush 8.
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "games/OVMainBaseScene.h"

class OVBigFishEatScene : public OVMainBaseScene {
  public:
    static constexpr int kFirstFishTag = 20;  // small fish i (0..4) has tag 20 + i
    static constexpr int kFishCount = 5;
    static constexpr int kFirstBoardTag = 30;  // board k (0..7) has tag 30 + k
    static constexpr int kBoardCount = 8;
    static constexpr int kFirstBubbleTag = 80;
    static constexpr int kBubbleCount = 10;
    static constexpr int kFirstWeedTag = 666;
    static constexpr int kAnswersToWin = 10;
    static constexpr int kBrush = 8;

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<OVBigFishEatScene> create();
    ~OVBigFishEatScene() override;
    bool init();

    bool onTouchBegan(const eng::Touch& touch) override;
    void onTouchMoved(const eng::Touch& touch) override;
    void onTouchEnded(const eng::Touch& touch) override;

    // ---- turns
    void showTwoFish();
    void showThreeFish();
    void showFourFish();
    void smallFishAction(int tag);
    void wrongFishAction(int tag);
    void showWord();
    void openSoundTouch();
    void playEffect();
    void rightIsWarning();

    // ---- the big fish
    void bigFishAction();
    void bigFishEatsmallAction();
    void setFirstFrame();
    void smalFishResetPositon(eng::Sprite* sprite);
    void reSetPaoPositon(eng::Sprite* sprite);

    // ---- the water
    void playLizi();
    void paopaoAction();
    void addWaterGrass();
    void waterAction(eng::Sprite* sprite);
    void initSmallFish();
    void initZiban();
    void actionFinishedWithSprite(eng::Sprite* sprite);

    // ---- the lion and sounds
    void taviWaitAction();
    void taviChangeAction();
    void taviYesAction();
    void taviNoAction();
    void playShanDongEff();
    void playChangeBigEFFCT();

    int rightCount = 0;
    bool answerOpen = false;
    bool lastRight = true;
    int targetWord = -1;
    eng::Vec2 eatPosition;
    eng::Vec2 hintPosition;
    std::vector<eng::Ref<eng::Sprite>> fishPool;
    std::vector<eng::Ref<eng::Sprite>> turnFish;
    std::vector<eng::Ref<eng::Sprite>> boardPool;
    std::vector<eng::Ref<eng::Sprite>> turnBoards;
    std::vector<std::string> wordVoices;

    eng::Ref<eng::Sprite> bigFish;
    eng::Ref<eng::Sprite> spitBubble;
    eng::Ref<eng::Sprite> voiceButton;
    eng::Ref<eng::Sprite> lion;
    eng::Ref<eng::Sprite> backgroundA;
    eng::Ref<eng::Sprite> backgroundB;

  private:
    void showFish(int n);
    void answerRight(eng::Sprite* board, eng::Vec2 touch);
    void answerWrong();
    void nextTurn();
    void endTurn();
    void flashRightBoard();
    void startVoice();
    eng::Sprite* board(int tag) const;

    bool pageBegun_ = false;
};
