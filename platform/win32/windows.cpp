// user32 and gdi32 stand-in: window classes, windows, placement, the message
// queue and its dispatch, the default window procedure, painting, system
// metrics and display settings; the platform seams for presenting frames and
// for exclusive full screen.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "clock.h"
#include "platform_internal.h"
#include "win_internal.h"

namespace win32 {

namespace {
// This stand-in's frame metrics (the desktop draws the real decorations).
const int kCaption = 22;
const int kFixedFrame = 3;
const int kSizeFrame = 4;
const int kBorder = 1;
const int kEdge = 2;
// AdjustWindowRectEx adds this above the frame when asked for a menu; FrameInsets never counts it,
// so a window's client area leaves no room for one.
const int kMenu = 20;

// An entry of the message queue: either an action (isAction), run when PeekMessageA reaches it, or
// a posted message with its extras.
struct QueueItem {
    bool isAction = false;
    MSG msg{};
    std::function<void()> action;
    std::string typed;  // key-down messages: the text the key typed
    // When set, PeekMessageA recomputes pt and lParam from desktop at retrieval, so the message
    // follows the window's placement at that moment.
    bool atDesktop = false;  // a mouse message placed when it is retrieved, from:
    POINT desktop{0, 0};     // the pointer's place on the desktop
};

// All window-manager state in one object, so ResetWindows can throw it away and start over.
struct State {
    std::map<std::string, std::shared_ptr<WindowClass>> classes;  // by lower-cased name
    // Each registered class takes the next atom from here; atoms are never given back, even by
    // UnregisterClassA.
    ATOM nextAtom = 0xC000;
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    // Window handles count up from here in steps of 0x10, so every handle is a multiple of 0x10
    // and oldest windows have the smallest handles, which keeps the map in creation order.
    uintptr_t nextWindow = 0x10010;
    std::deque<QueueItem> queue;
    bool quit = false;
    int quitCode = 0;
    HWND active = nullptr;
    HWND focus = nullptr;
    // Brushes made by CreateSolidBrush, by handle, holding the colour with its top byte cleared.
    std::map<uintptr_t, COLORREF> brushes;
    uintptr_t nextBrush = 0x7100;
};
// A pointer, not an object, because ResetWindows deletes it and puts a fresh State in its place.
State* g_state = new State;  // lives for the whole process

ScreenState g_screen;

// Null gives an empty string; each byte goes through unsigned char so bytes above 127 are not
// passed to tolower as negative values.
std::string Lower(const char* s) {
    std::string out = s ? s : "";
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// GetStockObject hands out this base plus the object's index (0 to 20); BrushColor paints only the
// indexes up to NULL_BRUSH.
const uintptr_t kStockBrush = 0x7000;
// An odd value, like a window's DC, which WindowOfDc therefore has to turn away by name.
const uintptr_t kScreenDC = 0x11;

// A window's DC is its handle plus one; since handles are multiples of 0x10, every such DC is odd.
// Example: window 0x10010 has DC 0x10011.
HDC DcOf(HWND hwnd) { return reinterpret_cast<HDC>(reinterpret_cast<uintptr_t>(hwnd) + 1); }
// Even values, the screen DC and DCs of windows that no longer exist all give null, so painting on
// them does nothing.
Window* WindowOfDc(HDC dc) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(dc);
    if (!(v & 1) || v == kScreenDC) return nullptr;
    return FindWindowRecord(reinterpret_cast<HWND>(v - 1));
}

// An integer atom (IS_INTRESOURCE) is looked for among the registered atoms one by one; a name is
// looked up lower-cased, so class names match without regard to case.
std::shared_ptr<WindowClass> FindClass(LPCSTR name) {
    if (!name) return nullptr;
    if (IS_INTRESOURCE(name)) {
        const ATOM atom = ATOM(reinterpret_cast<uintptr_t>(name));
        for (auto& entry : g_state->classes) {
            if (entry.second->atom == atom) return entry.second;
        }
        return nullptr;
    }
    auto it = g_state->classes.find(Lower(name));
    return it == g_state->classes.end() ? nullptr : it->second;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The chain starts at child itself, so a window counts as its own descendant; an unknown child
// gives false.
bool IsDescendant(HWND child, HWND ancestor) {
    for (Window* w = FindWindowRecord(child); w; w = FindWindowRecord(w->parent)) {
        if (w->handle == ancestor) return true;
    }
    return false;
}

// hwnd -1 selects only messages posted without a window, null selects every message, any other
// window selects it and its descendants; a range of 0 to 0 lets every message number through.
bool MessageMatches(const MSG& msg, HWND hwnd, UINT first, UINT last) {
    if (hwnd == reinterpret_cast<HWND>(intptr_t(-1))) {
        if (msg.hwnd) return false;
    } else if (hwnd && !IsDescendant(msg.hwnd, hwnd)) {
        return false;
    }
    if (first == 0 && last == 0) return true;
    return msg.message >= first && msg.message <= last;
}

bool IsMouseMessage(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }

// Each coordinate is cut to 16 bits; negative ones survive the round trip through GET_X_LPARAM and
// GET_Y_LPARAM.
LPARAM PointParam(int x, int y) { return MAKELPARAM(WORD(int16_t(x)), WORD(int16_t(y))); }

// Sets paint false for NULL_BRUSH and for handles it does not know, so the caller leaves the
// picture alone; stock brushes run from white to black.
COLORREF BrushColor(HBRUSH brush, bool* paint) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    *paint = true;
    if (v >= kStockBrush && v <= kStockBrush + NULL_BRUSH) {
        static const COLORREF stock[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                         RGB(64, 64, 64), RGB(0, 0, 0)};
        if (v - kStockBrush == NULL_BRUSH) {
            *paint = false;
            return 0;
        }
        return stock[v - kStockBrush];
    }
    auto it = g_state->brushes.find(v);
    if (it != g_state->brushes.end()) return it->second;
    // Small values stand for a system colour plus one, as a class background may give it: 6 is
    // white, every other one light grey.
    if (v > 0 && v <= 31) return v == 6 /* COLOR_WINDOW + 1 */ ? RGB(255, 255, 255) : RGB(192, 192, 192);
    *paint = false;
    return 0;
}

// A picture to paint on: the one shown, or black at the size of the pictures
// presented (at first the client area's).
void EnsurePicture(Window& w) {
    if (!w.picture.empty()) return;
    // Nothing presented yet: the client area's size, at least 1 x 1 so the picture is never empty.
    if (w.pictureWidth <= 0 || w.pictureHeight <= 0) {
        const RECT c = ClientRectOnScreen(w);
        w.pictureWidth = std::max(1, Width(c));
        w.pictureHeight = std::max(1, Height(c));
    }
    // Opaque black in A8R8G8B8.
    w.picture.assign(size_t(w.pictureWidth) * size_t(w.pictureHeight), 0xFF000000u);
}

// Only a hidden window hears WM_SHOWWINDOW and is marked for painting and erasing; a visible one
// is left as it is. Activation is for top-level windows only.
void SendShowAndActivate(Window& w, bool activate) {
    const bool wasVisible = w.style & WS_VISIBLE;
    if (!wasVisible) {
        // Sent before WS_VISIBLE is set, so the procedure still sees the window hidden.
        Send(w.handle, WM_SHOWWINDOW, TRUE, 0);
        w.style |= WS_VISIBLE;
        backend::ShowNative(w, true);
        w.invalid = true;
        w.eraseBackground = true;
    }
    if (activate && IsTopLevel(w)) ActivateWindow(w.handle);
}

// Does nothing for a window already minimised; an active window takes the whole application
// inactive before WM_SIZE reports the minimised state with a size of 0.
void Minimize(Window& w) {
    if (w.style & WS_MINIMIZE) return;
    w.style |= WS_MINIMIZE;
    backend::MinimizeNative(w);
    if (g_state->active == w.handle) DeactivateApp();
    Send(w.handle, WM_SIZE, SIZE_MINIMIZED, 0);
}

// WM_SIZE reports the client size again, and the window is marked so the next PeekMessageA hands
// out WM_PAINT.
void Restore(Window& w) {
    if (!(w.style & WS_MINIMIZE)) return;
    w.style &= ~WS_MINIMIZE;
    backend::RestoreNative(w);
    const RECT c = ClientRectOnScreen(w);
    Send(w.handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(c), Height(c)));
    w.invalid = true;
}

// Removes a window without sending any message: it gives up the full-screen claim, its native
// window, its count on the class and its queued messages; queued actions stay.
void DestroyRecord(HWND hwnd) {
    auto it = g_state->windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == g_state->windows.end()) return;
    Window& w = *it->second;
    if (g_screen.fullScreenWindow == hwnd) g_screen.fullScreenWindow = nullptr;
    backend::DestroyNativeWindow(w);
    if (w.cls) --w.cls->windows;
    // Messages still queued for the window go with it.
    auto& q = g_state->queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const QueueItem& item) { return !item.isAction && item.msg.hwnd == hwnd; }),
            q.end());
    g_state->windows.erase(it);
}
}  // namespace

