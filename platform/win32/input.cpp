// user32 stand-in: desktop input into window messages, key state and typed
// characters as the desktop's layout makes them, mouse capture and position, cursors, the keyboard hook and
// synthetic input, and the clipboard.
#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "clock.h"
#include "codepage.h"
#include "paths.h"
#include "safe_file.h"
#include "win_internal.h"

namespace win32 {

namespace {
// One key: its SDL scancode, its Windows virtual-key code, the scan code that goes into bits 16 to
// 23 of a key message's lParam, and whether bit 24 (extended) is set. Some keys share a scan code
// and differ only by that bit, as Left and Right Ctrl both use 0x1D.
struct ScanEntry {
    int sdl;
    int vk;  // the key's own code (VK_LSHIFT, not VK_SHIFT)
    int scan;
    bool extended;
};

// Searched front to back, so where a virtual-key code appears twice MapVirtualKeyA takes the first
// row: VK_RETURN maps to the main Return row. Keypad digits are not extended and the separate
// navigation keys are, which is how KeyFromScancode and MAPVK_VSC_TO_VK tell them apart.
const ScanEntry kKeys[] = {
    {SDL_SCANCODE_A, 'A', 0x1E, false},       {SDL_SCANCODE_B, 'B', 0x30, false},
    {SDL_SCANCODE_C, 'C', 0x2E, false},       {SDL_SCANCODE_D, 'D', 0x20, false},
    {SDL_SCANCODE_E, 'E', 0x12, false},       {SDL_SCANCODE_F, 'F', 0x21, false},
    {SDL_SCANCODE_G, 'G', 0x22, false},       {SDL_SCANCODE_H, 'H', 0x23, false},
    {SDL_SCANCODE_I, 'I', 0x17, false},       {SDL_SCANCODE_J, 'J', 0x24, false},
    {SDL_SCANCODE_K, 'K', 0x25, false},       {SDL_SCANCODE_L, 'L', 0x26, false},
    {SDL_SCANCODE_M, 'M', 0x32, false},       {SDL_SCANCODE_N, 'N', 0x31, false},
    {SDL_SCANCODE_O, 'O', 0x18, false},       {SDL_SCANCODE_P, 'P', 0x19, false},
    {SDL_SCANCODE_Q, 'Q', 0x10, false},       {SDL_SCANCODE_R, 'R', 0x13, false},
    {SDL_SCANCODE_S, 'S', 0x1F, false},       {SDL_SCANCODE_T, 'T', 0x14, false},
    {SDL_SCANCODE_U, 'U', 0x16, false},       {SDL_SCANCODE_V, 'V', 0x2F, false},
    {SDL_SCANCODE_W, 'W', 0x11, false},       {SDL_SCANCODE_X, 'X', 0x2D, false},
    {SDL_SCANCODE_Y, 'Y', 0x15, false},       {SDL_SCANCODE_Z, 'Z', 0x2C, false},
    {SDL_SCANCODE_1, '1', 0x02, false},       {SDL_SCANCODE_2, '2', 0x03, false},
    {SDL_SCANCODE_3, '3', 0x04, false},       {SDL_SCANCODE_4, '4', 0x05, false},
    {SDL_SCANCODE_5, '5', 0x06, false},       {SDL_SCANCODE_6, '6', 0x07, false},
    {SDL_SCANCODE_7, '7', 0x08, false},       {SDL_SCANCODE_8, '8', 0x09, false},
    {SDL_SCANCODE_9, '9', 0x0A, false},       {SDL_SCANCODE_0, '0', 0x0B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F1, VK_F1, 0x3B, false},    {SDL_SCANCODE_F2, VK_F2, 0x3C, false},
    {SDL_SCANCODE_F3, VK_F3, 0x3D, false},    {SDL_SCANCODE_F4, VK_F4, 0x3E, false},
    {SDL_SCANCODE_F5, VK_F5, 0x3F, false},    {SDL_SCANCODE_F6, VK_F6, 0x40, false},
    {SDL_SCANCODE_F7, VK_F7, 0x41, false},    {SDL_SCANCODE_F8, VK_F8, 0x42, false},
    {SDL_SCANCODE_F9, VK_F9, 0x43, false},    {SDL_SCANCODE_F10, VK_F10, 0x44, false},
    {SDL_SCANCODE_F11, VK_F11, 0x57, false},  {SDL_SCANCODE_F12, VK_F12, 0x58, false},
    {SDL_SCANCODE_F13, VK_F13, 0x64, false},  {SDL_SCANCODE_F14, VK_F14, 0x65, false},
    {SDL_SCANCODE_F15, VK_F15, 0x66, false},  {SDL_SCANCODE_F16, VK_F16, 0x67, false},
    {SDL_SCANCODE_F17, VK_F17, 0x68, false},  {SDL_SCANCODE_F18, VK_F18, 0x69, false},
    {SDL_SCANCODE_F19, VK_F19, 0x6A, false},  {SDL_SCANCODE_F20, VK_F20, 0x6B, false},
    {SDL_SCANCODE_F21, VK_F21, 0x6C, false},  {SDL_SCANCODE_F22, VK_F22, 0x6D, false},
    {SDL_SCANCODE_F23, VK_F23, 0x6E, false},  {SDL_SCANCODE_F24, VK_F24, 0x76, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_KP_1, VK_NUMPAD1, 0x4F, false}, {SDL_SCANCODE_KP_2, VK_NUMPAD2, 0x50, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD3, 0x51, false}, {SDL_SCANCODE_KP_4, VK_NUMPAD4, 0x4B, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD5, 0x4C, false}, {SDL_SCANCODE_KP_6, VK_NUMPAD6, 0x4D, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD7, 0x47, false}, {SDL_SCANCODE_KP_8, VK_NUMPAD8, 0x48, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD9, 0x49, false}, {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_LALT, VK_LMENU, 0x38, false},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT, 0x36, false},
    {SDL_SCANCODE_RALT, VK_RMENU, 0x38, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
};

// With Num Lock off the keypad's digits are the navigation keys.
int KeypadWithoutNumLock(int vk) {
    // Only non-extended rows reach this through KeyFromScancode; keypad 5 becomes VK_CLEAR, and
    // any code not listed, such as a letter, passes through unchanged.
    switch (vk) {
        case VK_NUMPAD0: return VK_INSERT;
        case VK_NUMPAD1: return VK_END;
        case VK_NUMPAD2: return VK_DOWN;
        case VK_NUMPAD3: return VK_NEXT;
        case VK_NUMPAD4: return VK_LEFT;
        case VK_NUMPAD5: return VK_CLEAR;
        case VK_NUMPAD6: return VK_RIGHT;
        case VK_NUMPAD7: return VK_HOME;
        case VK_NUMPAD8: return VK_UP;
        case VK_NUMPAD9: return VK_PRIOR;
        case VK_DECIMAL: return VK_DELETE;
        default: return vk;
    }
}

// The code that messages carry for a key: Shift, Ctrl and Alt without side.
int GenericVk(int vk) {
    switch (vk) {
        case VK_LSHIFT:
        case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU: return VK_MENU;
        default: return vk;
    }
}

// Tables indexed by virtual-key code; in each byte 0x80 means down and bit 0 holds the toggle.
// async follows desktop events as they are translated and feeds GetAsyncKeyState and the mouse
// flags; sync is changed by UpdateSyncKeyState from messages and feeds GetKeyState and
// GetKeyboardState; asyncPressed stays 1 after a press until GetAsyncKeyState reads that key.
struct KeyArrays {
    BYTE async[256] = {};
    BYTE asyncPressed[256] = {};
    BYTE sync[256] = {};
};
KeyArrays g_keys;

// What each key typed on the desktop's layout when its key-down message was
// last retrieved. The desktop tells the typed text, not the layout, so a
// key's character is the text of its latest press.
struct TypedText {
    bool known = false;
    std::string text;  // Windows-1252; empty: the press typed nothing
};
// Indexed by the wParam of a key-down message; NoteKeyTyped writes it, ToAscii reads it, and
// ResetInputState marks every entry unknown again.
TypedText g_typed[256];

// Sets or clears the down bit, keeps bit 0 and flips it when asked: 0x01 pressed with a flip
// becomes 0x80. For a sided modifier the combined slot is then recomputed from both sides, relying
// on the right-hand code being the left-hand one plus one; with both Shifts down, releasing Left
// Shift leaves VK_SHIFT down. Codes outside 1 to 255 are ignored.
void SetKey(BYTE* state, int vk, bool down, bool flipToggle) {
    if (vk <= 0 || vk > 255) return;
    state[vk] = BYTE((down ? 0x80 : 0) | ((state[vk] & 1) ^ (flipToggle ? 1 : 0)));
    const int generic = GenericVk(vk);
    if (generic != vk) {
        const int left = generic == VK_SHIFT ? VK_LSHIFT : generic == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
        const bool any = (state[left] | state[left + 1]) & 0x80;
        state[generic] = BYTE((any ? 0x80 : 0) | (state[generic] & 1));
    }
}

bool Down(const BYTE* state, int vk) { return state[vk] & 0x80; }

// Taken from the async table, so the flags describe the desktop state when the event was
// translated, not what the program has retrieved; Left button with Shift gives MK_LBUTTON |
// MK_SHIFT.
WPARAM MouseKeyFlags() {
    const BYTE* s = g_keys.async;
    WPARAM f = 0;
    if (Down(s, VK_LBUTTON)) f |= MK_LBUTTON;
    if (Down(s, VK_RBUTTON)) f |= MK_RBUTTON;
    if (Down(s, VK_MBUTTON)) f |= MK_MBUTTON;
    if (Down(s, VK_SHIFT)) f |= MK_SHIFT;
    if (Down(s, VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

// The window holding mouse capture, or null; while set, MouseTarget sends every mouse message to
// it and BeforeMouseMessage sends no cursor messages.
HWND g_capture = nullptr;
// The pointer in desktop coordinates, written by EventScreenPoint, SetCursorPos and
// SetDesktopCursorState; in full screen it differs from the screen position GetCursorPos reports.
POINT g_desktopCursor{0, 0};

// The last press that could start a double click; vk 0 means none, which no button code matches.
struct LastClick {
    int vk = 0;
    HWND hwnd = nullptr;
    DWORD time = 0;
    POINT pt{0, 0};
};
LastClick g_lastClick;

// Cursors.
std::map<uintptr_t, CursorImage> g_cursors;
// Cursor handles are map keys counted from here, 4 apart; ResetInputState does not reset the
// counter, so a handle is not reused within a run.
uintptr_t g_nextCursor = 0x30000;
HCURSOR g_cursor = nullptr;
// ShowCursor's counter: the cursor shows while it is 0 or more.
int g_showCount = 0;
// False until the first SetCursor, which is then applied even when it sets the same null cursor as
// before.
bool g_cursorStarted = false;

// Hooks.
std::set<uintptr_t> g_hooks;
// Hook handles are made like cursor handles; g_hooks holds those still valid for
// UnhookWindowsHookEx.
uintptr_t g_nextHook = 0x50000;

// Clipboard.
bool g_clipboardOpen = false;
// The text last stored, in Windows-1252; in headless mode it is the whole clipboard, otherwise
// reads go to the desktop.
std::string g_clipboardText;  // headless
// The block last handed out by GetClipboardData or taken by SetClipboardData; freed when replaced
// or by ResetClipboard.
HGLOBAL g_clipboardBlock = nullptr;

std::deque<platform::headless::Event> g_headlessEvents;

// The event's own window when it still exists, else the active window, else the first visible
// top-level window in AllWindows order; null when there is none, and messages to null are then
// dropped.
HWND DefaultWindow(HWND wanted) {
    if (FindWindowRecord(wanted)) return wanted;
    if (FindWindowRecord(ActiveWindow())) return ActiveWindow();
    for (Window* w : AllWindows()) {
        if (IsTopLevel(*w) && (w->style & WS_VISIBLE)) return w->handle;
    }
    return nullptr;
}

// Key, character and wheel messages go to the focus window, then the active window, then the
// window the event named.
HWND KeyboardTarget(HWND window) {
    if (FindWindowRecord(FocusWindow())) return FocusWindow();
    if (FindWindowRecord(ActiveWindow())) return ActiveWindow();
    return window;
}

DWORD g_eventTime = 0;  // the time of the desktop event being translated

// Null windows are dropped. The message time comes from g_eventTime, so callers set it before
// posting.
void PostTo(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT pt) {
    if (!hwnd) return;
    PostInternal(MSG{hwnd, message, wParam, lParam, g_eventTime, pt});
}

// A mouse message in a client area: placed when it is retrieved, from where
// the pointer now is on the desktop.
void PostMouseTo(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT pt) {
    if (!hwnd) return;
    PostInternal(MSG{hwnd, message, wParam, lParam, g_eventTime, pt}, &g_desktopCursor);
}

// Goes through GetCursorPos, so in full screen this is the screen position, not the desktop one.
POINT CurrentScreenCursor() {
    POINT p{0, 0};
    GetCursorPos(&p);
    return p;
}

// The window that gets a mouse message at a screen point, and the point in its
// client coordinates; null when the point is outside every client area.
HWND MouseTarget(HWND preferred, POINT screen, POINT* client) {
    HWND target = g_capture;
    if (!target) {
        Window* w = FindWindowRecord(preferred);
        if (w && IsWindowVisible(w->handle) && !(w->style & WS_MINIMIZE)) {
            const RECT c = ClientRectOnScreen(*w);
            if (PtInRect(&c, screen)) target = preferred;
        }
        if (!target) {
            for (Window* other : AllWindows()) {
                if (!IsTopLevel(*other) || !IsWindowVisible(other->handle) || (other->style & WS_MINIMIZE)) continue;
                const RECT c = ClientRectOnScreen(*other);
                if (PtInRect(&c, screen)) {
                    target = other->handle;
                    break;
                }
            }
        }
    }
    Window* t = FindWindowRecord(target);
    if (!t) return nullptr;
    const RECT c = ClientRectOnScreen(*t);
    client->x = screen.x - c.left;
    client->y = screen.y - c.top;
    return target;
}

// A desktop position inside a window to a screen point; keeps the desktop cursor.
POINT EventScreenPoint(HWND hwnd, int x, int y) {
    Window* w = FindWindowRecord(hwnd);
    if (w && Screen().fullScreenWindow == hwnd) {
        const POINT origin = FullScreenOrigin();
        g_desktopCursor = POINT{origin.x + x, origin.y + y};
        return DesktopToScreen(g_desktopCursor.x, g_desktopCursor.y);
    }
    POINT p{x, y};
    if (w) {
        const RECT c = ClientRectOnScreen(*w);
        p.x += c.left;
        p.y += c.top;
    }
    g_desktopCursor = p;
    return p;
}

// Num Lock's bit in the async table decides how keypad keys are read, and scancodes missing from
// kKeys are dropped. The state changes before the message is built, so its flags already see this
// key.
void TranslateKey(const platform::headless::Event& e, HWND window) {
    const bool down = e.type == platform::headless::Event::KeyDown;
    KeyInfo key = KeyFromScancode(e.scancode, g_keys.async[VK_NUMLOCK] & 1);
    if (key.vk == 0) return;
    const int own = key.vk;                // VK_LSHIFT etc. for the state
    const int vk = GenericVk(key.vk);      // what the message carries
    const bool wasDown = Down(g_keys.async, own);
    const bool altBefore = Down(g_keys.async, VK_MENU);
    const bool toggles = vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL;
    // A toggle key flips only on a fresh press; auto-repeat of a held key leaves it alone.
    SetKey(g_keys.async, own, down, down && !wasDown && toggles);
    // Both the sided and the combined code are marked, so GetAsyncKeyState of either reports the
    // press.
    if (down) g_keys.asyncPressed[own] = g_keys.asyncPressed[vk] = 1;

    // Alt is read after the change for a press and before it for a release, so pressing and
    // releasing Alt itself make WM_SYSKEYDOWN and WM_SYSKEYUP. Ctrl with Alt stays a normal key
    // message; F10 is always a system key.
    const bool alt = down ? Down(g_keys.async, VK_MENU) : altBefore;
    const bool ctrl = Down(g_keys.async, VK_CONTROL);
    const bool system = vk == VK_F10 || (alt && !ctrl);
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // Repeat count 1, scan code in bits 16 to 23, extended bit 24, Alt context bit 29,
    // previous-state bit 30, transition bit 31. A fresh A press gives 0x001E0001 and its release
    // 0xC01E0001.
    uint32_t lp = 1u | (uint32_t(key.scan & 0xFF) << 16);
    if (key.extended) lp |= 1u << 24;
    if (alt && system) lp |= 1u << 29;
    if (!down || wasDown || e.repeat) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    PostTo(KeyboardTarget(window), message, WPARAM(vk), LPARAM(int32_t(lp)), CurrentScreenCursor());
}

// Whether text the desktop sends after this key-down can be what the key
// typed. Keys of control characters (the same in every layout) and keys
// pressed with Ctrl alone type none: text after them (an input method
// committing on Return, say) is text of its own.
bool KeyTypesText(const MSG& keyDown) {
    const WPARAM vk = keyDown.wParam;
    if (vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE) return false;
    // Ctrl together with Alt still counts as typing, as with AltGr.
    return !(Down(g_keys.async, VK_CONTROL) && !Down(g_keys.async, VK_MENU));
}

// The screen point is taken first, which also moves the desktop cursor. A motion outside every
// client area without capture has a null target and is dropped.
void TranslateMouse(const platform::headless::Event& e, HWND window) {
    using E = platform::headless::Event;
    const POINT screen = EventScreenPoint(window, e.x, e.y);
    POINT client{0, 0};
    if (e.type == E::MouseMotion) {
        const HWND target = MouseTarget(window, screen, &client);
        PostMouseTo(target, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(WORD(int16_t(client.x)), WORD(int16_t(client.y))),
                    screen);
        return;
    }
    int vk;
    UINT downMsg;
    // SDL numbers buttons 1 left, 2 middle, 3 right.
    switch (e.button) {
        case 1: vk = VK_LBUTTON; downMsg = WM_LBUTTONDOWN; break;
        case 3: vk = VK_RBUTTON; downMsg = WM_RBUTTONDOWN; break;
        case 2: vk = VK_MBUTTON; downMsg = WM_MBUTTONDOWN; break;
        default: return;  // extra buttons have no messages here
    }
    const bool down = e.type == E::MouseButtonDown;
    // The target is chosen before the state changes: a release goes to the capture.
    const HWND target = MouseTarget(window, screen, &client);
    SetKey(g_keys.async, vk, down, false);
    if (down) g_keys.asyncPressed[vk] = 1;
    const LPARAM lp = MAKELPARAM(WORD(int16_t(client.x)), WORD(int16_t(client.y)));
    if (!down) {
        // Each button's down, up and double-click messages are consecutive, so up is downMsg + 1
        // and double click downMsg + 2.
        PostMouseTo(target, downMsg + 1, MouseKeyFlags(), lp, screen);
        return;
    }
    UINT message = downMsg;
    const DWORD now = g_eventTime;
    Window* t = FindWindowRecord(target);
    const bool dblclkClass = t && t->cls && (t->cls->style & CS_DBLCLKS);
    const int half = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
    // Needs the same button and window, a press within GetDoubleClickTime (500 ms), and both axes
    // within half of SM_CXDOUBLECLK; were that 4, presses at (100, 100) and (102, 101) 300 ms
    // apart qualify. The DWORD subtraction turns an earlier time into a huge gap, which never
    // matches. A class without CS_DBLCLKS gets a plain down message, yet the pair is still used
    // up.
    if (g_lastClick.vk == vk && g_lastClick.hwnd == target && now - g_lastClick.time <= GetDoubleClickTime() &&
        std::abs(screen.x - g_lastClick.pt.x) <= half && std::abs(screen.y - g_lastClick.pt.y) <= half) {
        if (dblclkClass) message = downMsg + 2;
        g_lastClick = LastClick();  // a third click starts over
    } else {
        g_lastClick = LastClick{vk, target, now, screen};
    }
    PostMouseTo(target, message, MouseKeyFlags(), lp, screen);
}
}  // namespace

// First matching row. With Num Lock off only non-extended rows are remapped, so keypad digits
// become navigation codes while the extended arrow block is unaffected. Unknown scancodes give vk
// 0.
KeyInfo KeyFromScancode(int scancode, bool numLock) {
    for (const ScanEntry& k : kKeys) {
        if (k.sdl == scancode) {
            int vk = k.vk;
            if (!numLock && !k.extended) vk = KeypadWithoutNumLock(vk);
            return KeyInfo{vk, k.scan, k.extended};
        }
    }
    return KeyInfo{0, 0, false};
}

std::deque<platform::headless::Event>& HeadlessEvents() { return g_headlessEvents; }

// The event time is stored before anything is posted, so every message from this event carries it.
// Input becomes posted messages at once; window changes are deferred through QueueAction with the
// window copied in, and the focus and expose actions recheck that window when they run.
void TranslateDesktopEvent(const platform::headless::Event& e) {
    using E = platform::headless::Event;
    const HWND window = DefaultWindow(e.window);
    g_eventTime = e.time;
    switch (e.type) {
        case E::KeyDown:
        case E::KeyUp:
            TranslateKey(e, window);
            break;
        case E::TextInput: {
            // Text the desktop's layout made of the key just pressed goes with
            // that key's message; text without a key (an input method, a
            // key whose message was already taken) arrives as characters.
            const std::string bytes = platform::Utf8ToCp1252(e.text);
            const HWND target = KeyboardTarget(window);
            // When AttachTypedText takes the text it goes with the pending key message; otherwise
            // each byte becomes a WM_CHAR with repeat count 1.
            if (AttachTypedText(target, bytes, &KeyTypesText)) break;
            for (unsigned char c : bytes) PostTo(target, WM_CHAR, WPARAM(c), 1, CurrentScreenCursor());
            break;
        }
        case E::MouseMotion:
        case E::MouseButtonDown:
        case E::MouseButtonUp:
            TranslateMouse(e, window);
            break;
        case E::MouseWheel: {
            // Wheel steps are scaled by WHEEL_DELTA and rounded half away from zero: 1.0 gives
            // 120, 0.3 gives 36. The message goes to the keyboard target with the cursor's screen
            // position in lParam.
            const int delta = int(e.wheelY * WHEEL_DELTA + (e.wheelY < 0 ? -0.5f : 0.5f));
            const POINT pt = CurrentScreenCursor();
            PostTo(KeyboardTarget(window), WM_MOUSEWHEEL, MAKEWPARAM(WORD(MouseKeyFlags()), WORD(int16_t(delta))),
                   MAKELPARAM(WORD(int16_t(pt.x)), WORD(int16_t(pt.y))), pt);
            break;
        }
        case E::FocusGained:
            QueueAction([window] {
                if (IsWindowVisible(window)) ActivateWindow(window);
            });
            break;
        case E::FocusLost:
            QueueAction([window] {
                // Deactivates only if this window is still active when the action runs.
                if (ActiveWindow() == window) DeactivateApp();
            });
            break;
        case E::Minimized:
            QueueAction([window] { DesktopMinimized(window); });
            break;
        case E::Restored:
            QueueAction([window] { DesktopRestored(window); });
            break;
        case E::Resized: {
            // Resized and Moved reuse the event's x and y for the new size or position.
            const int w = e.x, h = e.y;
            QueueAction([window, w, h] { DesktopResized(window, w, h); });
            break;
        }
        case E::Moved: {
            const int x = e.x, y = e.y;
            QueueAction([window, x, y] { DesktopMoved(window, x, y); });
            break;
        }
        case E::Exposed:
            QueueAction([window] {
                if (IsWindow(window)) InvalidateRect(window, nullptr, FALSE);
            });
            break;
        case E::Close: {
            const POINT pt = CurrentScreenCursor();
            // Closing arrives as SC_CLOSE in WM_SYSCOMMAND with the cursor's screen position.
            PostTo(window, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(WORD(int16_t(pt.x)), WORD(int16_t(pt.y))), pt);
            break;
        }
    }
}

// The position the window's own mouse events last reported (or SetCursorPos
// set), never the desktop's global pointer state: that one can be stale
// (under X11 it follows raw device motion, so a pointer moved by warping, as
// remote desktops and input tools do, still reads at its old place), and a
// cursor nudged back to a stale place would move the game's pointer there.
POINT DesktopCursor() { return g_desktopCursor; }

// Sets the position without posting a mouse move.
void SetDesktopCursorState(int x, int y) { g_desktopCursor = POINT{x, y}; }

// Stamped with the current clock, as no desktop event is being translated; the active window is
// preferred, and a point outside every client area without capture posts nothing.
void QueueMouseMoveAt(POINT screen) {
    g_eventTime = platform::ClockMs();
    POINT client{0, 0};
    HWND preferred = ActiveWindow();
    const HWND target = MouseTarget(preferred, screen, &client);
    PostMouseTo(target, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(WORD(int16_t(client.x)), WORD(int16_t(client.y))),
                screen);
}

// Combined modifier codes are turned back into sides, Shift by scan code 0x36 for the right one,
// Ctrl and Alt by the extended bit; so WM_KEYDOWN VK_SHIFT with scan 0x2A sets VK_LSHIFT and,
// through SetKey, VK_SHIFT. Only the low byte of wParam is used.
void UpdateSyncKeyState(const MSG& msg) {
    BYTE* s = g_keys.sync;
    const int scan = int((msg.lParam >> 16) & 0xFF);
    const bool extended = (msg.lParam >> 24) & 1;
    int vk = int(msg.wParam & 0xFF);
    if (vk == VK_SHIFT) vk = scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    else if (vk == VK_CONTROL) vk = extended ? VK_RCONTROL : VK_LCONTROL;
    else if (vk == VK_MENU) vk = extended ? VK_RMENU : VK_LMENU;
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            const bool repeat = (msg.lParam >> 30) & 1;
            const int generic = GenericVk(vk);
            const bool toggles = generic == VK_CAPITAL || generic == VK_NUMLOCK || generic == VK_SCROLL;
            // Bit 30 marks a key already down, so auto-repeat does not flip a toggle.
            SetKey(s, vk, true, toggles && !repeat);
            break;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP:
            SetKey(s, vk, false, false);
            break;
        case WM_LBUTTONDOWN:
        // Double-click messages count as presses.
        case WM_LBUTTONDBLCLK: SetKey(s, VK_LBUTTON, true, false); break;
        case WM_LBUTTONUP: SetKey(s, VK_LBUTTON, false, false); break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK: SetKey(s, VK_RBUTTON, true, false); break;
        case WM_RBUTTONUP: SetKey(s, VK_RBUTTON, false, false); break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: SetKey(s, VK_MBUTTON, true, false); break;
        case WM_MBUTTONUP: SetKey(s, VK_MBUTTON, false, false); break;
        default: break;
    }
}

// Skipped under capture, for null windows and for the wheel. WM_NCHITTEST gets the screen point,
// and its result goes with the mouse message into WM_SETCURSOR; IsWindow is checked between them
// because the hit-test handler may have destroyed the window.
void BeforeMouseMessage(const MSG& msg) {
    if (g_capture || !msg.hwnd || msg.message == WM_MOUSEWHEEL) return;
    const LRESULT hit = Send(msg.hwnd, WM_NCHITTEST, 0, MAKELPARAM(WORD(int16_t(msg.pt.x)), WORD(int16_t(msg.pt.y))));
    if (IsWindow(msg.hwnd)) {
        Send(msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd), MAKELPARAM(WORD(hit), WORD(msg.message)));
    }
}

// Only key-down messages with a code from 1 to 255 are noted. An empty string still marks the key
// known, so ToAscii then gives it no US character.
void NoteKeyTyped(const MSG& msg, const std::string& typed) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return;
    const WPARAM vk = msg.wParam;
    if (vk == 0 || vk > 255) return;
    g_typed[vk].known = true;
    g_typed[vk].text = typed;
}

// Each cursor's backend resources are freed before the map is cleared. Toggle bits are lost with
// the tables, and the handle counters are kept.
void ResetInputState() {
    g_keys = KeyArrays();
    for (TypedText& t : g_typed) t = TypedText();
    g_capture = nullptr;
    g_desktopCursor = POINT{0, 0};
    g_lastClick = LastClick();
    for (auto& entry : g_cursors) backend::FreeCursor(entry.second);
    g_cursors.clear();
    g_cursor = nullptr;
    g_showCount = 0;
    g_cursorStarted = false;
    g_hooks.clear();
    g_headlessEvents.clear();
}

// The block last exchanged with the program is freed, so its handle is invalid afterwards.
void ResetClipboard() {
    g_clipboardOpen = false;
    g_clipboardText.clear();
    if (g_clipboardBlock) GlobalFree(g_clipboardBlock);
    g_clipboardBlock = nullptr;
}

// Null for unknown handles, including null and LoadIconA's fixed system icon handles. The pointer
// stays valid until that entry is erased, since std::map does not move its elements.
CursorImage* FindCursor(HCURSOR cursor) {
    auto it = g_cursors.find(reinterpret_cast<uintptr_t>(cursor));
    return it == g_cursors.end() ? nullptr : &it->second;
}

// Shown only with a cursor set and a count of 0 or more: after two ShowCursor(FALSE) the count is
// -2, and one ShowCursor(TRUE) still leaves it hidden at -1.
void ApplyCursor() { backend::ApplyCursor(g_cursor, g_cursor && g_showCount >= 0); }

// Start-up state of the toggle keys, as the desktop has them.
void SetToggleKeys(bool caps, bool num, bool scroll) {
    // Keeps each key's down bit and sets bit 0 in both tables so they agree from the start; Num
    // Lock's bit here decides how TranslateKey reads the keypad.
    auto set = [](int vk, bool on) {
        g_keys.async[vk] = BYTE((g_keys.async[vk] & 0x80) | (on ? 1 : 0));
        g_keys.sync[vk] = BYTE((g_keys.sync[vk] & 0x80) | (on ? 1 : 0));
    };
    set(VK_CAPITAL, caps);
    set(VK_NUMLOCK, num);
    set(VK_SCROLL, scroll);
}

}  // namespace win32

