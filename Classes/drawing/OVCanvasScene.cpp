/*
 * Builds the canvas from pictures stacked by z order, then drives it from touches, a per-frame
 * idle check and delayed actions. onTouchBegan gives a touch to the home button, the tab, a placed
 * sticker or the strip, in that order; the flags it sets steer onTouchMoved, and onTouchEnded
 * clears them for the next touch. A brush picked from the strip starts as a small icon, which
 * either rides along while the strip scrolls or is pulled up and swapped for the full sticker. On
 * a first visit, timed callbacks reveal three brushes before touches are turned on.
 */
#include "drawing/OVCanvasScene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/action/Actions.h"
#include "engine/assets/Files.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Format.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/RenderTexture.h"
#include "engine/storage/Settings.h"
#include "home/ChooseStoryLayer.h"
#include "shell/JNItools.h"
#include "shell/OVUmeng.h"

using eng::Rect;
using eng::Vec2;
namespace act = eng::act;

namespace {

constexpr const char* kPageName = "OVCanvasScene";
constexpr const char* kAtlas = "brushScene.plist";

constexpr const char* kClick = "c-dianji.mp3";
constexpr const char* kSelect = "c-select.mp3";
constexpr const char* kDelete = "c-delete.mp3";
constexpr const char* kCamera = "c-camera.mp3";

// Background n (1..3) and the music that goes with it.
constexpr const char* kBgMusic[] = {nullptr, "c-bgmusic1.mp3", "s-bgmusic.mp3", "c-bgmusic3.mp3"};
constexpr int kFirstBg = 3;
constexpr Vec2 kCentre{512, 384};

enum class From { File, Frame };
struct Picture {
    From from;
    const char* name;
    Vec2 at;
    int z;
    int tag;
};

// The layer's fixed pictures, in the order they are added.
const Picture kHome = {From::Frame, "home.png", {45, 723}, 202, OVCanvasScene::kTagHome};
const Picture kBoard = {From::File, "brushBoard.png", {512, 63}, 1, OVCanvasScene::kTagBrushBoard};

// The tab's children, in its own space.
const Picture kTabChildren[] = {
    {From::Frame, "bgTabBoard.png", {125, 212}, 0, eng::Node::kNoTag},
    {From::Frame, "bg1s.png", {110, 153}, 1, OVCanvasScene::kTabBg1},
    {From::Frame, "bg2s.png", {110, 255}, 2, OVCanvasScene::kTabBg2},
    {From::Frame, "bg3s.png", {110, 357}, 3, OVCanvasScene::kTabBg3},
    {From::Frame, "camera.png", {110, 54}, 4, OVCanvasScene::kTabCamera},
};
constexpr Vec2 kTabClosed{995, 340}, kTabOpen{834, 340};
constexpr float kTabSlideSeconds = 0.5f;
// The handle, where the tab is grabbed to open or close it.
constexpr Rect kHandleOpen{833, 505, 35, 110}, kHandleClosed{995, 505, 40, 110};
// Where the open tab's contents are hit-tested from.
constexpr Vec2 kTabContentOrigin{833, 339};

// The strip of brushes: one slot per brush, 143 apart.
constexpr eng::Size kStripSize{2732, 126};
constexpr float kSlotX0 = 83, kSlotStep = 143, kSlotY = 59;
// Icons are tagged 1..19 and shadows 20..38, so the two never collide: brush 8 is tag 8 when
// unlocked and 27 when locked.
constexpr int kShadowTagOffset = 19;
constexpr int kSnapActionTag = 61;
constexpr float kSnapSeconds = 0.5f, kSnapEaseRate = 2.0f;
// A sideways drag longer than this moves on to the next page when released.
constexpr float kPageSwipe = 100;
// Below this share of sideways motion a move upwards pulls the picked brush off the strip.
constexpr float kSidewaysShare = 0.88f;
constexpr float kPickedScale = 1.3f, kPickSeconds = 0.5f;

// The photo: the picture area above the brush board.
constexpr int kPhotoWidth = 1024, kPhotoHeight = 651;
// A sticker at height 300 is drawn at 182, and height 118 becomes the photo's bottom edge.
constexpr float kPhotoDrop = 118;
// Tags of the layer's sprites the photo leaves out: only the background and the stickers
// (which have no tag) are in it.
constexpr int kNotInPhoto[] = {1, 2, 202, 203, 205, 300};
constexpr float kPreviewScale = 0.9f, kPreviewWait = 1.0f, kPreviewShrink = 0.7f;

// The first-visit introduction, measured from the build.
struct Cue {
    // Seconds from the start of the introduction, not from the cue before.
    float at;
    void (OVCanvasScene::*fn)();
};
// Each of the first two cues waits 1.1 s and then turns the page in 0.5 s, so the turns end at
// about 1.7 s and 3.8 s, before the next cue. moveRight ignores a strip that is between pages, so
// cues set closer than 0.5 s would lose a turn.
const Cue kIntro[] = {
    {0.1f, &OVCanvasScene::callBack1},
    {2.2f, &OVCanvasScene::callBack2},
    {4.3f, &OVCanvasScene::callBack3},
};
// The brushes the introduction gives away.
constexpr int kIntroBrushes[] = {1, 8, 13};
constexpr float kRevealFrom = 0.7f, kRevealSeconds = 1.4f, kRevealPeriod = 0.2f;
constexpr float kIntroPause = 1.1f, kPageSeconds = 0.5f, kHomewardSeconds = 2.0f;

eng::Ref<eng::Sprite> makeSprite(From from, const std::string& name) {
    return from == From::File ? eng::Sprite::create(name) : eng::Sprite::createWithFrame(name);
}

// Adds the picture to `parent`; a missing one is logged by the engine and left out.
eng::Sprite* addPicture(eng::Node* parent, const Picture& p) {
    eng::Ref<eng::Sprite> s = makeSprite(p.from, p.name);
    if (!s) {
        eng::log("canvas: \"%s\" left out", p.name);
        return nullptr;
    }
    s->setPosition(p.at);
    parent->add(s, p.z, p.tag);
    return s.get();
}

// Brush 1 is at 83, brush 8 at 83 + 7 * 143 = 1084 and brush 13 at 1799. With the strip at -1001
// or -1716, brush 8 or 13 shows at 83, so the page positions must change along with this spacing.
float slotX(int id) {
    return kSlotX0 + kSlotStep * float(id - 1);
}

}  // namespace

