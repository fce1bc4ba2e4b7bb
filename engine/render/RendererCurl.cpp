// The renderer's way with a curled page: its grid of flat points stays on the
// GPU (sent again only for another page size or a new context) and a vertex
// shader bends it as CurledPage describes, so a frame of a page turn sends
// only the triangle order and a few numbers.
#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/GlProgram.h"
#include "engine/render/LargestIndex.h"
#include "engine/render/Renderer.h"

namespace eng {

namespace {

constexpr size_t kMaxCurlPoints = 65536;  // the order's indices are 16-bit

// uCurl: the fold's normal, its offset and the cylinder's radius; uShade: the
// grey's front, frontFall, back and backFall. Flat points (s <= 0) keep their
// place and the front's grey.
const char* kCurlVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aUV;
attribute vec4 aColor;
uniform vec3 uToClipX;
uniform vec3 uToClipY;
uniform vec4 uCurl;
uniform vec4 uShade;
varying vec2 vUV;
varying vec4 vColor;
const float kPi = 3.14159265358979;
void main() {
    float radius = uCurl.w;
    float s = dot(aPos, uCurl.xy) - uCurl.z;
    float angle = clamp(s / radius, 0.0, kPi);
    float sine = sin(angle);
    float over = kPi * radius;
    float along = s < over ? radius * sine : over - s;
    vec3 p = vec3(aPos - uCurl.xy * max(s - along, 0.0), 1.0);
    gl_Position = vec4(dot(uToClipX, p), dot(uToClipY, p), 0.0, 1.0);
    vUV = aUV;
    float shade = angle < kPi / 2.0 ? uShade.x - uShade.y * sine : uShade.z - uShade.w * sine;
    vColor = vec4(aColor.rgb * shade, aColor.a);
}
)";

bool usable(const CurlShape& s) {
    return s.columns >= 1 && s.rows >= 1 && size_t(s.points()) <= kMaxCurlPoints &&
           s.page.width > 0 && s.page.height > 0 && std::isfinite(s.page.width) &&
           std::isfinite(s.page.height) && s.radius > 0 && std::isfinite(s.radius) &&
           std::isfinite(s.fold) && std::isfinite(s.normal.x) && std::isfinite(s.normal.y);
}

}  // namespace

void Renderer::deleteCurl() {
    if (curl_.program) glDeleteProgram(curl_.program);
    if (curl_.grid) glDeleteBuffers(1, &curl_.grid);
    for (const CurlGpu::Order& o : curl_.orders)
        if (o.name) glDeleteBuffers(1, &o.name);
    curl_ = {};
}

bool Renderer::curlReady(const CurlShape& shape) {
    if (curl_.failed) return false;
    if (!curl_.program) {
        GLuint p = buildProgram("page curl ", kCurlVertexShader, kTexturedFragmentShader,
                                {{kPos, "aPos"}, {kUV, "aUV"}, {kColor, "aColor"}});
        if (!p) {
            log("renderer: curled pages are bent on the CPU");
            curl_.failed = true;
            return false;
        }
        curl_.program = p;
        curl_.uToClipX = glGetUniformLocation(p, "uToClipX");
        curl_.uToClipY = glGetUniformLocation(p, "uToClipY");
        curl_.uCurl = glGetUniformLocation(p, "uCurl");
        curl_.uShade = glGetUniformLocation(p, "uShade");
        glUseProgram(p);
        glUniform1i(glGetUniformLocation(p, "uTex"), 0);
        glUseProgram(program_);
    }
    if (curl_.grid && curl_.page == shape.page && curl_.columns == shape.columns &&
        curl_.rows == shape.rows)
        return true;
    std::vector<GpuVertex> grid;
    grid.reserve(size_t(shape.points()));
    for (int r = 0; r <= shape.rows; ++r)
        for (int c = 0; c <= shape.columns; ++c) {
            Vec2 p = shape.rest(c, r), uv = shape.uv(p);
            grid.push_back({p.x, p.y, uv.x, uv.y, 255, 255, 255, 255});
        }
    if (!curl_.grid) glGenBuffers(1, &curl_.grid);
    glBindBuffer(GL_ARRAY_BUFFER, curl_.grid);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(grid.size() * sizeof(GpuVertex)), grid.data(),
                 GL_STATIC_DRAW);
    curl_.page = shape.page;
    curl_.columns = shape.columns;
    curl_.rows = shape.rows;
    return true;
}

