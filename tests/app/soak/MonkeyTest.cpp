// A child let loose on the app: taps, drags and back presses for a long
// stretch of simulated time, from the home menu through whatever screens they
// lead to. Nothing may crash, no asset may be missing, and once the app is left
// nothing of its screens may stay alive.
//
// Pure chance leaves screens and wins unreached, so the child is guided: most
// touches land on something drawn (a button, a card, a character) and most
// drags carry one drawn thing onto another, and back is pressed rarely. Book
// 4's screens, which no menu opens, are entered through the harness. Across
// the seeds every screen must be seen and every game must reach its reward,
// so a screen that play can no longer reach fails the test.
#include <random>
#include <set>
#include <vector>

#include "AppHarness.h"
#include "drawing/OVNewBrushScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "games/OVBeeKissScene.h"
#include "games/OVBigFishEatScene.h"
#include "games/OVBubbleScene.h"
#include "games/OVCardScene.h"
#include "games/OVFishCardScene.h"
#include "games/OVGame4CloudScene.h"
#include "games/OVLadyBugScene.h"
#include "games/OVMainBaseScene.h"
#include "games/OVMonsterScene.h"
#include "home/ChooseStoryLayer.h"
#include "shell/StoryApplication.h"
#include "stories/StoryPage.h"
#include "stories/jdzw/Jdzw_one.h"

namespace {

// Every screen a menu reaches, and book 4's.
const std::set<std::string> kScreens = {
    "ChooseStoryLayer", "OVCanvasScene", "OVParentReadScene",
    // fox and tiger
    "One_hungryTiger", "Two_FoxCome", "Three_lieFox", "Four_ShaTiger", "Five_ProudFox", "Six_End",
    "NYGameOver", "OVMonsterScene", "OVLadyBugScene",
    // three in the morning
    "ZSMS_one", "ZSMS_two", "ZSMS_three", "ZSMS_four", "ZSMS_five", "ZSMS_six",
    "ZSMS_GameOverClass", "OVCardScene", "OVBubbleScene",
    // snipe and clam
    "ybxz_one", "ybxz_two", "ybxz_three", "ybxz_four", "ybxz_five", "ybxz_six",
    "ybxz_GameOverClass", "OVFishCardScene", "OVGame4CloudScene",
    // frog in the well
    "Jdzw_one", "Jdzw_two", "Jdzw_three", "Jdzw_four", "Jdzw_five", "Jdzw_six",
    "Jdzw_GameOverClass", "OVBigFishEatScene", "OVBeeKissScene"};

const std::set<std::string> kGames = {"OVMonsterScene",    "OVLadyBugScene",  "OVCardScene",
                                      "OVBubbleScene",     "OVFishCardScene", "OVGame4CloudScene",
                                      "OVBigFishEatScene", "OVBeeKissScene"};

// Book 4's ways in; a few children start at each.
using SceneFn = eng::Ref<eng::Scene> (*)();
const SceneFn kBookFour[] = {&Jdzw_one::scene, &OVBigFishEatScene::scene, &OVBeeKissScene::scene};

class Monkey : public AppTest {
  protected:
    using Rng = std::mt19937;

    void play(uint32_t seed, double minutes, SceneFn start = nullptr) {
        Rng rng(seed);
        if (start) {
            // As if the app were opened there: a pause dialog left open goes too.
            eng::Director::shared().resume();
            eng::Director::shared().replaceScene(start());
            frames(2);
        }
        double end = eng::Director::shared().time() + minutes * 60;
        while (eng::Director::shared().time() < end) {
            step(rng);
            see();
        }
    }