eng::Ref<eng::Scene> OVCanvasScene::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<OVCanvasScene> OVCanvasScene::create() {
    return eng::create<OVCanvasScene>();
}

bool OVCanvasScene::init() {
    if (!Layer::init()) return false;
    OVUmeng::beginLogPageView(kPageName);
    // Has to run before the strip is built below, which makes one slot per entry of `brushes`.
    bool visited = readBrushData();

    placedStickers.clear();
    // Comes before the first From::Frame picture; the destructor uses the result to know whether
    // there is an atlas to remove.
    atlasLoaded = eng::SpriteFrameCache::shared().addAtlas(kAtlas);

    addPicture(this, kHome);
    auto& audio = eng::Audio::shared();
    // Entry 0 of the table is null, so a background number is its own index and the loop starts at
    // 1.
    for (int n = 1; n <= 3; ++n) audio.preloadMusic(kBgMusic[n]);
    audio.playMusic(kBgMusic[kFirstBg], true);
    currentBg = kFirstBg;
    addPicture(this, {From::File, "bg3.jpg", kCentre, 0, kTagBackground});

    // The background tab, closed at the right edge.
    eng::Ref<eng::Layer> tab = eng::Layer::create();
    tab->setContentSize({0, 0});
    for (const Picture& p : kTabChildren) {
        eng::Sprite* s = addPicture(tab.get(), p);
        // Only the board picture has no tag, and the tab takes its size from it.
        if (s && p.tag == eng::Node::kNoTag) tab->setContentSize(s->contentSize());
    }
    tab->setPosition(kTabClosed);
    add(tab, 203, kTagBgTab);

    addPicture(this, kBoard);

    eng::Ref<eng::Layer> strip = eng::Layer::create();
    strip->setContentSize(kStripSize);
    strip->setPosition(0, 0);
    for (const myBrush& b : brushes) {
        Picture slot = b.unlocked
                           ? Picture{From::Frame, "brushS%d.png", {}, 0, b.id}
                           : Picture{From::Frame, "shadow%d.png", {}, 0, b.id + kShadowTagOffset};
        std::string name = eng::format(slot.name, b.id);
        // The picture only borrows this text, so `name` has to outlive the addPicture call.
        slot.name = name.c_str();
        slot.at = {slotX(b.id), kSlotY};
        addPicture(strip.get(), slot);
    }
    // Above the board at 1 and below the stickers at 3, so a picked icon is drawn over the strip.
    add(strip, 2, kTagStrip);

    schedule("update", [this](float dt) { update(dt); });

    setTouchMode(0, false);
    // On a first visit touches are turned on by setCanTouch instead, once the strip is back on
    // page 1.
    if (visited) {
        setTouchEnabled(true);
    } else {
        introRunning = true;
        for (const Cue& c : kIntro) {
            auto fn = c.fn;
            run(act::sequence(act::delay(c.at), act::call([this, fn] { (this->*fn)(); })));
        }
    }
    return true;
}

