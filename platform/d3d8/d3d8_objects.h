// Internal objects of the Direct3D 8 device: images, counted resources
// (surfaces, textures, vertex and index buffers). The device itself is in
// d3d8_device.h. An image is the surface's memory: what the software back
// end draws in, and what a lock shows on every back end (the OpenGL back end
// keeps it in step with the card around locks). D3DX reaches the pixels
// through these classes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "d3d8.h"

namespace platform {
namespace d3d8 {

class Device;

// Formats a texture or a plain surface may have.
bool IsColorFormat(D3DFORMAT format);
// Formats a depth-stencil surface may have.
bool IsDepthFormat(D3DFORMAT format);
// Bytes per pixel of a colour or depth format (0 for anything else).
int BytesPerPixel(D3DFORMAT format);
// Converts one pixel stored in format (32- or 16-bit colour) to ARGB. Formats
// without alpha read as opaque.
uint32_t ToArgb(D3DFORMAT format, const uint8_t* pixel);
// Stores an ARGB colour in format, truncating channels to its widths.
void FromArgb(D3DFORMAT format, uint32_t argb, uint8_t* pixel);

// One two-dimensional array of pixels: a surface, a texture level, a back
// buffer or a depth buffer. 32-bit colour formats are sampled in place (an
// X8R8G8B8 image always holds 0xff in its unused byte, so it reads as opaque);
// 16-bit colour formats keep an ARGB copy for sampling, refreshed on unlock.
struct Image {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes per row
    std::vector<uint32_t> storage;
    std::vector<uint32_t> argbCopy;

    bool Allocate(D3DFORMAT fmt, int w, int h);
    uint8_t* Bits() { return reinterpret_cast<uint8_t*>(storage.data()); }
    const uint8_t* Bits() const { return reinterpret_cast<const uint8_t*>(storage.data()); }
    uint8_t* Row(int y) { return Bits() + size_t(y) * pitch; }
    const uint8_t* Row(int y) const { return Bits() + size_t(y) * pitch; }
    // ARGB pixels, width per row, for sampling.
    const uint32_t* Argb() const {
        return argbCopy.empty() ? storage.data() : argbCopy.data();
    }
    bool Is32Bit() const { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }
    // Restores the invariants after the rectangle was written from outside.
    void Refresh(const RECT& rect);
    void FillArgb(uint32_t argb, const RECT& rect);
};

// Reference counting shared by every resource, following Direct3D: the count
// the application sees (AddRef/Release) and the device's own holds (bound
// textures, buffers, render targets) are kept apart. The object lives while
// either is non-zero; while the application holds it, it holds the device.
class Resource {
public:
    Resource(Device* device, D3DPOOL pool, bool implicit);
    virtual ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    ULONG AddRefExternal();
    ULONG ReleaseExternal();
    void AddRefInternal() { ++internal_; }
    void ReleaseInternal();
    Device* device() const { return device_; }
    D3DPOOL pool() const { return pool_; }

private:
    Device* device_;
    D3DPOOL pool_;
    ULONG external_;
    ULONG internal_;
};

class Texture;

class Surface final : public IDirect3DSurface8, public Resource {
public:
    // A standalone surface (back buffer, render target, depth buffer).
    Surface(Device* device, D3DPOOL pool, bool implicit, DWORD usage, bool lockable);
    // A level of a texture; counting goes to the texture.
    Surface(Texture* container, DWORD usage, bool lockable);
    ~Surface() override;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Image& image() { return image_; }
    const Image& image() const { return image_; }
    Texture* container() const { return container_; }
    // The object whose counts stand for this surface.
    Resource* owner();
    DWORD usage() const { return usage_; }
    bool locked() const { return locked_; }
    // Locks regardless of lockability (D3DX's own access).
    HRESULT LockInternal(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags);

private:
    Texture* container_ = nullptr;
    DWORD usage_;
    bool lockable_;
    bool locked_ = false;
    RECT lockRect_{};
    DWORD lockFlags_ = 0;
    Image image_;
};

class Texture final : public IDirect3DTexture8, public Resource {
public:
    Texture(Device* device, D3DPOOL pool, DWORD usage);
    ~Texture() override;
    bool Create(UINT width, UINT height, UINT levels, D3DFORMAT format);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return DWORD(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surfaceLevel) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    int levelCount() const { return int(levels_.size()); }
    Surface* level(int i) { return levels_[size_t(i)].get(); }
    const Image& levelImage(int i) const { return levels_[size_t(i)]->image(); }
    DWORD usage() const { return usage_; }

private:
    DWORD usage_;
    std::vector<std::unique_ptr<Surface>> levels_;
};

class VertexBuffer final : public IDirect3DVertexBuffer8, public Resource {
public:
    VertexBuffer(Device* device, D3DPOOL pool, DWORD usage, DWORD fvf, UINT length);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const uint8_t* data() const { return data_.data(); }
    size_t size() const { return data_.size(); }
    int lockCount() const { return lockCount_; }

private:
    DWORD usage_;
    DWORD fvf_;
    std::vector<uint8_t> data_;
    int lockCount_ = 0;
};

class IndexBuffer final : public IDirect3DIndexBuffer8, public Resource {
public:
    IndexBuffer(Device* device, D3DPOOL pool, DWORD usage, D3DFORMAT format, UINT length);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    const uint8_t* data() const { return data_.data(); }
    size_t size() const { return data_.size(); }
    D3DFORMAT format() const { return format_; }
    int lockCount() const { return lockCount_; }

private:
    DWORD usage_;
    D3DFORMAT format_;
    std::vector<uint8_t> data_;
    int lockCount_ = 0;
};

// The implementation objects behind the interface pointers the device hands out.
inline Surface* AsSurface(IDirect3DSurface8* s) { return static_cast<Surface*>(s); }
inline Texture* AsTexture(IDirect3DBaseTexture8* t) {
    return static_cast<Texture*>(static_cast<IDirect3DTexture8*>(t));
}
inline Texture* AsTexture(IDirect3DTexture8* t) { return static_cast<Texture*>(t); }

}  // namespace d3d8
}  // namespace platform
