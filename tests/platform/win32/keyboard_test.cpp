// Keys and typed text from the desktop into window messages, key state and the
// US layout.
#include "win32_fixture.h"

namespace win32test {
namespace {

// Each test gets one window, already pumped, and a cleared log, so only the messages from the
// test's own input are logged.
class KeyboardTest : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        window_ = MakeWindow();
        Pump();
        Log().clear();
    }
    // Only four messages are kept from the log: key down and up, plain and system.
    std::vector<Logged> Keys() { return Only({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP}); }
    HWND window_ = nullptr;
};

// Each case gives the key name handed to the headless desktop, the expected virtual key, the scan
// code for lParam bits 16-23, and the extended flag for bit 24.
struct KeyCase {
    const char* sdlName;
    WPARAM vk;
    int scan;
    bool extended;
};

TEST_F(KeyboardTest, ScancodesBecomeVirtualKeysWithScanCodeAndTransitionBits) {
    // Keypad Enter and Return share VK_RETURN and scan 0x1C and differ only in the extended bit.
    // Both Shift keys map to VK_SHIFT and differ only in scan code.
    const KeyCase cases[] = {
        {"A", 'A', 0x1E, false},
        {"Z", 'Z', 0x2C, false},
        {"5", '5', 0x06, false},
        {"Return", VK_RETURN, 0x1C, false},
        {"Keypad Enter", VK_RETURN, 0x1C, true},
        {"Left Shift", VK_SHIFT, 0x2A, false},
        {"Right Shift", VK_SHIFT, 0x36, false},
        {"Right Ctrl", VK_CONTROL, 0x1D, true},
        {"Up", VK_UP, 0x48, true},
        {"Delete", VK_DELETE, 0x53, true},
        {"F4", VK_F4, 0x3E, false},
        {"F12", VK_F12, 0x58, false},
        {"Escape", VK_ESCAPE, 0x01, false},
        {";", VK_OEM_1, 0x27, false},
        {"/", VK_OEM_2, 0x35, false},
        {"Left GUI", VK_LWIN, 0x5B, true},
        {"Keypad 7", VK_HOME, 0x47, false},  // Num Lock starts off
        {"Keypad *", VK_MULTIPLY, 0x37, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.sdlName);
        Log().clear();
        platform::headless::KeyDown(c.sdlName);
        platform::headless::KeyUp(c.sdlName);
        Pump();
        const auto keys = Keys();
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].message, UINT(WM_KEYDOWN));
        EXPECT_EQ(keys[0].hwnd, window_);
        EXPECT_EQ(keys[0].wParam, c.vk);
        // lParam keeps the repeat count in bits 0-15. Bit 29 is set while Alt is down, bit 30 when
        // the key was already down, and bit 31 while it goes up, so a release reads 3 from the top
        // two bits.
        const uint32_t down = uint32_t(keys[0].lParam);
        EXPECT_EQ(down & 0xFFFF, 1u) << "repeat count";
        EXPECT_EQ((down >> 16) & 0xFF, uint32_t(c.scan));
        EXPECT_EQ((down >> 24) & 1, c.extended ? 1u : 0u);
        EXPECT_EQ(down >> 29, 0u) << "no Alt, first press, going down";
        EXPECT_EQ(keys[1].message, UINT(WM_KEYUP));
        EXPECT_EQ(keys[1].wParam, c.vk);
        EXPECT_EQ(uint32_t(keys[1].lParam) >> 30, 3u) << "was down, going up";
    }
}

// Both repeats, the one the desktop marked and the one it did not, get bit 30 because B is already
// down. keys[3] is the release and is not checked.
TEST_F(KeyboardTest, HeldKeySetsThePreviousStateBitOnRepeats) {
    platform::headless::KeyDown("B");
    platform::headless::KeyDown("B", true);  // the desktop's auto-repeat
    platform::headless::KeyDown("B");        // a repeat the desktop did not mark
    platform::headless::KeyUp("B");
    platform::headless::KeyDown("B");
    Pump();
    const auto keys = Keys();
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ((keys[0].lParam >> 30) & 1, 0);
    EXPECT_EQ((keys[1].lParam >> 30) & 1, 1);
    EXPECT_EQ((keys[2].lParam >> 30) & 1, 1);
    EXPECT_EQ((keys[4].lParam >> 30) & 1, 0) << "pressed again after the release";
}

