// Images, counted resources, surfaces, textures and buffers of the device.
#include <algorithm>
#include <cstring>

#include "d3d8_device.h"
#include "d3d8_objects.h"
#include "d3d8_pixel.h"

namespace platform {
namespace d3d8 {

// Formats that count as colour here; BytesPerPixel, Image::Allocate and Image::Refresh all decide
// by these two lists, so a format added here also needs a case in ToArgb and FromArgb.
bool IsColorFormat(D3DFORMAT f) {
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 ||
           f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A4R4G4B4;
}

bool IsDepthFormat(D3DFORMAT f) { return f == D3DFMT_D16 || f == D3DFMT_D16_LOCKABLE; }

// Zero means the format is not supported, and Image::Allocate refuses it. The 16-bit colour
// formats and both depth formats take 2 bytes.
int BytesPerPixel(D3DFORMAT f) {
    if (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8) return 4;
    if (IsColorFormat(f) || IsDepthFormat(f)) return 2;
    return 0;
}

// Reads the pixel at p and returns it as A8R8G8B8. It copies with memcpy, so p needs no alignment.
// X8R8G8B8 gets alpha 255. The 16-bit fields are cut out by shift and mask: R5G6B5 0xF800 gives
// red field 31 and green and blue 0. A1R5G5B5 alpha is all or nothing. Any other format, such as
// depth, returns 0.
uint32_t ToArgb(D3DFORMAT f, const uint8_t* p) {
    uint32_t v32;
    uint16_t v;
    switch (f) {
    case D3DFMT_A8R8G8B8: std::memcpy(&v32, p, 4); return v32;
    case D3DFMT_X8R8G8B8: std::memcpy(&v32, p, 4); return v32 | 0xff000000u;
    default: break;
    }
    // Only 16-bit formats get here, because both 32-bit cases have already returned, so reading 2
    // bytes is enough.
    std::memcpy(&v, p, 2);
    switch (f) {
    case D3DFMT_R5G6B5:
        return PackArgb(255, Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31));
    case D3DFMT_X1R5G5B5:
        return PackArgb(255, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
    case D3DFMT_A1R5G5B5:
        return PackArgb((v & 0x8000) ? 255 : 0, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31),
                        Expand5(v & 31));
    case D3DFMT_A4R4G4B4:
        return PackArgb(Expand4(v >> 12), Expand4((v >> 8) & 15), Expand4((v >> 4) & 15),
                        Expand4(v & 15));
    default: return 0;
    }
}

// Writes colour c at p by dropping the low bits of each channel, with no rounding. For example,
// 0xFF8040C0 in R5G6B5 gives red 0x80>>3 = 16, green 0x40>>2 = 16 and blue 0xC0>>3 = 24, which
// makes 0x8218. X1R5G5B5 sets its unused top bit. Formats with no case leave p untouched.
void FromArgb(D3DFORMAT f, uint32_t c, uint8_t* p) {
    const uint32_t a = c >> 24, r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
    uint16_t v = 0;
    switch (f) {
    case D3DFMT_A8R8G8B8: std::memcpy(p, &c, 4); return;
    case D3DFMT_X8R8G8B8: c |= 0xff000000u; std::memcpy(p, &c, 4); return;
    case D3DFMT_R5G6B5: v = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
    case D3DFMT_X1R5G5B5: v = uint16_t(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
    case D3DFMT_A1R5G5B5:
        v = uint16_t(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        break;
    case D3DFMT_A4R4G4B4:
        v = uint16_t(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        break;
    default: return;
    }
    std::memcpy(p, &v, 2);
}

// Each row is padded to a whole 32-bit word. With w = 3 in R5G6B5, 6 bytes round up to a pitch of
// 8, so h = 5 takes 10 words. X8R8G8B8 starts with alpha 255 in every pixel. Only 16-bit colour
// images get argbCopy, which is filled here for the whole image. A refused format or size leaves
// every field as it was.
bool Image::Allocate(D3DFORMAT fmt, int w, int h) {
    const int bpp = BytesPerPixel(fmt);
    if (bpp == 0 || w <= 0 || h <= 0) return false;
    format = fmt;
    width = w;
    height = h;
    pitch = (w * bpp + 3) & ~3;
    const size_t words = size_t(pitch) / 4 * size_t(h);
    storage.assign(words, fmt == D3DFMT_X8R8G8B8 ? 0xff000000u : 0u);
    argbCopy.clear();
    if (IsColorFormat(fmt) && bpp == 2) {
        argbCopy.resize(size_t(w) * size_t(h));
        Refresh(RECT{0, 0, w, h});
    }
    return true;
}

// Brings rectangle r into line after its bytes were written, and r must lie inside the image.
// X8R8G8B8 gets its alpha byte forced back to 255 in place. 16-bit colour formats have their ARGB
// copy rebuilt over r. A8R8G8B8 and depth images need nothing.
void Image::Refresh(const RECT& r) {
    if (format == D3DFMT_X8R8G8B8) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(Row(int(y)));
            for (LONG x = r.left; x < r.right; ++x) row[x] |= 0xff000000u;
        }
    } else if (!argbCopy.empty()) {
        const int bpp = BytesPerPixel(format);
        for (LONG y = r.top; y < r.bottom; ++y) {
            const uint8_t* row = Row(int(y));
            uint32_t* out = argbCopy.data() + size_t(y) * size_t(width);
            for (LONG x = r.left; x < r.right; ++x) out[x] = ToArgb(format, row + x * bpp);
        }
    }
}

// Converts the colour once and then copies it to every pixel of r. 4-byte formats fill whole words
// per row. 16-bit formats copy 2 bytes per pixel.
void Image::FillArgb(uint32_t argb, const RECT& r) {
    const int bpp = BytesPerPixel(format);
    uint8_t px[4];
    FromArgb(format, argb, px);
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint8_t* row = Row(int(y));
        if (bpp == 4) {
            uint32_t v;
            std::memcpy(&v, px, 4);
            std::fill(reinterpret_cast<uint32_t*>(row) + r.left,
                      reinterpret_cast<uint32_t*>(row) + r.right, v);
        } else {
            for (LONG x = r.left; x < r.right; ++x) std::memcpy(row + x * bpp, px, size_t(bpp));
        }
    }
    // 32-bit fills already hold what sampling reads.
    if (!Is32Bit()) Refresh(r);
}

// ---------------------------------------------------------------------------

Resource::Resource(Device* device, D3DPOOL pool, bool implicit)
    : device_(device), pool_(pool), external_(implicit ? 0 : 1), internal_(implicit ? 1 : 0) {
    // A resource the program creates starts with one external reference, and the device is told.
    // An implicit one starts with one internal reference and no external reference.
    if (!implicit) device_->OnExternalHold(this, true);
}

Resource::~Resource() = default;

// Only the step from 0 to 1 tells the device. Later AddRefs just count.
ULONG Resource::AddRefExternal() {
    if (external_++ == 0) device_->OnExternalHold(this, true);
    return external_;
}

// A Release at zero changes nothing and returns 0. When the last external reference goes, the
// object is deleted only if no internal reference remains. The device pointer is copied first
// because the members are gone after delete this.
ULONG Resource::ReleaseExternal() {
    if (external_ == 0) return 0;
    const ULONG left = --external_;
    if (left == 0) {
        Device* device = device_;
        const bool destroy = internal_ == 0;
        device->OnExternalRelease(this, destroy);
        if (destroy) delete this;
        device->Release();
    }
    return left;
}

// Deletes only when both counts have reached zero. At zero internal references it does nothing.
void Resource::ReleaseInternal() {
    if (internal_ > 0 && --internal_ == 0 && external_ == 0) delete this;
}

// ---------------------------------------------------------------------------

Surface::Surface(Device* device, D3DPOOL pool, bool implicit, DWORD usage, bool lockable)
    : Resource(device, pool, implicit), usage_(usage), lockable_(lockable) {}

// A level of a texture, held internally and owned by the texture's list of levels.
Surface::Surface(Texture* container, DWORD usage, bool lockable)
    : Resource(container->device(), container->pool(), true),
      container_(container),
      usage_(usage),
      lockable_(lockable) {}

// Lets the renderer drop whatever it made on the card for this surface.
Surface::~Surface() { device()->renderer().Forget(this); }

Resource* Surface::owner() { return container_ ? static_cast<Resource*>(container_) : this; }

HRESULT Surface::QueryInterface(REFIID, void** object) {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
}

// A level counts its references on its texture, so the level lives exactly as long as the texture
// does.
ULONG Surface::AddRef() { return container_ ? container_->AddRef() : AddRefExternal(); }
ULONG Surface::Release() { return container_ ? container_->Release() : ReleaseExternal(); }

HRESULT Surface::GetDevice(IDirect3DDevice8** device) {
    if (!device) return D3DERR_INVALIDCALL;
    this->device()->AddRef();
    *device = this->device();
    return D3D_OK;
}

// Size includes row padding: a 3x5 R5G6B5 surface reports 8 × 5 = 40 bytes.
HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = image_.format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage_;
    desc->Pool = pool();
    desc->Size = UINT(image_.pitch) * UINT(image_.height);
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = UINT(image_.width);
    desc->Height = UINT(image_.height);
    return D3D_OK;
}

