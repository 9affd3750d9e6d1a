// The engine object as a whole: creation and counting, construction defaults,
// start-up and shutdown, the states, error posting and launching.
#include <cstdio>
#include <cstring>

#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnFailure.h"

// The one engine object shared by every caller; tarnCreate makes it and Release deletes it.
TARN_Impl* pTarn = nullptr;
// Number of successful tarnCreate calls not yet matched by Release; the object is deleted when
// this falls back to zero.
int32_t nTarnRef = 0;

static const char* const WINDOW_CLASS_NAME = "TARN__WNDCLASS";

// A version mismatch returns null without creating anything or counting a reference. Otherwise the
// first call builds the object, and later calls return the same pointer with one more reference,
// so each non-null result needs its own Release.
TARN* tarnCreate(int version) {
    if (version != TARN_VERSION) return nullptr;
    if (!pTarn) pTarn = new TARN_Impl();
    nTarnRef++;
    return pTarn;
}

TARN_Impl* TARN_Impl::_Interface_Get() { return pTarn; }

// Only the last reference tears down. It shuts the system down first if a window still exists,
// then drops every resource pack, then deletes the object and clears the shared pointer so a later
// tarnCreate starts fresh.
void TARN_Impl::Release() {
    nTarnRef--;
    if (!nTarnRef) {
        if (pTarn->hwnd) pTarn->System_Shutdown();
        Resource_RemoveAllPacks();
        delete pTarn;
        pTarn = nullptr;
    }
}

// Every member gets a value before any setter can run. The defaults are an 800x600, 32-bit
// full-screen window titled "TARN", sound on at 44100 Hz, all three volumes at 100, an unlimited
// frame rate, a hidden mouse, and texture filtering on.
TARN_Impl::TARN_Impl() {
    hInstance = GetModuleHandleA(nullptr);
    hwnd = nullptr;
    bActive = false;
    szAppPath[0] = 0;

    procFrameFunc = nullptr;
    procRenderFunc = nullptr;
    procFocusLostFunc = nullptr;
    procFocusGainFunc = nullptr;
    procGfxRestoreFunc = nullptr;
    procExitFunc = nullptr;
    procModeChangedFunc = nullptr;
    procModeChangingFunc = nullptr;

    szIcon = nullptr;
    szWinTitle = "TARN";
    nScreenWidth = 800;
    nScreenHeight = 600;
    nScreenBPP = 32;
    bWindowed = false;
    bZBuffer = false;
    bTextureFilter = true;
    szIniFile[0] = 0;
    szLogFile[0] = 0;
    bUseSound = true;
    nSampleRate = 44100;
    nFXVolume = 100;
    nMusVolume = 100;
    nStreamVolume = 100;
    nFPSState = TARNFPS_UNLIMITED;
    bHideMouse = true;
    bDontSuspend = false;
    hwndParent = nullptr;
    hCursor = LoadCursorA(nullptr, IDC_ARROW);
    bTextureClamp = false;

    nPowerStatus = TARNPWR_UNSUPPORTED;
    hKrnl32 = nullptr;
    lpfnGetSystemPowerStatus = nullptr;

    d3dpp = nullptr;
    std::memset(&d3dppW, 0, sizeof(d3dppW));
    std::memset(&rectW, 0, sizeof(rectW));
    styleW = 0;
    std::memset(&d3dppFS, 0, sizeof(d3dppFS));
    std::memset(&rectFS, 0, sizeof(rectFS));
    styleFS = 0;
    pD3D = nullptr;
    pD3DDevice = nullptr;
    pVB = nullptr;
    pIB = nullptr;
    pScreenSurf = nullptr;
    pScreenDepth = nullptr;
    pTargets = nullptr;
    pCurTarget = nullptr;
    // The view and projection matrices start as identity, so nothing is transformed until they are
    // set.
    D3DXMatrixIdentity(&matView);
    D3DXMatrixIdentity(&matProj);
    textures = nullptr;
    VertArray = nullptr;
    nPrim = 0;
    CurPrimType = TARNPRIM_QUADS;
    CurBlendMode = -1;
    CurTexture = 0;
    CurTexture2 = 0;
    D3DXMatrixIdentity(&matTex1);
    bTex1MatrixSet = false;
    bClipEmpty = false;

    VKey = 0;
    Char = 0;
    Zpos = 0;
    Xpos = 0.0f;
    Ypos = 0.0f;
    bMouseOver = false;
    bCaptured = false;
    bMovedThisFrame = false;
    bPressedThisFrame = false;
    std::memset(keyz, 0, sizeof(keyz));
    std::memset(keyFrames, 0, sizeof(keyFrames));
    procKeyboardTaken = nullptr;
    std::memset(keyTaken, 0, sizeof(keyTaken));
    bSwitchEnterHeld = false;
    queue = nullptr;
    queueTail = nullptr;

    szTmpFilename[0] = 0;
    res = nullptr;
    hSearch = nullptr;
    std::memset(&SearchData, 0, sizeof(SearchData));

    fTime = 0.0f;
    fDeltaTime = 0.0f;
    nFixedDelta = 0;
    nFPS = 0;
    t0 = 0;
    t0fps = 0;
    dt = 0;
    cfps = 0;
    bFrameSmoothing = false;
    nExtraDelay = 0;
    nLoopNesting = 0;
    pSmoother = nullptr;

    bWinTab = false;
    fDeferredSwitchTime = -1.0f;

    // The program folder: the executable's path cut after its last separator.
    char path[MAX_PATH];
    // GetModuleFileNameA returns MAX_PATH when the name was cut short, and 0 when it fails. Either
    // case leaves an empty string here rather than a truncated path.
    DWORD n = GetModuleFileNameA(GetModuleHandleA(nullptr), path, MAX_PATH);
    if (n >= MAX_PATH) n = 0;
    path[n] = 0;
    int cut = -1;
    for (int i = 0; path[i]; i++)
        if (path[i] == '\\' || path[i] == '/') cut = i;
    // With no separator, cut stays -1 and the result is empty. For example "C:\Games\app.exe" puts
    // cut at index 8, giving "C:\Games\".
    path[cut + 1] = 0;
    std::strcpy(szAppPath, path);
}

