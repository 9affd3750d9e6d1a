// The SDL backend itself (SDL's dummy video driver, or a real display when one
// is set): windows, presenting with letterboxing, and SDL events through the
// same translation into messages.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include "platform_internal.h"
#include "win32_fixture.h"
#include "display.h"
#include "win_internal.h"

namespace win32test {
namespace {

class SdlBackendTest : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::SetHeadless(false);
        platform::headless::Reset();
        if (!win32::backend::VideoReady()) GTEST_SKIP() << "no SDL video here";
    }
    void TearDown() override {
        platform::headless::Reset();
        platform::SetHeadless(true);
        Win32Test::TearDown();
    }
    SDL_Window* Sdl(HWND hwnd) { return static_cast<SDL_Window*>(win32::FindWindowRecord(hwnd)->native); }
    uint32_t Pixel(HWND hwnd, int x, int y) {
        SDL_Renderer* r = SDL_GetRenderer(Sdl(hwnd));
        uint32_t p = 0;
        SDL_Rect at{x, y, 1, 1};
        if (!r || SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_ARGB8888, &p, 4) != 0) return 0xDEADBEEF;
        return p | 0xFF000000u;
    }
    // A picture whose left half is red and right half blue.
    std::vector<uint32_t> Halves(int w, int h) {
        std::vector<uint32_t> frame(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) frame[size_t(y * w + x)] = x < w / 2 ? 0xFFFF0000u : 0xFF0000FFu;
        return frame;
    }
};