    // One gesture and a pause after it.
    void step(Rng& rng) {
        auto uniform = [&](float lo, float hi) {
            return std::uniform_real_distribution<float>(lo, hi)(rng);
        };
        // In a game the child knows the answer half of the time.
        if (rng() % 2 == 0 && answer(rng)) {
            wait(uniform(0.05f, 1.5f));
            return;
        }
        // A story is listened to: its pages mostly turn by themselves.
        if (dynamic_cast<StoryPage*>(layer()) && rng() % 20 != 0) {
            wait(uniform(2.0f, 12.0f));
            return;
        }
        std::vector<eng::Vec2> spots = drawnSpots();
        auto somewhere = [&] {
            if (!spots.empty() && rng() % 4 != 0) return spots[rng() % spots.size()];
            return eng::Vec2(uniform(0, 1024), uniform(0, 768));
        };
        eng::Vec2 from = somewhere();
        // Out of 40: a back press, two rests, fifteen drags, the rest taps.
        int pick = int(rng() % 40);
        if (pick == 0) {
            back();
        } else if (pick <= 2) {
            // Hands off for a while: timers and reminders run out.
            wait(uniform(8.5f, 20.0f));
        } else if (pick <= 17) {
            eng::Vec2 to = somewhere();
            drag(from.x, from.y, to.x, to.y, uniform(0.05f, 0.8f));
        } else {
            tap(from.x, from.y);
        }
        wait(uniform(0.05f, 1.5f));
    }

    // ---- the right move of the game on screen, from its state; false when none is open
    static eng::Vec2 at(const eng::Node* n, eng::Vec2 shift = {}) {
        return n->parent() ? n->parent()->toWorld(n->position() + shift) : n->position() + shift;
    }
    void tapOn(const eng::Node* n) {
        eng::Vec2 p = at(n);
        tap(p.x, p.y);
    }
    void carry(const eng::Node* n, eng::Vec2 grip, eng::Vec2 to) {
        eng::Vec2 from = at(n, grip);
        drag(from.x, from.y, to.x, to.y, 0.1);
    }
    template <class Cards>
    bool turnAPair(Cards* g, Rng& rng) {
        if (g->dealWords.empty()) return false;
        int k = Cards::characterOf(std::stoi(g->dealWords[rng() % g->dealWords.size()]));
        eng::Node *a = g->childByTag(720 + k), *b = g->childByTag(760 + k);
        if (!a || !b) return false;
        tapOn(a);
        tapOn(b);
        return true;
    }
    bool answer(Rng& rng) {
        eng::Layer* l = layer();
        // A child who paused a game mostly goes on with it.
        if (auto* g = dynamic_cast<OVMainBaseScene*>(l); g && g->isPaused) {
            eng::Node* go = g->childByTag(OVMainBaseScene::kTagContinueButton);
            if (!go || rng() % 4 == 0) return false;
            tap(606, 384);  // where the dialog's continue button stands once slid in
            return true;
        }
        if (auto* g = dynamic_cast<OVBigFishEatScene*>(l)) {
            eng::Node* board = g->childByTag(30 + g->targetWord);
            if (!g->answerOpen || g->turnBoards.empty() || !board) return false;
            tapOn(board);
            return true;
        }
        if (auto* g = dynamic_cast<OVBubbleScene*>(l)) {
            eng::Node* bubble = g->childByTag(30 + g->targetWord);
            if (!g->answerOpen || !bubble) return false;
            tapOn(bubble);
            return true;
        }
        if (auto* g = dynamic_cast<OVBeeKissScene*>(l)) {
            eng::Node* word = g->childByTag(30 + g->targetWord);
            if (g->turnWords.empty() || !g->dragOpen || !g->boxOpen || !word) return false;
            carry(word, {0, 56},
                  g->partnerTag % 2 == 1 ? eng::Vec2(381, 340) : eng::Vec2(684, 340));
            return true;
        }
        if (auto* g = dynamic_cast<OVMonsterScene*>(l)) {
            eng::Node* word = g->childByTag(OVMonsterScene::partnerOf(g->targetTag));
            if (g->turnWords.empty() || !g->dragOpen || !word) return false;
            carry(word, {0, 48}, g->targetTag % 2 == 1 ? eng::Vec2(224, 434) : eng::Vec2(790, 434));
            return true;
        }
        if (auto* g = dynamic_cast<OVGame4CloudScene*>(l)) {
            eng::Node* word = g->childByTag(OVGame4CloudScene::partnerOf(g->targetTag));
            if (g->turnWords.empty() || !g->dragOpen || !word) return false;
            carry(word, {}, g->targetTag >= 40 ? eng::Vec2(215, 463) : eng::Vec2(772, 463));
            return true;
        }
        if (auto* g = dynamic_cast<OVCardScene*>(l)) return turnAPair(g, rng);
        if (auto* g = dynamic_cast<OVFishCardScene*>(l)) return turnAPair(g, rng);
        if (auto* g = dynamic_cast<OVLadyBugScene*>(l)) {
            std::vector<eng::Sprite*> bugs;
            for (auto& b : g->ladybugPool)
                if (b->tag() >= OVLadyBugScene::kBugOver && b->position() != eng::Vec2(-300, -300))
                    bugs.push_back(b.get());
            auto word = [](const eng::Sprite* b) {
                return OVLadyBugScene::wordOf(b->tag() - OVLadyBugScene::kBugOver);
            };
            for (auto* a : bugs)
                for (auto* b : bugs)
                    if (a != b && word(a) == word(b)) {
                        tapOn(a);
                        tapOn(b);
                        return true;
                    }
        }
        return false;
    }

