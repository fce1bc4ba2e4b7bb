#pragma once
// The sticker canvas: the child drags brush pictures from the strip at the
// bottom onto the picture, changes the background from the slide-out tab and
// takes a photo of the result.
#include <vector>

#include "drawing/BrushStore.h"
#include "engine/action/Action.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

class OVCanvasScene : public eng::Layer {
  public:
    // Tags of the layer's children.
    enum Tag {
        kTagBackground = 0,
        kTagBrushBoard = 1,
        kTagHome = 202,
        kTagBgTab = 203,
        kTagStrip = 205,
        kTagPreview = 300,
    };
    // Tags of the tab's children.
    enum TabTag { kTabBg1 = 1, kTabBg2 = 2, kTabBg3 = 3, kTabCamera = 4 };

    // Stickers dropped at or below this height land on the brush board and go.
    static constexpr float kBoardTop = 161;
    // Where the strip rests: brushes 1–7, 8–14 or 13–19 in view.
    static constexpr float kStripPage1 = 0, kStripPage2 = -1001, kStripPage3 = -1716;
    static constexpr float kTabIdleSeconds = 5.0f;
    static constexpr const char* kPhotoFile = "myPicture.png";

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<OVCanvasScene> create();
    bool init();
    ~OVCanvasScene() override;

    // Fills `brushes` from the store; answers whether the canvas was visited before.
    bool readBrushData();

    // The first-visit introduction.
    void callBack1();
    void callBack2();
    void callBack3();
    void moveRight();
    void setCanTouch();

    // Snap the strip to a page.
    void scrollLeft();
    void scrollRight();

    void showBgTabWin();
    void changeBg(int n);
    void takePhotoes();
    void goHome();

    void update(float dt);

    void onEnter() override;
    void onBackKey() override { goHome(); }
    bool onTouchBegan(const eng::Touch& touch) override;
    void onTouchMoved(const eng::Touch& touch) override;
    void onTouchEnded(const eng::Touch& touch) override;
    // A touch taken away (not lifted) never presses the home button.
    void onTouchCancelled(const eng::Touch& touch) override;

    // What tests and dumps look at.
    const std::vector<myBrush>& brushList() const { return brushes; }
    const std::vector<eng::Ref<eng::Sprite>>& stickers() const { return placedStickers; }
    eng::Sprite* held() const { return heldSticker; }
    bool bgTabOpen() const { return isBgTabOpen; }
    float bgTabIdle() const { return bgTabIdleTime; }
    int background() const { return currentBg; }

  private:
    // Replaces the shadow (or icon) of a brush in the strip by its icon, growing in.
    void revealBrush(int id);
    // Brushes 1, 8 and 13: the gift of the first visit.
    void unlockIntroBrushes();
    void snapStrip(float target);
    // Turns the picked icon into the full sticker picture.
    void promoteHeld();
    void removeSticker(eng::Sprite* sticker);
    eng::Node* strip() const { return childByTag(kTagStrip); }

    std::vector<myBrush> brushes;
    std::vector<eng::Ref<eng::Sprite>> placedStickers;  // creation order; last is on top
    eng::Sprite* heldSticker = nullptr;                 // one of placedStickers
    bool isHoldingSticker = false;
    bool isStripGesture = false;
    bool isStickerPromoted = false;
    bool isStripDragged = false;
    eng::Vec2 touchStart;
    float stripGrabOffset = 0;
    int pickedBrushId = 0;
    eng::Node* pressedButton = nullptr;
    bool isBgTabOpen = false;
    float bgTabIdleTime = 0;
    eng::Ref<eng::Action> bgTabMoveAction;
    int currentBg = 3;

    bool atlasLoaded = false;
    bool introRunning = false;
    bool leaving = false;
};
