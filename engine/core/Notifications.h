#pragma once
// Named notifications: whoever cares registers a callback under a name, and a
// post calls every callback of that name in the order they were added. Drawing
// thread only. Used for events that are not any one node's business, such as
// the drawing context coming back after the app returned to the foreground.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Object.h"

namespace eng {

class Notifications {
  public:
    using Callback = std::function<void(Object* object)>;

    static Notifications& shared();

    // Returns an id for remove(). `owner` only groups callbacks for removeAll().
    int add(const std::string& name, Callback callback, const void* owner = nullptr);
    void remove(int id);
    void removeAll(const void* owner);
    // Calls the callbacks of `name` that exist when the post begins; one removed
    // by an earlier callback of the same post is skipped. Records
    // {"ev":"notification","name":...}.
    void post(const std::string& name, Object* object = nullptr);
    size_t count(const std::string& name) const;
    void clear();

  private:
    struct Entry {
        int id;
        std::string name;
        const void* owner;
        Callback callback;
    };
    bool alive(int id) const;

    std::vector<Entry> entries_;
    int nextId_ = 1;
};

}  // namespace eng
