// Keyboard and mouse: the per-frame key states, the event queue and the
// polling operations.
#include <cstring>

#include "engine2d/TARN_Impl.h"

static inline bool ValidKey(int key) { return key >= 0 && key < 256; }

// The mouse's buttons among the key codes: left, right, middle and the two
// side buttons. Whoever takes the keyboard, they stay the screens'.
static inline bool MouseButton(int key) { return key == 1 || key == 2 || key == 4 || key == 5 || key == 6; }

// A position in the window's pixels held within the screen, as the events
// hold it.
static POINT OnScreen(POINT pt, int width, int height) {
    if (pt.x < 0) pt.x = 0;
    if (pt.y < 0) pt.y = 0;
    if (pt.x >= width) pt.x = width - 1;
    if (pt.y >= height) pt.y = height - 1;
    return pt;
}

void TARN_Impl::Input_GetMousePos(float* x, float* y) {
    if (x) *x = Xpos;
    if (y) *y = Ypos;
}

void TARN_Impl::Input_SetMousePos(float x, float y) {
    POINT pt;
    pt.x = LONG(x);
    pt.y = LONG(y);
    ClientToScreen(hwnd, &pt);
    SetCursorPos(pt.x, pt.y);
}

int TARN_Impl::Input_GetMouseWheel() { return Zpos; }

bool TARN_Impl::Input_IsMouseOver() { return bMouseOver; }

bool TARN_Impl::Input_KeyDown(int key) { return Input_RawKeyDown(key) && !_KeyHidden(key); }

bool TARN_Impl::Input_KeyUp(int key) { return ValidKey(key) && (keyz[key] & 2) != 0 && !_KeyHidden(key); }

bool TARN_Impl::Input_GetKeyState(int key) { return Input_RawKeyState(key) && !_KeyHidden(key); }

bool TARN_Impl::Input_GetFrameKeyState(int key) const {
    return ValidKey(key) && !_KeyHidden(key) && _KeyHeldThisFrame(key);
}

bool TARN_Impl::Input_RawKeyDown(int key) const { return ValidKey(key) && (keyz[key] & 1) != 0; }

bool TARN_Impl::Input_RawKeyState(int key) const { return ValidKey(key) && (GetKeyState(key) & 0x8000) != 0; }

bool TARN_Impl::_KeyHidden(int key) const {
    return ValidKey(key) && !MouseButton(key) && (keyTaken[key] || Input_IsKeyboardTaken());
}

// Whether the key is held, as polled once per frame. Every press shows as
// held for at least one frame and every release as up for at least one, even
// when they came and went between two frames: a key that was seen up and went
// down since reads as held (also when it was let go again); one that was seen
// held and has gone up since, or was already up when the last frame ended,
// reads as up (also when it was pressed again: that press shows in the next
// frame). Otherwise it is the key's state now. Several presses between two
// frames are one.
bool TARN_Impl::_KeyHeldThisFrame(int key, bool* owed) const {
    const KeyFrame& last = keyFrames[key];
    const bool wentDown = (keyz[key] & 1) != 0;
    const bool wentUp = (keyz[key] & 2) != 0;
    if (owed) *owed = false;
    if (!last.seenHeld) return last.pressOwed || wentDown || (GetKeyState(key) & 0x8000) != 0;
    if (!last.heldAtEnd || wentUp) {
        if (owed) *owed = wentDown;
        return false;
    }
    return (GetKeyState(key) & 0x8000) != 0;
}

const char* TARN_Impl::Input_GetKeyName(int key) { return tarnKeyName(key); }

int TARN_Impl::Input_GetKey() { return Input_IsKeyboardTaken() ? 0 : VKey; }

int TARN_Impl::Input_GetChar() { return Input_IsKeyboardTaken() ? 0 : Char; }

const std::vector<int>& TARN_Impl::Input_GetTypedChars() const {
    static const std::vector<int> none;
    return Input_IsKeyboardTaken() ? none : typedChars;
}

