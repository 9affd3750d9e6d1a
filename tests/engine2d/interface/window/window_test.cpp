// Start-up and its failures, the window procedure's messages, input, focus,
// the display-mode switch and the system cursor.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine2d/interface/device_fixture.h"

namespace {

int g_calls[8];
bool g_exitAnswer = true;
bool g_changingAnswer = true;

bool OnExit() { g_calls[0]++; return g_exitAnswer; }
bool OnFocusLost() { g_calls[1]++; return false; }
bool OnFocusGain() { g_calls[2]++; return false; }
bool OnChanging() { g_calls[3]++; return g_changingAnswer; }
bool OnChanged() { g_calls[4]++; return false; }
bool NoFrame() { return true; }
int g_frames = 0;
bool CountTwoFrames() { return ++g_frames >= 2; }

class WindowTest : public DeviceTest {
protected:
    void SetUp() override {
        width = 800;
        height = 600;
        std::memset(g_calls, 0, sizeof(g_calls));
        g_exitAnswer = true;
        g_changingAnswer = true;
        DeviceTest::SetUp();
        engine->_ClearQueue();
    }

    LRESULT Send(UINT msg, WPARAM w, LPARAM l) { return TARN_Impl::WindowProc(engine->hwnd, msg, w, l); }
    static LPARAM KeyParam(int scan, bool repeat = false) {
        return LPARAM((scan << 16) | 1 | (repeat ? (1 << 30) : 0));
    }

    std::vector<tarnInputEvent> Drain() {
        std::vector<tarnInputEvent> out;
        tarnInputEvent e;
        while (engine->Input_GetEvent(&e)) out.push_back(e);
        return out;
    }
};

}  // namespace

TEST(TarnInitiate, FailuresReportTheirTextAndLeaveTheObjectReusable) {
    platform::headless::Enable();
    TARN* t = tarnCreate(TARN_VERSION);
    TARN_Impl* e = static_cast<TARN_Impl*>(t);

    e->System_SetStateBool(TARN_USESOUND, false);

    // Full screen needs a display mode of exactly the screen size.
    e->System_SetStateBool(TARN_WINDOWED, false);
    e->System_SetStateInt(TARN_SCREENWIDTH, 123);
    e->System_SetStateInt(TARN_SCREENHEIGHT, 45);
    EXPECT_FALSE(e->System_Initiate());
    EXPECT_STREQ(e->System_GetErrorMessage(), "Can't find appropriate full screen video mode");
    EXPECT_EQ(e->hwnd, nullptr);

    // A parent that is not a window: the class goes with the failed window.
    e->System_SetStateHwnd(TARN_HWNDPARENT, reinterpret_cast<HWND>(0x7FFF0));
    EXPECT_FALSE(e->System_Initiate());
    EXPECT_STREQ(e->System_GetErrorMessage(), "Can't create window");
    e->System_SetStateHwnd(TARN_HWNDPARENT, nullptr);

    // No device for an empty screen.
    e->System_SetStateBool(TARN_WINDOWED, true);
    e->System_SetStateInt(TARN_SCREENWIDTH, 0);
    EXPECT_FALSE(e->System_Initiate());
    EXPECT_STREQ(e->System_GetErrorMessage(), "Can't create D3D device");
    EXPECT_EQ(e->hwnd, nullptr);
    e->System_SetStateInt(TARN_SCREENWIDTH, 123);

    // The class name taken by somebody else.
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TARN__WNDCLASS";
    ASSERT_TRUE(RegisterClassA(&wc));
    EXPECT_FALSE(e->System_Initiate());
    EXPECT_STREQ(e->System_GetErrorMessage(), "Can't register window class");
    UnregisterClassA("TARN__WNDCLASS", GetModuleHandleA(nullptr));

    // Settings changed: the same object starts.
    ASSERT_TRUE(e->System_Initiate()) << e->System_GetErrorMessage();
    EXPECT_NE(e->System_GetStateHwnd(TARN_HWND), nullptr);
    // The screen-size states are fixed once the device exists.
    e->System_SetStateInt(TARN_SCREENWIDTH, 640);
    e->System_SetStateBool(TARN_ZBUFFER, true);
    EXPECT_EQ(e->System_GetStateInt(TARN_SCREENWIDTH), 123);
    EXPECT_FALSE(e->System_GetStateBool(TARN_ZBUFFER));
    EXPECT_EQ(e->System_GetStateInt(TARN_SCREENBPP), 32);

    // The windows the failed starts took down asked nobody to quit: the
    // frame loop runs.
    platform::SetManualClockAutoStep(1);
    g_frames = 0;
    e->System_SetStateFunc(TARN_FRAMEFUNC, CountTwoFrames);
    EXPECT_TRUE(e->System_Start());
    EXPECT_EQ(g_frames, 2);
    platform::SetManualClockAutoStep(0);

    t->Release();  // shuts down on the way out
    EXPECT_EQ(pTarn, nullptr);
}

