/*
 * Gathers quads, meshes and grids into batches that share a texture and blend mode, and draws them
 * with GL ES 2.0 into a stack of render targets. begin() pushes a target, end() draws what is left
 * and pops it, and the outermost end() also frees textures. Drawing calls turn a texture into a GL
 * name through bind(), let setBatch() flush when the new geometry cannot join, then append to
 * verts_. resident_ holds the textures this context has, and the generation stored in a texture
 * tells whether its name belongs to this context. A room handed out by openQuadRoom() must be
 * closed before anything else touches the batch.
 */
#include "engine/render/Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/assets/Texture.h"
#include "engine/base/Log.h"
#include "engine/render/GlProgram.h"
#include "engine/render/LargestIndex.h"

namespace eng {

namespace {

// Generations are unique across every renderer of the process, so a texture
// uploaded by one renderer (or an earlier context) is never taken for current.
std::atomic<uint32_t> nextGeneration{1};

// 16-bit indices reach 0 to 65535, so 65536 vertices is the most a mesh can address. It is no
// larger than the smaller batch limit, so a mesh of full size still fits an empty batch.
constexpr size_t kMaxMeshVertices = 65536;  // a mesh's own indices are 16-bit
constexpr size_t kMaxNarrowVertices = 65536;
// With 32-bit indices a batch is bounded only to keep one buffer upload sane.
constexpr size_t kMaxWideVertices = size_t(1) << 22;

// uMap holds scale in xy and offset in zw, as toClip() works them out: vertices stay in world
// units and the GPU moves them to clip space.
const char* kVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aUV;
attribute vec4 aColor;
uniform vec4 uMap;
varying vec2 vUV;
varying vec4 vColor;
void main() {
    gl_Position = vec4(aPos * uMap.xy + uMap.zw, 0.0, 1.0);
    vUV = aUV;
    vColor = aColor;
}
)";

GLenum glFactor(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero:
            return GL_ZERO;
        case BlendFactor::One:
            return GL_ONE;
        case BlendFactor::SrcAlpha:
            return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DstAlpha:
            return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::SrcColor:
            return GL_SRC_COLOR;
        case BlendFactor::OneMinusSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::DstColor:
            return GL_DST_COLOR;
        case BlendFactor::OneMinusDstColor:
            return GL_ONE_MINUS_DST_COLOR;
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new factor lacks a case.
    return GL_ONE;
}

// Product of two bytes read as fractions of 255, rounded to nearest by the added 127: 200 and 128
// give 25727 / 255 = 100. With b = 255 the result is a itself.
uint8_t mul255(unsigned a, unsigned b) {
    return static_cast<uint8_t>((a * b + 127) / 255);
}

// The mesh path's index loops (and largestIndex, LargestIndex.h), in runs of 8
// the compiler turns into vector instructions.
void rebaseIndices(uint32_t* __restrict out, const uint16_t* __restrict in, size_t n,
                   uint32_t base) {
    size_t i = 0;
    // The inner loop has a fixed count and the second loop takes the rest: 19 indices are two runs
    // of 8 and then 3 single ones. The buffers must not overlap, as __restrict promises.
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) out[i + k] = base + in[i + k];
    for (; i < n; ++i) out[i] = base + in[i];
}

// The cast keeps the low 16 bits, so 65536 would become 0. The caller must see to it that the
// batch has no more than 65536 vertices.
void narrowIndices(uint16_t* __restrict out, const uint32_t* __restrict in, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) out[i + k] = uint16_t(in[i + k]);
    for (; i < n; ++i) out[i] = uint16_t(in[i]);
}

// bl, br, tl, tr → two triangles sharing the br–tl diagonal.
void writeQuadIndices(uint32_t* q, uint32_t base) {
    // With base 4 this writes 4, 5, 6 and 6, 5, 7.
    q[0] = base, q[1] = base + 1, q[2] = base + 2, q[3] = base + 2, q[4] = base + 1, q[5] = base + 3;
}

}  // namespace

Renderer::Renderer() = default;

// The context that made the names must be current here. Without a program nothing was created, or
// contextLost() has already forgotten it, so there is nothing to delete.
Renderer::~Renderer() {
    if (!program_) return;
    for (auto& [name, r] : resident_) glDeleteTextures(1, &name);
    glDeleteTextures(1, &white_);
    deleteStreams();
    if (quadIbo_) glDeleteBuffers(1, &quadIbo_);
    if (gridIbo_) glDeleteBuffers(1, &gridIbo_);
    deleteCurl();
    glDeleteProgram(program_);
}

