#pragma once
// What every page of the picture books shares. A page is written as tables —
// its pictures, its timeline and its touchable spots — and this class runs
// them: it lays the pictures out, arms the timeline's one-shot timers from the
// moment the page is built, gates the hot-spots with `canTouch`, keeps the
// automatic page turn pending (re-armed 8 s after every touch once the page is
// open), gives the buttons their feedback, turns pages and goes home. On
// teardown it gives back the atlases the page loaded and purges the textures
// nothing uses any more.
//
// Title and ending pages are pages too: they use the same tables with fewer
// rows.
#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/action/Action.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "stories/StoryBook.h"

class StoryPage : public eng::Layer {
  public:
    static constexpr int kPage = -1;  // parent of a picture: the page itself
    static constexpr int kNone = -1;
    static constexpr float kNever = -1;
    static constexpr float kTurnAfterTouch = 8;  // once open, a touch end re-arms the turn

    // ---- the tables a page is written in

    // One picture, in the order the page adds them.
    struct Art {
        enum Kind {
            Background,  // a picture file
            File,        // another picture file
            Frame,       // an atlas frame
            Strip,       // a sentence strip (atlas frame): transparent, numbered in table order
            Light,       // a hint light (picture file): hidden until showLight
            Card,        // a word card (atlas frame): hidden until its spot fires
            FileStrip,   // a sentence strip drawn as a picture file
        };
        enum Start { Default, Shown, Transparent, Hidden, Unscaled };
        int id;  // the page's own name for it
        Kind kind;
        const char* picture;
        eng::Vec2 position;
        int z;
        Start start = Default;  // Default: as its kind starts
        int parent = kPage;     // or an earlier picture, positioned in its picture's space
        float scale = 1;
        int tag = eng::Node::kNoTag;
    };

    // A one-shot timer measured from the page's build: plays `clip` as an effect,
    // fades sentence strip `strip` (1-based) in over 1.2 s and the one before it
    // out over 0.5 s, then calls `fn`.
    template <class P>
    struct Cue {
        float at;
        const char* name;  // the operation, and the timer's key
        const char* clip = nullptr;
        int strip = 0;
        void (P::*fn)() = nullptr;
    };

    // How a hot-spot uses the page's shared gate `canTouch`.
    enum class Gate {
        Closes,   // needs it open and closes it when firing: the rule
        Keeps,    // needs it open and leaves it open
        Ignores,  // only its own gate counts
    };

    // A touchable spot. Spots are checked in table order, all of them, on every touch.
    template <class P>
    struct Spot {
        int light = kNone;  // its box counts; hidden on firing
        int hides = kNone;  // hidden on firing, its box does not count
        eng::Rect rect{};   // counts when it has a size (page space)
        int body = kNone;   // a picture whose box also counts
        int card = kNone;   // shown on firing, and it stays
        const char* sound = nullptr;
        void (P::*react)() = nullptr;
        float after = 0;         // react this long after firing
        float reopen = 0;        // the page's gate operation runs this long after firing; kNever
        bool P::*own = nullptr;  // a gate of the spot's own, cleared on firing
        Gate shared = Gate::Closes;
        bool soundLast = false;  // the sound follows the reaction instead of leading it
    };

    struct Turn {
        const char* name = nullptr;  // the page's operation; the key of the pending turn
        eng::Ref<eng::Scene> (*scene)() = nullptr;
        float duration = 0;
    };

    struct Info {
        std::vector<std::string> atlases;  // loaded when built, released on teardown
        Turn forward{}, backward{};        // no scene: no such turn (its button is hidden)
        float openAt = -1;                 // starts the next-button reminder; negative: none
        const char* analytics = nullptr;   // page views of a story's first page
        bool startsMusic = false;
        bool buttons = true;
        bool buttonsFirst = true;      // button feedback before the hot-spots
        bool touchCancelsTurn = true;  // a touch that begins cancels the pending turn
        bool backKey = true;
        bool homePressedOnRelease = false;  // a release on home shows it pressed before leaving
    };

    enum class Button { Next, Back, Home };

    // ---- state
    bool canTouch = false;     // hot-spots react
    bool canAutoTurn = false;  // a touch end re-arms the automatic turn

    // ---- operations
    // The page's gate operation: opens `canTouch` and `canAutoTurn`. Pages with
    // further gates open theirs too.
    virtual void openTouch();
    void showLight();  // every hint light of the page
    void pulseLight(eng::Node* light);
    void goScale(float openAt);  // the next-button reminder
    void turnForward();
    void turnBackward();
    void goHome();               // leaves for the second menu at once
    virtual void requestHome();  // what the home button and the back key do
    void onBackKey() override { requestHome(); }

