// Window creation, the message queue's order, the default window procedure's
// close path, activation, painting and placement.
#include "platform_internal.h"
#include "win_internal.h"
#include "win32_fixture.h"

#include <csignal>

namespace win32test {
namespace {

using platform::headless::Event;

class MessagesTest : public Win32Test {
protected:
    std::vector<UINT> Messages() {
        std::vector<UINT> out;
        for (const Logged& l : Log()) out.push_back(l.message);
        return out;
    }
};

TEST_F(MessagesTest, CreatingAVisibleWindowShowsAndActivatesIt) {
    const HWND hwnd = MakeWindow();
    ASSERT_NE(hwnd, nullptr);
    const std::vector<UINT> expected = {WM_NCCREATE, WM_CREATE,   WM_SIZE,     WM_MOVE,
                                        WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS};
    EXPECT_EQ(Messages(), expected);
    EXPECT_EQ(Log()[2].lParam, MAKELPARAM(640, 480));
    EXPECT_EQ(LOWORD(Log()[6].wParam), WORD(WA_ACTIVE));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetFocus(), hwnd);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE), LONG(WS_POPUP | WS_VISIBLE));
    // Flags are 32 bits wide, as on the platform: a LONG holds them whole.
    static_assert(sizeof(WS_POPUP | WS_CAPTION | WS_EX_TOPMOST) == sizeof(LONG), "32-bit window styles");
}

TEST_F(MessagesTest, QueueOrderIsPostedThenQuitThenPaint) {
    const HWND hwnd = MakeWindow();
    Log().clear();
    PostQuitMessage(3);
    PostMessageA(hwnd, WM_USER + 1, 11, 0);
    PostMessageA(nullptr, WM_USER + 2, 0, 0);  // a thread message: no window
    PostMessageA(hwnd, WM_USER + 3, 33, 0);
    std::vector<UINT> seen;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        seen.push_back(msg.message);
        if (msg.message == WM_QUIT) {
            EXPECT_EQ(msg.wParam, WPARAM(3));
            break;
        }
        DispatchMessageA(&msg);
    }
    const std::vector<UINT> expected = {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_QUIT};
    EXPECT_EQ(seen, expected);
    // The window was shown, so it wants painting; the default procedure validates it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_PAINT));
    EXPECT_EQ(msg.hwnd, hwnd);
    DispatchMessageA(&msg);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    InvalidateRect(hwnd, nullptr, FALSE);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    ValidateRect(hwnd, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // Filters: a range leaves the other messages waiting.
    PostMessageA(hwnd, WM_USER + 5, 0, 0);
    PostMessageA(hwnd, WM_USER + 6, 0, 0);
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, WM_USER + 6, WM_USER + 6, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 5));
}

TEST_F(MessagesTest, CloseButtonRunsTheCloseCommandPathToQuit) {
    const HWND hwnd = MakeWindow();
    Pump();
    Log().clear();
    Event close;
    close.type = Event::Close;
    platform::headless::PostEvent(close);
    EXPECT_FALSE(Pump()) << "WM_DESTROY posted the quit message";
    const std::vector<UINT> path = [&] {
        std::vector<UINT> out;
        for (UINT m : Messages()) {
            if (m == WM_SYSCOMMAND || m == WM_CLOSE || m == WM_DESTROY || m == WM_NCDESTROY) out.push_back(m);
        }
        return out;
    }();
    const std::vector<UINT> expected = {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(path, expected);
    EXPECT_EQ(Log()[0].wParam, WPARAM(SC_CLOSE));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    // Messages to a window that is gone fail.
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MessagesTest, InterruptAndTerminationSignalsAskTheWindowToClose) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const HWND hwnd = MakeWindow();
        Pump();
        Log().clear();
        std::raise(signal);
        EXPECT_TRUE(IsWindow(hwnd)) << "nothing happens outside the message loop";
        EXPECT_FALSE(Pump()) << "the close path posted the quit message";
        ASSERT_GE(Only({WM_SYSCOMMAND}).size(), 1u);
        EXPECT_EQ(Only({WM_SYSCOMMAND})[0].wParam, WPARAM(SC_CLOSE));
        EXPECT_FALSE(IsWindow(hwnd));
    }
    // A program that does not take the request (no message loop runs) ends
    // at a signal that comes once the request has waited untaken for
    // seconds, as it would without the request; one that comes right after
    // the first is the same request.
    EXPECT_EXIT({
        static long long now = 0;
        win32::SetCloseSignalClock([] { return now; });
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        now += 60000;
        std::raise(SIGTERM);
    }, ::testing::KilledBySignal(SIGTERM), "");
}