TEST_F(KeyboardTest, AltCombinationsAreSystemKeysUnlessCtrlIsHeld) {
    platform::headless::KeyDown("Left Alt");
    platform::headless::KeyDown("X");
    platform::headless::KeyUp("X");
    platform::headless::KeyUp("Left Alt");
    platform::headless::KeyDown("Left Ctrl");
    platform::headless::KeyDown("Right Alt");
    platform::headless::KeyDown("Q");
    platform::headless::KeyUp("Q");
    platform::headless::KeyUp("Right Alt");
    platform::headless::KeyUp("Left Ctrl");
    platform::headless::KeyDown("F10");
    Pump();
    const auto keys = Keys();
    // Alt+X gives four system messages, the Left Alt release included. Ctrl with Right Alt gives
    // six plain messages, and F10 alone gives one system key down, 4+6+1 = 11 in all.
    ASSERT_EQ(keys.size(), 11u);
    const UINT expected[] = {WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP, WM_KEYDOWN, WM_KEYDOWN,
                             WM_KEYDOWN,    WM_KEYUP,      WM_KEYUP,    WM_KEYUP,    WM_SYSKEYDOWN};
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(keys[i].message, expected[i]) << i;
    EXPECT_EQ(keys[0].wParam, WPARAM(VK_MENU));
    EXPECT_EQ((keys[1].lParam >> 29) & 1, 1) << "context code: Alt is down";
    EXPECT_EQ(keys[5].wParam, WPARAM(VK_MENU));
    EXPECT_EQ((keys[5].lParam >> 24) & 1, 1) << "right Alt is an extended key";
    EXPECT_EQ((keys[10].lParam >> 29) & 1, 0) << "F10 is a system key without Alt";
}

// GetKeyState changes only as messages leave the queue, and a PM_NOREMOVE peek does not count.
// GetAsyncKeyState follows input at once.
TEST_F(KeyboardTest, KeyStateFollowsRetrievedMessagesAndAsyncStateFollowsInput) {
    platform::headless::KeyDown("Right Shift");
    platform::headless::KeyDown("CapsLock");
    platform::headless::KeyUp("CapsLock");
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    // Nothing retrieved yet: the queue's state is behind the keyboard's.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_RSHIFT), 0);
    EXPECT_GE(GetAsyncKeyState(VK_LSHIFT), 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
    Pump();
    // Bit 0 of the Caps Lock state is the toggle; the key itself is up again, so its state byte is
    // 0x01 with no 0x80 bit.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1) << "Caps Lock toggled on";
    BYTE state[256];
    ASSERT_TRUE(GetKeyboardState(state));
    EXPECT_EQ(state[VK_SHIFT] & 0x80, 0x80);
    EXPECT_EQ(state[VK_CAPITAL], 0x01);
}

TEST_F(KeyboardTest, TypedTextArrivesAsWindows1252Characters) {
    // In Windows-1252, é is 0xE9, € is 0x80 and Ü is 0xDC. 日 has no code there and arrives as '?'.
    platform::headless::TypeText(u8"aé€Ü\u65e5");
    Pump();
    const auto chars = Only({WM_CHAR});
    ASSERT_EQ(chars.size(), 5u);
    const WPARAM expected[] = {'a', 0xE9, 0x80, 0xDC, '?'};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(chars[i].wParam, expected[i]) << i;
}

// TranslateMessage turns Return into character 13 and Ctrl+C into 3; Left Ctrl on its own adds no
// character.
TEST_F(KeyboardTest, TranslateMessageAddsControlCharacters) {
    platform::headless::KeyDown("Return");
    platform::headless::KeyDown("Left Ctrl");
    platform::headless::KeyDown("C");
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    const auto chars = Only({WM_CHAR});
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].wParam, WPARAM(13));
    EXPECT_EQ(chars[1].wParam, WPARAM(3));
}

