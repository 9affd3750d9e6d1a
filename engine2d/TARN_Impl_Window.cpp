// The window procedure, activation, the display-mode switch and the window's
// placement for each mode.
#include "engine2d/TARN_Impl.h"

bool TARN_Impl::System_SwitchDisplayMode() {
    TARN_Impl* e = pTarn;
    e->fDeferredSwitchTime = -1.0f;
    e->bWinTab = false;

    if (e->procModeChangingFunc && !e->procModeChangingFunc()) return false;

    // The switch can be refused (inside a scene, in a child window, without a
    // usable full-screen mode): then nothing changed and nobody is told.
    bool before = e->bWindowed;
    e->System_SetStateBool(TARN_WINDOWED, !before);
    if (e->bWindowed == before) return false;

    if (e->procModeChangedFunc) e->procModeChangedFunc();
    return true;
}

void TARN_Impl::Input_SetCursor(HCURSOR cursor) { hCursor = cursor; }

// The cursor over the window. No cursor only where the engine hides it: while
// it is active, over the client area, with hide-mouse on. Elsewhere the stored
// system cursor; while inactive, a stored "no cursor" (what hides the pointer
// while the game draws its own, or while the mouse is away) shows the arrow:
// an inactive window draws no cursor of its own, and the pointer must not
// vanish over it.
void TARN_Impl::_SetCursorFor(LRESULT hit) {
    if (bActive && hit == HTCLIENT && bHideMouse)
        SetCursor(nullptr);
    else if (hCursor || bActive)
        SetCursor(hCursor);
    else
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

// Whether the engine hides the cursor depends on its being active, and the
// system asks again only when the mouse moves: a pointer resting over the
// window gets the cursor for the new state now.
void TARN_Impl::_RefreshCursor() {
    POINT pt;
    if (!GetCursorPos(&pt) || WindowFromPoint(pt) != hwnd) return;
    _SetCursorFor(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)));
}

void TARN_Impl::_FocusChange(bool bAct) {
    bActive = bAct;
    if (bActive) {
        if (procFocusGainFunc) procFocusGainFunc();
    } else {
        if (procFocusLostFunc) procFocusLostFunc();
    }
    _RefreshCursor();
}

void TARN_Impl::_AdjustWindow() {
    RECT* rc;
    LONG style;
    if (bWindowed) {
        rc = &rectW;
        style = styleW;
    } else {
        rc = &rectFS;
        style = styleFS;
    }
    SetWindowLongA(hwnd, GWL_STYLE, style);

    LONG ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
    if (bWindowed) {
        SetWindowLongA(hwnd, GWL_EXSTYLE, ex & ~WS_EX_TOPMOST);
        SetWindowPos(hwnd, HWND_NOTOPMOST, rc->left, rc->top, rc->right - rc->left,
                     rc->bottom - rc->top, SWP_FRAMECHANGED);
    } else {
        SetWindowLongA(hwnd, GWL_EXSTYLE, ex | WS_EX_TOPMOST);
        SetWindowPos(hwnd, HWND_TOPMOST, rc->left, rc->top, rc->right - rc->left,
                     rc->bottom - rc->top, SWP_FRAMECHANGED);
    }

    // The window's pixels now lie elsewhere on the desktop (and in full
    // screen at another scale): the pointer is read again in them, so that
    // what is under it is judged by where it is, not by a position in the old
    // placement that only the next mouse move would replace.
    POINT pt;
    if (GetCursorPos(&pt) && ScreenToClient(hwnd, &pt)) {
        Xpos = float(pt.x);
        Ypos = float(pt.y);
    }
}

void TARN_Impl::_Resize(int width, int height) {
    if (!hwndParent) return;
    d3dppW.BackBufferWidth = width;
    d3dppW.BackBufferHeight = height;
    nScreenWidth = width;
    nScreenHeight = height;
    _SetProjectionMatrix(nScreenWidth, nScreenHeight);
    // While the device is still being set up (its first placement sends a
    // size message) there is nothing to rebuild yet: only the buffers change.
    if (pVB)
        _GfxRestore();
    else if (pD3DDevice && d3dpp)
        pD3DDevice->Reset(d3dpp);
}

// Win+Tab in full screen: leave full screen so the desktop's task switcher can
// take over. When the Windows key is already up again, come straight back.
void TARN_Impl::_WinTabKey() {
    if (!System_SwitchDisplayMode()) return;
    if (!(GetAsyncKeyState(VK_LWIN) & 0x8000) && !(GetAsyncKeyState(VK_RWIN) & 0x8000))
        System_SwitchDisplayMode();
    else
        bWinTab = true;
}

static inline int SignedLo(LPARAM l) { return GET_X_LPARAM(l); }
static inline int SignedHi(LPARAM l) { return GET_Y_LPARAM(l); }

