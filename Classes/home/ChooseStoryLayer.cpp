/*
 * Builds and runs the main menu, a looping carousel of four books, and the second menu of a chosen
 * book with one story and two game entries. Touches drag or snap the books; a tap on the centred
 * one starts a chain of timed actions that ends in gamesOut and wordOut, and closeSecondMenu plays
 * the way back through reappear to restarSchdule. The static menuState tells which menu is live
 * and also whether entries are animated or simply laid out, so it changes at the end of each
 * chain. Touch is off while a chain runs, and canNavigate lets one scene change through.
 */
#include "home/ChooseStoryLayer.h"

#include <cmath>
#include <string>

#include "drawing/OVCanvasScene.h"
#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Format.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/scene/Sprite.h"
#include "games/OVBubbleScene.h"
#include "games/OVCardScene.h"
#include "games/OVFishCardScene.h"
#include "games/OVGame4CloudScene.h"
#include "games/OVLadyBugScene.h"
#include "games/OVMonsterScene.h"
#include "parentread/OVParentReadScene.h"
#include "plugins/ads/PublicADS.h"
#include "shell/JNItools.h"
#include "shell/OVUmeng.h"
#include "shell/StoryState.h"
#include "stories/hjhw/One_hungryTiger.h"
#include "stories/ybxz/ybxz_one.h"
#include "stories/zsms/ZSMS_one.h"

using eng::Node;
using eng::Ref;
using eng::Vec2;
namespace act = eng::act;

// Static, so the value outlives a layer: init reads it to choose the first layout, and the touch
// handlers read it afterwards as the live mode.
State ChooseStoryLayer::menuState = StateCarousel;
bool ChooseStoryLayer::withEntrance = false;

