#pragma once
// The ladybug game of the fox-and-tiger story: a memory game. Ladybugs sit in a
// grid, each over a card with a character, every character on two cards. A
// touch opens a ladybug's wings and speaks its character; two touches make a
// pair. A matching pair flies away and one of its cards goes to the shelf; a
// wrong pair closes again. Three levels (2, 3 or 4 pairs) are chosen at the top
// right; three low, three middle or two high deals win brush 11, 12 or 4.
#include <array>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "games/OVMainBaseScene.h"

class OVLadyBugScene : public OVMainBaseScene {
  public:
    static constexpr int kLayerTag = 10;
    static constexpr int kLevelLow = 50;
    static constexpr int kLevelMiddle = 51;
    static constexpr int kLevelHigh = 52;
    static constexpr int kBugCount = 12;
    static constexpr int kWordCount = 8;
    // Card k (0..7) of set A has tag 60 + k, its twin in set B 20 + k.
    static constexpr int kFirstCardA = 60;
    static constexpr int kFirstCardB = 20;
    // A ladybug's tag is 700 + its card's tag; 600 before its first deal.
    static constexpr int kBugUnplaced = 600;
    static constexpr int kBugOver = 700;
    static constexpr int kNoFirstPick = 888;
    static constexpr int kNoSecondPick = 999;

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<OVLadyBugScene> create();
    ~OVLadyBugScene() override;
    bool init();

    bool onTouchBegan(const eng::Touch& touch) override;

    // Pairs dealt at a level, deals to clear it, and the brush it wins.
    static int pairsOf(int level);
    static int dealsToWin(int level);
    static int brushOf(int level);
    // The character (0..7) of a card tag.
    static int wordOf(int cardTag) {
        return cardTag >= kFirstCardA ? cardTag - kFirstCardA : cardTag - kFirstCardB;
    }

    // ---- deals
    void selectLevelChu();
    void selectLevelzhong();
    void selectLevelgao();
    void selectLevel_color();
    void selectColor();
    void initPoint();
    void initBoxPoint();
    void wordArrInit();
    void openAllTouch();

    // ---- ladybugs
    void piaoExchange(eng::Sprite* sprite);
    void piaoWrongAction(eng::Sprite* sprite);
    void piaoFlyTo(eng::Sprite* sprite);

    // ---- the lion
    void answerRight();
    void answerWrong();
    void sayAction();
    void waitAction();
    void exchangeAction();

    int levelCode = kLevelLow;
    bool canPickFirst = true;
    bool canPickSecond = true;
    int firstPick = kNoFirstPick;
    int secondPick = kNoSecondPick;
    int pairsFound = 0;
    int dealsWon = 0;
    int colourTurn = 0;
    std::vector<eng::Ref<eng::Sprite>> ladybugPool;
    std::vector<eng::Ref<eng::Sprite>> pickedBugs;
    std::vector<eng::Ref<eng::Sprite>> matchedBugs;
    std::vector<eng::Ref<eng::Sprite>> cardListA;
    std::vector<eng::Ref<eng::Sprite>> cardListB;
    std::vector<std::string> cardOrder;
    std::array<eng::Vec2, 8> cardSlots;
    std::array<eng::Vec2, 4> shelfSlots;
    std::vector<std::string> wordVoices;

    eng::Ref<eng::Sprite> lion;
    eng::Ref<eng::Sprite> levelMarker;
    // The twelve ladybugs in the order they were made.
    std::vector<eng::Ref<eng::Sprite>> ladybugs;

  private:
    void startDeal(int level);
    void pressLevel(int level);
    void pick(eng::Sprite* bug);
    void rightPair();
    void wrongPair();
    eng::Sprite* card(int tag) const;
    // "b%04d.png" … for the colour of the deal on the table.
    std::string colourPattern() const;
    std::string restFrame() const;

    // The colour letter of the deal on the table (colourTurn before it was laid out, mod 6).
    int dealColour_ = 0;
    bool pageBegun_ = false;
};