TEST_F(WindowTest, KeyMessagesBecomeEventsAndBits) {
    Send(WM_KEYDOWN, 'A', KeyParam(0x1E));
    EXPECT_TRUE(engine->Input_KeyDown('A'));
    EXPECT_FALSE(engine->Input_KeyUp('A'));
    EXPECT_EQ(engine->Input_GetKey(), 'A');
    EXPECT_EQ(engine->Input_GetChar(), 'a');
    Send(WM_KEYUP, 'A', KeyParam(0x1E));
    EXPECT_TRUE(engine->Input_KeyUp('A'));
    EXPECT_EQ(engine->Input_GetKey(), 'A') << "a release keeps the last key";
    EXPECT_EQ(engine->Input_GetChar(), 'a');

    auto events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, TARNINPUT_KEYDOWN);
    EXPECT_EQ(events[0].key, 'A');
    EXPECT_EQ(events[0].chr, 'a');
    EXPECT_EQ(events[0].flags & TARNINPUT_REPEAT, 0);
    EXPECT_EQ(events[1].type, TARNINPUT_KEYUP);

    // The end of a frame clears the bits and the last key.
    engine->_ClearQueue();
    EXPECT_FALSE(engine->Input_KeyDown('A'));
    EXPECT_EQ(engine->Input_GetKey(), 0);

    // An auto-repeat is an event with the repeat flag, not a new press.
    Send(WM_KEYDOWN, 'A', KeyParam(0x1E, true));
    EXPECT_FALSE(engine->Input_KeyDown('A'));
    EXPECT_EQ(engine->Input_GetKey(), 'A');
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].flags & TARNINPUT_REPEAT, TARNINPUT_REPEAT);

    // The Windows keys alone make no event; with Alt they do.
    Send(WM_KEYDOWN, VK_LWIN, KeyParam(0x5B));
    Send(WM_KEYDOWN, VK_RWIN, KeyParam(0x5C));
    EXPECT_TRUE(Drain().empty());
    Send(WM_SYSKEYDOWN, VK_LWIN, KeyParam(0x5B));
    EXPECT_EQ(Drain().size(), 1u);

    // Codes outside the key table are harmless.
    Send(WM_KEYDOWN, 300, KeyParam(0));
    Send(WM_KEYUP, WPARAM(-5), KeyParam(0));
    EXPECT_FALSE(engine->Input_KeyDown(300));
    EXPECT_FALSE(engine->Input_KeyUp(-5));
    EXPECT_FALSE(engine->Input_GetKeyState(1000));

    // Reading an empty queue leaves the caller's record alone.
    Drain();
    tarnInputEvent untouched;
    std::memset(&untouched, 0x5A, sizeof(untouched));
    tarnInputEvent copy = untouched;
    EXPECT_FALSE(engine->Input_GetEvent(&untouched));
    EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof(copy)), 0);
}