using namespace win32;

// ---------------------------------------------------------------------------
// Key state and typed characters
// ---------------------------------------------------------------------------
SHORT GetKeyState(int virtKey) {
    // Read from the sync table: bit 15 when down, bit 0 the toggle. Caps Lock on and released
    // gives 0x0001; a held key with no toggle gives 0x8000, a negative SHORT. Codes outside 1 to
    // 255 give 0.
    if (virtKey <= 0 || virtKey > 255) return 0;
    const BYTE b = g_keys.sync[virtKey];
    return SHORT(((b & 0x80) ? 0x8000 : 0) | (b & 1));
}

SHORT GetAsyncKeyState(int virtKey) {
    if (virtKey <= 0 || virtKey > 255) return 0;
    // The backend pumps its pending events before the table is read.
    backend::PumpEvents();
    const BYTE b = g_keys.async[virtKey];
    // Bit 0 here is the press-since-last-query flag, not the toggle, and reading clears it: with
    // no new press between, two calls on a held key give 0x8001 then 0x8000.
    const int pressed = g_keys.asyncPressed[virtKey];
    g_keys.asyncPressed[virtKey] = 0;
    return SHORT(((b & 0x80) ? 0x8000 : 0) | pressed);
}

BOOL GetKeyboardState(PBYTE keyState) {
    if (!keyState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Copies all 256 sync bytes, sided and combined modifier slots alike.
    std::memcpy(keyState, g_keys.sync, 256);
    return TRUE;
}

namespace {
// The character of a key on the US layout, ignoring Ctrl; 0 for none.
int UsCharacter(UINT vk, bool shift, bool caps) {
    // Letters are upper case when exactly one of Shift and Caps Lock is on, so Shift with Caps
    // Lock types 'a'. Shifted digits index the string by digit, Shift+1 giving '!'. Keypad digits
    // ignore Shift.
    if (vk >= 'A' && vk <= 'Z') return (shift != caps) ? int(vk) : int(vk) + 32;
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : int(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return int('0' + vk - VK_NUMPAD0);
    switch (vk) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return '\r';
        case VK_BACK: return '\b';
        case VK_TAB: return '\t';
        case VK_ESCAPE: return 27;
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        case VK_OEM_1: return shift ? ':' : ';';
        case VK_OEM_PLUS: return shift ? '+' : '=';
        case VK_OEM_COMMA: return shift ? '<' : ',';
        case VK_OEM_MINUS: return shift ? '_' : '-';
        case VK_OEM_PERIOD: return shift ? '>' : '.';
        case VK_OEM_2: return shift ? '?' : '/';
        case VK_OEM_3: return shift ? '~' : '`';
        case VK_OEM_4: return shift ? '{' : '[';
        case VK_OEM_5:
        case VK_OEM_102: return shift ? '|' : '\\';
        case VK_OEM_6: return shift ? '}' : ']';
        case VK_OEM_7: return shift ? '"' : '\'';
        default: return 0;
    }
}
}  // namespace

// Modifiers count in either the combined or the sided slots, since the caller supplies the table.
int ToAscii(UINT virtKey, UINT /*scanCode*/, const BYTE* keyState, LPWORD chars, UINT /*flags*/) {
    if (!keyState || !chars || virtKey > 255) return 0;
    auto down = [&](int vk) { return (keyState[vk] & 0x80) != 0; };
    const bool shift = down(VK_SHIFT) || down(VK_LSHIFT) || down(VK_RSHIFT);
    const bool ctrl = down(VK_CONTROL) || down(VK_LCONTROL) || down(VK_RCONTROL);
    const bool alt = down(VK_MENU) || down(VK_LMENU) || down(VK_RMENU);
    const bool caps = keyState[VK_CAPITAL] & 1;
    // A key the desktop typed with gives what it typed on the desktop's
    // layout (accented letters, AltGr characters, dead keys combined); when
    // it typed no text, only the control characters below, which no layout
    // changes. Keys that never went through the message queue (messages a
    // program sends itself) are read as on a US keyboard.
    const TypedText& typed = g_typed[virtKey];
    // Text of one byte returns 1; longer text packs its first two bytes, the first in the low
    // byte, and returns 2, so bytes 0x60 then 0x61 give 0x6160. Bytes past the second are dropped.
    if (typed.known && !typed.text.empty()) {
        chars[0] = BYTE(typed.text[0]);
        if (typed.text.size() == 1) return 1;
        chars[0] = WORD(chars[0] | (BYTE(typed.text[1]) << 8));
        return 2;
    }
    const bool layoutKnown = typed.known;
    // With Ctrl and Alt, a key gives nothing unless it typed text above.
    if (ctrl && alt) return 0;  // the US layout has no AltGr characters
    int c = 0;
    // Ctrl maps letters to 1 to 26, Ctrl+C giving 3, and the bracket, backslash, 6 and minus keys
    // to the other control codes. Ctrl+Shift+2 writes a NUL and returns 1, which c == 0 could not
    // express.
    if (ctrl) {
        if (virtKey >= 'A' && virtKey <= 'Z') c = int(virtKey - 'A' + 1);
        else if (virtKey == VK_OEM_4) c = 27;
        else if (virtKey == VK_OEM_5 || virtKey == VK_OEM_102) c = 28;
        else if (virtKey == VK_OEM_6) c = 29;
        else if (virtKey == '6' && shift) c = 30;
        else if (virtKey == VK_OEM_MINUS && shift) c = 31;
        else if (virtKey == VK_RETURN) c = '\n';
        else if (virtKey == VK_BACK) c = 127;
        else if (virtKey == VK_SPACE) c = ' ';
        else if (virtKey == VK_ESCAPE) c = 27;
        else if (virtKey == '2' && shift) {
            chars[0] = 0;
            return 1;
        }
    } else if (!layoutKnown) {
        c = UsCharacter(virtKey, shift, caps);
    } else if (virtKey == VK_RETURN || virtKey == VK_BACK || virtKey == VK_TAB || virtKey == VK_ESCAPE) {
        c = UsCharacter(virtKey, shift, caps);
    }
    if (c == 0) return 0;
    chars[0] = WORD(c);
    return 1;
}

// VK_TO_VSC matches a row's own or combined code, so VK_SHIFT finds Left Shift's 0x2A. VSC_TO_VK
// looks only at non-extended rows: 0x1D gives VK_CONTROL, or VK_LCONTROL in the _EX form, and 0x48
// gives VK_NUMPAD8, not VK_UP. VK_TO_CHAR gives upper-case letters and unshifted US characters,
// else 0.
UINT MapVirtualKeyA(UINT code, UINT mapType) {
    switch (mapType) {
        case MAPVK_VK_TO_VSC:
            for (const ScanEntry& k : kKeys) {
                if (k.vk == int(code) || GenericVk(k.vk) == int(code)) return UINT(k.scan);
            }
            return 0;
        case MAPVK_VSC_TO_VK:
        case MAPVK_VSC_TO_VK_EX:
            for (const ScanEntry& k : kKeys) {
                if (k.scan == int(code) && !k.extended) {
                    return UINT(mapType == MAPVK_VSC_TO_VK ? GenericVk(k.vk) : k.vk);
                }
            }
            return 0;
        case MAPVK_VK_TO_CHAR: {
            const int c = UsCharacter(code, false, false);
            return UINT(code >= 'A' && code <= 'Z' ? int(code) : c);
        }
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------
// Capture and the cursor position
// ---------------------------------------------------------------------------
HWND SetCapture(HWND hwnd) {
    // A window that is not found leaves capture unchanged and returns the holder. A different old
    // holder that is still a window gets WM_CAPTURECHANGED with the new window in lParam after the
    // change, so GetCapture in its handler already returns the new one.
    const HWND old = g_capture;
    if (!FindWindowRecord(hwnd)) return old;
    g_capture = hwnd;
    backend::CaptureMouse(true);
    if (old && old != hwnd && IsWindow(old)) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

// Succeeds even when nothing held capture; the old holder is told with lParam 0.
BOOL ReleaseCapture() {
    const HWND old = g_capture;
    g_capture = nullptr;
    backend::CaptureMouse(false);
    if (old && IsWindow(old)) Send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return g_capture; }

// Outside full screen desktop coordinates serve as screen coordinates unchanged.
BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    const POINT desktop = DesktopCursor();
    if (Screen().fullScreenWindow) {
        *point = DesktopToScreen(desktop.x, desktop.y);
    } else {
        *point = desktop;
    }
    return TRUE;
}

// The target is clamped to the screen: with a width of 640, x 700 becomes 639, and a zero width
// gives 0 rather than -1.
BOOL SetCursorPos(int x, int y) {
    x = std::clamp(x, 0, std::max(0, ScreenWidth() - 1));
    y = std::clamp(y, 0, std::max(0, ScreenHeight() - 1));
    const bool fullScreen = Screen().fullScreenWindow != nullptr;
    const POINT before = DesktopCursor();
    const POINT beforeOnScreen = fullScreen ? DesktopToScreen(before.x, before.y) : before;
    // Moving the cursor makes a mouse move. A cursor already over that screen
    // point stays where it is: in full screen a game pixel covers several
    // desktop pixels, and the cursor must not jump within it.
    if (beforeOnScreen.x == x && beforeOnScreen.y == y) {
        QueueMouseMoveAt(POINT{x, y});
        return TRUE;
    }
    // In full screen the screen point is converted to desktop coordinates before it is stored or
    // warped to.
    const POINT desktop = fullScreen ? ScreenToDesktop(x, y) : POINT{x, y};
    g_desktopCursor = desktop;
    // The desktop reports the move of its real cursor itself.
    if (platform::IsHeadless())
        QueueMouseMoveAt(POINT{x, y});
    else
        backend::WarpMouse(desktop.x, desktop.y);
    return TRUE;
}

// Both conversions only shift by the client area's screen origin; an unknown window or null point
// gives FALSE and leaves the point unchanged.
BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || !point) return FALSE;
    const RECT c = ClientRectOnScreen(*w);
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || !point) return FALSE;
    const RECT c = ClientRectOnScreen(*w);
    point->x -= c.left;
    point->y -= c.top;
    return TRUE;
}