// ---------------------------------------------------------------------------
// Internals shared with the other files
// ---------------------------------------------------------------------------
Window* FindWindowRecord(HWND hwnd) {
    auto it = g_state->windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == g_state->windows.end() ? nullptr : it->second.get();
}

// The map is ordered by handle and handles only grow, hence oldest first.
std::vector<Window*> AllWindows() {
    std::vector<Window*> all;
    for (auto& entry : g_state->windows) all.push_back(entry.second.get());
    return all;
}

bool IsTopLevel(const Window& w) { return !(w.style & WS_CHILD); }

// The edge is the first of the size frame (4), the dialog frame (3) and the border (1) that the
// style has, plus 2 for a client edge. WS_CAPTION shares bits with WS_BORDER and WS_DLGFRAME, so
// the caption is added only when all its bits are set: WS_CAPTION alone gives 3 on each side and
// 25 on top.
RECT FrameInsets(DWORD style, DWORD exStyle, bool /*child*/) {
    int edge = 0;
    if (style & WS_THICKFRAME) edge = kSizeFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) edge = kFixedFrame;
    else if (style & WS_BORDER) edge = kBorder;
    if (exStyle & WS_EX_CLIENTEDGE) edge += kEdge;
    RECT r{edge, edge, edge, edge};
    if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaption;
    return r;
}

void SetPictureSize(Window& w, int width, int height) {
    // The same size keeps the picture, so frames presented again and again at one size do not
    // clear it.
    if (width == w.pictureWidth && height == w.pictureHeight) return;
    w.pictureWidth = width;
    w.pictureHeight = height;
    // A picture of the old size is no picture of the new one.
    w.picture.clear();
}

// Example: a window at 0, 0, 640, 480 with insets of 4, 26, 4, 4 has its client area at 4, 26,
// 636, 476, 632 x 450. A window smaller than its frame gets an empty client area rather than a
// reversed one.
RECT ClientRectOnScreen(const Window& w) {
    const RECT in = FrameInsets(w.style, w.exStyle, w.style & WS_CHILD);
    RECT c{w.rect.left + in.left, w.rect.top + in.top, w.rect.right - in.right, w.rect.bottom - in.bottom};
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

ScreenState& Screen() { return g_screen; }

// The backend's desktop size when it gives a positive one; otherwise, and always headless, the
// stored 1280 x 1024.
void DesktopDims(int* width, int* height) {
    *width = g_screen.desktopWidth;
    *height = g_screen.desktopHeight;
    if (!platform::IsHeadless()) {
        int w = 0, h = 0;
        backend::DesktopSize(&w, &h);
        if (w > 0 && h > 0) {
            *width = w;
            *height = h;
        }
    }
}

// In full screen the display mode, so GetSystemMetrics and the desktop window report the game's
// resolution, not the desktop's.
int ScreenWidth() {
    if (g_screen.fullScreenWindow) return g_screen.modeWidth;
    int w, h;
    DesktopDims(&w, &h);
    return w;
}

int ScreenHeight() {
    if (g_screen.fullScreenWindow) return g_screen.modeHeight;
    int w, h;
    DesktopDims(&w, &h);
    return h;
}

// The desktop's size unless the full-screen window has a native size of its own.
void FullScreenArea(int* width, int* height) {
    DesktopDims(width, height);
    Window* w = FindWindowRecord(g_screen.fullScreenWindow);
    int nw = 0, nh = 0;
    if (w && backend::NativeSize(*w, &nw, &nh) && nw > 0 && nh > 0) {
        *width = nw;
        *height = nh;
    }
}

POINT FullScreenOrigin() {
    POINT origin{0, 0};
    Window* w = FindWindowRecord(g_screen.fullScreenWindow);
    int x = 0, y = 0;
    if (w && backend::NativePosition(*w, &x, &y)) origin = POINT{x, y};
    return origin;
}

// The aspects are compared by cross-multiplying in 64 bits. Example: 640 x 480 in 1920 x 1080:
// 1920*480 is more than 1080*640, so the height fills (1080) and the width is (640*1080 + 240) /
// 480 = 1440, placed at x 240, y 0. Any size not positive gives the whole area.
Box Letterbox(int pw, int ph, int aw, int ah) {
    if (pw <= 0 || ph <= 0 || aw <= 0 || ah <= 0) return Box{0, 0, std::max(aw, 0), std::max(ah, 0)};
    Box b;
    if (int64_t(aw) * ph <= int64_t(ah) * pw) {
        b.w = aw;
        b.h = int((int64_t(ph) * aw + pw / 2) / pw);
    } else {
        b.h = ah;
        b.w = int((int64_t(pw) * ah + ph / 2) / ph);
    }
    b.x = (aw - b.w) / 2;
    b.y = (ah - b.h) / 2;
    return b;
}

namespace {
// Where the full-screen picture lies on the desktop: letterboxed in the
// full-screen window, wherever on the desktop (on whichever display) that is.
Box FullScreenBox() {
    int aw, ah;
    FullScreenArea(&aw, &ah);
    Box b = Letterbox(g_screen.modeWidth, g_screen.modeHeight, aw, ah);
    const POINT origin = FullScreenOrigin();
    // Letterbox places the box in the window; the window's origin makes it desktop coordinates.
    b.x += origin.x;
    b.y += origin.y;
    return b;
}
}  // namespace

// Each axis maps with (2*rel + 1) * mode / (2*size). Example: box at x 240, 1440 wide, mode 640:
// desktop x 240 gives 0, x 1679 gives 2879*640/2880 = 639, and x 100 in the left bar clamps to 0.
POINT DesktopToScreen(int x, int y) {
    const int mw = g_screen.modeWidth, mh = g_screen.modeHeight;
    const Box b = FullScreenBox();
    POINT p{0, 0};
    // No area to map into: every point is the origin.
    if (b.w <= 0 || b.h <= 0) return p;
    // The game pixel under the centre of the desktop pixel; the bars clamp to the edge.
    auto map = [](int v, int origin, int size, int mode) {
        const int64_t rel = int64_t(v) - origin;
        if (rel < 0) return 0;
        return int(std::min<int64_t>((2 * rel + 1) * mode / (2 * int64_t(size)), mode - 1));
    };
    p.x = map(x, b.x, b.w, mw);
    p.y = map(y, b.y, b.h, mh);
    return p;
}

// The desktop pixel under the centre of a game pixel. Example with the box above: game x 0 gives
// 240 + 1440/1280 = 241, and DesktopToScreen turns 241 back into 0; points outside the mode are
// clamped first.
POINT ScreenToDesktop(int x, int y) {
    const int mw = g_screen.modeWidth, mh = g_screen.modeHeight;
    const Box b = FullScreenBox();
    POINT p{0, 0};
    // Not in full screen (no mode): the origin.
    if (mw <= 0 || mh <= 0) return p;
    x = std::clamp(x, 0, mw - 1);
    y = std::clamp(y, 0, mh - 1);
    p.x = b.x + int((int64_t(2 * x + 1) * b.w) / (2 * mw));
    p.y = b.y + int((int64_t(2 * y + 1) * b.h) / (2 * mh));
    return p;
}

// Only the last queued item is merged with, and only a move for the same window, so a click
// between two moves keeps both in order.
void PostInternal(const MSG& msg, const POINT* desktop) {
    auto& q = g_state->queue;
    // Mouse moves are merged: a newer move replaces one still waiting at the end.
    if (msg.message == WM_MOUSEMOVE && !q.empty() && !q.back().isAction && q.back().msg.message == WM_MOUSEMOVE &&
        q.back().msg.hwnd == msg.hwnd) {
        q.back().msg = msg;
        q.back().atDesktop = desktop != nullptr;
        if (desktop) q.back().desktop = *desktop;
        return;
    }
    QueueItem item;
    item.msg = msg;
    item.atDesktop = desktop != nullptr;
    if (desktop) item.desktop = *desktop;
    q.push_back(item);
}

namespace {
// A mouse message as its window's placement now gives it: the point on the
// screen (in full screen, the picture's pixels) and in the client area.
void PlaceMouseMessage(MSG* msg, POINT desktop) {
    Window* w = FindWindowRecord(msg->hwnd);
    if (!w) return;
    const POINT screen = g_screen.fullScreenWindow ? DesktopToScreen(desktop.x, desktop.y) : desktop;
    const RECT c = ClientRectOnScreen(*w);
    msg->pt = screen;
    // Client coordinates, cut to 16 bits each like PointParam.
    msg->lParam = MAKELPARAM(WORD(int16_t(screen.x - c.left)), WORD(int16_t(screen.y - c.top)));
}

// Desktop input that came before the window's placement changes is read in
// the placement it came in: it is taken into the queue first.
void TakeDesktopInput() { backend::PumpEvents(); }
}  // namespace

// Gives up when the text is empty or longer than two bytes, when the last item is an action,
// another window's, already has text, or is no key-down, and when keyTypes refuses it.
bool AttachTypedText(HWND target, const std::string& text, bool (*keyTypes)(const MSG& keyDown)) {
    auto& q = g_state->queue;
    if (text.empty() || text.size() > 2 || q.empty()) return false;
    QueueItem& last = q.back();
    if (last.isAction || last.msg.hwnd != target || !last.typed.empty() ||
        (last.msg.message != WM_KEYDOWN && last.msg.message != WM_SYSKEYDOWN) || !keyTypes(last.msg)) {
        return false;
    }
    last.typed = text;
    return true;
}

// Actions share the queue with messages, so they run in order with the messages posted before and
// after them.
void QueueAction(std::function<void()> action) {
    QueueItem item;
    item.isAction = true;
    item.action = std::move(action);
    g_state->queue.push_back(std::move(item));
}

// Synchronous: the window's procedure runs before this returns; an unknown window gives 0.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return SendMessageA(hwnd, msg, wParam, lParam); }

HWND ActiveWindow() { return g_state->active; }
HWND FocusWindow() { return g_state->focus; }

// Order: the old window hears WA_INACTIVE naming the new one, or, when none was active, every
// top-level window hears WM_ACTIVATEAPP TRUE; then the new window hears WA_ACTIVE (high word 1
// when minimised) and gets the focus unless minimised.
void ActivateWindow(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || !IsTopLevel(*w) || g_state->active == hwnd) return;
    const HWND old = g_state->active;
    if (old) {
        // Cleared while the old window is told, so its procedure finds no active window.
        g_state->active = nullptr;
        Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    } else {
        // The application becomes active: every top-level window hears it.
        for (Window* other : AllWindows()) {
            if (IsTopLevel(*other)) Send(other->handle, WM_ACTIVATEAPP, TRUE, 0);
        }
    }
    // The procedures run above may have destroyed the window.
    if (!FindWindowRecord(hwnd)) return;
    g_state->active = hwnd;
    const bool minimized = FindWindowRecord(hwnd)->style & WS_MINIMIZE;
    Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
    // A WM_ACTIVATE handler may have activated another window; the focus goes here only if this
    // one is still active.
    if (g_state->active == hwnd && !minimized) SetFocus(hwnd);
}

