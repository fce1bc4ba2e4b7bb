/*
 * Turns a page's tables into sprites, keyed timers and touch reactions, and guards against leaving
 * the page twice. Building fills art_, strips_, lights_ and spots_; cues and touches then find
 * their pictures through art(), which gives null for a missing one, so its callers check before
 * they act. A touch passes from onTouchBegan through touchBegan to the button feedback and the
 * spots, and its end decides on a turn or home. canTouch gates the spots, canAutoTurn the
 * re-arming, and leaving_ a second departure. initPage has to run before the buttons are made,
 * since it sets book_.
 */
#include "stories/StoryPage.h"

#include <string>

#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/effects/PageTurnTransition.h"
#include "home/ChooseStoryLayer.h"
#include "shell/OVUmeng.h"

namespace act = eng::act;

namespace {
constexpr const char* kClick = "game3-dianji.mp3";
constexpr float kStripIn = 1.2f, kStripOut = 0.5f;
constexpr float kPulseHalf = 1.0f;  // a light swells for 1 s and shrinks for 1 s
constexpr int kPulses = 8;
constexpr float kReminderLead = 0.4f, kReminderHalf = 0.4f, kReminderScale = 1.3f;
constexpr int kReminders = 2;
constexpr float kPressedScale = 1.2f;
constexpr float kTalkFrame = 0.2f;
constexpr const char* kTalkFrames = "s%04d.png";
constexpr const char* kRestFrame = "s0001.png";
constexpr int kMaxArt = 256;  // pages have a few dozen pictures; more is a slip in a table

// The one place a page turn is made.
eng::Ref<eng::Scene> pageTurn(float duration, eng::Ref<eng::Scene> to, bool backwards) {
    // Where no transition can be made, the bare scene is returned and the change happens without
    // the effect.
    if (auto t = eng::PageTurnTransition::create(duration, to, backwards)) return t;
    return to;
}
}  // namespace

StoryPage::~StoryPage() {
    // Pictures first, so that the purge finds their textures unused.
    spots_.clear();
    for (auto& b : buttons_) b.reset();
    art_.clear();
    removeAllChildren();
    auto& frames = eng::SpriteFrameCache::shared();
    // One removal for each successful load, so an atlas loaded twice by this page is also removed
    // twice.
    for (const std::string& a : atlases_) frames.removeAtlas(a);
    eng::TextureCache::shared().purgeUnused();
    // analytics_ is empty unless begin() opened a page view, which keeps the begin and end calls
    // paired.
    if (!analytics_.empty()) OVUmeng::endLogPageView(analytics_.c_str());
}

// ---- building

bool StoryPage::initPage(Book book) {
    if (!Layer::init()) return false;
    book_ = &StoryBook::of(book);
    setTouchMode(0, false);
    setTouchEnabled(true);
    return true;
}

void StoryPage::loadAtlas(const std::string& plist) {
    // Only a load that succeeded is recorded, so teardown does not remove an atlas this page never
    // added.
    if (eng::SpriteFrameCache::shared().addAtlas(plist))
        atlases_.push_back(plist);
    else
        eng::log("story: %s goes on without atlas \"%s\"", pageName().c_str(), plist.c_str());
}

namespace {
// A missing picture becomes an empty sprite in its place, so the page's
// timeline and spots go on (the engine has logged the miss).
eng::Ref<eng::Sprite> picture(const char* name, bool file) {
    eng::Ref<eng::Sprite> s;
    if (name) s = file ? eng::Sprite::create(name) : eng::Sprite::createWithFrame(name);
    if (!s) s = eng::Sprite::createEmpty();
    return s;
}
}  // namespace