// Forgets every GL name without deleting it: the names died with their context, and in a new one
// the same numbers may belong to something else. With program_ at 0, the next ensureGl() builds
// everything again under a new generation, which makes the names still stored in textures count
// for nothing.
void Renderer::contextLost() {
    roomBase_ = roomAt_ = roomEnd_ = nullptr;
    roomTexture_ = nullptr;
    program_ = white_ = quadIbo_ = gridIbo_ = 0;
    gridColumns_ = gridRows_ = 0;
    curl_ = {};
    for (auto& stream : streams_) stream.clear();
    quadIboQuads_ = 0;
    generation_ = 0;
    resident_.clear();
    early_.clear();
    earlyUploads_ = 0;
    forgetLastBound();
    verts_.clear();
    indices_.clear();
    onlyQuads_ = true;
    batchOpen_ = false;
    glBlendKnown_ = false;
    targets_.clear();
}

// Creates what all drawing needs, once per context; program_ doubles as the mark that this is
// done. After a failed build it stays 0, so the next call tries again.
bool Renderer::ensureGl() {
    if (program_) return true;
    GLuint p = buildProgram("", kVertexShader, kTexturedFragmentShader,
                            {{kPos, "aPos"}, {kUV, "aUV"}, {kColor, "aColor"}});
    if (!p) return false;
    program_ = p;
    uMap_ = glGetUniformLocation(p, "uMap");
    uTex_ = glGetUniformLocation(p, "uTex");

    // Untextured geometry samples a white pixel, so one shader does everything.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A driver that reports nothing usable gets a limit of 2048 instead of 0, which would refuse
    // every texture.
    maxTextureSize_ = maxSize > 0 ? maxSize : 2048;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Plain ES 2.0 draws with 8-bit and 16-bit indices; 32-bit ones need this extension. The
    // answer sets both the batch limit and the element type of the quad index buffer.
    wideIndices_ = extensions && std::strstr(extensions, "GL_OES_element_index_uint");
    maxBatchVertices_ = wideIndices_ ? kMaxWideVertices : kMaxNarrowVertices;
    // From here on, names that textures carry from another context or renderer no longer match and
    // are ignored by bind().
    generation_ = nextGeneration.fetch_add(1);
    resident_.clear();
    forgetLastBound();
    glBlendKnown_ = false;
    return true;
}

// Opens a target, nested in the current one if there is one. The outermost begin() starts a new
// frame: it resets the statistics, carrying over uploads made between frames, and advances frame_,
// by which texture use and stream buffers are judged. False means that GL could not be set up and
// nothing was pushed, so end() must not be called for it.
bool Renderer::begin(const RenderTarget& target) {
    closeRoom();
    if (!ensureGl()) return false;
    if (targets_.empty()) {
        stats_ = {};
        stats_.uploads = earlyUploads_;
        earlyUploads_ = 0;
        ++frame_;
        // Makes the first bind() of each texture in the new frame go through resident_, where its
        // lastUse is brought up to date.
        forgetLastBound();
    } else {
        flush();  // what is gathered belongs to the outer target
    }
    TargetState s;
    s.target = target;
    const Rect& w = target.world;
    const Rect& v = target.viewport;
    // An empty world side would divide by zero, so it gets scale 1.
    float sx = w.size.width != 0 ? v.size.width / w.size.width : 1;
    float sy = w.size.height != 0 ? v.size.height / w.size.height : 1;
    // Pixel = world * scale + offset. A world 200 wide from x = 100 in a viewport 400 wide at 0
    // gives scale 2 and offset -200, so world 150 lands on pixel 100.
    s.map = {sx, sy, v.origin.x - w.origin.x * sx, v.origin.y - w.origin.y * sy};
    targets_.push_back(std::move(s));

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // glClear() respects the scissor, so an outer target's clip would leave part of this one
    // uncleared.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, GLsizei(target.pixels.width), GLsizei(target.pixels.height));
    glClearColor(target.clear.r, target.clear.g, target.clear.b, target.clear.a);
    glClear(GL_COLOR_BUFFER_BIT);
    applyTarget();
    return true;
}

// Sets all the GL state that batches rely on, for the innermost target. It runs on begin() and
// again when a nested target ends, since that one left its own framebuffer, viewport, mapping and
// scissor behind.
void Renderer::applyTarget() {
    const TargetState& s = targets_.back();
    const RenderTarget& t = s.target;
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glViewport(GLint(std::lround(t.viewport.origin.x)), GLint(std::lround(t.viewport.origin.y)),
               GLsizei(std::lround(t.viewport.size.width)),
               GLsizei(std::lround(t.viewport.size.height)));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glUseProgram(program_);
    Mapping clip = toClip(t.world);
    glUniform4f(uMap_, clip.sx, clip.sy, clip.ox, clip.oy);
    glUniform1i(uTex_, 0);
    glActiveTexture(GL_TEXTURE0);
    // The blend function may have been changed since it was last noted, so the next batch sets it
    // again.
    glBlendKnown_ = false;
    applyScissor();
}

