// The Direct3D 8 object and device: every rule of the interface (checks,
// reference counts, states, the vertex stage, the draw log), with the pixel
// work handed to a back end (d3d8_renderer.h): software or OpenGL.
#pragma once

#include <memory>
#include <vector>

#include "d3d8.h"
#include "d3d8_draw.h"
#include "d3d8_drawlog.h"
#include "d3d8_objects.h"
#include "d3d8_renderer.h"

namespace platform {
namespace d3d8 {

// Sizes the per-stage arrays (stage states, textures, texture transforms), so stage numbers 0 to 7
// have storage even though fewer stages are combined.
constexpr int kMaxStages = 8;        // stage numbers the API accepts
// Reported by Direct3D::FillCaps as both MaxTextureBlendStages and MaxSimultaneousTextures, so
// applications are told two stages even though kMaxStages are accepted.
constexpr int kTextureStages = 2;    // stages the device can combine
// Reported by Direct3D::FillCaps as the maximum texture width, height and aspect ratio.
constexpr UINT kMaxTextureSize = 4096;
constexpr UINT kMaxSurfaceSize = 8192;

// The object handed out by Direct3DCreate8: it reports one adapter (ordinal 0), answers every
// other ordinal with an error or zero, and creates devices that keep a pointer back to it.
class Direct3D final : public IDirect3D8 {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                                 D3DADAPTER_IDENTIFIER8* identifier) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                         DWORD behaviorFlags, D3DPRESENT_PARAMETERS* presentationParameters,
                         IDirect3DDevice8** returnedDevice) override;

    // Static, so it needs no instance; it zeroes the whole struct first, so every capability it
    // does not set reads as zero. The result does not depend on which back end a device uses.
    static void FillCaps(D3DCAPS8* caps);

private:
    // Starts at 1 for the reference returned by Direct3DCreate8; Release deletes the object when
    // the count reaches 0.
    ULONG refs_ = 1;
};

// The OpenGL back end failed (why): reported once, and devices made from now
// on draw in software.
void OpenGLFailed(const char* why);

// Created only by Direct3D::CreateDevice, which chooses the renderer and hands the device out only
// after Init succeeds. The device keeps the API state (render and stage states, transforms, bound
// resources) and passes pixel work to the renderer it owns.
class Device final : public IDirect3DDevice8 {
public:
    // Takes ownership of the renderer; pixels(), renderer() and BeforeLock rely on it being
    // non-null.
    Device(Direct3D* d3d, HWND focusWindow, std::unique_ptr<Renderer> renderer);
    ~Device();
    // Called once by CreateDevice right after construction; a failing result makes CreateDevice
    // release the device and return that result instead of the device.
    HRESULT Init(D3DPRESENT_PARAMETERS* params);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT TestCooperativeLevel() override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface8** backBufferSurface) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** vertexBuffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** indexBuffer) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                               D3DMULTISAMPLE_TYPE multiSample, BOOL lockable,
                               IDirect3DSurface8** surface) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget,
                            IDirect3DSurface8* newZStencil) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                 DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                 DWORD value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex,
                          UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT SetVertexShader(DWORD handle) override;
    HRESULT GetVertexShader(DWORD* handle) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData,
                            UINT stride) override;
    HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData,
                            UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) override;
    HRESULT GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) override;

    // Bookkeeping called by resources.
    void OnExternalHold(Resource* resource, bool first);
    void OnExternalRelease(Resource* resource, bool destroyed);

    // Test access (d3d8_drawlog.h).
    std::vector<DrawLogEntry>& log() { return log_; }
    void EnableLog(bool on) { logEnabled_ = on; }
    // Test hook: moves the device to the lost state whatever its current state.
    void Lose() { coop_ = Coop::Lost; }
    // Test hook: moves the state from Lost to NotReset only; called on a device that is Ok or
    // NotReset, it changes nothing.
    void Restore() {
        if (coop_ == Coop::Lost) coop_ = Coop::NotReset;
    }
    // Test hook: while true, buffer creation reports that memory ran out.
    void FailBuffers(bool fail) { failBuffers_ = fail; }
    // Reads the renderer's own count, so the figure covers only pixels shaded by the back end this
    // device was given.
    unsigned long long pixels() const { return renderer_->PixelsShaded(); }
    Renderer& renderer() { return *renderer_; }
    // The surface is about to be locked: its CPU copy brought up to date by
    // the renderer, or by the software one where the renderer fails at it.
    void BeforeLock(Surface* surface);
    // The implicit back buffer (null while a reset has none).
    const Surface* backBuffer() const { return backBuffer_; }