// Among visible, unminimized top-level windows whose window rectangle holds the point, the active
// one wins; otherwise a topmost window replaces an earlier find, and else the first found in
// AllWindows order is kept.
HWND WindowFromPoint(POINT point) {
    HWND found = nullptr;
    const HWND active = ActiveWindow();
    for (Window* w : AllWindows()) {
        if (!IsTopLevel(*w) || !IsWindowVisible(w->handle) || (w->style & WS_MINIMIZE)) continue;
        if (!PtInRect(&w->rect, point)) continue;
        if (!found || w->handle == active || ((w->exStyle & WS_EX_TOPMOST) && found != active)) found = w->handle;
    }
    if (!found) return nullptr;
    // A window of another program may cover ours where the mouse is.
    const POINT cursor = CurrentScreenCursor();
    // The desktop's mouse focus is consulted only outside headless mode, without capture, and when
    // the point is the cursor's own position.
    if (!platform::IsHeadless() && cursor.x == point.x && cursor.y == point.y && !g_capture &&
        !backend::MouseFocusIsOurs(found)) {
        return nullptr;
    }
    // The deepest visible child under the point.
    for (bool descended = true; descended;) {
        descended = false;
        for (Window* w : AllWindows()) {
            if (w->parent == found && (w->style & WS_CHILD) && (w->style & WS_VISIBLE) && PtInRect(&w->rect, point)) {
                found = w->handle;
                descended = true;
                break;
            }
        }
    }
    return found;
}