// Only the event queue and the smoother are freed here. Shutting down the window, graphics and
// sound is up to Release, which does it before the delete.
TARN_Impl::~TARN_Impl() {
    _ClearQueue();
    delete pSmoother;
    pSmoother = nullptr;
}

// The text is logged and also kept as the message that System_GetErrorMessage returns.
void TARN_Impl::_PostError(const char* error) {
    System_Log("%s", error);
    szError = error;
}

// The message is always kept, but tarnReportFailure sees each distinct text only once. Repeats
// return early once the set already holds them.
void TARN_Impl::_PostLoadFailure(const std::string& error) {
    szError = error;
    // The texts already reported are kept in a bounded set: past the bound
    // it starts afresh rather than growing without end.
    const size_t kRemembered = 1024;
    if (!reportedFailures.insert(error).second) return;
    // When the 1025th distinct text arrives, the set is emptied and holds just that text. Earlier
    // texts will then be reported again the next time they occur.
    if (reportedFailures.size() > kRemembered) {
        reportedFailures.clear();
        reportedFailures.insert(error);
    }
    tarnReportFailure(this, error);
}

// The pointer stays valid only until the next error or load failure replaces szError.
const char* TARN_Impl::System_GetErrorMessage() { return szError.c_str(); }

bool TARN_Impl::System_IsActive() { return bActive; }

// ShellExecuteA signals success with a result above 32. Smaller values are error codes, so the
// comparison gives the success flag.
bool TARN_Impl::System_Launch(const char* url) {
    if (!url) return false;
    HINSTANCE result = ShellExecuteA(pTarn->hwnd, nullptr, url, nullptr, nullptr, SW_SHOWMAXIMIZED);
    return (uintptr_t)result > 32;
}