// Maps the world rectangle to clip space, -1 to 1 on both axes. For a width of 200 from x = 100
// the scale is 0.01 and the offset -2: x = 100 gives -1 and x = 300 gives 1.
Renderer::Mapping Renderer::toClip(const Rect& w) {
    float ww = w.size.width != 0 ? w.size.width : 1, wh = w.size.height != 0 ? w.size.height : 1;
    return {2 / ww, 2 / wh, -2 * w.origin.x / ww - 1, -2 * w.origin.y / wh - 1};
}

// Only the top clip is needed, because pushClip() stores each one already cut to those below it.
// Its values are whole pixels, so the casts lose nothing.
void Renderer::applyScissor() {
    const auto& clips = targets_.back().clips;
    if (clips.empty()) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const Rect& r = clips.back();
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(r.minX()), GLint(r.minY()), GLsizei(r.size.width), GLsizei(r.size.height));
}

void Renderer::end() {
    closeRoom();
    if (targets_.empty()) {
        log("renderer: end() without begin()");
        return;
    }
    // Must come before the pop: the gathered geometry belongs to this target, whose state is still
    // set.
    flush();
    targets_.pop_back();
    if (!targets_.empty()) {
        applyTarget();
        return;
    }
    last_ = stats_;
    // The clean-up waits for the outermost end(), when no batch is left that could still name a
    // deleted texture.
    deleteReleased();
    dropUnusedEarly();
    if (frame_ % 60 == 0) evictStale();
}

void Renderer::deleteReleased() {
    bool deleted = false;
    for (const Texture::Released& r : Texture::takeReleased(generation_)) {
        auto it = resident_.find(r.name);
        // GL hands deleted names out again, so a released name may by now belong to another
        // texture. It is deleted only while the texture that released it is still its recorded
        // owner.
        if (it == resident_.end() || it->second.owner != r.owner) continue;
        GLuint name = r.name;
        glDeleteTextures(1, &name);
        resident_.erase(it);
        forgetLastBound();
        deleted = true;
    }
    // Drivers free a deleted texture's memory once the commands that used it
    // have gone out.
    if (deleted) glFlush();
}

// Deletes textures not used for more than evictAfter_ frames. Their owners are not told: they keep
// the old name, and bind() finds it missing from resident_ or under another owner and uploads
// anew.
void Renderer::evictStale() {
    forgetLastBound();
    for (auto it = resident_.begin(); it != resident_.end();) {
        if (frame_ - it->second.lastUse > evictAfter_) {
            GLuint name = it->first;
            glDeleteTextures(1, &name);
            it = resident_.erase(it);
        } else {
            ++it;
        }
    }
}

// The same texture as the quad before, unchanged and still ours: already
// marked as used this frame (lastBound_ is forgotten at every begin).
inline bool Renderer::boundBefore(const Texture* t) const {
    // The version is compared twice: what the GPU holds must be what was last bound, and the
    // texture's pixels must not have changed since.
    return t == lastBound_ && t->gpuName == lastName_ && t->gpuVersion == lastVersion_ &&
           t->version() == lastVersion_ && t->gpuGeneration == generation_;
}

