#pragma once
// The cloud game of the snipe-and-clam story. Two clouds float in the sky: one
// carries a character of a two-character word, the other an empty board. The
// word is spoken and two to four characters stand in frames on the grass; the
// child drags the missing one onto the empty board. Right: the clouds jump
// together into a rain cloud, it rains and flowers bloom. Wrong: the clouds
// puff away while the right character pulses. Ten right words win brush 15.
#include <array>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "games/OVMainBaseScene.h"

class OVGame4CloudScene : public OVMainBaseScene {
  public:
    static constexpr int kWordCount = 5;
    static constexpr int kFirstATag = 30;  // first character of word k: 30 + k
    static constexpr int kFirstBTag = 40;  // second character of word k: 40 + k
    static constexpr int kTagBirdFlash = 10;
    static constexpr int kFirstFlowerTag = 20;
    static constexpr int kFirstFrameTag = 60;
    static constexpr int kFirstJumpTag = 90;
    static constexpr int kWordsToWin = 10;
    static constexpr int kBrush = 15;
    static constexpr int kStarMode = 700;

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<OVGame4CloudScene> create();
    ~OVGame4CloudScene() override;
    bool init();

    bool onTouchBegan(const eng::Touch& touch) override;
    void onTouchMoved(const eng::Touch& touch) override;
    void onTouchEnded(const eng::Touch& touch) override;

    // The other character of a tag's word.
    static int partnerOf(int tag) { return tag >= kFirstBTag ? tag - 10 : tag + 10; }

    // ---- building
    void addRightCloud();
    void initBoxban();

    // ---- the turn
    void setFrameShow();
    void mubanSetBelow();
    void setMubanPosition();
    void initMubanPoint();
    void initWordPoint();
    void initWord();
    void showTwoWord();
    void showThreeWord();
    void showFourWord();
    void removeDoubleFish();
    void getWarnPosition();
    void giveWarning();
    void playWarningLizi();
    void playWrongLizi();
    void playEffc();

    // ---- the clouds
    void cloudIsMeet();
    void wuCloudRain();
    void flowerAction();
    void cloudshow();
    void cloudChangeBig(eng::Sprite* cloud);
    void resetCloud1Positon(eng::Node* cloud);
    void resetCloud2Positon(eng::Node* cloud);
    void resetLeftWordPosi(eng::Node* word);
    void resetRightWordPosi(eng::Node* word);
    void playXiaoshiEFc();

    // ---- answers, the lion and the bird
    void answerRight();
    void answerWrong();
    void sayAction();
    void waitAction();
    void exChangeTavi();
    void birdAction();
    void openBirdTouch();
    void openMoveBackClickTouch();

    int rightCount = 0;
    int targetTag = -1;
    int draggedTag = -1;
    eng::Vec2 dragHome;
    bool lastRight = true;
    bool dragOpen = true;
    bool birdTouchable = true;
    std::vector<eng::Ref<eng::Sprite>> freeWordsA;
    std::vector<eng::Ref<eng::Sprite>> freeWordsB;
    std::vector<eng::Ref<eng::Sprite>> turnWords;
    std::vector<std::string> wordVoices;
    std::array<eng::Vec2, 4> groundPlaces;
    std::array<eng::Vec2, 4> framePlaces;
    eng::Vec2 warnPosition;
    eng::Vec2 hintPosition;

    eng::Ref<eng::Sprite> bird, birdFlash, lion;
    eng::Ref<eng::Sprite> leftCloud, rightCloud, rainCloud, rain;
    eng::Ref<eng::Sprite> leftBoard, rightBoard, grass;

  private:
    void showWords();
    void judge(bool onLeft);
    void sendBack(eng::Sprite* word);
    void cloudsEnter(bool first);
    void pulse(eng::Sprite* word, eng::Vec2 at);
    eng::Sprite* word(int tag) const;

    // The finger that holds the dragged character.
    int dragTouch_ = -1;
    bool pageBegun_ = false;
};