// Order matters here: log, register the class, size and create the window, then timers, power
// status, input, graphics and sound. A graphics or sound failure goes through System_Shutdown,
// which destroys the window and unregisters the class again.
bool TARN_Impl::System_Initiate() {
    OSVERSIONINFOA os_ver;
    SYSTEMTIME tm;
    MEMORYSTATUS mem_st;
    WNDCLASSA winclass;
    int width, height;

    System_Log("TARN Started..\n");
    // The high byte and low byte print as major and minor in hex. For example, a version of 0x0102
    // logs "1.2".
    System_Log("TARN version: %X.%X", TARN_VERSION >> 8, TARN_VERSION & 0xFF);
    GetLocalTime(&tm);
    System_Log("Date: %02d.%02d.%d, %02d:%02d:%02d\n", tm.wDay, tm.wMonth, tm.wYear, tm.wHour,
               tm.wMinute, tm.wSecond);
    System_Log("Application: %s", szWinTitle.c_str());
    std::memset(&os_ver, 0, sizeof(os_ver));
    os_ver.dwOSVersionInfoSize = sizeof(os_ver);
    GetVersionExA(&os_ver);
    System_Log("OS: Windows %ld.%ld.%ld", (long)os_ver.dwMajorVersion, (long)os_ver.dwMinorVersion,
               (long)os_ver.dwBuildNumber);
    GlobalMemoryStatus(&mem_st);
    System_Log("Memory: %ldK total, %ldK free\n", (long)(mem_st.dwTotalPhys >> 10),
               (long)(mem_st.dwAvailPhys >> 10));

    // Register the window class.
    winclass.style = CS_DBLCLKS | CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    winclass.lpfnWndProc = WindowProc;
    winclass.cbClsExtra = 0;
    winclass.cbWndExtra = 0;
    winclass.hInstance = hInstance;
    winclass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    winclass.hbrBackground = nullptr;
    winclass.lpszMenuName = nullptr;
    winclass.lpszClassName = WINDOW_CLASS_NAME;
    if (szIcon)
        winclass.hIcon = LoadIconA(hInstance, szIcon);
    else
        winclass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    if (!RegisterClassA(&winclass)) {
        _PostError("Can't register window class");
        return false;
    }

    // The windowed and full-screen rectangles and styles.
    width = nScreenWidth + GetSystemMetrics(SM_CXFIXEDFRAME) * 2;
    height = nScreenHeight + GetSystemMetrics(SM_CYFIXEDFRAME) * 2 + GetSystemMetrics(SM_CYCAPTION);
    rectW.left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    rectW.top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    rectW.right = rectW.left + width;
    rectW.bottom = rectW.top + height;
    styleW = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;

    rectFS.left = 0;
    rectFS.top = 0;
    rectFS.right = nScreenWidth;
    rectFS.bottom = nScreenHeight;
    styleFS = WS_POPUP | WS_VISIBLE;

    // Inside a parent the window is a child at the parent's origin with the client size. It is
    // forced windowed, and the TARN_WINDOWED setter ignores later changes while a parent is set.
    if (hwndParent) {
        rectW.left = 0;
        rectW.top = 0;
        rectW.right = nScreenWidth;
        rectW.bottom = nScreenHeight;
        styleW = WS_CHILD | WS_VISIBLE;
        bWindowed = true;
    }

    // A windowed start uses rectW and styleW. A full-screen start creates a topmost popup of zero
    // size at the origin.
    if (bWindowed)
        hwnd = CreateWindowExA(0, WINDOW_CLASS_NAME, szWinTitle.c_str(), styleW, rectW.left, rectW.top,
                               rectW.right - rectW.left, rectW.bottom - rectW.top, hwndParent,
                               nullptr, hInstance, nullptr);
    else
        hwnd = CreateWindowExA(WS_EX_TOPMOST, WINDOW_CLASS_NAME, szWinTitle.c_str(), styleFS, 0, 0, 0, 0,
                               nullptr, nullptr, hInstance, nullptr);
    if (!hwnd) {
        _PostError("Can't create window");
        // The class stays registered no longer than the window it was for.
        UnregisterClassA(WINDOW_CLASS_NAME, hInstance);
        return false;
    }

    // The client area is painted black before the window is shown, and again after graphics and
    // sound start.
    _FillBlack();
    ShowWindow(hwnd, SW_SHOW);

    // The 1 ms timer resolution requested here is released by the timeEndPeriod call in
    // System_Shutdown.
    timeBeginPeriod(1);
    Random_Seed();
    hKrnl32 = LoadLibraryA("kernel32.dll");
    // GetSystemPowerStatus is looked up at run time. If the library or the function is missing,
    // the pointer stays null.
    if (hKrnl32) lpfnGetSystemPowerStatus = (void*)GetProcAddress(hKrnl32, "GetSystemPowerStatus");
    _ReadPowerStatus();
    _InputInit();

    if (!_GfxInit()) {
        System_Shutdown();
        return false;
    }
    if (!_SoundInit()) {
        System_Shutdown();
        return false;
    }

    _FillBlack();
    System_Log("Init done.\n");

    fTime = 0.0f;
    fDeltaTime = 0.0f;
    // The clocks restart at the end of start-up, so the first frame's delta does not include the
    // time spent initialising.
    t0 = t0fps = timeGetTime();
    dt = cfps = 0;
    nFPS = 0;

    // The system-wide keyboard hook has no equivalent here: Win+Tab is seen
    // through the window's own key messages instead.
    nLoopNesting = 0;
    return true;
}