// The active window hears WA_INACTIVE with no successor, every top-level window WM_ACTIVATEAPP
// FALSE, and the focus window WM_KILLFOCUS after the focus has been cleared.
void DeactivateApp() {
    const HWND old = g_state->active;
    if (!old) return;
    g_state->active = nullptr;
    Window* w = FindWindowRecord(old);
    const bool minimized = w && (w->style & WS_MINIMIZE);
    Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimized ? 1 : 0), 0);
    for (Window* other : AllWindows()) {
        if (IsTopLevel(*other)) Send(other->handle, WM_ACTIVATEAPP, FALSE, 0);
    }
    if (g_state->focus) {
        const HWND focus = g_state->focus;
        g_state->focus = nullptr;
        Send(focus, WM_KILLFOCUS, 0, 0);
    }
}

void DesktopMinimized(HWND hwnd) {
    if (Window* w = FindWindowRecord(hwnd)) Minimize(*w);
}

// Only a window that is minimised in the record is restored, so a repeated notice from the desktop
// sends nothing.
void DesktopRestored(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || !(w->style & WS_MINIMIZE)) return;
    Restore(*w);
    // The window was activated while still minimised: now it is active for real.
    if (g_state->active == hwnd && FindWindowRecord(hwnd)) {
        Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        SetFocus(hwnd);
    }
}

// The full-screen window and minimised windows keep their record. The window rectangle grows by
// the client's difference, keeping the frame: a 632 x 450 client resized to 800 x 600 adds 168 to
// right and 150 to bottom.
void DesktopResized(HWND hwnd, int width, int height) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || g_screen.fullScreenWindow == hwnd || (w->style & WS_MINIMIZE)) return;
    const RECT c = ClientRectOnScreen(*w);
    if (Width(c) == width && Height(c) == height) return;
    w->rect.right += width - Width(c);
    w->rect.bottom += height - Height(c);
    w->invalid = true;
    Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

// The whole window rectangle moves by the client area's offset, so frame insets stay as they were.
void DesktopMoved(HWND hwnd, int x, int y) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || !IsTopLevel(*w) || g_screen.fullScreenWindow == hwnd || (w->style & WS_MINIMIZE)) return;
    const RECT c = ClientRectOnScreen(*w);
    if (c.left == x && c.top == y) return;
    OffsetRect(&w->rect, x - c.left, y - c.top);
    Send(hwnd, WM_MOVE, 0, PointParam(x, y));
}

// Native windows are destroyed without any message to the program; classes, brushes, the queue and
// the screen all start over.
void ResetWindows() {
    for (auto& entry : g_state->windows) backend::DestroyNativeWindow(*entry.second);
    delete g_state;
    g_state = new State;
    g_screen = ScreenState();
}

}  // namespace win32

using namespace win32;

namespace {
// Defined further down with the display modes it needs, but called by SetWindowLongPtrA and
// SetWindowPos first.
void FollowScreenCover(Window& w);
}

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------
ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    // The procedure is required: SendMessageA falls back to DefWindowProcA only for a window whose
    // procedure was later set to null.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // An integer atom as the class name leaves the key empty and is refused; a name already
    // registered in any case is refused as a duplicate.
    const std::string key = IS_INTRESOURCE(wc->lpszClassName) ? std::string() : Lower(wc->lpszClassName);
    if (key.empty() || g_state->classes.count(key)) {
        SetLastError(key.empty() ? ERROR_INVALID_PARAMETER : ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->atom = g_state->nextAtom++;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->iconSmall = wc->hIconSm;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    g_state->classes[key] = cls;
    return cls->atom;
}

// The class's extra bytes and menu name are carried over but not kept by RegisterClassExA; the
// small icon stays null.
ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof(ex);
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExA(&ex);
}

