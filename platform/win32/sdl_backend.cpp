// The SDL2 backend of the Windows stand-in: native windows, presenting the
// window's picture, desktop events, the mouse, cursors, message boxes, the
// clipboard and the display modes. Headless, every function does nothing and
// the posted test events take the place of SDL's.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clock.h"
#include "codepage.h"
#include "display.h"
#include "platform_internal.h"
#include "win_internal.h"

namespace win32 {
namespace backend {

namespace {
bool g_tried = false;
bool g_ready = false;
bool g_noDisplay = false;
pid_t g_programPid = 0;           // the process that opened the display
std::atomic<void (*)()> g_onLost{nullptr};

struct NativeData {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
};
std::map<SDL_Window*, NativeData> g_natives;

SDL_Window* Native(const Window& w) { return static_cast<SDL_Window*>(w.native); }

HWND FromSdlId(Uint32 id) {
    SDL_Window* sdl = SDL_GetWindowFromID(id);
    if (!sdl) return nullptr;
    for (Window* w : AllWindows()) {
        if (w->native == sdl) return w->handle;
    }
    return nullptr;
}

SDL_SystemCursor SystemCursorFor(int id) {
    switch (id) {
        case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
        case 32514: return SDL_SYSTEM_CURSOR_WAIT;
        case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case 32640:
        case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
        case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
        case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
        case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
        case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
        case 32648: return SDL_SYSTEM_CURSOR_NO;
        case 32649: return SDL_SYSTEM_CURSOR_HAND;
        case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
        default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

void Translate(const SDL_Event& ev) {
    using E = platform::headless::Event;
    E e;
    e.time = platform::ClockMs();
    switch (ev.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            e.type = ev.type == SDL_KEYDOWN ? E::KeyDown : E::KeyUp;
            e.window = FromSdlId(ev.key.windowID);
            e.scancode = ev.key.keysym.scancode;
            e.repeat = ev.key.repeat != 0;
            break;
        case SDL_TEXTINPUT:
            e.type = E::TextInput;
            e.window = FromSdlId(ev.text.windowID);
            e.text = ev.text.text;
            break;
        case SDL_MOUSEMOTION:
            e.type = E::MouseMotion;
            e.window = FromSdlId(ev.motion.windowID);
            e.x = ev.motion.x;
            e.y = ev.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            e.type = ev.type == SDL_MOUSEBUTTONDOWN ? E::MouseButtonDown : E::MouseButtonUp;
            e.window = FromSdlId(ev.button.windowID);
            e.button = ev.button.button;
            e.x = ev.button.x;
            e.y = ev.button.y;
            break;
        case SDL_MOUSEWHEEL:
            e.type = E::MouseWheel;
            e.window = FromSdlId(ev.wheel.windowID);
            e.wheelY = ev.wheel.preciseY * (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
            break;
        case SDL_WINDOWEVENT:
            e.window = FromSdlId(ev.window.windowID);
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: e.type = E::FocusGained; break;
                case SDL_WINDOWEVENT_FOCUS_LOST: e.type = E::FocusLost; break;
                case SDL_WINDOWEVENT_MINIMIZED: e.type = E::Minimized; break;
                case SDL_WINDOWEVENT_RESTORED: e.type = E::Restored; break;
                case SDL_WINDOWEVENT_EXPOSED: e.type = E::Exposed; break;
                case SDL_WINDOWEVENT_CLOSE: e.type = E::Close; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    // Only the size the window has now counts; older sizes are stale.
                    Window* w = FindWindowRecord(e.window);
                    if (!w || !w->native) return;
                    e.type = E::Resized;
                    SDL_GetWindowSize(Native(*w), &e.x, &e.y);
                    break;
                }
                case SDL_WINDOWEVENT_MOVED: {
                    // Likewise only the position the window has now.
                    Window* w = FindWindowRecord(e.window);
                    if (!w || !w->native) return;
                    e.type = E::Moved;
                    SDL_GetWindowPosition(Native(*w), &e.x, &e.y);
                    break;
                }
                default: return;
            }
            if (!e.window) return;
            break;
        default:
            return;  // SDL_QUIT included: closing goes through the window's close message
    }
    TranslateDesktopEvent(e);
}

// Said on standard error when no desktop shows the program's windows.
const char kNoDisplay[] =
    "No display was found: the program needs a desktop (X11 or Wayland) to show its window.\n"
    "To run it without a window, set VEILMARK_HEADLESS=1.\n";

// Whether SDL's video driver shows windows on a desktop. The drivers that
// show nothing count only when they were asked for by name (SDL_VIDEODRIVER),
// as tests do.
bool ShowsWindows(const char* driver) {
    if (!driver) return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked && std::strstr(asked, driver) != nullptr;
}

// The display went away under the program (the X server ended, the desktop
// session closed, a forwarded display dropped); called where the loss was
// found, inside an SDL call that cannot be returned to. Nothing may reach
// the display again: the backend and every native window are forgotten
// without a word to SDL, so that what the program does now draws nothing
// and shows no box. The program's handler runs its exit path's saves, and
// the process ends with a failure status. A process forked from the program
// (a box's) that finds the loss, or a loss found again while the handler
// runs, ends at once.
void DisplayLost() {
    static std::atomic<bool> once{false};
    if (getpid() != g_programPid || once.exchange(true)) _exit(1);
    g_ready = false;
    for (Window* w : AllWindows()) w->native = nullptr;
    g_natives.clear();
    std::fprintf(stderr, "The display was lost (the connection to its X server broke): the program ends.\n");
    if (void (*handler)() = g_onLost.load()) handler();
    std::fflush(nullptr);
    _exit(1);
}

// Keeps every library loaded now in memory to the end of the process.
int KeepLoaded(struct dl_phdr_info* info, size_t /*size*/, void* /*data*/) {
    if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// At exit, once no window and no OpenGL context of the program is left, the
// connection to the desktop closes. The OpenGL driver keeps threads for that
// display (a software rasterizer's workers, its shader cache's writer) until
// then; left running, they are still there while the process ends, when the
// leak checker stops every thread to scan their memory. The libraries the
// display brought in stay loaded, so that what they still hold is named by
// the library it comes from.
void QuitVideoAtExit() {
    if (!g_ready || getpid() != g_programPid) return;
    if (!g_natives.empty() || platform::OpenGLContextsOpen() > 0) return;
    g_ready = false;
    dl_iterate_phdr(&KeepLoaded, nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
}  // namespace

bool NoDisplayFound() { return g_noDisplay; }

bool VideoReady() {
    if (platform::IsHeadless()) return false;
    if (!g_tried) {
        g_tried = true;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "SDL video could not start: %s\n", SDL_GetError());
            std::fprintf(stderr, "%s", kNoDisplay);
            g_noDisplay = true;
        } else if (!ShowsWindows(SDL_GetCurrentVideoDriver())) {
            // Without a desktop SDL falls back to drivers that show nothing:
            // a program would then run unseen, for ever.
            std::fprintf(stderr, "%s", kNoDisplay);
            g_noDisplay = true;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        } else {
            g_ready = true;
            g_programPid = getpid();
            std::atexit(&QuitVideoAtExit);
            if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) WatchX11Connection(&DisplayLost);
            // Typed text comes from the desktop's text input, in its layout.
            SDL_StartTextInput();
            const SDL_Keymod mods = SDL_GetModState();
            SetToggleKeys(mods & KMOD_CAPS, mods & KMOD_NUM, false);
        }
    }
    return g_ready;
}

void* CreateNativeWindow(Window& w) {
    if (!VideoReady()) return nullptr;
    const RECT c = ClientRectOnScreen(w);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (platform::ProbeOpenGL().available) flags |= SDL_WINDOW_OPENGL;
    if ((w.style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    if (w.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* sdl = SDL_CreateWindow(platform::Cp1252ToUtf8(w.text).c_str(), c.left, c.top,
                                       std::max(1, int(c.right - c.left)), std::max(1, int(c.bottom - c.top)), flags);
    if (!sdl) {
        std::fprintf(stderr, "SDL window could not be created: %s\n", SDL_GetError());
        return nullptr;
    }
    w.native = sdl;
    g_natives[sdl] = NativeData();
    SetNativeIcon(w);
    return sdl;
}

void DestroyNativeWindow(Window& w) {
    SDL_Window* sdl = Native(w);
    if (!sdl) return;
    auto it = g_natives.find(sdl);
    if (it != g_natives.end()) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        if (it->second.renderer) SDL_DestroyRenderer(it->second.renderer);
        g_natives.erase(it);
    }
    SDL_DestroyWindow(sdl);
    w.native = nullptr;
}

void SyncGeometry(Window& w) {
    SDL_Window* sdl = Native(w);
    if (!sdl) return;
    if (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(sdl, 0);
    if (Screen().fullScreenWindow == w.handle) {
        // Full screen is a borderless window over the whole display, on top;
        // the desktop keeps its own mode and the picture is scaled into it.
        SDL_Rect bounds{0, 0, 0, 0};
        const int display = std::max(0, SDL_GetWindowDisplayIndex(sdl));
        if (SDL_GetDisplayBounds(display, &bounds) != 0) DesktopSize(&bounds.w, &bounds.h);
        SDL_SetWindowBordered(sdl, SDL_FALSE);
        SDL_SetWindowResizable(sdl, SDL_FALSE);
        SDL_SetWindowPosition(sdl, bounds.x, bounds.y);
        SDL_SetWindowSize(sdl, std::max(1, bounds.w), std::max(1, bounds.h));
        SDL_SetWindowAlwaysOnTop(sdl, SDL_TRUE);
        SDL_RaiseWindow(sdl);
        return;
    }
    SDL_SetWindowBordered(sdl, (w.style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(sdl, (w.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    const RECT c = ClientRectOnScreen(w);
    SDL_SetWindowSize(sdl, std::max(1, int(c.right - c.left)), std::max(1, int(c.bottom - c.top)));
    SDL_SetWindowPosition(sdl, c.left, c.top);
    SDL_SetWindowAlwaysOnTop(sdl, (w.exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
}

void ShowNative(Window& w, bool show) {
    SDL_Window* sdl = Native(w);
    if (!sdl) return;
    if (show) {
        SDL_ShowWindow(sdl);
        SDL_RaiseWindow(sdl);
    } else {
        SDL_HideWindow(sdl);
    }
}

void MinimizeNative(Window& w) {
    if (SDL_Window* sdl = Native(w)) SDL_MinimizeWindow(sdl);
}

void RestoreNative(Window& w) {
    if (SDL_Window* sdl = Native(w)) SDL_RestoreWindow(sdl);
}

void SetNativeTitle(Window& w) {
    if (SDL_Window* sdl = Native(w)) SDL_SetWindowTitle(sdl, platform::Cp1252ToUtf8(w.text).c_str());
}

// Where the picture goes in a drawable of ow x oh: letterboxed in the client
// area, which in full screen is the mode's area scaled onto the display.
Box PictureBox(const Window& w, int ow, int oh) {
    Box area{0, 0, ow, oh};
    if (Screen().fullScreenWindow == w.handle) {
        const Box screen = Letterbox(Screen().modeWidth, Screen().modeHeight, ow, oh);
        const RECT c = ClientRectOnScreen(w);
        auto mapX = [&](LONG v) { return screen.x + int(int64_t(v) * screen.w / Screen().modeWidth); };
        auto mapY = [&](LONG v) { return screen.y + int(int64_t(v) * screen.h / Screen().modeHeight); };
        area = Box{mapX(c.left), mapY(c.top), mapX(c.right) - mapX(c.left), mapY(c.bottom) - mapY(c.top)};
    }
    const Box b = Letterbox(w.pictureWidth, w.pictureHeight, area.w, area.h);
    return Box{area.x + b.x, area.y + b.y, b.w, b.h};
}

void PresentNative(Window& w) {
    SDL_Window* sdl = Native(w);
    if (!sdl || w.picture.empty()) return;
    NativeData& nd = g_natives[sdl];
    if (!nd.renderer) {
        nd.renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_ACCELERATED);
        if (!nd.renderer) nd.renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_SOFTWARE);
        if (!nd.renderer) {
            std::fprintf(stderr, "SDL renderer could not be created: %s\n", SDL_GetError());
            return;
        }
    }
    if (!nd.texture || nd.textureWidth != w.pictureWidth || nd.textureHeight != w.pictureHeight) {
        if (nd.texture) SDL_DestroyTexture(nd.texture);
        nd.texture = SDL_CreateTexture(nd.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       w.pictureWidth, w.pictureHeight);
        nd.textureWidth = w.pictureWidth;
        nd.textureHeight = w.pictureHeight;
        if (!nd.texture) return;
    }
    SDL_UpdateTexture(nd.texture, nullptr, w.picture.data(), w.pictureWidth * 4);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(nd.renderer, &ow, &oh);
    const Box b = PictureBox(w, ow, oh);
    const SDL_Rect dst{b.x, b.y, b.w, b.h};
    SDL_SetRenderDrawColor(nd.renderer, 0, 0, 0, 255);
    SDL_RenderClear(nd.renderer);
    SDL_RenderCopy(nd.renderer, nd.texture, nullptr, &dst);
    SDL_RenderPresent(nd.renderer);
}

void PumpEvents() {
    // Events posted by a test go first, through the same translation.
    auto& posted = HeadlessEvents();
    while (!posted.empty()) {
        const platform::headless::Event e = posted.front();
        posted.pop_front();
        TranslateDesktopEvent(e);
    }
    // A termination signal closes the window as its close button does.
    if (TakeCloseSignal()) {
        platform::headless::Event close;
        close.type = platform::headless::Event::Close;
        close.time = platform::ClockMs();
        TranslateDesktopEvent(close);
    }
    if (platform::IsHeadless() || !g_ready) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) Translate(ev);
}

void WaitEvents(int milliseconds) {
    if (platform::IsHeadless() || !g_ready) return;
    SDL_WaitEventTimeout(nullptr, milliseconds);
}

void WarpMouse(int x, int y) {
    if (platform::IsHeadless() || !g_ready) return;
    SDL_WarpMouseGlobal(x, y);
}

bool MouseFocusIsOurs(HWND hwnd) {
    if (platform::IsHeadless() || !g_ready) return true;
    Window* w = FindWindowRecord(hwnd);
    return w && w->native && SDL_GetMouseFocus() == Native(*w);
}

void CaptureMouse(bool capture) {
    if (platform::IsHeadless() || !g_ready) return;
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void ApplyCursor(HCURSOR cursor, bool visible) {
    if (platform::IsHeadless() || !g_ready) return;
    CursorImage* image = FindCursor(cursor);
    if (!visible || !image) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    if (!image->native) {
        // A cursor with pixels (the program's own, its arrow and hand
        // included) is a colour cursor with its hot spot; a system cursor
        // without them is the desktop's.
        if (!image->argb.empty()) {
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image->argb.data(), image->width, image->height,
                                                                      32, image->width * 4, SDL_PIXELFORMAT_ARGB8888);
            if (surface) {
                image->native = SDL_CreateColorCursor(surface, image->hotX, image->hotY);
                SDL_FreeSurface(surface);
            }
        }
        if (!image->native && image->systemId)
            image->native = SDL_CreateSystemCursor(SystemCursorFor(image->systemId));
    }
    if (image->native) SDL_SetCursor(static_cast<SDL_Cursor*>(image->native));
    SDL_ShowCursor(SDL_ENABLE);
}

void SetNativeIcon(Window& w) {
    SDL_Window* sdl = Native(w);
    const CursorImage* image = w.cls ? FindCursor(w.cls->icon) : nullptr;
    if (!sdl || !image || image->argb.empty()) return;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image->argb.data()), image->width, image->height, 32,
                                           image->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(sdl, surface);
    SDL_FreeSurface(surface);
}

void FreeCursor(CursorImage& image) {
    if (image.native && g_ready) SDL_FreeCursor(static_cast<SDL_Cursor*>(image.native));
    image.native = nullptr;
}

int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type, int defaultAnswer,
                   bool* shown) {
    *shown = false;
    if (!VideoReady()) return defaultAnswer;
    static const int kSets[6][3] = {
        {IDOK, 0, 0},           {IDOK, IDCANCEL, 0},  {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0},    {IDRETRY, IDCANCEL, 0},
    };
    static const char* kNames[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
    const UINT set = (type & 0xF) < 6 ? (type & 0xF) : 0;
    std::vector<SDL_MessageBoxButtonData> buttons;
    int escapeAnswer = 0;
    for (int id : kSets[set]) {
        if (!id) continue;
        SDL_MessageBoxButtonData b{0, id, kNames[id]};
        if (id == defaultAnswer) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (id == IDCANCEL || (set == 0 && id == IDOK)) {
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            escapeAnswer = id;
        }
        buttons.push_back(b);
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (type & 0xF0) {
        case MB_ICONHAND: flags = SDL_MESSAGEBOX_ERROR; break;
        case MB_ICONEXCLAMATION: flags = SDL_MESSAGEBOX_WARNING; break;
        default: break;
    }
    // The desktop's box does not wrap its text: lines are broken to fit the
    // display, at a width per character no glyph of its font exceeds.
    int desktopWidth = 0, desktopHeight = 0;
    DesktopSize(&desktopWidth, &desktopHeight);
    const std::string utf8Text = platform::Cp1252ToUtf8(WrapText(text, MessageBoxColumns(desktopWidth)));
    const std::string utf8Caption = platform::Cp1252ToUtf8(caption);
    Window* w = FindWindowRecord(owner);
    SDL_MessageBoxData data{flags, w ? Native(*w) : nullptr, utf8Caption.c_str(), utf8Text.c_str(),
                            int(buttons.size()), buttons.data(), nullptr};
    // A termination signal closes the box as its close button does; one that
    // came before it keeps it from opening at all.
    const int closed = escapeAnswer ? escapeAnswer : defaultAnswer;
    int pressed = -1;
    MessageBoxStarting();
    const bool failed = CloseSignalPending() || SDL_ShowMessageBox(&data, &pressed) != 0;
    if (MessageBoxEnded()) {
        *shown = true;
        return closed;
    }
    if (failed) return defaultAnswer;
    *shown = true;
    if (pressed < 0) return closed;
    return pressed;
}

bool GetClipboardText(std::string* text) {
    if (!VideoReady()) return false;
    if (!SDL_HasClipboardText()) {
        text->clear();
        return true;
    }
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return false;
    *text = utf8;
    SDL_free(utf8);
    return true;
}

bool SetClipboardText(const std::string& text) { return VideoReady() && SDL_SetClipboardText(text.c_str()) == 0; }

void DesktopSize(int* width, int* height) {
    SDL_DisplayMode mode;
    if (VideoReady() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
    }
}

bool NativeSize(const Window& w, int* width, int* height) {
    SDL_Window* sdl = Native(w);
    if (!sdl) return false;
    SDL_GetWindowSize(sdl, width, height);
    return true;
}

bool NativePosition(const Window& w, int* x, int* y) {
    SDL_Window* sdl = Native(w);
    if (!sdl) return false;
    SDL_GetWindowPosition(sdl, x, y);
    return true;
}

void DisplayModes(std::vector<platform::DisplayMode>* modes) {
    modes->clear();
    if (!VideoReady()) return;
    const int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
        platform::DisplayMode mode{m.w, m.h, m.refresh_rate ? m.refresh_rate : 60};
        const bool seen = std::any_of(modes->begin(), modes->end(), [&](const platform::DisplayMode& o) {
            return o.width == mode.width && o.height == mode.height && o.refreshRate == mode.refreshRate;
        });
        if (!seen) modes->push_back(mode);
    }
    std::sort(modes->begin(), modes->end(), [](const platform::DisplayMode& a, const platform::DisplayMode& b) {
        if (a.width != b.width) return a.width < b.width;
        if (a.height != b.height) return a.height < b.height;
        return a.refreshRate < b.refreshRate;
    });
}

bool DesktopMode(platform::DisplayMode* mode) {
    SDL_DisplayMode m;
    if (!VideoReady() || SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
    *mode = platform::DisplayMode{m.w, m.h, m.refresh_rate ? m.refresh_rate : 60};
    return true;
}

void ResetBackend() {
    if (g_ready) SDL_CaptureMouse(SDL_FALSE);
}

}  // namespace backend
}  // namespace win32

namespace platform {

bool NoDisplayFound() { return win32::backend::NoDisplayFound(); }

void SetDisplayLostHandler(void (*handler)()) { win32::backend::g_onLost = handler; }

void* NativeWindow(HWND hwnd) {
    win32::Window* w = win32::FindWindowRecord(hwnd);
    return w ? w->native : nullptr;
}

void PictureRect(HWND hwnd, int width, int height, int outW, int outH, int* x, int* y, int* w, int* h) {
    *x = 0;
    *y = 0;
    *w = outW;
    *h = outH;
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (!window) return;
    win32::SetPictureSize(*window, width, height);
    const win32::Box b = win32::backend::PictureBox(*window, outW, outH);
    *x = b.x;
    *y = b.y;
    *w = b.w;
    *h = b.h;
}

}  // namespace platform