// Refuses surfaces made unlockable, such as default-pool texture levels. LockInternal itself skips
// this check.
HRESULT Surface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    if (!lockable_) return D3DERR_INVALIDCALL;
    return LockInternal(lockedRect, rect, flags);
}

// Only one lock at a time. A given rectangle must be non-empty and inside the image, and a null
// rect locks the whole surface. BeforeLock runs before the pointer is handed out.
HRESULT Surface::LockInternal(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    if (!lockedRect || locked_) return D3DERR_INVALIDCALL;
    RECT r{0, 0, image_.width, image_.height};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > image_.width ||
            rect->bottom > image_.height || rect->left >= rect->right ||
            rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        r = *rect;
    }
    device()->BeforeLock(this);
    const int bpp = BytesPerPixel(image_.format);
    lockedRect->Pitch = image_.pitch;
    // Points at the rectangle's top-left pixel, with Pitch still the whole row: left = 2 in R5G6B5
    // starts 4 bytes into row top.
    lockedRect->pBits = image_.Row(int(r.top)) + size_t(r.left) * size_t(bpp);
    locked_ = true;
    lockRect_ = r;
    lockFlags_ = flags;
    return D3D_OK;
}

// A read-only lock skips both steps. Otherwise Refresh must run first, because the renderer
// uploads texture levels from the ARGB copy that Refresh rebuilds.
HRESULT Surface::UnlockRect() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    if (!(lockFlags_ & D3DLOCK_READONLY)) {
        image_.Refresh(lockRect_);
        device()->renderer().AfterWrite(this, lockRect_);
    }
    return D3D_OK;
}

