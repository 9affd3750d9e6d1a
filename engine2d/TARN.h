// The 2D engine interface: one system object that owns the window, the frame
// loop, drawing, textures, input, the ini and log files, resource loading and
// the optional run-time loaded sound library. Everything above the engine layer
// reaches it through tarnCreate() and gives its reference back with Release().
#pragma once

#include <cstdint>

#include <windows.h>

#define TARN_VERSION 0x180

// 32-bit handles; 0 means none.
typedef uint32_t HTEXTURE;
typedef uint32_t HTARGET;
typedef uint32_t HEFFECT;
typedef uint32_t HMUSIC;
typedef uint32_t HSTREAM;
typedef uint32_t HCHANNEL;

// Every callback state holds one of these; null means none.
typedef bool (*tarnCallback)();

// The five state enumerations share one number space.
enum tarnBoolState {
    TARN_WINDOWED = 1,
    TARN_ZBUFFER = 2,
    TARN_TEXTUREFILTER = 3,
    TARN_USESOUND = 4,
    TARN_DONTSUSPEND = 5,
    TARN_HIDEMOUSE = 6,
    TARN_SHOWSPLASH = 7,
    TARN_TEXTURECLAMP = 51,
    TARN_FRAMESMOOTHING = 52,
};

enum tarnFuncState {
    TARN_FRAMEFUNC = 8,
    TARN_RENDERFUNC = 9,
    TARN_FOCUSLOSTFUNC = 10,
    TARN_FOCUSGAINFUNC = 11,
    TARN_GFXRESTOREFUNC = 12,
    TARN_EXITFUNC = 13,
    TARN_MODECHANGEDFUNC = 14,
    TARN_MODECHANGINGFUNC = 53,
};

enum tarnHwndState {
    TARN_HWND = 15,
    TARN_HWNDPARENT = 16,
};

enum tarnIntState {
    TARN_SCREENWIDTH = 17,
    TARN_SCREENHEIGHT = 18,
    TARN_SCREENBPP = 19,
    TARN_SAMPLERATE = 20,
    TARN_FXVOLUME = 21,
    TARN_MUSVOLUME = 22,
    TARN_STREAMVOLUME = 23,
    TARN_FPS = 24,
    TARN_POWERSTATUS = 25,
};

enum tarnStringState {
    TARN_ICON = 26,
    TARN_TITLE = 27,
    TARN_INIFILE = 28,
    TARN_LOGFILE = 29,
};

// TARN_FPS values besides a positive cap.
#define TARNFPS_UNLIMITED 0
#define TARNFPS_VSYNC -1

// TARN_POWERSTATUS values besides a battery percentage.
#define TARNPWR_AC -1
#define TARNPWR_UNSUPPORTED -2

// Blend mode bits. Without TARN_BLEND_EXPLICIT: bit 0x1 adds the texture
// colour to the vertex colour (else multiplies), 0x2 blends with inverse
// source alpha (else adds), 0x4 writes depth.
#define TARN_BLEND_COLORMUL 0x0
#define TARN_BLEND_COLORADD 0x1
#define TARN_BLEND_ALPHAADD 0x0
#define TARN_BLEND_ALPHABLEND 0x2
#define TARN_BLEND_NOZWRITE 0x0
#define TARN_BLEND_ZWRITE 0x4
#define TARN_BLEND_DEFAULT (TARN_BLEND_COLORMUL | TARN_BLEND_ALPHABLEND | TARN_BLEND_NOZWRITE)
// With TARN_BLEND_EXPLICIT the first set bit of each group picks the factor.
#define TARN_BLEND_EXPLICIT 0x8
#define TARN_BLEND_SRC_ZERO 0x10
#define TARN_BLEND_SRC_ONE 0x20
#define TARN_BLEND_SRC_SRCCOLOR 0x40
#define TARN_BLEND_SRC_INVSRCCOLOR 0x80
#define TARN_BLEND_SRC_SRCALPHA 0x100  // the default when no source bit is set
#define TARN_BLEND_SRC_INVSRCALPHA 0x200
#define TARN_BLEND_SRC_DESTALPHA 0x400
#define TARN_BLEND_SRC_INVDESTALPHA 0x800
#define TARN_BLEND_SRC_DESTCOLOR 0x1000
#define TARN_BLEND_SRC_INVDESTCOLOR 0x2000
#define TARN_BLEND_DST_ZERO 0x4000
#define TARN_BLEND_DST_ONE 0x8000
#define TARN_BLEND_DST_SRCCOLOR 0x10000
#define TARN_BLEND_DST_INVSRCCOLOR 0x20000
#define TARN_BLEND_DST_SRCALPHA 0x40000
#define TARN_BLEND_DST_INVSRCALPHA 0x80000  // the default when no destination bit is set
#define TARN_BLEND_DST_DESTALPHA 0x100000
#define TARN_BLEND_DST_INVDESTALPHA 0x200000
#define TARN_BLEND_DST_DESTCOLOR 0x400000
#define TARN_BLEND_DST_INVDESTCOLOR 0x800000

