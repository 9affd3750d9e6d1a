// D3DX texture creation (empty or from image files in memory) and saving a
// surface as a 24-bit Windows bitmap.
#include <algorithm>
#include <cstring>
#include <string>

#include "d3dx8.h"
#include "image_decode.h"
#include "paths.h"
#include "safe_file.h"
#include "d3d8_device.h"
#include "d3d8_objects.h"

using platform::d3d8::AsSurface;
using platform::d3d8::AsTexture;
using platform::d3d8::BytesPerPixel;
using platform::d3d8::FromArgb;
using platform::d3d8::IsColorFormat;
using platform::d3d8::ToArgb;

namespace {

// Returns the smallest power of two not below v, stopping at 2^31 so the shift cannot overflow:
// 300 gives 512, 512 stays 512, and anything above 2^31 gives 2^31.
UINT NextPow2(UINT v) {
    UINT p = 1;
    while (p < v && p < (1u << 31)) p <<= 1;
    return p;
}

// Counts mip levels down to 1x1, each side halving and sticking at 1; 256x64 passes through
// 128x32, 64x16 and so on to 2x1 and 1x1, giving nine levels.
UINT FullChain(UINT w, UINT h) {
    UINT levels = 1;
    while (w > 1 || h > 1) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        ++levels;
    }
    return levels;
}

// Sizes the device accepts: powers of two up to its limit.
UINT TextureSize(UINT requested) {
    // max(1, ...) keeps a zero request from reaching NextPow2; the rounded size is then clamped to
    // the device limit, so 300 becomes 512 when the limit allows it.
    return std::min(NextPow2(std::max(1u, requested)), UINT(platform::d3d8::kMaxTextureSize));
}

// A format the device can make a texture in; the closest for others.
D3DFORMAT TextureFormat(D3DFORMAT requested, bool alpha) {
    // A format IsColorFormat accepts is kept as asked; any other becomes 32-bit with or without
    // alpha.
    if (IsColorFormat(requested)) return requested;
    return alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

// Writes ARGB pixels (w x h) into a texture level, converting to its format.
void WriteLevel(IDirect3DTexture8* texture, UINT level, const std::vector<uint32_t>& argb, int w,
                int h) {
    platform::d3d8::Surface* s = AsTexture(texture)->level(int(level));
    D3DLOCKED_RECT lr;
    // If the level cannot be locked, nothing is written and the caller is not told.
    if (FAILED(s->LockInternal(&lr, nullptr, 0))) return;
    const D3DFORMAT f = s->image().format;
    const int bpp = BytesPerPixel(f);
    for (int y = 0; y < h; ++y) {
        // Rows are addressed through the lock's pitch, which may be larger than w times the pixel
        // size.
        uint8_t* row = static_cast<uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch);
        const uint32_t* src = &argb[size_t(y) * size_t(w)];
        // ARGB words already have the A8R8G8B8 layout, so rows are copied whole; every other
        // format goes pixel by pixel through FromArgb.
        if (f == D3DFMT_A8R8G8B8) {
            std::memcpy(row, src, size_t(w) * 4);
        } else {
            for (int x = 0; x < w; ++x) FromArgb(f, src[x], row + size_t(x) * size_t(bpp));
        }
    }
    s->UnlockRect();
}

// Halves an ARGB image with a 2x2 box filter (a 1-wide side keeps its size).
std::vector<uint32_t> Halve(const std::vector<uint32_t>& src, int w, int h, int* nw, int* nh) {
    *nw = std::max(1, w / 2);
    *nh = std::max(1, h / 2);
    std::vector<uint32_t> out(size_t(*nw) * size_t(*nh));
    for (int y = 0; y < *nh; ++y)
        for (int x = 0; x < *nw; ++x) {
            // Source coordinates are clamped to the last column and row, so odd sizes and 1-wide
            // sides reuse an edge pixel instead of reading past it.
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            const uint32_t p[4] = {src[size_t(y0 * w + x0)], src[size_t(y0 * w + x1)],
                                   src[size_t(y1 * w + x0)], src[size_t(y1 * w + x1)]};
            uint32_t v = 0;
            // Each of the four 8-bit channels is averaged on its own; the starting 2 rounds to
            // nearest, so channel values 1, 2, 2, 2 sum to 9 and give 2.
            for (int sh = 0; sh < 32; sh += 8) {
                uint32_t sum = 2;
                for (uint32_t q : p) sum += (q >> sh) & 0xff;
                v |= (sum >> 2) << sh;
            }
            out[size_t(y * *nw + x)] = v;
        }
    return out;
}

