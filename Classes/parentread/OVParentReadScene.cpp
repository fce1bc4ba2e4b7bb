/*
 * Builds the parents' guide as a container of page pictures inside a scroll view, with a return
 * button above it, and leads back to the home menu. init assembles the parts and makes the layer
 * the scroll view's delegate; the destructor undoes that link. The return button and the back key
 * both end in goHome, where leaving_ lets only the first request replace the scene.
 */
#include "parentread/OVParentReadScene.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Sprite.h"
#include "home/ChooseStoryLayer.h"
#include "shell/OVUmeng.h"

namespace {

constexpr const char* kPageName = "OVParentReadScene";

// The pages, top-left anchored in the container.
struct Page {
    const char* file;
    eng::Vec2 topLeft;
};
const Page kPages[] = {
    {"parentread1.jpg", {0, 1152}},
    {"parentread2.jpg", {0, 2504}},
};
// The container starts with its top at the top of the view.
constexpr eng::Vec2 kContainerStart{0, -1536};

constexpr eng::Vec2 kReturnAt{45, 723};
constexpr int kReturnZ = 100;

}  // namespace

eng::Ref<eng::Scene> OVParentReadScene::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<OVParentReadScene> OVParentReadScene::create() {
    return eng::create<OVParentReadScene>();
}

bool OVParentReadScene::init() {
    if (!Layer::init()) return false;
    OVUmeng::beginLogPageView(kPageName);
    setTouchMode(0, false);
    setTouchEnabled(true);

    if (eng::Ref<eng::Sprite> button = eng::Sprite::create("return.png")) {
        button->setPosition(kReturnAt);
        add(button, kReturnZ, kTagReturn);
    } else {
        eng::log("parent guide: no return button; the back key still leads home");
    }

    scrollView_ = eng::ScrollView::create(kViewSize);
    if (!scrollView_) return false;
    eng::Ref<eng::Layer> container = eng::Layer::create();
    for (const Page& p : kPages) {
        eng::Ref<eng::Sprite> page = eng::Sprite::create(p.file);
        if (!page) continue;  // logged by the engine; the rest of the guide still scrolls
        page->setAnchor({0, 1});
        page->setPosition(p.topLeft);
        container->add(page);
    }
    // The view is 768 high and the content 2304, so 2304 - 768 = 1536 stays out of sight. With the
    // container at y -1536 its top edge lies at 768, level with the top of the view.
    container->setPosition(kContainerStart);
    scrollView_->setPosition(0, 0);
    scrollView_->setContentOffset({0, 0}, false);
    container->setContentSize(kContentSize);
    scrollView_->setContainer(container);
    scrollView_->setDirection(eng::ScrollDirection::Vertical);
    scrollView_->setDelegate(this);
    add(scrollView_);
    return true;
}

OVParentReadScene::~OVParentReadScene() {
    // The view may outlive this layer in someone's hands; it must not call back into it.
    if (scrollView_) scrollView_->setDelegate(nullptr);
    OVUmeng::endLogPageView(kPageName);
}

void OVParentReadScene::onEnter() {
    Layer::onEnter();
    setBackKeyEnabled(true);
}

bool OVParentReadScene::onTouchBegan(const eng::Touch& touch) {
    if (eng::Node* button = childByTag(kTagReturn)) {
        if (button->boundingBox().contains(toNode(touch.location))) button->setScale(1.1f);
    }
    // True for touches outside the button too; onTouchEnded makes its own test of where the finger
    // lifts.
    return true;
}

void OVParentReadScene::onTouchEnded(const eng::Touch& touch) {
    eng::Node* button = childByTag(kTagReturn);
    if (!button) return;
    // Back to normal size before the test, so the box tested is not the one enlarged by 1.1.
    button->setScale(1.0f);
    if (button->boundingBox().contains(toNode(touch.location))) goHome();
}

void OVParentReadScene::onTouchCancelled(const eng::Touch&) {
    if (eng::Node* button = childByTag(kTagReturn)) button->setScale(1.0f);
}

void OVParentReadScene::onBackKey() {
    goHome();
}

void OVParentReadScene::goHome() {
    // The button and the back key can both ask before this scene is gone; a second pass would
    // build another home scene.
    if (leaving_) return;
    leaving_ = true;
    eng::Director::shared().replaceScene(ChooseStoryLayer::sceneWithSate(StateCarousel, false));
}