namespace {

const char* const kAtlas = "chooseLayerPics.plist";

// ---- layout

// How far the corner pieces sit off screen while a second menu is shown.
constexpr float kTuckAway = 250;

// Everything the layer shows besides the clouds and the books, in the order added.
struct Piece {
    const char* picture;
    bool file;  // a picture file, else a frame of the atlas
    Vec2 at;
    int z;
    int tag;
    // For a piece with tuck +1 at y 640 the second layout starts at 890; with -1 at y 53 it starts
    // at -197. The signs must match the directions used in openSecondMenu and reappear, which move
    // by a relative distance and would otherwise leave the piece out of place.
    float tuck;  // moved by this many kTuckAway when the second menu is shown
};
const Piece kBackdrop[] = {
    // picture        file   position      z  tag                               tuck
    {"animal1bg.jpg", true, {512, 384}, 0, Node::kNoTag, 0},
    {"star.png", false, {0, 0}, 0, ChooseStoryLayer::kTagStar, 0},
};
const Piece kCornerPieces[] = {
    {"flag.png", false, {218, 640}, 1, ChooseStoryLayer::kTagFlag, +1},
    {"boxButton.png", true, {93, 70}, 1, ChooseStoryLayer::kTagBoxButton, -1},
    {"book.png", false, {810, 53}, 1, ChooseStoryLayer::kTagParentButton, -1},
    {"smoke1.png", false, {897, 39}, 0, ChooseStoryLayer::kTagSmoke1, -1},
    {"smoke2.png", false, {975, 49}, 2, ChooseStoryLayer::kTagSmoke2, -1},
};
// Pieces that make way for the second menu: up for the flag, down for the rest.
const int kTuckedTags[] = {ChooseStoryLayer::kTagFlag, ChooseStoryLayer::kTagParentButton,
                           ChooseStoryLayer::kTagBoxButton, ChooseStoryLayer::kTagSmoke1,
                           ChooseStoryLayer::kTagSmoke2};

// Clouds drift in from the right; after the first pass each returns with a
// random height and speed.
struct Cloud {
    int tag;
    float y, yRange;
    float firstDelay, firstDuration;
};
const Cloud kClouds[] = {
    {ChooseStoryLayer::kTagCloud1, 610, 100, 0, 30},
    {ChooseStoryLayer::kTagCloud2, 450, 80, 5, 40},
    {ChooseStoryLayer::kTagCloud3, 300, 100, 10, 50},
};
constexpr float kCloudStartX = 1224, kCloudResetX = 1324;
// A first pass runs from x 1224 to -276, a later one from 1324 to -176.
const Vec2 kCloudDrift{-1500, 0};

const Vec2 kStarPoints[9] = {
    {739, 589.5}, {848, 609.5}, {811, 543.5}, {461, 687.5}, {487, 641.5},
    {424, 623.5}, {712, 720.5}, {908, 739.5}, {956, 665.5},
};

// ---- carousel: five slots 362 apart, the centre at 512
constexpr float kSlot = 362;
constexpr float kCentreX = 512, kBookY = 410;
constexpr float kNearLeft = 150, kNearRight = 874;
constexpr float kSideScale = 0.6f;
// One whole slot of 362 units therefore takes about 0.6 s, and a partly dragged book takes less.
constexpr float kSnapSpeed = 600;  // units a second
// Where the neighbours of a chosen book wait while its second menu is shown.
const Vec2 kParkedLeft{-150, kBookY}, kParkedRight{1174, kBookY};
// The chosen book as the second menu's back button.
const Vec2 kBackButtonAt{66, 701};
constexpr float kBackButtonScale = 0.3f;

// Touch areas (layer space).
constexpr float kDragBandLow = 240, kDragBandHigh = 568;
const eng::Rect kCentreArea{320, 260, 320, 300};
const eng::Rect kLeftArea{56, 305, 190, 190};
const eng::Rect kRightArea{780, 305, 190, 190};
const eng::Rect kBackArea{20, 610, 120, 120};
constexpr float kTapSlop = 40;   // more than this is a drag, not a tap
constexpr float kSnapDrag = 20;  // a release after more than this snaps
constexpr float kCentredWithin = 20;

// ---- second menu
const Vec2 kEntryPoints[3] = {{176, 400}, {527, 430}, {871, 400}};
constexpr float kWordDrop = 180;
const Vec2 kTitleAt{240, 695};

using SceneFn = Ref<eng::Scene> (*)();
struct MenuEntry {
    const char* event;
    SceneFn open;            // null: the event only
    bool eventAfterOpening;  // the event follows building the scene
};
struct BookMenu {
    int pictureBase;       // game entries show "botton%d.png" with base + 1, base + 2
    // openEntry indexes this by the entry's tag minus kTagStoryEntry, so the order here must
    // follow the three entry tags.
    MenuEntry entries[3];  // story, game one, game two
};
// Books 1..4. Screens not in the app are left out: their entries only send the event.
const BookMenu kMenus[4] = {
    {3,
     {{"twoMenu_hjhw_Story", &One_hungryTiger::scene, false},
      {"hjhwGame_Monster", &OVMonsterScene::scene, false},
      {"hjhwGame_LadyBug", &OVLadyBugScene::scene, false}}},
    {5,
     {{"twoMenu_zsmu_Story", &ZSMS_one::scene, false},
      {"zsmsGame_Card", &OVCardScene::scene, true},
      {"zsmsGame_Bubble", &OVBubbleScene::scene, false}}},
    {7,
     {{"twoMenu_ybxz_Story", &ybxz_one::scene, false},
      {"ybxzGame_SeaFP", &OVFishCardScene::scene, false},
      {"ybxzGame_Cloud", &OVGame4CloudScene::scene, false}}},
    // The frog book opens nothing from here.
    {1,
     {{"twoMenu_jdzw_Story", nullptr, false},
      {"jdzwGame_EatFish", nullptr, false},
      {"jdzwGame_Bee", nullptr, false}}},
};

// ---- helpers

// A picture, or an empty sprite in its place when the asset is missing (the
// engine has logged it), so the layout and its behaviour stay whole.
Ref<eng::Sprite> picture(const std::string& name, bool file = false) {
    Ref<eng::Sprite> s = file ? eng::Sprite::create(name) : eng::Sprite::createWithFrame(name);
    return s ? s : eng::Sprite::createEmpty();
}

int wrapBook(int n) {
    // The 3 added keeps the dividend from going negative for the 0 that previousBook(1) passes in;
    // a negative remainder would give a book number below 1.
    return (n + 3) % 4 + 1;
}  // 0 → 4, 5 → 1
int previousBook(int n) {
    return wrapBook(n - 1);
}
int nextBook(int n) {
    return wrapBook(n + 1);
}

void playEffect(const char* file) {
    eng::Audio::shared().playEffect(file);
}

}  // namespace

// ---- building

Ref<eng::Scene> ChooseStoryLayer::sceneWithSate(State state, bool entrance) {
    // Both statics must be set before create(), because init reads them while the layer is being
    // built. If the layer can't be created, the caller still gets a scene, but an empty one.
    menuState = state;
    withEntrance = entrance;
    Ref<eng::Scene> scene = eng::Scene::create();
    if (Ref<ChooseStoryLayer> layer = create()) scene->add(layer);
    return scene;
}

Ref<ChooseStoryLayer> ChooseStoryLayer::create() {
    return eng::create<ChooseStoryLayer>();
}

