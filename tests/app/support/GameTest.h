#pragma once
// Fixtures for the game tests: a game's scene running from the first frame, its
// nodes by tag, and the waits, drags and sound questions the games share.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "engine/core/Director.h"
#include "engine/scene/Sprite.h"

template <class Game>
class GameTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        run(Game::scene());
    }
    Game* game() const { return layerAs<Game>(); }
    eng::Sprite* sprite(int tag) const { return game()->template childByTag<eng::Sprite>(tag); }
    double now() const { return eng::Director::shared().time(); }

    // ---- waiting and touching
    // Steps frame by frame until `ready` holds, for at most `limit` seconds.
    bool waitFor(const std::function<bool()>& ready, double limit) {
        for (int i = 0; i < int(limit * 60); ++i) {
            if (ready()) return true;
            frames(1);
        }
        return false;
    }
    void touch(const eng::Node* n) { tap(n->position().x, n->position().y); }
    // Where a dragged piece is held, from its position (pieces standing on their
    // bottom edge are held by the middle).
    eng::Vec2 holdOffset;
    eng::Vec2 grip(const eng::Node* n) const { return n->position() + holdOffset; }
    void dragTo(const eng::Node* n, eng::Vec2 to) {
        eng::Vec2 from = grip(n);
        drag(from.x, from.y, to.x, to.y, 0.1);
    }
    template <class List>
    static std::vector<float> sortedXs(const List& pieces) {
        std::vector<float> xs;
        for (auto& p : pieces) xs.push_back(p->position().x);
        std::sort(xs.begin(), xs.end());
        return xs;
    }

    // The game as built: its page view begun, its music and greeting started, the
    // pause button shown and the star board shown only where it has a star row.
    void expectOpened(const std::string& page, const std::string& music,
                      const std::vector<std::string>& greeting, bool starRow) {
        EXPECT_EQ(analytics(), std::vector<std::string>{page + ":1"});
        ASSERT_FALSE(events("music").empty());
        EXPECT_EQ(events("music")[0].str("file"), music);
        EXPECT_EQ(effects(), greeting);
        EXPECT_TRUE(node({1100})->visible());
        EXPECT_EQ(node({1300})->visible(), starRow);
    }
    // The game has handed over to the home menu: the new scene, the running one
    // two frames later, and the game's page view ended.
    void expectHomeAfterGame(const std::string& page) {
        auto ev = events("scene");
        ASSERT_FALSE(ev.empty());
        EXPECT_EQ(ev.back().str("layer"), "ChooseStoryLayer");
        frames(2);
        EXPECT_EQ(layerName(), "ChooseStoryLayer");
        auto a = analytics();
        EXPECT_NE(std::find(a.begin(), a.end(), page + ":2"), a.end());
    }

    // ---- what was heard
    int count(const std::string& effect) const {
        auto all = effects();
        return int(std::count(all.begin(), all.end(), effect));
    }
    int countPrefix(const std::string& prefix) const {
        int n = 0;
        for (auto& e : effects()) n += e.rfind(prefix, 0) == 0;
        return n;
    }
    // Times of an effect relative to t0: every playing, or only those from t0 on.
    std::vector<double> times(const std::string& file, double t0) const {
        std::vector<double> out;
        for (auto& e : events("effect"))
            if (e.str("file") == file) out.push_back(e.t - t0);
        return out;
    }
    std::vector<double> timesSince(const std::string& file, double t0) const {
        std::vector<double> out;
        for (double t : times(file, t0))
            if (t >= -1e-6) out.push_back(t);
        return out;
    }
    // The first playing relative to t0; -1 when absent.
    double firstAt(const std::string& file, double t0) const {
        auto all = times(file, t0);
        return all.empty() ? -1 : all.front();
    }
    bool playedWithPrefix(const std::string& prefix, double t0, double at) const {
        for (auto& e : events("effect"))
            if (e.str("file").rfind(prefix, 0) == 0 && std::abs(e.t - t0 - at) < 0.03) return true;
        return false;
    }
};

// The two card-table games: word tags by slot, turning cards, clearing deals.
template <class Game>
class CardTableTest : public GameTest<Game> {
  protected:
    using GameTest<Game>::game;
    using GameTest<Game>::sprite;
    // Word tags of the current deal by slot.
    std::vector<int> dealt() const {
        std::vector<int> w;
        for (auto& s : game()->dealWords) w.push_back(std::stoi(s));
        return w;
    }
    void turnWord(int w) {
        eng::Vec2 p = sprite(Game::kCardTag + w)->position();
        this->tap(p.x, p.y);
    }
    // Clears the deal on the table: every pair, each after its words have landed.
    void clearDeal(double eachPair) {
        std::set<int> done;
        for (int w : dealt()) {
            int k = Game::characterOf(w);
            if (!done.insert(k).second) continue;
            turnWord(Game::kFirstWordA + k);
            turnWord(Game::kFirstWordB + k);
            this->wait(eachPair);
        }
    }
    void chooseLevel(eng::Vec2 button, double dealTime) {
        this->tap(button.x, button.y);
        this->wait(dealTime + 0.05);
    }
};
