// The X connection that SDL's X11 video driver opened, watched for its loss:
// when the X server ends or the connection to it breaks, Xlib calls its I/O
// error handler and ends the process as that handler returns. The handler put
// in its place here hands the loss to the backend, which never returns to
// Xlib. Xlib is reached through the copy SDL loaded, so that nothing links
// against it and a program without X never loads it.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include "win_internal.h"

namespace win32 {
namespace backend {

namespace {
void (*g_lost)() = nullptr;

int OnIOError(Display* /*display*/) {
    if (g_lost) g_lost();
    return 0;
}
}  // namespace

bool WatchX11Connection(void (*lost)()) {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return false;
    using Setter = XIOErrorHandler (*)(XIOErrorHandler);
    const Setter set = reinterpret_cast<Setter>(dlsym(xlib, "XSetIOErrorHandler"));
    if (set) {
        g_lost = lost;
        set(&OnIOError);
    }
    dlclose(xlib);  // SDL keeps it loaded
    return set != nullptr;
}

}  // namespace backend
}  // namespace win32