// Returns the GL name to draw the texture with, uploading its pixels when this context lacks them
// or has older ones; no texture means the white pixel. 0 means there is nothing to draw now, and
// callers drop the geometry. It may change the texture bound in GL, which is harmless to the batch
// because drawGathered() binds its own.
uint32_t Renderer::bind(const Texture* t) {
    if (!t) return white_;
    if (boundBefore(t)) return lastName_;
    uint32_t name = t->gpuName;
    if (t->gpuGeneration == generation_) {
        if (name == 0) {
            // Known to be unusable at this version (logged once).
            if (t->gpuVersion == t->version()) return 0;
        } else {
            auto it = resident_.find(name);
            if (it != resident_.end() && it->second.owner == t) {
                // Marked as used even when the pixels are out of date, since the name is kept and
                // filled again below.
                it->second.lastUse = frame_;
                if (t->gpuVersion == t->version()) {
                    lastBound_ = t, lastName_ = name, lastVersion_ = t->gpuVersion;
                    return name;
                }
            } else {
                name = 0;  // evicted, or the name went to another texture
            }
        }
    } else {
        name = 0;
    }

    // Such a texture has no pixels to upload; its storage comes from gpuPicture().
    if (t->gpuOnly()) return 0;  // not drawn into since the context began: nothing to show
    // Asked only while the pixels are not loaded: when later() returns true the texture is skipped
    // for now, and as nothing is recorded, the next bind() asks again.
    if (late_ && !t->pixelsLoaded() && late_->later(*t)) return 0;
    int w = t->width(), h = t->height();
    const std::vector<uint8_t>& px = t->pixels();
    // Four bytes a pixel: 100x50 needs at least 20000 bytes. A shorter array would have GL read
    // past its end.
    if (w <= 0 || h <= 0 || px.size() < size_t(w) * size_t(h) * 4 || w > maxTextureSize_ ||
        h > maxTextureSize_) {
        log("renderer: cannot upload texture '%s' (%dx%d, %zu bytes)", t->label().c_str(), w, h,
            px.size());
        if (name) {
            glDeleteTextures(1, &name);
            resident_.erase(name);
            forgetLastBound();
        }
        // Name 0 with the current generation and version records the failure, so later binds
        // return at once without logging. A new version of the pixels is tried again.
        t->gpuName = 0;
        t->gpuGeneration = generation_;
        t->gpuVersion = t->version();
        return 0;
    }
    forgetLastBound();
    // A texture's size never changes, so a name it already has holds room of
    // that size (made by reserve(), or by an upload of older pixels).
    const bool hasRoom = name != 0;
    if (!name) {
        glGenTextures(1, &name);
        resident_[name] = {t, frame_};
        t->gpuName = name;
        t->gpuGeneration = generation_;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    setTextureParameters(t->smooth);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (hasRoom)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    t->gpuVersion = t->version();
    // lastBound_ stays empty after an upload; the next bind() of this texture finds it in
    // resident_ and fills it in.
    ++stats_.uploads;
    return name;
}

// Both settings are needed for pictures of any size: ES 2.0 samples a texture whose sides are not
// powers of two only with clamped edges and a filter without mipmaps, and the default filter uses
// mipmaps.
void Renderer::setTextureParameters(bool smooth) {
    GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Making a texture's storage is most of what an upload costs (the driver
// takes fresh memory and clears it); done while the pixels are still being
// decoded, only the copy is left for when they are in.
void Renderer::reserve(const Texture& t) {
    if (drawing() || t.gpuOnly() || t.pixelsLoaded() || !ensureGl()) return;
    if (t.gpuGeneration == generation_) return;  // this context knows it already
    int w = t.width(), h = t.height();
    if (w <= 0 || h <= 0 || w > maxTextureSize_ || h > maxTextureSize_) return;  // drawing says why
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    setTextureParameters(t.smooth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Between frames frame_ is still the number of the last one. Room made after frame 7 is marked
    // 7, so at the end of frame 8 it counts as unused unless a bind() has set it to 8.
    resident_[name] = {&t, frame_};
    forgetLastBound();
    t.gpuName = name;
    t.gpuGeneration = generation_;
    // A version that differs from the texture's own makes bind() fill the room with
    // glTexSubImage2D() should it be drawn before the rows are complete.
    t.gpuVersion = t.version() - 1;  // room without the pixels
    early_.push_back({name, &t});
}

// Uploads loaded pixels between frames, so that drawing finds them ready. The texture joins early_
// and is dropped again if the next frame does not use it.
void Renderer::upload(const Texture& t) {
    if (drawing() || t.gpuOnly() || !t.pixelsLoaded() || !ensureGl()) return;
    if (t.width() > maxTextureSize_ || t.height() > maxTextureSize_) return;  // drawing says why
    auto mine = std::find_if(early_.begin(), early_.end(), [&](const Early& e) {
        return e.owner == &t && e.name == t.gpuName && t.gpuGeneration == generation_;
    });
    // Loading ended without pixels: room made for them is given back and the texture forgets its
    // name.
    if (t.pixels().empty()) {
        if (mine == early_.end()) return;
        GLuint name = mine->name;
        glDeleteTextures(1, &name);
        resident_.erase(name);
        forgetLastBound();
        early_.erase(mine);
        t.gpuName = 0;
        t.gpuGeneration = 0;  // no generation is 0: the next bind tries, and logs
        t.gpuVersion = 0;
        return;
    }
    const int before = stats_.uploads;
    uint32_t name = bind(&t);
    // begin() resets stats_, so the upload is counted apart and credited to the next frame. With 3
    // uploads before and 4 after, earlyUploads_ gains 1 and the count goes back to 3.
    earlyUploads_ += stats_.uploads - before;
    stats_.uploads = before;
    if (name && mine == early_.end()) early_.push_back({name, &t});
}

// Copies finished rows into room made earlier, while the rest may still be on its way. `rows` must
// hold count full rows of RGBA. The texture counts as current only after the last call; until then
// a bind() uploads the whole picture.
void Renderer::uploadRows(const Texture& t, int first, int count, const uint8_t* rows,
                          bool last) {
    if (drawing() || t.gpuOnly() || !ensureGl()) return;
    auto mine = std::find_if(early_.begin(), early_.end(), [&](const Early& e) {
        return e.owner == &t && e.name == t.gpuName && t.gpuGeneration == generation_;
    });
    const bool whole = t.pixelsLoaded() && !t.pixels().empty();
    // Without room of its own, or when the last rows come and the texture does not hold its
    // pixels, single rows are no use; the last call then leaves the matter to upload().
    if (mine == early_.end() || (last && !whole)) {
        if (last) upload(t);
        return;
    }
    // With a height of 100, rows 96 to 99 are accepted and a fifth one is not: GL would reject the
    // whole call.
    if (count > 0 && first >= 0 && first + count <= t.height()) {
        GLuint name = mine->name;
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, t.width(), count, GL_RGBA, GL_UNSIGNED_BYTE,
                        rows);
        forgetLastBound();
    }
    if (last) {
        t.gpuVersion = t.version();
        ++earlyUploads_;
    }
}

// Frees textures uploaded or reserved ahead that the frame just ended did not draw. Those it did
// draw leave early_ too and from then on age as others do, in evictStale().
void Renderer::dropUnusedEarly() {
    if (keepUploads_) return;
    for (const Early& e : early_) {
        auto it = resident_.find(e.name);
        if (it == resident_.end() || it->second.owner != e.owner || it->second.lastUse == frame_)
            continue;
        GLuint name = e.name;
        glDeleteTextures(1, &name);
        resident_.erase(it);
        forgetLastBound();
    }
    early_.clear();
}

// Gives the GL name of a texture that is drawn into rather than uploaded, creating its storage on
// first use or after it was evicted. New storage has undefined contents, so the caller must draw
// or clear all of it. 0 means that it is not such a texture or that it cannot be made.
uint32_t Renderer::gpuPicture(const Texture& t) {
    if (!ensureGl() || !t.gpuOnly()) return 0;
    if (t.gpuName && t.gpuGeneration == generation_) {
        auto it = resident_.find(t.gpuName);
        if (it != resident_.end() && it->second.owner == &t) {
            it->second.lastUse = frame_;
            return t.gpuName;
        }
    }
    int w = t.width(), h = t.height();
    if (w > maxTextureSize_ || h > maxTextureSize_) {
        log("renderer: a %dx%d picture is over the GPU's %d", w, h, maxTextureSize_);
        return 0;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    GLint filter = t.smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    resident_[name] = {&t, frame_};
    forgetLastBound();
    t.gpuName = name;
    t.gpuGeneration = generation_;
    // Equal versions let bind() return this name; otherwise it would go on to the check for
    // textures without pixels and return 0.
    t.gpuVersion = t.version();
    return name;
}

// Makes the open batch fit for `vertices` more with this texture and blend, drawing the old one
// first if it cannot take them. At a limit of 65536, 65534 gathered vertices and 4 new ones force
// a flush. Callers must read verts_.size() only afterwards, as a flush empties it.
inline void Renderer::setBatch(uint32_t name, BlendMode blend, int vertices) {
    if (batchOpen_ && (name != batchTexture_ || !(blend == batchBlend_) ||
                       verts_.size() + size_t(vertices) > maxBatchVertices_))
        flush();
    batchTexture_ = name;
    batchBlend_ = blend;
    batchOpen_ = true;
}

// Colours are premultiplied here because the textures are: (200, 100, 0) at alpha 128 becomes
// (100, 50, 0), and alpha itself stays.
inline Renderer::GpuVertex Renderer::gpuVertex(const Vertex& v) {
    unsigned a = v.color.a;
    if (a == 255)
        return {v.pos.x, v.pos.y, v.uv.x, v.uv.y, v.color.r, v.color.g, v.color.b, 255};
    return {v.pos.x,          v.pos.y,          v.uv.x,           v.uv.y,
            mul255(v.color.r, a), mul255(v.color.g, a), mul255(v.color.b, a), v.color.a};
}

// A vertex is sent as it is given, but for premultiplying its colour.
static_assert(sizeof(Vertex) == 20 && offsetof(Vertex, uv) == 8 && offsetof(Vertex, color) == 16);

// Takes the corners up to roomAt_ into the batch and ends the room; 12 corners past the base count
// as 3 quads. It has to run before verts_ is appended to, since growing moves the memory the room
// points into and an append would start at the room's first corner.
void Renderer::closeRoom() {
    if (!roomBase_) return;
    auto* at = reinterpret_cast<GpuVertex*>(roomAt_);
    stats_.quads += int((roomAt_ - roomBase_) / 4);
    verts_.commit(at);
    roomBase_ = roomAt_ = roomEnd_ = nullptr;
    roomTexture_ = nullptr;
}

// Hands out space in verts_ for quads to be written directly, without a call to quad() for each.
// The result points at the first quad's four corners, all of which the caller must write. Null
// means that no room was opened.
Vertex* Renderer::openQuadRoom(const Texture* texture, BlendMode blend) {
    closeRoom();
    if (targets_.empty() || !texture) return nullptr;
    uint32_t name = boundBefore(texture) ? lastName_ : bind(texture);
    if (!name) return nullptr;
    setBatch(name, blend, 4);
    // With a mesh in the batch every quad writes its indices too: quad() does.
    if (!onlyQuads_) return nullptr;
    // Room up to what a batch may hold, a few thousand corners at a time.
    constexpr size_t kRoom = 4096;
    // Cut down to whole quads and to what the batch may still take: with 65532 of 65536 vertices
    // gathered, the room is 4 corners.
    size_t room = std::min(kRoom, (maxBatchVertices_ - verts_.size()) / 4 * 4);
    if (room < 4) return nullptr;
    static_assert(sizeof(GpuVertex) == sizeof(Vertex));
    auto* at = reinterpret_cast<Vertex*>(verts_.room(room));
    roomBase_ = at;
    // The first quad counts as taken from the start.
    roomAt_ = at + 4;
    roomEnd_ = at + room;
    roomTexture_ = texture;
    roomVersion_ = texture->version();
    roomBlend_ = blend;
    return at;
}

// Adds one quad, its corners in the order bl, br, tl, tr. It is skipped without a log line when
// there is no target or bind() has nothing to show.
void Renderer::quad(const Texture* texture, const Vertex c[4], BlendMode blend) {
    closeRoom();
    if (targets_.empty()) return;
    // Most quads come in runs from one atlas: the run's texture needs no look-up.
    uint32_t name = texture && boundBefore(texture) ? lastName_ : bind(texture);
    if (!name) return;
    setBatch(name, blend, 4);
    // Read after setBatch(), which may have emptied the batch; an older value would point the
    // indices at the wrong vertices.
    auto base = static_cast<uint32_t>(verts_.size());
    GpuVertex* out = verts_.append(4);
    static_assert(sizeof(GpuVertex) == sizeof(Vertex));
    std::memcpy(out, c, 4 * sizeof(Vertex));
    for (int i = 0; i < 4; ++i)
        if (c[i].color.a != 255) out[i] = gpuVertex(c[i]);
    // A batch of quads alone uses the shared index buffer and gathers no indices.
    if (!onlyQuads_) writeQuadIndices(indices_.append(6), base);
    ++stats_.quads;
}

// Switches a batch of quads to indices of its own, so that a mesh can join it. It must run before
// the mesh's vertices are appended, because it takes everything in verts_ for quads: 8 vertices
// become 12 indices.
void Renderer::spellOutQuads() {
    if (!onlyQuads_) return;
    onlyQuads_ = false;
    size_t quads = verts_.size() / 4;
    uint32_t* q = indices_.append(quads * 6);
    for (size_t i = 0; i < quads; ++i) writeQuadIndices(q + i * 6, uint32_t(i * 4));
}

// Binds the index buffer shared by all batches of quads, enlarging it when needed. Quad i always
// uses vertices 4i to 4i + 3, so the contents fit every batch and are sent again only on growth.
void Renderer::bindQuadIndices(size_t quads) {
    if (!quadIbo_) glGenBuffers(1, &quadIbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    if (quads <= quadIboQuads_) return;
    // Doubling keeps growth rare: from 100 quads, a need of 101 makes room for 200. The cap is the
    // largest batch, 16384 quads at 65536 vertices, whose last index, 65535, still fits 16 bits.
    size_t room = std::min(std::max(quads, quadIboQuads_ * 2), maxBatchVertices_ / 4);
    std::vector<uint32_t> all(room * 6);
    for (size_t i = 0; i < room; ++i) writeQuadIndices(&all[i * 6], uint32_t(i * 4));
    if (wideIndices_) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(uint32_t)), all.data(),
                     GL_STATIC_DRAW);
    } else {
        std::vector<uint16_t> narrow(all.begin(), all.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(narrow.size() * sizeof(uint16_t)),
                     narrow.data(), GL_STATIC_DRAW);
    }
    quadIboQuads_ = room;
}

// Copies a triangle list into the batch. All checks come before anything is appended, so a refused
// mesh leaves the batch as it was.
void Renderer::mesh(const Texture* texture, const Vertex* vertices, int vertexCount,
                    const uint16_t* indices, int indexCount, BlendMode blend) {
    closeRoom();
    if (targets_.empty()) return;
    if (!vertices || !indices || vertexCount <= 0 || indexCount <= 0 || indexCount % 3 != 0 ||
        size_t(vertexCount) > kMaxMeshVertices) {
        log("renderer: mesh ignored (%d vertices, %d indices)", vertexCount, indexCount);
        return;
    }
    // The largest index tells whether all are in range, in one pass without a
    // branch per index.
    unsigned top = largestIndex(indices, size_t(indexCount));
    // An index past the mesh's own vertices would, once rebased, pick up another shape's vertices
    // or read beyond the buffer.
    if (top >= unsigned(vertexCount)) {
        log("renderer: mesh ignored (index %u of %d vertices)", top, vertexCount);
        return;
    }
    uint32_t name = bind(texture);
    if (!name) return;
    setBatch(name, blend, vertexCount);
    // After setBatch(), because a flush there makes the batch one of quads again, and before the
    // vertices go in.
    spellOutQuads();
    auto base = static_cast<uint32_t>(verts_.size());
    // A vertex is laid out as the GPU takes it: copied as it is, and only the
    // colours that are not opaque premultiplied.
    static_assert(sizeof(Vertex) == sizeof(GpuVertex) &&
                  offsetof(Vertex, uv) == offsetof(GpuVertex, u) &&
                  offsetof(Vertex, color) == offsetof(GpuVertex, r));
    GpuVertex* to = verts_.append(size_t(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        std::memcpy(static_cast<void*>(to + i), vertices + i, sizeof(GpuVertex));
        if (to[i].a != 255) to[i] = gpuVertex(vertices[i]);
    }
    rebaseIndices(indices_.append(size_t(indexCount)), indices, size_t(indexCount), base);
    ++stats_.meshes;
}

// Turns a world rectangle into whole target pixels. The edges are rounded, not the size, so clips
// that touch in the world also touch in pixels: 10.4 to 20.6 becomes 10 to 21. The swaps keep the
// size positive when the mapping mirrors an axis.
Rect Renderer::toPixels(const Rect& w) const {
    const Mapping& m = targets_.back().map;
    float x0 = w.minX() * m.sx + m.ox, x1 = w.maxX() * m.sx + m.ox;
    float y0 = w.minY() * m.sy + m.oy, y1 = w.maxY() * m.sy + m.oy;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    x0 = std::round(x0), x1 = std::round(x1), y0 = std::round(y0), y1 = std::round(y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void Renderer::pushClip(const Rect& world) {
    closeRoom();
    if (targets_.empty()) return;
    // What is gathered was meant for the old clip, so it is drawn before the scissor changes.
    flush();
    auto& clips = targets_.back().clips;
    Rect r = toPixels(world);
    if (!clips.empty()) {
        const Rect& o = clips.back();
        float x0 = std::max(r.minX(), o.minX()), x1 = std::min(r.maxX(), o.maxX());
        float y0 = std::max(r.minY(), o.minY()), y1 = std::min(r.maxY(), o.maxY());
        // Inside 0 to 100, a clip of 80 to 150 leaves 80 to 100. One of 120 to 150 shares nothing
        // and gets width 0, which hides everything; a negative size would be a GL error and leave
        // the old scissor in force.
        r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    if (r.size.width < 0) r.size.width = 0;
    if (r.size.height < 0) r.size.height = 0;
    bool same = !clips.empty() && clips.back() == r;
    // Pushed even when equal to the one below, so that each popClip() has its own entry to remove;
    // only the GL call is saved.
    clips.push_back(r);
    if (!same) applyScissor();
}

void Renderer::popClip() {
    closeRoom();
    if (targets_.empty()) return;
    auto& clips = targets_.back().clips;
    if (clips.empty()) {
        log("renderer: popClip() without pushClip()");
        return;
    }
    flush();
    clips.pop_back();
    applyScissor();
}

// Sends data to a buffer not yet written in this frame and leaves it bound to `target`, as the
// following draw needs. Writing again to a buffer an earlier draw of the frame still reads could
// make the driver wait or copy.
void Renderer::send(Stream stream, uint32_t target, const void* data, size_t bytes) {
    std::vector<StreamBuffer>& buffers = streams_[stream];
    StreamBuffer* pick = nullptr;
    for (StreamBuffer& b : buffers) {
        if (b.sentFrame == frame_) continue;
        // A buffer that last held the same number of bytes is preferred, since the driver may then
        // keep its storage; otherwise the first free one serves.
        if (b.bytes == bytes) {
            pick = &b;
            break;
        }
        if (!pick) pick = &b;
    }
    if (!pick) {
        pick = &buffers.emplace_back();
        glGenBuffers(1, &pick->name);
    }
    pick->bytes = bytes;
    pick->sentFrame = frame_;
    glBindBuffer(target, pick->name);
    glBufferData(target, GLsizeiptr(bytes), data, GL_STREAM_DRAW);
}

void Renderer::deleteStreams() {
    for (auto& stream : streams_) {
        for (const StreamBuffer& b : stream) glDeleteBuffers(1, &b.name);
        stream.clear();
    }
}

void Renderer::useBlend(BlendMode blend) {
    if (glBlendKnown_ && glBlend_ == blend) return;
    glBlendFunc(glFactor(blend.src), glFactor(blend.dst));
    glBlend_ = blend;
    glBlendKnown_ = true;
}

// Draws the open batch and leaves it empty. The target whose state is set must still be the one
// the geometry was gathered for, so callers flush before they change target or clip.
void Renderer::flush() {
    closeRoom();
    if (verts_.empty()) {
        batchOpen_ = false;
        return;
    }
    // Four vertices make six indices: 8 vertices give 12.
    size_t indexCount = onlyQuads_ ? verts_.size() / 4 * 6 : indices_.size();
    // A batch with a mesh sends its own indices: half the bytes where 16 bits reach.
    bool narrowBatch = !wideIndices_ || verts_.size() <= kMaxNarrowVertices;
    if (onlyQuads_) {
        bindQuadIndices(verts_.size() / 4);
    } else {
        if (!narrowBatch) {
            send(kIndexStream, GL_ELEMENT_ARRAY_BUFFER, indices_.data(),
                 indices_.size() * sizeof(uint32_t));
        } else {
            narrow_.resize(indices_.size());
            narrowIndices(narrow_.data(), indices_.data(), indices_.size());  // all below 65536
            send(kIndexStream, GL_ELEMENT_ARRAY_BUFFER, narrow_.data(),
                 narrow_.size() * sizeof(uint16_t));
        }
    }
    // The element type must match the bound buffer: the shared quad buffer is 32-bit wherever the
    // extension exists, however small the batch, while a batch with a mesh goes by its size.
    drawGathered(indexCount, wideIndices_ && (onlyQuads_ || !narrowBatch));
}

// Sends the vertices, draws them and resets the batch. The caller must already have bound an index
// buffer, which is read from its start, with elements of the type `wide` tells.
void Renderer::drawGathered(size_t indexCount, bool wide) {
    send(kVertexStream, GL_ARRAY_BUFFER, verts_.data(), verts_.size() * sizeof(GpuVertex));
    glEnableVertexAttribArray(kPos);
    glEnableVertexAttribArray(kUV);
    glEnableVertexAttribArray(kColor);
    auto stride = GLsizei(sizeof(GpuVertex));
    glVertexAttribPointer(kPos, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, x)));
    glVertexAttribPointer(kUV, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, u)));
    // GL_TRUE scales the colour bytes from 0..255 to 0..1 for the shader.
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, r)));
    glBindTexture(GL_TEXTURE_2D, batchTexture_);
    if (!glBlendKnown_ || !(glBlend_ == batchBlend_)) {
        glBlendFunc(glFactor(batchBlend_.src), glFactor(batchBlend_.dst));
        glBlend_ = batchBlend_;
        glBlendKnown_ = true;
    }
    glDrawElements(GL_TRIANGLES, GLsizei(indexCount), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                   nullptr);
    ++stats_.drawCalls;
    stats_.vertices += int(verts_.size());
    verts_.clear();
    indices_.clear();
    onlyQuads_ = true;
    batchOpen_ = false;
}