// heldSticker and pressedButton are bare pointers, so they are cleared before what they point to
// goes. The children are removed before the atlas and the purge, so this layer's sprites no longer
// need the textures by then.
OVCanvasScene::~OVCanvasScene() {
    OVUmeng::endLogPageView(kPageName);
    brushes.clear();
    heldSticker = nullptr;
    pressedButton = nullptr;
    placedStickers.clear();
    bgTabMoveAction.reset();
    removeAllChildren();
    if (atlasLoaded) eng::SpriteFrameCache::shared().removeAtlas(kAtlas);
    eng::TextureCache::shared().purgeUnused();
}

// The key is set to true as soon as the first visit begins, not when the introduction ends, so
// only one visit ever gets false here.
bool OVCanvasScene::readBrushData() {
    brushes = BrushStore::read();
    auto& settings = eng::Settings::shared();
    bool visited = settings.getBool(BrushStore::kFirstTimeKey, false);
    if (!visited) {
        settings.setBool(BrushStore::kFirstTimeKey, true);
        settings.flushLater();  // the disk is not waited for in the middle of a frame
    }
    return visited;
}

// The back key works during the introduction too, while touches are still off, so goHome can be
// reached before the brushes are unlocked.
void OVCanvasScene::onEnter() {
    Layer::onEnter();
    setBackKeyEnabled(true);
}

// ---- the first-visit introduction

void OVCanvasScene::revealBrush(int id) {
    eng::Node* s = strip();
    if (!s) return;
    Vec2 at{slotX(id), kSlotY};
    // The shadow is looked for first, then an icon left by an earlier unlock, so the slot doesn't
    // end up with two pictures.
    eng::Node* old = s->childByTag(id + kShadowTagOffset);
    if (!old) old = s->childByTag(id);
    if (old) {
        at = old->position();
        s->remove(old);
    }
    eng::Ref<eng::Sprite> icon = eng::Sprite::createWithFrame(eng::format("brushS%d.png", id));
    if (!icon) return;
    icon->setPosition(at);
    icon->setScale(kRevealFrom);
    // onTouchBegan finds a slot by the brush number, so the new icon must carry it as its tag.
    s->add(icon, 0, id);
    icon->run(act::elasticOut(act::scaleTo(kRevealSeconds, 1.0f), kRevealPeriod));
}

void OVCanvasScene::callBack1() {
    revealBrush(1);
    run(act::sequence(act::delay(kIntroPause), act::call([this] { moveRight(); })));
}

void OVCanvasScene::callBack2() {
    revealBrush(8);
    run(act::sequence(act::delay(kIntroPause), act::call([this] { moveRight(); })));
}

// The strip and the tab both start moving at about 5.4 s. The strip is home at about 7.4 s, and
// only then are touches turned on. The tab's idle time counts from 5.4 s, so if left alone it
// closes again at about 10.4 s.
void OVCanvasScene::callBack3() {
    revealBrush(13);
    if (eng::Node* s = strip())
        s->run(act::sequence(act::delay(kIntroPause), act::moveTo(kHomewardSeconds, {0, 0}),
                             act::call([this] { setCanTouch(); })));
    run(act::sequence(act::delay(kIntroPause), act::call([this] { showBgTabWin(); })));
}