TEST_F(SdlBackendTest, PresentScalesThePictureIntoTheClientArea) {
    const HWND hwnd = MakeWindow(0, WS_POPUP | WS_VISIBLE, 10, 10, 64, 48);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_NE(Sdl(hwnd), nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(Sdl(hwnd), &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    const auto frame = Halves(32, 24);
    ASSERT_TRUE(platform::PresentToWindow(hwnd, frame.data(), 32, 24, 32 * 4));
    EXPECT_EQ(Pixel(hwnd, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(Pixel(hwnd, 60, 40), 0xFF0000FFu);

    // The desktop moving the window moves the client area with it.
    SDL_SetWindowPosition(Sdl(hwnd), 123, 45);
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_MOVED;
    ev.window.windowID = SDL_GetWindowID(Sdl(hwnd));
    SDL_PushEvent(&ev);
    Pump();
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.x, 123);
    EXPECT_EQ(origin.y, 45);
}

// Full screen scales the picture into the desktop, so the game's mode is
// offered on any desktop, also one smaller than the game.
TEST_F(SdlBackendTest, ModeListOffersTheCommonModesOnAnyDesktop) {
    platform::DisplayMode desktop, m;
    ASSERT_TRUE(platform::GetDesktopDisplayMode(&desktop));
    bool has1024 = false, hasDesktop = false;
    for (int i = 0; platform::GetDisplayMode(i, &m); ++i) {
        EXPECT_LE(m.width, std::max(desktop.width, 1280));
        has1024 = has1024 || (m.width == 1024 && m.height == 768);
        hasDesktop = hasDesktop || (m.width == desktop.width && m.height == desktop.height);
    }
    EXPECT_TRUE(has1024);
    EXPECT_TRUE(hasDesktop);
}

TEST_F(SdlBackendTest, FullScreenLetterboxesAndMapsSdlMouseEvents) {
    const HWND hwnd = MakeWindow(0, WS_POPUP | WS_VISIBLE, 0, 0, 64, 24);
    ASSERT_TRUE(platform::EnterFullScreen(hwnd, 64, 24));
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 64, 24, 0);
    int w = 0, h = 0;
    SDL_GetWindowSize(Sdl(hwnd), &w, &h);
    platform::DisplayMode desktop;
    ASSERT_TRUE(platform::GetDesktopDisplayMode(&desktop));
    ASSERT_EQ(w, desktop.width) << "a desktop-size window";
    ASSERT_EQ(h, desktop.height);
    const auto frame = Halves(64, 24);
    ASSERT_TRUE(platform::PresentToWindow(hwnd, frame.data(), 64, 24, 64 * 4));
    // A wide picture: bars above and below.
    const int scale = std::min(w / 64, h / 24);
    const int top = (h - 24 * scale) / 2;
    if (top > 0) {
        EXPECT_EQ(Pixel(hwnd, w / 4, top / 2), 0xFF000000u);
    }
    EXPECT_EQ(Pixel(hwnd, w / 4, h / 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(hwnd, 3 * w / 4, h / 2), 0xFF0000FFu);

    Pump();
    Log().clear();
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = SDL_GetWindowID(Sdl(hwnd));
    ev.motion.x = w / 2;
    ev.motion.y = top + scale * 12 + scale / 2;
    SDL_PushEvent(&ev);
    ev = SDL_Event{};
    ev.type = SDL_KEYDOWN;
    ev.key.windowID = SDL_GetWindowID(Sdl(hwnd));
    ev.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_PushEvent(&ev);
    Pump();
    const auto moves = Only({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 32);
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 12);
    const auto keys = Only({WM_KEYDOWN});
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].wParam, WPARAM('A'));

    // Full screen on a display that does not start at the desktop's origin:
    // window positions still map to the same game pixels, and putting the
    // cursor on a game pixel puts it on that display.
    SDL_SetWindowPosition(Sdl(hwnd), 1000, 50);
    Log().clear();
    ev = SDL_Event{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = SDL_GetWindowID(Sdl(hwnd));
    ev.motion.x = w / 2;
    ev.motion.y = top + scale * 12 + scale / 2;
    SDL_PushEvent(&ev);
    Pump();
    ASSERT_EQ(Only({WM_MOUSEMOVE}).size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(Only({WM_MOUSEMOVE})[0].lParam), 32);
    POINT cursor;
    ASSERT_TRUE(SetCursorPos(10, 5));
    EXPECT_GE(win32::DesktopCursor().x, 1000);
    EXPECT_GE(win32::DesktopCursor().y, 50);
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 10);
    EXPECT_EQ(cursor.y, 5);

    ASSERT_TRUE(platform::LeaveFullScreen(hwnd));
    SetWindowPos(hwnd, HWND_NOTOPMOST, 5, 5, 64, 24, 0);
    SDL_GetWindowSize(Sdl(hwnd), &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 24);
}

// Under X11 the desktop's polled pointer state follows the devices' raw
// motion, so a pointer moved by warping (as remote desktops and input tools
// move it) still reads at its old place there; the window's own mouse events
// follow it. The cursor is where those put it, and a change of cursor, which
// moves the cursor to where it is to show the new one, leaves the game's
// pointer there. Run in a child of this program on a private Xvfb, whose
// pointer another client warps.
TEST_F(SdlBackendTest, UnderX11AWarpedPointerIsWhereTheWindowsEventsPutIt) {
    if (!std::getenv("VEILMARK_X11_CHILD")) {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run here";
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        ASSERT_GT(n, 0);
        self[n] = 0;
        const std::string output = scratch_ + "/x11_child.txt";
        const std::string command =
            std::string("env -u DISPLAY -u WAYLAND_DISPLAY VEILMARK_X11_CHILD=1 SDL_VIDEODRIVER=x11 xvfb-run -a -s "
                        "'-screen 0 1280x1024x24 -nolisten tcp' timeout -s KILL 240 '") +
            self + "' --gtest_filter=SdlBackendTest.UnderX11AWarpedPointerIsWhereTheWindowsEventsPutIt >'" + output +
            "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(output);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (said.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << "no X11 in the child:\n" << said;
        EXPECT_TRUE(status == 0 && said.find("[  PASSED  ] 1 test") != std::string::npos) << said;
        return;
    }

    // Another client of the display, through the X library SDL uses too.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xlib) GTEST_SKIP() << "no libX11 here";
    using OpenDisplay = void* (*)(const char*);
    using RootWindow = unsigned long (*)(void*);
    using WarpPointer = int (*)(void*, unsigned long, unsigned long, int, int, unsigned, unsigned, int, int);
    using Sync = int (*)(void*, int);
    using CloseDisplay = int (*)(void*);
    const auto open = reinterpret_cast<OpenDisplay>(dlsym(xlib, "XOpenDisplay"));
    const auto root = reinterpret_cast<RootWindow>(dlsym(xlib, "XDefaultRootWindow"));
    const auto warpPointer = reinterpret_cast<WarpPointer>(dlsym(xlib, "XWarpPointer"));
    const auto sync = reinterpret_cast<Sync>(dlsym(xlib, "XSync"));
    const auto close = reinterpret_cast<CloseDisplay>(dlsym(xlib, "XCloseDisplay"));
    ASSERT_TRUE(open && root && warpPointer && sync && close);
    void* display = open(nullptr);
    ASSERT_NE(display, nullptr);
    const auto warp = [&](int x, int y) {
        warpPointer(display, 0, root(display), 0, 0, 0, 0, x, y);
        sync(display, 0);
    };
    // The pointer moves the window hears of (it is in the window's client area).
    const auto heardMove = [&](POINT* at) {
        for (int i = 0; i < 300; ++i) {
            Pump();
            const auto moves = Only({WM_MOUSEMOVE});
            if (!moves.empty()) {
                *at = POINT{GET_X_LPARAM(moves.back().lParam), GET_Y_LPARAM(moves.back().lParam)};
                return true;
            }
            SDL_Delay(10);
        }
        return false;
    };

    const HWND hwnd = MakeWindow(0, WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
    ASSERT_NE(Sdl(hwnd), nullptr);
    Pump();
    POINT at{0, 0}, cursor{0, 0};
    for (const POINT to : {POINT{150, 150}, POINT{170, 160}}) {
        SCOPED_TRACE(std::to_string(to.x) + ", " + std::to_string(to.y));
        Log().clear();
        warp(to.x, to.y);
        ASSERT_TRUE(heardMove(&at));
        ASSERT_TRUE(ClientToScreen(hwnd, &at));
        EXPECT_EQ(at.x, to.x);
        EXPECT_EQ(at.y, to.y);
        ASSERT_TRUE(GetCursorPos(&cursor));
        EXPECT_EQ(cursor.x, to.x);
        EXPECT_EQ(cursor.y, to.y);
    }

    // The nudge of a cursor change: the window hears the pointer where it is.
    Log().clear();
    ASSERT_TRUE(SetCursorPos(cursor.x, cursor.y));
    ASSERT_TRUE(heardMove(&at));
    EXPECT_EQ(at.x, 70);
    EXPECT_EQ(at.y, 60);
    close(display);
    dlclose(xlib);
}

// A termination signal closes a desktop box as its close button would: the
// answer is the box's Cancel, or its default button where it has none, and
// nothing is said on standard error as for a box that could not be shown. A
// signal that came before the box keeps it from opening at all.
TEST_F(SdlBackendTest, ABoxClosedByASignalAnswersAsItsCloseButton) {
    win32::InstallCloseSignals();
    win32::TakeCloseSignal();
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_OK | MB_ICONSTOP, IDOK},
    };
    for (const auto& c : cases) {
        raise(SIGTERM);
        ::testing::internal::CaptureStderr();
        const int answer = MessageBoxA(nullptr, "The game is already running.", "Veilmark", c.type);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.answer, answer) << "type " << c.type;
        EXPECT_EQ(std::string::npos, said.find("MessageBox [")) << said;
        EXPECT_TRUE(win32::TakeCloseSignal()) << "the close request was lost";
    }
}

// Without any desktop SDL still starts, with a driver that shows nothing: the
// program must not run unseen, but say why it cannot run and how to run it
// without a window. A fresh process, with no display and no driver asked for.
TEST(SdlBackendNoDisplayTest, NoDesktopIsSaidAndMakesNoWindow) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            platform::SetHeadless(false);
            std::exit(!win32::backend::VideoReady() && platform::NoDisplayFound() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "No display was found.*\n.*VEILMARK_HEADLESS=1");
}

}  // namespace
}  // namespace win32test