bool ChooseStoryLayer::init() {
    if (!Layer::init()) return false;
    OVUmeng::beginLogPageView("ChooseStoryLayer");
    eng::SpriteFrameCache::shared().addAtlas(kAtlas);

    chosenBook = 0;
    movingRight = movingLeft = dragEnabled = touchMoved = false;
    canNavigate = true;
    pressRegion = 0;
    pressedNode.reset();
    titleSprite.reset();
    books.clear();

    const bool secondMenu = menuState == StateSecondMenu;
    for (const Piece& p : kBackdrop) {
        Ref<eng::Sprite> s = picture(p.picture, p.file);
        s->setPosition(p.at);
        add(s, p.z, p.tag);
    }
    if (Node* star = childByTag(kTagStar)) star->setOpacity(0);

    eng::Random& random = eng::Random::shared();
    for (const Cloud& c : kClouds) {
        // The picture number comes from the tag, so the cloud tags have to stay consecutive.
        Ref<eng::Sprite> cloud = picture(eng::format("cloud%d.png", c.tag - kTagCloud1 + 1));
        cloud->setPosition(kCloudStartX, c.y + float(random.below(uint32_t(c.yRange))));
        add(cloud, 0, c.tag);
        cloud->run(act::sequence(act::delay(c.firstDelay),
                                 act::moveBy(c.firstDuration, kCloudDrift),
                                 act::call([this](Node* n) { resetCloud(n); })));
    }

    for (const Piece& p : kCornerPieces) {
        Ref<eng::Sprite> s = picture(p.picture, p.file);
        s->setPosition(p.at.x, p.at.y + (secondMenu ? p.tuck * kTuckAway : 0));
        add(s, p.z, p.tag);
    }

    setTouchMode(0, false);
    // The entrance plays in the carousel alone. In the other cases touch is on at once, as nothing
    // has to pop up first.
    if (!secondMenu && withEntrance) {
        // The corner buttons pop up one after the other; touch waits for them.
        auto pop = [] {
            return act::sequence(act::scaleTo(0.4f, 1.1f), act::scaleTo(0.08f, 0.9f),
                                 act::scaleTo(0.05f, 1.0f));
        };
        if (Node* box = childByTag(kTagBoxButton)) {
            box->setScale(0);
            box->run(pop());
        }
        after(0.3f, [this] { playBounce(); });
        if (Node* parent = childByTag(kTagParentButton)) {
            parent->setScale(0);
            parent->run(act::sequence(act::delay(0.8f), pop()));
        }
        after(0.8f, [this] { playBounce(); });
        after(1.2f, [this] { setCanTouch(); });
    } else {
        setTouchEnabled(true);
    }

    const int current = StoryState::story();
    for (int n = 1; n <= 4; ++n) {
        Ref<eng::Sprite> b = picture("shadow.png");
        // The anchor lies 2.6 picture heights above the shadow's bottom edge, so the book is
        // placed and scaled about a point over the shadow rather than about the shadow itself.
        b->setAnchor({0.5f, 2.6f});
        Ref<eng::Sprite> cover = picture(eng::format("pic%d.png", n));
        cover->setPosition(164.5f, 192);
        b->add(cover, 2, kTagCover);
        Ref<eng::Sprite> title = picture(eng::format("pic%d_%d.png", n, n));
        title->setPosition(160, 394);
        b->add(title, 2, kTagBookTitle);
        Ref<eng::Sprite> shade = picture("pic5.png");
        shade->setPosition(163.5f, 190);
        b->add(shade, 2, kTagShade);
        // The current book in the centre, the next to its right, the previous to its left.
        int d = (n - current + 1 + 4) % 4 - 1;
        // d is the slot offset from the centre, from -1 to 2. With book 4 current, book 1 gets (1
        // - 4 + 5) % 4 - 1 = 1 and sits at 874, book 3 gets -1 and sits at 150, and book 2 gets 2
        // and waits at 1236.
        b->setPosition(kCentreX + kSlot * float(d), kBookY);
        if (n == current) {
            b->setScale(1.0f);
            shade->setOpacity(0);
        } else {
            b->setScale(kSideScale);
        }
        add(b, 2, n);
        // Books are stored in tag order, which book() relies on when it turns a tag into an index.
        books.push_back(b);
    }

    // Left off in the second menu, since it would overwrite the back button: at x 66 the book
    // counts as outside the near slots and would be set to scale 0.6 instead of 0.3.
    if (!secondMenu) schedule("adjustSpriteScale", [this](float dt) { adjustSpriteScale(dt); });
    schedule(
        "starOut", [this](float dt) { starOut(dt); }, 1.5f);

    // Puts things where openSecondMenu's animation would have left them. The current story has to
    // be 1 to 4 here, because book() gives null for other numbers and the results are used
    // directly.
    if (secondMenu) {
        chosenBook = current;
        book(previousBook(current))->setPosition(kParkedLeft);
        book(nextBook(current))->setPosition(kParkedRight);
        Node* chosen = book(current);
        chosen->setPosition(kBackButtonAt);
        chosen->setScale(kBackButtonScale);
        setWordVisibleFalse(chosen);
        gamesOut(chosen);
    }
    return true;
}

