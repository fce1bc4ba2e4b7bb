/*
 * Keeps one flat list of callbacks, each tagged with an id, a name and an owner, and calls those
 * whose name matches a post. Ids only count up and clear() doesn't reset them, so an old id can't
 * come to mean a newer callback.
 */
#include "engine/core/Notifications.h"

#include <algorithm>

#include "engine/trace/Trace.h"

namespace eng {

Notifications& Notifications::shared() {
    static Notifications* n = new Notifications;  // callbacks may run during static teardown
    return *n;
}

int Notifications::add(const std::string& name, Callback callback, const void* owner) {
    // An empty callback gets 0. Real ids start at 1, so passing that 0 to remove() matches
    // nothing.
    if (!callback) return 0;
    int id = nextId_++;
    entries_.push_back({id, name, owner, std::move(callback)});
    return id;
}

void Notifications::remove(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void Notifications::removeAll(const void* owner) {
    std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
}

bool Notifications::alive(int id) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [id](const Entry& e) { return e.id == id; });
}

void Notifications::post(const std::string& name, Object* object) {
    Json::Value f(Json::objectValue);
    f["name"] = name;
    Trace::shared().record("notification", f);
    // The matching entries are copied because a callback may add or remove others, which would
    // upset a walk over entries_ itself. One added during the post waits for the next.
    std::vector<Entry> now;
    for (const Entry& e : entries_)
        if (e.name == name) now.push_back(e);
    for (const Entry& e : now)
        if (alive(e.id)) e.callback(object);
}

size_t Notifications::count(const std::string& name) const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [&](const Entry& e) { return e.name == name; }));
}

void Notifications::clear() {
    entries_.clear();
}

}  // namespace eng
