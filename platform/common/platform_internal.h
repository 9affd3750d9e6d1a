// Seams between the platform stand-ins themselves. Engine code never includes
// this header; it is how the Direct3D 8 stand-in reaches the window the Windows
// stand-in owns, and how both learn whether they run headless.
#pragma once

#include <cstdint>
#include <string>

#include "win_types.h"

namespace platform {

// True when the process runs without a window (VEILMARK_HEADLESS=1, or a test
// switched it on through SetHeadless before anything else was created).
bool IsHeadless();
void SetHeadless(bool headless);

// Copies a frame of X8R8G8B8 pixels (pitch in bytes) into the window's client
// area, scaled to fit it and letterboxed when the window's aspect differs.
// Headless or with no such window it does nothing and returns true.
bool PresentToWindow(HWND hwnd, const uint32_t* pixels, int width, int height, int pitch);

// Whether this process draws with OpenGL, decided once before the first
// window opens (windows then open for OpenGL) by making an OpenGL 2.1 context
// with framebuffer objects on a hidden window. Not when headless, nor when
// VEILMARK_DEVICE=software is set; why says what stood in the way.
struct OpenGLInfo {
    bool available = false;
    std::string renderer;  // GL_RENDERER
    std::string version;   // GL_VERSION
    std::string why;
};
const OpenGLInfo& ProbeOpenGL();
// How many OpenGL devices' contexts are open now.
int OpenGLContextsOpen();

// Asks the program's window to close, as its close button or a termination
// signal does (taken when the window's messages are next pumped).
void RequestWindowClose();

// The window's SDL window (null headless, or for an unknown window).
void* NativeWindow(HWND hwnd);
// Where a picture of width x height goes in the window's drawable of outW x
// outH pixels, as presenting places it (letterboxed in the client area, the
// full-screen scaling included): *x, *y from the top left, *w x *h.
void PictureRect(HWND hwnd, int width, int height, int outW, int outH, int* x, int* y, int* w, int* h);

// Exclusive full screen, as a full-screen Direct3D device makes it: the display
// mode becomes width x height (GetSystemMetrics, EnumDisplaySettingsA with
// ENUM_CURRENT_SETTINGS and the screen coordinates of the mouse follow it), and
// the window's SDL window becomes a borderless desktop-size window in which the
// picture is scaled and letterboxed; mouse positions map back to game pixels.
// LeaveFullScreen restores the desktop mode. Headless the same bookkeeping runs
// without a window. Unknown windows are refused (false).
bool EnterFullScreen(HWND hwnd, int width, int height);
bool LeaveFullScreen(HWND hwnd);

// Display modes of the primary display, smallest first: SDL's list plus the
// common modes 640x480 to 1280x1024 that fit the desktop (full screen scales
// the picture into the desktop, so any of them can be shown). Headless: 640x480,
// 800x600, 1024x768 and 1280x1024 at 60 Hz and the desktop's size
// (platform/common/headless.h; 1280x1024 unless a test sets it).
struct DisplayMode {
    int width;
    int height;
    int refreshRate;
};
int DisplayModeCount();
bool GetDisplayMode(int index, DisplayMode* mode);
bool GetDesktopDisplayMode(DisplayMode* mode);

}  // namespace platform
