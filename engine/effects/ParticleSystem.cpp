/*
 * Simulates short-lived particles on the CPU and draws each as a rotated, tinted quad. A timer set
 * up in onEnter calls update, which gives birth through emitOne, ages and moves the living, and
 * drops the dead by swapping in the last one. emitOne settles a particle's whole course at birth
 * as start values and changes per second, so update merely adds them up. Positions are kept
 * relative to the emitter, and draw shifts them back to the birthplace when they are free of it.
 * Random numbers are drawn in a fixed sequence, so reordering the calls in emitOne changes what a
 * seeded run shows.
 */
#include "engine/effects/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Files.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"

namespace eng {

namespace {

// Uniform in -1..1.
float spread() {
    return float(Random::shared().next() / 4294967295.0 * 2.0 - 1.0);
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Draws four numbers even where the variance is zero, so a colour takes the same share of the
// random sequence whatever its settings.
Color4F varied(Color4F base, Color4F var) {
    float r = spread(), g = spread(), b = spread(), a = spread();
    return {clamp01(base.r + var.r * r), clamp01(base.g + var.g * g), clamp01(base.b + var.b * b),
            clamp01(base.a + var.a * a)};
}

// Clamps before scaling, so a colour that drifted past 0..1 cannot wrap around; 0.5 gives 127.5,
// rounded to 128.
uint8_t byte(float v) {
    return uint8_t(std::lround(clamp01(v) * 255.0f));
}

// The texture a particle file names, looked for next to the file first.
Ref<Texture> textureFor(const std::string& file, const std::string& name) {
    if (name.empty()) {
        log("particles: '%s' names no texture; drawing soft dots", file.c_str());
        return ParticleSystem::makeSoftDot();
    }
    std::string chosen = name;
    auto slash = file.rfind('/');
    if (slash != std::string::npos && name.front() != '/') {
        // The slash is kept, so 'fx/fire.plist' naming 'spark.png' tries 'fx/spark.png'. If that
        // does not exist the bare name is looked up instead, and a name starting with a slash
        // skips this step.
        std::string beside = file.substr(0, slash + 1) + name;
        if (Files::shared().exists(beside)) chosen = beside;
    }
    if (Ref<Texture> t = TextureCache::shared().get(chosen)) return t;
    log("particles: texture '%s' of '%s' is missing; drawing soft dots", name.c_str(),
        file.c_str());
    return ParticleSystem::makeSoftDot();
}

}  // namespace

Ref<Texture> ParticleSystem::makeSoftDot(int diameter) {
    int d = std::max(2, diameter);
    std::vector<uint8_t> rgba(size_t(d) * size_t(d) * 4);
    // The centre lies between pixels for an even diameter: with 32 it is 15.5, and distances are
    // divided by 16. A corner pixel is then about 1.37 away and clamps to transparent, while
    // halfway out a is 0.5 and the value 128.
    float c = (d - 1) / 2.0f;
    for (int y = 0; y < d; ++y)
        for (int x = 0; x < d; ++x) {
            float r = std::hypot(x - c, y - c) / (d / 2.0f);
            float a = clamp01(1 - r);
            uint8_t v = byte(a * a * (3 - 2 * a));  // smooth towards the rim
            uint8_t* p = &rgba[(size_t(y) * size_t(d) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = p[3] = v;  // premultiplied white
        }
    return Texture::fromPixels(d, d, std::move(rgba), "soft dot");
}

Ref<ParticleSystem> ParticleSystem::create(const std::string& file) {
    auto root = plist::load(file);
    if (!root) {
        log("particles: cannot read '%s'", file.c_str());
        return {};
    }
    std::string why;
    auto config = ParticleConfig::fromPlist(*root, &why);
    if (!config) {
        log("particles: '%s' is malformed: %s", file.c_str(), why.c_str());
        return {};
    }
    Ref<ParticleSystem> ps = create(*config, textureFor(file, config->textureFile));
    // Set after creation because init knows nothing of files; a system built from a configuration
    // keeps an empty name.
    if (ps) ps->file_ = file;
    return ps;
}

Ref<ParticleSystem> ParticleSystem::create(const ParticleConfig& config, Ref<Texture> texture) {
    return eng::create<ParticleSystem>(config, std::move(texture));
}

bool ParticleSystem::init(const ParticleConfig& config, Ref<Texture> texture) {
    if (config.maxParticles < 1) {
        log("particles: a system needs room for at least one particle");
        return false;
    }
    config_ = config;
    // Clamped again because a configuration filled in by code has not been through fromPlist. The
    // reserve below then covers the most particles update will allow, so births do not reallocate
    // the vector.
    config_.maxParticles = std::min(config_.maxParticles, ParticleConfig::kMaxParticles);
    particles_.reserve(size_t(config_.maxParticles));
    setTexture(std::move(texture));
    return true;
}

void ParticleSystem::setTexture(Ref<Texture> texture) {
    texture_ = texture ? std::move(texture) : makeSoftDot();
}

// Clearing the counter drops the fraction of a birth still owed. Only reset turns emission on
// again.
void ParticleSystem::stop() {
    emitting_ = false;
    emitCounter_ = 0;
}

void ParticleSystem::reset() {
    particles_.clear();
    emitting_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // A node that enters again may still have its timer; a second one would run the simulation at
    // double speed.
    if (!isScheduled("particles"))
        schedule(
            "particles", [this](float dt) { update(dt); }, 0);
}

void ParticleSystem::emitOne(Vec2 emitterWorld) {
    const ParticleConfig& c = config_;
    Particle p;
    p.timeToLive = std::max(0.0f, c.life + c.lifeVar * spread());
    // The floor keeps the divisions below finite for a zero lifetime. timeToLive itself stays 0,
    // so such a particle is removed in the same update that bore it.
    float life = std::max(p.timeToLive, 1e-6f);
    float px = spread(), py = spread();
    p.pos = {c.positionVar.x * px, c.positionVar.y * py};
    p.bornAt = emitterWorld;

    Color4F start = varied(c.startColor, c.startColorVar);
    Color4F end = varied(c.endColor, c.endColorVar);
    p.color = start;
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};

    float s0 = std::max(0.0f, c.startSize + c.startSizeVar * spread());
    // The sign of the configured end size decides, before variance is added; a negative one gives
    // a change of 0. Going from 8 to 0 over 2 seconds gives -4 a second.
    float s1 = c.endSize < 0 ? s0 : std::max(0.0f, c.endSize + c.endSizeVar * spread());
    p.size = s0;
    p.deltaSize = (s1 - s0) / life;
    float spin0 = c.startSpin + c.startSpinVar * spread();
    float spin1 = c.endSpin + c.endSpinVar * spread();
    p.spin = spin0;
    p.deltaSpin = (spin1 - spin0) / life;

    float a = degToRad(c.angle + c.angleVar * spread());
    if (c.mode == ParticleConfig::Mode::Gravity) {
        float speed = c.speed + c.speedVar * spread();
        p.dir = Vec2{std::cos(a), std::sin(a)} * speed;
        p.radialAccel = c.radialAccel + c.radialAccelVar * spread();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * spread();
    } else {
        p.angle = a;
        p.radius = c.startRadius + c.startRadiusVar * spread();
        float r1 = c.endRadius < 0 ? p.radius : c.endRadius + c.endRadiusVar * spread();
        p.deltaRadius = (r1 - p.radius) / life;
        // Converted to radians a second despite the field's name, to match angle, to which update
        // adds it.
        p.degreesPerSecond = degToRad(c.rotatePerSecond + c.rotatePerSecondVar * spread());
        // Replaces the position chosen above: in radius mode it follows from angle and radius
        // alone, so positionVar has no effect.
        p.pos = Vec2{std::cos(p.angle), std::sin(p.angle)} * p.radius;
    }
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    // Refuses NaN as well as zero and negative steps.
    if (!(dt > 0)) return;
    const ParticleConfig& c = config_;
    if (emitting_ && c.emissionRate > 0) {
        Vec2 here = emitterWorld();
        // Carries fractions between frames: 50 births a second over 0.05 seconds adds 2.5, so two
        // are born now and 0.5 waits.
        emitCounter_ += dt * c.emissionRate;
        while (emitCounter_ >= 1 && particleCount() < c.maxParticles) {
            emitOne(here);
            emitCounter_ -= 1;
        }
        // A full system does not save up births for a burst later.
        emitCounter_ = std::min(emitCounter_, 1.0f);
    }
    elapsed_ += dt;
    // Checked after the births, so the step that reaches the duration still emits its share. A
    // negative duration is never reached.
    if (emitting_ && c.duration >= 0 && elapsed_ >= c.duration) stop();

    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle takes the dead one's slot and i stays put, because the moved one
            // has not been stepped yet. This avoids shifting the rest, at the price of changing
            // the drawing order.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (c.mode == ParticleConfig::Mode::Gravity) {
            Vec2 radial;
            float len = p.pos.length();
            // A particle exactly on the emitter has no outward direction, and dividing by its zero
            // length would yield NaN.
            if (len > 0) radial = p.pos / len;
            Vec2 tangential{-radial.y, radial.x};
            Vec2 acc = radial * p.radialAccel + tangential * p.tangentialAccel + c.gravity;
            // Velocity changes before position, so the acceleration already counts in this step's
            // move.
            p.dir += acc * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = Vec2{std::cos(p.angle), std::sin(p.angle)} * p.radius;
        }
        p.color = {p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
                   p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt};
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.spin += p.deltaSpin * dt;
        ++i;
    }

