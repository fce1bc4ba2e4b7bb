#pragma once
// The base of the fox-and-tiger pages: the story's next (tag 300), back (tag
// 400) and home (tag 500) buttons, found by their tags; home and the back key
// leave half a second later; and the utilities the pages share.
#include <string>

#include "engine/base/Geometry.h"
#include "stories/StoryPage.h"

class HJHW_BaseScene : public StoryPage {
  public:
    static constexpr int kNextTag = 300;
    static constexpr int kBackTag = 400;
    static constexpr int kHomeTag = 500;
    static constexpr float kHomeDelay = 0.5f;

    // The build step: layer, touch, "hjhw_otherImages.plist", the three buttons, the back key.
    virtual bool init();

    void onBackKey() override { backHome(); }
    void requestHome() override { backHome(); }

    void canOpenTouch() { openTouch(); }
    void backHome();       // arms backHomeDeley
    void backHomeDeley();  // goes home
    void showAllLight(eng::Node* sprite);
    // An invisible light at `point` that comes up by itself after `delay`.
    eng::Sprite* showLightSprite(eng::Vec2 point, float delay, int tag);
    void manySpriteShow(const std::string& name, int tag, eng::Vec2 point, int z);
    // A hidden word board at `point`.
    eng::Sprite* runZibanAction(const std::string& name, eng::Vec2 point, int tag);
    // Mode 0: along the curve over `duration`; mode 1: shown first, over 2 s.
    void bezierPos(int tag, eng::Vec2 control1, eng::Vec2 control2, eng::Vec2 end, float duration,
                   int mode);
    void stopAll();
    // The ending's mascot; nothing on the pages.
    virtual void taviSpriteAction(float) {}
    virtual void setFirstFrame() {}

  protected:
    HJHW_BaseScene() = default;
};
