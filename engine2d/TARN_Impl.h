// The one engine object behind the TARN interface.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <windows.h>
#include <d3d8.h>
#include <d3dx8.h>

#include "engine2d/TARN.h"
#include "engine2d/TARN_Sound.h"

// Vertex format of tarnVertex: position, diffuse colour, two 2-D texture sets.
#define D3DFVF_TARNVERTEX (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2)
#define VERTEX_BUFFER_SIZE 4000

// A texture made by Texture_Load, with the image file's own size.
struct tarnTextureRecord {
    HTEXTURE tex;
    int width;
    int height;
    tarnTextureRecord* next;
};

// A render target; the target handle names one of these.
struct tarnRenderTarget {
    int width;
    int height;
    HTEXTURE tex;                 // stays the same handle across device resets
    bool zbuffer;                 // made with a depth buffer
    IDirect3DSurface8* pDepth;    // null without a depth buffer (and while the device resets)
    tarnRenderTarget* next;
};

// An attached ZIP pack.
struct tarnPackRecord {
    char filename[MAX_PATH];  // absolute, upper-cased: the key for comparisons
    char path[MAX_PATH];      // absolute, as made: what is opened
    char password[64];
    tarnPackRecord* next;
};

struct tarnInputEventList {
    tarnInputEvent event;
    tarnInputEventList* next;
};

// 32-bit handles for the device's objects: the interface hands out numbers,
// never pointers, so the handles fit their 32-bit fields on every platform.
template <class T>
class tarnHandleTable {
public:
    uint32_t Add(T* p) {
        do {
            if (++last_ == 0) last_ = 1;
        } while (map_.count(last_));
        map_[last_] = p;
        return last_;
    }
    T* Get(uint32_t h) const {
        auto it = map_.find(h);
        return it == map_.end() ? nullptr : it->second;
    }
    void Set(uint32_t h, T* p) { map_[h] = p; }
    T* Remove(uint32_t h) {
        auto it = map_.find(h);
        if (it == map_.end()) return nullptr;
        T* p = it->second;
        map_.erase(it);
        return p;
    }
    size_t Size() const { return map_.size(); }
    void Clear() { map_.clear(); }

private:
    std::unordered_map<uint32_t, T*> map_;
    uint32_t last_ = 0;
};

class TARN_Impl final : public TARN {
public:
    void Release() override;

    bool System_Initiate() override;
    void System_Shutdown() override;
    bool System_Start() override;
    const char* System_GetErrorMessage() override;
    void System_Log(const char* format, ...) override;
    bool System_Launch(const char* url) override;
    void System_Snapshot(const char* filename = nullptr) override;
    bool System_IsActive() override;

    void System_SetStateBool(tarnBoolState state, bool value) override;
    void System_SetStateFunc(tarnFuncState state, tarnCallback value) override;
    void System_SetStateHwnd(tarnHwndState state, HWND value) override;
    void System_SetStateInt(tarnIntState state, int value) override;
    void System_SetStateString(tarnStringState state, const char* value) override;
    bool System_GetStateBool(tarnBoolState state) override;
    tarnCallback System_GetStateFunc(tarnFuncState state) override;
    HWND System_GetStateHwnd(tarnHwndState state) override;
    int System_GetStateInt(tarnIntState state) override;
    const char* System_GetStateString(tarnStringState state) override;

    void* Resource_Load(const char* filename, uint32_t* size = nullptr) override;
    void Resource_Free(void* res) override;
    bool Resource_AttachPack(const char* filename, const char* password = nullptr) override;
    void Resource_RemovePack(const char* filename) override;
    void Resource_RemoveAllPacks() override;
    char* Resource_MakePath(const char* filename = nullptr) override;
    char* Resource_EnumFiles(const char* wildcard = nullptr) override;
    char* Resource_EnumFolders(const char* wildcard = nullptr) override;

