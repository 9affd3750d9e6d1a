// The test control of platform/common/headless.h for the Windows stand-in.
#include <SDL2/SDL_keyboard.h>

#include "clock.h"
#include "platform_internal.h"
#include "win_internal.h"

namespace platform {
namespace headless {

// Headless mode is set before the reset, so every store is emptied under it and a test starts from
// a blank desktop.
void Enable() {
    SetHeadless(true);
    Reset();
}

void Reset() {
    win32::ResetWindows();
    win32::ResetInputState();
    win32::ResetClipboard();
    win32::ResetRegistry();
    win32::ResetProcesses();
    win32::backend::ResetBackend();
    win32::MessageBoxRecords().clear();
    win32::LaunchRecords().clear();
    win32::ResetToolOutput();
    SetManualClock(0);
    SetManualClockAutoStep(0);
    SetCreateFileFailedHook(nullptr);
}

void SetDesktopSize(int width, int height) {
    win32::Screen().desktopWidth = width;
    win32::Screen().desktopHeight = height;
}

// An event with time 0 is stamped with the current clock; any other time is kept as given.
void PostEvent(const Event& event) {
    Event stamped = event;
    if (stamped.time == 0) stamped.time = ClockMs();
    win32::HeadlessEvents().push_back(stamped);
}

// A null name gives 0. A name SDL does not know gives SDL_SCANCODE_UNKNOWN, also 0, and key
// translation drops that scancode.
int Scancode(const char* keyName) { return keyName ? int(SDL_GetScancodeFromName(keyName)) : 0; }

void KeyDown(const char* keyName, bool repeat) {
    Event e;
    e.type = Event::KeyDown;
    e.scancode = Scancode(keyName);
    e.repeat = repeat;
    PostEvent(e);
}

void KeyUp(const char* keyName) {
    Event e;
    e.type = Event::KeyUp;
    e.scancode = Scancode(keyName);
    PostEvent(e);
}

void TypeText(const std::string& utf8) {
    Event e;
    e.type = Event::TextInput;
    e.text = utf8;
    PostEvent(e);
}

void MouseMove(int x, int y) {
    Event e;
    e.type = Event::MouseMotion;
    e.x = x;
    e.y = y;
    PostEvent(e);
}

void MouseButton(int button, bool down, int x, int y) {
    Event e;
    e.type = down ? Event::MouseButtonDown : Event::MouseButtonUp;
    e.button = button;
    e.x = x;
    e.y = y;
    PostEvent(e);
}

void SetDesktopCursor(int x, int y) { win32::SetDesktopCursorState(x, y); }

bool DescribeCursor(HCURSOR handle, CursorRecord* record) {
    const win32::CursorImage* image = win32::FindCursor(handle);
    if (!image || !record) return false;
    record->systemId = image->systemId;
    record->resourceId = image->resourceId;
    record->width = image->width;
    record->height = image->height;
    record->hotX = image->hotX;
    record->hotY = image->hotY;
    record->argb = image->argb;
    return true;
}

const std::vector<MessageBoxRecord>& MessageBoxes() { return win32::MessageBoxRecords(); }
const std::vector<LaunchRecord>& Launches() { return win32::LaunchRecords(); }
void SetLaunchOutput(const std::string& program, const std::string& output) {
    win32::SetToolOutput(program, output);
}

}  // namespace headless
}  // namespace platform
