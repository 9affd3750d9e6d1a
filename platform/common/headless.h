// Test control of the headless backend of the platform stand-ins.
//
// A test (or any program that runs the engine without a desktop) calls
// platform::headless::Enable() before it creates a window, device or sound:
// from then on there is no window on screen, time is the manual clock of
// clock.h (Sleep advances it), message boxes are recorded and answered with
// their default button, links and programs are recorded instead of opened,
// and input arrives only through PostEvent.
//
// Input is posted as desktop events shaped like SDL's (scancodes are SDL's,
// positions are pixels of the window as the desktop sees it). They go through
// the same translation into Windows messages as the events of a real SDL
// window: virtual-key codes, scan codes, the repeat bit, system keys, typed
// text to Windows-1252, client coordinates, double clicks, the wheel, and in
// full screen the letterbox mapping back to game pixels.
//
// As on a desktop, a key says which key went down and the text input says
// what it typed in the desktop's keyboard layout: text posted right after a
// key goes with that key (ToAscii gives it for the key), so KeyDown("2") and
// TypeText(u8"\u00e9") are the key 2 of a French layout. A key posted without text
// types only control characters (Return, Backspace, Ctrl+letter and such);
// text without a key (an input method) arrives as WM_CHAR. Posted events are
// translated when the program next pumps messages (PeekMessageA, GetMessageA).
//
// Reset() returns the Windows stand-in to its state at process start:
// windows and classes destroyed without messages, queues, key state, capture,
// cursor, clipboard, records and the manual clock cleared, the desktop back to
// 1280 x 1024. It does not touch files, nor the Direct3D 8 or audio stand-ins.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win_types.h"

namespace platform {
namespace headless {

// SetHeadless(true) and Reset().
void Enable();
void Reset();

// The desktop's size (the desktop display mode and the screen of windowed
// mode). Default 1280 x 1024; the display-mode list always contains it.
void SetDesktopSize(int width, int height);

struct Event {
    enum Type {
        KeyDown,        // scancode, repeat
        KeyUp,          // scancode
        TextInput,      // text (UTF-8)
        MouseMotion,    // x, y
        MouseButtonDown,  // button, x, y
        MouseButtonUp,    // button, x, y
        MouseWheel,     // wheelY: notches, positive away from the user
        FocusGained,
        FocusLost,
        Minimized,
        Restored,
        Resized,        // x, y: the new size of the window as the desktop made it
        Moved,          // x, y: where on the desktop the window's client area now is
        Exposed,        // the window must be painted again
        Close,          // the window's close button
    };
    Type type = KeyDown;
    // The window the event is for; null: the active window, else the first
    // visible top-level window.
    HWND window = nullptr;
    int scancode = 0;   // SDL scancode (USB usage number: A = 4, Return = 40, ...)
    bool repeat = false;
    std::string text;
    int x = 0;          // window pixels as the desktop sees the window
    int y = 0;
    int button = 1;     // SDL numbering: 1 left, 2 middle, 3 right
    float wheelY = 0;   // notches, SDL-like (fractions from precise wheels)
    // When it happened on the process clock (timeGetTime); PostEvent fills in
    // the clock's time when it is 0. Double clicks are judged by it.
    uint32_t time = 0;
};

void PostEvent(const Event& event);

// The SDL scancode of a key name as SDL spells it ("A", "Return", "Left Shift",
// "Left Alt", "F4", "Keypad 7", "Space", "Escape"); 0 when unknown.
int Scancode(const char* keyName);

// Shorthands for PostEvent to the default window.
void KeyDown(const char* keyName, bool repeat = false);
void KeyUp(const char* keyName);
void TypeText(const std::string& utf8);
void MouseMove(int x, int y);
void MouseButton(int button, bool down, int x, int y);

// Where the mouse is on the desktop, in desktop pixels (kept up to date by the
// posted motion events and by SetCursorPos).
void SetDesktopCursor(int x, int y);

// What a cursor or icon handle shows, as the Windows stand-in holds it (the
// window shows the cursor GetCursor gives and its class icon,
// GetClassLongPtrA with GCLP_HICON). The program's cursor and icon resources
// and the desktop's arrow and hand are images of the program's own, read from
// "data/Cursors" beside the program ("<number>.cur", "<number>.ico",
// "Arrow.cur", "Hand.cur"); other system cursors are the desktop's and have
// no pixels here.
struct CursorRecord {
    int systemId = 0;    // IDC_* number of a system cursor, else 0
    int resourceId = 0;  // number of the program's cursor or icon resource, else 0
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint32_t> argb;  // width * height pixels, A8R8G8B8, top row first
};
// False when the handle is no cursor or icon of the stand-in's.
bool DescribeCursor(HCURSOR handle, CursorRecord* record);

// Called with the file's path (as the system names it) each time CreateFileA
// fails, before it returns: a test changes there what lies at the name at
// that very moment, as another process could. Null (the default) calls
// nothing, as after Reset().
void SetCreateFileFailedHook(std::function<void(const std::string& path)> hook);

struct MessageBoxRecord {
    HWND owner;
    std::string text;     // Windows-1252, as given
    std::string caption;
    unsigned type;
    int answer;
};
const std::vector<MessageBoxRecord>& MessageBoxes();

struct LaunchRecord {
    std::vector<std::string> argv;  // program and arguments as they would be spawned
};
// Links handed to ShellExecuteA that were accepted (xdg-open and the address)
// and the desktop settings tools that setting the wallpaper runs, in order.
const std::vector<LaunchRecord>& Launches();
// What a recorded settings tool prints on its standard output (empty unless
// set); Reset() forgets it.
void SetLaunchOutput(const std::string& program, const std::string& output);

}  // namespace headless
}  // namespace platform
