// The Direct3D 8 device: state, resources, scenes, presentation and the
// vertex stage feeding the back end.
#include "d3d8_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform_internal.h"
#include "software/sw_renderer.h"

namespace platform {
namespace d3d8 {

namespace {

// Writes the identity matrix by zeroing all sixteen floats and then setting the four diagonal
// entries. SetDefaultStates uses it for the world, view and projection matrices and for each
// stage's texture transform.
void Identity(D3DMATRIX* m) {
    std::memset(m, 0, sizeof(*m));
    m->_11 = m->_22 = m->_33 = m->_44 = 1.0f;
}

// v & (v - 1) clears the lowest set bit, so the result is zero only when exactly one bit is set.
// For example, 8 & 7 = 0 passes, while 6 & 5 = 4 fails. Zero is refused by the first test, because
// 0 & anything is also zero.
bool IsPow2(UINT v) { return v && !(v & (v - 1)); }

// Screen positions beyond this many pixels from the origin are outside the
// guard band; primitives touching them are dropped.
constexpr double kGuardBand = 16777216.0;

// std::llround (nearest, halves away from zero) without a library call, for
// positions inside the guard band in 1/16 pixel (far below 2^52, where the
// fraction x - trunc(x) is exact).
int64_t RoundToSixteenth(double x) {
    // The cast truncates toward zero, so the fraction keeps the sign of x. For example, 37.5 gives
    // 37 + 1 = 38, -37.5 gives -37 - 1 = -38, and 2.49 stays 2.
    const int64_t whole = int64_t(x);
    const double fraction = x - double(whole);
    return whole + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
}

// Reads the FVF texture-count field and shifts it down to a plain count of coordinate sets.
int TexCoordCount(DWORD fvf) { return int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT); }

// Sums the bytes of each component the FVF declares, counting every texture set as two floats. For
// example, XYZ | DIFFUSE | TEX1 gives 12 + 4 + 8 = 24. A position type other than XYZ or XYZRHW
// adds nothing. The draw calls require the stream stride to be at least this size.
UINT FvfSize(DWORD fvf) {
    UINT size = 0;
    if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZ) size += 12;
    if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW) size += 16;
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    size += UINT(TexCoordCount(fvf)) * 8;
    return size;
}

}  // namespace

// Holds a reference on the Direct3D object until the destructor, and turns the draw log on only
// when the platform runs headless. Surfaces and states do not exist until Init succeeds.
Device::Device(Direct3D* d3d, HWND focusWindow, std::unique_ptr<Renderer> renderer)
    : d3d_(d3d), focusWindow_(focusWindow), renderer_(std::move(renderer)) {
    d3d_->AddRef();
    logEnabled_ = platform::IsHeadless();
}

// The display mode is given back first. Then the texture, stream and index bindings and the
// render-target bindings are dropped, because they hold internal references on the surfaces. After
// that the implicit surfaces are released. The renderer is destroyed before the Direct3D reference
// goes.
Device::~Device() {
    FollowDisplayMode(true);
    UnbindAll();
    BindRenderTarget(nullptr, nullptr);
    ReleaseImplicitSurfaces();
    renderer_.reset();
    d3d_->Release();
}

// ValidatePresentParameters may rewrite the caller's structure (a count of 0 becomes 1; an unknown
// windowed format becomes X8R8G8B8), so the caller sees the filled-in values. On any failure the
// display mode is left untouched.
HRESULT Device::Init(D3DPRESENT_PARAMETERS* params) {
    HRESULT hr = ValidatePresentParameters(params);
    if (FAILED(hr)) return hr;
    params_ = *params;
    hr = CreateImplicitSurfaces();
    if (FAILED(hr)) return hr;
    SetDefaultStates();
    FollowDisplayMode(false);
    return D3D_OK;
}

// A full-screen device takes the display into its mode; going back to windowed
// or releasing the device gives the desktop its own mode back.
void Device::FollowDisplayMode(bool releasing) {
    // The device window takes precedence; the focus window is used only when no device window was
    // given.
    HWND window = params_.hDeviceWindow ? params_.hDeviceWindow : focusWindow_;
    const bool fullScreen = !releasing && !params_.Windowed;
    // Entering happens on every full-screen call, but leaving only happens if the device was full
    // screen before. A windowed device that is released or reset to windowed therefore never
    // touches the display.
    if (fullScreen)
        platform::EnterFullScreen(window, int(params_.BackBufferWidth), int(params_.BackBufferHeight));
    else if (fullScreen_)
        platform::LeaveFullScreen(window);
    // Remembered so the next call knows whether there is a mode to give back.
    fullScreen_ = fullScreen;
}