bool TARN_Impl::Input_GetEvent(tarnInputEvent* event) {
    if (!queue) return false;
    tarnInputEventList* eptr = queue;
    if (event) *event = eptr->event;
    queue = eptr->next;
    if (!queue) queueTail = nullptr;
    delete eptr;
    return true;
}

void TARN_Impl::_InputInit() {
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(hwnd, &pt);
    Xpos = float(pt.x);
    Ypos = float(pt.y);
    std::memset(keyz, 0, sizeof(keyz));
    std::memset(keyFrames, 0, sizeof(keyFrames));
    std::memset(keyTaken, 0, sizeof(keyTaken));
    bSwitchEnterHeld = false;
    typedChars.clear();
    bMovedThisFrame = false;
    bPressedThisFrame = false;
}

void TARN_Impl::_UpdateMouse() {
    POINT pt;
    RECT rc;
    GetCursorPos(&pt);
    GetClientRect(hwnd, &rc);
    POINT tl = {rc.left, rc.top};
    POINT br = {rc.right, rc.bottom};
    ClientToScreen(hwnd, &tl);
    ClientToScreen(hwnd, &br);
    bool inside = pt.x >= tl.x && pt.x < br.x && pt.y >= tl.y && pt.y < br.y;
    bMouseOver = bCaptured || (inside && WindowFromPoint(pt) == hwnd);
}