// Primitive types of Gfx_StartBatch (vertices per primitive).
#define TARNPRIM_LINES 2
#define TARNPRIM_TRIPLES 3
#define TARNPRIM_QUADS 4

// One vertex: 32 bytes.
struct tarnVertex {
    float x, y;      // screen position
    float z;         // depth, 0..1
    uint32_t col;    // ARGB colour
    float tx, ty;    // stage-0 texture coordinates
    float tx2, ty2;  // stage-1 texture coordinates
};

// A textured quad: 160 bytes. Vertices run top-left, top-right, bottom-right,
// bottom-left.
struct tarnQuad {
    tarnVertex v[4];
    HTEXTURE tex;
    int blend;
    HTEXTURE tex2;         // second (mask) texture on stage 1, 0 for none
    int blend2;            // carried along, not read when drawing
    float tex2OffsetX, tex2OffsetY;
    float tex2ScaleX, tex2ScaleY;
};

// A textured triangle: 104 bytes.
struct tarnTriple {
    tarnVertex v[3];
    HTEXTURE tex;
    int blend;
};

// Input event types.
#define TARNINPUT_KEYDOWN 1
#define TARNINPUT_KEYUP 2
#define TARNINPUT_MBUTTONDOWN 3
#define TARNINPUT_MBUTTONUP 4
#define TARNINPUT_MOUSEMOVE 5
#define TARNINPUT_MOUSEWHEEL 6

// Input event flags.
#define TARNINPUT_SHIFT 0x01
#define TARNINPUT_CTRL 0x02
#define TARNINPUT_ALT 0x04
#define TARNINPUT_CAPSLOCK 0x08
#define TARNINPUT_SCROLLLOCK 0x10
#define TARNINPUT_NUMLOCK 0x20
#define TARNINPUT_REPEAT 0x40

// Mouse buttons in key fields and key queries (the virtual-key codes).
#define TARNK_LBUTTON 0x01
#define TARNK_RBUTTON 0x02
#define TARNK_MBUTTON 0x04

// A queued input event: seven 32-bit fields.
struct tarnInputEvent {
    int type;   // TARNINPUT_KEYDOWN .. TARNINPUT_MOUSEWHEEL
    int key;    // virtual-key code or mouse button; 0 for move and wheel
    int flags;  // TARNINPUT_SHIFT ..
    int chr;    // character the key produces, 0 when none
    int wheel;  // wheel steps, wheel events only
    float x;    // cursor position in client coordinates
    float y;
};

// The engine interface. The order of the operations is the interface's slot
// order and is kept as it is.
class TARN {
public:
    virtual void Release() = 0;

    virtual bool System_Initiate() = 0;
    virtual void System_Shutdown() = 0;
    virtual bool System_Start() = 0;
    virtual const char* System_GetErrorMessage() = 0;
    virtual void System_Log(const char* format, ...) = 0;
    virtual bool System_Launch(const char* url) = 0;
    virtual void System_Snapshot(const char* filename = nullptr) = 0;
    virtual bool System_IsActive() = 0;

