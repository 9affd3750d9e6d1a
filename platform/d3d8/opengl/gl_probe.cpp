// Whether this process draws with OpenGL: decided once, before the first
// window opens, by making a context on a hidden window and asking it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "gl_api.h"
#include "gl_renderer.h"
#include "platform_internal.h"
#include "win_internal.h"

namespace platform {

namespace d3d8 {
namespace gl {
void SetContextAttributes() {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}
}  // namespace gl
}  // namespace d3d8

const OpenGLInfo& ProbeOpenGL() {
    static OpenGLInfo info;
    static bool probed = false;
    if (probed) return info;
    probed = true;
    if (IsHeadless()) {
        // Not remembered: a test may leave headless mode and ask again.
        probed = false;
        info.why = "headless";
        return info;
    }
    const char* choice = std::getenv("VEILMARK_DEVICE");
    if (choice && std::strcmp(choice, "software") == 0) {
        info.why = "VEILMARK_DEVICE=software";
        return info;
    }
    if (!win32::backend::VideoReady()) {
        info.why = "no video";
        return info;
    }
    d3d8::gl::SetContextAttributes();
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        info.why = std::string("no OpenGL window: ") + SDL_GetError();
        return info;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        info.why = std::string("no OpenGL 2.1 context: ") + SDL_GetError();
    } else {
        d3d8::gl::Api api;
        std::string why;
        if (api.Load(&why)) {
            info.available = true;
            const char* renderer = reinterpret_cast<const char*>(api.glGetString(GL_RENDERER));
            const char* version = reinterpret_cast<const char*>(api.glGetString(GL_VERSION));
            info.renderer = renderer ? renderer : "unknown";
            info.version = version ? version : "";
        } else {
            info.why = why;
        }
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    // The hidden window's own events are no one's.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    return info;
}

}  // namespace platform
