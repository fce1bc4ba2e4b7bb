#pragma once
// The canvas as a child finds it: brushes unlocked in the store before it is
// built, and small helpers for the strip, the tab and stickers.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "AppHarness.h"
#include "drawing/BrushStore.h"
#include "drawing/OVCanvasScene.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"

class CanvasTest : public AppTest {
  protected:
    // A canvas visited before, with these brushes unlocked.
    OVCanvasScene* open(std::initializer_list<int> unlocked) {
        eng::Settings::shared().setBool(BrushStore::kFirstTimeKey, true);
        for (int id : unlocked) BrushStore::unlock(id);
        run(OVCanvasScene::scene());
        frames(1);
        return canvas();
    }
    OVCanvasScene* canvas() const { return layerAs<OVCanvasScene>(); }
    eng::Node* strip() const { return node({OVCanvasScene::kTagStrip}); }
    eng::Node* tab() const { return node({OVCanvasScene::kTagBgTab}); }
    float stripX() const { return strip()->position().x; }
    // A brush's slot on screen while the strip is at x 0.
    static eng::Vec2 slot(int id) { return {83 + 143.0f * float(id - 1), 59}; }
    // The open tab's items on screen: thumbnails 1..3 and the camera (4).
    static eng::Vec2 tabItem(int tag) {
        static const eng::Vec2 local[] = {{110, 153}, {110, 255}, {110, 357}, {110, 54}};
        return local[tag - 1] + eng::Vec2{833, 339};
    }
    static constexpr eng::Vec2 kHandleClosed{1015, 560}, kHandleOpen{850, 560};

    void openTab() {
        tap(kHandleClosed.x, kHandleClosed.y);
        wait(0.6);
    }

    // Pulls brush `id` straight up off the strip and drops it at `at`.
    eng::Sprite* place(int id, eng::Vec2 at) {
        eng::Vec2 s = slot(id);
        down(s.x, s.y);
        frames(1);
        move(s.x, 120);
        frames(1);
        move(at.x, at.y);
        frames(1);
        up(at.x, at.y);
        frames(1);
        auto& all = canvas()->stickers();
        return all.empty() ? nullptr : all.back().get();
    }

    int countOf(const std::string& effect) const {
        auto all = effects();
        return int(std::count(all.begin(), all.end(), effect));
    }
    std::vector<std::string> music() const {
        std::vector<std::string> out;
        for (auto& e : events("music")) out.push_back(e.str("file"));
        return out;
    }
    std::string lastScene() const {
        auto all = events("scene");
        return all.empty() ? "" : all.back().str("layer");
    }
};