// Fixed at 500 ms; TranslateMouse uses it for double clicks.
UINT GetDoubleClickTime() { return 500; }

// ---------------------------------------------------------------------------
// Cursors and icons
// ---------------------------------------------------------------------------
namespace {
HCURSOR AddCursor(CursorImage image) {
    const uintptr_t id = g_nextCursor;
    g_nextCursor += 4;
    g_cursors[id] = std::move(image);
    return reinterpret_cast<HCURSOR>(id);
}

// Ids outside these ranges fail in LoadCursorA when no module is given.
bool KnownSystemCursor(int id) {
    return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32646) || (id >= 32648 && id <= 32651);
}

// Little-endian read of 1 to 4 bytes with no bounds check; callers check sizes first.
uint32_t ReadLe(const std::vector<unsigned char>& d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(d[at + size_t(i)]) << (8 * i);
    return v;
}

// One image of a cursor (type 2) or icon (type 1) file: the icon-directory
// header, then the first image as a device-independent bitmap (colour bitmap
// and AND mask, bottom-up). A cursor's directory entry holds its hot spot.
bool ReadIconImage(const std::vector<unsigned char>& d, int type, CursorImage* out) {
    // 22 bytes hold the 6-byte directory header and one 16-byte entry; the reserved word must be
    // 0, the type must match and the count must not be 0. The entry holds a cursor's hot spot at
    // bytes 10 and 12 and the image's size and offset at 14 and 18.
    if (d.size() < 22 || ReadLe(d, 0, 2) != 0 || int(ReadLe(d, 2, 2)) != type || ReadLe(d, 4, 2) == 0) return false;
    const int hotX = type == 2 ? int(ReadLe(d, 10, 2)) : 0, hotY = type == 2 ? int(ReadLe(d, 12, 2)) : 0;
    const size_t size = ReadLe(d, 14, 4), offset = ReadLe(d, 18, 4);
    // Written as size > d.size() - offset so offset plus size cannot overflow; 40 bytes is the
    // smallest bitmap header accepted.
    if (offset > d.size() || size > d.size() - offset || size < 40) return false;
    const size_t h = offset;
    if (ReadLe(d, h, 4) < 40) return false;
    const int32_t width = int32_t(ReadLe(d, h + 4, 4));
    // The stored height covers colour bitmap and mask together, so 64 means a 32-pixel image.
    const int32_t height = int32_t(ReadLe(d, h + 8, 4)) / 2;
    const int bpp = int(ReadLe(d, h + 14, 2));
    const uint32_t compression = ReadLe(d, h + 16, 4);
    if (width <= 0 || width > 256 || height <= 0 || height > 256 || compression != 0) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    uint32_t colours = ReadLe(d, h + 32, 4);
    // A palette of 0 or more than 2^bpp colours is read as the full 2^bpp; deeper images have
    // none.
    if (bpp <= 8 && (colours == 0 || colours > (1u << bpp))) colours = 1u << bpp;
    if (bpp > 8) colours = 0;
    const size_t palette = h + ReadLe(d, h, 4);
    // Rows are padded to 4 bytes: 32 pixels at 4 bpp take 16 bytes and the 1-bit mask row 4. The
    // check after covers both planes and the palette before them.
    const size_t xorStride = ((size_t(width) * size_t(bpp) + 31) / 32) * 4;
    const size_t andStride = ((size_t(width) + 31) / 32) * 4;
    const size_t xorAt = palette + colours * 4;
    const size_t andAt = xorAt + xorStride * size_t(height);
    if (andAt + andStride * size_t(height) > offset + size) return false;
    CursorImage image;
    image.width = width;
    image.height = height;
    // The hot spot is clamped into the image; ReadLe cannot make it negative.
    image.hotX = std::min(hotX, width - 1);
    image.hotY = std::min(hotY, height - 1);
    image.argb.resize(size_t(width) * size_t(height));
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so image row y is read from stored row height-1-y.
        const size_t row = xorAt + size_t(height - 1 - y) * xorStride;
        for (int x = 0; x < width; ++x) {
            uint32_t argb = 0;
            if (bpp == 32) {
                argb = ReadLe(d, row + size_t(x) * 4, 4);
                anyAlpha = anyAlpha || (argb >> 24);
            } else if (bpp == 24) {
                argb = ReadLe(d, row + size_t(x) * 3, 3);
            } else {
                const size_t bit = size_t(x) * size_t(bpp);
                // The leftmost pixel sits in the high bits: at 4 bpp pixel 1 is the low nibble of
                // byte 0. An index past the palette gives 0.
                const int index = (d[row + bit / 8] >> (8 - bpp - int(bit % 8))) & ((1 << bpp) - 1);
                argb = uint32_t(index) < colours ? ReadLe(d, palette + size_t(index) * 4, 3) : 0;
            }
            image.argb[size_t(y) * size_t(width) + size_t(x)] = argb;
        }
    }
    // The AND mask is used only when no 32-bit pixel carries alpha: a set bit makes the pixel
    // fully transparent, a clear one opaque. Images with alpha keep it as stored.
    if (!anyAlpha) {
        for (int y = 0; y < height; ++y) {
            const size_t row = andAt + size_t(height - 1 - y) * andStride;
            for (int x = 0; x < width; ++x) {
                const bool transparent = (d[row + size_t(x) / 8] >> (7 - x % 8)) & 1;
                uint32_t& p = image.argb[size_t(y) * size_t(width) + size_t(x)];
                p = transparent ? 0 : (p | 0xFF000000u);
            }
        }
    }
    *out = std::move(image);
    return true;
}