    if (autoRemove_ && !emitting_ && particles_.empty() && parent()) {
        // Without the timer an orphaned system stays idle until onEnter schedules it afresh.
        // Removal comes last because it may release the final reference to this node, after which
        // no member may be touched.
        unschedule("particles");
        removeFromParent();
    }
}

void ParticleSystem::draw(Drawer& drawer, const Affine& world, uint8_t opacity, Color3 color) {
    if (particles_.empty() || opacity == 0) return;
    // Free particles stay where they were born: undo the emitter's move since.
    Affine toLocal = toWorldTransform().inverted();
    Vec2 now = emitterWorld();
    // Both tables share one index, pairing each corner with its texture point: the corners at -1
    // in y take the texture's v of 1.
    static const Vec2 kUv[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    static const Vec2 kCorner[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const Particle& p : particles_) {
        Vec2 centre = p.pos;
        if (positions_ == Positions::Free) {
            Vec2 shift = p.bornAt - now;
            // Only the matrix part is applied, as shift is a difference between two points and
            // must not be translated. If an unrotated, unscaled emitter has moved 10 right, shift
            // is -10 and the particle is drawn 10 to its left, where it was born.
            centre += Vec2{toLocal.a * shift.x + toLocal.c * shift.y,
                           toLocal.b * shift.x + toLocal.d * shift.y};
        }
        float h = p.size / 2;
        float rad = -degToRad(p.spin);  // clockwise, as node rotations
        // Half the size is folded into sine and cosine, so one step both turns and scales the unit
        // corners: size 8 without spin puts them 4 from the centre on each axis.
        float cs = std::cos(rad) * h, sn = std::sin(rad) * h;
        // Node opacity scales the alpha alone: 0.5 at opacity 128 gives 64. Particles whose alpha
        // rounds to 0 are skipped.
        Color4 tint{byte(p.color.r * color.r / 255.0f), byte(p.color.g * color.g / 255.0f),
                    byte(p.color.b * color.b / 255.0f), byte(p.color.a * opacity / 255.0f)};
        if (tint.a == 0) continue;
        Vertex v[4];
        for (int k = 0; k < 4; ++k) {
            Vec2 o = kCorner[k];
            Vec2 local{centre.x + o.x * cs - o.y * sn, centre.y + o.x * sn + o.y * cs};
            v[k] = {world.apply(local), kUv[k], tint};
        }
        drawer.quad(texture_.get(), v, config_.blend);
    }
}

void ParticleSystem::describe(std::vector<std::pair<std::string, std::string>>& out) const {
    if (!file_.empty()) out.emplace_back("file", file_);
}

}  // namespace eng