void TARN_Impl::_BuildEvent(int type, int key, int scan, int flags, int x, int y, int chr) {
    tarnInputEventList* eptr = new tarnInputEventList;
    BYTE kbstate[256];
    POINT pt;

    eptr->event.type = type;
    eptr->event.key = key;
    eptr->event.flags = 0;
    eptr->event.chr = 0;
    eptr->event.wheel = 0;
    eptr->next = nullptr;
    pt.x = x;
    pt.y = y;

    GetKeyboardState(kbstate);
    const bool repeat = (flags & TARNINPUT_REPEAT) != 0;
    // Alt+Enter (either Alt) is the program's own key, the display switch,
    // and nothing else: its Enter is nobody's Enter (no card, text field, key
    // equivalent or console takes it) until it is let go, and it types
    // nothing; so are the repeats of that Enter held on, also once Alt is let
    // go before it.
    if (type == TARNINPUT_KEYUP && key == VK_RETURN) bSwitchEnterHeld = false;
    const bool displaySwitch = type == TARNINPUT_KEYDOWN && key == VK_RETURN &&
                               ((kbstate[VK_MENU] & 0x80) || (bSwitchEnterHeld && repeat));
    if (type == TARNINPUT_KEYDOWN && key == VK_RETURN) bSwitchEnterHeld = displaySwitch;
    // A key pressed while the keyboard is taken is its taker's alone, until
    // it is let go (its repeats included); a fresh press once it is given
    // back is the screens'.
    const bool repeatOfTaken = type == TARNINPUT_KEYDOWN && repeat && ValidKey(key) && keyTaken[key];
    const bool taken = Input_IsKeyboardTaken() || displaySwitch || repeatOfTaken;
    if (type == TARNINPUT_KEYDOWN && ValidKey(key) && key != 0) {
        if (taken)
            keyTaken[key] = true;
        else if (!repeat)
            keyTaken[key] = false;
    }

    // The character a key produces in the current layout (one or two bytes).
    auto translate = [&]() {
        if (displaySwitch) return;
        if (chr >= 0) {
            eptr->event.chr = chr;
            return;
        }
        WORD chars = 0;
        int n = ToAscii(UINT(key), UINT(scan), kbstate, &chars, 0);
        if (n == 1)
            eptr->event.chr = chars & 0xFF;
        else if (n == 2)
            eptr->event.chr = chars;
    };

    switch (type) {
        case TARNINPUT_KEYDOWN:
            if (!(flags & TARNINPUT_REPEAT) && ValidKey(key) && key != 0) keyz[key] |= 1;
            translate();
            break;
        case TARNINPUT_KEYUP:
            if (ValidKey(key)) keyz[key] |= 2;
            translate();
            break;
        case TARNINPUT_MBUTTONDOWN:
            if (ValidKey(key)) keyz[key] |= 1;
            SetCapture(hwnd);
            bCaptured = true;
            bPressedThisFrame = true;
            break;
        case TARNINPUT_MBUTTONUP:
            if (ValidKey(key)) keyz[key] |= 2;
            ReleaseCapture();
            Input_SetMousePos(Xpos, Ypos);
            pt.x = LONG(Xpos);
            pt.y = LONG(Ypos);
            bCaptured = false;
            break;
        case TARNINPUT_MOUSEWHEEL:
            eptr->event.key = 0;
            eptr->event.wheel = key;
            ScreenToClient(hwnd, &pt);
            break;
        default:
            break;
    }

    if (kbstate[VK_SHIFT] & 0x80) flags |= TARNINPUT_SHIFT;
    if (kbstate[VK_CONTROL] & 0x80) flags |= TARNINPUT_CTRL;
    if (kbstate[VK_MENU] & 0x80) flags |= TARNINPUT_ALT;
    if (kbstate[VK_CAPITAL] & 0x1) flags |= TARNINPUT_CAPSLOCK;
    if (kbstate[VK_SCROLL] & 0x1) flags |= TARNINPUT_SCROLLLOCK;
    if (kbstate[VK_NUMLOCK] & 0x1) flags |= TARNINPUT_NUMLOCK;
    eptr->event.flags = flags;

    if (pt.x == -1) {
        eptr->event.x = Xpos;
        eptr->event.y = Ypos;
    } else {
        pt = OnScreen(pt, nScreenWidth, nScreenHeight);
        eptr->event.x = float(pt.x);
        eptr->event.y = float(pt.y);
    }

    // Events pile up while the window is inactive and no frame clears them.
    if (queueTail)
        queueTail->next = eptr;
    else
        queue = eptr;
    queueTail = eptr;

    if (eptr->event.type == TARNINPUT_KEYDOWN && taken) {
        // Its key and character are the taker's (or the display switch's): the
        // frame's stay as they were.
    } else if (eptr->event.type == TARNINPUT_KEYDOWN || eptr->event.type == TARNINPUT_MBUTTONDOWN) {
        // A character typed without a key keeps the last key.
        if (eptr->event.key != 0) VKey = eptr->event.key;
        Char = eptr->event.chr;
        if (eptr->event.type == TARNINPUT_KEYDOWN && Char != 0) typedChars.push_back(Char);
    } else if (eptr->event.type == TARNINPUT_MOUSEMOVE) {
        if (eptr->event.x != Xpos || eptr->event.y != Ypos) bMovedThisFrame = true;
        Xpos = eptr->event.x;
        Ypos = eptr->event.y;
    } else if (eptr->event.type == TARNINPUT_MOUSEWHEEL) {
        Zpos += eptr->event.wheel;
    }
}

void TARN_Impl::_ClearQueue(bool bFrameRan) {
    // What this frame's polls saw is what the next frame's go on from.
    // A hidden key was seen up, and owes no press.
    for (int key = 0; bFrameRan && key < 256; key++) {
        KeyFrame next;
        next.seenHeld = _KeyHeldThisFrame(key, &next.pressOwed);
        if (_KeyHidden(key)) next.seenHeld = next.pressOwed = false;
        next.heldAtEnd = (GetKeyState(key) & 0x8000) != 0;
        keyFrames[key] = next;
    }
    // A key the taker had is given back once a frame ends with it up.
    for (int key = 0; key < 256; key++)
        if (keyTaken[key] && !(GetKeyState(key) & 0x8000)) keyTaken[key] = false;
    if (!(GetKeyState(VK_RETURN) & 0x8000)) bSwitchEnterHeld = false;
    std::memset(keyz, 0, sizeof(keyz));
    typedChars.clear();
    while (queue) {
        tarnInputEventList* next = queue->next;
        delete queue;
        queue = next;
    }
    queueTail = nullptr;
    VKey = 0;
    Char = 0;
    Zpos = 0;
    bMovedThisFrame = false;
    bPressedThisFrame = false;
}

