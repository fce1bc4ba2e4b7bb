#pragma once
// The table both card memory games stand on, between them and the game frame:
// three level buttons, deals of 2, 3 or 4 pairs of words hidden under cards,
// turning two cards at a time, judging them, and the word boards a found pair
// flies to. Three cleared deals (two on the high level) win the level's brush.
//
// A game hands over its tables (levels with their slots and brushes, timing)
// and keeps the reactions that are its own: how a card turns over and back, how
// a found pair leaves the table, what the mascot does.
//
// Tags: copy A of character k is the word 20 + k, copy B 60 + k (same picture);
// a dealt card has 700 + its word's tag and its face 800 + the word's tag, so
// two cards match when their tags agree modulo 40; the boards are 200 … 203.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "engine/action/Action.h"
#include "engine/base/Geometry.h"
#include "engine/scene/Sprite.h"
#include "games/OVMainBaseScene.h"

class OVCardTable : public OVMainBaseScene {
  public:
    static constexpr int kLayerTag = 10;
    static constexpr int kLevelLow = 50;
    static constexpr int kLevelMiddle = 51;
    static constexpr int kLevelHigh = 52;
    static constexpr int kFirstWordA = 20;
    static constexpr int kFirstWordB = 60;
    static constexpr int kCardTag = 700;
    static constexpr int kFaceTag = 800;
    static constexpr int kFirstBoardTag = 200;
    static constexpr int kNoFirstPick = 888;
    static constexpr int kNoSecondPick = 999;
    static constexpr int kSlots = 8;
    static constexpr int kBoards = 4;

    // The character a word tag shows.
    static int characterOf(int wordTag) { return (wordTag - kFirstWordA) % 40; }

    // What the level buttons and boards are on every table, the ladybug's too.
    struct LevelRow {
        int code;
        eng::Rect buttons[2];           // either one chooses the level
        const char* mark;               // the level mark's frame
        std::vector<eng::Vec2> boards;  // one per pair
        int dealsToWin;
    };
    static const LevelRow* levelRow(int code);
    // The level whose button holds `p`, or nullptr.
    static const LevelRow* levelButtonAt(eng::Vec2 p);

    // A game's own level.
    struct Level {
        int code;
        std::vector<eng::Vec2> cards;  // slot 0 first
        std::vector<eng::Vec2> words;  // where the words stand; empty: on the cards
        int brush;
        float buttonsWait;  // the level buttons wait this long after a press
    };
    // A game's own timing.
    struct Timing {
        float turnBack;         // a wrong pair's close-up, before picking reopens
        float leaving;          // after a found pair starts leaving, before its words fly
        float flight;           // the words' flight to the board
        float boardScale;       // the words' scale on the board
        float pulseScale;       // their pulse on landing
        float laterRightVoice;  // the praise after the second and later pairs of a deal
        float nextDeal;
        float rewardDelay;
    };
    struct Setup {
        const char* name;  // the class name: analytics page and log lines
        std::span<const Level> levels;
        std::span<const char* const> atlases;
        int undealtTag;  // a card that lies off the table
        Timing timing;
    };

    ~OVCardTable() override;
    bool onTouchBegan(const eng::Touch& touch) override;

    // ---- deals
    void startDeal(int level);
    void selectLevel();   // the level mark and the word boards
    void changeFrame();   // clears the table
    void initPaiPoint();  // fills cardSlots for levelCode
    void initBoxPoint();  // fills boardSlots
    void initWord();      // every word back in the free lists, flat
    void openAllClick();
    virtual void openAllTouch();

    int levelCode = kLevelLow;
    int firstPick = kNoFirstPick;
    int secondPick = kNoSecondPick;
    int pairsFound = 0;
    int dealsWon = 0;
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
    std::array<eng::Vec2, kSlots> cardSlots;  // where the words stand
    std::array<eng::Vec2, kBoards> boardSlots;
    eng::Ref<eng::Sprite> mascot;
    eng::Ref<eng::Sprite> levelMark;

  protected:
    explicit OVCardTable(const Setup& setup) : setup_(setup) {}

    // The frame's build step, the page-view, touch, the state and the atlases.
    bool initTable();
    // The last of the build step: the greeting, the music, the first low deal
    // after three seconds, the pause button.
    void openTable(const char* music);

    // ---- building the table
    void addLevelPanel();
    void addLevelMark(int z);
    void addCards(const std::string& back, int backZ, const std::string& face, int faceZ);
    void addBoards(const std::string& picture);
    // Both copies of `count` words from a "%d" frame pattern, copy B first if asked.
    void addWords(const char* pattern, int count, bool copyBFirst);

    // ---- the game's own reactions
    // How a dealt card comes onto the table at `to`, starting after `delay`.
    virtual eng::Ref<eng::Action> dealMotion(float delay, eng::Vec2 to) = 0;
    // Where the card of deal slot `slot` lies.
    virtual eng::Vec2 cardPlace(size_t slot) const { return cardSlots[slot]; }
    // After the table is cleared, before the words are dealt.
    virtual void dressCards() {}
    // When a deal starts, before anything is cleared.
    virtual void onDealStart(int /*level*/) {}
    // A touch may turn a card now.
    virtual bool mayTurn() const { return canPickSecond; }
    // Turns a card face up: its face and its word show.
    virtual void piaoExchange(eng::Sprite* card) = 0;
    // Turns a card of a wrong pair face down again.
    virtual void turnBack(eng::Sprite* card) = 0;
    // A pair has just been found: the last two of matchedCards.
    virtual void onPairMatched() {}
    // A found pair leaves the table, called for each of its two words.
    virtual void sendPairAway(eng::Sprite* word, bool firstOfPair) = 0;
    // Judges the two open cards.
    virtual void judge();
    // The mascot's reactions to a judged pair, and its idle, which
    // scheduleMascotIdle runs later and a level button keeps due.
    virtual void answerRight() = 0;
    virtual void answerWrong() = 0;
    virtual void mascotIdle() = 0;
    void scheduleMascotIdle(float delay);

    const Level* levelFor(int code) const;
    eng::Sprite* sprite(int tag) const { return childByTag<eng::Sprite>(tag); }
    // A sprite of an atlas frame; a missing picture leaves an empty stand-in, so
    // the game still plays.
    static eng::Ref<eng::Sprite> frameSprite(const std::string& frame);

  private:
    void chooseLevel(int level);
    void turn(eng::Sprite* card);
    void pairFound();
    void gatherCards();
    void chooseWords(size_t pairs);

    const Setup& setup_;
    int wordCount_ = 0;
    bool pageBegun_ = false;
};
