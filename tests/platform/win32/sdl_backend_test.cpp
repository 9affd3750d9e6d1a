// The SDL backend itself (SDL's dummy video driver, or a real display when one
// is set): windows, presenting with letterboxing, and SDL events through the
// same translation into messages.
#include <SDL2/SDL.h>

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

// The cursor is where the window's own mouse events last put it, whatever
// SDL's polled pointer state says: that can be stale (under X11 a pointer
// moved by warping, as remote desktops and input tools move it, reads at its
// old place), and a change of cursor moves the cursor to where it is to show
// the new one, which must not move the game's pointer back there.
TEST_F(SdlBackendTest, TheCursorIsWhereTheWindowsMouseEventsPutIt) {
    const HWND hwnd = MakeWindow(0, WS_POPUP | WS_VISIBLE, 10, 10, 64, 48);
    ASSERT_NE(Sdl(hwnd), nullptr);
    // SDL's own pointer state: over the window at (5, 5).
    SDL_WarpMouseInWindow(Sdl(hwnd), 5, 5);
    Pump();
    // The window's latest mouse event: the pointer is at (40, 30).
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = SDL_GetWindowID(Sdl(hwnd));
    ev.motion.x = 40;
    ev.motion.y = 30;
    SDL_PushEvent(&ev);
    Pump();
    POINT cursor{0, 0};
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 50);
    EXPECT_EQ(cursor.y, 40);

    // The nudge of a cursor change: the window hears the pointer where it is.
    Log().clear();
    ASSERT_TRUE(SetCursorPos(cursor.x, cursor.y));
    Pump();
    const auto moves = Only({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 40);
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 30);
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