TEST_F(MessagesTest, AltF4AsksTheWindowToClose) {
    const HWND hwnd = MakeWindow();
    Pump();
    Log().clear();
    platform::headless::KeyDown("Left Alt");
    platform::headless::KeyDown("F4");
    EXPECT_FALSE(Pump());
    EXPECT_FALSE(IsWindow(hwnd));
    ASSERT_GE(Only({WM_SYSCOMMAND}).size(), 1u);
    EXPECT_EQ(Only({WM_SYSCOMMAND})[0].wParam, WPARAM(SC_CLOSE));
}

TEST_F(MessagesTest, FocusAndMinimisingFromTheDesktopActivateAndDeactivate) {
    const HWND hwnd = MakeWindow();
    Pump();
    Log().clear();
    auto post = [](Event::Type type) {
        Event e;
        e.type = type;
        platform::headless::PostEvent(e);
    };
    post(Event::FocusLost);
    Pump();
    auto activation = Only({WM_ACTIVATE, WM_ACTIVATEAPP});
    ASSERT_EQ(activation.size(), 2u);
    EXPECT_EQ(activation[0].message, UINT(WM_ACTIVATE));
    EXPECT_EQ(LOWORD(activation[0].wParam), WORD(WA_INACTIVE));
    EXPECT_EQ(activation[1].message, UINT(WM_ACTIVATEAPP));
    EXPECT_EQ(activation[1].wParam, WPARAM(FALSE));
    EXPECT_EQ(GetActiveWindow(), nullptr);

    // Back again while minimised: active, but the minimised flag says not yet.
    Log().clear();
    post(Event::Minimized);
    post(Event::FocusGained);
    post(Event::Restored);
    Pump();
    activation = Only({WM_ACTIVATE, WM_SIZE});
    ASSERT_EQ(activation.size(), 4u);
    EXPECT_EQ(activation[0].message, UINT(WM_SIZE));
    EXPECT_EQ(activation[0].wParam, WPARAM(SIZE_MINIMIZED));
    EXPECT_EQ(activation[1].wParam, MAKEWPARAM(WA_ACTIVE, 1));
    EXPECT_EQ(activation[2].wParam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(activation[3].wParam, MAKEWPARAM(WA_ACTIVE, 0));
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_EQ(GetActiveWindow(), hwnd);

    // The program minimising itself.
    Log().clear();
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(hwnd));
    activation = Only({WM_ACTIVATE});
    ASSERT_EQ(activation.size(), 1u);
    EXPECT_EQ(LOWORD(activation[0].wParam), WORD(WA_INACTIVE));
}