ChooseStoryLayer::~ChooseStoryLayer() {
    OVUmeng::endLogPageView("ChooseStoryLayer");
    // References held here would keep the sprites, and with them their textures, in use even after
    // the children are removed.
    books.clear();
    pressedNode.reset();
    titleSprite.reset();
    // The pictures go first so the purge can drop their textures.
    removeAllChildren();
    eng::SpriteFrameCache::shared().removeAtlas(kAtlas);
    eng::TextureCache::shared().purgeUnused();
}

void ChooseStoryLayer::onEnter() {
    Layer::onEnter();
    after(1.0f, [this] { showads(); });
    eng::Audio::shared().playMusic("s-bgmusic.mp3", true);
    setBackKeyEnabled(true);
    playBounce();
}

// Tags outside 1 to 4 give null, which includes the 0 that chosenBook holds when no book is
// chosen.
Node* ChooseStoryLayer::book(int tag) const {
    return tag >= 1 && tag <= int(books.size()) ? books[size_t(tag - 1)].get() : nullptr;
}

// The wait is an action run on the layer itself, so stopping the layer's actions would also cancel
// the pending call.
void ChooseStoryLayer::after(float seconds, std::function<void()> fn) {
    run(act::sequence(act::delay(seconds), act::call(std::move(fn))));
}

// ---- ambient

void ChooseStoryLayer::adjustSpriteScale(float) {
    for (auto& b : books) {
        float x = b->position().x;
        float scale = kSideScale;
        uint8_t shade = 255;
        if (x >= kNearLeft && x <= kNearRight) {
            float away = std::fabs(x - kCentreX) / kSlot;
            scale = 1 - away * 0.4f;
            shade = static_cast<uint8_t>(static_cast<int>(away * 255) & 0xFF);
        }
        b->setScale(scale);
        if (Node* s = b->childByTag(kTagShade)) s->setOpacity(shade);
    }
}

void ChooseStoryLayer::starOut(float) {
    Node* star = childByTag(kTagStar);
    if (!star) return;
    star->setPosition(kStarPoints[eng::Random::shared().below(9)]);
    // The twinkle lasts 0.6 s, well within the 1.5 s between calls, so one has faded out before
    // the star is moved again.
    star->run(act::spawn(act::fadeIn(0.1f),
                         act::sequence(act::scaleTo(0.2f, 1.2f), act::scaleTo(0.2f, 1.0f),
                                       act::delay(0.1f), act::fadeOut(0.1f))));
}

// Finds the cloud's row by tag, starts a new pass of 30 to 59 s and names itself as the callback
// at the end, which keeps the cloud going round. A node with a tag not in the table is left alone.
void ChooseStoryLayer::resetCloud(Node* cloud) {
    if (!cloud) return;
    eng::Random& random = eng::Random::shared();
    for (const Cloud& c : kClouds) {
        if (c.tag != cloud->tag()) continue;
        cloud->setPosition(kCloudResetX, c.y + float(random.below(uint32_t(c.yRange))));
        float seconds = float(random.below(30) + 30);
        cloud->run(act::sequence(act::moveBy(seconds, kCloudDrift),
                                 act::call([this](Node* n) { resetCloud(n); })));
        return;
    }
}

void ChooseStoryLayer::myremove(Node* sprite) {
    if (sprite) sprite->removeFromParent(true);
}

void ChooseStoryLayer::playBounce() {
    playEffect("s-bounce.mp3");
}
void ChooseStoryLayer::playStoryAudio() {
    playEffect("s-story.mp3");
}
void ChooseStoryLayer::playGameAudio() {
    playEffect("s-gamebounce.mp3");
}
void ChooseStoryLayer::setCanTouch() {
    setTouchEnabled(true);
}

void ChooseStoryLayer::showads() {
    if (PublicADS* ads = PublicADS::sharedPublicADS()) ads->setADsShow(this);
}

// ---- carousel