    void Ini_SetInt(const char* section, const char* name, int value) override;
    int Ini_GetInt(const char* section, const char* name, int def_val) override;
    void Ini_SetFloat(const char* section, const char* name, float value) override;
    float Ini_GetFloat(const char* section, const char* name, float def_val) override;
    void Ini_SetString(const char* section, const char* name, const char* value) override;
    char* Ini_GetString(const char* section, const char* name, const char* def_val) override;

    void Random_Seed(int seed = 0) override;
    int Random_Int(int min, int max) override;
    float Random_Float(float min, float max) override;

    float Timer_GetTime() override;
    float Timer_GetDelta() override;
    int Timer_GetFPS() override;

    HEFFECT Effect_Load(const char* filename, uint32_t size = 0) override;
    void Effect_Free(HEFFECT eff) override;
    HCHANNEL Effect_Play(HEFFECT eff) override;
    HCHANNEL Effect_PlayEx(HEFFECT eff, int volume = 100, int pan = 0, float pitch = 1.0f,
                           bool loop = false) override;

    HMUSIC Music_Load(const char* filename, uint32_t size = 0) override;
    void Music_Free(HMUSIC mus) override;
    HCHANNEL Music_Play(HMUSIC mus, bool loop, int volume = 100, int order = -1,
                        int row = -1) override;
    void Music_SetAmplification(HMUSIC music, int ampl) override;
    int Music_GetAmplification(HMUSIC music) override;
    int Music_GetLength(HMUSIC music) override;
    void Music_SetPos(HMUSIC music, int order, int row) override;
    bool Music_GetPos(HMUSIC music, int* order, int* row) override;
    void Music_SetInstrVolume(HMUSIC music, int instr, int volume) override;
    int Music_GetInstrVolume(HMUSIC music, int instr) override;
    void Music_SetChannelVolume(HMUSIC music, int channel, int volume) override;
    int Music_GetChannelVolume(HMUSIC music, int channel) override;

    HSTREAM Stream_Load(const char* filename, uint32_t size = 0) override;
    void Stream_Free(HSTREAM stream) override;
    HCHANNEL Stream_Play(HSTREAM stream, bool loop, int volume = 100) override;

    void Channel_SetPanning(HCHANNEL chn, int pan) override;
    void Channel_SetVolume(HCHANNEL chn, int volume) override;
    void Channel_SetPitch(HCHANNEL chn, float pitch) override;
    void Channel_Pause(HCHANNEL chn) override;
    void Channel_Resume(HCHANNEL chn) override;
    void Channel_Stop(HCHANNEL chn) override;
    void Channel_PauseAll() override;
    void Channel_ResumeAll() override;
    void Channel_StopAll() override;
    bool Channel_IsPlaying(HCHANNEL chn) override;
    float Channel_GetLength(HCHANNEL chn) override;
    float Channel_GetPos(HCHANNEL chn) override;
    void Channel_SetPos(HCHANNEL chn, float seconds) override;
    void Channel_SlideTo(HCHANNEL channel, float time, int volume, int pan = -101,
                         float pitch = -1) override;
    bool Channel_IsSliding(HCHANNEL channel) override;

    void Input_GetMousePos(float* x, float* y) override;
    void Input_SetMousePos(float x, float y) override;
    int Input_GetMouseWheel() override;
    bool Input_IsMouseOver() override;
    bool Input_KeyDown(int key) override;
    bool Input_KeyUp(int key) override;
    bool Input_GetKeyState(int key) override;
    const char* Input_GetKeyName(int key) override;
    int Input_GetKey() override;
    int Input_GetChar() override;
    bool Input_GetEvent(tarnInputEvent* event) override;
    // Whether the key is held as a poll once per frame sees it: like
    // Input_GetKeyState, except that every press shows as held and every
    // release as up for at least one frame, also those that came and went
    // between two frames (a quick click, a short tap).
    bool Input_GetFrameKeyState(int key) const;
    // Every character typed since the last frame ended, in order: the
    // characters of the key-down events, 0 left out. Input_GetChar is the last.
    const std::vector<int>& Input_GetTypedChars() const;
    // The keyboard taken by a reader of the event queue (the developer
    // console) while `taken` says so: the polls above then see no key but
    // the mouse buttons, and no key or character of the frame, and a key
    // that went down meanwhile stays unseen by them until it is released,
    // also once the keyboard is given back. The events stay in the queue for
    // that reader. Null: never taken.
    void Input_SetKeyboardTaker(tarnCallback taken) { procKeyboardTaken = taken; }
    bool Input_IsKeyboardTaken() const { return procKeyboardTaken && procKeyboardTaken(); }
    // The key went down this frame, or is held now, as the keyboard gives it,
    // also while it is taken: for the program's own keys (the console's
    // toggle, Alt+Enter), which reach it whoever has the keyboard.
    bool Input_RawKeyDown(int key) const;
    bool Input_RawKeyState(int key) const;