void StoryPage::makeButtons() {
    // A second call does nothing, so a page may make its buttons early and still let finishLayout
    // run. Without a book there are no pictures to use.
    if (buttons_[0] || !book_) return;
    struct Row {
        const char* picture;
        eng::Vec2 at;
        int tag;
        bool flipped;
    };
    // Same order as the Button enum, because button() uses the enum value as the index into
    // buttons_.
    const Row rows[] = {
        {book_->next, StoryBook::kNextAt, book_->nextTag, book_->nextFlipped},
        {book_->back, StoryBook::kBackAt, book_->backTag, false},
        {book_->home, StoryBook::kHomeAt, book_->homeTag, false},
    };
    for (int i = 0; i < 3; ++i) {
        auto s = picture(rows[i].picture, false);
        s->setFlipX(rows[i].flipped);
        s->setPosition(rows[i].at);
        add(s, book_->buttonZ, rows[i].tag);
        buttons_[i] = s;
    }
}

// Runs before any picture is added: atlas frames can only be found once their atlas is loaded.
// Both gates start shut and wait for openTouch or the page itself.
void StoryPage::begin(Info info) {
    info_ = std::move(info);
    if (info_.analytics) {
        analytics_ = info_.analytics;
        OVUmeng::beginLogPageView(info_.analytics);
    }
    canTouch = false;
    canAutoTurn = false;
    for (const std::string& a : info_.atlases) loadAtlas(a);
}

void StoryPage::addArt(const Art& a) {
    bool strip = a.kind == Art::Strip || a.kind == Art::FileStrip;
    bool file = a.kind == Art::Background || a.kind == Art::File || a.kind == Art::Light ||
                a.kind == Art::FileStrip;
    eng::Ref<eng::Sprite> s = picture(a.picture, file);
    s->setPosition(a.position);
    if (a.scale != 1) s->setScale(a.scale);
    Art::Start start = a.start;
    if (start == Art::Default)
        start = strip                                         ? Art::Transparent
                : a.kind == Art::Light || a.kind == Art::Card ? Art::Hidden
                                                              : Art::Shown;
    if (start == Art::Transparent) s->setOpacity(0);
    if (start == Art::Hidden) s->setVisible(false);
    // Comes after the table's own scale, so Unscaled wins and the picture starts at zero whatever
    // `scale` says.
    if (start == Art::Unscaled) s->setScale(0);
    eng::Node* parent = this;
    // The parent is looked up as it stands now, so its row must come earlier in the table.
    // Otherwise the picture lands on the page, with its position read in page space.
    if (a.parent != kPage) {
        parent = art(a.parent);
        if (!parent) {
            eng::log("story: %s puts \"%s\" on the page: picture %d is not there yet",
                     pageName().c_str(), a.picture ? a.picture : "", a.parent);
            parent = this;
        }
    }
    parent->add(s, a.z, a.tag);
    setArt(a.id, s);
    // A strip's number is its place in this list, not its id: the first strip added is strip 1.
    if (strip) strips_.push_back(a.id);
    if (a.kind == Art::Light) lights_.push_back(a.id);
}

// Ids run from 0 to 255. The list grows to fit, so skipped ids stay null. Reusing an id replaces
// the reference but does not take the earlier sprite off its parent.
void StoryPage::setArt(int id, eng::Ref<eng::Sprite> sprite) {
    if (id < 0 || id >= kMaxArt) {
        eng::log("story: %s has no room for picture %d", pageName().c_str(), id);
        return;
    }
    if (static_cast<size_t>(id) >= art_.size()) art_.resize(static_cast<size_t>(id) + 1);
    art_[static_cast<size_t>(id)] = std::move(sprite);
}

void StoryPage::finishLayout() {
    if (info_.buttons) makeButtons();
    // Hiding is enough to disable a button, since hits() rejects an invisible one for both the
    // press and the release.
    if (!info_.backward.scene)
        if (eng::Node* b = button(Button::Back)) b->setVisible(false);
    if (!info_.forward.scene)
        if (eng::Node* b = button(Button::Next)) b->setVisible(false);
    if (info_.startsMusic && book_) eng::Audio::shared().playMusic(book_->music, true);
}