void ChooseStoryLayer::changeSpritePosition(float dx) {
    movingRight = dx > 0;
    movingLeft = !movingRight;
    for (auto& b : books) b->setPosition(b->position().x + dx, b->position().y);
    Node* leftmost = books[0].get();
    Node* rightmost = books[0].get();
    for (auto& b : books) {
        if (b->position().x < leftmost->position().x) leftmost = b.get();
        if (b->position().x > rightmost->position().x) rightmost = b.get();
    }
    // Four books always cover the visible width: the one falling off one end
    // comes round to the other.
    if (movingRight && leftmost->position().x >= 265) {
        // With the leftmost book at 270, the rightmost stands at 1356 and goes to -92, which is
        // four slots back, so the spacing of 362 is kept. Testing the direction as well stops the
        // opposite rule from applying in the same step.
        rightmost->setPosition(leftmost->position().x - kSlot, kBookY);
        return;
    }
    if (movingLeft && rightmost->position().x <= 759)
        leftmost->setPosition(rightmost->position().x + kSlot, kBookY);
}

namespace {

// The slot index q of a book at x: x truncated, then (x + 362) / 362, both toward zero.
int slotOf(float x) {
    // The resting places 150, 512 and 874 give 1, 2 and 3. Because division truncates toward zero,
    // x from -723 to -1 gives 0, so a book just off the left edge shares its index with one
    // resting at -212.
    return (static_cast<int>(x) + int(kSlot)) / int(kSlot);
}

}  // namespace

// Snaps the row one book to the left. From rest, a book at -212 first wraps to 1236; the indices
// are then 1, 2, 3 and 4, and the targets -212, 150, 512 and 874, so the right neighbour arrives
// in the centre.
void ChooseStoryLayer::moveLeft() {
    // Wrapping comes before the index scan so that the book enters from the right. It also sets
    // how far a long drag goes: after 247 units the old left neighbour is at -97 and wraps, 627
    // then goes to 150 and 989 to 512, two books on from the start.
    for (auto& b : books)
        if (b->position().x <= -97) b->setPosition(b->position().x + 4 * kSlot, b->position().y);
    // An index of 0 means the drag has already carried a book past the left edge, so the indices
    // have dropped by one and the targets need the larger offset. After a drag of 200 the books at
    // -50, 312, 674 and 1036 have indices 0 to 3 and go to -212, 150, 512 and 874.
    bool shifted = false;
    for (auto& b : books) {
        int q = slotOf(b->position().x);
        if (q == 0) {
            shifted = true;
            break;
        }
        if (q == 6) break;
    }
    for (auto& b : books) {
        float x = b->position().x;
        int q = slotOf(x);
        float target = shifted ? float(q - 1) * kSlot + 150 : float(q - 1) * kSlot - 212;
        // The exact comparison works because the targets are sums and products of small whole
        // numbers, which a float holds exactly. The story is stored when the slide starts, not
        // when it ends.
        if (target == kCentreX) StoryState::setStory(b->tag());
        playEffect("s-slide.mp3");
        b->run(act::easeOut(act::moveTo(std::fabs(x - target) / kSnapSpeed, {target, kBookY}), 2));
    }
}

// The mirror of moveLeft. From rest the indices are 0 to 3 and the targets 150, 512, 874 and 1236,
// so the left neighbour arrives in the centre.
void ChooseStoryLayer::moveRight() {
    for (auto& b : books)
        if (b->position().x >= 1121) b->setPosition(b->position().x - 4 * kSlot, b->position().y);
    // Index 4 here means a book has been dragged past 1086 but not far enough to wrap at 1121.
    // After a drag of 230 the books at 18, 380, 742 and 1104 have indices 1 to 4 and go to 150,
    // 512, 874 and 1236.
    bool shifted = false;
    for (auto& b : books) {
        int q = slotOf(b->position().x);
        if (q == -2) break;
        if (q == 4) {
            shifted = true;
            break;
        }
    }
    for (auto& b : books) {
        float x = b->position().x;
        int q = slotOf(x);
        float target = shifted ? float(q - 1) * kSlot + 150 : float(q - 1) * kSlot + 512;
        if (target == kCentreX) StoryState::setStory(b->tag());
        playEffect("s-slide.mp3");
        b->run(act::easeOut(act::moveTo(std::fabs(x - target) / kSnapSpeed, {target, kBookY}), 2));
    }
}

// The last step of closing the second menu. The mode is switched back before touch comes on, so
// the next press is read as a carousel press.
void ChooseStoryLayer::restarSchdule() {
    menuState = StateCarousel;
    schedule("adjustSpriteScale", [this](float dt) { adjustSpriteScale(dt); });
    setTouchEnabled(true);
}

// ---- touches