private:
    // Lose() sets Lost and Restore() moves Lost to NotReset, so a lost device passes through
    // NotReset before it can be Ok again.
    enum class Coop { Ok, Lost, NotReset };

    HRESULT ValidatePresentParameters(D3DPRESENT_PARAMETERS* params) const;
    HRESULT CreateImplicitSurfaces();
    void ReleaseImplicitSurfaces();
    void SetDefaultStates();
    void FollowDisplayMode(bool releasing);
    void UnbindAll();
    void BindRenderTarget(Surface* color, Surface* depth);
    void Log(const DrawLogEntry& entry);
    HRESULT Fail(DrawLogKind what);
    bool RendererFailed();
    bool BuildDrawState(DrawState* state);
    bool FvfSupported(DWORD fvf) const;
    void TransformVertices(const uint8_t* data, UINT stride, UINT first, UINT count,
                           std::vector<RasterVertex>* out);
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::vector<RasterVertex>& verts,
                 const uint32_t* indices, UINT indexBase, const uint8_t* rawData, UINT stride);

    // Starts at 1 for the reference that CreateDevice returns, which is also the reference
    // CreateDevice drops when Init fails.
    ULONG refs_ = 1;
    // The creating object; the device holds a plain pointer and does not add a reference of its
    // own in the code shown.
    Direct3D* d3d_;
    HWND focusWindow_;
    bool fullScreen_ = false;  // the display is in this device's mode
    D3DPRESENT_PARAMETERS params_{};
    Coop coop_ = Coop::Ok;
    bool inScene_ = false;
    int defaultPoolHeld_ = 0;
    bool failBuffers_ = false;  // test access: buffer creation runs out of memory

    Surface* backBuffer_ = nullptr;
    Surface* autoDepth_ = nullptr;
    Surface* renderTarget_ = nullptr;  // internal hold on its owner
    Surface* depthStencil_ = nullptr;

    // Indexed directly by the D3DRENDERSTATETYPE value, so it has 256 slots whatever the highest
    // state in use.
    DWORD renderStates_[256] = {};
    // One row of 32 texture stage states for each stage number the API accepts, indexed by
    // D3DTEXTURESTAGESTATETYPE.
    DWORD stageStates_[kMaxStages][32] = {};
    // One slot per accepted stage number, although FillCaps reports only kTextureStages stages
    // that can be used at once.
    Texture* textures_[kMaxStages] = {};
    D3DMATRIX world_{}, view_{}, projection_{}, textureTransforms_[kMaxStages] = {};
    D3DVIEWPORT8 viewport_{};
    DWORD fvf_ = 0;
    // The single vertex stream; FillCaps reports MaxStreams as 1 to match.
    VertexBuffer* stream_ = nullptr;
    UINT streamStride_ = 0;
    IndexBuffer* indices_ = nullptr;
    UINT baseVertexIndex_ = 0;

    std::unique_ptr<Renderer> renderer_;
    // Kept between draws, so repeated draws can reuse their allocations.
    std::vector<RasterVertex> vertexCache_;
    std::vector<uint32_t> indexCache_;

    std::vector<DrawLogEntry> log_;
    bool logEnabled_ = false;
};

// Valid only for pointers that CreateDevice returned, since each of those is a Device; the cast
// does not check the type.
inline Device* AsDevice(IDirect3DDevice8* d) { return static_cast<Device*>(d); }

}  // namespace d3d8
}  // namespace platform
