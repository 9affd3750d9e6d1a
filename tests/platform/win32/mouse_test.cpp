// Mouse input: client coordinates windowed and in letterboxed full screen,
// buttons, double clicks, the wheel, capture and the cursor position.
#include "platform_internal.h"
#include "win32_fixture.h"
#include "win_internal.h"

namespace win32test {
namespace {

using platform::headless::Event;

POINT Point(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

class MouseTest : public Win32Test {};

TEST_F(MouseTest, WindowedPositionsAreClientCoordinatesBesideTheFrame) {
    // A captioned window: its client area starts after the frame and caption.
    RECT frame{0, 0, 640, 480};
    AdjustWindowRect(&frame, WS_POPUP | WS_CAPTION, FALSE);
    const HWND hwnd = MakeWindow(0, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 50,
                                 frame.right - frame.left, frame.bottom - frame.top);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.x, 100 + GetSystemMetrics(SM_CXFIXEDFRAME));
    EXPECT_EQ(origin.y, 50 + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION));

    Log().clear();
    platform::headless::MouseMove(10, 20);
    Pump();
    const auto moves = Only({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(Point(moves[0].lParam).x, 10);
    EXPECT_EQ(Point(moves[0].lParam).y, 20);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, origin.x + 10);
    EXPECT_EQ(cursor.y, origin.y + 20);
    EXPECT_EQ(WindowFromPoint(cursor), hwnd);
    ScreenToClient(hwnd, &cursor);
    EXPECT_EQ(cursor.x, 10);
    // The frame is not client area.
    const POINT caption{150, 55};
    EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), LRESULT(HTCAPTION));
    EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(origin.x, origin.y)), LRESULT(HTCLIENT));

    // The player drags the window elsewhere: the screen position of the cursor
    // still maps to the client point under it.
    Log().clear();
    Event moved;
    moved.type = Event::Moved;
    moved.x = 300;
    moved.y = 200;
    platform::headless::PostEvent(moved);
    Pump();
    const auto moveMessages = Only({WM_MOVE});
    ASSERT_EQ(moveMessages.size(), 1u);
    EXPECT_EQ(Point(moveMessages[0].lParam).x, 300);
    EXPECT_EQ(Point(moveMessages[0].lParam).y, 200);
    RECT window;
    GetWindowRect(hwnd, &window);
    EXPECT_EQ(window.left, 300 - GetSystemMetrics(SM_CXFIXEDFRAME));
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 640);
    platform::headless::SetDesktopCursor(310, 225);
    GetCursorPos(&cursor);
    EXPECT_EQ(WindowFromPoint(cursor), hwnd);
    ScreenToClient(hwnd, &cursor);
    EXPECT_EQ(cursor.x, 10);
    EXPECT_EQ(cursor.y, 25);
}

struct MapCase {
    int desktopX, desktopY;
    int clientX, clientY;
};

TEST_F(MouseTest, FullScreenMapsTheLetterboxedDesktopBackToGamePixels) {
    platform::headless::SetDesktopSize(1920, 1080);
    const HWND hwnd = MakeWindow(0, WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768);
    ASSERT_TRUE(platform::EnterFullScreen(hwnd, 1024, 768));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    // 768 rows fill 1080: scale 1.40625, the picture 1440 wide from x = 240.
    const MapCase cases[] = {
        {240, 0, 0, 0},         {960, 540, 512, 384},  {1679, 1079, 1023, 767},
        {241, 1, 1, 1},         {243, 3, 2, 2},        {0, 500, 0, 355},
        {1919, 0, 1023, 0},     {1680, 540, 1023, 384},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.desktopX << "," << c.desktopY);
        Log().clear();
        platform::headless::MouseMove(c.desktopX, c.desktopY);
        Pump();
        const auto moves = Only({WM_MOUSEMOVE});
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(Point(moves[0].lParam).x, c.clientX);
        EXPECT_EQ(Point(moves[0].lParam).y, c.clientY);
        POINT cursor;
        GetCursorPos(&cursor);
        EXPECT_EQ(cursor.x, c.clientX);
        EXPECT_EQ(cursor.y, c.clientY);
    }
    // Putting the cursor somewhere and reading it back gives the same game pixel.
    for (POINT p : {POINT{0, 0}, POINT{511, 383}, POINT{1023, 767}, POINT{333, 222}}) {
        SetCursorPos(p.x, p.y);
        POINT back;
        GetCursorPos(&back);
        EXPECT_EQ(back.x, p.x);
        EXPECT_EQ(back.y, p.y);
    }
    // A cursor already over that game pixel is not moved within it (as the
    // engine does on every button release).
    platform::headless::SetDesktopCursor(241, 1);
    Log().clear();
    SetCursorPos(1, 1);
    EXPECT_EQ(win32::DesktopCursor().x, 241);
    EXPECT_EQ(win32::DesktopCursor().y, 1);
    Pump();
    EXPECT_EQ(Only({WM_MOUSEMOVE}).size(), 1u);
    DEVMODEA mode{};
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1024u);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1920u);
    ASSERT_TRUE(platform::LeaveFullScreen(hwnd));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

