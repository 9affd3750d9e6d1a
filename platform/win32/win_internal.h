// Internals shared by the source files of the Windows API stand-in.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "headless.h"
#include "platform_internal.h"

namespace win32 {

// ---------------------------------------------------------------------------
// Kernel handles: files, searches, mutexes, processes, memory blocks.
// ---------------------------------------------------------------------------
struct KernelObject {
    enum Kind { File, Find, Mutex, Process, Thread, Memory };
    explicit KernelObject(Kind k) : kind(k) {}
    virtual ~KernelObject() = default;
    Kind kind;
};

HANDLE AddKernelObject(std::shared_ptr<KernelObject> object);
// The object behind a handle when it is of the given kind, else null (and
// ERROR_INVALID_HANDLE).
std::shared_ptr<KernelObject> GetKernelObject(HANDLE handle, KernelObject::Kind kind);
bool CloseKernelObject(HANDLE handle);

// errno to a Windows error code.
DWORD ErrorFromErrno(int err);

// Copies text into a caller's buffer the way the "A" functions do: the length
// without the zero when it fits, else the size needed with the zero (and
// nothing written but the zero when size allows).
DWORD CopyOutString(const std::string& text, LPSTR buffer, DWORD size);

// The path a file function opens: platform::ResolvePath of the name.
std::string OpenPath(LPCSTR name);

// ---------------------------------------------------------------------------
// Windows, messages and input
// ---------------------------------------------------------------------------
struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    int windows = 0;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};  // the window rectangle in screen coordinates
    HWND parent = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    std::string text;
    bool invalid = false;
    bool eraseBackground = false;
    bool destroying = false;
    // The picture shown in the client area: the last presented frame, or what
    // FillRect painted, over black. Empty, or pictureWidth x pictureHeight
    // pixels (SetPictureSize keeps the two together).
    std::vector<uint32_t> picture;
    int pictureWidth = 0;
    int pictureHeight = 0;
    void* native = nullptr;  // the backend's window (SDL_Window*)
};

Window* FindWindowRecord(HWND hwnd);
// The size of the pictures the window shows (a device's back buffer, or the
// client area that FillRect paints). A new size drops the picture of the old.
void SetPictureSize(Window& w, int width, int height);
// Every window, oldest first.
std::vector<Window*> AllWindows();
bool IsTopLevel(const Window& w);
// The client rectangle in screen coordinates.
RECT ClientRectOnScreen(const Window& w);
// Insets of the frame around the client area for a style.
RECT FrameInsets(DWORD style, DWORD exStyle, bool child);

// The screen of this stand-in: the desktop in windowed mode, the game's display
// mode in exclusive full screen.
struct ScreenState {
    int desktopWidth = 1280;
    int desktopHeight = 1024;
    HWND fullScreenWindow = nullptr;
    int modeWidth = 0;  // the full-screen display mode
    int modeHeight = 0;
    bool implicit = false;  // taken from the window's placement, not said by the device
};
ScreenState& Screen();
int ScreenWidth();
int ScreenHeight();
// The desktop's size in pixels.
void DesktopDims(int* width, int* height);
// The size the full-screen window has on the desktop, and where its top left
// corner is (0, 0 headless).
void FullScreenArea(int* width, int* height);
POINT FullScreenOrigin();

// Letterboxing: where a picture of pw x ph lands, scaled to fit and centred,
// in an area of aw x ah.
struct Box {
    int x, y, w, h;
};
Box Letterbox(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);
// Full screen: desktop pixels to screen (game) pixels and back, clamped to
// the screen.
POINT DesktopToScreen(int x, int y);
POINT ScreenToDesktop(int x, int y);

// The message queue.
// desktop: for a mouse message in a window's client area, where on the
// desktop the pointer was. Its position in the window is then worked out when
// the message is retrieved, in the window's placement of that moment, as the
// desktop does: a message that waited while the window moved or went full
// screen is not read in the placement it left.
void PostInternal(const MSG& msg, const POINT* desktop = nullptr);
// The desktop's text typed by the key press whose key-down message was posted
// last: when that message is still waiting at the end of the queue for
// target and keyTypes accepts it, the text (one or two Windows-1252 bytes)
// goes with it and is what ToAscii gives for the key once the message is
// retrieved; true then. False otherwise: the text is then posted as WM_CHAR.
bool AttachTypedText(HWND target, const std::string& text, bool (*keyTypes)(const MSG& keyDown));
// Runs the action when the program next retrieves messages, in queue order
// (the desktop's activation, size and paint notifications).
void QueueAction(std::function<void()> action);
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The desktop minimised or restored a window.
void DesktopMinimized(HWND hwnd);
void DesktopRestored(HWND hwnd);
void DesktopResized(HWND hwnd, int width, int height);
// The desktop (its window manager, or the player dragging the caption) put the
// window's client area at x, y.
void DesktopMoved(HWND hwnd, int x, int y);

// Cursors.
struct CursorImage {
    int systemId = 0;    // IDC_* number of a system cursor, else 0
    int resourceId = 0;  // number of a cursor or icon resource of the program, else 0
    bool icon = false;   // an icon (LoadIconA), not a cursor
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint32_t> argb;  // width * height pixels, A8R8G8B8; empty: the desktop's own system cursor
    void* native = nullptr;      // the backend's cursor
};
CursorImage* FindCursor(HCURSOR cursor);

