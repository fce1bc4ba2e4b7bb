#pragma once
// The home menu: the carousel of story books, the second menus and the corner
// buttons. Every screen goes home through sceneWithSate.
#include <functional>
#include <vector>

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

// The home page to show when the home scene is built.
enum State {
    StateCarousel = 0,
    StateSecondMenu = 1,
};

class ChooseStoryLayer : public eng::Layer {
  public:
    // Tags of the layer's children.
    enum Tag {
        kTagFlag = 100,
        kTagParentButton = 102,
        kTagBoxButton = 103,
        kTagSmoke1 = 104,
        kTagSmoke2 = 105,
        kTagCover = 106,  // child of a book
        kTagShade = 107,  // child of a book
        kTagStoryEntry = 108,
        kTagGameOneEntry = 109,
        kTagGameTwoEntry = 110,
        kTagBookTitle = 111,  // child of a book
        kTagEntryWord = 4,    // added to an entry's tag
        kTagCloud1 = 115,
        kTagCloud2 = 116,
        kTagCloud3 = 117,
        kTagStar = 118,
        kTagGlitter = 1000,  // child of an entry
    };

    // The home page shown by the next home layer built, and whether a carousel
    // built from launch plays the corner buttons' entrance. Shared by every home
    // scene; the layer keeps menuState current.
    static State menuState;
    static bool withEntrance;

    // Stores both values, then builds a new scene with a new home layer.
    static eng::Ref<eng::Scene> sceneWithSate(State state, bool withEntrance);
    static eng::Ref<eng::Scene> sceneWithSate(int state, bool withEntrance) {
        return sceneWithSate(static_cast<State>(state), withEntrance);
    }
    static eng::Ref<ChooseStoryLayer> create();
    bool init();
    ~ChooseStoryLayer() override;

    // ---- timed and action callbacks
    void adjustSpriteScale(float dt);
    void starOut(float dt);
    void resetCloud(eng::Node* cloud);
    void changeSpritePosition(float dx);
    void moveLeft();
    void moveRight();
    void restarSchdule();
    void setCanTouch();
    void playBounce();
    void playStoryAudio();
    void playGameAudio();
    void showads();
    void myremove(eng::Node* sprite);
    // The second menu (gamesOut, wordOut) and the way back from it (reappear).
    void gamesOut(eng::Node* book);
    void wordOut(eng::Node* entry);
    void setWordVisibleFalse(eng::Node* book);
    void reappear(eng::Node* book);

    // ---- input
    bool onTouchBegan(const eng::Touch& touch) override;
    void onTouchMoved(const eng::Touch& touch) override;
    void onTouchEnded(const eng::Touch& touch) override;
    void onBackKey() override;
    void onEnter() override;

    // ---- for tests and tools
    const std::vector<eng::Ref<eng::Node>>& bookNodes() const { return books; }
    bool navigationAllowed() const { return canNavigate; }
    int chosen() const { return chosenBook; }

  private:
    void openSecondMenu(int book);
    void closeSecondMenu();
    void openEntry(int entryTag);
    void openCorner(eng::Node* button);
    eng::Node* book(int tag) const;
    // Runs `fn` after `seconds` through an action on the layer.
    void after(float seconds, std::function<void()> fn);

    std::vector<eng::Ref<eng::Node>> books;  // tags 1..4 in order
    eng::Vec2 touchStart;
    bool movingRight = false;
    bool movingLeft = false;
    bool canNavigate = true;
    bool dragEnabled = false;
    int pressRegion = 0;  // 0 none, 1 centre, 2 left, 3 right book area
    bool touchMoved = false;
    eng::Ref<eng::Node> pressedNode;
    eng::Ref<eng::Node> titleSprite;
    int chosenBook = 0;
};
