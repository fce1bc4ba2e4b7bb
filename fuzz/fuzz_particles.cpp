// The particle reader: any property list gives a config within its limits or
// an error, and a system made from it runs a few frames.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/assets/Files.h"
#include "engine/assets/Plist.h"
#include "engine/effects/ParticleConfig.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/trace/Trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready =
        (fuzz::quiet(), eng::Files::shared().setSearchPaths({fuzz::folder()}), true);
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto root = eng::plist::parse(text);
    if (root) {
        std::string error;
        if (auto c = eng::ParticleConfig::fromPlist(*root, &error)) {
            fuzz::check(
                c->maxParticles >= 1 && c->maxParticles <= eng::ParticleConfig::kMaxParticles,
                "maxParticles outside 1..kMaxParticles");
            fuzz::check(c->emissionRate >= 0 && !std::isnan(c->emissionRate),
                        "a negative emission rate");
        } else {
            fuzz::check(!error.empty(), "a refused config without a reason");
        }
    }
    // The whole road: file, system, a few steps of simulation.
    fuzz::write(fuzz::folder() + "fx.plist", data, size);
    if (auto ps = eng::ParticleSystem::create("fx.plist")) {
        for (int i = 0; i < 3; ++i) ps->update(1.0f / 60);
    }
    eng::Files::shared().resetMisses();
    eng::Trace::shared().clear();
    return 0;
}