// Characters are what the desktop's layout typed, as Windows-1252 bytes: a
// key whose text came with it carries that text, and text typed without a
// key (an input method) still reaches the character and the queue.
TEST_F(WindowTest, TypedTextFollowsTheDesktopsLayout) {
    using namespace platform::headless;
    const struct {
        const char* key;  // null: text without a key press
        const char* text;
    } typed[] = {
        {"Left Shift", nullptr}, {"Z", "Z"}, {"O", "o"}, {"2", u8"\u00e9"},  // an AZERTY key 2
        {"Y", "z"},                                                          // a German layout's Y key
        {"`", nullptr}, {"E", u8"\u00e8"},  // a dead key, then its letter
        {"Return", nullptr},                // control characters need no text
        {nullptr, u8"\u00df"},
    };
    for (const auto& t : typed) {
        if (t.key) KeyDown(t.key);
        if (t.text) TypeText(t.text);
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

    std::vector<std::pair<int, int>> downs;  // key, character
    for (const tarnInputEvent& e : Drain()) {
        if (e.type == TARNINPUT_KEYDOWN) downs.emplace_back(e.key, e.chr);
    }
    const std::vector<std::pair<int, int>> expected = {
        {VK_SHIFT, 0}, {'Z', 'Z'}, {'O', 'o'}, {'2', 0xE9}, {'Y', 'z'}, {VK_OEM_3, 0}, {'E', 0xE8}, {VK_RETURN, 13},
        {0, 0xDF},
    };
    EXPECT_EQ(downs, expected);
    // All of them are this frame's typed characters, in order; the last is the character.
    EXPECT_EQ(engine->Input_GetTypedChars(), (std::vector<int>{'Z', 'o', 0xE9, 'z', 0xE8, 13, 0xDF}));
    EXPECT_EQ(engine->Input_GetChar(), 0xDF);
    EXPECT_EQ(engine->Input_GetKey(), VK_RETURN) << "text without a key keeps the last key";
    EXPECT_FALSE(engine->Input_KeyDown(0));
    engine->_ClearQueue();
    EXPECT_TRUE(engine->Input_GetTypedChars().empty()) << "the end of a frame clears them";
}

// Polled once per frame, a key or button shows every press as held and every
// release as up for at least a frame, also when they came and went between
// two frames (a click or tap shorter than a frame); a held key reads held.
TEST_F(WindowTest, KeyStatePolledPerFrameSeesPressesShorterThanAFrame) {
    using namespace platform::headless;
    const struct {
        const char* what;
        std::vector<const char*> before;  // per frame, what came before it: d down, u up
        const char* seen;                 // per frame: 1 held, 0 up
    } cases[] = {
        {"held over frames", {"d", "", "u", ""}, "1100"},
        {"a tap between two frames", {"du", "", ""}, "100"},
        {"taps between successive frames", {"du", "du", "", "", ""}, "10100"},
        {"let go and pressed again between two frames", {"d", "ud", "", "", "u"}, "10110"},
        {"tapped, then pressed and held", {"dud", "", "u", ""}, "1100"},
    };
    for (const int key : {VK_ESCAPE, TARNK_LBUTTON}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (key == VK_ESCAPE ? " (Escape)" : " (left button)"));
            std::string seen;
            for (const char* before : c.before) {
                for (const char* e = before; *e; ++e) {
                    if (key == VK_ESCAPE)
                        *e == 'd' ? KeyDown("Escape") : KeyUp("Escape");
                    else
                        MouseButton(1, *e == 'd', 10, 10);
                }
                MSG msg;
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
                const bool held = engine->Input_GetFrameKeyState(key);
                EXPECT_EQ(held, engine->Input_GetFrameKeyState(key)) << "a second poll in the frame agrees";
                seen += held ? '1' : '0';
                engine->_ClearQueue();
            }
            EXPECT_EQ(seen, c.seen);
        }
    }
}

namespace {
bool g_keyboardTaken = false;
bool KeyboardTaken() { return g_keyboardTaken; }
}  // namespace