TEST_F(MessagesTest, PlacementKeepsClientAndWindowRectanglesConsistent) {
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
    RECT r{0, 0, 1024, 768};
    ASSERT_TRUE(AdjustWindowRect(&r, style, FALSE));
    EXPECT_EQ(r.right - r.left, 1024 + 2 * GetSystemMetrics(SM_CXFIXEDFRAME));
    EXPECT_EQ(r.bottom - r.top, 768 + 2 * GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION));
    const HWND hwnd = MakeWindow(0, style, 10, 20, r.right - r.left, r.bottom - r.top);
    RECT client, window;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);

    // Full-screen style: the same rectangle is all client area.
    Log().clear();
    SetWindowLongA(hwnd, GWL_STYLE, LONG(WS_POPUP | WS_VISIBLE));
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 1024, 768, SWP_FRAMECHANGED);
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(window.left, 0);
    EXPECT_EQ(client.right, 1024);
    EXPECT_NE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    const auto sizes = Only({WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(1024, 768));

    MoveWindow(hwnd, 5, 6, 300, 200, TRUE);
    GetWindowRect(hwnd, &window);
    EXPECT_EQ(window.left, 5);
    EXPECT_EQ(window.bottom, 206);
}

TEST_F(MessagesTest, WindowsOfAClassAndTheClassComeAndGoInOrder) {
    const HWND hwnd = MakeWindow();
    EXPECT_FALSE(UnregisterClassA("TestClass", nullptr)) << "a window still uses it";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    WNDCLASSA again{};
    again.lpfnWndProc = RecordingProc;
    again.lpszClassName = "testclass";
    EXPECT_EQ(RegisterClassA(&again), ATOM(0)) << "class names ignore case";
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    SetWindowTextA(hwnd, "Caf\xe9");
    char title[16];
    EXPECT_EQ(GetWindowTextA(hwnd, title, sizeof(title)), 4);
    EXPECT_STREQ(title, "Caf\xe9");
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(UnregisterClassA("TestClass", nullptr));
}

TEST_F(MessagesTest, PresentedFramesAndFillRectPaintTheWindowPicture) {
    const HWND hwnd = MakeWindow(0, WS_POPUP | WS_VISIBLE, 0, 0, 4, 2);
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(ps.rcPaint.right, 4);
    EXPECT_EQ(FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    EndPaint(hwnd, &ps);
    const uint32_t frame[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(platform::PresentToWindow(hwnd, frame, 4, 2, 16));
    EXPECT_FALSE(platform::PresentToWindow(hwnd, frame, 4, 2, 8)) << "a pitch shorter than a row";
    EXPECT_TRUE(platform::PresentToWindow(nullptr, frame, 4, 2, 16)) << "no window: nothing to do";
}

// The engine's full-screen start: its window opens with no size and is
// painted black (a 1 x 1 picture), the OpenGL device then presents a frame
// of its own size (which only places the picture), and the engine paints the
// now full-size window black again. The second fill must paint a picture of
// the presented size, not write that size into the first one's pixels.
TEST_F(MessagesTest, FillRectAfterAPresentOfAnotherSizePaintsAPictureOfThatSize) {
    const HWND hwnd = MakeWindow(0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 0);
    auto fill = [&](int stock) {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        EXPECT_EQ(FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(stock))), 1);
        EndPaint(hwnd, &ps);
    };
    fill(BLACK_BRUSH);
    int x, y, w, h;
    platform::PictureRect(hwnd, 64, 48, 64, 48, &x, &y, &w, &h);
    SetWindowPos(hwnd, nullptr, 0, 0, 64, 48, SWP_NOZORDER);
    fill(WHITE_BRUSH);
    const win32::Window* window = win32::FindWindowRecord(hwnd);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->picture.size(), size_t(64 * 48));
    EXPECT_EQ(window->picture.front(), 0xFFFFFFFFu);
    EXPECT_EQ(window->picture.back(), 0xFFFFFFFFu);
    // A present of yet another size drops the old picture with it.
    platform::PictureRect(hwnd, 32, 24, 64, 48, &x, &y, &w, &h);
    EXPECT_TRUE(window->picture.empty());
}

TEST_F(MessagesTest, HeadlessGetMessageFailsInsteadOfWaitingForever) {
    MakeWindow();
    Pump();
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1);
    PostMessageA(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    PostQuitMessage(0);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
}

}  // namespace
}  // namespace win32test