// Turns one page on from page 1 or 2. On page 3, or between pages, it does nothing. The page
// positions are whole numbers, so the casts lose nothing for a strip at rest.
void OVCanvasScene::moveRight() {
    eng::Node* s = strip();
    if (!s) return;
    int x = int(s->position().x);
    if (x == int(kStripPage1))
        s->run(act::moveTo(kPageSeconds, {kStripPage2, 0}));
    else if (x == int(kStripPage2))
        s->run(act::moveTo(kPageSeconds, {kStripPage3, 0}));
}

// Touches look only at the list in memory, so it is updated along with the store. The index id - 1
// relies on BrushStore::read returning the brushes in order from 1.
void OVCanvasScene::unlockIntroBrushes() {
    for (int id : kIntroBrushes) {
        brushes[size_t(id - 1)].unlocked = true;
        BrushStore::unlock(id);
    }
    introRunning = false;
}

void OVCanvasScene::setCanTouch() {
    setTouchEnabled(true);
    unlockIntroBrushes();
}

// ---- the strip

void OVCanvasScene::snapStrip(float target) {
    eng::Node* s = strip();
    if (!s) return;
    // Without this, an earlier snap would go on pulling the strip towards another page.
    s->stopActionsByTag(kSnapActionTag);
    eng::Ref<eng::Action> a = act::easeOut(act::moveTo(kSnapSeconds, {target, 0}), kSnapEaseRate);
    a->setTag(kSnapActionTag);
    s->run(a);
}

// Settles on the resting page at or beyond the strip's position, going left: -150 gives page 2,
// -1051 gives page 3, and a strip pulled past its start returns to page 1.
void OVCanvasScene::scrollLeft() {
    eng::Node* s = strip();
    if (!s) return;
    int x = int(s->position().x);
    if (x >= 0)
        snapStrip(kStripPage1);
    else if (x >= int(kStripPage2))
        snapStrip(kStripPage2);
    else
        snapStrip(kStripPage3);
}

// Settles the other way: -60 gives page 1, -1051 gives page 2, and a strip pulled past its end,
// below -1716, returns to page 3.
void OVCanvasScene::scrollRight() {
    eng::Node* s = strip();
    if (!s) return;
    int x = int(s->position().x);
    if (x >= int(kStripPage2))
        snapStrip(kStripPage1);
    else if (x >= int(kStripPage3))
        snapStrip(kStripPage2);
    else
        snapStrip(kStripPage3);
}

// ---- stickers

void OVCanvasScene::removeSticker(eng::Sprite* sticker) {
    if (!sticker) return;
    // heldSticker is a bare pointer to an entry of placedStickers, so it must not outlive that
    // entry.
    if (heldSticker == sticker) heldSticker = nullptr;
    eng::Ref<eng::Sprite> keep(sticker);  // placedStickers may hold the last reference
    std::erase_if(placedStickers,
                  [&](const eng::Ref<eng::Sprite>& s) { return s.get() == sticker; });
    sticker->removeFromParent();
}

// Swaps the small icon for the full picture of pickedBrushId at the same spot. The new sprite
// takes the icon's place in placedStickers, so heldSticker still points to an entry there. If the
// picture can't be made, heldSticker stays null, which is why onTouchMoved tests it again after
// the call.
void OVCanvasScene::promoteHeld() {
    if (!heldSticker) return;
    Vec2 at = heldSticker->position();
    removeSticker(heldSticker);
    eng::Ref<eng::Sprite> sticker =
        eng::Sprite::createWithFrame(eng::format("brush%d.png", pickedBrushId));
    if (!sticker) {
        // The finger goes on empty-handed rather than with a picture that isn't there.
        isHoldingSticker = false;
        return;
    }
    sticker->setPosition(at);
    add(sticker, 3);
    placedStickers.push_back(sticker);
    heldSticker = sticker.get();
    isStickerPromoted = true;
}

// ---- the background tab

void OVCanvasScene::showBgTabWin() {
    eng::Node* tab = childByTag(kTagBgTab);
    if (!tab) return;
    // A slide still under way is stopped, or two moves would pull the tab at once. The open flag
    // flips when the slide starts, not when it ends.
    if (bgTabMoveAction) tab->stopAction(bgTabMoveAction);
    if (isBgTabOpen) {
        bgTabMoveAction = tab->run(act::moveTo(kTabSlideSeconds, kTabClosed));
        isBgTabOpen = false;
    } else {
        bgTabMoveAction = tab->run(act::moveTo(kTabSlideSeconds, kTabOpen));
        isBgTabOpen = true;
    }
    bgTabIdleTime = 0;
}