// The instance is not looked at; a class is removed only when no window of it exists.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE /*instance*/) {
    auto cls = FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (cls->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // Erased by its stored name, so a class found by atom is removed too.
    g_state->classes.erase(Lower(cls->name.c_str()));
    return TRUE;
}

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    auto cls = FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parentWindow = FindWindowRecord(parent);
    // A child needs an existing parent (error 1406); a top-level window may name a parent only if
    // it exists.
    if ((style & WS_CHILD) && !parentWindow) {
        SetLastError(1406 /* ERROR_TLW_WITH_WSCHILD */);
        return nullptr;
    }
    if (parent && !parentWindow) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Neither popup nor child means overlapped, which always gets a caption.
    if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION | WS_CLIPSIBLINGS;  // overlapped windows
    // A default x sets both x and y to 32, whatever y was; a default width likewise sets 640 x
    // 480.
    if (x == CW_USEDEFAULT) x = y = 32;
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }

    auto w = std::make_unique<Window>();
    const uintptr_t id = g_state->nextWindow;
    g_state->nextWindow += 0x10;
    w->handle = reinterpret_cast<HWND>(id);
    w->cls = cls;
    w->proc = cls->proc;
    // Created hidden even when WS_VISIBLE was asked for: the window is shown at the end through
    // ShowWindow, after WM_CREATE, WM_SIZE and WM_MOVE.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->parent = parent;
    w->instance = instance;
    w->id = reinterpret_cast<LONG_PTR>(menu);
    w->text = windowName ? windowName : "";
    // A child's position is relative to its parent's client area; the record keeps it in screen
    // coordinates.
    if (style & WS_CHILD) {
        const RECT pc = ClientRectOnScreen(*parentWindow);
        x += pc.left;
        y += pc.top;
    }
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    Window& rec = *w;
    g_state->windows[id] = std::move(w);
    ++cls->windows;
    // Called for each top-level window; signals become close requests once one exists.
    if (IsTopLevel(rec)) InstallCloseSignals();
    if (IsTopLevel(rec) && !platform::IsHeadless()) {
        // Only top-level windows get a native window, and only with a desktop; when that fails the
        // record goes without any message to the program.
        if (!backend::CreateNativeWindow(rec)) {
            DestroyRecord(rec.handle);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    const HWND hwnd = rec.handle;
    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, LONG(style), windowName, className, exStyle};
    // A zero from WM_NCCREATE undoes the creation: WM_NCDESTROY only, then the record goes and the
    // caller gets null.
    if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        Send(hwnd, WM_NCDESTROY, 0, 0);
        DestroyRecord(hwnd);
        return nullptr;
    }
    // -1 from WM_CREATE destroys the window the full way, with WM_DESTROY and WM_NCDESTROY.
    if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // Each message sent may have destroyed the window, so the record is looked up again after
    // every one.
    Window* created = FindWindowRecord(hwnd);
    if (!created) return nullptr;
    const RECT c = ClientRectOnScreen(*created);
    Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(c), Height(c)));
    created = FindWindowRecord(hwnd);
    if (!created) return nullptr;
    RECT origin = ClientRectOnScreen(*created);
    // WM_MOVE gives the client area's origin, for a child relative to the parent's client area.
    if (Window* p = FindWindowRecord(created->parent); p && (created->style & WS_CHILD)) {
        const RECT pc = ClientRectOnScreen(*p);
        OffsetRect(&origin, -pc.left, -pc.top);
    }
    Send(hwnd, WM_MOVE, 0, PointParam(origin.left, origin.top));
    if (FindWindowRecord(hwnd) && (style & WS_VISIBLE)) ShowWindow(hwnd, (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
    return FindWindowRecord(hwnd) ? hwnd : nullptr;
}

// destroying makes a call from a procedure of the window being destroyed a no-op returning TRUE.
// Order: hide, deactivate, drop focus and capture, WM_DESTROY, the children, WM_NCDESTROY, the
// record.
BOOL DestroyWindow(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->destroying) return TRUE;
    w->destroying = true;
    if (w->style & WS_VISIBLE) {
        Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if ((w = FindWindowRecord(hwnd))) {
            w->style &= ~WS_VISIBLE;
            backend::ShowNative(*w, false);
        }
    }
    if (g_state->active == hwnd) DeactivateApp();
    // The focus is dropped without WM_KILLFOCUS, unlike DeactivateApp.
    if (g_state->focus == hwnd) g_state->focus = nullptr;
    if (GetCapture() == hwnd) ReleaseCapture();
    Send(hwnd, WM_DESTROY, 0, 0);
    // Children go after their parent heard WM_DESTROY.
    std::vector<HWND> children;
    for (Window* other : AllWindows()) {
        if (other->parent == hwnd) children.push_back(other->handle);
    }
    for (HWND child : children) DestroyWindow(child);
    Send(hwnd, WM_NCDESTROY, 0, 0);
    DestroyRecord(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindowRecord(hwnd) ? TRUE : FALSE; }

// Visible only when the window and every parent up to the first top-level window have WS_VISIBLE;
// an unknown window is not visible.
BOOL IsWindowVisible(HWND hwnd) {
    for (Window* w = FindWindowRecord(hwnd); w; w = FindWindowRecord(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (!(w->style & WS_CHILD)) return TRUE;
    }
    return FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    return w ? w->parent : nullptr;
}

// A fixed handle below every window handle with no record behind it; only GetWindowRect and
// GetClientRect answer for it.
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(uintptr_t(0x10000)); }

// Styles go through LONG so their top bit sign-extends as on 64-bit Windows.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWL_STYLE: return LONG_PTR(LONG(w->style));
        case GWL_EXSTYLE: return LONG_PTR(LONG(w->exStyle));
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_USERDATA: return w->userData;
        case GWLP_ID: return w->id;
        case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent);
        default: SetLastError(1413 /* ERROR_INVALID_INDEX */); return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    switch (index) {
        case GWL_STYLE: {
            // Desktop input still waiting is queued first, in the placement it arrived in, before
            // the style can change the frame.
            TakeDesktopInput();
            old = LONG_PTR(LONG(w->style));
            const DWORD next = DWORD(value);
            const bool showChange = (w->style ^ next) & WS_VISIBLE;
            w->style = next;
            // A new style may make the window cover the screen, or stop covering it; no
            // WM_STYLECHANGED is sent, and a visibility change sends no WM_SHOWWINDOW.
            FollowScreenCover(*w);
            backend::SyncGeometry(*w);
            if (showChange) backend::ShowNative(*w, next & WS_VISIBLE);
            break;
        }
        case GWL_EXSTYLE:
            TakeDesktopInput();
            old = LONG_PTR(LONG(w->exStyle));
            w->exStyle = DWORD(value);
            FollowScreenCover(*w);
            backend::SyncGeometry(*w);
            break;
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        case GWLP_ID:
            old = w->id;
            w->id = value;
            break;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            break;
        // GWLP_HWNDPARENT can be read but not set here.
        default:
            SetLastError(1413 /* ERROR_INVALID_INDEX */);
            return 0;
    }
    // Cleared so a caller can tell a previous value of 0 from a failure.
    SetLastError(ERROR_SUCCESS);
    return old;
}

LONG GetWindowLongA(HWND hwnd, int index) {
    // A procedure pointer is 64 bits wide, so the 32-bit forms refuse GWLP_WNDPROC.
    if (index == GWLP_WNDPROC) {
        SetLastError(1413 /* ERROR_INVALID_INDEX: a procedure does not fit 32 bits */);
        return 0;
    }
    return LONG(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    if (index == GWLP_WNDPROC) {
        SetLastError(1413 /* ERROR_INVALID_INDEX */);
        return 0;
    }
    // Handles of this stand-in are small numbers, so 32 bits carry them whole.
    const LONG_PTR wide = (index == GWL_STYLE || index == GWL_EXSTYLE) ? LONG_PTR(DWORD(value)) : LONG_PTR(value);
    return LONG(SetWindowLongPtrA(hwnd, index, wide));
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || !w->cls) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(w->cls->icon);
        case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(w->cls->iconSmall);
        case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(w->cls->cursor);
        case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(w->cls->background);
        case GCL_STYLE: return w->cls->style;
        default: SetLastError(1413); return 0;
    }
}