    virtual void System_SetStateBool(tarnBoolState state, bool value) = 0;
    virtual void System_SetStateFunc(tarnFuncState state, tarnCallback value) = 0;
    virtual void System_SetStateHwnd(tarnHwndState state, HWND value) = 0;
    virtual void System_SetStateInt(tarnIntState state, int value) = 0;
    virtual void System_SetStateString(tarnStringState state, const char* value) = 0;
    virtual bool System_GetStateBool(tarnBoolState state) = 0;
    virtual tarnCallback System_GetStateFunc(tarnFuncState state) = 0;
    virtual HWND System_GetStateHwnd(tarnHwndState state) = 0;
    virtual int System_GetStateInt(tarnIntState state) = 0;
    virtual const char* System_GetStateString(tarnStringState state) = 0;

    // Buffers are allocated with malloc and given back with Resource_Free.
    virtual void* Resource_Load(const char* filename, uint32_t* size = nullptr) = 0;
    virtual void Resource_Free(void* res) = 0;
    virtual bool Resource_AttachPack(const char* filename, const char* password = nullptr) = 0;
    virtual void Resource_RemovePack(const char* filename) = 0;
    virtual void Resource_RemoveAllPacks() = 0;
    virtual char* Resource_MakePath(const char* filename = nullptr) = 0;
    virtual char* Resource_EnumFiles(const char* wildcard = nullptr) = 0;
    virtual char* Resource_EnumFolders(const char* wildcard = nullptr) = 0;

    virtual void Ini_SetInt(const char* section, const char* name, int value) = 0;
    virtual int Ini_GetInt(const char* section, const char* name, int def_val) = 0;
    virtual void Ini_SetFloat(const char* section, const char* name, float value) = 0;
    virtual float Ini_GetFloat(const char* section, const char* name, float def_val) = 0;
    virtual void Ini_SetString(const char* section, const char* name, const char* value) = 0;
    virtual char* Ini_GetString(const char* section, const char* name, const char* def_val) = 0;

    virtual void Random_Seed(int seed = 0) = 0;
    virtual int Random_Int(int min, int max) = 0;
    virtual float Random_Float(float min, float max) = 0;

    virtual float Timer_GetTime() = 0;
    virtual float Timer_GetDelta() = 0;
    virtual int Timer_GetFPS() = 0;

    // A size of 0 means filename names a file; otherwise it points at a
    // memory block of that many bytes.
    virtual HEFFECT Effect_Load(const char* filename, uint32_t size = 0) = 0;
    virtual void Effect_Free(HEFFECT eff) = 0;
    virtual HCHANNEL Effect_Play(HEFFECT eff) = 0;
    virtual HCHANNEL Effect_PlayEx(HEFFECT eff, int volume = 100, int pan = 0, float pitch = 1.0f,
                                   bool loop = false) = 0;

    virtual HMUSIC Music_Load(const char* filename, uint32_t size = 0) = 0;
    virtual void Music_Free(HMUSIC mus) = 0;
    virtual HCHANNEL Music_Play(HMUSIC mus, bool loop, int volume = 100, int order = -1,
                                int row = -1) = 0;
    virtual void Music_SetAmplification(HMUSIC music, int ampl) = 0;
    virtual int Music_GetAmplification(HMUSIC music) = 0;
    virtual int Music_GetLength(HMUSIC music) = 0;
    virtual void Music_SetPos(HMUSIC music, int order, int row) = 0;
    virtual bool Music_GetPos(HMUSIC music, int* order, int* row) = 0;
    virtual void Music_SetInstrVolume(HMUSIC music, int instr, int volume) = 0;
    virtual int Music_GetInstrVolume(HMUSIC music, int instr) = 0;
    virtual void Music_SetChannelVolume(HMUSIC music, int channel, int volume) = 0;
    virtual int Music_GetChannelVolume(HMUSIC music, int channel) = 0;

    virtual HSTREAM Stream_Load(const char* filename, uint32_t size = 0) = 0;
    virtual void Stream_Free(HSTREAM stream) = 0;
    virtual HCHANNEL Stream_Play(HSTREAM stream, bool loop, int volume = 100) = 0;

