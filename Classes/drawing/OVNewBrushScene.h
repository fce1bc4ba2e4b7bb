#pragma once
// The brush reward: an overlay laid over a won game's scene. It picks the brush
// the game earned, unlocks it in the brush store, shows it swinging in a ring of
// light, lets it fly into the toy box, and then offers two buttons: home to the
// story's menu, or back to the game (for the games with levels).
//
// Timeline: the brush shrinks 0-1.5 s, the box slides in 1.5-2.5 s, opens, the
// brush flies in 2.6-3.2 s, the buttons drop 3.2-4.2 s.
#include <vector>

#include "drawing/BrushStore.h"
#include "engine/action/Action.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

class OVNewBrushScene : public eng::Layer {
  public:
    static constexpr int kTag = 10000;
    static constexpr int kZ = 10000;
    // Tags of the reward's nodes.
    static constexpr int kTagGrey = 0;
    static constexpr int kTagBox = 10;
    static constexpr int kTagLights = 11;
    static constexpr int kTagHomeButton = 12;
    static constexpr int kTagGameButton = 13;
    static constexpr int kTagBrush = 14;
    static constexpr int kTagPanel = 15;
    // Touches go here before anything under the overlay, and stop here.
    static constexpr int kTouchPriority = -1000;

    static eng::Ref<OVNewBrushScene> create();
    // Lays the reward for the brush number a game asked for over `scene` and
    // starts it. Null (logged) without a scene.
    static eng::Ref<OVNewBrushScene> createWithScene(eng::Scene* scene, int brushId);

    ~OVNewBrushScene() override;
    bool init();

    // Chooses the brush, writes the store and starts the show.
    void playAnimation(int brushId);
    // Sends the brush into the open box.
    void playMove();
    // Drops the panel and the two buttons in.
    void showButton();
    // What the home button does: the story's menu. The back key does it too.
    void goHome();

    bool onTouchBegan(const eng::Touch& touch) override;
    void onTouchEnded(const eng::Touch& touch) override;

    // The brush store as it was when the layer was built.
    std::vector<myBrush> brushes;
    eng::Ref<eng::Action> rewardScaleAction;
    eng::Ref<eng::Action> boxMoveAction;
    eng::Ref<eng::Action> brushIntoBoxAction;
    float boxOpenTime = 0;
    bool isBoxOpen = false;
    // Which game asked (0 ladybug or none, 1 monster, 2 bee, 3 big fish, 4 cloud,
    // 5 sea flip-card, 6 bubble, 7 card).
    int rewardGameCode = 0;
    // The brush shown and unlocked (0 before playAnimation, or for a bad number).
    int awardedBrush = 0;
    eng::Ref<eng::Sprite> lightLine;
    eng::Ref<eng::Sprite> lightCircle;
    eng::Ref<eng::Sprite> lightPoint1;
    eng::Ref<eng::Sprite> lightPoint2;

  private:
    void update(float dt);
    int chooseBrush(int asked);
    void unlock(int brush);
    void putBox(const char* frame, eng::Vec2 position);
    void leave();
    // True when the touch ends on a button that was pressed; the button is let go either way.
    bool released(int tag, eng::Vec2 point);

    bool atlasesLoaded_ = false;
};