// ---------------------------------------------------------------------------

Texture::Texture(Device* device, D3DPOOL pool, DWORD usage)
    : Resource(device, pool, false), usage_(usage) {}

Texture::~Texture() { device()->renderer().Forget(this); }

// Each level halves both sides, with 1 as the smallest: 8x2 with 4 levels gives 8x2, 4x1, 2x1 and
// 1x1. A failed Allocate returns false and keeps the levels already made.
bool Texture::Create(UINT width, UINT height, UINT levels, D3DFORMAT format) {
    // Default-pool textures cannot be locked, as on Direct3D 8 hardware.
    const bool lockable = pool() != D3DPOOL_DEFAULT;
    UINT w = width, h = height;
    for (UINT i = 0; i < levels; ++i) {
        auto s = std::make_unique<Surface>(this, usage_, lockable);
        if (!s->image().Allocate(format, int(w), int(h))) return false;
        levels_.push_back(std::move(s));
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return true;
}

HRESULT Texture::QueryInterface(REFIID, void** object) {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
}
ULONG Texture::AddRef() { return AddRefExternal(); }
ULONG Texture::Release() { return ReleaseExternal(); }

HRESULT Texture::GetDevice(IDirect3DDevice8** device) {
    if (!device) return D3DERR_INVALIDCALL;
    this->device()->AddRef();
    *device = this->device();
    return D3D_OK;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels_.size() || !desc) return D3DERR_INVALIDCALL;
    HRESULT hr = levels_[level]->GetDesc(desc);
    desc->Type = D3DRTYPE_SURFACE;
    return hr;
}

