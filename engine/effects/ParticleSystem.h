#pragma once
// A node that emits and draws particles as described by a particle file.
// It steps with the director's time through a per-frame timer on itself, so a
// paused director or a node outside the running scene freezes it. Variances
// draw from Random::shared(), so a seeded test sees the same particles.
#include <string>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/effects/ParticleConfig.h"
#include "engine/scene/Node.h"

namespace eng {

class ParticleSystem : public Node {
  public:
    // Where living particles are kept.
    enum class Positions {
        Free,      // where they were born in the world: moving the emitter leaves a trail
        Relative,  // with the emitter: they follow it around
    };

    // From a particle file found through Files. Null (logged) when the file is
    // missing or malformed. A missing texture is replaced by a soft dot (logged).
    static Ref<ParticleSystem> create(const std::string& file);
    // From a configuration; a null texture draws the soft dot.
    static Ref<ParticleSystem> create(const ParticleConfig& config, Ref<Texture> texture = {});

    bool init(const ParticleConfig& config, Ref<Texture> texture);

    const ParticleConfig& config() const { return config_; }
    const std::string& file() const { return file_; }
    const Ref<Texture>& texture() const { return texture_; }
    void setTexture(Ref<Texture> texture);

    Positions positions() const { return positions_; }
    void setPositions(Positions p) { positions_ = p; }
    BlendMode blend() const { return config_.blend; }
    void setBlend(BlendMode b) { config_.blend = b; }

    // Removes itself from its parent once it has stopped emitting and its last
    // particle has died.
    bool autoRemove() const { return autoRemove_; }
    void setAutoRemove(bool on) { autoRemove_ = on; }

    int particleCount() const { return int(particles_.size()); }
    // Still emitting (false after the duration, or after stop()).
    bool isEmitting() const { return emitting_; }
    // Stops emitting; the living particles play out their lives.
    void stop();
    // Drops every particle and starts emitting again from the beginning.
    void reset();

    // Advances the simulation (the per-frame timer calls this).
    void update(float dt);

    void onEnter() override;
    void draw(Drawer& drawer, const Affine& world, uint8_t opacity, Color3 color) override;
    void describe(std::vector<std::pair<std::string, std::string>>& out) const override;

    // A small white dot fading to transparent at its rim (premultiplied).
    static Ref<Texture> makeSoftDot(int diameter = 32);

  private:
    struct Particle {
        Vec2 pos;     // relative to the emitter at birth
        Vec2 bornAt;  // the emitter's world position at birth (Free)
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float spin = 0, deltaSpin = 0;  // degrees
        float timeToLive = 0;
        // Gravity mode.
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        // Radius mode.
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    };
    void emitOne(Vec2 emitterWorld);
    Vec2 emitterWorld() const { return toWorld({0, 0}); }

    ParticleConfig config_;
    std::string file_;
    Ref<Texture> texture_;
    std::vector<Particle> particles_;
    Positions positions_ = Positions::Free;
    bool autoRemove_ = false;
    bool emitting_ = true;
    float elapsed_ = 0;
    float emitCounter_ = 0;
};

}  // namespace eng