// Cursor and icon files are read without waiting: a named pipe in a file's
// place is no image.
bool ReadIconFile(const std::string& path, int type, CursorImage* out) {
    std::string bytes;
    if (platform::ReadRegularFile(path, bytes) != 0) return false;
    return ReadIconImage(std::vector<unsigned char>(bytes.begin(), bytes.end()), type, out);
}

// The program's own resources are files beside it: its cursor groups as
// "data/Cursors/<number>.cur", its icon groups as "data/Cursors/<number>.ico".
// The desktop's arrow and hand are the program's "Arrow.cur" and "Hand.cur"
// there when it has them, else the desktop's own.
std::string ResourceFile(const std::string& name) { return platform::ProgramFolder() + "data/Cursors/" + name; }

// Only the program's own module handle counts; a null instance never does.
bool IsProgramModule(HINSTANCE instance) {
    return instance && reinterpret_cast<HMODULE>(instance) == GetModuleHandleA(nullptr);
}

// The handle of an image already loaded by the same resource or system number.
HCURSOR FindLoaded(int systemId, int resourceId, bool icon) {
    for (auto& entry : g_cursors) {
        const CursorImage& c = entry.second;
        if (c.systemId == systemId && c.resourceId == resourceId && c.icon == icon)
            return reinterpret_cast<HCURSOR>(entry.first);
    }
    return nullptr;
}