bool ChooseStoryLayer::onTouchBegan(const eng::Touch& touch) {
    const Vec2 p = toNode(touch.location);
    pressedNode.reset();
    touchStart = p;
    touchMoved = false;

    if (menuState == StateCarousel) {
        dragEnabled = p.y >= kDragBandLow && p.y <= kDragBandHigh;
        // Stops a snap still under way, so that its moves don't pull against the finger.
        if (dragEnabled)
            for (auto& b : books) b->stopAllActions();
        pressRegion = 0;
        chosenBook = 0;
        if (kCentreArea.contains(p)) {
            pressRegion = 1;
            for (auto& b : books) {
                // When a press catches the books in mid-slide, none may be this near the centre.
                // chosenBook then stays 0 and the tap opens nothing.
                if (std::fabs(b->position().x - kCentreX) < kCentredWithin) {
                    chosenBook = b->tag();
                    break;
                }
            }
            return true;
        }
        if (kLeftArea.contains(p)) pressRegion = 2;
        if (kRightArea.contains(p)) pressRegion = 3;
        for (int tag : {int(kTagParentButton), int(kTagBoxButton)}) {
            Node* button = childByTag(tag);
            if (button && button->boundingBox().contains(p)) {
                // The reference keeps the node alive until the release, where its tag decides what
                // happens.
                pressedNode = Ref<Node>(button);
                button->setScale(1.1f);
                playEffect("c-dianji.mp3");
            }
        }
    } else {
        if (kBackArea.contains(p)) {
            touchMoved = false;
            pressedNode = Ref<Node>(book(chosenBook));
            return true;
        }
        for (int tag : {int(kTagStoryEntry), int(kTagGameOneEntry), int(kTagGameTwoEntry)}) {
            Node* entry = childByTag(tag);
            if (entry && entry->boundingBox().contains(p)) {
                playEffect("s-game.mp3");
                touchMoved = false;
                pressedNode = Ref<Node>(entry);
                entry->setScale(1.1f);
                return true;
            }
        }
    }

    for (int tag : {int(kTagCloud1), int(kTagCloud2), int(kTagCloud3)}) {
        Node* cloud = childByTag(tag);
        if (cloud && cloud->boundingBox().contains(p)) {
            playEffect("s-cloud.mp3");
            cloud->run(act::sequence(act::scaleTo(0.1f, 1.1f), act::scaleTo(0.1f, 1.0f)));
        }
    }
    return true;
}

void ChooseStoryLayer::onTouchMoved(const eng::Touch& touch) {
    if (menuState == StateCarousel && dragEnabled)
        changeSpritePosition(touch.location.x - touch.previous.x);
}

void ChooseStoryLayer::onTouchEnded(const eng::Touch& touch) {
    const Vec2 p = toNode(touch.location);
    const float dx = p.x - touchStart.x;
    // Horizontal travel alone counts, so a press that slides straight up or down still ends as a
    // tap.
    if (std::fabs(dx) > kTapSlop) touchMoved = true;

    if (menuState == StateCarousel) {
        if (pressRegion == 1 && !touchMoved) {
            // Book 4 opens no second menu from a tap; the call goes to the Java side instead.
            if (chosenBook == 4) {
                JNItools::callJavaStaticVoidMathod("sendMSG_toNetWeixing");
            } else if (chosenBook != 0) {
                openSecondMenu(chosenBook);
            }
            return;
        }
        // A tap on a side book brings it to the centre.
        if (pressRegion == 2 && !touchMoved) moveRight();
        if (pressRegion == 3 && !touchMoved) moveLeft();
        // A drag snaps toward where it went (after a side tap's snap, both run).
        if (dragEnabled && std::fabs(dx) > kSnapDrag) {
            if (p.x < touchStart.x)
                moveLeft();
            else
                moveRight();
        }
        if (pressedNode && !touchMoved && canNavigate) openCorner(pressedNode.get());
    } else {
        Ref<Node> pressed = pressedNode;
        bool isEntry =
            pressed && pressed->tag() >= kTagStoryEntry && pressed->tag() <= kTagGameTwoEntry;
        if (touchMoved && isEntry) pressed->setScale(1.0f);
        if (pressed && !touchMoved) {
            // The back button is the chosen book itself, so its tag equals chosenBook. The press
            // is cleared here because this path returns before the common reset below.
            if (pressed->tag() == chosenBook) {
                pressedNode.reset();
                closeSecondMenu();
                return;
            }
            if (isEntry) {
                pressed->setScale(1.0f);  // also when it opens nothing any more
                if (canNavigate) openEntry(pressed->tag());
            }
        }
    }

    pressedNode.reset();
    for (int tag : {int(kTagParentButton), int(kTagBoxButton)})
        if (Node* button = childByTag(tag)) button->setScale(1.0f);
}