// The old value is read before the change. A new icon goes to the native window of every window of
// the class; the other fields are only stored.
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || !w->cls) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const ULONG_PTR old = GetClassLongPtrA(hwnd, index);
    switch (index) {
        case GCLP_HICON:
            w->cls->icon = reinterpret_cast<HICON>(value);
            for (Window* other : AllWindows())
                if (other->cls == w->cls) backend::SetNativeIcon(*other);
            break;
        case GCLP_HICONSM: w->cls->iconSmall = reinterpret_cast<HICON>(value); break;
        case GCLP_HCURSOR: w->cls->cursor = reinterpret_cast<HCURSOR>(value); break;
        case GCLP_HBRBACKGROUND: w->cls->background = reinterpret_cast<HBRUSH>(value); break;
        case GCL_STYLE: w->cls->style = UINT(value); break;
        default: SetLastError(1413); return 0;
    }
    return old;
}

DWORD GetClassLongA(HWND hwnd, int index) { return DWORD(GetClassLongPtrA(hwnd, index)); }
DWORD SetClassLongA(HWND hwnd, int index, LONG value) {
    // Zero-extended as in SetWindowLongA, so a value with its top bit set is not sign-extended.
    return DWORD(SetClassLongPtrA(hwnd, index, LONG_PTR(DWORD(value))));
}

// Insert-after only switches the topmost flag; no stacking order of windows is kept.
// WM_WINDOWPOSCHANGED is sent only when the window moved, changed size, or SWP_FRAMECHANGED was
// given.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Desktop input that came before the move is queued in the old placement.
    TakeDesktopInput();
    const RECT oldRect = w->rect;
    const RECT oldClient = ClientRectOnScreen(*w);
    if (!(flags & SWP_NOMOVE)) {
        // As at creation, a child's position is relative to the parent's client area.
        if (Window* p = FindWindowRecord(w->parent); p && (w->style & WS_CHILD)) {
            const RECT pc = ClientRectOnScreen(*p);
            x += pc.left;
            y += pc.top;
        }
        OffsetRect(&w->rect, x - w->rect.left, y - w->rect.top);
    }
    if (!(flags & SWP_NOSIZE)) {
        w->rect.right = w->rect.left + std::max(cx, 0);
        w->rect.bottom = w->rect.top + std::max(cy, 0);
    }
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    }
    // The new placement may take or give up implicit full screen before the backend is told.
    FollowScreenCover(*w);
    backend::SyncGeometry(*w);
    if (flags & SWP_SHOWWINDOW) SendShowAndActivate(*w, !(flags & SWP_NOACTIVATE));
    if ((flags & SWP_HIDEWINDOW) && (w = FindWindowRecord(hwnd)) && (w->style & WS_VISIBLE)) ShowWindow(hwnd, SW_HIDE);
    if (!(w = FindWindowRecord(hwnd))) return TRUE;
    const RECT newClient = ClientRectOnScreen(*w);
    // A style change that leaves the rectangle but changes the frame moves the client area, which
    // counts as a move too.
    const bool moved = std::memcmp(&oldRect, &w->rect, sizeof(RECT)) != 0 || oldClient.left != newClient.left ||
                       oldClient.top != newClient.top;
    const bool sized = Width(oldClient) != Width(newClient) || Height(oldClient) != Height(newClient);
    if (moved || sized || (flags & SWP_FRAMECHANGED)) {
        WINDOWPOS pos{hwnd, insertAfter, w->rect.left, w->rect.top, Width(w->rect), Height(w->rect), flags};
        // SWP_FRAMECHANGED always clears SWP_NOSIZE, so DefWindowProcA reports the client size;
        // SWP_NOMOVE is cleared only when something moved, else kept as the caller gave it or
        // added.
        if (!moved && !(flags & SWP_FRAMECHANGED)) pos.flags |= SWP_NOMOVE;
        if (!sized && !(flags & SWP_FRAMECHANGED)) pos.flags |= SWP_NOSIZE;
        else pos.flags &= ~SWP_NOSIZE;
        if (moved) pos.flags &= ~SWP_NOMOVE;
        Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
        // A new size marks the window for repainting.
        if ((w = FindWindowRecord(hwnd)) && sized) w->invalid = true;
    }
    return TRUE;
}