void StoryPage::addCue(float at, const char* name, const char* clip, int strip,
                       std::function<void()> fn) {
    std::string key = name ? name : "";
    // Timer keys must be unique on the page. A repeated "showLight" while timerCount() is 5
    // becomes "showLight#5" and still runs, but it no longer answers to its plain name.
    if (key.empty() || isScheduled(key)) {
        eng::log("story: %s has a second timer named \"%s\"", pageName().c_str(), key.c_str());
        key += "#" + std::to_string(timerCount());
    }
    scheduleOnce(
        key,
        [this, clip, strip, fn = std::move(fn)](float) {
            // The timer keeps the clip as a bare pointer, so the text must outlive the page, as
            // string literals in the tables do.
            if (clip) play(clip);
            if (strip > 0) fadeStrip(strip);
            if (fn) fn();
        },
        at);
}

void StoryPage::onEnter() {
    Layer::onEnter();
    if (info_.backKey) setBackKeyEnabled(true);
}

// ---- looking things up

eng::Sprite* StoryPage::art(int id) const {
    // Null covers kNone, ids past the end and gaps in the numbering.
    if (id < 0 || static_cast<size_t>(id) >= art_.size()) return nullptr;
    return art_[static_cast<size_t>(id)].get();
}

eng::Node* StoryPage::button(Button which) const {
    int i = static_cast<int>(which);
    if (book_) {
        int tag = which == Button::Next   ? book_->nextTag
                  : which == Button::Back ? book_->backTag
                                          : book_->homeTag;
        // A story with tags, such as Hjhw with 300, 400 and 500, has its buttons looked up among
        // the page's children; the others use the references that makeButtons kept.
        if (tag != eng::Node::kNoTag) return childByTag(tag);
    }
    return buttons_[i].get();
}

bool StoryPage::contains(int id, eng::Vec2 p) const {
    eng::Sprite* s = art(id);
    if (!s) return false;
    // A direct child's box is already in page space and needs no conversion.
    if (s->parent() == this) return s->boundingBox().contains(p);
    // A picture on another picture: its box as the page sees it.
    eng::Affine toPage = toWorldTransform().inverted() * s->toWorldTransform();
    eng::Size size = s->contentSize();
    return toPage.applyToRect({0, 0, size.width, size.height}).contains(p);
}

bool StoryPage::hits(Button which, eng::Vec2 p) const {
    eng::Node* b = button(which);
    return b && b->visible() && b->boundingBox().contains(p);
}

// ---- the timeline's pieces

void StoryPage::play(const char* clip) {
    if (clip && *clip) eng::Audio::shared().playEffect(clip);
}

void StoryPage::fadeStrip(int strip) {
    // Strip numbers start at 1. Strip 2 fades in strips_[1] and fades out strips_[0]; strip 1 has
    // nothing before it to fade out.
    if (strip < 1 || static_cast<size_t>(strip) > strips_.size()) {
        eng::log("story: %s has no sentence strip %d", pageName().c_str(), strip);
        return;
    }
    if (eng::Sprite* in = art(strips_[static_cast<size_t>(strip) - 1]))
        in->run(act::fadeIn(kStripIn));
    if (strip >= 2)
        if (eng::Sprite* out = art(strips_[static_cast<size_t>(strip) - 2]))
            out->run(act::fadeOut(kStripOut));
}

void StoryPage::showLight() {
    for (int id : lights_) pulseLight(art(id));
}

void StoryPage::pulseLight(eng::Node* light) {
    if (!light) return;
    float to = book_ ? book_->lightScale : 1.4f;
    light->setVisible(true);
    // Eight pulses of 1 s out and 1 s back last 16 s and end at scale 1.0 with the light still
    // visible. The scales are absolute, so a scale from the table is not kept.
    light->run(act::repeat(
        act::sequence(act::scaleTo(kPulseHalf, to), act::scaleTo(kPulseHalf, 1.0f)), kPulses));
}

void StoryPage::goScale(float openAt) {
    eng::Node* next = button(Button::Next);
    if (!next) return;
    // The wait is part of the action, so it counts from this call. With openAt 26 the button first
    // swells at 26.4 s, and two pulses of 0.8 s end at 28 s.
    next->run(act::sequence(act::delay(openAt + kReminderLead),
                            act::repeat(act::sequence(act::scaleTo(kReminderHalf, kReminderScale),
                                                      act::scaleTo(kReminderHalf, 1.0f)),
                                        kReminders)));
}