// Checks the parameters and fills in defaults in place. Reset passes a copy so that a refused call
// leaves the caller's values alone.
HRESULT Device::ValidatePresentParameters(D3DPRESENT_PARAMETERS* p) const {
    if (!p) return D3DERR_INVALIDCALL;
    // Zero back buffers means one; at most three are allowed.
    if (p->BackBufferCount == 0) p->BackBufferCount = 1;
    if (p->BackBufferCount > 3) return D3DERR_INVALIDCALL;
    if (p->MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    // The swap effect must lie in the enumeration's range from DISCARD to COPY_VSYNC.
    if (p->SwapEffect < D3DSWAPEFFECT_DISCARD || p->SwapEffect > D3DSWAPEFFECT_COPY_VSYNC)
        return D3DERR_INVALIDCALL;
    if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0 ||
        p->BackBufferWidth > kMaxSurfaceSize || p->BackBufferHeight > kMaxSurfaceSize)
        return D3DERR_INVALIDCALL;
    if (p->Windowed) {
        // A windowed back buffer takes the desktop's format.
        if (p->BackBufferFormat == D3DFMT_UNKNOWN) p->BackBufferFormat = D3DFMT_X8R8G8B8;
        if (p->BackBufferFormat != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
        if (p->FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
    } else {
        // Full screen also accepts only X8R8G8B8, and the windowed-only COPY_VSYNC effect is
        // refused.
        if (p->BackBufferFormat != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
        if (p->SwapEffect == D3DSWAPEFFECT_COPY_VSYNC) return D3DERR_INVALIDCALL;
        bool found = false;
        // Full screen needs a display mode with exactly the back-buffer width and height. A
        // refresh rate of 0 matches any mode's rate; a nonzero rate must match exactly.
        for (int i = 0; i < platform::DisplayModeCount(); ++i) {
            platform::DisplayMode m;
            if (platform::GetDisplayMode(i, &m) && UINT(m.width) == p->BackBufferWidth &&
                UINT(m.height) == p->BackBufferHeight &&
                (p->FullScreen_RefreshRateInHz == 0 ||
                 UINT(m.refreshRate) == p->FullScreen_RefreshRateInHz))
                found = true;
        }
        if (!found) return D3DERR_INVALIDCALL;
    }
    // The auto depth buffer must use a depth format; if auto depth is off, the format is not
    // examined.
    if (p->EnableAutoDepthStencil && !IsDepthFormat(p->AutoDepthStencilFormat))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Creates the back buffer in X8R8G8B8 at the back-buffer size, plus the auto depth buffer when
// asked. If any allocation fails, whatever was already created is released and out of video memory
// is returned. On success, both are bound, which also resets the viewport to the whole back
// buffer.
HRESULT Device::CreateImplicitSurfaces() {
    const bool lockable = (params_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    backBuffer_ = new Surface(this, D3DPOOL_DEFAULT, true, D3DUSAGE_RENDERTARGET, lockable);
    if (!backBuffer_->image().Allocate(D3DFMT_X8R8G8B8, int(params_.BackBufferWidth),
                                       int(params_.BackBufferHeight))) {
        ReleaseImplicitSurfaces();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    if (params_.EnableAutoDepthStencil) {
        // Only the D16_LOCKABLE format makes the auto depth buffer lockable.
        autoDepth_ = new Surface(this, D3DPOOL_DEFAULT, true, D3DUSAGE_DEPTHSTENCIL,
                                 params_.AutoDepthStencilFormat == D3DFMT_D16_LOCKABLE);
        if (!autoDepth_->image().Allocate(params_.AutoDepthStencilFormat,
                                          int(params_.BackBufferWidth),
                                          int(params_.BackBufferHeight))) {
            ReleaseImplicitSurfaces();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
    }
    BindRenderTarget(backBuffer_, autoDepth_);
    return D3D_OK;
}

// Drops the device's own references and nulls the pointers, so a second call, or a call with no
// auto depth buffer, does nothing further.
void Device::ReleaseImplicitSurfaces() {
    if (backBuffer_) backBuffer_->ReleaseInternal();
    if (autoDepth_) autoDepth_->ReleaseInternal();
    backBuffer_ = autoDepth_ = nullptr;
}

// New references are taken before the old ones are released. Rebinding the surface that is already
// bound therefore never drops its owner to zero between the two steps.
void Device::BindRenderTarget(Surface* color, Surface* depth) {
    if (color) color->owner()->AddRefInternal();
    if (depth) depth->owner()->AddRefInternal();
    if (renderTarget_) renderTarget_->owner()->ReleaseInternal();
    if (depthStencil_) depthStencil_->owner()->ReleaseInternal();
    renderTarget_ = color;
    depthStencil_ = depth;
    // Binding a colour target resets the viewport to its full size with depth range 0..1. A null
    // colour target leaves the viewport as it was.
    if (color) {
        viewport_.X = viewport_.Y = 0;
        viewport_.Width = DWORD(color->image().width);
        viewport_.Height = DWORD(color->image().height);
        viewport_.MinZ = 0.0f;
        viewport_.MaxZ = 1.0f;
    }
}

// Releases the internal references held by every texture stage, stream 0 and the index buffer, and
// zeroes the stride and base vertex index that went with them.
void Device::UnbindAll() {
    for (Texture*& t : textures_) {
        if (t) t->ReleaseInternal();
        t = nullptr;
    }
    if (stream_) stream_->ReleaseInternal();
    if (indices_) indices_->ReleaseInternal();
    stream_ = nullptr;
    indices_ = nullptr;
    streamStride_ = 0;
    baseVertexIndex_ = 0;
}

void Device::SetDefaultStates() {
    // Every render state starts at zero; only states with nonzero defaults are set below.
    std::memset(renderStates_, 0, sizeof(renderStates_));
    // Depth testing starts on only when an auto depth buffer exists.
    renderStates_[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    renderStates_[D3DRS_FILLMODE] = D3DFILL_SOLID;
    renderStates_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    renderStates_[D3DRS_ZWRITEENABLE] = TRUE;
    renderStates_[D3DRS_ALPHATESTENABLE] = FALSE;
    renderStates_[D3DRS_LASTPIXEL] = TRUE;
    renderStates_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates_[D3DRS_ALPHAREF] = 0;
    renderStates_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    renderStates_[D3DRS_TEXTUREFACTOR] = 0xffffffff;
    renderStates_[D3DRS_CLIPPING] = TRUE;
    // Lighting starts on, and BuildDrawState refuses every draw while it is on, so an application
    // must switch lighting off before anything is drawn.
    renderStates_[D3DRS_LIGHTING] = TRUE;
    renderStates_[D3DRS_COLORVERTEX] = TRUE;
    renderStates_[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    renderStates_[D3DRS_COLORWRITEENABLE] = 0xf;
    renderStates_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    for (int s = 0; s < kMaxStages; ++s) {
        DWORD* st = stageStates_[s];
        std::memset(st, 0, sizeof(stageStates_[s]));
        // Stage 0 modulates the texture with the current colour and passes texture alpha through;
        // every later stage starts disabled.
        st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Stage s reads coordinate set s by default.
        st[D3DTSS_TEXCOORDINDEX] = DWORD(s);
        st[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        st[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        st[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        st[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        st[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        st[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        st[D3DTSS_MAXANISOTROPY] = 1;
        st[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        st[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        st[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        Identity(&textureTransforms_[s]);
    }
    Identity(&world_);
    Identity(&view_);
    Identity(&projection_);
    // Zero means no vertex format is set; draw calls fail until SetVertexShader supplies one.
    fvf_ = 0;
}

// ---------------------------------------------------------------------------

HRESULT Device::QueryInterface(REFIID, void** object) {
    // No interface is offered; the out pointer is still cleared so the caller never reads garbage.
    if (object) *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Device::AddRef() { return ++refs_; }

// The object is deleted once the last application reference goes; the count is read before the
// delete so it can still be returned.
ULONG Device::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Each hold adds a device reference. Holds on default-pool resources are also counted in
// defaultPoolHeld_, which must be zero before Reset can rebuild the surfaces.
void Device::OnExternalHold(Resource* resource, bool) {
    AddRef();
    if (resource->pool() == D3DPOOL_DEFAULT) ++defaultPoolHeld_;
}

void Device::OnExternalRelease(Resource* resource, bool) {
    // Only the default-pool count is adjusted here; the device reference taken in OnExternalHold
    // is not dropped.
    if (resource->pool() == D3DPOOL_DEFAULT) --defaultPoolHeld_;
}

void Device::Log(const DrawLogEntry& entry) {
    if (!logEnabled_) return;
    // When the log is full, the oldest half is removed in one erase, so the cost of shifting is
    // paid once per kDrawLogLimit / 2 entries instead of on every push.
    if (log_.size() >= kDrawLogLimit) log_.erase(log_.begin(), log_.begin() + kDrawLogLimit / 2);
    log_.push_back(entry);
}

// Every refused call leaves a Failure entry naming the call's kind in a, and returns INVALIDCALL.
HRESULT Device::Fail(DrawLogKind what) {
    DrawLogEntry e{DrawLogKind::Failure};
    e.a = DWORD(what);
    Log(e);
    return D3DERR_INVALIDCALL;
}

// The renderer could not do its last call: what it drew is rescued into the
// CPU copies, the failure reported, and the call is to be made again on the
// software renderer, which draws for this device from now on.
bool Device::RendererFailed() {
    const char* why = renderer_->Failure();
    if (!why) return false;
    // The reason is reported before the renderer is replaced, while it is still available.
    OpenGLFailed(why);
    // Rescue has to run before the assignment below, because that assignment destroys the old
    // renderer and everything it drew.
    renderer_->Rescue();
    renderer_ = CreateSoftwareRenderer();
    return true;
}

// Gives the renderer the chance to bring the surface's CPU copy up to date before it is locked. If
// the renderer failed, the software renderer does the same.
void Device::BeforeLock(Surface* surface) {
    renderer_->BeforeLock(surface);
    if (RendererFailed()) renderer_->BeforeLock(surface);
}

HRESULT Device::TestCooperativeLevel() {
    // Maps the cooperative state to its result; every state other than Lost and NotReset reports
    // D3D_OK.
    switch (coop_) {
    case Coop::Lost: return D3DERR_DEVICELOST;
    case Coop::NotReset: return D3DERR_DEVICENOTRESET;
    default: return D3D_OK;
    }
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    Direct3D::FillCaps(caps);
    return D3D_OK;
}

// Checks run in order: a lost device reports DEVICELOST; a null parameter block or an open scene
// is refused; a held default-pool resource is refused and also marks the device NotReset. Only
// when every check passes is the device rebuilt. Validation runs on a copy, so the caller's
// parameters change only when they are accepted. Every outcome, including a refusal, is logged
// with its result.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
    DrawLogEntry e{DrawLogKind::Reset};
    HRESULT hr = D3D_OK;
    if (coop_ == Coop::Lost) {
        hr = D3DERR_DEVICELOST;
    } else if (!params || inScene_) {
        hr = D3DERR_INVALIDCALL;
    } else if (defaultPoolHeld_ > 0) {
        // Every default-pool resource (render targets, depth buffers, buffers,
        // and the back buffer the application took) must be released first.
        hr = D3DERR_INVALIDCALL;
        coop_ = Coop::NotReset;
    } else {
        D3DPRESENT_PARAMETERS p = *params;
        hr = ValidatePresentParameters(&p);
        if (SUCCEEDED(hr)) {
            *params = p;
            // Bindings go before the implicit surfaces are released, so no internal reference
            // outlives its surface.
            UnbindAll();
            BindRenderTarget(nullptr, nullptr);
            ReleaseImplicitSurfaces();
            params_ = p;
            hr = CreateImplicitSurfaces();
            SetDefaultStates();
            // The device is usable again only if the new surfaces were allocated; otherwise it
            // stays NotReset and another Reset is needed.
            coop_ = SUCCEEDED(hr) ? Coop::Ok : Coop::NotReset;
            if (SUCCEEDED(hr)) FollowDisplayMode(false);
        }
    }
    e.a = DWORD(hr);
    Log(e);
    return hr;
}

namespace {
// Tests of the whole program let it end itself: with VEILMARK_CLOSE_AFTER_FRAMES
// set to a count, the window is asked to close once the process presented
// that many frames, as its close button does, so the normal exit path runs.
void CountFrameForTests() {
    // The variable is read once, on the first presented frame. A missing or non-numeric value
    // gives 0, which turns counting off.
    static const long limit = [] {
        const char* text = std::getenv("VEILMARK_CLOSE_AFTER_FRAMES");
        return text ? std::strtol(text, nullptr, 10) : 0L;
    }();
    static long presented = 0;
    // The request is made only on the frame whose count equals the limit, so it is sent once.
    if (limit > 0 && ++presented == limit) platform::RequestWindowClose();
}
}  // namespace

// Source and destination rectangles and the dirty region are ignored; the whole back buffer is
// always shown. Presenting inside a scene is refused, and a device that is not Ok reports
// DEVICELOST without presenting.
HRESULT Device::Present(const RECT*, const RECT*, HWND destWindowOverride, const void*) {
    if (inScene_) return Fail(DrawLogKind::Present);
    if (coop_ != Coop::Ok) return D3DERR_DEVICELOST;
    Log(DrawLogEntry{DrawLogKind::Present});
    // An override window from the call comes first, then the device window, then the focus window.
    HWND target = destWindowOverride ? destWindowOverride
                                     : (params_.hDeviceWindow ? params_.hDeviceWindow : focusWindow_);
    // Vertical sync: a windowed copy with sync, or a full-screen interval other than immediate.
    const bool vsync = params_.Windowed
                           ? params_.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC
                           : params_.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
    // The renderer is asked about failure only when Present returns false. The retry's result is
    // not checked, so the call reports D3D_OK either way.
    if (!renderer_->Present(target, backBuffer_, vsync) && RendererFailed())
        renderer_->Present(target, backBuffer_, vsync);
    CountFrameForTests();
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Any index below BackBufferCount is accepted, and every such index returns the same surface.
    if (index >= params_.BackBufferCount || !backBuffer_) return D3DERR_INVALIDCALL;
    // All back buffers share one image: presentation copies, so they never differ.
    backBuffer_->AddRef();
    *out = backBuffer_;
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Resources

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Both sides must be powers of two no larger than kMaxTextureSize, so 0 and sizes like 640 are
    // refused.
    if (!IsPow2(width) || !IsPow2(height) || width > kMaxTextureSize || height > kMaxTextureSize)
        return D3DERR_INVALIDCALL;
    if (!IsColorFormat(format)) return D3DERR_INVALIDCALL;
    // Only RENDERTARGET and DYNAMIC usage bits are allowed.
    if (usage & ~DWORD(D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    if (pool < D3DPOOL_DEFAULT || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_RENDERTARGET) {
        // Render-target textures must live in the default pool and use four bytes per pixel.
        if (pool != D3DPOOL_DEFAULT || BytesPerPixel(format) != 4) return D3DERR_INVALIDCALL;
    }
    // Counts halvings until both sides reach 1. For example, 256x64 goes 256x64, 128x32, 64x16,
    // 32x8, 16x4, 8x2, 4x1, 2x1, 1x1, which is 9 levels.
    UINT maxLevels = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++maxLevels;
    // A request of 0 levels means the full chain.
    if (levels == 0) levels = maxLevels;
    if (levels > maxLevels) return D3DERR_INVALIDCALL;
    Texture* tex = new Texture(this, pool, usage);
    if (!tex->Create(width, height, levels, format)) {
        // The new texture holds the only reference, so this Release deletes it.
        tex->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = tex;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // While failBuffers_ is set, every buffer creation reports out of video memory before its
    // arguments are looked at.
    if (failBuffers_) return D3DERR_OUTOFVIDEOMEMORY;
    // The length must be between 1 byte and 256 MiB. D3DPOOL_DEFAULT is the lowest pool value, so
    // only the upper bound is tested.
    if (length == 0 || length > (256u << 20) || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    *out = new VertexBuffer(this, pool, usage, fvf, length);
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (failBuffers_) return D3DERR_OUTOFVIDEOMEMORY;
    if (length == 0 || length > (256u << 20) || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    // Only 16-bit and 32-bit index formats are accepted.
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    *out = new IndexBuffer(this, pool, usage, format, length);
    return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                   D3DMULTISAMPLE_TYPE multiSample, BOOL lockable,
                                   IDirect3DSurface8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // A render target must be non-empty, within kMaxSurfaceSize, a four-byte colour format, and
    // not multisampled.
    if (width == 0 || height == 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize ||
        BytesPerPixel(format) != 4 || !IsColorFormat(format) ||
        multiSample != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    Surface* s = new Surface(this, D3DPOOL_DEFAULT, false, D3DUSAGE_RENDERTARGET, lockable != 0);
    s->image().Allocate(format, int(width), int(height));
    *out = s;
    return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                          D3DMULTISAMPLE_TYPE multiSample,
                                          IDirect3DSurface8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // A depth surface must be non-empty, within kMaxSurfaceSize, in a depth format, and not
    // multisampled. Only D16_LOCKABLE makes it lockable.
    if (width == 0 || height == 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize ||
        !IsDepthFormat(format) || multiSample != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    Surface* s = new Surface(this, D3DPOOL_DEFAULT, false, D3DUSAGE_DEPTHSTENCIL,
                             format == D3DFMT_D16_LOCKABLE);
    s->image().Allocate(format, int(width), int(height));
    *out = s;
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) {
    // A null colour target keeps the current one, so the call can change only the depth buffer. A
    // null depth surface unbinds depth.
    Surface* color = renderTarget ? AsSurface(renderTarget) : renderTarget_;
    Surface* depth = newZStencil ? AsSurface(newZStencil) : nullptr;
    if (!color || !(color->usage() & D3DUSAGE_RENDERTARGET) || !color->image().Is32Bit())
        return Fail(DrawLogKind::RenderTarget);
    // The depth surface must cover at least the colour target's area.
    if (depth && (!(depth->usage() & D3DUSAGE_DEPTHSTENCIL) ||
                  depth->image().width < color->image().width ||
                  depth->image().height < color->image().height))
        return Fail(DrawLogKind::RenderTarget);
    // Binding resets the viewport to the full colour target.
    BindRenderTarget(color, depth);
    DrawLogEntry e{DrawLogKind::RenderTarget};
    e.object = color;
    e.object2 = depth;
    Log(e);
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = renderTarget_;
    if (!renderTarget_) return D3DERR_NOTFOUND;
    renderTarget_->AddRef();
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = depthStencil_;
    if (!depthStencil_) return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Scenes and clearing

HRESULT Device::BeginScene() {
    // Scenes do not nest: a second BeginScene, or an EndScene with no open scene, fails. Draws
    // need an open scene, while Present and Reset refuse one.
    if (inScene_) return Fail(DrawLogKind::BeginScene);
    inScene_ = true;
    Log(DrawLogEntry{DrawLogKind::BeginScene});
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene_) return Fail(DrawLogKind::EndScene);
    inScene_ = false;
    Log(DrawLogEntry{DrawLogKind::EndScene});
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD) {
    // Stencil clears are refused outright. A depth clear needs a bound depth surface, and a
    // nonzero count needs a rectangle array.
    if ((flags & D3DCLEAR_STENCIL) || ((flags & D3DCLEAR_ZBUFFER) && !depthStencil_) ||
        (count > 0 && !rects) || !renderTarget_)
        return Fail(DrawLogKind::Clear);
    DrawLogEntry e{DrawLogKind::Clear};
    e.a = flags;
    e.b = color;
    e.c = count;
    Log(e);
    // A call on a lost or unreset device is still logged, then reports success without clearing
    // anything.
    if (coop_ != Coop::Ok) return D3D_OK;
    const RECT vp{LONG(viewport_.X), LONG(viewport_.Y), LONG(viewport_.X + viewport_.Width),
                  LONG(viewport_.Y + viewport_.Height)};
    // Depth is clamped to 0..1 and scaled to 16 bits; for example, z = 0.5 gives 32767.5, which
    // rounds to 32768.
    const float zc = std::min(1.0f, std::max(0.0f, z));
    const uint16_t depthValue = uint16_t(std::lround(double(zc) * 65535.0));
    // A count of 0 clears the whole viewport once; otherwise each rectangle is cut to the
    // viewport.
    const UINT n = count > 0 ? count : 1;
    for (UINT i = 0; i < n; ++i) {
        RECT r = vp;
        if (count > 0) {
            r.left = std::max(r.left, rects[i].x1);
            r.top = std::max(r.top, rects[i].y1);
            r.right = std::min(r.right, rects[i].x2);
            r.bottom = std::min(r.bottom, rects[i].y2);
            // A rectangle that lies wholly outside the viewport, or is empty, is skipped.
            if (r.left >= r.right || r.top >= r.bottom) continue;
        }
        renderer_->Clear(renderTarget_, depthStencil_, r, flags, color, depthValue);
        if (RendererFailed()) renderer_->Clear(renderTarget_, depthStencil_, r, flags, color, depthValue);
    }
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// States

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    // Only the world, view, projection and eight texture matrices are stored; every other state
    // fails. The full matrix is copied into the log.
    if (!matrix) return Fail(DrawLogKind::Transform);
    D3DMATRIX* target = nullptr;
    if (state == D3DTS_VIEW) target = &view_;
    else if (state == D3DTS_PROJECTION) target = &projection_;
    else if (state == D3DTS_WORLD) target = &world_;
    else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
        target = &textureTransforms_[state - D3DTS_TEXTURE0];
    if (!target) return Fail(DrawLogKind::Transform);
    *target = *matrix;
    DrawLogEntry e{DrawLogKind::Transform};
    e.a = DWORD(state);
    e.matrix = *matrix;
    Log(e);
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    if (state == D3DTS_VIEW) *matrix = view_;
    else if (state == D3DTS_PROJECTION) *matrix = projection_;
    else if (state == D3DTS_WORLD) *matrix = world_;
    else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
        *matrix = textureTransforms_[state - D3DTS_TEXTURE0];
    else return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* vp) {
    if (!vp || !renderTarget_) return Fail(DrawLogKind::Viewport);
    const Image& img = renderTarget_->image();
    // The sums are taken in 64 bits so that X + Width cannot wrap. For example, X = 0xFFFFFFFF
    // with Width 2 would wrap to 1 in 32 bits and wrongly pass. The negated comparisons also
    // refuse NaN depths, and MinZ may equal MaxZ.
    if (uint64_t(vp->X) + vp->Width > uint64_t(img.width) ||
        uint64_t(vp->Y) + vp->Height > uint64_t(img.height) || !(vp->MinZ >= 0.0f) ||
        !(vp->MaxZ <= 1.0f) || vp->MinZ > vp->MaxZ)
        return Fail(DrawLogKind::Viewport);
    viewport_ = *vp;
    DrawLogEntry e{DrawLogKind::Viewport};
    e.a = vp->X;
    e.b = vp->Y;
    e.c = vp->Width;
    e.d = vp->Height;
    Log(e);
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* vp) {
    if (!vp) return D3DERR_INVALIDCALL;
    *vp = viewport_;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // Any value below 256 is stored. Values the device cannot draw with are refused later, at draw
    // time, by BuildDrawState.
    if (DWORD(state) >= 256) return Fail(DrawLogKind::RenderState);
    renderStates_[state] = value;
    DrawLogEntry e{DrawLogKind::RenderState};
    e.a = DWORD(state);
    e.b = value;
    Log(e);
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (DWORD(state) >= 256 || !value) return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** out) {
    if (!out || stage >= kMaxStages) return D3DERR_INVALIDCALL;
    *out = textures_[stage];
    if (textures_[stage]) textures_[stage]->AddRef();
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    if (stage >= kMaxStages) return Fail(DrawLogKind::Texture);
    Texture* t = texture ? AsTexture(texture) : nullptr;
    // The new texture is referenced before the old one is released, so setting the same texture
    // again keeps it alive.
    if (t) t->AddRefInternal();
    if (textures_[stage]) textures_[stage]->ReleaseInternal();
    textures_[stage] = t;
    DrawLogEntry e{DrawLogKind::Texture};
    e.stage = stage;
    e.object = t ? static_cast<IDirect3DTexture8*>(t) : nullptr;
    Log(e);
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    // Each stage holds 32 state slots.
    if (stage >= kMaxStages || DWORD(type) >= 32 || !value) return D3DERR_INVALIDCALL;
    *value = stageStates_[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kMaxStages || DWORD(type) >= 32) return Fail(DrawLogKind::TextureStageState);
    stageStates_[stage][type] = value;
    DrawLogEntry e{DrawLogKind::TextureStageState};
    e.stage = stage;
    e.a = DWORD(type);
    e.b = value;
    Log(e);
    return D3D_OK;
}

bool Device::FvfSupported(DWORD fvf) const {
    // The position must be untransformed XYZ or pretransformed XYZRHW.
    const DWORD pos = fvf & D3DFVF_POSITION_MASK;
    if (pos != D3DFVF_XYZ && pos != D3DFVF_XYZRHW) return false;
    const DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE |
                        D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK;
    // Texture coordinate sets of other than two components are not supported.
    if (fvf & ~known) return false;
    // At most eight coordinate sets are accepted.
    return TexCoordCount(fvf) <= 8;
}

HRESULT Device::SetVertexShader(DWORD handle) {
    // The handle is taken only as an FVF code; anything FvfSupported refuses cannot be set.
    if (!FvfSupported(handle)) return Fail(DrawLogKind::VertexShader);
    fvf_ = handle;
    DrawLogEntry e{DrawLogKind::VertexShader};
    e.a = handle;
    Log(e);
    return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle) {
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = fvf_;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* data, UINT stride) {
    // Only stream 0 exists. The stride is not checked here; each draw compares it with the FVF
    // size.
    if (streamNumber != 0) return Fail(DrawLogKind::StreamSource);
    VertexBuffer* vb = data ? static_cast<VertexBuffer*>(data) : nullptr;
    if (vb) vb->AddRefInternal();
    if (stream_) stream_->ReleaseInternal();
    stream_ = vb;
    // The stride is stored as given and is used by every later draw until the next call.
    streamStride_ = stride;
    DrawLogEntry e{DrawLogKind::StreamSource};
    e.object = data;
    e.a = stride;
    Log(e);
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** data, UINT* stride) {
    if (streamNumber != 0 || !data || !stride) return D3DERR_INVALIDCALL;
    *data = stream_;
    *stride = streamStride_;
    if (stream_) stream_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* data, UINT baseVertexIndex) {
    IndexBuffer* ib = data ? static_cast<IndexBuffer*>(data) : nullptr;
    if (ib) ib->AddRefInternal();
    if (indices_) indices_->ReleaseInternal();
    indices_ = ib;
    // The base index is added to minIndex when an indexed draw chooses which stream vertices to
    // transform.
    baseVertexIndex_ = baseVertexIndex;
    DrawLogEntry e{DrawLogKind::Indices};
    e.object = data;
    e.a = baseVertexIndex;
    Log(e);
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** data, UINT* baseVertexIndex) {
    if (!data || !baseVertexIndex) return D3DERR_INVALIDCALL;
    *data = indices_;
    *baseVertexIndex = baseVertexIndex_;
    if (indices_) indices_->AddRef();
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Drawing

bool Device::BuildDrawState(DrawState* s) {
    // Copies the render and stage states into the renderer's DrawState. It returns false when the
    // current state asks for something the renderer cannot draw.
    const DWORD* rs = renderStates_;
    // States the device does not implement refuse the draw rather than draw
    // something else: lighting, fog, stencil, wireframe, partial colour writes,
    // blend operations other than add, w-buffering.
    if (rs[D3DRS_LIGHTING] || rs[D3DRS_FOGENABLE] || rs[D3DRS_STENCILENABLE] ||
        rs[D3DRS_FILLMODE] != D3DFILL_SOLID || rs[D3DRS_COLORWRITEENABLE] != 0xf ||
        rs[D3DRS_BLENDOP] != D3DBLENDOP_ADD || rs[D3DRS_ZENABLE] == D3DZB_USEW)
        return false;
    s->colorSurface = renderTarget_;
    s->depthSurface = depthStencil_;
    s->color = &renderTarget_->image();
    s->depth = depthStencil_ ? &depthStencil_->image() : nullptr;
    s->clipX0 = int(viewport_.X);
    s->clipY0 = int(viewport_.Y);
    s->clipX1 = int(viewport_.X + viewport_.Width);
    s->clipY1 = int(viewport_.Y + viewport_.Height);
    // Depth testing needs both the enabled state and a bound depth surface.
    s->zEnable = rs[D3DRS_ZENABLE] != D3DZB_FALSE && depthStencil_;
    s->zWrite = rs[D3DRS_ZWRITEENABLE] != 0;
    s->zFunc = rs[D3DRS_ZFUNC];
    s->alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
    s->alphaFunc = rs[D3DRS_ALPHAFUNC];
    s->alphaRef = rs[D3DRS_ALPHAREF];
    s->blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    s->srcBlend = rs[D3DRS_SRCBLEND];
    s->destBlend = rs[D3DRS_DESTBLEND];
    s->cullMode = rs[D3DRS_CULLMODE];
    s->flatShade = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    s->lastPixel = rs[D3DRS_LASTPIXEL] != 0;
    // Stages are copied up to the first one with a disabled colour op. All later stages are forced
    // to disabled, so the renderer sees one unbroken chain.
    for (int i = 0; i < kTextureStages; ++i) {
        const DWORD* ts = stageStates_[i];
        StageSetup& st = s->stages[i];
        st.texture = textures_[i];
        st.colorOp = ts[D3DTSS_COLOROP];
        st.colorArg1 = ts[D3DTSS_COLORARG1];
        st.colorArg2 = ts[D3DTSS_COLORARG2];
        st.alphaOp = ts[D3DTSS_ALPHAOP];
        st.alphaArg1 = ts[D3DTSS_ALPHAARG1];
        st.alphaArg2 = ts[D3DTSS_ALPHAARG2];
        st.addressU = ts[D3DTSS_ADDRESSU];
        st.addressV = ts[D3DTSS_ADDRESSV];
        st.magFilter = ts[D3DTSS_MAGFILTER];
        st.minFilter = ts[D3DTSS_MINFILTER];
        st.mipFilter = ts[D3DTSS_MIPFILTER];
        st.maxMipLevel = ts[D3DTSS_MAXMIPLEVEL];
        // A projected texture transform on any active stage refuses the draw.
        if (ts[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) return false;
        if (st.colorOp == D3DTOP_DISABLE) {
            // Later stages are off too.
            for (int j = i + 1; j < kTextureStages; ++j) s->stages[j].colorOp = D3DTOP_DISABLE;
            break;
        }
    }
    // A third stage cannot be combined.
    if (s->stages[kTextureStages - 1].colorOp != D3DTOP_DISABLE &&
        stageStates_[kTextureStages][D3DTSS_COLOROP] != D3DTOP_DISABLE)
        return false;
    // The renderer-independent checks in ValidateDrawState have the last word.
    return ValidateDrawState(*s);
}

// Turns count vertices, starting at index first, into RasterVertex records holding a 1/16-pixel
// screen position, depth, diffuse colour and one coordinate pair per stage. Component offsets
// follow the FVF order: position, normal and point size come before diffuse; diffuse and specular
// come before the texture sets. For example, XYZ | NORMAL | DIFFUSE | TEX1 puts diffuse at byte 24
// and the texture set at byte 28.
void Device::TransformVertices(const uint8_t* data, UINT stride, UINT first, UINT count,
                               std::vector<RasterVertex>* out) {
    out->resize(count);
    const DWORD pos = fvf_ & D3DFVF_POSITION_MASK;
    const UINT posSize = pos == D3DFVF_XYZRHW ? 16 : 12;
    const UINT diffuseOffset = posSize + ((fvf_ & D3DFVF_NORMAL) ? 12 : 0) +
                               ((fvf_ & D3DFVF_PSIZE) ? 4 : 0);
    const UINT texOffset = diffuseOffset + ((fvf_ & D3DFVF_DIFFUSE) ? 4 : 0) +
                           ((fvf_ & D3DFVF_SPECULAR) ? 4 : 0);
    const int texCount = TexCoordCount(fvf_);

    // World x view x projection, in double.
    double wvp[4][4], tmp[4][4];
    // Row-vector product r = a * b, so the world matrix is applied to a vertex first and
    // projection last.
    auto mul = [](double r[4][4], const double a[4][4], const D3DMATRIX& b) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r[i][j] = a[i][0] * b.m[0][j] + a[i][1] * b.m[1][j] + a[i][2] * b.m[2][j] +
                          a[i][3] * b.m[3][j];
    };
    // The world matrix is widened to double before the two products.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) tmp[i][j] = world_.m[i][j];
    mul(wvp, tmp, view_);
    std::memcpy(tmp, wvp, sizeof(tmp));
    mul(wvp, tmp, projection_);

    const double vx = viewport_.X, vy = viewport_.Y, vw = viewport_.Width, vh = viewport_.Height;
    const double zmin = viewport_.MinZ, zrange = double(viewport_.MaxZ) - viewport_.MinZ;

    int texSet[kTextureStages];
    bool texTransform[kTextureStages];
    for (int s = 0; s < kTextureStages; ++s) {
        // The low 16 bits choose the coordinate set; higher bits are ignored.
        texSet[s] = int(stageStates_[s][D3DTSS_TEXCOORDINDEX] & 0xffff);
        // Any transform flag other than DISABLE applies the stage matrix as a 2D affine map: rows
        // 1 and 2 scale and shear, row 3 translates.
        texTransform[s] = stageStates_[s][D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE;
    }

    for (UINT k = 0; k < count; ++k) {
        const uint8_t* v = data + size_t(first + k) * stride;
        RasterVertex& r = (*out)[k];
        float p[4];
        // Copies 12 or 16 bytes; p[3] holds a value only for pretransformed vertices.
        std::memcpy(p, v, posSize);
        double sx, sy;
        // Pretransformed x and y are already screen pixels. A reciprocal w that is not positive,
        // or is NaN, culls the vertex.
        if (pos == D3DFVF_XYZRHW) {
            sx = p[0];
            sy = p[1];
            r.z = p[2];
            r.culled = !(p[3] > 0.0f);
        } else {
            double c[4];
            for (int j = 0; j < 4; ++j)
                c[j] = p[0] * wvp[0][j] + p[1] * wvp[1][j] + p[2] * wvp[2][j] + wvp[3][j];
            // A w at or behind the eye plane, or NaN, culls the vertex and skips the division.
            r.culled = !(c[3] > 1e-9);
            // An affine projection leaves w at exactly one: no division.
            const double iw = r.culled ? 0.0 : c[3] == 1.0 ? 1.0 : 1.0 / c[3];
            // Maps to pixels with y flipped. For example, with a 640-wide viewport at X = 0, a
            // clip-space x / w of 0 lands at 320. A y / w of 1 lands on the top edge at vy.
            sx = vx + (1.0 + c[0] * iw) * vw * 0.5;
            sy = vy + (1.0 - c[1] * iw) * vh * 0.5;
            // Depth is mapped from 0..1 into the viewport's MinZ..MaxZ.
            r.z = zmin + c[2] * iw * zrange;
        }
        if (!(std::fabs(sx) < kGuardBand && std::fabs(sy) < kGuardBand)) {
            r.culled = true;
            // Far or NaN positions are culled and zeroed so the rounding below stays inside its
            // exact range.
            sx = sy = 0;
        }
        // Fixed point in 1/16 pixel; for example, 100.3 becomes 1604.8, which rounds to 1605.
        r.X = RoundToSixteenth(sx * 16.0);
        r.Y = RoundToSixteenth(sy * 16.0);
        if (fvf_ & D3DFVF_DIFFUSE)
            std::memcpy(&r.diffuse, v + diffuseOffset, 4);
        else
            r.diffuse = 0xffffffff;
        for (int s = 0; s < kTextureStages; ++s) {
            float uv[2] = {0, 0};
            // A stage that asks for a set the vertex lacks gets (0, 0).
            if (texSet[s] < texCount) std::memcpy(uv, v + texOffset + size_t(texSet[s]) * 8, 8);
            double u = uv[0], w = uv[1];
            if (texTransform[s]) {
                const D3DMATRIX& m = textureTransforms_[s];
                const double tu = u * m._11 + w * m._21 + m._31;
                const double tv = u * m._12 + w * m._22 + m._32;
                u = tu;
                w = tv;
            }
            r.tc[s][0] = u;
            r.tc[s][1] = w;
        }
    }
}

// The renderer receives both the transformed vertices and the raw stream bytes with their stride.
// idx is null for non-indexed draws.
HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT count, const std::vector<RasterVertex>& v,
                     const uint32_t* idx, UINT indexBase, const uint8_t* raw, UINT stride) {
    DrawState state;
    // Unsupported states refuse the draw before the primitive type is checked.
    if (!BuildDrawState(&state)) return D3DERR_INVALIDCALL;
    switch (type) {
    case D3DPT_TRIANGLELIST:
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
    case D3DPT_LINELIST:
    case D3DPT_LINESTRIP:
        break;
    // Point lists and every other type are refused.
    default:
        return D3DERR_INVALIDCALL;
    }
    renderer_->Draw(state, type, count, v, idx, indexBase, raw, stride);
    // After a failure the same draw is made once more on the software renderer.
    if (RendererFailed()) renderer_->Draw(state, type, count, v, idx, indexBase, raw, stride);
    return D3D_OK;
}

namespace {
// Vertices a list, strip or fan of count primitives uses; 0 for a bad type.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT count) {
    switch (type) {
    // For example, a list of 4 triangles uses 12 vertices, and a strip of 5 uses 7.
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return count + 2;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count + 1;
    default: return 0;
    }
}
}  // namespace

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) {
    DrawLogEntry e{DrawLogKind::DrawPrimitive};
    e.a = DWORD(type);
    e.b = count;
    e.c = startVertex;
    const UINT n = VertexCount(type, count);
    // The draw needs an open scene, 1 to 0xfffff primitives, a bound and unlocked stream, a vertex
    // format, and a stride at least the FVF size.
    if (!inScene_ || count == 0 || n == 0 || !stream_ || stream_->lockCount() > 0 || !fvf_ ||
        streamStride_ < FvfSize(fvf_) || count > 0xfffff)
        return Fail(DrawLogKind::DrawPrimitive);
    // Computed in 64 bits. For example, starting at vertex 10 with 4 listed triangles (12
    // vertices) and stride 24 needs 528 bytes in the buffer.
    if ((uint64_t(startVertex) + n) * streamStride_ > stream_->size())
        return Fail(DrawLogKind::DrawPrimitive);
    // A lost device accepts a valid draw but does not draw it, and the draw is not logged.
    if (coop_ != Coop::Ok) return D3D_OK;
    // Only the vertices the primitives use are transformed, into the reused vertexCache_.
    TransformVertices(stream_->data(), streamStride_, startVertex, n, &vertexCache_);
    const HRESULT hr = Draw(type, count, vertexCache_, nullptr, 0,
                            stream_->data() + size_t(startVertex) * streamStride_, streamStride_);
    // A draw the state refuses is logged as a failure; a successful draw is logged with its type,
    // count and start.
    if (FAILED(hr)) return Fail(DrawLogKind::DrawPrimitive);
    Log(e);
    return hr;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                     UINT startIndex, UINT count) {
    DrawLogEntry e{DrawLogKind::DrawIndexedPrimitive};
    e.a = DWORD(type);
    e.b = count;
    e.c = startIndex;
    const UINT n = VertexCount(type, count);
    // The same requirements as DrawPrimitive apply, plus a bound and unlocked index buffer and a
    // nonzero vertex range.
    if (!inScene_ || count == 0 || n == 0 || !stream_ || !indices_ || stream_->lockCount() > 0 ||
        indices_->lockCount() > 0 || !fvf_ || streamStride_ < FvfSize(fvf_) || count > 0xfffff ||
        numVertices == 0)
        return Fail(DrawLogKind::DrawIndexedPrimitive);
    const UINT indexSize = indices_->format() == D3DFMT_INDEX16 ? 2 : 4;
    // The n indices read from startIndex must lie inside the index buffer.
    if ((uint64_t(startIndex) + n) * indexSize > indices_->size())
        return Fail(DrawLogKind::DrawIndexedPrimitive);
    // Entry 0 of the vertex cache is stream vertex baseVertexIndex + minIndex. For example, base
    // 100, minIndex 5 and numVertices 10 transform stream vertices 105 to 114.
    const uint64_t firstVertex = uint64_t(baseVertexIndex_) + minIndex;
    if ((firstVertex + numVertices) * streamStride_ > stream_->size())
        return Fail(DrawLogKind::DrawIndexedPrimitive);
    // Indices outside minIndex .. minIndex + numVertices - 1 are refused.
    indexCache_.resize(n);
    const uint8_t* ib = indices_->data() + size_t(startIndex) * indexSize;
    for (UINT i = 0; i < n; ++i) {
        uint32_t value;
        if (indexSize == 2) {
            uint16_t v16;
            // Indices are read through memcpy, so an unaligned startIndex offset is fine.
            std::memcpy(&v16, ib + size_t(i) * 2, 2);
            value = v16;
        } else {
            std::memcpy(&value, ib + size_t(i) * 4, 4);
        }
        // value - minIndex is only taken after value >= minIndex is known, so it cannot wrap.
        if (value < minIndex || value - minIndex >= numVertices)
            return Fail(DrawLogKind::DrawIndexedPrimitive);
        indexCache_[i] = value;
    }
    if (coop_ != Coop::Ok) return D3D_OK;
    // Only the declared range is transformed, however few vertices the indices actually touch.
    TransformVertices(stream_->data(), streamStride_, UINT(firstVertex), numVertices, &vertexCache_);
    // minIndex is passed as indexBase together with the cache, whose first entry belongs to index
    // minIndex.
    const HRESULT hr = Draw(type, count, vertexCache_, indexCache_.data(), minIndex, nullptr, 0);
    if (FAILED(hr)) return Fail(DrawLogKind::DrawIndexedPrimitive);
    Log(e);
    return hr;
}

}  // namespace d3d8
}  // namespace platform
