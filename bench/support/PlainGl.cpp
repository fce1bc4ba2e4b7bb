/*
 * Sets up what the GL benchmarks share: a headless context with a freshly reset Director, and the
 * bare program and texture for their hand-written loops. openHeadless comes first, since the other
 * two make GL calls and need a context. The caller owns the GL names returned and must delete them
 * while that context lives.
 */
#include "bench/support/PlainGl.h"

#include <utility>

#include "engine/core/Director.h"

namespace eng::bench {

GLuint plainSpriteProgram() {
    const char* vs =
        "attribute vec2 aPos; attribute vec2 aUV; attribute vec4 aColor; uniform vec4 uMap;"
        "varying vec2 vUV; varying vec4 vColor;"
        "void main() { gl_Position = vec4(aPos * uMap.xy + uMap.zw, 0.0, 1.0); vUV = aUV; "
        "vColor = aColor; }";
    const char* fs =
        "precision mediump float; uniform sampler2D uTex; varying vec2 vUV; varying vec4 "
        "vColor;"
        "void main() { gl_FragColor = texture2D(uTex, vUV) * vColor; }";
    GLuint program = glCreateProgram();
    for (auto [kind, src] :
         {std::pair{GLenum(GL_VERTEX_SHADER), vs}, {GLenum(GL_FRAGMENT_SHADER), fs}}) {
        GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        glAttachShader(program, s);
        // An attached shader is only marked for deletion; it goes when the program is deleted.
        glDeleteShader(s);
    }
    // Locations take effect at link time, so they are bound before it; callers rely on 0, 1 and 2.
    glBindAttribLocation(program, 0, "aPos");
    glBindAttribLocation(program, 1, "aUV");
    glBindAttribLocation(program, 2, "aColor");
    glLinkProgram(program);
    return program;
}

GLuint plainTexture(const Texture& texture) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter expects mipmaps, and with none uploaded the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture.width(), texture.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture.pixels().data());
    return name;
}

Ref<HeadlessContext> openHeadless(benchmark::State& state, Size size) {
    Ref<HeadlessContext> ctx = HeadlessContext::create(size);
    if (!ctx) {
        state.SkipWithError("no headless EGL context");
        return ctx;
    }
    Director& d = Director::shared();
    d.reset();
    d.setDesignResolution(size, ResolutionPolicy::ShowAll);
    return ctx;
}

}  // namespace eng::bench
