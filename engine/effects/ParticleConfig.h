#pragma once
// What a particle file describes: how many particles, how they are born, how
// they move and how they look over their life. Particle files are property
// lists in the common designer format (keys such as "maxParticles",
// "particleLifespan", "startColorRed", "emitterType").
#include <optional>
#include <string>

#include "engine/assets/Plist.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/scene/Drawer.h"

namespace eng {

struct ParticleConfig {
    enum class Mode { Gravity, Radius };

    int maxParticles = 0;
    float duration = -1;     // seconds of emission; -1 = forever
    float emissionRate = 0;  // particles a second
    float life = 1, lifeVar = 0;
    float startSize = 8, startSizeVar = 0;
    float endSize = -1, endSizeVar = 0;     // -1: keep the start size
    float startSpin = 0, startSpinVar = 0;  // degrees
    float endSpin = 0, endSpinVar = 0;
    Color4F startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0};
    Color4F endColor{1, 1, 1, 0}, endColorVar{0, 0, 0, 0};
    float angle = 90, angleVar = 0;  // degrees, counter-clockwise from +x
    Vec2 positionVar;                // spread of birth positions around the emitter
    BlendMode blend = BlendMode::premultiplied();
    std::string textureFile;

    Mode mode = Mode::Gravity;
    // Gravity mode.
    Vec2 gravity;
    float speed = 0, speedVar = 0;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;
    // Radius mode: particles circle the emitter, the radius going from start to end.
    float startRadius = 0, startRadiusVar = 0;
    float endRadius = -1, endRadiusVar = 0;             // -1: keep the start radius
    float rotatePerSecond = 0, rotatePerSecondVar = 0;  // degrees

    // Particles one system may hold: a file asking for more is clamped (logged).
    static constexpr int kMaxParticles = 10000;

    // Reads a particle file's root dictionary; nullopt with `error` filled when
    // it cannot describe a working emitter.
    static std::optional<ParticleConfig> fromPlist(const PlistValue& root, std::string* error);

    // GL blend-factor numbers (GL_ONE, GL_SRC_ALPHA, ...) as the drawer's
    // factors; nullopt for a number that is no blend factor.
    static std::optional<BlendFactor> blendFactor(int glEnum);
    // The blend a file's pair of factors means for premultiplied pictures.
    static BlendMode blendFromFile(int glSource, int glDestination);
};

}  // namespace eng