// Activation and focus.
void ActivateWindow(HWND hwnd);
void DeactivateApp();
HWND ActiveWindow();
HWND FocusWindow();

// Desktop events (from SDL or posted by tests) into messages.
void TranslateDesktopEvent(const platform::headless::Event& event);
// Current cursor position on the desktop, in desktop pixels, as the window's
// mouse events and SetCursorPos left it.
POINT DesktopCursor();
void SetDesktopCursorState(int x, int y);
// The mouse message that moving the cursor to a screen point makes.
void QueueMouseMoveAt(POINT screenPoint);
// Key state kept by retrieved messages (GetKeyState) and by arriving input
// (GetAsyncKeyState).
void UpdateSyncKeyState(const MSG& msg);
// A key-down message was retrieved, with the text the key typed on the
// desktop's layout (empty when it typed none).
void NoteKeyTyped(const MSG& msg, const std::string& typed);
void ResetInputState();
// The toggle keys' state as the desktop has it when input starts.
void SetToggleKeys(bool caps, bool num, bool scroll);
void ApplyCursor();

// Called before a mouse message is handed to the program: WM_NCHITTEST and WM_SETCURSOR.
void BeforeMouseMessage(const MSG& msg);

// Keyboard tables (key positions as on a US keyboard).
struct KeyInfo {
    int vk;
    int scan;
    bool extended;
};
// The key of an SDL scancode with the Num Lock state; vk 0 when unknown.
KeyInfo KeyFromScancode(int scancode, bool numLock);

// Headless records.
std::vector<platform::headless::MessageBoxRecord>& MessageBoxRecords();
std::vector<platform::headless::LaunchRecord>& LaunchRecords();
std::deque<platform::headless::Event>& HeadlessEvents();

// A child process nobody waits for: collected when it has ended.
void ReapLater(int pid);

// SPI_SETDESKWALLPAPER.
BOOL SetDesktopWallpaper(LPCSTR file);
// Headless output of the settings tools, by program name.
void SetToolOutput(const std::string& program, const std::string& output);
void ResetToolOutput();

// SIGINT, SIGTERM and SIGHUP become close requests of the program's window
// (one it was started to ignore stays ignored): installed when the first
// top-level window is made. Signals that come while
// a request waits to be taken are that request, unless it has waited untaken
// for seconds (the program no longer pumps its messages): such a signal ends
// the program. TakeCloseSignal is true when a request came since it was last
// asked.
void InstallCloseSignals();
bool TakeCloseSignal();
// The milliseconds by which a waiting request is judged: the monotonic clock,
// or the given one (a test's; null: the monotonic clock again).
using CloseSignalClock = long long (*)();
void SetCloseSignalClock(CloseSignalClock clock);
// Whether a termination signal arrived that the message loop has not taken.
bool CloseSignalPending();
// Around a desktop message box that the backend shows from a forked child:
// that child ends with the program, and a termination signal closes it.
// MessageBoxEnded is true when a termination signal asked it to close.
void MessageBoxStarting();
bool MessageBoxEnded();
// The text with line breaks put in at blanks so that no line is longer than
// columns characters (a word longer than a line is cut); 0: as it is.
std::string WrapText(const std::string& text, size_t columns);
// How many characters a line of a desktop message box may hold so that the
// box fits a display of that width in pixels (never fewer than 20); 0 (no
// wrapping) when the width is not known.
size_t MessageBoxColumns(int displayWidth);

void ResetWindows();
void ResetRegistry();
void ResetClipboard();
void ResetProcesses();

// ---------------------------------------------------------------------------
// The SDL backend. Every function does nothing headless.
// ---------------------------------------------------------------------------
namespace backend {
// Initialises SDL's video (once); false when headless or when it fails.
bool VideoReady();
// Whether VideoReady found no desktop to show windows on (and said so).
bool NoDisplayFound();
// Has lost called, never to return, when the connection to the X server that
// SDL's X11 driver opened breaks; false when no Xlib is loaded.
bool WatchX11Connection(void (*lost)());
void* CreateNativeWindow(Window& w);
void DestroyNativeWindow(Window& w);
// Position, size, border, stacking and full-screen state from the record.
void SyncGeometry(Window& w);
void ShowNative(Window& w, bool show);
void MinimizeNative(Window& w);
void RestoreNative(Window& w);
void SetNativeTitle(Window& w);
void PresentNative(Window& w);
// Moves every desktop event waiting into the translation.
void PumpEvents();
// Waits up to the time for a desktop event.
void WaitEvents(int milliseconds);
void WarpMouse(int x, int y);
bool MouseFocusIsOurs(HWND hwnd);
void CaptureMouse(bool capture);
void ApplyCursor(HCURSOR cursor, bool visible);
void FreeCursor(CursorImage& image);
// The window's class icon becomes the native window's icon.
void SetNativeIcon(Window& w);
int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                   int defaultAnswer, bool* shown);
bool GetClipboardText(std::string* text);
bool SetClipboardText(const std::string& text);
void DesktopSize(int* width, int* height);
// The size of the window as the desktop made it; false without one.
bool NativeSize(const Window& w, int* width, int* height);
// Where the desktop has the window's client area; false without one.
bool NativePosition(const Window& w, int* x, int* y);
// The desktop's display modes, 32 bits per pixel, without repeats.
void DisplayModes(std::vector<platform::DisplayMode>* modes);
bool DesktopMode(platform::DisplayMode* mode);
void ResetBackend();
}  // namespace backend

}  // namespace win32