// A cursor or icon resource of the program: loaded once, then shared.
HCURSOR LoadProgramResource(LPCSTR name, bool icon) {
    // Only numeric resource names are found; a string name gives null. A second load of the same
    // number returns the first handle.
    if (!IS_INTRESOURCE(name)) return nullptr;
    const int id = int(reinterpret_cast<uintptr_t>(name));
    if (const HCURSOR loaded = FindLoaded(0, id, icon)) return loaded;
    CursorImage image;
    if (!ReadIconFile(ResourceFile(std::to_string(id) + (icon ? ".ico" : ".cur")), icon ? 1 : 2, &image))
        return nullptr;
    image.resourceId = id;
    image.icon = icon;
    return AddCursor(std::move(image));
}
}  // namespace

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    // A system cursor is loaded once and shared. Two ids may come from the program's own files;
    // any other, or one whose file is missing or unreadable, becomes a default image sized 32 by
    // 32.
    if (!instance && IS_INTRESOURCE(cursorName)) {
        const int id = int(reinterpret_cast<uintptr_t>(cursorName));
        if (KnownSystemCursor(id)) {
            if (const HCURSOR loaded = FindLoaded(id, 0, false)) return loaded;
            CursorImage image;
            const char* own = id == 32512 ? "Arrow.cur" : id == 32649 ? "Hand.cur" : nullptr;
            if (!own || !ReadIconFile(ResourceFile(own), 2, &image)) {
                image = CursorImage();
                image.width = image.height = 32;
            }
            image.systemId = id;
            return AddCursor(std::move(image));
        }
    }
    // Everything else must be a numeric resource of the program's own module; failing that,
    // ERROR_RESOURCE_NAME_NOT_FOUND is set.
    if (IsProgramModule(instance)) {
        if (const HCURSOR cursor = LoadProgramResource(cursorName, false)) return cursor;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// Reads the whole file through OpenPath; each call adds a new unshared cursor that DestroyCursor
// can free. An unopenable file sets ERROR_FILE_NOT_FOUND, a bad image ERROR_BAD_FORMAT.
HCURSOR LoadCursorFromFileA(LPCSTR fileName) {
    std::ifstream in(OpenPath(fileName), std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CursorImage image;
    if (!ReadIconImage(d, 2, &image)) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    return AddCursor(std::move(image));
}

HCURSOR CreateCursor(HINSTANCE /*instance*/, int xHotSpot, int yHotSpot, int width, int height,
                     const VOID* andPlane, const VOID* xorPlane) {
    // Both planes must hold stride times height bytes; their length is not checked here.
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || !andPlane || !xorPlane) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Monochrome planes, rows padded to 16 bits: AND 1 and XOR 0 is transparent,
    // 0/0 black, 0/1 white, 1/1 inverted (shown as black here).
    const auto* a = static_cast<const unsigned char*>(andPlane);
    const auto* x = static_cast<const unsigned char*>(xorPlane);
    // A width of 20 gives rows of 4 bytes.
    const int stride = ((width + 15) / 16) * 2;
    CursorImage image;
    image.width = width;
    image.height = height;
    image.hotX = std::clamp(xHotSpot, 0, width - 1);
    image.hotY = std::clamp(yHotSpot, 0, height - 1);
    image.argb.resize(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const size_t byte = size_t(row) * size_t(stride) + size_t(col) / 8;
            const int bit = 7 - col % 8;
            const bool andBit = (a[byte] >> bit) & 1, xorBit = (x[byte] >> bit) & 1;
            uint32_t p = 0;
            if (!andBit) p = xorBit ? 0xFFFFFFFFu : 0xFF000000u;
            else if (xorBit) p = 0xFF000000u;
            image.argb[size_t(row) * size_t(width) + size_t(col)] = p;
        }
    }
    return AddCursor(std::move(image));
}