void StoryPage::settle(int id, float seconds) {
    eng::Sprite* s = art(id);
    if (!s) return;
    s->run(act::spawn(act::scaleTo(seconds, 1.0f), act::moveTo(seconds, {512, 384})));
}

eng::Ref<eng::Action> StoryPage::playFrames(int id, const char* pattern, int first, int last,
                                            float secondsPerFrame, int times) {
    eng::Sprite* s = art(id);
    if (!s || !pattern) return {};
    // An endless run wraps a single pass in forever; a finite one puts the count into the
    // animation itself. A missing picture or pattern gives an empty reference, so callers must
    // check before using the result.
    bool always = times == eng::Node::kForever;
    auto frames =
        eng::Animation::fromPattern(pattern, first, last, secondsPerFrame, always ? 1 : times);
    eng::Ref<eng::Action> a = act::animate(frames);
    return s->run(always ? act::forever(a) : a);
}

// clang-format off
std::array<StoryPage::Art, 3> StoryPage::endingArt(const char* picture, const char* banner,
                                                   int bannerZ) {
    return {{
        // id  kind             picture     position     z        start
        {0,   Art::Background, picture,    {512, 384},  10},
        {1,   Art::Frame,      kRestFrame, {225, 196},  15},
        {2,   Art::Frame,      banner,     {238, 585},  bannerZ, Art::Unscaled},
    }};
}
// clang-format on

eng::Ref<eng::Action> StoryPage::talk(int id, int times) {
    // Six frames of 0.2 s make one pass of 1.2 s, so five passes take 6 s.
    return playFrames(id, kTalkFrames, 1, 6, kTalkFrame, times);
}

void StoryPage::rest(int id) {
    eng::Sprite* s = art(id);
    if (!s) return;
    // The talking loop has to stop first, or its next frame would replace the rest frame. This
    // ends every other action on the picture too.
    s->stopAllActions();
    s->setFrame(kRestFrame);
}

// ---- gates, turns and home

void StoryPage::openTouch() {
    canTouch = true;
    canAutoTurn = true;
}

// The first caller gets true and owns the departure; later ones get false until a failed turn
// clears the flag.
bool StoryPage::beginLeaving() {
    if (leaving_) return false;
    leaving_ = true;
    return true;
}

void StoryPage::cancelTurn() {
    if (info_.forward.name) unschedule(info_.forward.name);
}

void StoryPage::armTurn(float delay) {
    // A page with no forward scene, or one already on its way out, gets no new timer.
    if (!info_.forward.scene || leaving_) return;
    scheduleOnce(
        info_.forward.name ? info_.forward.name : "turnForward", [this](float) { turnForward(); },
        delay);
}

void StoryPage::turnForward() {
    turnPage(info_.forward, false);
}

void StoryPage::turnBackward() {
    turnPage(info_.backward, true);
}

void StoryPage::turnPage(const Turn& turn, bool backwards, bool silence) {
    // Claims the departure before the scene is built, so a button and a timer cannot both turn the
    // page.
    if (!turn.scene || !beginLeaving()) return;
    if (silence) {
        // Only effects stop here. The music plays on, which lets one loop run across the pages of
        // a story.
        eng::Audio::shared().stopAllEffects();
        unscheduleAll();
    }
    eng::Ref<eng::Scene> to = turn.scene();
    if (!to) {
        eng::log("story: %s cannot build the page to turn to", pageName().c_str());
        // The page stays on screen, so it must be able to leave later. Timers cleared above are
        // not brought back.
        leaving_ = false;
        return;
    }
    eng::Director::shared().replaceScene(pageTurn(turn.duration, std::move(to), backwards));
}

void StoryPage::goHome() {
    if (beginLeaving()) leaveForHome();
}

void StoryPage::requestHome() {
    goHome();
}