TEST_F(MouseTest, AWindowCoveringTheScreenAtAModeTakesTheScreen) {
    // What the engine does around a full-screen device: placement alone.
    platform::headless::SetDesktopSize(1920, 1080);
    const DWORD windowed = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    const HWND hwnd = MakeWindow(0, windowed, 100, 100, 1030, 796);
    SetWindowLongA(hwnd, GWL_STYLE, LONG(WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920) << "not yet at the origin and on top";
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 1024, 768, SWP_FRAMECHANGED);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    Log().clear();
    platform::headless::MouseMove(960, 540);
    Pump();
    ASSERT_EQ(Only({WM_MOUSEMOVE}).size(), 1u);
    EXPECT_EQ(Point(Only({WM_MOUSEMOVE})[0].lParam).x, 512);
    SetWindowLongA(hwnd, GWL_STYLE, LONG(windowed));
    SetWindowPos(hwnd, HWND_NOTOPMOST, 100, 100, 1030, 796, SWP_FRAMECHANGED);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    // A borderless topmost window of a size that is no display mode is just a window.
    SetWindowLongA(hwnd, GWL_STYLE, LONG(WS_POPUP | WS_VISIBLE));
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 500, 400, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

TEST_F(MouseTest, TallDesktopLetterboxesAboveAndBelow) {
    platform::headless::SetDesktopSize(1024, 1024);
    const HWND hwnd = MakeWindow(0, WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768);
    ASSERT_TRUE(platform::EnterFullScreen(hwnd, 1024, 768));
    const MapCase cases[] = {{100, 10, 100, 0}, {100, 128, 100, 0}, {100, 500, 100, 372}, {1023, 1000, 1023, 767}};
    for (const MapCase& c : cases) {
        Log().clear();
        platform::headless::MouseMove(c.desktopX, c.desktopY);
        Pump();
        const auto moves = Only({WM_MOUSEMOVE});
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(Point(moves[0].lParam).x, c.clientX);
        EXPECT_EQ(Point(moves[0].lParam).y, c.clientY);
    }
    // Moves waiting together are merged into the last one.
    Log().clear();
    platform::headless::MouseMove(1, 300);
    platform::headless::MouseMove(2, 300);
    Pump();
    const auto moves = Only({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(Point(moves[0].lParam).x, 2);
}

// Mouse input that waits while the window's placement changes, still as the
// desktop's event or already a message in the queue, is read where the
// pointer was on the desktop, in the placement the window has when the
// message is taken: a move and a press alike.
TEST_F(MouseTest, InputWaitingAcrossAPlacementChangeKeepsItsDesktopPoint) {
    // The window's client area is at (100, 50) on a desktop of 1280 x 960,
    // where full screen shows its 640 x 480 picture twice as large; the
    // pointer is at (400, 250) on the desktop.
    const struct {
        const char* change;
        bool fullScreenBefore;
        void (*make)(HWND);
        POINT client;  // the pointer in the window's new placement
    } cases[] = {
        {"full screen, the window at the origin", false,
         [](HWND h) {
             platform::EnterFullScreen(h, 640, 480);
             SetWindowPos(h, HWND_TOPMOST, 0, 0, 640, 480, 0);
         },
         {200, 125}},
        {"back from full screen", true, [](HWND h) { platform::LeaveFullScreen(h); }, {300, 200}},
        {"moved by the program", false,
         [](HWND h) { SetWindowPos(h, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, {200, 150}},
    };
    for (const auto& c : cases) {
        for (const bool press : {false, true}) {
            for (const bool queued : {false, true}) {
                SCOPED_TRACE(::testing::Message() << c.change << (press ? ", a press" : ", a move")
                                                  << (queued ? " in the queue" : " from the desktop"));
                platform::headless::Enable();
                platform::headless::SetDesktopSize(1280, 960);
                const HWND hwnd = MakeWindow(0, WS_POPUP | WS_VISIBLE, 100, 50, 640, 480);
                if (c.fullScreenBefore) {
                    ASSERT_TRUE(platform::EnterFullScreen(hwnd, 640, 480));
                }
                Pump();
                Log().clear();
                // The desktop tells a full-screen window's events in its own pixels.
                const int x = c.fullScreenBefore ? 400 : 300, y = c.fullScreenBefore ? 250 : 200;
                if (press)
                    platform::headless::MouseButton(1, true, x, y);
                else
                    platform::headless::MouseMove(x, y);
                MSG msg;
                if (queued) {
                    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
                }
                c.make(hwnd);
                Pump();
                const auto got = Only({press ? UINT(WM_LBUTTONDOWN) : UINT(WM_MOUSEMOVE)});
                ASSERT_EQ(got.size(), 1u);
                EXPECT_EQ(Point(got[0].lParam).x, c.client.x);
                EXPECT_EQ(Point(got[0].lParam).y, c.client.y);
            }
        }
    }
}

TEST_F(MouseTest, ButtonsCarryKeyFlagsAndDoubleClicksNeedTheClassStyle) {
    const HWND hwnd = MakeWindow(CS_DBLCLKS);
    Pump();
    Log().clear();
    auto click = [](int x, int y) {
        platform::headless::MouseButton(1, true, x, y);
        platform::headless::MouseButton(1, false, x, y);
    };
    click(50, 50);
    platform::AdvanceManualClock(200);
    click(51, 49);  // within the time and the 4 x 4 square: a double click
    platform::AdvanceManualClock(100);
    click(51, 49);  // a third click starts over
    platform::AdvanceManualClock(600);
    click(51, 49);  // too late for a double click
    platform::AdvanceManualClock(100);
    click(60, 49);  // too far away
    Pump();
    const auto downs = Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    ASSERT_EQ(downs.size(), 5u);
    const UINT expected[] = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(downs[i].message, expected[i]) << i;
    EXPECT_EQ(downs[0].wParam, WPARAM(MK_LBUTTON));
    EXPECT_EQ(Only({WM_LBUTTONUP}).size(), 5u);

    // Without CS_DBLCLKS the second press stays a press.
    DestroyWindow(hwnd);
    MakeWindow(0);
    Pump();
    Log().clear();
    click(50, 50);
    click(50, 50);
    Pump();
    EXPECT_EQ(Only({WM_LBUTTONDOWN}).size(), 2u);
    EXPECT_TRUE(Only({WM_LBUTTONDBLCLK}).empty());

    // A right press while the left is held reports both.
    Log().clear();
    platform::headless::KeyDown("Left Shift");
    platform::headless::MouseButton(1, true, 5, 5);
    platform::headless::MouseButton(3, true, 5, 5);
    Pump();
    const auto right = Only({WM_RBUTTONDOWN});
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0].wParam, WPARAM(MK_LBUTTON | MK_RBUTTON | MK_SHIFT));
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0);
}

TEST_F(MouseTest, WheelNotchesAreMultiplesOf120AtTheScreenPosition) {
    MakeWindow(0, WS_POPUP | WS_VISIBLE, 30, 40, 640, 480);
    platform::headless::MouseMove(5, 6);
    for (float notches : {1.0f, -1.0f, 0.5f, 2.0f}) {
        Event e;
        e.type = Event::MouseWheel;
        e.wheelY = notches;
        platform::headless::PostEvent(e);
    }
    Pump();
    const auto wheels = Only({WM_MOUSEWHEEL});
    ASSERT_EQ(wheels.size(), 4u);
    const int deltas[] = {120, -120, 60, 240};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[i].wParam), deltas[i]) << i;
    EXPECT_EQ(Point(wheels[0].lParam).x, 35);
    EXPECT_EQ(Point(wheels[0].lParam).y, 46);
}