void Renderer::sendOrder(std::span<const uint16_t> order) {
    // The same number of bytes each frame: rewritten in place, in a buffer the
    // GPU last read frames ago, rather than given new memory every time.
    CurlGpu::Order& o = curl_.orders[curl_.nextOrder];
    curl_.nextOrder = (curl_.nextOrder + 1) % CurlGpu::kOrders;
    if (!o.name) glGenBuffers(1, &o.name);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, o.name);
    if (o.bytes == order.size_bytes()) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(o.bytes), order.data());
    } else {
        o.bytes = order.size_bytes();
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(o.bytes), order.data(), GL_STREAM_DRAW);
    }
}

void Renderer::curledPage(const Texture* texture, CurledPage& page, const Affine& world,
                          BlendMode blend) {
    closeRoom();
    if (targets_.empty()) return;
    const CurlShape& shape = page.curlShape();
    std::span<const uint16_t> order = page.drawOrder();
    if (!usable(shape) || order.empty() || order.size() % 3 != 0 ||
        largestIndex(order.data(), order.size()) >= unsigned(shape.points())) {
        log("renderer: curled page ignored (%dx%d cells, %zu indices)", shape.columns, shape.rows,
            order.size());
        return;
    }
    uint32_t name = bind(texture);
    if (!name) return;
    flush();
    if (!curlReady(shape)) {
        Drawer::curledPage(texture, page, world, blend);
        return;
    }
    glUseProgram(curl_.program);
    Mapping clip = toClip(targets_.back().target.world);
    const float uniforms[kCurlUniforms] = {
        clip.sx * world.a,    clip.sx * world.c,       clip.sx * world.tx + clip.ox,
        clip.sy * world.b,    clip.sy * world.d,       clip.sy * world.ty + clip.oy,
        shape.normal.x,       shape.normal.y,          shape.fold,
        shape.radius,         shape.shade.front,       shape.shade.frontFall,
        shape.shade.back,     shape.shade.backFall};
    // Most change only with the page or the frame's size: the fold is what moves.
    auto changed = [this, &uniforms](int from, int count) {
        return !curl_.uniformsKnown ||
               std::memcmp(uniforms + from, curl_.uniforms + from, size_t(count) * sizeof(float));
    };
    if (changed(0, 6)) {
        glUniform3fv(curl_.uToClipX, 1, uniforms);
        glUniform3fv(curl_.uToClipY, 1, uniforms + 3);
    }
    if (changed(6, 4)) glUniform4fv(curl_.uCurl, 1, uniforms + 6);
    if (changed(10, 4)) glUniform4fv(curl_.uShade, 1, uniforms + 10);
    std::memcpy(curl_.uniforms, uniforms, sizeof uniforms);
    curl_.uniformsKnown = true;
    // The grid is laid out as the batches' vertices are, so the attributes
    // change only where they point.
    glBindBuffer(GL_ARRAY_BUFFER, curl_.grid);
    auto stride = GLsizei(sizeof(GpuVertex));
    glEnableVertexAttribArray(kPos);  // already, unless nothing was drawn before
    glEnableVertexAttribArray(kUV);
    glEnableVertexAttribArray(kColor);
    glVertexAttribPointer(kPos, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, x)));
    glVertexAttribPointer(kUV, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, u)));
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(GpuVertex, r)));
    sendOrder(order);
    glBindTexture(GL_TEXTURE_2D, name);
    useBlend(blend);
    glDrawElements(GL_TRIANGLES, GLsizei(order.size()), GL_UNSIGNED_SHORT, nullptr);
    // The batches go on with the renderer's own program; they bind their
    // buffers and point the attributes at every flush.
    glUseProgram(program_);
    ++stats_.drawCalls;
    ++stats_.meshes;
    stats_.vertices += shape.points();
}

}  // namespace eng