void StoryPage::leaveForHome() {
    // Set here as well, because a caller may come directly and not through goHome. Unlike a page
    // turn, going home also stops the music.
    leaving_ = true;
    eng::Audio::shared().stopAllEffects();
    eng::Audio::shared().stopMusic();
    unscheduleAll();
    eng::Director::shared().replaceScene(ChooseStoryLayer::sceneWithSate(StateSecondMenu, true));
}

// ---- touches

bool StoryPage::onTouchBegan(const eng::Touch& touch) {
    // Holding a finger down therefore keeps the page from turning by itself; the wait starts again
    // when the touch ends.
    if (info_.touchCancelsTurn) cancelTurn();
    touchBegan(toNode(touch.location));
    return true;  // every touch, so that its end comes here too
}

void StoryPage::touchBegan(eng::Vec2 p) {
    // Both steps run in either case. The flag only decides whether the click and the swelling come
    // before or after the spots' reactions.
    if (info_.buttonsFirst) pressButtons(p);
    checkSpots(p);
    if (!info_.buttonsFirst) pressButtons(p);
}

bool StoryPage::pressButtons(eng::Vec2 p) {
    bool any = false;
    for (Button b : {Button::Next, Button::Back, Button::Home}) {
        if (!hits(b, p)) continue;
        button(b)->setScale(kPressedScale);
        play(kClick);
        any = true;
    }
    return any;
}

void StoryPage::checkSpots(eng::Vec2 p) {
    for (size_t i = 0; i < spots_.size(); ++i) {
        const SpotRun& s = spots_[i];
        // Read afresh for each spot: once one that Closes has fired, later rows are skipped in the
        // same touch unless they ignore the gate. Where spots overlap, the earlier row wins.
        if (s.shared != Gate::Ignores && !canTouch) continue;
        if (s.own && !*s.own) continue;
        bool inside = contains(s.light, p) || contains(s.body, p) ||
                      (s.rect.size.width > 0 && s.rect.size.height > 0 && s.rect.contains(p));
        if (inside) fire(i);
    }
}

void StoryPage::fire(size_t index) {
    const SpotRun& s = spots_[index];
    // The gates close before anything else happens, so neither a reaction nor a quick second touch
    // can fire the same guarded spot again.
    if (s.own) *s.own = false;
    if (s.shared == Gate::Closes) canTouch = false;
    if (eng::Sprite* l = art(s.light)) l->setVisible(false);
    if (eng::Sprite* h = art(s.hides)) h->setVisible(false);
    if (eng::Sprite* c = art(s.card)) c->setVisible(true);
    if (!s.soundLast) play(s.sound);
    // The running count keeps keys apart when a spot fires again before its timers are done: spot
    // 2 on the page's fifth firing uses "react.2.5" and "reopen.2.5".
    std::string tail = std::to_string(index) + "." + std::to_string(++firings_);
    if (s.react) {
        if (s.after > 0)
            scheduleOnce(
                "react." + tail, [react = s.react](float) { react(); }, s.after);
        else
            s.react();
    }
    if (s.soundLast) play(s.sound);
    // Zero still goes through a timer, while kNever (-1) sets none and leaves the gate to others.
    // openTouch is virtual, so a page's further gates open here too.
    if (s.reopen >= 0)
        scheduleOnce(
            "reopen." + tail, [this](float) { openTouch(); }, s.reopen);
}

void StoryPage::onTouchEnded(const eng::Touch& touch) {
    eng::Vec2 p = toNode(touch.location);
    // canAutoTurn is false until the page opens, so a release before that starts no countdown.
    if (canAutoTurn) armTurn(kTurnAfterTouch);
    if (hits(Button::Home, p)) {
        if (info_.homePressedOnRelease) button(Button::Home)->setScale(kPressedScale);
        requestHome();
    }
    // If the release also hit home, leaving_ is normally set by now and these calls do nothing.
    if (hits(Button::Next, p)) turnForward();
    if (hits(Button::Back, p)) turnBackward();
}

void StoryPage::onTouchCancelled(const eng::Touch&) {
    // A lost touch presses nothing, but it was a touch: the turn waits again.
    if (canAutoTurn) armTurn(kTurnAfterTouch);
}