TEST_F(MouseTest, CaptureKeepsMovesOutsideTheClientArea) {
    const HWND hwnd = MakeWindow(0, WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    Pump();
    Log().clear();
    platform::headless::MouseMove(300, 50);  // outside, not captured: nobody hears it
    Pump();
    EXPECT_TRUE(Only({WM_MOUSEMOVE}).empty());
    SetCapture(hwnd);
    EXPECT_EQ(GetCapture(), hwnd);
    platform::headless::MouseMove(300, -20);
    Pump();
    const auto moves = Only({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(Point(moves[0].lParam).x, 300);
    EXPECT_EQ(Point(moves[0].lParam).y, -20);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Only({WM_CAPTURECHANGED}).size(), 1u);
}

TEST_F(MouseTest, CursorMessagesComeBeforeTheMouseMessageAndFollowTheCounter) {
    const HWND hwnd = MakeWindow();
    Pump();
    Log().clear();
    platform::headless::MouseMove(3, 4);
    Pump();
    const auto seq = Only({WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE});
    ASSERT_EQ(seq.size(), 3u);
    EXPECT_EQ(seq[0].message, UINT(WM_NCHITTEST));
    EXPECT_EQ(seq[1].message, UINT(WM_SETCURSOR));
    EXPECT_EQ(LOWORD(seq[1].lParam), WORD(HTCLIENT));
    EXPECT_EQ(HIWORD(seq[1].lParam), WORD(WM_MOUSEMOVE));
    EXPECT_EQ(seq[1].wParam, WPARAM(hwnd));

    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow) << "system cursors are shared";
    EXPECT_EQ(LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(103)), nullptr) << "the program has no cursor 103";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
}

}  // namespace
}  // namespace win32test