void ChooseStoryLayer::onBackKey() {
    JNItools::callJavaPaseKeyBack();
}

// ---- navigation

void ChooseStoryLayer::openCorner(Node* button) {
    Ref<eng::Scene> (*open)() = nullptr;
    if (button->tag() == kTagParentButton) {
        sendUmengMsg("mainPage-ClickParentRead", UMengEvent);
        open = &OVParentReadScene::scene;
    } else if (button->tag() == kTagBoxButton) {
        eng::log("box");
        sendUmengMsg("mainPage-ClickCollection", UMengEvent);
        open = &OVCanvasScene::scene;
    } else {
        return;
    }
    // Cleared before the scene change so that another tap can't start a second one. In this class
    // init alone sets it back to true, so a fresh layer is needed to navigate again.
    canNavigate = false;
    eng::Audio::shared().stopMusic();
    eng::Director::shared().replaceScene(open());
}

void ChooseStoryLayer::openEntry(int entryTag) {
    if (chosenBook < 1 || chosenBook > 4) return;
    canNavigate = false;
    const MenuEntry& e = kMenus[chosenBook - 1].entries[entryTag - kTagStoryEntry];
    if (!e.open) {
        sendUmengMsg(e.event, UMengEvent);
        return;
    }
    if (e.eventAfterOpening) {
        eng::Director::shared().replaceScene(e.open());
        sendUmengMsg(e.event, UMengEvent);
    } else {
        sendUmengMsg(e.event, UMengEvent);
        eng::Director::shared().replaceScene(e.open());
    }
}

// ---- second menu

void ChooseStoryLayer::openSecondMenu(int c) {
    StoryState::setStory(c);
    // Must stop before the book shrinks, or the carousel scaling would overwrite the scaleTo
    // below.
    unschedule("adjustSpriteScale");
    // Touch stays off until wordOut handles the last entry, about 3.5 s after the tap.
    setTouchEnabled(false);

    for (int tag : kTuckedTags) {
        Node* n = childByTag(tag);
        if (!n) continue;
        float dy = tag == kTagFlag ? kTuckAway : -kTuckAway;
        n->run(act::easeIn(act::moveBy(0.3f, {0, dy}), 2));
    }
    after(0.3f, [this] { playStoryAudio(); });
    book(previousBook(c))
        ->run(act::sequence(act::delay(0.3f), act::easeOut(act::moveTo(0.5f, kParkedLeft), 3)));
    book(nextBook(c))
        ->run(act::sequence(act::delay(0.3f), act::easeOut(act::moveTo(0.5f, kParkedRight), 3)));
    book(c)->run(act::sequence(act::delay(0.8f),
                               act::call([this](Node* n) { setWordVisibleFalse(n); }),
                               act::spawn(act::easeOut(act::moveTo(0.7f, kBackButtonAt), 2),
                                          act::scaleTo(0.7f, kBackButtonScale)),
                               act::call([this](Node* n) { gamesOut(n); })));
}

void ChooseStoryLayer::setWordVisibleFalse(Node* b) {
    if (Node* title = b ? b->childByTag(kTagBookTitle) : nullptr) title->setVisible(false);
}

void ChooseStoryLayer::gamesOut(Node* b) {
    const int n = b ? b->tag() : 0;
    if (n < 1 || n > 4) return;
    const bool laidOut = menuState == StateSecondMenu;
    Ref<eng::Animation> glitter = eng::Animation::fromPattern("fireworks%04d.png", 1, 6, 0.2f);
    const int base = kMenus[n - 1].pictureBase;
    for (int j = 0; j < 3; ++j) {
        // For book 1 the base is 3, so the games show botton4.png and botton5.png, while the story
        // entry uses the same picture for each book.
        Ref<eng::Sprite> entry =
            picture(j == 0 ? std::string("botton1.png") : eng::format("botton%d.png", base + j));
        entry->setPosition(kBackButtonAt);
        entry->setScale(laidOut ? 1.0f : 0.2f);
        add(entry, 1, kTagStoryEntry + j);
        Ref<eng::Sprite> sparkle = picture("fireworks0001.png");
        sparkle->setPosition(145, 145);
        entry->add(sparkle, 1, kTagGlitter);
        if (glitter) sparkle->run(act::forever(act::animate(glitter)));
        if (laidOut) {
            // The position has to be set before wordOut, which places the word relative to it.
            entry->setPosition(kEntryPoints[j]);
            wordOut(entry.get());
            continue;
        }
        after(0.3f, [this] { playGameAudio(); });
        // The entries start at 0.2, 0.68 and 1.16 s. Scaling takes 0.88 s against 0.8 s for the
        // flight, so an entry has landed by the time wordOut reads its position.
        const float start = 0.2f + 0.48f * float(j);
        entry->run(act::sequence(
            act::delay(start),
            act::spawn(act::bezierTo(0.8f, {200, -400}, {250, 300}, kEntryPoints[j]),
                       act::sequence(act::scaleTo(0.7f, 1.1f), act::scaleTo(0.18f, 1.0f),
                                     act::call([this](Node* e) { wordOut(e); })))));
    }
    // closeSecondMenu merely fades the old title out, so the sprite from an earlier opening is
    // still a child and is removed here.
    if (titleSprite) titleSprite->removeFromParent(true);
    Ref<eng::Sprite> title = picture(eng::format("pic%d_%d.png", n, n));
    title->setPosition(kTitleAt);
    add(title, 0);
    titleSprite = title;
}