BOOL DestroyCursor(HCURSOR cursor) {
    CursorImage* image = FindCursor(cursor);
    if (!image) return FALSE;
    if (image->systemId || image->resourceId) return TRUE;  // shared cursors stay
    // The cursor currently set cannot be destroyed; any other unshared one has its backend
    // resources freed and its handle becomes unknown.
    if (g_cursor == cursor) return FALSE;
    backend::FreeCursor(*image);
    g_cursors.erase(reinterpret_cast<uintptr_t>(cursor));
    return TRUE;
}

// A non-null handle that is not a known cursor is ignored and the current one returned. Null is
// allowed and hides the cursor through ApplyCursor. The backend is updated only on a change or the
// first call.
HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR old = g_cursor;
    if (cursor && !FindCursor(cursor)) return old;
    g_cursor = cursor;
    if (old != cursor || !g_cursorStarted) {
        g_cursorStarted = true;
        ApplyCursor();
    }
    return old;
}

HCURSOR GetCursor() { return g_cursor; }

int ShowCursor(BOOL show) {
    // The count is not bounded; the new value is returned and the backend updated on every call.
    g_showCount += show ? 1 : -1;
    ApplyCursor();
    return g_showCount;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    if (!instance && IS_INTRESOURCE(iconName)) {
        const uintptr_t id = reinterpret_cast<uintptr_t>(iconName);
        // System icon ids get fixed handles, 32513 giving 0x40004; these are not in the cursor
        // map, so FindCursor does not know them.
        if (id >= 32512 && id <= 32517) return reinterpret_cast<HICON>(0x40000 + (id - 32512) * 4);
    }
    if (IsProgramModule(instance)) {
        if (const HICON icon = LoadProgramResource(iconName, true)) return icon;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

BOOL DestroyIcon(HICON /*icon*/) { return TRUE; }

// ---------------------------------------------------------------------------
// Hook and synthetic input: accepted, nothing happens
// ---------------------------------------------------------------------------
HHOOK SetWindowsHookExA(int /*idHook*/, HOOKPROC proc, HINSTANCE /*module*/, DWORD /*threadId*/) {
    // Only the handle is recorded; the procedure is never called.
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const uintptr_t id = g_nextHook;
    g_nextHook += 4;
    g_hooks.insert(id);
    return reinterpret_cast<HHOOK>(id);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    if (!g_hooks.erase(reinterpret_cast<uintptr_t>(hook))) {
        SetLastError(1404 /* ERROR_INVALID_HOOK_HANDLE */);
        return FALSE;
    }
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK /*hook*/, int /*code*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }

// Reports every input as sent once the array and structure size pass the check, without acting on
// any of them.
UINT SendInput(UINT count, LPINPUT inputs, int size) {
    if (!inputs || size != int(sizeof(INPUT))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Clipboard
// ---------------------------------------------------------------------------
BOOL OpenClipboard(HWND /*owner*/) {
    // A second open before CloseClipboard fails; the owner is not recorded.
    if (g_clipboardOpen) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    g_clipboardOpen = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!g_clipboardOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    g_clipboardOpen = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!g_clipboardOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    g_clipboardText.clear();
    // Outside headless mode the desktop clipboard is emptied too.
    if (!platform::IsHeadless()) backend::SetClipboardText("");
    return TRUE;
}

// Needs no open clipboard. Only text formats are reported, and only when the text, local in
// headless mode and the desktop's otherwise, is not empty.
BOOL IsClipboardFormatAvailable(UINT format) {
    if (format != CF_TEXT && format != CF_OEMTEXT) return FALSE;
    std::string text = g_clipboardText;
    if (!platform::IsHeadless() && !backend::GetClipboardText(&text)) return FALSE;
    return text.empty() ? FALSE : TRUE;
}

HANDLE GetClipboardData(UINT format) {
    if (!g_clipboardOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (format != CF_TEXT && format != CF_OEMTEXT) return nullptr;
    std::string text = g_clipboardText;
    // Desktop text arrives as UTF-8 and is converted to Windows-1252.
    if (!platform::IsHeadless()) {
        std::string utf8;
        if (!backend::GetClipboardText(&utf8)) return nullptr;
        text = platform::Utf8ToCp1252(utf8);
    }
    if (text.empty()) return nullptr;
    // Each call hands out a fresh copy with its terminator and frees the previous block, so a
    // handle from an earlier call is invalid after the next GetClipboardData or SetClipboardData.
    if (g_clipboardBlock) GlobalFree(g_clipboardBlock);
    g_clipboardBlock = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!g_clipboardBlock) return nullptr;
    char* p = static_cast<char*>(GlobalLock(g_clipboardBlock));
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(g_clipboardBlock);
    return reinterpret_cast<HANDLE>(g_clipboardBlock);
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (!g_clipboardOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if ((format != CF_TEXT && format != CF_OEMTEXT) || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HGLOBAL block = reinterpret_cast<HGLOBAL>(data);
    const char* p = static_cast<const char*>(GlobalLock(block));
    if (!p) return nullptr;
    // The text ends at the first NUL or at the block's size, whichever comes first.
    const size_t n = strnlen(p, GlobalSize(block));
    const std::string text(p, n);
    GlobalUnlock(block);
    g_clipboardText = text;
    if (!platform::IsHeadless()) backend::SetClipboardText(platform::Cp1252ToUtf8(text));
    // The clipboard owns the block now.
    if (g_clipboardBlock && g_clipboardBlock != block) GlobalFree(g_clipboardBlock);
    g_clipboardBlock = block;
    return data;
}