struct AsciiCase {
    UINT vk;
    bool shift, caps, ctrl, alt;
    // result gives the single character expected, or -1 when ToAscii should return 0.
    int result;  // -1: no character
};

TEST(ToAscii, UsLayoutCharacters) {
    // Shift and Caps Lock together cancel for letters, and Caps Lock does not touch digits. Ctrl
    // makes control codes, 'C' giving 3 and VK_OEM_4 giving 27. Alt alone still types, but Ctrl
    // with Alt types nothing.
    const AsciiCase cases[] = {
        {'A', false, false, false, false, 'a'},  {'A', true, false, false, false, 'A'},
        {'A', false, true, false, false, 'A'},   {'A', true, true, false, false, 'a'},
        {'1', true, false, false, false, '!'},   {'0', true, false, false, false, ')'},
        {'7', false, true, false, false, '7'},   {VK_OEM_2, true, false, false, false, '?'},
        {VK_OEM_7, false, false, false, false, '\''}, {VK_OEM_3, true, false, false, false, '~'},
        {VK_SPACE, false, false, false, false, ' '},  {VK_RETURN, false, false, false, false, 13},
        {VK_BACK, false, false, false, false, 8},     {VK_NUMPAD5, false, false, false, false, '5'},
        {VK_DIVIDE, false, false, false, false, '/'}, {'C', false, false, true, false, 3},
        {VK_OEM_4, false, false, true, false, 27},    {'Q', false, false, false, true, 'q'},
        {'Q', false, false, true, true, -1},          {VK_F1, false, false, false, false, -1},
        {VK_LEFT, true, false, false, false, -1},     {VK_SHIFT, true, false, false, false, -1},
    };
    for (const AsciiCase& c : cases) {
        BYTE state[256] = {};
        // The generic and left-hand entries are set together. 0x80 marks a key down, and 0x01
        // marks Caps Lock toggled.
        if (c.shift) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
        if (c.caps) state[VK_CAPITAL] = 0x01;
        if (c.ctrl) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
        if (c.alt) state[VK_MENU] = state[VK_LMENU] = 0x80;
        // ch starts at 0xFFFF so a stray write would show; only n is checked when no character is
        // expected.
        WORD ch = 0xFFFF;
        const int n = ToAscii(c.vk, MapVirtualKeyA(c.vk, MAPVK_VK_TO_VSC), state, &ch, 0);
        SCOPED_TRACE(::testing::Message() << "vk " << c.vk << " shift " << c.shift << " caps " << c.caps
                                          << " ctrl " << c.ctrl << " alt " << c.alt);
        if (c.result < 0) {
            EXPECT_EQ(n, 0);
        } else {
            EXPECT_EQ(n, 1);
            EXPECT_EQ(ch, WORD(c.result));
        }
    }
}

TEST(MapVirtualKey, ScanCodesAndUnshiftedCharacters) {
    EXPECT_EQ(MapVirtualKeyA('A', MAPVK_VK_TO_VSC), 0x1Eu);
    // VSC_TO_VK gives the generic VK_SHIFT for scan 0x36 too, while VSC_TO_VK_EX tells the right
    // Shift apart. VK_TO_CHAR yields the upper-case letter.
    EXPECT_EQ(MapVirtualKeyA(0x2A, MAPVK_VSC_TO_VK), UINT(VK_SHIFT));
    EXPECT_EQ(MapVirtualKeyA(0x36, MAPVK_VSC_TO_VK_EX), UINT(VK_RSHIFT));
    EXPECT_EQ(MapVirtualKeyA('a' - 32, MAPVK_VK_TO_CHAR), UINT('A'));
    EXPECT_EQ(MapVirtualKeyA(VK_OEM_COMMA, MAPVK_VK_TO_CHAR), UINT(','));
}

}  // namespace
}  // namespace win32test
