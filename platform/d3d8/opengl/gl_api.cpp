// Loading the OpenGL functions of the OpenGL back end.
#include "gl_api.h"

#include <cstdio>
#include <cstring>

namespace platform {
namespace d3d8 {
namespace gl {

namespace {
// Tries the name first and then the name with EXT added, such as glGenFramebuffersEXT. The slot is
// written even when both are missing, leaving it null.
template <typename F>
bool LoadOne(F* slot, const char* name) {
    void* p = SDL_GL_GetProcAddress(name);
    if (!p) {
        // Framebuffer objects under their older extension names.
        const std::string ext = std::string(name) + "EXT";
        p = SDL_GL_GetProcAddress(ext.c_str());
    }
    *slot = reinterpret_cast<F>(p);
    return p != nullptr;
}
}  // namespace

// Needs a current context. Every listed function is tried even after one fails, and why keeps the
// first one missing. The version comes from the leading "major.minor" of GL_VERSION, so "3.0 Mesa"
// reads as 3 and 0. Versions below 2.1 are refused, 2.x also needs the framebuffer object
// extension, and glClipControl stays optional.
bool Api::Load(std::string* why) {
    bool all = true;
#define VEILMARK_GL_LOAD(name)                      \
    if (!LoadOne(&name, #name)) {                   \
        all = false;                                \
        if (why->empty()) *why = "no " #name;       \
    }
    VEILMARK_GL_FUNCTIONS(VEILMARK_GL_LOAD)
#undef VEILMARK_GL_LOAD
    if (!all) return false;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) {
        *why = "no OpenGL version";
        return false;
    }
    if (major < 2 || (major == 2 && minor < 1)) {
        *why = std::string("OpenGL ") + version + " is older than 2.1";
        return false;
    }
    if (major < 3 && !Has("GL_ARB_framebuffer_object")) {
        *why = "no framebuffer objects";
        return false;
    }
    if ((major > 4 || (major == 4 && minor >= 5)) || Has("GL_ARB_clip_control"))
        glClipControl = reinterpret_cast<decltype(glClipControl)>(SDL_GL_GetProcAddress("glClipControl"));
    return true;
}

// Matches whole names in the space-separated list only. Searching for GL_ARB_clip_control skips a
// longer name that starts the same way, because the next character must be a space or the end, and
// the search goes on from p + 1.
bool Api::Has(const char* extension) const {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all) return false;
    const size_t n = std::strlen(extension);
    for (const char* p = std::strstr(all, extension); p; p = std::strstr(p + 1, extension)) {
        const bool startOk = p == all || p[-1] == ' ';
        const bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

}  // namespace gl
}  // namespace d3d8
}  // namespace platform