    virtual void Channel_SetPanning(HCHANNEL chn, int pan) = 0;
    virtual void Channel_SetVolume(HCHANNEL chn, int volume) = 0;
    virtual void Channel_SetPitch(HCHANNEL chn, float pitch) = 0;
    virtual void Channel_Pause(HCHANNEL chn) = 0;
    virtual void Channel_Resume(HCHANNEL chn) = 0;
    virtual void Channel_Stop(HCHANNEL chn) = 0;
    virtual void Channel_PauseAll() = 0;
    virtual void Channel_ResumeAll() = 0;
    virtual void Channel_StopAll() = 0;
    virtual bool Channel_IsPlaying(HCHANNEL chn) = 0;
    virtual float Channel_GetLength(HCHANNEL chn) = 0;
    virtual float Channel_GetPos(HCHANNEL chn) = 0;
    virtual void Channel_SetPos(HCHANNEL chn, float seconds) = 0;
    virtual void Channel_SlideTo(HCHANNEL channel, float time, int volume, int pan = -101,
                                 float pitch = -1) = 0;
    virtual bool Channel_IsSliding(HCHANNEL channel) = 0;

    virtual void Input_GetMousePos(float* x, float* y) = 0;
    virtual void Input_SetMousePos(float x, float y) = 0;
    virtual int Input_GetMouseWheel() = 0;
    virtual bool Input_IsMouseOver() = 0;
    virtual bool Input_KeyDown(int key) = 0;
    virtual bool Input_KeyUp(int key) = 0;
    virtual bool Input_GetKeyState(int key) = 0;
    virtual const char* Input_GetKeyName(int key) = 0;
    virtual int Input_GetKey() = 0;
    virtual int Input_GetChar() = 0;
    virtual bool Input_GetEvent(tarnInputEvent* event) = 0;

    virtual bool Gfx_BeginScene(HTARGET target = 0) = 0;
    virtual void Gfx_EndScene() = 0;
    virtual void Gfx_Clear(uint32_t color) = 0;
    virtual void Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color = 0xFFFFFFFF,
                                float z = 0.5f) = 0;
    virtual void Gfx_RenderTriple(const tarnTriple* triple) = 0;
    virtual void Gfx_RenderQuad(const tarnQuad* quad) = 0;
    virtual tarnVertex* Gfx_StartBatch(int prim_type, HTEXTURE tex, HTEXTURE tex2, int blend,
                                       int* max_prim) = 0;
    virtual void Gfx_FinishBatch(int nprim) = 0;
    virtual void Gfx_SetClipping(int x = 0, int y = 0, int w = 0, int h = 0) = 0;
    virtual void Gfx_SetTransform(float x = 0, float y = 0, float dx = 0, float dy = 0,
                                  float rot = 0, float hscale = 0, float vscale = 0) = 0;

    virtual HTARGET Target_Create(int width, int height, bool zbuffer) = 0;
    virtual void Target_Free(HTARGET target) = 0;
    virtual HTEXTURE Target_GetTexture(HTARGET target) = 0;

    virtual HTEXTURE Texture_Create(int width, int height) = 0;
    virtual HTEXTURE Texture_Load(const char* filename, uint32_t size = 0, bool bMipmap = false) = 0;
    virtual void Texture_Free(HTEXTURE tex) = 0;
    virtual int Texture_GetWidth(HTEXTURE tex, bool bOriginal = false) = 0;
    virtual int Texture_GetHeight(HTEXTURE tex, bool bOriginal = false) = 0;
    // Pixels are 32-bit ARGB; rows are the texture's width apart.
    virtual uint32_t* Texture_Lock(HTEXTURE tex, bool bReadOnly = true, int left = 0, int top = 0,
                                   int width = 0, int height = 0) = 0;
    virtual void Texture_Unlock(HTEXTURE tex) = 0;

    virtual bool System_SwitchDisplayMode() = 0;

protected:
    // Only Release() ends the object's life.
    ~TARN() = default;
};

// The one engine object, counted: each successful call takes one reference,
// which Release() gives back. Any version but TARN_VERSION gives null.
TARN* tarnCreate(int version);