// Draws a sheet of columns x rows cells in a draw call of its own, from (columns + 1) * (rows + 1)
// vertices. The index buffer is kept between calls, so a sheet that moves but keeps its shape
// sends only vertices.
void Renderer::grid(const Texture* texture, const Vertex* vertices, int columns, int rows,
                    BlendMode blend) {
    closeRoom();
    if (targets_.empty()) return;
    const size_t count = size_t(columns + 1) * size_t(rows + 1);
    // Outside what a grid can be, it is the mesh it would be (and says so).
    if (!vertices || columns < 1 || rows < 1 || count > kMaxMeshVertices)
        return Drawer::grid(texture, vertices, columns, rows, blend);
    uint32_t name = bind(texture);
    if (!name) return;
    // The kept indices count from 0, so the grid's vertices must be the first in the batch.
    flush();
    batchTexture_ = name;
    batchBlend_ = blend;
    batchOpen_ = true;
    GpuVertex* to = verts_.append(count);
    static_assert(sizeof(Vertex) == sizeof(GpuVertex));
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(static_cast<void*>(to + i), vertices + i, sizeof(GpuVertex));
        if (to[i].a != 255) to[i] = gpuVertex(vertices[i]);
    }
    ++stats_.meshes;
    if (!gridIbo_) glGenBuffers(1, &gridIbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gridIbo_);
    if (columns != gridColumns_ || rows != gridRows_) {
        std::vector<uint16_t> triangles;
        gridTriangles(columns, rows, triangles);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(triangles.size() * sizeof(uint16_t)),
                     triangles.data(), GL_STATIC_DRAW);
        gridColumns_ = columns, gridRows_ = rows;
    }
    // 10 x 20 cells have 231 vertices and 1200 indices. The limit checked above keeps them within
    // 16 bits.
    drawGathered(size_t(columns) * size_t(rows) * 6, false);
}

// Reads from the framebuffer bound now, with x and y counted from its lower left corner. Geometry
// still gathered is not in it, as nothing is flushed here. On failure `out` is left as it was.
bool Renderer::readPixels(int x, int y, int width, int height, std::vector<uint8_t>* out) {
    if (!out || width <= 0 || height <= 0) return false;
    // Clears errors left by earlier calls, so that the check after the read sees only its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    size_t row = size_t(width) * 4;
    std::vector<uint8_t> up(row * size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
    if (glGetError() != GL_NO_ERROR) {
        log("renderer: reading %dx%d pixels failed", width, height);
        return false;
    }
    out->resize(up.size());
    // GL's rows run bottom-up; pictures run top-down.
    for (int r = 0; r < height; ++r)
        std::memcpy(out->data() + size_t(r) * row, up.data() + size_t(height - 1 - r) * row, row);
    return true;
}

}  // namespace eng
