/*
 * Turns a parsed particle dictionary into a ParticleConfig, or into a sentence saying why it
 * cannot be one. fromPlist pulls the numbers through a Reader, which puts a default in place of a
 * missing key and remembers the first key whose value is no number, so the long run of reads
 * carries no checks of its own and the note is examined once at the end. Requirements such as room
 * for a particle and a usable birth rate are tested as they are read and end the reading at once.
 * The file's blend numbers are mapped to the drawer's factors on the way.
 */
#include "engine/effects/ParticleConfig.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <utility>

namespace eng {

namespace {

// Reads numbers of one dictionary, remembering the first key that holds no number.
struct Reader {
    const PlistValue& dict;
    std::string bad;

    // A missing key quietly gives def, while a present one that is not a finite number also gives
    // def but is noted in bad, so fromPlist can go on reading and reject the file later.
    float num(const char* key, float def) {
        if (!dict.has(key)) return def;
        double v = dict[key].asDouble(std::nan(""));
        if (!std::isfinite(v)) {
            if (bad.empty()) bad = key;
            return def;
        }
        // Beyond a float's range is still a number, just the largest one.
        return float(std::clamp(v, double(-FLT_MAX), double(FLT_MAX)));
    }
    // A whole number for an enum-like key: anything past an int's range is
    // clamped (and so unknown) rather than cast, which would be undefined.
    int whole(const char* key, int def) {
        double v = num(key, float(def));
        return int(std::clamp(v, double(INT_MIN), double(INT_MAX)));
    }
    Color4F color(const std::string& prefix, Color4F def) {
        return {num((prefix + "Red").c_str(), def.r), num((prefix + "Green").c_str(), def.g),
                num((prefix + "Blue").c_str(), def.b), num((prefix + "Alpha").c_str(), def.a)};
    }
};

// Lets a caller refuse and explain in one return statement; error may be null when the reason is
// not wanted.
std::optional<ParticleConfig> fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<BlendFactor> ParticleConfig::blendFactor(int glEnum) {
    static constexpr std::pair<int, BlendFactor> kFactors[] = {
        {0, BlendFactor::Zero},         {1, BlendFactor::One},
        {0x300, BlendFactor::SrcColor}, {0x301, BlendFactor::OneMinusSrcColor},
        {0x302, BlendFactor::SrcAlpha}, {0x303, BlendFactor::OneMinusSrcAlpha},
        {0x304, BlendFactor::DstAlpha}, {0x305, BlendFactor::OneMinusDstAlpha},
        {0x306, BlendFactor::DstColor}, {0x307, BlendFactor::OneMinusDstColor},
    };
    for (auto [number, factor] : kFactors)
        if (number == glEnum) return factor;
    return std::nullopt;
}

// Each half is mapped on its own, and a number blendFactor does not know leaves the premultiplied
// default in that half. For example 0x302 with destination 1 ends as One and One, which is
// additive blending.
BlendMode ParticleConfig::blendFromFile(int glSource, int glDestination) {
    BlendMode mode = BlendMode::premultiplied();
    if (auto s = blendFactor(glSource)) mode.src = *s;
    if (auto d = blendFactor(glDestination)) mode.dst = *d;
    // Designers write SRC_ALPHA for straight-alpha pictures; ours and the vertex
    // colours reach the blender premultiplied, so the alpha is already applied.
    if (mode.src == BlendFactor::SrcAlpha) mode.src = BlendFactor::One;
    return mode;
}

std::optional<ParticleConfig> ParticleConfig::fromPlist(const PlistValue& root,
                                                        std::string* error) {
    if (!root.isDict()) return fail(error, "the root is not a dictionary");
    Reader r{root, {}};
    ParticleConfig c;

    float max = r.num("maxParticles", 0);
    // Written as a negated >= so that a fraction such as 0.5 fails too, since it would truncate to
    // no particles at all.
    if (!(max >= 1)) return fail(error, "maxParticles is missing or below 1");
    // Compared as a float before the cast, because a huge value would not fit an int; 12000
    // becomes 10000 and 1.9 becomes 1.
    c.maxParticles = max > kMaxParticles ? kMaxParticles : int(max);

    c.duration = r.num("duration", -1);
    // Folds the negative durations into the single value for endless emission. Zero stays zero and
    // ends emission in the first step.
    if (c.duration < 0) c.duration = -1;
    c.life = r.num("particleLifespan", 0);
    c.lifeVar = r.num("particleLifespanVariance", 0);
    if (c.life < 0) return fail(error, "particleLifespan is negative");
    if (root.has("emissionRate")) {
        c.emissionRate = r.num("emissionRate", -1);
        if (c.emissionRate < 0) return fail(error, "emissionRate is negative");
    } else if (c.life > 0) {
        // The rate that keeps a full system steady: 100 particles living 2 seconds each need 50
        // births a second to replace the dying. A zero lifespan cannot be divided by, hence the
        // error below.
        c.emissionRate = float(c.maxParticles) / c.life;
    } else {
        return fail(error, "no emissionRate and no particleLifespan to derive it from");
    }

    c.startSize = r.num("startParticleSize", c.startSize);
    c.startSizeVar = r.num("startParticleSizeVariance", 0);
    c.endSize = r.num("finishParticleSize", -1);
    c.endSizeVar = r.num("finishParticleSizeVariance", 0);
    c.startSpin = r.num("rotationStart", 0);
    c.startSpinVar = r.num("rotationStartVariance", 0);
    c.endSpin = r.num("rotationEnd", 0);
    c.endSpinVar = r.num("rotationEndVariance", 0);
    c.startColor = r.color("startColor", c.startColor);
    c.startColorVar = r.color("startColorVariance", c.startColorVar);
    c.endColor = r.color("finishColor", c.endColor);
    c.endColorVar = r.color("finishColorVariance", c.endColorVar);
    c.angle = r.num("angle", c.angle);
    c.angleVar = r.num("angleVariance", 0);
    c.positionVar = {r.num("sourcePositionVariancex", 0), r.num("sourcePositionVariancey", 0)};
    c.blend = blendFromFile(r.whole("blendFuncSource", 1), r.whole("blendFuncDestination", 0x303));
    c.textureFile = root["textureFileName"].asString();

    // The fraction is dropped before the test, so 1.5 counts as 1; other whole numbers are refused
    // rather than treated as gravity.
    int type = r.whole("emitterType", 0);
    if (type != 0 && type != 1)
        return fail(error, "emitterType " + std::to_string(type) + " is unknown");
    c.mode = type == 1 ? Mode::Radius : Mode::Gravity;
    c.gravity = {r.num("gravityx", 0), r.num("gravityy", 0)};
    c.speed = r.num("speed", 0);
    c.speedVar = r.num("speedVariance", 0);
    c.radialAccel = r.num("radialAcceleration", 0);
    c.radialAccelVar = r.num("radialAccelVariance", 0);
    c.tangentialAccel = r.num("tangentialAcceleration", 0);
    c.tangentialAccelVar = r.num("tangentialAccelVariance", 0);
    // The radius runs from maxRadius at birth to minRadius at death. A file without minRadius gets
    // 0 here, so its particles close in on the emitter, whereas a negative value keeps the birth
    // radius.
    c.startRadius = r.num("maxRadius", 0);
    c.startRadiusVar = r.num("maxRadiusVariance", 0);
    c.endRadius = r.num("minRadius", 0);
    c.endRadiusVar = r.num("minRadiusVariance", 0);
    c.rotatePerSecond = r.num("rotatePerSecond", 0);
    c.rotatePerSecondVar = r.num("rotatePerSecondVariance", 0);

    // Both modes' keys have been read by now whatever the emitterType, so text under a radius key
    // rejects a gravity file as well.
    if (!r.bad.empty()) return fail(error, r.bad + " is not a number");
    return c;
}

}  // namespace eng