    // Middles of the drawn things of the running scene that lie on the screen.
    std::vector<eng::Vec2> drawnSpots() const {
        std::vector<eng::Vec2> out;
        if (eng::Scene* s = scene()) collect(*s, out);
        return out;
    }
    static void collect(const eng::Node& n, std::vector<eng::Vec2>& out) {
        if (!n.visible()) return;
        eng::Size size = n.contentSize();
        if (size.width > 0 && size.height > 0 && size.width < 900) {
            eng::Vec2 middle = n.toWorld({size.width / 2, size.height / 2});
            if (middle.x > 0 && middle.x < 1024 && middle.y > 0 && middle.y < 768)
                out.push_back(middle);
        }
        for (const auto& child : n.children()) collect(*child, out);
    }

    void see() {
        std::string name = layerName();
        screens.insert(name);
        if (scene() && scene()->childByTag(OVNewBrushScene::kTag) && kGames.count(name))
            rewards.insert(name);
    }

    std::set<std::string> screens, rewards;
};

std::set<std::string> missing(const std::set<std::string>& want, const std::set<std::string>& got) {
    std::set<std::string> out;
    for (const auto& s : want)
        if (!got.count(s)) out.insert(s);
    return out;
}

std::string list(const std::set<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

TEST_F(Monkey, PlaysEverywhereForLongWithoutFaultsAndLeavesNothingBehind) {
    StoryApplication app;  // the screens read the current story from it
    int spritesBefore = eng::objects::live<eng::Sprite>();
    run(ChooseStoryLayer::sceneWithSate(StateCarousel, true));
    uint32_t seed = 1;
    for (; seed <= 60; ++seed) play(seed, 6);  // six hours of play from the home menu
    for (SceneFn start : kBookFour)
        for (int child = 0; child < 5; ++child) play(seed++, 6, start);

    EXPECT_TRUE(missing(kScreens, screens).empty())
        << "screens never reached: " << list(missing(kScreens, screens));
    EXPECT_TRUE(missing(kGames, rewards).empty())
        << "games never won: " << list(missing(kGames, rewards));

    // Leave the app: every screen object goes with its scene.
    eng::Director::shared().replaceScene(eng::Scene::create());
    frames(2);
    EXPECT_EQ(eng::objects::live<eng::Sprite>(), spritesBefore);
    EXPECT_EQ(eng::objects::live<eng::Layer>(), 0);
}

}  // namespace