LRESULT CALLBACK TARN_Impl::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    TARN_Impl* e = pTarn;
    if (!e) return DefWindowProcA(hwnd, msg, wparam, lparam);

    switch (msg) {
        case WM_CREATE:
            return 0;

        case WM_PAINT:
            if (e->pD3D && e->pD3DDevice) {
                if (e->procRenderFunc && e->bWindowed) e->procRenderFunc();
            } else if (e->hwnd == hwnd) {
                e->_FillBlack();
            }
            break;

        case WM_DESTROY:
            if (hwnd == e->hwnd) PostQuitMessage(0);
            return 0;

        case WM_ACTIVATE: {
            bool activating = LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0;
            if (e->pD3D && e->bActive != activating) e->_FocusChange(activating);
            if (activating) {
                if (e->bWinTab && e->bWindowed)
                    e->fDeferredSwitchTime = e->Timer_GetTime() + 1.0f;
                else
                    e->fDeferredSwitchTime = -1.0f;
            } else {
                if (e->bWinTab && e->bWindowed && e->fDeferredSwitchTime > 0.0f)
                    ShowWindow(hwnd, SW_MINIMIZE);
                e->fDeferredSwitchTime = -1.0f;
            }
            return 0;
        }

        case WM_SETCURSOR:
            e->_SetCursorFor(LOWORD(lparam));
            return 0;

        case WM_SYSKEYDOWN:
            if (wparam == VK_F4) {
                if (e->procExitFunc && !e->procExitFunc()) return 0;
                return DefWindowProcA(hwnd, msg, wparam, lparam);
            }
            e->_BuildEvent(TARNINPUT_KEYDOWN, int(wparam), (lparam >> 16) & 0xFF,
                           (lparam & 0x40000000) ? TARNINPUT_REPEAT : 0, -1, -1);
            return 0;

        case WM_KEYDOWN:
            if (wparam == VK_LWIN || wparam == VK_RWIN) return 0;
            if (wparam == VK_TAB && e->bActive && !e->bWindowed &&
                ((GetAsyncKeyState(VK_LWIN) & 0x8000) || (GetAsyncKeyState(VK_RWIN) & 0x8000))) {
                // Swallowed whether or not the switch happens.
                e->_WinTabKey();
                return 0;
            }
            e->_BuildEvent(TARNINPUT_KEYDOWN, int(wparam), (lparam >> 16) & 0xFF,
                           (lparam & 0x40000000) ? TARNINPUT_REPEAT : 0, -1, -1);
            return 0;

        case WM_CHAR:
            // Text the desktop typed without a key press of its own (an input
            // method, or text that came after its key's message): a key-down
            // event without a key, carrying the Windows-1252 character. Text
            // typed by a key press comes with that key's event instead.
            e->_BuildEvent(TARNINPUT_KEYDOWN, 0, 0, 0, -1, -1, int(wparam & 0xFF));
            return 0;

        case WM_SYSKEYUP:
        case WM_KEYUP:
            e->_BuildEvent(TARNINPUT_KEYUP, int(wparam), (lparam >> 16) & 0xFF, 0, -1, -1);
            return 0;

        case WM_SYSCOMMAND:
            if ((wparam & 0xFFF0) == SC_CLOSE) {
                if (e->procExitFunc && !e->procExitFunc()) return 0;
                e->bActive = false;
                return DefWindowProcA(hwnd, msg, wparam, lparam);
            }
            break;

        case WM_MOUSEMOVE:
            e->_BuildEvent(TARNINPUT_MOUSEMOVE, 0, 0, 0, SignedLo(lparam), SignedHi(lparam));
            return 0;

        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            e->_BuildEvent(TARNINPUT_MBUTTONDOWN, TARNK_LBUTTON, 0, 0, SignedLo(lparam), SignedHi(lparam));
            return 0;
        case WM_MBUTTONDOWN:
            SetFocus(hwnd);
            e->_BuildEvent(TARNINPUT_MBUTTONDOWN, TARNK_MBUTTON, 0, 0, SignedLo(lparam), SignedHi(lparam));
            return 0;
        case WM_RBUTTONDOWN:
            SetFocus(hwnd);
            e->_BuildEvent(TARNINPUT_MBUTTONDOWN, TARNK_RBUTTON, 0, 0, SignedLo(lparam), SignedHi(lparam));
            return 0;

        case WM_LBUTTONDBLCLK:
            e->_BuildEvent(TARNINPUT_MBUTTONDOWN, TARNK_LBUTTON, 0, TARNINPUT_REPEAT, SignedLo(lparam), SignedHi(lparam));
            return 0;
        case WM_MBUTTONDBLCLK:
            e->_BuildEvent(TARNINPUT_MBUTTONDOWN, TARNK_MBUTTON, 0, TARNINPUT_REPEAT, SignedLo(lparam), SignedHi(lparam));
            return 0;
        case WM_RBUTTONDBLCLK:
            e->_BuildEvent(TARNINPUT_MBUTTONDOWN, TARNK_RBUTTON, 0, TARNINPUT_REPEAT, SignedLo(lparam), SignedHi(lparam));
            return 0;

        case WM_LBUTTONUP:
            e->_BuildEvent(TARNINPUT_MBUTTONUP, TARNK_LBUTTON, 0, 0, SignedLo(lparam), SignedHi(lparam));
            return 0;
        case WM_MBUTTONUP:
            e->_BuildEvent(TARNINPUT_MBUTTONUP, TARNK_MBUTTON, 0, 0, SignedLo(lparam), SignedHi(lparam));
            return 0;
        case WM_RBUTTONUP:
            e->_BuildEvent(TARNINPUT_MBUTTONUP, TARNK_RBUTTON, 0, 0, SignedLo(lparam), SignedHi(lparam));
            return 0;

        case WM_MOUSEWHEEL:
            e->_BuildEvent(TARNINPUT_MOUSEWHEEL, short(HIWORD(wparam)) / 120, 0, 0, SignedLo(lparam),
                           SignedHi(lparam));
            return 0;

        case WM_SIZE:
            if (e->pD3D && wparam == SIZE_RESTORED) e->_Resize(LOWORD(lparam), HIWORD(lparam));
            break;
    }

    return DefWindowProcA(hwnd, msg, wparam, lparam);
}