// Teardown runs in a fixed order: the timer period, any open file search, the event queue, sound,
// then graphics. After those come kernel32, then the window and its class, so graphics is released
// while the window still exists.
void TARN_Impl::System_Shutdown() {
    System_Log("\nFinishing..");

    timeEndPeriod(1);
    if (hSearch) {
        FindClose(hSearch);
        hSearch = nullptr;
    }
    _ClearQueue();
    _SoundDone();
    _GfxDone();
    if (hKrnl32) {
        FreeLibrary(hKrnl32);
        hKrnl32 = nullptr;
        lpfnGetSystemPowerStatus = nullptr;
    }

    if (hwnd) {
        // Forgotten first: the window procedure posts the quit message only
        // for a window the player closed, not for one the engine takes down,
        // so a later start's frame loop does not end at once.
        HWND dead = hwnd;
        hwnd = nullptr;
        DestroyWindow(dead);
    }

    // hInstance comes from GetModuleHandleA in the constructor, so the class is unregistered on
    // every shutdown that reaches this point.
    if (hInstance) UnregisterClassA(WINDOW_CLASS_NAME, hInstance);

    System_Log("The End.");
}

// The black fill goes through BeginPaint and EndPaint on the whole client rectangle, which also
// validates that area.
void TARN_Impl::_FillBlack() {
    PAINTSTRUCT ps;
    RECT rc;
    HDC dc = BeginPaint(hwnd, &ps);
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EndPaint(hwnd, &ps);
}

// ---- States ----

void TARN_Impl::System_SetStateBool(tarnBoolState state, bool value) {
    switch (state) {
        case TARN_WINDOWED:
            // Ignored while VertArray is set or while the window has a parent.
            if (VertArray || hwndParent) break;
            if (pD3DDevice && bWindowed != value) {
                // A live switch needs both presentation setups to have a known back-buffer format;
                // otherwise the request is dropped.
                if (d3dppW.BackBufferFormat == D3DFMT_UNKNOWN ||
                    d3dppFS.BackBufferFormat == D3DFMT_UNKNOWN)
                    break;
                // The current windowed rectangle is saved before leaving windowed mode, so
                // switching back restores where the window was.
                if (bWindowed) GetWindowRect(hwnd, &rectW);
                bWindowed = value;
                d3dpp = bWindowed ? &d3dppW : &d3dppFS;
                // The colour depth follows the chosen back-buffer format: format ids below 4 count
                // as 16 bits, and all others as 32.
                nScreenBPP = _format_id(d3dpp->BackBufferFormat) < 4 ? 16 : 32;
                SetWindowLongA(hwnd, GWL_STYLE, bWindowed ? styleW : styleFS);
                _GfxRestore();
                _AdjustWindow();
            } else {
                // Without a device, or with no change, only the flag is stored, and it takes
                // effect when the window is created.
                bWindowed = value;
            }
            break;

        case TARN_ZBUFFER:
            // The depth buffer can only be chosen before the device exists; later calls are
            // ignored.
            if (!pD3DDevice) bZBuffer = value;
            break;

        case TARN_TEXTUREFILTER:
            bTextureFilter = value;
            if (pD3DDevice) {
                // Primitives already queued are drawn first, so they keep the filter they were
                // batched under.
                _render_batch();
                DWORD filter = bTextureFilter ? D3DTEXF_LINEAR : D3DTEXF_POINT;
                pD3DDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
                pD3DDevice->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
            }
            break;

        case TARN_USESOUND:
            if (bUseSound != value) {
                bUseSound = value;
                // Sound is started or stopped now only when the window exists. Before that, the
                // flag just decides what System_Initiate does.
                if (bUseSound && hwnd) _SoundInit();
                if (!bUseSound && hwnd) _SoundDone();
            }
            break;

        case TARN_DONTSUSPEND:
            bDontSuspend = value;
            break;

        case TARN_HIDEMOUSE:
            bHideMouse = value;
            break;

        case TARN_TEXTURECLAMP:
            if (bTextureClamp != value) {
                bTextureClamp = value;
                if (pD3DDevice) {
                    // The pending batch is flushed so that earlier primitives keep the old
                    // addressing mode.
                    _render_batch();
                    DWORD mode = bTextureClamp ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
                    pD3DDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, mode);
                    pD3DDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, mode);
                }
            }
            break;

        case TARN_FRAMESMOOTHING:
            bFrameSmoothing = value;
            // Turning smoothing off also drops any extra delay it had built up.
            if (!value) nExtraDelay = 0;
            break;

        default:
            break;
    }
}