// Time counts only while the tab is open, so the toggle here can only close it. Choosing a
// background, taking a photo or moving the tab starts the 5 seconds again.
void OVCanvasScene::update(float dt) {
    if (!isBgTabOpen) return;
    bgTabIdleTime += dt;
    if (bgTabIdleTime > kTabIdleSeconds) showBgTabWin();
}

void OVCanvasScene::changeBg(int n) {
    bgTabIdleTime = 0;
    eng::Audio::shared().playEffect(kClick);
    // Tapping the current background still clicks and keeps the tab open longer, but its music
    // doesn't start over.
    if (n == currentBg) return;
    if (n < 1 || n > 3) {
        eng::log("canvas: there is no background %d", n);
        return;
    }
    removeByTag(kTagBackground);
    std::string file = eng::format("bg%d.jpg", n);
    addPicture(this, {From::File, file.c_str(), kCentre, 0, kTagBackground});
    currentBg = n;
    eng::Audio::shared().playMusic(kBgMusic[n], true);
}

// ---- the photo

void OVCanvasScene::takePhotoes() {
    eng::Audio::shared().playEffect(kCamera);
    bgTabIdleTime = 0;

    bool saved = false;
    eng::Ref<eng::RenderTexture> rt = eng::RenderTexture::create(kPhotoWidth, kPhotoHeight);
    if (rt && rt->begin()) {
        // The background and the stickers, lowered so the picture above the board fills it.
        std::vector<eng::Ref<eng::Node>> kids = children();
        for (const auto& child : kids) {
            auto* s = dynamic_cast<eng::Sprite*>(child.get());
            if (!s) continue;
            // An earlier preview has tag 300, so it stays out of the next photo. The tab and the
            // strip are layers, not sprites, and were already passed over by the cast.
            if (std::find(std::begin(kNotInPhoto), std::end(kNotInPhoto), s->tag()) !=
                std::end(kNotInPhoto))
                continue;
            Vec2 at = s->position();
            s->setPosition(at.x, at.y - kPhotoDrop);
            rt->draw(s);
            // Only the drawn copy is lowered; the sprite is back in its place before the next one
            // is drawn.
            s->setPosition(at);
        }
        if (rt->end()) saved = rt->saveToFile(kPhotoFile);
    }
    if (!saved) eng::log("canvas: the photo \"%s\" was not saved", kPhotoFile);

    std::string path = eng::Files::shared().writableDir() + kPhotoFile;
    JNItools::callJavaStaticStringMathod("sendMSG_UpdateMediaImages", path.c_str());

    // The preview shows what the file holds, not a cached copy of an earlier photo.
    if (!eng::Files::shared().exists(path)) {
        eng::log("canvas: no photo at %s to preview", path.c_str());
        return;
    }
    eng::Ref<eng::Texture> picture = eng::Texture::fromFile(path);
    if (!picture) return;
    removeByTag(kTagPreview);
    eng::Ref<eng::Sprite> preview = eng::Sprite::createWithTexture(picture);
    if (!preview) return;
    preview->setPosition(kCentre);
    preview->setScale(kPreviewScale);
    add(preview, 300, kTagPreview);
    // Shrinking and fading run side by side, from 1.0 s to 1.7 s. Afterwards the preview is still
    // a child, invisible, until the next photo removes it by tag.
    preview->run(act::sequence(act::delay(kPreviewWait), act::scaleTo(kPreviewShrink, 0)));
    preview->run(act::sequence(act::delay(kPreviewWait), act::fadeOut(kPreviewShrink)));
}

// ---- leaving

void OVCanvasScene::goHome() {
    // The home button and the back key both come here, so a second call before the scene changes
    // must do nothing.
    if (leaving) return;
    leaving = true;
    // Leaving in the middle of the introduction still gives the child its three brushes:
    // "firstTime" is already written, so the introduction won't come again.
    if (introRunning) unlockIntroBrushes();
    // The pending cues and the update timer call back into this layer, so they are stopped before
    // it is replaced.
    stopAllActions();
    unscheduleAll();
    eng::Director::shared().replaceScene(ChooseStoryLayer::sceneWithSate(StateCarousel, false));
}

