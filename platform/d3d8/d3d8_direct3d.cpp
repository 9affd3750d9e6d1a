// The Direct3D 8 object: one adapter (the primary display), its modes as the
// window stand-in reports them, its capabilities, and the choice of back end:
// OpenGL when this process draws with it (platform::ProbeOpenGL), software
// otherwise, and always headless.
#include <cstdio>
#include <cstring>
#include <string>

#include "d3d8_device.h"
#include "d3d8_report.h"
#include "opengl/gl_renderer.h"
#include "platform_internal.h"
#include "software/sw_renderer.h"

namespace platform {
namespace d3d8 {

namespace {
// Display modes are reported in the format the desktop runs in.
constexpr D3DFORMAT kDisplayFormat = D3DFMT_X8R8G8B8;

// Null means problem reports are printed to stderr instead.
void (*g_report)(const char*) = nullptr;
// The OpenGL back end failed once: the rest of the session draws in software.
bool g_openGLFailed = false;
std::string g_openGLFailure;  // why
}  // namespace

// A null pointer restores printing to stderr.
void SetDeviceProblemReport(void (*report)(const char* text)) { g_report = report; }

// Only the first failure is reported and kept as the reason; later calls return at once, so
// g_openGLFailure always holds the first cause until ForceOpenGLFault clears it.
void OpenGLFailed(const char* why) {
    if (g_openGLFailed) return;
    g_openGLFailed = true;
    g_openGLFailure = why;
    const std::string text = std::string(why) + "; drawing in software from now on";
    if (g_report)
        g_report(text.c_str());
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

// Every interface ID is refused and the out pointer is cleared when given, so callers cannot
// obtain another interface from this object.
HRESULT Direct3D::QueryInterface(REFIID, void** object) {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Direct3D::AddRef() { return ++refs_; }

ULONG Direct3D::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

UINT Direct3D::GetAdapterCount() { return 1; }

// The struct is zeroed first, so any field not written below (vendor and device IDs, the GUID,
// WHQL level) reads as zero.
HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
    if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
    std::memset(id, 0, sizeof(*id));
    // The engine logs these: they name the back end that draws and, for
    // OpenGL, the renderer; after OpenGL failed, the software one and why.
    const platform::OpenGLInfo& gl = platform::ProbeOpenGL();
    // OpenGL is named only when the probe finds it and it has not failed since; otherwise the
    // software name is given with a reason.
    if (gl.available && !g_openGLFailed) {
        std::snprintf(id->Driver, sizeof(id->Driver), "%s", "veilmark_opengl");
        std::snprintf(id->Description, sizeof(id->Description), "OpenGL: %s (%s)", gl.renderer.c_str(),
                      gl.version.c_str());
    } else {
        std::snprintf(id->Driver, sizeof(id->Driver), "%s", "veilmark_sw");
        // The reason shown is the recorded failure once OpenGL has failed, or otherwise the
        // probe's explanation of why OpenGL is unavailable.
        std::snprintf(id->Description, sizeof(id->Description), "Veilmark software rasterizer (%s)",
                      (g_openGLFailed ? g_openGLFailure : gl.why).c_str());
    }
    // Version 1.0.0.1: product and version in the high part, build in the low.
    id->DriverVersion.u.HighPart = LONG((1 << 16) | 0);
    id->DriverVersion.u.LowPart = DWORD((0 << 16) | 1);
    return D3D_OK;
}

// Any adapter other than 0 has zero modes, so loops over EnumAdapterModes never run for it.
UINT Direct3D::GetAdapterModeCount(UINT adapter) {
    return adapter == 0 ? UINT(platform::DisplayModeCount()) : 0;
}

// The mode index is passed to the platform as an int, and any index it rejects gives
// D3DERR_INVALIDCALL. Every mode is reported in the desktop format whatever the platform mode
// holds.
HRESULT Direct3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
    platform::DisplayMode m;
    if (adapter != 0 || !out || !platform::GetDisplayMode(int(mode), &m))
        return D3DERR_INVALIDCALL;
    out->Width = UINT(m.width);
    out->Height = UINT(m.height);
    out->RefreshRate = UINT(m.refreshRate);
    out->Format = kDisplayFormat;
    return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
    platform::DisplayMode m;
    if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
    // The display mode is read on every call; when the platform cannot report one, the error is
    // D3DERR_NOTAVAILABLE rather than D3DERR_INVALIDCALL.
    if (!platform::GetDesktopDisplayMode(&m)) return D3DERR_NOTAVAILABLE;
    out->Width = UINT(m.width);
    out->Height = UINT(m.height);
    out->RefreshRate = UINT(m.refreshRate);
    out->Format = kDisplayFormat;
    return D3D_OK;
}

void Direct3D::FillCaps(D3DCAPS8* c) {
    std::memset(c, 0, sizeof(*c));
    c->DeviceType = D3DDEVTYPE_HAL;
    c->AdapterOrdinal = 0;
    c->PresentationIntervals = D3DPRESENT_INTERVALS_SUPPORTED;
    c->PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    c->RasterCaps = D3DPRASTERCAPS_ZTEST;
    const DWORD cmp = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL |
                      D3DPCMPCAPS_LESSEQUAL | D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL |
                      D3DPCMPCAPS_GREATEREQUAL | D3DPCMPCAPS_ALWAYS;
    c->ZCmpCaps = cmp;
    c->AlphaCmpCaps = cmp;
    const DWORD blend = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
                        D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA |
                        D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
                        D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR |
                        D3DPBLENDCAPS_INVDESTCOLOR;
    c->SrcBlendCaps = blend;
    c->DestBlendCaps = blend;
    c->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB;
    c->TextureCaps = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    c->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                           D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MAGFPOINT |
                           D3DPTFILTERCAPS_MAGFLINEAR;
    c->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP;
    c->LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND |
                  D3DLINECAPS_ALPHACMP;
    c->MaxTextureWidth = kMaxTextureSize;
    c->MaxTextureHeight = kMaxTextureSize;
    c->MaxTextureRepeat = 8192;
    c->MaxTextureAspectRatio = kMaxTextureSize;
    c->MaxVertexW = 1.0f;
    c->GuardBandLeft = -16777216.0f;
    c->GuardBandTop = -16777216.0f;
    c->GuardBandRight = 16777216.0f;
    c->GuardBandBottom = 16777216.0f;
    c->FVFCaps = 2;  // texture coordinate sets
    c->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                       D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_ADD;
    c->MaxTextureBlendStages = kTextureStages;
    c->MaxSimultaneousTextures = kTextureStages;
    // These limits are fixed numbers reported to the caller and do not depend on the back end.
    c->MaxPrimitiveCount = 0xfffff;
    c->MaxVertexIndex = 0xffffff;
    c->MaxStreams = 1;
    c->MaxStreamStride = 256;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
    if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
    // Only the HAL type has capabilities; any other type is reported as not available rather than
    // as an invalid call.
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    FillCaps(caps);
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                               DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                               IDirect3DDevice8** out) {
    // The out pointer is checked and cleared before anything else, so every later failure leaves
    // the caller holding null.
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (adapter != 0 || !params) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    const DWORD vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                      D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one vertex processing flag must be set: for example, software plus hardware leaves
    // two bits in vp, which matches none of the three values, and no flag at all gives 0, which
    // fails as well.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // At least one window is required; the device window is preferred over the focus window as the
    // OpenGL target.
    if (!focusWindow && !params->hDeviceWindow) return D3DERR_INVALIDCALL;
    std::unique_ptr<Renderer> renderer;
    // OpenGL is tried only when the process is not headless, OpenGL has not failed this session
    // and the probe found it; if creation still yields no renderer, the software one is used.
    if (!platform::IsHeadless() && !g_openGLFailed && platform::ProbeOpenGL().available)
        renderer = CreateOpenGLRenderer(params->hDeviceWindow ? params->hDeviceWindow : focusWindow);
    if (!renderer) renderer = CreateSoftwareRenderer();
    Device* device = new Device(this, focusWindow, std::move(renderer));
    const HRESULT hr = device->Init(params);
    if (FAILED(hr)) {
        // Dropping the only reference ends the device, so the caller never sees a half-initialized
        // one.
        device->Release();
        return hr;
    }
    *out = device;
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Test access

const std::vector<DrawLogEntry>& GetDrawLog(IDirect3DDevice8* device) {
    return AsDevice(device)->log();
}
void ClearDrawLog(IDirect3DDevice8* device) { AsDevice(device)->log().clear(); }
void EnableDrawLog(IDirect3DDevice8* device, bool enabled) { AsDevice(device)->EnableLog(enabled); }
// Counts matching entries by a linear scan of the whole log on every call.
size_t CountDrawLog(IDirect3DDevice8* device, DrawLogKind kind) {
    size_t n = 0;
    for (const DrawLogEntry& e : AsDevice(device)->log())
        if (e.kind == kind) ++n;
    return n;
}
void LoseDevice(IDirect3DDevice8* device) { AsDevice(device)->Lose(); }
void RestoreDevice(IDirect3DDevice8* device) { AsDevice(device)->Restore(); }
void FailBufferCreation(IDirect3DDevice8* device, bool fail) { AsDevice(device)->FailBuffers(fail); }
unsigned long long PixelsShaded(IDirect3DDevice8* device) { return AsDevice(device)->pixels(); }
const char* DeviceBackend(IDirect3DDevice8* device) { return AsDevice(device)->renderer().Name(); }

// Clearing the failure flag as well as setting the fault means the next CreateDevice tries OpenGL
// again, with the forced fault in effect.
void ForceOpenGLFault(OpenGLFault fault) {
    gl::forcedFault = fault;
    g_openGLFailed = false;
    g_openGLFailure.clear();
}

void UseDriverRowInversion(bool use) { gl::driverRowInversion = use; }

}  // namespace d3d8
}  // namespace platform

IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) {
    // Only SDK versions 120 and 220 are accepted; any other gives null instead of an error code.
    // The new object starts with one reference.
    if (sdkVersion != 120 && sdkVersion != 220) return nullptr;
    return new platform::d3d8::Direct3D();
}