    bool Gfx_BeginScene(HTARGET target = 0) override;
    void Gfx_EndScene() override;
    void Gfx_Clear(uint32_t color) override;
    void Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color = 0xFFFFFFFF,
                        float z = 0.5f) override;
    void Gfx_RenderTriple(const tarnTriple* triple) override;
    void Gfx_RenderQuad(const tarnQuad* quad) override;
    tarnVertex* Gfx_StartBatch(int prim_type, HTEXTURE tex, HTEXTURE tex2, int blend,
                               int* max_prim) override;
    void Gfx_FinishBatch(int nprim) override;
    void Gfx_SetClipping(int x = 0, int y = 0, int w = 0, int h = 0) override;
    void Gfx_SetTransform(float x = 0, float y = 0, float dx = 0, float dy = 0, float rot = 0,
                          float hscale = 0, float vscale = 0) override;

    HTARGET Target_Create(int width, int height, bool zbuffer) override;
    void Target_Free(HTARGET target) override;
    HTEXTURE Target_GetTexture(HTARGET target) override;

    HTEXTURE Texture_Create(int width, int height) override;
    HTEXTURE Texture_Load(const char* filename, uint32_t size = 0, bool bMipmap = false) override;
    void Texture_Free(HTEXTURE tex) override;
    int Texture_GetWidth(HTEXTURE tex, bool bOriginal = false) override;
    int Texture_GetHeight(HTEXTURE tex, bool bOriginal = false) override;
    uint32_t* Texture_Lock(HTEXTURE tex, bool bReadOnly = true, int left = 0, int top = 0,
                           int width = 0, int height = 0) override;
    void Texture_Unlock(HTEXTURE tex) override;

    bool System_SwitchDisplayMode() override;

    // Slot 105, beyond the interface: the system cursor shown over the window.
    virtual void Input_SetCursor(HCURSOR cursor);

    // The frame-time smoother: holds frames back so that their spacing stays
    // steady when their cost varies.
    class FrameTimeSmoother {
    public:
        explicit FrameTimeSmoother(float average = 0.0f) : average_(average) {}
        // cost: the frame's own time in ms; result: extra delay in ms.
        int Update(uint32_t costMs, int fixedDelta);
        float Average() const { return average_; }

    private:
        float average_ = 0.0f;
    };

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

    static TARN_Impl* _Interface_Get();

    // ---- Everything below is the engine's own state. ----
    HINSTANCE hInstance;
    HWND hwnd;
    bool bActive;
    std::string szError;      // the last error, whole: it may name a long path
    char szAppPath[MAX_PATH];
    std::string szIniString;  // what Ini_GetString returned last, whole

    tarnCallback procFrameFunc;
    tarnCallback procRenderFunc;
    tarnCallback procFocusLostFunc;
    tarnCallback procFocusGainFunc;
    tarnCallback procGfxRestoreFunc;
    tarnCallback procExitFunc;
    tarnCallback procModeChangedFunc;
    tarnCallback procModeChangingFunc;

    // The icon name as handed out again: null, a resource number, or szIconBuf,
    // which holds a copy of the caller's text so it need not outlive the call.
    const char* szIcon;
    std::string szIconBuf;
    std::string szWinTitle;
    int nScreenWidth;
    int nScreenHeight;
    int nScreenBPP;
    bool bWindowed;
    bool bZBuffer;
    bool bTextureFilter;
    char szIniFile[MAX_PATH];
    std::string sIniWriteFailed;  // the settings file whose failed write was said
    char szLogFile[MAX_PATH];
    bool bUseSound;
    int nSampleRate;
    int nFXVolume;
    int nMusVolume;
    int nStreamVolume;
    int nFPSState;
    bool bHideMouse;
    bool bDontSuspend;
    HWND hwndParent;
    HCURSOR hCursor;
    std::mutex resourceMutex;
    bool bTextureClamp;

    int nPowerStatus;
    HMODULE hKrnl32;
    void* lpfnGetSystemPowerStatus;

    // Rendering.
    D3DPRESENT_PARAMETERS* d3dpp;
    D3DPRESENT_PARAMETERS d3dppW;
    RECT rectW;
    LONG styleW;
    D3DPRESENT_PARAMETERS d3dppFS;
    RECT rectFS;
    LONG styleFS;
    IDirect3D8* pD3D;
    IDirect3DDevice8* pD3DDevice;
    IDirect3DVertexBuffer8* pVB;
    IDirect3DIndexBuffer8* pIB;
    IDirect3DSurface8* pScreenSurf;
    IDirect3DSurface8* pScreenDepth;
    tarnRenderTarget* pTargets;
    tarnRenderTarget* pCurTarget;
    D3DXMATRIX matView;
    D3DXMATRIX matProj;
    tarnTextureRecord* textures;
    tarnVertex* VertArray;
    int nPrim;
    int CurPrimType;
    int CurBlendMode;
    HTEXTURE CurTexture;
    HTEXTURE CurTexture2;
    D3DXMATRIX matTex1;  // the stage-1 texture matrix in force
    bool bTex1MatrixSet;
    bool bClipEmpty;     // the clip rectangle was cut to nothing: drawing is dropped
    tarnHandleTable<IDirect3DTexture8> texHandles;
    tarnHandleTable<tarnRenderTarget> targetHandles;

    // Sound.
    tarnSoundMembers snd;

    // Input.
    int VKey;
    int Char;
    int Zpos;
    float Xpos;
    float Ypos;
    bool bMouseOver;
    bool bCaptured;
    unsigned char keyz[256];
    // Each key as the frame that ended last left it for Input_GetFrameKeyState,
    // so that a press or release that came and went between two frames still
    // shows for a frame.
    struct KeyFrame {
        bool seenHeld;   // the polls of that frame saw it held
        bool heldAtEnd;  // it was held when that frame ended
        bool pressOwed;  // a press the polls have not seen yet: they saw the release before it
    };
    KeyFrame keyFrames[256];
    std::vector<int> typedChars;  // the characters of this frame's key-down events
    tarnCallback procKeyboardTaken;  // see Input_SetKeyboardTaker
    // Keys that went down while the keyboard was taken, unseen by the polls
    // until a frame ends with them up.
    bool keyTaken[256];
    // The Enter held now went down with Alt: the display switch's, whose
    // repeats are nobody's Enter either, until it is let go.
    bool bSwitchEnterHeld;
    tarnInputEventList* queue;
    tarnInputEventList* queueTail;  // the newest event, for appending in constant time
    // What the pointer did since the frame began (see _InputWaitsForNextFrame).
    bool bMovedThisFrame;    // a move took it to another place
    bool bPressedThisFrame;  // a button went down

    // Resources.
    char szTmpFilename[MAX_PATH];
    tarnPackRecord* res;
    HANDLE hSearch;
    WIN32_FIND_DATAA SearchData;

    // Timer.
    float fTime;
    float fDeltaTime;
    uint32_t nFixedDelta;
    int nFPS;
    uint32_t t0;
    uint32_t t0fps;
    uint32_t dt;
    int cfps;
    bool bFrameSmoothing;
    int nExtraDelay;
    int nLoopNesting;
    FrameTimeSmoother* pSmoother;

    // Display switching.
    bool bWinTab;
    float fDeferredSwitchTime;

    // ---- Internal operations. ----
    TARN_Impl();
    ~TARN_Impl();

    void _PostError(const char* error);
    // A file that cannot be loaded: posted as an error and reported as a
    // loader's failure (tarnFailure.h), but only the first time this text
    // comes, so a file asked for again and again fills no log.
    void _PostLoadFailure(const std::string& error);
    std::unordered_set<std::string> reportedFailures;
    void _FillBlack();
    void _FocusChange(bool bAct);
    // The cursor for a hit-test result (WM_NCHITTEST) over the window, and
    // the same for where the pointer now rests, when it is over the window.
    void _SetCursorFor(LRESULT hit);
    void _RefreshCursor();
    void _PlaceWindow();
    void _ReadPowerStatus();
    void _WinTabKey();

    bool _GfxInit();
    void _GfxDone();
    bool _GfxRestore();
    void _ReleaseBuffers();
    void _AdjustWindow();
    void _Resize(int width, int height);
    bool _init_lost();
    void _render_batch(bool bEndScene = false);
    int _format_id(D3DFORMAT fmt);
    void _SetBlendMode(int blend);
    void _SetProjectionMatrix(int width, int height);
    void _SetTexture1Matrix(const D3DXMATRIX& m);
    IDirect3DTexture8* _Tex(HTEXTURE tex) const { return texHandles.Get(tex); }
    // The image's own size (original) or the size of the texture's level 0.
    int _TexSize(HTEXTURE tex, bool bOriginal, bool bHeight);

    bool _SoundInit();
    void _SoundDone();
    void _SetMusVolume(int vol);
    void _SetStreamVolume(int vol);
    void _SetFXVolume(int vol);

    void _InputInit();
    void _UpdateMouse();
    // chr: the event's character, or -1 to take the one the key produces.
    void _BuildEvent(int type, int key, int scan, int flags, int x, int y, int chr = -1);
    // The end of a frame, or of the frame loop. bFrameRan: a frame ran on
    // this input; false when the loop ends on a frame callback that asked to
    // stop after the last frame was cleared, so that a press or release the
    // keys have still to show stays for the next frame that runs.
    void _ClearQueue(bool bFrameRan = true);
    // Whether the frame loop leaves the message, and all after it, for the
    // next frame, so that each frame judges its presses at one place, the one
    // their own messages give: a press after the pointer went elsewhere in
    // this frame waits, so that the frame shows the move (and what the
    // scene's hover does with it) first; so does a move elsewhere after a
    // press. A press at a place the pointer was never reported at first moves
    // the pointer there, then waits.
    bool _InputWaitsForNextFrame(const MSG& msg);
    // What Input_GetFrameKeyState answers for a valid key in this frame;
    // *owed (when given) tells whether a press remains to be shown in the next.
    bool _KeyHeldThisFrame(int key, bool* owed = nullptr) const;
    // Whether the polls see no state of the key: a key of the keyboard while
    // it is taken, or one that went down while it was.
    bool _KeyHidden(int key) const;

    bool _IniRead(const char* section, const char* name, char* buf);
    void _IniWrite(const char* section, const char* name, const char* value);

    // The next match of the file search started with the wildcard (or of the
    // open one without it): files, or folders other than "." and "..".
    char* _EnumNext(const char* wildcard, bool bFolders);

    // Reads a pack entry; false when the pack does not hold the name.
    // On a match, *found is set and the result tells whether it was read whole.
    bool _LoadFromPack(const tarnPackRecord* pack, const char* upperName, void** data,
                       uint32_t* size, bool* found);
};

// The process-wide engine object (null until created) and its reference count.
extern TARN_Impl* pTarn;
extern int32_t nTarnRef;

// The key-name table: one text per virtual-key code, "?" for unnamed ones.
const char* tarnKeyName(int key);

// The random generator's process-wide seed and its draws.
namespace tarnRandom {
void Seed(uint32_t seed);
uint32_t State();
int Int(int min, int max);
float Float(float min, float max);
}  // namespace tarnRandom