// ---- touches

bool OVCanvasScene::onTouchBegan(const eng::Touch& touch) {
    Vec2 p = toNode(touch.location);
    auto& audio = eng::Audio::shared();

    eng::Node* home = childByTag(kTagHome);
    if (home && home->boundingBox().contains(p)) {
        pressedButton = home;
        home->setScale(1.1f);
        audio.playEffect(kClick);
        return true;
    }

    // While the tab slides, touches on it fall through to the stickers and the strip.
    bool tabSliding = false;
    // A finished slide is kept until the next touch finds it done; from then on the tab is tested
    // again.
    if (bgTabMoveAction) {
        if (!bgTabMoveAction->isDone())
            tabSliding = true;
        else
            bgTabMoveAction.reset();
    }
    if (!tabSliding) {
        if (isBgTabOpen) {
            if (kHandleOpen.contains(p)) {
                audio.playEffect(kSelect);
                showBgTabWin();
                return true;
            }
            if (eng::Node* tab = childByTag(kTagBgTab)) {
                // The items are tested in the tab's own space: the camera at (110, 54) is hit
                // around (943, 393) on the layer. A touch on the open tab that misses them all
                // goes on to the stickers and the strip.
                Vec2 q = p - kTabContentOrigin;
                for (int tag : {kTabBg1, kTabBg2, kTabBg3, kTabCamera}) {
                    eng::Node* item = tab->childByTag(tag);
                    if (!item || !item->boundingBox().contains(q)) continue;
                    item->setScale(1.1f);
                    // The tab tags 1 to 3 are also the background numbers, so changeBg takes the
                    // tag as it is.
                    if (tag == kTabCamera)
                        takePhotoes();
                    else
                        changeBg(tag);
                    return true;
                }
            }
        } else if (kHandleClosed.contains(p)) {
            audio.playEffect(kSelect);
            showBgTabWin();
            return true;
        }
    }

    // The top-most sticker under the finger.
    for (auto it = placedStickers.rbegin(); it != placedStickers.rend(); ++it) {
        eng::Sprite* s = it->get();
        if (!s->boundingBox().contains(p)) continue;
        heldSticker = s;
        s->setPosition(p);
        isHoldingSticker = true;
        // This one is already a full picture. Without the flag, onTouchMoved would swap it for the
        // brush picked last.
        isStickerPromoted = true;
        return true;
    }

    eng::Node* s = strip();
    if (s && s->boundingBox().contains(p)) {
        touchStart = p;
        float stripX = s->position().x;
        stripGrabOffset = p.x - stripX;
        // The strip moves only sideways, so only x is shifted: on page 2 a touch at 83 becomes
        // 1084, the slot of brush 8.
        Vec2 local{p.x - stripX, p.y};
        for (const myBrush& b : brushes) {
            // A locked brush can't be picked, but the touch still scrolls the strip.
            if (!b.unlocked) continue;
            eng::Node* slot = s->childByTag(b.id);
            if (!slot || !slot->boundingBox().contains(local)) continue;
            eng::Ref<eng::Sprite> icon =
                eng::Sprite::createWithFrame(eng::format("brushS%d.png", b.id));
            if (!icon) break;
            audio.playEffect(kClick);
            pickedBrushId = b.id;
            // The copy goes on the layer, over the slot, and the slot keeps its own icon, so a
            // brush can be used any number of times.
            icon->setPosition(slot->position().x + stripX, slot->position().y);
            add(icon, 3);
            placedStickers.push_back(icon);
            heldSticker = icon.get();
            icon->run(act::bounceOut(act::scaleTo(kPickSeconds, kPickedScale)));
            isHoldingSticker = true;
            break;
        }
        isStripGesture = true;
    }
    return true;
}

