#pragma once
// The monster game of the fox-and-tiger story. Two monsters drop in holding up
// boards; one character of an animal word stands on one board, a question mark
// before the other monster. The child drags the missing character from the
// plates at the bottom onto the monster with the question mark. Turns grow from
// two candidates to three and four; ten right words win brush 13.
#include <array>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "games/OVMainBaseScene.h"

class OVMonsterScene : public OVMainBaseScene {
  public:
    static constexpr int kFirstWordTag = 30;  // character j (1..12) has tag 29 + j
    static constexpr int kWordCount = 12;
    static constexpr int kFirstPlateTag = 60;
    static constexpr int kWordsToWin = 10;
    static constexpr int kBrush = 13;

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<OVMonsterScene> create();
    ~OVMonsterScene() override;
    bool init();

    bool onTouchBegan(const eng::Touch& touch) override;
    void onTouchMoved(const eng::Touch& touch) override;
    void onTouchEnded(const eng::Touch& touch) override;

    // The other character of a tag's word.
    static int partnerOf(int tag) { return tag % 2 == 0 ? tag + 1 : tag - 1; }

    // ---- monsters
    void monsterComeIn();
    void monsterLeftWait();
    void monsterRightWait();
    void monsterLWrongBiaoqing();
    void monsterRWrongBiaoqing();
    void monsterIsJumpLeft();
    void monsterIsJumpRight();
    void resetMonsterLPosition(eng::Sprite* sprite);
    void resetMonsterRPosition(eng::Sprite* sprite);

    // ---- the turn
    void setFrameShow();
    void initMubanPoint();
    void initWordPoint();
    void initBoxban();
    void initWord();
    void publiWord();
    void findWaningPosition();
    void showTwoWord();
    void showThreeWord();
    void showFourWord();
    void setLeftWordPosition(eng::Sprite* sprite);
    void setRightWordPosition(eng::Sprite* sprite);
    void rightLeftWordPosi(eng::Sprite* sprite);
    void rightRightWordPosi(eng::Sprite* sprite);
    void giveWarning();
    void playWarningLizi();
    void playWrongLizi();
    void playliziAction(eng::Sprite* sprite, eng::Vec2 at, int z);
    void mubanSetBelow();
    void openMoveTouch();

    // ---- sounds
    void playEffc();
    void playMonsterEffct();
    void playRightEffct();
    void playRightEff();
    void playDownEffct();

    // ---- the lion
    void taviSayAction();
    void taviWaitAction();
    void taviChangeAction();
    void taviYesAction();
    void taviNoAction();

    int rightCount = 0;
    int targetTag = -1;
    int draggedTag = -1;
    bool dragOpen = true;
    eng::Vec2 dragStart;
    eng::Vec2 hintPosition;
    eng::Vec2 warnPosition;
    std::vector<eng::Ref<eng::Sprite>> wordPool;
    std::vector<eng::Ref<eng::Sprite>> turnWords;
    std::vector<std::string> wordVoices;
    std::vector<std::string> monsterVoices;
    std::array<eng::Vec2, 4> wordSlots;
    std::array<eng::Vec2, 4> plateSlots;

    eng::Ref<eng::Sprite> leftMonster, rightMonster;
    eng::Ref<eng::Sprite> leftHand, rightHand;
    eng::Ref<eng::Sprite> leftBoard, rightBoard;
    eng::Ref<eng::Sprite> leftMark, rightMark;
    eng::Ref<eng::Sprite> lion;

  private:
    void showWords();
    void judge(bool dropLeft);
    void answerRight(bool dropLeft, eng::Sprite* dragged);
    void answerWrong(bool dropLeft, eng::Sprite* dragged);
    void wait(eng::Sprite* monster, int colour);
    void wrongFace(eng::Sprite* monster, int colour, void (OVMonsterScene::*then)());
    void jump(eng::Sprite* monster, eng::Sprite* hand, int colour);
    eng::Sprite* word(int tag) const;
    std::string colourFrame(int colour, int n) const;

    // The colour row of the monsters on stage (rightCount when they dropped in).
    int stageRow_ = 0;
    // The touch that picked up the dragged character.
    int dragTouch_ = -1;
    bool pageBegun_ = false;
};