void ChooseStoryLayer::wordOut(Node* entry) {
    if (!entry) return;
    const bool fading = menuState == StateCarousel;
    // The word's picture number is tied to the entry's tag; renumbering the tags would load
    // different pictures.
    Ref<eng::Sprite> word = picture(eng::format("mainWord%d.png", entry->tag() - 107));
    word->setPosition(entry->position().x, entry->position().y - kWordDrop);
    if (fading) word->setOpacity(0);
    // The tag is the entry's plus kTagEntryWord, which is how closeSecondMenu finds the word
    // again.
    add(word, 100, entry->tag() + kTagEntryWord);
    if (fading) word->run(act::fadeIn(0.1f));
    // The second game's entry is handled last, so its word marks the menu as complete. Switching
    // the mode earlier would make the words still to come appear without their fade.
    if (entry->tag() == kTagGameTwoEntry) {
        menuState = StateSecondMenu;
        setTouchEnabled(true);
    }
}

// Sends the entries back into the corner during the first second, then brings the book to the
// centre by 1.8 s and calls reappear. The mode and chosenBook are left as they are until then;
// touch is off, so no press can read them.
void ChooseStoryLayer::closeSecondMenu() {
    setTouchEnabled(false);
    for (int tag : {int(kTagStoryEntry), int(kTagGameOneEntry), int(kTagGameTwoEntry)}) {
        if (Node* word = childByTag(tag + kTagEntryWord))
            word->run(act::sequence(act::fadeOut(0.1f), act::removeSelf()));
        after(0.2f, [this] { playBounce(); });
        if (Node* entry = childByTag(tag))
            entry->run(act::sequence(
                act::spawn(act::sequence(act::scaleTo(0.4f, 1.1f), act::scaleTo(0.6f, 0.0f)),
                           act::bezierTo(1.0f, {600, -300}, {600, 500}, kBackButtonAt)),
                act::removeSelf()));
    }
    if (Node* b = book(chosenBook))
        b->run(act::sequence(act::delay(1.0f),
                             act::spawn(act::easeOut(act::moveTo(0.8f, {kCentreX, kBookY}), 2),
                                        act::scaleTo(0.8f, 1.0f)),
                             act::call([this](Node* n) { reappear(n); })));
    if (titleSprite) titleSprite->run(act::sequence(act::delay(1.0f), act::fadeOut(0.8f)));
}

// Undoes the moves of openSecondMenu with the opposite relative distances, which also fits a layer
// that was built with the pieces already tucked away.
void ChooseStoryLayer::reappear(Node* b) {
    for (int tag : kTuckedTags) {
        Node* n = childByTag(tag);
        if (!n) continue;
        float dy = tag == kTagFlag ? -kTuckAway : kTuckAway;
        n->run(act::easeOut(act::moveBy(0.4f, {0, dy}), 2));
    }
    if (Node* title = b->childByTag(kTagBookTitle)) title->setVisible(true);
    after(0.4f, [this] { playStoryAudio(); });
    const int n = b->tag();
    book(previousBook(n))
        ->run(act::sequence(act::delay(0.3f),
                            act::easeIn(act::moveTo(0.5f, {kNearLeft, kBookY}), 2)));
    // The right neighbour carries the final callback: at 0.8 s both neighbours are in their slots,
    // and the carousel scaling and touch can resume without a jump.
    book(nextBook(n))
        ->run(act::sequence(act::delay(0.3f),
                            act::easeIn(act::moveTo(0.5f, {kNearRight, kBookY}), 2),
                            act::call([this] { restarSchdule(); })));
    chosenBook = 0;
}
