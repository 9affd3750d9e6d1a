// The OpenGL functions the OpenGL back end calls, loaded through SDL at run
// time, so that the program neither links nor needs an OpenGL library when
// it draws in software.
#pragma once

// The Windows types first: both define APIENTRY, and SDL keeps one already there.
#include "win_types.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <string>

namespace platform {
namespace d3d8 {
namespace gl {

#define VEILMARK_GL_FUNCTIONS(X)                                                              \
    X(glGetString) X(glGetIntegerv) X(glGetError) X(glEnable) X(glDisable) X(glViewport)       \
    X(glScissor) X(glClearColor) X(glClearDepth) X(glClear) X(glBlendFunc) X(glDepthFunc)      \
    X(glDepthMask) X(glColorMask) X(glGenTextures) X(glDeleteTextures) X(glBindTexture)        \
    X(glTexImage2D) X(glTexSubImage2D) X(glTexParameteri) X(glPixelStorei) X(glReadPixels)     \
    X(glDrawArrays) X(glFlush) X(glActiveTexture) X(glGenBuffers) X(glDeleteBuffers)           \
    X(glBindBuffer) X(glBufferData) X(glCreateShader) X(glShaderSource) X(glCompileShader)     \
    X(glGetShaderiv) X(glGetShaderInfoLog) X(glDeleteShader) X(glCreateProgram)                \
    X(glAttachShader) X(glBindAttribLocation) X(glLinkProgram) X(glGetProgramiv)              \
    X(glGetProgramInfoLog) X(glUseProgram) X(glDeleteProgram) X(glGetUniformLocation)         \
    X(glUniform1i) X(glUniform1f) X(glUniform4f) X(glVertexAttribPointer)                     \
    X(glEnableVertexAttribArray) X(glDisableVertexAttribArray) X(glGenFramebuffers)            \
    X(glDeleteFramebuffers)                                                                    \
    X(glBindFramebuffer) X(glFramebufferTexture2D) X(glFramebufferRenderbuffer)               \
    X(glCheckFramebufferStatus) X(glGenRenderbuffers) X(glDeleteRenderbuffers)                \
    X(glBindRenderbuffer) X(glRenderbufferStorage) X(glBlitFramebuffer)

struct Api {
#define VEILMARK_GL_MEMBER(name) decltype(&::name) name = nullptr;
    VEILMARK_GL_FUNCTIONS(VEILMARK_GL_MEMBER)
#undef VEILMARK_GL_MEMBER

    // Where the context has it (OpenGL 4.5 or GL_ARB_clip_control), else null.
    decltype(&::glClipControl) glClipControl = nullptr;

    // Loads every function for the current context. False, with the reason,
    // when one is missing or the context is older than OpenGL 2.1 without
    // framebuffer objects.
    bool Load(std::string* why);
    // The context offers this extension.
    bool Has(const char* extension) const;
};

}  // namespace gl
}  // namespace d3d8
}  // namespace platform