// The output is nulled before the range check. The reference is taken on the texture, and the
// level's Release returns it.
HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surfaceLevel) {
    if (!surfaceLevel) return D3DERR_INVALIDCALL;
    *surfaceLevel = nullptr;
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    AddRef();
    *surfaceLevel = levels_[level].get();
    return D3D_OK;
}

// Goes through the level's own lock, so its lockable check applies.
HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->LockRect(lockedRect, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->UnlockRect();
}

// ---------------------------------------------------------------------------

namespace {
// A size of 0 means up to the end: 100 bytes with offset 40 gives 60 bytes from 40. The end check
// is done in size_t so that offset + size cannot wrap. Locks nest: each successful lock adds one
// to the count, and Unlock takes one away. The lock flags are not used.
HRESULT LockBuffer(std::vector<uint8_t>& data, int* lockCount, UINT offset, UINT size,
                   BYTE** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (offset > data.size()) return D3DERR_INVALIDCALL;
    if (size == 0) size = UINT(data.size() - offset);
    if (size_t(offset) + size > data.size()) return D3DERR_INVALIDCALL;
    *out = data.data() + offset;
    ++*lockCount;
    return D3D_OK;
}
}  // namespace

VertexBuffer::VertexBuffer(Device* device, D3DPOOL pool, DWORD usage, DWORD fvf, UINT length)
    : Resource(device, pool, false), usage_(usage), fvf_(fvf), data_(length) {}

HRESULT VertexBuffer::QueryInterface(REFIID, void** object) {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
}
ULONG VertexBuffer::AddRef() { return AddRefExternal(); }
ULONG VertexBuffer::Release() { return ReleaseExternal(); }
HRESULT VertexBuffer::GetDevice(IDirect3DDevice8** device) {
    if (!device) return D3DERR_INVALIDCALL;
    this->device()->AddRef();
    *device = this->device();
    return D3D_OK;
}
HRESULT VertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
    return LockBuffer(data_, &lockCount_, offset, size, data);
}
// An Unlock with no lock outstanding fails.
HRESULT VertexBuffer::Unlock() {
    if (lockCount_ == 0) return D3DERR_INVALIDCALL;
    --lockCount_;
    return D3D_OK;
}
HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = usage_;
    desc->Pool = pool();
    desc->Size = UINT(data_.size());
    desc->FVF = fvf_;
    return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, D3DPOOL pool, DWORD usage, D3DFORMAT format, UINT length)
    : Resource(device, pool, false), usage_(usage), format_(format), data_(length) {}

HRESULT IndexBuffer::QueryInterface(REFIID, void** object) {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
}
ULONG IndexBuffer::AddRef() { return AddRefExternal(); }
ULONG IndexBuffer::Release() { return ReleaseExternal(); }
HRESULT IndexBuffer::GetDevice(IDirect3DDevice8** device) {
    if (!device) return D3DERR_INVALIDCALL;
    this->device()->AddRef();
    *device = this->device();
    return D3D_OK;
}
HRESULT IndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
    return LockBuffer(data_, &lockCount_, offset, size, data);
}
HRESULT IndexBuffer::Unlock() {
    if (lockCount_ == 0) return D3DERR_INVALIDCALL;
    --lockCount_;
    return D3D_OK;
}
HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = format_;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = usage_;
    desc->Pool = pool();
    desc->Size = UINT(data_.size());
    return D3D_OK;
}

}  // namespace d3d8
}  // namespace platform
