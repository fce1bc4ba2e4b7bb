#pragma once
// The card memory game of the monkey story. Cards lie face down; the child turns
// two at a time. Two cards of the same character spin off their faces and fly to
// the word boards; two different ones turn back. Three levels deal 2, 3 or 4
// pairs; three cleared deals (two on the high level) win the level's brush.
#include <array>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "games/OVMainBaseScene.h"

class OVCardScene : public OVMainBaseScene {
  public:
    static constexpr int kLayerTag = 10;
    static constexpr int kLevelLow = 50;
    static constexpr int kLevelMiddle = 51;
    static constexpr int kLevelHigh = 52;
    static constexpr int kWordCount = 8;
    static constexpr int kFirstWordA = 20;  // copy A of character k has tag 20 + k
    static constexpr int kFirstWordB = 60;  // copy B: 60 + k
    static constexpr int kBackTag = 700;    // a dealt back has 700 + its word's tag
    static constexpr int kFaceTag = 800;    // a dealt face has 800 + its word's tag
    static constexpr int kFirstBoardTag = 200;
    static constexpr int kMascotTag = 999;
    static constexpr int kNoFirstPick = 888;
    static constexpr int kNoSecondPick = 999;

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<OVCardScene> create();
    ~OVCardScene() override;
    bool init();

    bool onTouchBegan(const eng::Touch& touch) override;

    // Cards dealt on a level, 4, 6 or 8; deals to clear for the level; its brush.
    static int cardsOf(int level);
    static int dealsToWin(int level);
    static int brushOf(int level);
    // The character (0..7) a word tag shows.
    static int characterOf(int wordTag) { return (wordTag - kFirstWordA) % 40; }

    // ---- deals
    void lowLevel();
    void middleLevel();
    void highLevel();
    void selectLevel();
    void initPaiPoint();
    void initBoxPoint();
    void initPaiSprite();
    void initWord();
    void changeFrame();

    // ---- cards
    void piaoExchange(eng::Sprite* card);
    void selectRight(eng::Sprite* word);
    void selectRight1(eng::Sprite* word);
    void selectWrong(eng::Sprite* card);
    void openAllTouch();
    void openAllClick();

    // ---- the lion
    void answerRight();
    void answerWrong();
    void playWrongEffc();
    void sayAction();
    void waitAction();

    int levelCode = kLevelLow;
    int firstPick = kNoFirstPick;
    int secondPick = kNoSecondPick;
    int pairsFound = 0;
    int dealsWon = 0;
    bool canPickFirst = true;
    bool canPickSecond = true;
    bool canJudge = true;
    bool levelButtonsOpen = true;

    std::vector<eng::Ref<eng::Sprite>> freeWordsA;
    std::vector<eng::Ref<eng::Sprite>> freeWordsB;
    std::vector<std::string> wordVoices;
    std::vector<std::string> dealWords;
    std::vector<eng::Ref<eng::Sprite>> closedCards;
    std::vector<eng::Ref<eng::Sprite>> cardFaces;
    std::vector<eng::Ref<eng::Sprite>> openCards;
    std::vector<eng::Ref<eng::Sprite>> matchedCards;
    std::array<eng::Vec2, 8> cardSlots;
    std::array<eng::Vec2, 4> boardSlots;
    eng::Ref<eng::Sprite> mascot;
    eng::Ref<eng::Sprite> levelMark;

  private:
    void startDeal(int level);
    void chooseLevel(int level);
    void turn(eng::Sprite* back);
    void judge();
    void pairFound();
    void spinAway(eng::Sprite* word);
    eng::Sprite* sprite(int tag) const { return childByTag<eng::Sprite>(tag); }

    bool pageBegun_ = false;
};