void Describe(const platform::d3dx8::ImageDescription& d, D3DXIMAGE_INFO* info) {
    info->Width = UINT(d.width);
    info->Height = UINT(d.height);
    info->Depth = 1;
    info->MipLevels = UINT(d.mipLevels);
    info->Format = d.format;
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = d.fileFormat;
}

}  // namespace

HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE8 device, UINT width, UINT height,
                                 UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 LPDIRECT3DTEXTURE8* texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // A zero or D3DX_DEFAULT size means 256 before rounding to a power of two.
    const UINT w = TextureSize(width == 0 || width == D3DX_DEFAULT ? 256 : width);
    const UINT h = TextureSize(height == 0 || height == D3DX_DEFAULT ? 256 : height);
    const UINT full = FullChain(w, h);
    // Zero or D3DX_DEFAULT asks for the full chain, and a larger count is cut to it, so 20 levels
    // on a 256x256 texture become 9.
    const UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? full : std::min(mipLevels, full);
    // D3DX_DEFAULT becomes D3DFMT_UNKNOWN, and because the alpha flag is set, any format
    // IsColorFormat rejects ends up as A8R8G8B8.
    const D3DFORMAT f = TextureFormat(format == D3DFORMAT(D3DX_DEFAULT) ? D3DFMT_UNKNOWN : format, true);
    return device->CreateTexture(w, h, levels, usage, f, pool, texture);
}

HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID srcData, UINT srcDataSize,
                                                D3DXIMAGE_INFO* srcInfo) {
    if (!srcData || !srcInfo) return D3DERR_INVALIDCALL;
    platform::d3dx8::ImageDescription d;
    const HRESULT hr =
        platform::d3dx8::DescribeImage(static_cast<const uint8_t*>(srcData), srcDataSize, &d);
    if (FAILED(hr)) return hr;
    Describe(d, srcInfo);
    return D3D_OK;
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(
    LPDIRECT3DDEVICE8 device, LPCVOID srcData, UINT srcDataSize, UINT width, UINT height,
    UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD, DWORD, D3DCOLOR colorKey,
    D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*, LPDIRECT3DTEXTURE8* texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Null or empty data counts as bad image data, while a missing device or output pointer counts
    // as a bad call.
    if (!srcData || srcDataSize == 0) return D3DXERR_INVALIDDATA;
    platform::d3dx8::DecodedImage img;
    HRESULT hr = platform::d3dx8::DecodeImage(static_cast<const uint8_t*>(srcData), srcDataSize, &img);
    if (FAILED(hr)) return hr;
    const platform::d3dx8::ImageDescription& d = img.description;

    // The surface is the asked (or the image's) size rounded up to powers of
    // two; the image is placed at the top left, never resampled.
    const UINT w = TextureSize(width == 0 || width == D3DX_DEFAULT ? UINT(d.width) : width);
    const UINT h = TextureSize(height == 0 || height == D3DX_DEFAULT ? UINT(d.height) : height);
    const UINT full = FullChain(w, h);
    const UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? full : std::min(mipLevels, full);
    // With no format asked, the file's own format is tried; if IsColorFormat rejects it, whether
    // the image has alpha chooses between A8R8G8B8 and X8R8G8B8.
    const D3DFORMAT requested =
        format == D3DFORMAT(D3DX_DEFAULT) || format == D3DFMT_UNKNOWN ? d.format : format;
    const D3DFORMAT f = TextureFormat(requested, d.hasAlpha);

    IDirect3DTexture8* tex = nullptr;
    hr = device->CreateTexture(w, h, levels, usage, f, pool, &tex);
    if (FAILED(hr)) return hr;

    // The top level starts as transparent black, so any area the image does not cover stays zero.
    std::vector<uint32_t> level(size_t(w) * size_t(h), 0);
    // Only the overlap is copied, so an image larger than the clamped texture is cut off at the
    // right and bottom edges.
    const int cw = std::min(int(w), d.width), ch = std::min(int(h), d.height);
    for (int y = 0; y < ch; ++y) {
        const uint32_t* src = &img.argb[size_t(y) * size_t(d.width)];
        uint32_t* dst = &level[size_t(y) * w];
        // A colorKey of zero turns keying off; otherwise a pixel equal to it in all four channels,
        // alpha included, becomes transparent black.
        for (int x = 0; x < cw; ++x) dst[x] = (colorKey != 0 && src[x] == colorKey) ? 0u : src[x];
    }
    int lw = int(w), lh = int(h);
    for (UINT i = 0; i < levels; ++i) {
        // Each level is filtered from the one before it, not from the source, and lw and lh follow
        // its size down the chain.
        if (i > 0) level = Halve(level, lw, lh, &lw, &lh);
        WriteLevel(tex, i, level, lw, lh);
    }
    // srcInfo receives the file's own size and format, not the texture's.
    if (srcInfo) Describe(d, srcInfo);
    *texture = tex;
    return D3D_OK;
}

namespace {
// Bytes go out low first, the little-endian order the bitmap headers use.
void Put16(std::string* b, uint32_t v) {
    b->push_back(char(v & 0xff));
    b->push_back(char((v >> 8) & 0xff));
}
void Put32(std::string* b, uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}
}  // namespace

HRESULT WINAPI D3DXSaveSurfaceToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat,
                                      LPDIRECT3DSURFACE8 srcSurface, const PALETTEENTRY*,
                                      const RECT* srcRect) {
    // Only BMP output is written; any other file format is refused as an invalid call.
    if (!destFile || !srcSurface || destFormat != D3DXIFF_BMP) return D3DERR_INVALIDCALL;
    platform::d3d8::Surface* surface = AsSurface(srcSurface);
    const platform::d3d8::Image& img = surface->image();
    if (!IsColorFormat(img.format)) return D3DERR_INVALIDCALL;
    RECT r{0, 0, img.width, img.height};
    if (srcRect) {
        // The rectangle has to lie inside the surface and have positive width and height.
        if (srcRect->left < 0 || srcRect->top < 0 || srcRect->right > img.width ||
            srcRect->bottom > img.height || srcRect->left >= srcRect->right ||
            srcRect->top >= srcRect->bottom)
            return D3DERR_INVALIDCALL;
        r = *srcRect;
    }
    const uint32_t w = uint32_t(r.right - r.left), h = uint32_t(r.bottom - r.top);
    // Bitmap rows are padded to a multiple of four bytes; a row 5 pixels wide holds 15 bytes of
    // colour plus 1 byte of padding.
    const uint32_t rowBytes = (w * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * h;
    std::string out;
    out.reserve(54 + imageBytes);
    // BITMAPFILEHEADER
    out += "BM";
    // The file size is the 54 bytes of the two headers plus the pixel data, which starts right
    // after them at offset 54.
    Put32(&out, 54 + imageBytes);
    Put32(&out, 0);
    Put32(&out, 54);
    // BITMAPINFOHEADER: bottom-up, 24 bits, uncompressed
    Put32(&out, 40);
    Put32(&out, w);
    // A positive height marks the rows as bottom-up, which matches the loop below starting at the
    // last row.
    Put32(&out, h);
    Put16(&out, 1);
    Put16(&out, 24);
    Put32(&out, 0);
    Put32(&out, imageBytes);
    Put32(&out, 2835);
    Put32(&out, 2835);
    Put32(&out, 0);
    Put32(&out, 0);
    // Locked, so that a device drawing elsewhere brings the pixels here first.
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockInternal(&locked, nullptr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    const int bpp = BytesPerPixel(img.format);
    for (LONG y = r.bottom - 1; y >= r.top; --y) {
        const uint8_t* row = img.Row(int(y));
        for (LONG x = r.left; x < r.right; ++x) {
            // Each pixel is written low byte first (blue, green, red), and alpha is dropped.
            const uint32_t c = ToArgb(img.format, row + size_t(x) * size_t(bpp));
            out.push_back(char(c & 0xff));
            out.push_back(char((c >> 8) & 0xff));
            out.push_back(char((c >> 16) & 0xff));
        }
        out.append(rowBytes - w * 3, '\0');
    }
    surface->UnlockRect();
    // The name is in Windows form, like every file name the engine hands over.
    // The file is written whole through a temporary one, which never waits:
    // a named pipe in its place is replaced.
    const std::string path = platform::ResolvePath(destFile);
    // Any nonzero result from ReplaceFileContents is reported as D3DERR_INVALIDCALL.
    return platform::ReplaceFileContents(path, out) == 0 ? D3D_OK : D3DERR_INVALIDCALL;
}
