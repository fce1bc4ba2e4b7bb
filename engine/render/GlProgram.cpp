/*
 * Turns a vertex and a fragment source into a linked program. buildProgram() passes both through
 * compile(), fixes the attribute locations and links; a failure at either step logs the driver's
 * message and returns 0, with the objects made so far deleted.
 */
#include "engine/render/GlProgram.h"

#include <GLES2/gl2.h>

#include "engine/base/Log.h"

namespace eng {

const char* const kTexturedFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uTex;
varying vec2 vUV;
varying vec4 vColor;
void main() {
    gl_FragColor = texture2D(uTex, vUV) * vColor;
}
)";

namespace {

GLuint compile(const char* what, GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        log("renderer: %sshader does not compile: %s", what, info);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

uint32_t buildProgram(const char* what, const char* vertexSource, const char* fragmentSource,
                      std::initializer_list<std::pair<uint32_t, const char*>> attributes) {
    GLuint vs = compile(what, GL_VERTEX_SHADER, vertexSource);
    // The second stage is compiled even if the first failed, so one run logs the errors of both.
    GLuint fs = compile(what, GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    // Attribute locations take effect only at the next link, so they are bound before
    // glLinkProgram().
    for (const auto& [location, name] : attributes) glBindAttribLocation(p, location, name);
    glLinkProgram(p);
    // A shader attached to a program is only marked for deletion here; GL frees it once the
    // program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetProgramInfoLog(p, sizeof info, nullptr, info);
        log("renderer: %sshader program does not link: %s", what, info);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace eng
