/*
 * Keeps a live count per type name. make() fetches the counter through liveCounter() and stores
 * its address in the object, whose destructor then counts down without taking the registry lock.
 */
#include "engine/base/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace eng {

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<std::atomic<int>>> counts;
};
Registry& registry() {
    static Registry* r = new Registry;  // outlives static destructors
    return *r;
}
std::string demangle(const char* name) {
    int status = 0;
    char* s = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // Falls back to the raw name when demangling fails.
    std::string out = status == 0 && s ? s : name;
    std::free(s);
    return out;
}
}  // namespace

std::atomic<int>& detail::liveCounter(const std::type_info& type) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Entries are never erased, so the addresses held by objects stay valid.
    auto& slot = r.counts[demangle(type.name())];
    if (!slot) slot = std::make_unique<std::atomic<int>>(0);
    return *slot;
}

Object::~Object() {
    // live_ is null for an object not made through make().
    if (live_) live_->fetch_sub(1, std::memory_order_relaxed);
}

int objects::live(const std::string& typeName) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // find() keeps a query for an unknown name from adding an entry.
    auto it = r.counts.find(typeName);
    return it == r.counts.end() ? 0 : it->second->load();
}

std::map<std::string, int> objects::snapshot() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::map<std::string, int> out;
    for (auto& [name, count] : r.counts)
        if (int n = count->load()) out[name] = n;
    return out;
}

int objects::total() {
    int n = 0;
    // snapshot() takes the lock itself; holding it here would deadlock.
    for (auto& [name, count] : snapshot()) n += count;
    return n;
}

}  // namespace eng