// While a reader of the event queue (the developer console) has the
// keyboard, the polls see none of its keys nor what they type, the mouse's
// buttons still; its events stay in the queue, and the program's own polls
// see the keys as they are. A key pressed meanwhile stays unseen until it is
// let go, also once the keyboard is given back (its repeats too); a fresh
// press is seen.
TEST_F(WindowTest, AKeyboardTakenByAQueueReaderIsUnseenByThePolls) {
    using namespace platform::headless;
    engine->Input_SetKeyboardTaker(KeyboardTaken);
    const auto pump = [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    };

    g_keyboardTaken = true;
    KeyDown("A");
    TypeText("a");
    MouseButton(1, true, 10, 10);
    pump();
    EXPECT_FALSE(engine->Input_KeyDown('A'));
    EXPECT_FALSE(engine->Input_GetKeyState('A'));
    EXPECT_FALSE(engine->Input_GetFrameKeyState('A'));
    EXPECT_EQ(engine->Input_GetChar(), 0);
    EXPECT_EQ(engine->Input_GetKey(), 0);
    EXPECT_TRUE(engine->Input_GetTypedChars().empty());
    EXPECT_TRUE(engine->Input_RawKeyDown('A'));
    EXPECT_TRUE(engine->Input_RawKeyState('A'));
    EXPECT_TRUE(engine->Input_KeyDown(TARNK_LBUTTON));
    bool queued = false;
    for (const tarnInputEvent& e : Drain()) queued = queued || (e.type == TARNINPUT_KEYDOWN && e.chr == 'a');
    EXPECT_TRUE(queued) << "the events are the taker's";
    // Given back while the key is still held: its repeats are not the
    // screens' either.
    engine->_ClearQueue();
    g_keyboardTaken = false;
    KeyDown("A", true);
    TypeText("a");
    pump();
    EXPECT_FALSE(engine->Input_GetKeyState('A'));
    EXPECT_EQ(engine->Input_GetKey(), 0);
    EXPECT_EQ(engine->Input_GetChar(), 0);
    EXPECT_TRUE(engine->Input_GetTypedChars().empty());
    KeyUp("A");
    MouseButton(1, false, 10, 10);
    pump();
    engine->_ClearQueue();

    const struct {
        const char* what;
        std::vector<const char*> before;  // per frame: T taken, then d down, u up (Escape)
        const char* seen;                 // per frame: 1 held, 0 up
    } cases[] = {
        {"pressed while taken, held after", {"Td", "", "u", "", "d", "u"}, "000010"},
        {"held from before it was taken", {"d", "T", "", "u"}, "1010"},
        {"tapped while taken, pressed again after", {"Tdu", "d", "u"}, "010"},
        {"let go and pressed again between two frames after", {"Td", "ud", "", "u"}, "0110"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string seen;
        for (const char* before : c.before) {
            g_keyboardTaken = *before == 'T';
            for (const char* e = before; *e; ++e) {
                if (*e == 'd') KeyDown("Escape");
                if (*e == 'u') KeyUp("Escape");
            }
            pump();
            seen += engine->Input_GetFrameKeyState(VK_ESCAPE) ? '1' : '0';
            engine->_ClearQueue();
        }
        EXPECT_EQ(seen, c.seen);
    }
    g_keyboardTaken = false;
    engine->Input_SetKeyboardTaker(nullptr);
}

// Alt+Enter, with either Alt, is the program's own key (the display switch)
// and nobody's Enter: the polls see no Enter nor what it types until it is
// let go, the queue's event types nothing, and the program's own polls see
// the key. So are the repeats of that Enter held on after Alt is let go. A
// later Enter without Alt is Enter again.
TEST_F(WindowTest, AltEnterIsTheProgramsKeyAndNobodysEnter) {
    using namespace platform::headless;
    const auto pump = [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    };
    // Nothing of this frame's input is an Enter for the screens or the console.
    const auto noEnter = [this] {
        EXPECT_FALSE(engine->Input_KeyDown(VK_RETURN));
        EXPECT_FALSE(engine->Input_GetKeyState(VK_RETURN));
        EXPECT_FALSE(engine->Input_GetFrameKeyState(VK_RETURN));
        EXPECT_NE(engine->Input_GetKey(), VK_RETURN);
        EXPECT_EQ(engine->Input_GetChar(), 0);
        EXPECT_TRUE(engine->Input_GetTypedChars().empty());
        for (const tarnInputEvent& e : Drain()) EXPECT_EQ(e.chr, 0) << "key " << e.key;
    };
    for (const char* alt : {"Left Alt", "Right Alt"}) {
        SCOPED_TRACE(alt);
        KeyDown(alt);
        KeyDown("Return");
        pump();
        EXPECT_TRUE(engine->Input_RawKeyDown(VK_RETURN));
        noEnter();
        engine->_ClearQueue();

        // Alt let go first: the Enter still held is not Enter until let go,
        // nor are its repeats.
        KeyUp(alt);
        pump();
        noEnter();
        engine->_ClearQueue();
        KeyDown("Return", true);
        KeyDown("Return", true);
        pump();
        EXPECT_FALSE(engine->Input_RawKeyDown(VK_RETURN)) << "a repeat is no new press";
        noEnter();
        engine->_ClearQueue();
        KeyUp("Return");
        pump();
        EXPECT_FALSE(engine->Input_KeyUp(VK_RETURN));
        engine->_ClearQueue();

        KeyDown("Return");
        pump();
        EXPECT_TRUE(engine->Input_KeyDown(VK_RETURN));
        EXPECT_TRUE(engine->Input_GetFrameKeyState(VK_RETURN));
        EXPECT_EQ(engine->Input_GetTypedChars(), std::vector<int>{13});
        engine->_ClearQueue();
        // Held on, its repeats are Enter as well.
        KeyDown("Return", true);
        pump();
        EXPECT_EQ(engine->Input_GetKey(), VK_RETURN);
        EXPECT_EQ(engine->Input_GetTypedChars(), std::vector<int>{13});
        KeyUp("Return");
        pump();
        engine->_ClearQueue();
    }
}

TEST(TarnKeyNames, Table) {
    struct Case {
        int key;
        const char* name;
    } cases[] = {{0, "?"},          {1, "Left Mouse Button"}, {3, "?"},           {13, "Enter"},
                 {48, "0"},         {65, "A"},                {90, "Z"},           {96, "NumPad 0"},
                 {105, "NumPad 9"}, {108, "?"},               {115, "F4"},         {123, "F12"},
                 {192, "Grave"},    {222, "Apostrophe"},      {255, "?"},          {256, "?"},
                 {-1, "?"}};
    for (const Case& c : cases) EXPECT_STREQ(tarnKeyName(c.key), c.name) << c.key;
}

TEST_F(WindowTest, MouseButtonsCaptureClampAndWarpBack) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    EXPECT_EQ(engine->Input_GetKey(), TARNK_LBUTTON);
    EXPECT_EQ(engine->Input_GetChar(), 0);
    EXPECT_TRUE(engine->Input_KeyDown(TARNK_LBUTTON));
    EXPECT_TRUE(engine->bCaptured);
    EXPECT_EQ(GetCapture(), engine->hwnd);

    // Dragged out past the right and top edges.
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(900, -5));
    float x, y;
    engine->Input_GetMousePos(&x, &y);
    EXPECT_EQ(x, 799.0f);
    EXPECT_EQ(y, 0.0f);

    Send(WM_LBUTTONUP, 0, MAKELPARAM(900, -5));
    EXPECT_FALSE(engine->bCaptured);
    EXPECT_TRUE(engine->Input_KeyUp(TARNK_LBUTTON));
    POINT cursor, expected = {799, 0};
    GetCursorPos(&cursor);
    ClientToScreen(engine->hwnd, &expected);
    EXPECT_EQ(cursor.x, expected.x);
    EXPECT_EQ(cursor.y, expected.y);

    auto events = Drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, TARNINPUT_MBUTTONDOWN);
    EXPECT_EQ(events[0].x, 10.0f);
    EXPECT_EQ(events[0].y, 20.0f);
    EXPECT_EQ(events[1].type, TARNINPUT_MOUSEMOVE);
    EXPECT_EQ(events[1].key, 0);
    EXPECT_EQ(events[2].type, TARNINPUT_MBUTTONUP);
    EXPECT_EQ(events[2].x, 799.0f);
    EXPECT_EQ(events[2].y, 0.0f);

    // A double click's second press carries the repeat flag; its release does not.
    Send(WM_RBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    Send(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].key, TARNK_RBUTTON);
    EXPECT_EQ(events[0].flags & TARNINPUT_REPEAT, TARNINPUT_REPEAT);
    EXPECT_EQ(events[1].flags & TARNINPUT_REPEAT, 0);
}