void OVCanvasScene::onTouchMoved(const eng::Touch& touch) {
    Vec2 p = toNode(touch.location);
    float dx = p.x - touchStart.x, dy = p.y - touchStart.y;

    // A brush was just picked: the first move decides between pulling it up and scrolling.
    if (isHoldingSticker && isStripGesture) {
        // A move of 60 across and 80 up has a share of 0.6 and pulls the brush up; 95 across and
        // 31 up has about 0.95 and scrolls. The test for d > 0 avoids dividing by zero when the
        // finger hasn't moved.
        float d = std::sqrt(dx * dx + dy * dy);
        if (d > 0 && std::fabs(dx / d) < kSidewaysShare && p.y > touchStart.y) {
            isStripGesture = false;
        } else {
            // heldSticker stays set, so the icon rides on its slot while the strip scrolls and can
            // still be pulled off later.
            isHoldingSticker = false;
            isStripGesture = true;
        }
    }

    if (isStripGesture) {
        eng::Node* s = strip();
        if (s) {
            s->stopActionsByTag(kSnapActionTag);  // the finger has the strip now
            // Grabbed at 300 on page 2, the offset is 1301, so a finger at 250 puts the strip at
            // -1051.
            float follow = p.x - stripGrabOffset;
            // From page 1, a finger 80 to the right moves the strip by 40; from page 3, a finger
            // 100 to the left gives -1816 + 50 = -1766.
            float x = follow;
            // Beyond its ends the strip lags behind the finger.
            if (x > kStripPage1)
                x = follow * 0.5f;
            else if (x < kStripPage3)
                x = follow - 0.5f * dx;
            s->setPosition(x, 0);
            if (heldSticker) {
                if (eng::Node* slot = s->childByTag(pickedBrushId))
                    heldSticker->setPosition(slot->position().x + x, slot->position().y);
                // Above the board the brush comes off the strip even in the middle of a scroll,
                // whatever the first move decided.
                if (p.y > kBoardTop) {
                    isStripGesture = false;
                    isHoldingSticker = true;
                    heldSticker->setPosition(p);
                    if (!isStickerPromoted) promoteHeld();
                    // The strip returns to the page it was dragged from. From page 2, 50 to the
                    // right leaves it at -951 and scrollLeft picks page 2; 50 to the left leaves
                    // it at -1051 and scrollRight picks page 2 as well.
                    if (dx > 0)
                        scrollLeft();
                    else if (dx < 0)
                        scrollRight();
                }
            }
        }
        isStripDragged = true;
    }

    if (heldSticker && !isStripGesture) {
        if (p.y > kBoardTop && !isStickerPromoted) promoteHeld();
        if (heldSticker) heldSticker->setPosition(p);
    }
}

void OVCanvasScene::onTouchEnded(const eng::Touch& touch) {
    Vec2 p = toNode(touch.location);
    float dx = p.x - touchStart.x;

    eng::Node* home = childByTag(kTagHome);
    // The touch must have begun on the button as well as ended on it; sliding onto it from
    // elsewhere does nothing.
    if (home && home->boundingBox().contains(p) && pressedButton == home) {
        goHome();
        return;
    }

    // Letting go over the board deletes a sticker, whether just picked or placed earlier. A plain
    // tap on a brush ends here too, and its icon is removed.
    if (heldSticker && isHoldingSticker) {
        if (p.y > kBoardTop) {
            heldSticker->setPosition(p);
        } else {
            removeSticker(heldSticker);
            eng::Audio::shared().playEffect(kDelete);
        }
    }

    // From page 1, a drag of 150 to the left leaves the strip at -150 and scrollLeft goes on to
    // page 2; one of 60 leaves it at -60 and scrollRight brings page 1 back.
    if (isStripGesture && isStripDragged) {
        if (dx < -kPageSwipe)
            scrollLeft();
        else
            scrollRight();
        // The icon glued to its slot goes without a word.
        if (heldSticker) removeSticker(heldSticker);
    }

    if (eng::Node* tab = childByTag(kTagBgTab))
        for (int tag : {kTabBg1, kTabBg2, kTabBg3, kTabCamera})
            if (eng::Node* item = tab->childByTag(tag)) item->setScale(1.0f);
    if (home) home->setScale(1.0f);
    // Only the hold ends; a sticker dropped on the picture stays in placedStickers.
    heldSticker = nullptr;
    isHoldingSticker = false;
    isStripGesture = false;
    isStickerPromoted = false;
    isStripDragged = false;
    pressedButton = nullptr;
    touchStart = {0, 0};
}

// With the button forgotten first, onTouchEnded can't reach goHome, but it still drops or deletes
// a held sticker, settles the strip and resets the flags.
void OVCanvasScene::onTouchCancelled(const eng::Touch& touch) {
    pressedButton = nullptr;
    onTouchEnded(touch);
}
