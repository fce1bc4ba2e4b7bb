#pragma once
// The frame every character game is built on: the pause button and its dialog,
// the back key, the row of ten reward stars with their glitter, the lion's
// voice lines, and the hand-over to the brush reward that ends a game.
//
// A game derives from it, runs OVMainBaseScene::init() first, shows the pause
// button (and the star board if it has a star row), and then calls
// showXingXing, playTavisEffc and CollectionTime, and the helpers the games
// share: turnSize, shuffle, frames and addParticle.
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/action/Action.h"
#include "engine/base/Geometry.h"
#include "engine/base/Random.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

class OVMainBaseScene : public eng::Layer {
  public:
    // Tags of the frame's nodes; games read the first two.
    static constexpr int kTagPauseButton = 1100;
    static constexpr int kTagBox = 1200;
    static constexpr int kTagStarBoard = 1300;
    static constexpr int kTagPanel = 1400;
    static constexpr int kTagMenuButton = 1500;
    static constexpr int kTagContinueButton = 1600;
    static constexpr int kTagGrey = 1700;
    static constexpr int kTagFirstStar = 1000;  // star n (1..10) has tag 999 + n
    static constexpr int kTagGlitter = 999;     // every game's particles carry it too
    static constexpr int kParticleZ = 101;
    static constexpr int kStarCount = 10;

    // What playTavisEffc says.
    static constexpr int kVoiceWrong = 33;
    static constexpr int kVoiceRight = 44;
    static constexpr int kVoiceEnd = 55;
    // pendingReward while a reward waits for the dialog to close.
    static constexpr int kRewardPending = 22;
    // The star mode of the big-fish game, whose stars wait longer.
    static constexpr int kSlowStarMode = 600;

    ~OVMainBaseScene() override;
    bool init();

    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(const eng::Touch& touch) override;
    void onTouchMoved(const eng::Touch& touch) override;
    void onTouchEnded(const eng::Touch& touch) override;
    void onBackKey() override;

    // ---- pause dialog
    void showStopAndContine();
    void pauseGame();
    void contineGame();
    void backSecondMenu();
    void openMenuClick();
    void moveNothing();

    // ---- star row
    void initXingXing();
    // Lights star n (1..10) after a delay set by `mode`, with its glitter.
    void showXingXing(int n, int mode);
    void playXingXingEffc();

    // ---- the lion
    void playRightEffc();
    void playWrongEffc();
    void playEndEffc();
    // kVoiceRight, kVoiceWrong or kVoiceEnd after `delay` seconds; other kinds do nothing.
    void playTavisEffc(int kind, float delay);
    void preloadEffc();
    void unPreloadEffc();

    // ---- the end of a game
    // After `delay` seconds hands `brush` to the brush reward.
    void CollectionTime(int brush, float delay);
    void palyCollectionTime();

    // The pause button may open the dialog.
    bool menuClickable = false;
    // The dialog stands and the engine is paused.
    bool isPaused = false;
    // 0, or kRewardPending when the reward fell due while the dialog was in the way.
    int pendingReward = 0;
    eng::Vec2 glitterPosition;
    std::vector<std::string> wrongVoices;
    std::vector<std::string> rightVoices;
    std::vector<std::string> endVoices;
    int brushNumber = 0;

    // Candidates in a turn after `rights` right answers, as the word games grow:
    // 2, then 3 after three right answers, 4 after six.
    static int turnSize(int rights) { return rights <= 2 ? 2 : rights <= 5 ? 3 : 4; }

  protected:
    OVMainBaseScene() = default;
    // The games' shuffle: a hundred swaps of two places drawn from the random
    // source (nothing drawn for fewer than two items).
    template <class T>
    static void shuffle(std::vector<T>& items) {
        auto& random = eng::Random::shared();
        uint32_t n = uint32_t(items.size());
        for (int i = 0; i < 100 && n > 1; ++i) {
            uint32_t a = random.next() % n;
            uint32_t b = random.next() % n;
            std::swap(items[a], items[b]);
        }
    }
    // A particle system from `file` at `at`, removed once it has finished; a
    // missing file adds nothing.
    void addParticle(const char* file, eng::Vec2 at, int z = kParticleZ);
    // Frames "pattern" filled with each number, `perFrame` seconds each, `loops` times.
    static eng::Ref<eng::Action> frames(const std::string& pattern,
                                        std::initializer_list<int> numbers, float perFrame,
                                        int loops = 1);

  private:
    void openReward();
    void slideDialog(bool in);
    void playOneOf(const std::vector<std::string>& voices);
};