void TARN_Impl::System_SetStateFunc(tarnFuncState state, tarnCallback value) {
    switch (state) {
        case TARN_FRAMEFUNC: procFrameFunc = value; break;
        case TARN_RENDERFUNC: procRenderFunc = value; break;
        case TARN_FOCUSLOSTFUNC: procFocusLostFunc = value; break;
        case TARN_FOCUSGAINFUNC: procFocusGainFunc = value; break;
        case TARN_GFXRESTOREFUNC: procGfxRestoreFunc = value; break;
        case TARN_EXITFUNC: procExitFunc = value; break;
        case TARN_MODECHANGEDFUNC: procModeChangedFunc = value; break;
        case TARN_MODECHANGINGFUNC: procModeChangingFunc = value; break;
        default: break;
    }
}

void TARN_Impl::System_SetStateHwnd(tarnHwndState state, HWND value) {
    switch (state) {
        case TARN_HWNDPARENT:
            // The parent can only be set before the window is created.
            if (!hwnd) hwndParent = value;
            break;
        default:
            break;
    }
}

void TARN_Impl::System_SetStateInt(tarnIntState state, int value) {
    switch (state) {
        case TARN_SCREENWIDTH:
            // The screen size and depth can only be changed before the device exists.
            if (!pD3DDevice) nScreenWidth = value;
            break;
        case TARN_SCREENHEIGHT:
            if (!pD3DDevice) nScreenHeight = value;
            break;
        case TARN_SCREENBPP:
            if (!pD3DDevice) nScreenBPP = value;
            break;
        case TARN_SAMPLERATE:
            // The sample rate is fixed once snd.hBass is set.
            if (!snd.hBass) nSampleRate = value;
            break;
        case TARN_FXVOLUME:
            // Each volume is stored and applied at once.
            nFXVolume = value;
            _SetFXVolume(nFXVolume);
            break;
        case TARN_MUSVOLUME:
            nMusVolume = value;
            _SetMusVolume(nMusVolume);
            break;
        case TARN_STREAMVOLUME:
            nStreamVolume = value;
            _SetStreamVolume(nStreamVolume);
            break;
        case TARN_FPS:
            // Ignored while VertArray is set.
            if (VertArray) break;
            if (pD3DDevice) {
                // The presentation parameters are rebuilt only when the new value's sign differs
                // from the current state's sign. It becomes a vsync swap when the value equals
                // TARNFPS_VSYNC, and immediate presentation otherwise.
                if ((nFPSState >= 0 && value < 0) || (nFPSState < 0 && value >= 0)) {
                    if (value == TARNFPS_VSYNC) {
                        d3dppW.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
                        d3dppFS.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
                    } else {
                        d3dppW.SwapEffect = D3DSWAPEFFECT_COPY;
                        d3dppFS.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
                    }
                    _GfxRestore();
                }
            }
            nFPSState = value;
            // A positive rate gives a fixed step in whole milliseconds: 60 gives 1000/60 = 16.
            // Zero or a negative value gives 0.
            nFixedDelta = value > 0 ? uint32_t(1000 / value) : 0;
            break;
        default:
            break;
    }
}