TEST_F(WindowTest, WheelStepsAddUpAndPositionsBecomeClientCoordinates) {
    POINT p = {30, 40};
    ClientToScreen(engine->hwnd, &p);
    LPARAM at = MAKELPARAM(p.x, p.y);
    struct Case {
        short delta;
        int steps;
    } cases[] = {{120, 1}, {120, 1}, {60, 0}, {-120, -1}, {-240, -2}};
    int total = 0;
    for (const Case& c : cases) {
        Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(c.delta)), at);
        total += c.steps;
    }
    EXPECT_EQ(engine->Input_GetMouseWheel(), total);
    auto events = Drain();
    ASSERT_EQ(events.size(), 5u);
    for (size_t i = 0; i < events.size(); i++) {
        EXPECT_EQ(events[i].type, TARNINPUT_MOUSEWHEEL);
        EXPECT_EQ(events[i].wheel, cases[i].steps);
        EXPECT_EQ(events[i].key, 0);
        EXPECT_EQ(events[i].x, 30.0f);
        EXPECT_EQ(events[i].y, 40.0f);
    }
}

TEST_F(WindowTest, CloseRequestsAskTheExitCallback) {
    engine->System_SetStateFunc(TARN_EXITFUNC, OnExit);
    g_exitAnswer = false;
    Send(WM_SYSKEYDOWN, VK_F4, KeyParam(0x3E) | (1 << 29));
    EXPECT_EQ(g_calls[0], 1);
    Send(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(g_calls[0], 2);
    EXPECT_TRUE(IsWindow(engine->hwnd));
    EXPECT_TRUE(Drain().empty()) << "Alt+F4 is no key event";

    g_exitAnswer = true;
    engine->bActive = true;
    Send(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(g_calls[0], 3);
    EXPECT_FALSE(engine->bActive);
    EXPECT_FALSE(IsWindow(engine->hwnd));
    MSG msg;
    bool quit = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) quit |= msg.message == WM_QUIT;
    EXPECT_TRUE(quit);
}

TEST_F(WindowTest, ActivationCallsTheFocusCallbacksOnChanges) {
    engine->System_SetStateFunc(TARN_FOCUSLOSTFUNC, OnFocusLost);
    engine->System_SetStateFunc(TARN_FOCUSGAINFUNC, OnFocusGain);
    engine->bActive = false;
    Send(WM_ACTIVATE, WA_ACTIVE, 0);
    Send(WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_TRUE(engine->System_IsActive());
    EXPECT_EQ(g_calls[2], 1);
    // Activated while minimised counts as inactive.
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
    EXPECT_FALSE(engine->System_IsActive());
    Send(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(g_calls[1], 1);
}

TEST_F(WindowTest, DisplaySwitchVetoAndRefusal) {
    engine->System_SetStateFunc(TARN_MODECHANGINGFUNC, OnChanging);
    engine->System_SetStateFunc(TARN_MODECHANGEDFUNC, OnChanged);

    g_changingAnswer = false;
    engine->bWinTab = true;
    engine->fDeferredSwitchTime = 3.0f;
    EXPECT_FALSE(engine->System_SwitchDisplayMode());
    EXPECT_TRUE(engine->System_GetStateBool(TARN_WINDOWED));
    EXPECT_EQ(g_calls[4], 0);
    EXPECT_FALSE(engine->bWinTab);
    EXPECT_EQ(engine->fDeferredSwitchTime, -1.0f);

    // Inside a scene the switch is refused: failure, and nobody is told.
    g_changingAnswer = true;
    ASSERT_TRUE(engine->Gfx_BeginScene());
    EXPECT_FALSE(engine->System_SwitchDisplayMode());
    engine->Gfx_EndScene();
    EXPECT_TRUE(engine->System_GetStateBool(TARN_WINDOWED));
    EXPECT_EQ(g_calls[4], 0);

    EXPECT_TRUE(engine->System_SwitchDisplayMode());
    EXPECT_FALSE(engine->System_GetStateBool(TARN_WINDOWED));
    EXPECT_EQ(g_calls[4], 1);
    EXPECT_EQ(GetWindowLongA(engine->hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
    ASSERT_TRUE(engine->Gfx_BeginScene()) << "the device works after the reset";
    engine->Gfx_EndScene();

    EXPECT_TRUE(engine->System_SwitchDisplayMode());
    EXPECT_TRUE(engine->System_GetStateBool(TARN_WINDOWED));
    EXPECT_EQ(GetWindowLongA(engine->hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(g_calls[3], 4);
    EXPECT_EQ(g_calls[4], 2);
}

TEST_F(WindowTest, WinTabReturnIsDeferredAndCancelledByLeavingAgain) {
    engine->bWinTab = true;
    engine->fTime = 5.0f;
    Send(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_FLOAT_EQ(engine->fDeferredSwitchTime, 6.0f);
    Send(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(engine->fDeferredSwitchTime, -1.0f);
    EXPECT_TRUE(IsIconic(engine->hwnd));

    // Without the flag, activation schedules nothing.
    engine->bWinTab = false;
    Send(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(engine->fDeferredSwitchTime, -1.0f);
}

TEST_F(WindowTest, SystemCursorOverTheWindow) {
    engine->bActive = true;
    Send(WM_SETCURSOR, WPARAM(engine->hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), nullptr);

    HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
    engine->Input_SetCursor(beam);
    Send(WM_SETCURSOR, WPARAM(engine->hwnd), MAKELPARAM(HTCAPTION, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), beam);
    engine->System_SetStateBool(TARN_HIDEMOUSE, false);
    Send(WM_SETCURSOR, WPARAM(engine->hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), beam);
}

// The cursor is hidden only while the engine is active: an inactive window
// shows the stored cursor, and the arrow where none is stored, so the pointer
// never vanishes over a window in the background. A pointer resting over the
// window gets the cursor of the new state when the activation changes.
TEST_F(WindowTest, TheCursorIsHiddenOnlyWhileActive) {
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    engine->Input_SetCursor(nullptr);
    engine->bActive = false;
    Send(WM_SETCURSOR, WPARAM(engine->hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), arrow);
    const HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
    engine->Input_SetCursor(beam);
    Send(WM_SETCURSOR, WPARAM(engine->hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), beam);

    POINT resting{20, 30};
    ASSERT_TRUE(ClientToScreen(engine->hwnd, &resting));
    platform::headless::SetDesktopCursor(resting.x, resting.y);
    engine->Input_SetCursor(nullptr);
    Send(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetCursor(), nullptr);
    Send(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(WindowTest, FrameWithoutCallbackIsAnError) {
    EXPECT_FALSE(engine->System_Start());
    EXPECT_STREQ(engine->System_GetErrorMessage(), "System_Start: No frame function defined");
    engine->System_SetStateFunc(TARN_FRAMEFUNC, NoFrame);
    EXPECT_TRUE(engine->System_Start());
}

TEST_F(WindowTest, LaunchHandsTheNameToTheDesktopAsOneArgument) {
    const char* url = "https://example.org/a;touch$(x)";
    size_t before = platform::headless::Launches().size();
    EXPECT_TRUE(engine->System_Launch(url));
    const auto& launches = platform::headless::Launches();
    ASSERT_EQ(launches.size(), before + 1);
    EXPECT_EQ(launches.back().argv, (std::vector<std::string>{"xdg-open", url}));
    EXPECT_FALSE(engine->System_Launch("--help"));
    EXPECT_FALSE(engine->System_Launch(nullptr));
}

TEST_F(WindowTest, WinTabInFullScreenLeavesItAndIsSwallowed) {
    engine->System_SetStateFunc(TARN_MODECHANGINGFUNC, OnChanging);
    ASSERT_TRUE(engine->System_SwitchDisplayMode());
    ASSERT_FALSE(engine->System_GetStateBool(TARN_WINDOWED));
    engine->bActive = true;
    platform::headless::KeyDown("Left GUI");

    // A veto keeps full screen; the Tab is swallowed all the same.
    g_changingAnswer = false;
    Send(WM_KEYDOWN, VK_TAB, KeyParam(0x0F));
    EXPECT_FALSE(engine->System_GetStateBool(TARN_WINDOWED));
    EXPECT_FALSE(engine->bWinTab);

    g_changingAnswer = true;
    Send(WM_KEYDOWN, VK_TAB, KeyParam(0x0F));
    EXPECT_TRUE(engine->System_GetStateBool(TARN_WINDOWED));
    EXPECT_TRUE(engine->bWinTab);
    EXPECT_TRUE(Drain().empty());

    // Windowed, Win+Tab is an ordinary key for the desktop and the game.
    Send(WM_KEYDOWN, VK_TAB, KeyParam(0x0F));
    EXPECT_TRUE(engine->System_GetStateBool(TARN_WINDOWED));
    auto events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, VK_TAB);
    platform::headless::KeyUp("Left GUI");
}

TEST(TarnInitiate, StartAndEndAreLogged) {
    platform::headless::Enable();
    std::string log = (std::filesystem::temp_directory_path() / "tarn_start_log.txt").string();
    TARN* t = tarnCreate(TARN_VERSION);
    t->System_SetStateString(TARN_LOGFILE, log.c_str());
    t->System_SetStateString(TARN_TITLE, "Log Test");
    t->System_SetStateBool(TARN_WINDOWED, true);
    t->System_SetStateBool(TARN_USESOUND, false);
    ASSERT_TRUE(t->System_Initiate());
    t->System_Shutdown();
    t->Release();

    std::ifstream in(log, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    EXPECT_EQ(text.rfind("TARN Started..\r\n\r\nTARN version: 1.80\r\nDate: ", 0), 0u) << text;
    for (const char* line : {"\r\nApplication: Log Test\r\n", "\r\nOS: Windows ", "\r\nMemory: ",
                             "\r\nMaxSimultaneousTextures: 2\r\n", "\r\nMode: 800 x 600 x ",
                             "\r\nInit done.\r\n\r\n", "\r\n\r\nFinishing..\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.substr(text.size() - 10), "The End.\r\n");
    std::filesystem::remove(log);
}

namespace {
int g_childFrames = 0;
bool ChildFrame() {
    g_childFrames++;
    platform::AdvanceManualClock(10);
    return false;
}
}  // namespace

TEST(TarnInitiate, ChildWindowRunsOneFramePerCall) {
    platform::headless::Enable();
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TarnTestParent";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND parent = CreateWindowExA(0, "TarnTestParent", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  700, 500, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(parent, nullptr);

    TARN_Impl* e = static_cast<TARN_Impl*>(tarnCreate(TARN_VERSION));
    e->System_SetStateBool(TARN_USESOUND, false);
    e->System_SetStateHwnd(TARN_HWNDPARENT, parent);
    e->System_SetStateInt(TARN_SCREENWIDTH, 320);
    e->System_SetStateInt(TARN_SCREENHEIGHT, 200);
    e->System_SetStateFunc(TARN_FRAMEFUNC, ChildFrame);
    ASSERT_TRUE(e->System_Initiate()) << e->System_GetErrorMessage();
    EXPECT_TRUE(e->System_GetStateBool(TARN_WINDOWED));
    EXPECT_EQ(GetParent(e->hwnd), parent);
    EXPECT_EQ(GetWindowLongA(e->hwnd, GWL_STYLE) & WS_CHILD, WS_CHILD);
    RECT rc;
    GetClientRect(e->hwnd, &rc);
    EXPECT_EQ(rc.right - rc.left, 320);

    // The parent keeps its own window: the mode never changes.
    EXPECT_FALSE(e->System_SwitchDisplayMode());
    e->System_SetStateBool(TARN_WINDOWED, false);
    EXPECT_TRUE(e->System_GetStateBool(TARN_WINDOWED));
    // A parent cannot be changed once the window exists.
    e->System_SetStateHwnd(TARN_HWNDPARENT, nullptr);
    EXPECT_EQ(e->System_GetStateHwnd(TARN_HWNDPARENT), parent);

    // The parent resizing the child resizes the screen and the device.
    MoveWindow(e->hwnd, 0, 0, 200, 100, TRUE);
    EXPECT_EQ(e->System_GetStateInt(TARN_SCREENWIDTH), 200);
    EXPECT_EQ(e->System_GetStateInt(TARN_SCREENHEIGHT), 100);
    ASSERT_TRUE(e->Gfx_BeginScene());
    e->Gfx_EndScene();

    platform::AdvanceManualClock(10);
    EXPECT_TRUE(e->System_Start());
    EXPECT_EQ(g_childFrames, 1);
    platform::AdvanceManualClock(10);
    EXPECT_TRUE(e->System_Start());
    EXPECT_EQ(g_childFrames, 2);

    e->Release();
    DestroyWindow(parent);
    UnregisterClassA("TarnTestParent", wc.hInstance);
}

// The pointer resting on the desktop is read in the window's own pixels from
// the start and after each switch, not only once it moves. On the 1280 x
// 1024 desktop full screen shows the 800 x 600 picture 1.6 times as large,
// with bars of 32 above and below.
TEST(TarnInitiate, ThePointerIsReadInThePixelsOfEachPlacement) {
    platform::headless::Enable();
    platform::headless::SetDesktopSize(1280, 1024);
    platform::headless::SetDesktopCursor(160, 192);
    TARN_Impl* e = static_cast<TARN_Impl*>(tarnCreate(TARN_VERSION));
    e->System_SetStateBool(TARN_USESOUND, false);
    e->System_SetStateBool(TARN_WINDOWED, false);
    e->System_SetStateInt(TARN_SCREENWIDTH, 800);
    e->System_SetStateInt(TARN_SCREENHEIGHT, 600);
    ASSERT_TRUE(e->System_Initiate()) << e->System_GetErrorMessage();
    float x = -1, y = -1;
    e->Input_GetMousePos(&x, &y);
    EXPECT_EQ(100.0f, x);
    EXPECT_EQ(100.0f, y);

    ASSERT_TRUE(e->System_SwitchDisplayMode());
    POINT client = {0, 0};
    ClientToScreen(e->hwnd, &client);
    e->Input_GetMousePos(&x, &y);
    EXPECT_EQ(float(160 - client.x), x) << "windowed: the window's client area where it lies";
    EXPECT_EQ(float(192 - client.y), y);

    ASSERT_TRUE(e->System_SwitchDisplayMode());
    e->Input_GetMousePos(&x, &y);
    EXPECT_EQ(100.0f, x);
    EXPECT_EQ(100.0f, y);
    e->System_Shutdown();
    e->Release();
}

// A move the desktop reported in the window's placement before the switch to
// full screen (still waiting as the desktop's event, or as a message in the
// queue) puts the pointer where it was on the desktop, in the full-screen
// pixels: not at its old window position read in the new placement.
TEST(TarnInitiate, AMoveMadeBeforeASwitchIsReadInThePlacementItCameIn) {
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "a message in the queue" : "a desktop event");
        platform::headless::Enable();
        platform::headless::SetDesktopSize(1280, 1024);
        TARN_Impl* e = static_cast<TARN_Impl*>(tarnCreate(TARN_VERSION));
        e->System_SetStateBool(TARN_USESOUND, false);
        e->System_SetStateBool(TARN_WINDOWED, true);
        e->System_SetStateInt(TARN_SCREENWIDTH, 800);
        e->System_SetStateInt(TARN_SCREENHEIGHT, 600);
        ASSERT_TRUE(e->System_Initiate()) << e->System_GetErrorMessage();
        POINT origin = {0, 0};
        ClientToScreen(e->hwnd, &origin);
        platform::headless::MouseMove(100, 50);
        MSG msg;
        if (queued) {
            ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE));
        }

        ASSERT_TRUE(e->System_SwitchDisplayMode());
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        // Full screen shows the 800 x 600 picture 1.6 times as large, with
        // bars of 32 above and below; a picture pixel is under the desktop
        // pixel's centre.
        const int desktopX = origin.x + 100, desktopY = origin.y + 50;
        float x = -1, y = -1;
        e->Input_GetMousePos(&x, &y);
        EXPECT_EQ(float((2 * desktopX + 1) * 800 / (2 * 1280)), x);
        EXPECT_EQ(float((2 * (desktopY - 32) + 1) * 600 / (2 * 960)), y);
        e->System_Shutdown();
        e->Release();
    }
}
