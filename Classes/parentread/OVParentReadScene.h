#pragma once
// The reading guide for parents: two long pages in a vertical scroll view and a
// return button to the home menu.
#include "engine/effects/ScrollView.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

class OVParentReadScene : public eng::Layer, public eng::ScrollViewDelegate {
  public:
    static constexpr int kTagReturn = 21;
    static constexpr eng::Size kViewSize{1024, 768};
    static constexpr eng::Size kContentSize{1024, 2304};

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<OVParentReadScene> create();
    bool init();
    ~OVParentReadScene() override;

    eng::ScrollView* scrollView() const { return scrollView_.get(); }

    // The guide only scrolls; it has nothing to do when the view moves, zooms or is clicked.
    void scrollViewDidScroll(eng::ScrollView*) {}
    void scrollViewDidZoom(eng::ScrollView*) {}
    void scrollViewClick(eng::ScrollView*, eng::Vec2) {}

    void onEnter() override;
    void onBackKey() override;
    bool onTouchBegan(const eng::Touch& touch) override;
    void onTouchEnded(const eng::Touch& touch) override;
    // A touch taken away (not lifted) only restores the button.
    void onTouchCancelled(const eng::Touch& touch) override;

    // ScrollViewDelegate
    void onScrolled(eng::ScrollView& view) override { scrollViewDidScroll(&view); }
    void onZoomed(eng::ScrollView& view) override { scrollViewDidZoom(&view); }
    void onClicked(eng::ScrollView& view, eng::Vec2 point) override {
        scrollViewClick(&view, point);
    }

  private:
    void goHome();
    eng::Ref<eng::ScrollView> scrollView_;
    bool leaving_ = false;
};