void TARN_Impl::System_SetStateString(tarnStringState state, const char* value) {
    switch (state) {
        case TARN_ICON:
            // A resource number is kept as it is; a name is copied.
            if (!value || IS_INTRESOURCE(value)) {
                szIcon = value;
            } else {
                szIconBuf = value;
                szIcon = szIconBuf.c_str();
            }
            // A running window gets the new icon at once through its class.
            if (pTarn->hwnd)
                SetClassLongPtrA(pTarn->hwnd, GCLP_HICON,
                                 (LONG_PTR)LoadIconA(pTarn->hInstance, szIcon));
            break;
        case TARN_TITLE:
            // A null title becomes an empty one.
            szWinTitle = value ? value : "";
            if (pTarn->hwnd) SetWindowTextA(pTarn->hwnd, szWinTitle.c_str());
            break;
        case TARN_INIFILE:
            // Resource_MakePath gives a path that fits a MAX_PATH field, or
            // none (a longer one is refused with a log row naming it).
            if (value)
                std::strcpy(szIniFile, Resource_MakePath(value));
            else
                szIniFile[0] = 0;
            break;
        case TARN_LOGFILE:
            if (value) {
                // The file is created or emptied once to prove it can be written. If that fails,
                // the name is cleared.
                std::strcpy(szLogFile, Resource_MakePath(value));
                if (!szLogFile[0]) break;
                HANDLE h = CreateFileA(szLogFile, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (h == INVALID_HANDLE_VALUE || !h)
                    szLogFile[0] = 0;
                else
                    CloseHandle(h);
            } else {
                szLogFile[0] = 0;
            }
            break;
        default:
            break;
    }
}

bool TARN_Impl::System_GetStateBool(tarnBoolState state) {
    switch (state) {
        case TARN_WINDOWED: return bWindowed;
        case TARN_ZBUFFER: return bZBuffer;
        case TARN_TEXTUREFILTER: return bTextureFilter;
        case TARN_USESOUND: return bUseSound;
        case TARN_DONTSUSPEND: return bDontSuspend;
        case TARN_HIDEMOUSE: return bHideMouse;
        case TARN_TEXTURECLAMP: return bTextureClamp;
        default: return false;
    }
}

tarnCallback TARN_Impl::System_GetStateFunc(tarnFuncState state) {
    switch (state) {
        case TARN_FRAMEFUNC: return procFrameFunc;
        case TARN_RENDERFUNC: return procRenderFunc;
        case TARN_FOCUSLOSTFUNC: return procFocusLostFunc;
        case TARN_FOCUSGAINFUNC: return procFocusGainFunc;
        // Only these five callbacks are returned here; every other state gives null.
        case TARN_EXITFUNC: return procExitFunc;
        default: return nullptr;
    }
}

HWND TARN_Impl::System_GetStateHwnd(tarnHwndState state) {
    switch (state) {
        case TARN_HWND: return hwnd;
        case TARN_HWNDPARENT: return hwndParent;
        default: return nullptr;
    }
}

int TARN_Impl::System_GetStateInt(tarnIntState state) {
    switch (state) {
        case TARN_SCREENWIDTH: return nScreenWidth;
        case TARN_SCREENHEIGHT: return nScreenHeight;
        case TARN_SCREENBPP: return nScreenBPP;
        case TARN_SAMPLERATE: return nSampleRate;
        case TARN_FXVOLUME: return nFXVolume;
        case TARN_MUSVOLUME: return nMusVolume;
        case TARN_STREAMVOLUME: return nStreamVolume;
        case TARN_FPS: return nFPSState;
        case TARN_POWERSTATUS: return nPowerStatus;
        default: return 0;
    }
}

const char* TARN_Impl::System_GetStateString(tarnStringState state) {
    switch (state) {
        // This may be a numeric resource id rather than text, exactly as it was set.
        case TARN_ICON: return szIcon;
        case TARN_TITLE: return szWinTitle.c_str();
        // Empty file names are returned as null.
        case TARN_INIFILE: return szIniFile[0] ? szIniFile : nullptr;
        case TARN_LOGFILE: return szLogFile[0] ? szLogFile : nullptr;
        default: return nullptr;
    }
}
