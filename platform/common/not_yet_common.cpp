// Seams of the platform stand-ins not written yet.
#include "codepage.h"
#include "headless.h"
#include "paths.h"
#include "platform_internal.h"

namespace platform {
// Gives only the POSIX form of the path and never looks at the disk, so no component is matched
// ignoring case.
std::string ResolvePath(const std::string& path) { return ToPosixPath(path); }
std::string ToPosixPath(const std::string& path) {
    std::string out = path;
    for (char& c : out) if (c == '\\') c = '/';
    // Whenever the second character is ':', the first two are dropped, whatever the first is:
    // "C:\a" becomes "/a", "C:a" becomes "a".
    if (out.size() >= 2 && out[1] == ':') out = out.substr(2);
    return out;
}
std::string ToWindowsPath(const std::string& path) {
    std::string out = path;
    for (char& c : out) if (c == '/') c = '\\';
    return out;
}
std::string ProgramFolder() { return "./"; }
std::string Cp1252ToUtf8(const std::string& text) { return text; }
std::string Utf8ToCp1252(const std::string& text) { return text; }
// Only code points below 0x80 map, to the same number; every other gives -1.
int CodePointToCp1252(uint32_t cp) { return cp < 0x80 ? int(cp) : -1; }
// Full screen is never entered or left: both calls report false.
bool EnterFullScreen(HWND, int, int) { return false; }
bool LeaveFullScreen(HWND) { return false; }
namespace headless {
namespace { std::vector<MessageBoxRecord> g_boxes; std::vector<LaunchRecord> g_launches; }
// Reset does nothing here, so Enable only turns the headless switch on.
void Enable() { SetHeadless(true); Reset(); }
void Reset() {}
void SetDesktopSize(int, int) {}
void PostEvent(const Event&) {}
int Scancode(const char*) { return 0; }
void KeyDown(const char*, bool) {}
void KeyUp(const char*) {}
void TypeText(const std::string&) {}
void MouseMove(int, int) {}
void MouseButton(int, bool, int, int) {}
void SetDesktopCursor(int, int) {}
// Nothing adds to these records here, so both lists stay empty.
const std::vector<MessageBoxRecord>& MessageBoxes() { return g_boxes; }
const std::vector<LaunchRecord>& Launches() { return g_launches; }
}  // namespace headless
}  // namespace platform