bool TARN_Impl::_InputWaitsForNextFrame(const MSG& msg) {
    // Only a frame that is going to run on this input can be waited for; a
    // child window gets its messages from its parent's loop.
    if (hwndParent || msg.hwnd != hwnd || (!bActive && !bDontSuspend)) return false;
    bool press = false;
    switch (msg.message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            press = true;
            break;
        case WM_MOUSEMOVE:
            break;
        default:
            return false;
    }
    const POINT at = OnScreen(POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)}, nScreenWidth, nScreenHeight);
    const bool elsewhere = float(at.x) != Xpos || float(at.y) != Ypos;
    if (!press) return bPressedThisFrame && elsewhere;
    if (bMovedThisFrame || (bPressedThisFrame && elsewhere)) return true;
    if (!elsewhere) return false;
    _BuildEvent(TARNINPUT_MOUSEMOVE, 0, 0, 0, at.x, at.y);
    return true;
}

// ---- Key names ----

namespace {

struct KeyNameTable {
    const char* names[256];
    KeyNameTable() {
        for (int i = 0; i < 256; i++) names[i] = "?";
        static const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                              "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                              "S", "T", "U", "V", "W", "X", "Y", "Z"};
        static const char* const numpad[] = {"NumPad 0", "NumPad 1", "NumPad 2", "NumPad 3",
                                             "NumPad 4", "NumPad 5", "NumPad 6", "NumPad 7",
                                             "NumPad 8", "NumPad 9"};
        static const char* const fkeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                            "F7", "F8", "F9", "F10", "F11", "F12"};
        for (int i = 0; i < 10; i++) names[48 + i] = digits[i];
        for (int i = 0; i < 26; i++) names[65 + i] = letters[i];
        for (int i = 0; i < 10; i++) names[96 + i] = numpad[i];
        for (int i = 0; i < 12; i++) names[112 + i] = fkeys[i];
        static const struct {
            int code;
            const char* name;
        } named[] = {
            {1, "Left Mouse Button"}, {2, "Right Mouse Button"}, {4, "Middle Mouse Button"},
            {8, "Backspace"},         {9, "Tab"},                {13, "Enter"},
            {16, "Shift"},            {17, "Ctrl"},              {18, "Alt"},
            {19, "Pause"},            {20, "Caps Lock"},         {27, "Escape"},
            {32, "Space"},            {33, "Page Up"},           {34, "Page Down"},
            {35, "End"},              {36, "Home"},              {37, "Left Arrow"},
            {38, "Up Arrow"},         {39, "Right Arrow"},       {40, "Down Arrow"},
            {45, "Insert"},           {46, "Delete"},            {91, "Left Win"},
            {92, "Right Win"},        {93, "Application"},       {106, "Multiply"},
            {107, "Add"},             {109, "Subtract"},         {110, "Decimal"},
            {111, "Divide"},          {144, "Num Lock"},         {145, "Scroll Lock"},
            {186, "Semicolon"},       {187, "Equals"},           {188, "Comma"},
            {189, "Minus"},           {190, "Period"},           {191, "Slash"},
            {192, "Grave"},           {219, "Left bracket"},     {220, "Backslash"},
            {221, "Right bracket"},   {222, "Apostrophe"},
        };
        for (const auto& n : named) names[n.code] = n.name;
    }
};

}  // namespace

const char* tarnKeyName(int key) {
    static const KeyNameTable table;
    if (!ValidKey(key)) return "?";
    return table.names[key];
}