// repaint is ignored: a size change marks the window for painting anyway.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL /*repaint*/) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Example: client 0, 0, 640, 480 with WS_OVERLAPPEDWINDOW (thick frame and caption) becomes -4,
// -26, 644, 484; with a menu the top is -46.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECT in = FrameInsets(style, exStyle, style & WS_CHILD);
    rect->left -= in.left;
    rect->top -= in.top + (menu ? kMenu : 0);
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    // The desktop window measures the screen, which in full screen is the game's display mode.
    if (hwnd == GetDesktopWindow() && rect) {
        *rect = RECT{0, 0, ScreenWidth(), ScreenHeight()};
        return TRUE;
    }
    Window* w = FindWindowRecord(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    if (hwnd == GetDesktopWindow() && rect) {
        *rect = RECT{0, 0, ScreenWidth(), ScreenHeight()};
        return TRUE;
    }
    Window* w = FindWindowRecord(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A minimised window has an empty client area, whatever its rectangle says.
    if (w->style & WS_MINIMIZE) {
        *rect = RECT{0, 0, 0, 0};
        return TRUE;
    }
    const RECT c = ClientRectOnScreen(*w);
    *rect = RECT{0, 0, Width(c), Height(c)};
    return TRUE;
}

// Returns whether the window was visible before. SW_SHOWMAXIMIZED and unknown commands act as
// restore: there is no maximised state.
BOOL ShowWindow(HWND hwnd, int command) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    switch (command) {
        case SW_HIDE:
            if (wasVisible) {
                Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
                if ((w = FindWindowRecord(hwnd))) {
                    w->style &= ~WS_VISIBLE;
                    backend::ShowNative(*w, false);
                    if (g_state->active == hwnd) DeactivateApp();
                }
            }
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            // Shown without activating, then minimised.
            SendShowAndActivate(*w, false);
            if ((w = FindWindowRecord(hwnd))) Minimize(*w);
            break;
        case SW_SHOWNA:
        case SW_SHOWNOACTIVATE:
        case SW_SHOW:
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
        case SW_SHOWMAXIMIZED:
        default: {
            // Every command but SW_SHOWNA and SW_SHOWNOACTIVATE activates a top-level window.
            const bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
            SendShowAndActivate(*w, false);
            // Showing does not restore a minimised window; the other commands do.
            if ((w = FindWindowRecord(hwnd)) && command != SW_SHOW && command != SW_SHOWNA) Restore(*w);
            if (activate && (w = FindWindowRecord(hwnd)) && IsTopLevel(*w)) {
                if (g_state->active == hwnd) {
                    // Back from minimised while active: tell the window it is active for real.
                    if (!(w->style & WS_MINIMIZE) && command != SW_SHOW) {
                        Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
                        SetFocus(hwnd);
                    }
                } else {
                    // An inactive window is activated the full way, including WM_ACTIVATEAPP when
                    // the application had no active window.
                    ActivateWindow(hwnd);
                }
            }
            break;
        }
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // WM_PAINT is sent, not queued; the handler must validate (BeginPaint) or the window stays
    // invalid.
    if (w->invalid && (w->style & WS_VISIBLE)) Send(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!FindWindowRecord(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes through WM_SETTEXT, so a procedure can see or refuse it; DefWindowProcA stores the text
    // and the native title.
    return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || !text || maxCount <= 0) {
        if (text && maxCount > 0) text[0] = 0;
        return 0;
    }
    // Reads the record without sending WM_GETTEXT. Example: text "Game" with maxCount 3 gives "Ga"
    // and returns 2.
    const int n = std::min<int>(int(w->text.size()), maxCount - 1);
    std::memcpy(text, w->text.data(), size_t(n));
    text[n] = 0;
    return n;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
        case SM_CXVIRTUALSCREEN:
        case SM_CXFULLSCREEN: return ScreenWidth();
        case SM_CYSCREEN:
        case SM_CYVIRTUALSCREEN: return ScreenHeight();
        // The full-screen height is less one caption; the width is the whole screen.
        case SM_CYFULLSCREEN: return ScreenHeight() - kCaption;
        case SM_XVIRTUALSCREEN:
        case SM_YVIRTUALSCREEN: return 0;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL: return 17;
        case SM_CYCAPTION: return kCaption;
        case SM_CXBORDER:
        case SM_CYBORDER: return kBorder;
        case SM_CXFIXEDFRAME:
        case SM_CYFIXEDFRAME: return kFixedFrame;
        case SM_CXSIZEFRAME:
        case SM_CYSIZEFRAME: return kSizeFrame;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        case SM_CYMENU: return kMenu;
        case SM_CXSIZE:
        case SM_CYSIZE: return kCaption - 2;
        case SM_CXMIN: return 112;
        case SM_CYMIN: return kCaption + 2 * kSizeFrame;
        // A maximised window reaches past the screen by its size frame on each side.
        case SM_CXMAXIMIZED: return ScreenWidth() + 2 * kSizeFrame;
        case SM_CYMAXIMIZED: return ScreenHeight() + 2 * kSizeFrame;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK: return 4;
        case SM_MOUSEPRESENT:
        case SM_MOUSEWHEELPRESENT:
        case SM_CMONITORS: return 1;
        case SM_CMOUSEBUTTONS: return 3;
        case SM_SWAPBUTTON:
        case SM_REMOTESESSION: return 0;
        // Unknown metrics read as 0.
        default: return 0;
    }
}

HWND SetFocus(HWND hwnd) {
    const HWND old = g_state->focus;
    // Null clears the focus; an unknown window leaves it as it was.
    if (hwnd && !FindWindowRecord(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (old == hwnd) return old;
    // Set before the messages, so the window losing focus already sees the new one.
    g_state->focus = hwnd;
    if (old && FindWindowRecord(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // WM_SETFOCUS only if the WM_KILLFOCUS handler did not move the focus elsewhere.
    if (hwnd && g_state->focus == hwnd) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return g_state->focus; }
HWND GetActiveWindow() { return g_state->active; }
// No other application exists here, so the foreground window is the active one.
HWND GetForegroundWindow() { return g_state->active; }

BOOL SetForegroundWindow(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) return FALSE;
    ActivateWindow(hwnd);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    // Order: desktop events are pumped, then the queue is scanned from the front; actions before
    // the first matching message run, then matching messages, then WM_QUIT, then WM_PAINT.
    if (!msg) return FALSE;
    backend::PumpEvents();
    auto& q = g_state->queue;
    for (;;) {
        bool ranAction = false;
        for (auto it = q.begin(); it != q.end(); ++it) {
            if (it->isAction) {
                auto action = std::move(it->action);
                // Removed before it runs, so an action that posts or retrieves messages finds
                // itself gone; the scan then starts again from the front.
                q.erase(it);
                // Actions run even for PM_NOREMOVE and filtered calls, once they come before the
                // first match.
                action();
                ranAction = true;
                break;
            }
            if (MessageMatches(it->msg, hwnd, first, last)) {
                *msg = it->msg;
                if (it->atDesktop) PlaceMouseMessage(msg, it->desktop);
                if (remove & PM_REMOVE) {
                    // Taken out before the item is erased, since the item goes with the erase.
                    const std::string typed = std::move(it->typed);
                    q.erase(it);
                    // Key state and cursor messages follow only messages actually removed, so
                    // peeking does not change GetKeyState.
                    UpdateSyncKeyState(*msg);
                    NoteKeyTyped(*msg, typed);
                    if (IsMouseMessage(msg->message)) BeforeMouseMessage(*msg);
                }
                return TRUE;
            }
        }
        if (!ranAction) break;
    }
    // WM_QUIT has no window, so only a call for all messages or for windowless ones gets it.
    const bool quitWanted = hwnd == nullptr || hwnd == reinterpret_cast<HWND>(intptr_t(-1));
    if (g_state->quit && quitWanted && ((first == 0 && last == 0) || (first <= WM_QUIT && WM_QUIT <= last))) {
        *msg = MSG{nullptr, WM_QUIT, WPARAM(g_state->quitCode), 0, platform::ClockMs(), {0, 0}};
        // Peeking without removal leaves the quit pending.
        if (remove & PM_REMOVE) g_state->quit = false;
        return TRUE;
    }
    // WM_PAINT is made up each time, for the oldest window that is invalid, visible and not
    // minimised; removal does not clear it, only validating the window does.
    if ((first == 0 && last == 0) || (first <= WM_PAINT && WM_PAINT <= last)) {
        for (Window* w : AllWindows()) {
            if (w->invalid && IsWindowVisible(w->handle) && !(w->style & WS_MINIMIZE) &&
                (!hwnd || IsDescendant(w->handle, hwnd))) {
                *msg = MSG{w->handle, WM_PAINT, 0, 0, platform::ClockMs(), {0, 0}};
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    if (!msg) return -1;
    for (;;) {
        // WM_QUIT gives FALSE, any other message TRUE.
        if (PeekMessageA(msg, hwnd, first, last, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
        if (platform::IsHeadless()) {
            // Headless, -1 ends the loop rather than waiting forever.
            SetLastError(ERROR_TIMEOUT);  // nothing can arrive while the program waits
            return -1;
        }
        // With a desktop, waits up to 10 ms for an event and tries again.
        backend::WaitEvents(10);
    }
}

// Returns TRUE for every key message, even one that posts nothing, and FALSE for everything else.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    }
    // Keys that type control characters; printable text arrives from the desktop.
    const int vk = int(msg->wParam);
    int ch = 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Ctrl changes Enter to 10 and Backspace to 127, and Tab types nothing with Ctrl; Ctrl with a
    // letter but without Alt types 1 to 26, so Ctrl+C gives 3.
    if (vk == VK_RETURN) ch = ctrl ? 10 : 13;
    else if (vk == VK_BACK) ch = ctrl ? 127 : 8;
    else if (vk == VK_TAB && !ctrl) ch = 9;
    else if (vk == VK_ESCAPE) ch = 27;
    else if (ctrl && GetKeyState(VK_MENU) >= 0 && vk >= 'A' && vk <= 'Z') ch = vk - 'A' + 1;
    if (ch) {
        MSG c = *msg;
        c.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        c.wParam = WPARAM(ch);
        // Posted at the end of the queue, after messages already waiting.
        PostInternal(c);
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    // Messages without a window are not dispatched and give 0.
    if (!msg || !msg->hwnd) return 0;
    Window* w = FindWindowRecord(msg->hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A window whose procedure was set to null falls back to DefWindowProcA.
    WNDPROC proc = w->proc ? w->proc : DefWindowProcA;
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window posts a message for the thread, which MessageMatches gives to a filter of -1.
    if (hwnd && !FindWindowRecord(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    POINT pt{0, 0};
    GetCursorPos(&pt);
    QueueItem item;
    item.msg = MSG{hwnd, message, wParam, lParam, platform::ClockMs(), pt};
    // Pushed as it is: not merged with other mouse moves and not placed at retrieval like
    // PostInternal's messages.
    g_state->queue.push_back(item);
    return TRUE;
}

// Calls the procedure directly; no queue is involved.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WNDPROC proc = w->proc ? w->proc : DefWindowProcA;
    return proc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    // Only a flag, not a queued message: WM_QUIT comes once no queued message matches; a second
    // call replaces the exit code.
    g_state->quit = true;
    g_state->quitCode = exitCode;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null procedure gives 0.
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            // The default for closing is to destroy the window.
            DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE: Send(hwnd, WM_CLOSE, 0, 0); break;
                case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
                case SC_RESTORE:
                case SC_MAXIMIZE: ShowWindow(hwnd, SW_RESTORE); break;
                default: break;
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 asks the window to close.
            if (wParam == VK_F4 && (lParam & (1 << 29)) && !(lParam & (1 << 30))) {
                // Posted, not sent, so WM_SYSCOMMAND reaches the program's loop.
                PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_SETTEXT:
            w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
            backend::SetNativeTitle(*w);
            return TRUE;
        case WM_GETTEXTLENGTH:
            return LRESULT(w->text.size());
        case WM_GETTEXT:
            return GetWindowTextA(hwnd, reinterpret_cast<LPSTR>(lParam), int(wParam));
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint validates the window; without it PeekMessageA would hand out the same
            // WM_PAINT again and again.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            // 0 when the class has no background, which BeginPaint reports as fErase TRUE.
            if (!w->cls || !w->cls->background) return 0;
            RECT c;
            GetClientRect(hwnd, &c);
            FillRect(reinterpret_cast<HDC>(wParam), &c, w->cls->background);
            return 1;
        }
        case WM_NCHITTEST: {
            // The point is on the screen. Outside the window is HTNOWHERE; the band above the
            // client area is the caption when the window has one; everything else of the frame is
            // border, with no sizing edges.
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (!PtInRect(&w->rect, p)) return HTNOWHERE;
            const RECT c = ClientRectOnScreen(*w);
            if (PtInRect(&c, p)) return HTCLIENT;
            if ((w->style & WS_CAPTION) == WS_CAPTION && p.y < c.top && p.y >= c.top - kCaption) return HTCAPTION;
            return HTBORDER;
        }
        case WM_SETCURSOR:
            // In the client area the class cursor is set, or the cursor left alone when the class
            // has none; elsewhere the arrow.
            if (LOWORD(lParam) == HTCLIENT) {
                if (w->cls && w->cls->cursor) SetCursor(w->cls->cursor);
                return FALSE;
            }
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            return FALSE;
        case WM_WINDOWPOSCHANGED: {
            const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!pos) return 0;
            const RECT c = ClientRectOnScreen(*w);
            // The flags as SetWindowPos prepared them pick which of WM_SIZE and WM_MOVE follow.
            if (!(pos->flags & SWP_NOSIZE)) {
                Send(hwnd, WM_SIZE, (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED,
                     MAKELPARAM(Width(c), Height(c)));
            }
            if (!(pos->flags & SWP_NOMOVE) && (w = FindWindowRecord(hwnd))) {
                RECT origin = ClientRectOnScreen(*w);
                if (Window* p = FindWindowRecord(w->parent); p && (w->style & WS_CHILD)) {
                    const RECT pc = ClientRectOnScreen(*p);
                    OffsetRect(&origin, -pc.left, -pc.top);
                }
                Send(hwnd, WM_MOVE, 0, PointParam(origin.left, origin.top));
            }
            return 0;
        }
        case WM_MOUSEWHEEL:
            // A child passes the wheel to its parent and returns the parent's answer.
            if ((w->style & WS_CHILD) && w->parent) return Send(w->parent, msg, wParam, lParam);
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_MOUSEACTIVATE:
            return 1;  // MA_ACTIVATE
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    // The whole client area is painted each time; the window is validated before WM_ERASEBKGND, so
    // a handler invalidating it again gets another WM_PAINT.
    Window* w = FindWindowRecord(hwnd);
    if (!w || !paint) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::memset(paint, 0, sizeof(*paint));
    paint->hdc = DcOf(hwnd);
    GetClientRect(hwnd, &paint->rcPaint);
    const bool erase = w->eraseBackground;
    w->invalid = false;
    w->eraseBackground = false;
    // fErase is TRUE when the erase handler returned 0, i.e. did not erase.
    if (erase) paint->fErase = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
    return paint->hdc;
}

BOOL EndPaint(HWND /*hwnd*/, const PAINTSTRUCT* /*paint*/) { return TRUE; }

// The rectangle is ignored: the whole window is invalid. Null marks every window; erase only
// accumulates and is cleared by painting or validating.
BOOL InvalidateRect(HWND hwnd, const RECT* /*rect*/, BOOL erase) {
    if (!hwnd) {
        for (Window* w : AllWindows()) {
            w->invalid = true;
            w->eraseBackground = w->eraseBackground || erase;
        }
        return TRUE;
    }
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    w->invalid = true;
    w->eraseBackground = w->eraseBackground || erase;
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT c;
    GetClientRect(hwnd, &c);
    // A rectangle that leaves part of the client area out leaves it to paint.
    if (!rect || (rect->left <= c.left && rect->top <= c.top && rect->right >= c.right && rect->bottom >= c.bottom)) {
        w->invalid = false;
        w->eraseBackground = false;
    }
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    // Null gives the screen DC, which FillRect ignores.
    if (!hwnd) return reinterpret_cast<HDC>(kScreenDC);
    if (!FindWindowRecord(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return DcOf(hwnd);
}

int ReleaseDC(HWND /*hwnd*/, HDC dc) { return dc ? 1 : 0; }

HGDIOBJ GetStockObject(int object) {
    // Indexes 0 to 20 give handles; DeleteObject never frees them.
    if (object < 0 || object > 20) return nullptr;
    return reinterpret_cast<HGDIOBJ>(kStockBrush + uintptr_t(object));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    const uintptr_t id = g_state->nextBrush;
    // Even ids from 0x7100 up, above the stock range 0x7000 to 0x7014 and beyond the system colour
    // values 1 to 31 that BrushColor also reads.
    g_state->nextBrush += 2;
    g_state->brushes[id] = color & 0x00FFFFFF;
    return reinterpret_cast<HBRUSH>(id);
}

BOOL DeleteObject(HGDIOBJ object) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(object);
    if (v >= kStockBrush && v <= kStockBrush + 20) return TRUE;  // stock objects stay
    // FALSE for a handle that is neither stock nor a live brush, including one already deleted.
    return g_state->brushes.erase(v) ? TRUE : FALSE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    // Only a window's DC paints; the screen DC and unknown DCs return 0.
    Window* w = WindowOfDc(dc);
    if (!w || !rect) return 0;
    bool paint = false;
    const COLORREF color = BrushColor(brush, &paint);
    // A brush that paints nothing still succeeds.
    if (!paint) return 1;
    EnsurePicture(*w);
    RECT c;
    GetClientRect(w->handle, &c);
    // A minimised window's client area is empty: nothing to map onto.
    if (c.right <= 0 || c.bottom <= 0) return 1;
    // COLORREF keeps red in its low byte; the picture wants opaque A8R8G8B8 with red in bits
    // 16-23.
    const uint32_t pixel = 0xFF000000u | (uint32_t(GetRValue(color)) << 16) | (uint32_t(GetGValue(color)) << 8) |
                           uint32_t(GetBValue(color));
    // Client coordinates to picture pixels (the picture may be scaled to the client area).
    auto px = [&](LONG v) { return int(std::clamp<int64_t>(int64_t(v) * w->pictureWidth / c.right, 0, w->pictureWidth)); };
    auto py = [&](LONG v) { return int(std::clamp<int64_t>(int64_t(v) * w->pictureHeight / c.bottom, 0, w->pictureHeight)); };
    const int x0 = px(rect->left), x1 = px(rect->right), y0 = py(rect->top), y1 = py(rect->bottom);
    for (int y = y0; y < y1; ++y) {
        std::fill(w->picture.begin() + ptrdiff_t(size_t(y) * size_t(w->pictureWidth) + size_t(x0)),
                  w->picture.begin() + ptrdiff_t(size_t(y) * size_t(w->pictureWidth) + size_t(x1)), pixel);
    }
    // Shown at once, without waiting for a presented frame.
    backend::PresentNative(*w);
    return 1;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL IsRectEmpty(const RECT* rect) {
    // Null counts as empty, as do rectangles of zero or negative width or height.
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

BOOL PtInRect(const RECT* rect, POINT pt) {
    return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom ? TRUE
                                                                                                         : FALSE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // No overlap: dest is zeroed and the result is FALSE.
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dest);
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Display settings and the platform seams
// ---------------------------------------------------------------------------
namespace {
std::vector<platform::DisplayMode> ModeList() {
    std::vector<platform::DisplayMode> modes;
    // Headless, or when the backend lists nothing, the fixed list in the else branch.
    if (!platform::IsHeadless()) backend::DisplayModes(&modes);
    if (!modes.empty()) {
        // Full screen never changes the desktop's mode: the picture is scaled
        // into it, down as well as up. So the common modes are offered too,
        // where the desktop itself does not list them, also those larger than
        // a small desktop: a game of 1024 x 768 still plays on 800 x 600.
        platform::DisplayMode desktop{0, 0, 60};
        if (!backend::DesktopMode(&desktop)) DesktopDims(&desktop.width, &desktop.height);
        const platform::DisplayMode common[] = {{640, 480, 0}, {800, 600, 0}, {1024, 768, 0}, {1280, 1024, 0}};
        for (platform::DisplayMode m : common) {
            const bool listed = std::any_of(modes.begin(), modes.end(), [&](const platform::DisplayMode& o) {
                return o.width == m.width && o.height == m.height;
            });
            // Added modes take the desktop's refresh rate.
            m.refreshRate = desktop.refreshRate;
            if (!listed) modes.push_back(m);
        }
        // Sorted by width, height and refresh, so an index names the same mode on every call while
        // the desktop is unchanged.
        std::sort(modes.begin(), modes.end(), [](const platform::DisplayMode& a, const platform::DisplayMode& b) {
            if (a.width != b.width) return a.width < b.width;
            if (a.height != b.height) return a.height < b.height;
            return a.refreshRate < b.refreshRate;
        });
    } else {
        // Four common modes at 60 Hz, plus the desktop's size when it is not among them.
        modes = {{640, 480, 60}, {800, 600, 60}, {1024, 768, 60}, {1280, 1024, 60}};
        int w, h;
        DesktopDims(&w, &h);
        bool found = false;
        for (const auto& m : modes) found = found || (m.width == w && m.height == h);
        if (!found) modes.push_back({w, h, 60});
        std::sort(modes.begin(), modes.end(), [](const platform::DisplayMode& a, const platform::DisplayMode& b) {
            return a.width != b.width ? a.width < b.width : a.height < b.height;
        });
    }
    return modes;
}

// A program going full screen has its device change the display mode to the
// picture's size and covers that screen with a topmost window without a frame
// at the origin. When the device does not announce it (platform::EnterFullScreen),
// such a placement at the size of a display mode other than the desktop's is
// taken as the change; the window leaving that placement changes it back.
void FollowScreenCover(Window& w) {
    if (!IsTopLevel(w)) return;
    const bool covers = (w.style & WS_POPUP) && !(w.style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME)) &&
                        (w.exStyle & WS_EX_TOPMOST) && w.rect.left == 0 && w.rect.top == 0;
    const int width = Width(w.rect), height = Height(w.rect);
    // Only an implicit claim is given up here; one made by EnterFullScreen stays until
    // LeaveFullScreen.
    if (g_screen.fullScreenWindow == w.handle) {
        if (g_screen.implicit && !covers) {
            g_screen.fullScreenWindow = nullptr;
            g_screen.implicit = false;
        }
        return;
    }
    if (g_screen.fullScreenWindow || !covers) return;
    int dw, dh;
    DesktopDims(&dw, &dh);
    // A cover at the desktop's own size changes no mode and is not taken as full screen.
    if (width == dw && height == dh) return;
    const auto modes = ModeList();
    const bool isMode = std::any_of(modes.begin(), modes.end(), [&](const platform::DisplayMode& m) {
        return m.width == width && m.height == height;
    });
    if (!isMode) return;
    // Example: a frameless topmost popup of 800 x 600 at 0, 0 on a 1920 x 1080 desktop, where 800
    // x 600 is listed, makes full screen at 800 x 600.
    g_screen.fullScreenWindow = w.handle;
    g_screen.modeWidth = width;
    g_screen.modeHeight = height;
    g_screen.implicit = true;
}

platform::DisplayMode DesktopModeNow() {
    platform::DisplayMode mode{0, 0, 60};
    // Headless, or when the backend has no desktop mode: the desktop's size at 60 Hz.
    if (!platform::IsHeadless() && backend::DesktopMode(&mode)) return mode;
    DesktopDims(&mode.width, &mode.height);
    mode.refreshRate = 60;
    return mode;
}
}  // namespace

BOOL EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNum, LPDEVMODEA devMode) {
    // Only the first display exists; a null or empty device name means it.
    if (!devMode || (deviceName && *deviceName && strcasecmp(deviceName, "\\\\.\\DISPLAY1") != 0)) return FALSE;
    platform::DisplayMode mode;
    if (modeNum == ENUM_REGISTRY_SETTINGS) {
        mode = DesktopModeNow();
    } else if (modeNum == ENUM_CURRENT_SETTINGS) {
        mode = DesktopModeNow();
        // The current mode is the game's in full screen, with the desktop's refresh rate.
        if (g_screen.fullScreenWindow) {
            mode.width = g_screen.modeWidth;
            mode.height = g_screen.modeHeight;
        }
    } else {
        const auto modes = ModeList();
        // An index past the list returns FALSE, which ends an enumeration.
        if (modeNum >= modes.size()) return FALSE;
        mode = modes[modeNum];
    }
    // The caller's size fields survive the clearing.
    const WORD size = devMode->dmSize;
    const WORD extra = devMode->dmDriverExtra;
    std::memset(devMode, 0, sizeof(*devMode));
    std::memcpy(devMode->dmDeviceName, "\\\\.\\DISPLAY1", 13);
    devMode->dmSpecVersion = 0x0401;
    devMode->dmSize = size ? size : WORD(sizeof(DEVMODEA));
    devMode->dmDriverExtra = extra;
    devMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
    devMode->dmBitsPerPel = 32;
    devMode->dmPelsWidth = DWORD(mode.width);
    devMode->dmPelsHeight = DWORD(mode.height);
    devMode->dmDisplayFrequency = DWORD(mode.refreshRate);
    return TRUE;
}

namespace platform {

// The list is rebuilt on each call, as in GetDisplayMode.
int DisplayModeCount() { return int(ModeList().size()); }

bool GetDisplayMode(int index, DisplayMode* mode) {
    const auto modes = ModeList();
    if (index < 0 || index >= int(modes.size()) || !mode) return false;
    *mode = modes[size_t(index)];
    return true;
}

bool GetDesktopDisplayMode(DisplayMode* mode) {
    if (!mode) return false;
    *mode = DesktopModeNow();
    return true;
}

bool PresentToWindow(HWND hwnd, const uint32_t* pixels, int width, int height, int pitch) {
    Window* w = FindWindowRecord(hwnd);
    // A window that is gone needs no picture; that is not a failure.
    if (!w) return true;
    // pitch is in bytes, at least four per pixel of a row.
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 4) return false;
    // A new size drops whatever FillRect painted at the old one.
    SetPictureSize(*w, width, height);
    w->picture.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                                size_t(y) * size_t(pitch));
        // Rows are copied one by one because the source pitch may be wider than a row.
        std::memcpy(&w->picture[size_t(y) * size_t(width)], row, size_t(width) * 4);
    }
    backend::PresentNative(*w);
    return true;
}

bool EnterFullScreen(HWND hwnd, int width, int height) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || !IsTopLevel(*w) || width <= 0 || height <= 0) return false;
    TakeDesktopInput();
    g_screen.fullScreenWindow = hwnd;
    g_screen.modeWidth = width;
    g_screen.modeHeight = height;
    // An announced full screen: FollowScreenCover never releases it.
    g_screen.implicit = false;
    backend::SyncGeometry(*w);
    return true;
}

bool LeaveFullScreen(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) return false;
    // Succeeds for any existing window, also one that is not in full screen.
    if (g_screen.fullScreenWindow == hwnd) {
        TakeDesktopInput();
        g_screen.fullScreenWindow = nullptr;
        g_screen.implicit = false;
        backend::SyncGeometry(*w);
    }
    return true;
}

}  // namespace platform
