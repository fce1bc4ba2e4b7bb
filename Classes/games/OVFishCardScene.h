#pragma once
// The sea flip-card game of the snipe story: the card game played with sea
// animals on the sea floor. Each animal hides a character; a found pair gathers
// on one card before its word flies to the board. Every deal dresses the
// animals in the next kind: clams, crabs, starfish, fish, octopuses.
#include <array>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "games/OVMainBaseScene.h"

class OVFishCardScene : public OVMainBaseScene {
  public:
    static constexpr int kLayerTag = 10;
    static constexpr int kLevelLow = 50;
    static constexpr int kLevelMiddle = 51;
    static constexpr int kLevelHigh = 52;
    static constexpr int kWordCount = 5;
    static constexpr int kFirstWordA = 20;  // copy A of character k has tag 20 + k
    static constexpr int kFirstWordB = 60;  // copy B: 60 + k
    static constexpr int kUndealtTag = 600;
    static constexpr int kAnimalTag = 700;  // a dealt animal has 700 + its word's tag
    static constexpr int kFaceTag = 800;    // a dealt face has 800 + its word's tag
    static constexpr int kFirstBoardTag = 200;
    static constexpr int kNoFirstPick = 888;
    static constexpr int kNoSecondPick = 999;
    static constexpr int kKinds = 5;

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<OVFishCardScene> create();
    ~OVFishCardScene() override;
    bool init();

    bool onTouchBegan(const eng::Touch& touch) override;

    static int cardsOf(int level);
    static int dealsToWin(int level);
    static int brushOf(int level);
    // The character (0..4) a word tag shows.
    static int characterOf(int wordTag) { return (wordTag - kFirstWordA) % 40; }
    // The face picture of an animal kind (0 clam … 4 octopus).
    static std::string facePictureOf(int kind);
    // The kind the animals on the table wear.
    int currentKind() const { return (dealCount + kKinds - 1) % kKinds; }

    // ---- deals
    void selectLevelChu();
    void selectLevelzhong();
    void selectLevelgao();
    void selectLevel_color();
    void selectColor();
    void initPoint();
    void initAnimalPoint();
    void initBoxPoint();
    void wordArrInit();

    // ---- cards
    void piaoExchange(eng::Sprite* animal);
    void piaoWrongAction(eng::Sprite* animal);
    void afterWrongAnimalAction(eng::Sprite* animal);
    void piaoFlyTo(eng::Sprite* word);
    void openAllTouch();
    void openAllClick();

    // ---- the lion
    void answerRight();
    void answerWrong();
    void waitAction();
    void exchangeAction();
    void playWrongEffc();

    int levelCode = kLevelLow;
    int firstPick = kNoFirstPick;
    int secondPick = kNoSecondPick;
    int pairsFound = 0;
    int dealsWon = 0;
    int dealCount = 0;
    bool canPickFirst = true;
    bool canPickSecond = true;
    bool levelButtonsOpen = true;

    std::vector<eng::Ref<eng::Sprite>> freeWordsA;
    std::vector<eng::Ref<eng::Sprite>> freeWordsB;
    std::vector<std::string> wordVoices;
    std::vector<std::string> dealWords;
    std::vector<eng::Ref<eng::Sprite>> closedCards;
    std::vector<eng::Ref<eng::Sprite>> cardFaces;
    std::vector<eng::Ref<eng::Sprite>> openCards;
    std::vector<eng::Ref<eng::Sprite>> matchedCards;
    std::array<eng::Vec2, 8> cardSlots;  // where the words stand
    std::array<eng::Vec2, 8> animalSlots;
    std::array<eng::Vec2, 4> boardSlots;
    eng::Vec2 gatherPoint;
    eng::Ref<eng::Sprite> mascot;
    eng::Ref<eng::Sprite> levelMark;

  private:
    void startDeal(int level);
    void chooseLevel(int level);
    void turn(eng::Sprite* animal);
    void judge();
    void pairFound();
    // Starts an animal's rest animation; `randomPace` draws the octopus's pace.
    void rest(eng::Sprite* animal, bool randomPace);
    eng::Sprite* sprite(int tag) const { return childByTag<eng::Sprite>(tag); }

    bool pageBegun_ = false;
};
