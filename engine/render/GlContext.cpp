#include "engine/render/GlContext.h"

#include "engine/base/Log.h"
#include "engine/render/android/HostContext.h"

namespace eng {

namespace {
struct Driver {
    const char* name;
    Ref<GlContext> (*open)(const ContextOptions&);
};

// The drivers every host has. The desktop's own contexts (egl/, sdl/) are
// separate libraries that its programs create directly.
const Driver kDrivers[] = {
    {"host", [](const ContextOptions& o) -> Ref<GlContext> { return HostContext::create(o.size); }},
};
}  // namespace

Ref<GlContext> GlContext::open(const std::string& driver, const ContextOptions& options) {
    for (const Driver& d : kDrivers)
        if (driver == d.name) return d.open(options);
    log("render: no context driver '%s'", driver.c_str());
    return {};
}

std::vector<std::string> GlContext::drivers() {
    std::vector<std::string> names;
    for (const Driver& d : kDrivers) names.emplace_back(d.name);
    return names;
}

}  // namespace eng