    eng::Sprite* art(int id) const;
    eng::Node* button(Button which) const;
    const Info& info() const { return info_; }
    bool leaving() const { return leaving_; }

    // A page's class name, for logs.
    std::string pageName() const { return typeName(); }

  protected:
    StoryPage() = default;
    ~StoryPage() override;

    // The layer's own build: full canvas, a single-touch target (priority 0, not
    // swallowing) that claims every touch, and the story's constants.
    bool initPage(Book book);
    void loadAtlas(const std::string& plist);
    void makeButtons();

    // Builds the page from its tables, in the order a page is built: analytics,
    // atlases, pictures, buttons, music, timers, hot-spots, reminder.
    template <class P>
    void build(P* page, Info info, std::span<const Art> art, std::span<const Cue<P>> cues,
               std::span<const Spot<P>> spots = {}) {
        begin(std::move(info));
        for (const Art& a : art) addArt(a);
        finishLayout();
        for (const Cue<P>& c : cues) {
            auto fn = c.fn;
            addCue(c.at, c.name, c.clip, c.strip,
                   fn ? std::function<void()>([page, fn] { (page->*fn)(); })
                      : std::function<void()>());
        }
        for (const Spot<P>& s : spots) {
            SpotRun r{s.light,  s.hides,    s.rect,  s.body,   s.card,
                      s.sound,  {},         s.after, s.reopen, s.own ? &(page->*s.own) : nullptr,
                      s.shared, s.soundLast};
            if (auto fn = s.react) r.react = [page, fn] { (page->*fn)(); };
            spots_.push_back(std::move(r));
        }
        if (info_.openAt >= 0) goScale(info_.openAt);
    }

    // Puts a picture made elsewhere under the page's name for it.
    void setArt(int id, eng::Ref<eng::Sprite> sprite);
    // The picture scales to 1.0 and moves to the centre over `seconds`.
    void settle(int id, float seconds);
    // Runs frames named by `pattern` first..last on the picture, `times` times
    // (eng::Node::kForever for ever). Returns the action.
    eng::Ref<eng::Action> playFrames(int id, const char* pattern, int first, int last,
                                     float secondsPerFrame, int times);
    // Plays a clip as a sound effect, so that a page turn silences it.
    void play(const char* clip);
    void fadeStrip(int strip);
    // The ending pages: their picture, the talking mascot and the end banner
    // (ids 0, 1, 2), the mascot's talking frames and its rest frame.
    static std::array<Art, 3> endingArt(const char* picture, const char* banner, int bannerZ);
    eng::Ref<eng::Action> talk(int id, int times);
    void rest(int id);

    // Replaces the running scene with a page turn; `silence` stops the effects and
    // the page's timers first.
    void turnPage(const Turn& turn, bool backwards, bool silence = true);
    // Step 8 of going home, without the guard against leaving twice.
    void leaveForHome();
    // False when the page is already leaving (a turn or home is under way).
    bool beginLeaving();
    void cancelTurn();
    void armTurn(float delay);

    // What a touch that begins checks, in the page's order; `p` is in page space.
    virtual void touchBegan(eng::Vec2 p);
    bool pressButtons(eng::Vec2 p);
    void checkSpots(eng::Vec2 p);
    bool hits(Button which, eng::Vec2 p) const;
    // Whether the picture's box, as the page sees it, holds `p` (hidden pictures
    // count; missing ones do not).
    bool contains(int id, eng::Vec2 p) const;

    bool onTouchBegan(const eng::Touch& touch) override;
    void onTouchEnded(const eng::Touch& touch) override;
    void onTouchCancelled(const eng::Touch& touch) override;
    void onEnter() override;

  private:
    struct SpotRun {
        int light, hides;
        eng::Rect rect;
        int body, card;
        const char* sound;
        std::function<void()> react;
        float after, reopen;
        bool* own;
        Gate shared;
        bool soundLast;
    };

    void begin(Info info);
    void addArt(const Art& a);
    void finishLayout();
    void addCue(float at, const char* name, const char* clip, int strip, std::function<void()> fn);
    void fire(size_t index);

    Info info_;
    const StoryBook* book_ = nullptr;
    std::vector<eng::Ref<eng::Sprite>> art_;
    std::vector<int> strips_, lights_;
    std::vector<std::string> atlases_;  // what this page loaded, once per load
    eng::Ref<eng::Sprite> buttons_[3];
    std::vector<SpotRun> spots_;
    std::string analytics_;
    unsigned firings_ = 0;
    bool leaving_ = false;
};
