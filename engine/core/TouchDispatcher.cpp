/*
 * Delivers touches to targets from two lists: entries_, sorted by priority, and active_, the
 * touches in progress with the targets that claimed them. began() asks the entries in order and
 * records the claimants; moved() and finish() then go to those claimants alone. Handlers may
 * change both lists while they run, so the loops walk copies and look targets and touches up again
 * before each call.
 */
#include "engine/core/TouchDispatcher.h"

#include <algorithm>

namespace eng {

void TouchDispatcher::add(TouchTarget* target, int priority, bool swallow, Object* keepAlive) {
    if (!target || contains(target)) return;
    Entry e{target, keepAlive, priority, swallow, nextOrder_++};
    // The new entry has the highest order number so far, so it lands behind its equals: with
    // priorities 0, 5, 5 in the list, a new 0 goes to index 1 and a new 5 to the end.
    auto at =
        std::upper_bound(entries_.begin(), entries_.end(), e, [](const Entry& a, const Entry& b) {
            return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
        });
    entries_.insert(at, e);
}

void TouchDispatcher::remove(TouchTarget* target) {
    std::erase_if(entries_, [&](const Entry& e) { return e.target == target; });
    // Claims go with the registration, so later moves and ends no longer reach the target's
    // pointer.
    for (auto& a : active_) std::erase(a.claimants, target);
}

void TouchDispatcher::withdraw(TouchTarget* target) {
    // The hold and the claimed touches are gathered first, because remove() erases the entry and
    // the claims they are read from.
    Ref<Object> hold = holdOf(target);
    std::vector<Touch> claimed;
    for (auto& a : active_)
        if (std::find(a.claimants.begin(), a.claimants.end(), target) != a.claimants.end())
            claimed.push_back(a.touch);
    remove(target);
    for (const Touch& t : claimed) target->onTouchCancelled(t);
}

bool TouchDispatcher::contains(TouchTarget* target) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.target == target; });
}

TouchDispatcher::Active* TouchDispatcher::find(int id) {
    for (auto& a : active_)
        if (a.touch.id == id) return &a;
    return nullptr;
}

void TouchDispatcher::began(int id, Vec2 p) {
    if (!enabled_) return;
    if (find(id)) finish(id, p, true);  // a lost end: close the old touch first
    Touch touch{id, p, p, p};
    active_.push_back({touch, {}});
    std::vector<Entry> order = entries_;  // handlers may register or remove targets
    for (const Entry& e : order) {
        if (!contains(e.target)) continue;
        Ref<Object> hold(e.keepAlive);
        if (e.target->onTouchBegan(touch)) {
            // The touch is looked up again because the handler may have ended it or begun another,
            // which can move the elements of active_.
            if (Active* a = find(id)) a->claimants.push_back(e.target);
            if (e.swallow) break;
        }
    }
    // A touch that nobody claimed is dropped, so its later moves and end find nothing and return
    // early.
    Active* a = find(id);
    if (a && a->claimants.empty())
        std::erase_if(active_, [id](auto& x) { return x.touch.id == id; });
}

Ref<Object> TouchDispatcher::holdOf(TouchTarget* target) const {
    for (auto& e : entries_)
        if (e.target == target) return Ref<Object>(e.keepAlive);
    return {};
}

void TouchDispatcher::moved(int id, Vec2 p) {
    if (!enabled_) return;
    Active* a = find(id);
    if (!a) return;
    a->touch.previous = a->touch.location;
    a->touch.location = p;
    Touch touch = a->touch;
    std::vector<TouchTarget*> claimants = a->claimants;
    for (TouchTarget* t : claimants) {
        // An earlier handler may have removed this target (remove() drops its claims).
        Active* now = find(id);
        if (!now ||
            std::find(now->claimants.begin(), now->claimants.end(), t) == now->claimants.end())
            continue;
        Ref<Object> hold = holdOf(t);
        t->onTouchMoved(touch);
    }
}

void TouchDispatcher::finish(int id, Vec2 p, bool cancel) {
    Active* a = find(id);
    if (!a) return;
    a->touch.previous = a->touch.location;
    a->touch.location = p;
    Touch touch = a->touch;
    std::vector<TouchTarget*> claimants = a->claimants;
    // The touch leaves active_ before the handlers run, so one that starts a new touch with the
    // same id doesn't collide with this one.
    std::erase_if(active_, [id](auto& x) { return x.touch.id == id; });
    for (TouchTarget* t : claimants) {
        if (!contains(t)) continue;  // removed by an earlier handler
        Ref<Object> hold = holdOf(t);
        if (cancel)
            t->onTouchCancelled(touch);
        else
            t->onTouchEnded(touch);
    }
}

void TouchDispatcher::ended(int id, Vec2 p) {
    if (!enabled_) return;
    finish(id, p, false);
}

void TouchDispatcher::cancelled(int id, Vec2 p) {
    if (!enabled_) return;
    finish(id, p, true);
}

// Drops the touches without calling their targets; withdraw() is the call that notifies a target.
void TouchDispatcher::cancelAll() {
    active_.clear();
}

}  // namespace eng
