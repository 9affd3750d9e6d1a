// DDS files: the header is read field by field (little-endian), the top level
// is decoded; DXT1/3/5 blocks go through libsquish. Sizes are checked against
// the data before anything is read.
#include <squish.h>

#include "d3d8_objects.h"
#include "image_decode.h"

namespace platform {
namespace d3dx8 {

namespace {

constexpr uint32_t kMagic = 0x20534444;  // "DDS "
constexpr size_t kHeaderSize = 128;      // magic + 124-byte header
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kPfAlphaPixels = 0x1;
constexpr uint32_t kPfFourCC = 0x4;
constexpr uint32_t kPfRgb = 0x40;

// Builds a little-endian 32-bit value byte by byte, so neither host byte order nor alignment
// matters.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Holds the file fields needed for decoding; format stays D3DFMT_UNKNOWN until a supported pixel
// format is recognised.
struct Header {
    uint32_t width, height, mipCount;
    D3DFORMAT format;
    int bytesPerPixel;  // 0 for block-compressed formats
};

// A format is recognised only when the bit count and all four masks match a table entry exactly;
// any other combination gives D3DFMT_UNKNOWN, and the file is refused.
D3DFORMAT FromMasks(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    struct Known {
        uint32_t bits, r, g, b, a;
        D3DFORMAT format;
    };
    static const Known known[] = {
        {32, 0xff0000, 0xff00, 0xff, 0xff000000, D3DFMT_A8R8G8B8},
        {32, 0xff0000, 0xff00, 0xff, 0, D3DFMT_X8R8G8B8},
        {24, 0xff0000, 0xff00, 0xff, 0, D3DFMT_R8G8B8},
        {16, 0xf800, 0x07e0, 0x001f, 0, D3DFMT_R5G6B5},
        {16, 0x7c00, 0x03e0, 0x001f, 0, D3DFMT_X1R5G5B5},
        {16, 0x7c00, 0x03e0, 0x001f, 0x8000, D3DFMT_A1R5G5B5},
        {16, 0x0f00, 0x00f0, 0x000f, 0xf000, D3DFMT_A4R4G4B4},
    };
    for (const Known& k : known)
        if (k.bits == bits && k.r == r && k.g == g && k.b == b && k.a == a) return k.format;
    return D3DFMT_UNKNOWN;
}

HRESULT ReadHeader(const uint8_t* data, size_t size, Header* h) {
    // Once the size check passes, every header offset read below lies inside the data.
    if (size < kHeaderSize || U32(data) != kMagic || U32(data + 4) != 124) return D3DXERR_INVALIDDATA;
    const uint8_t* hd = data + 4;
    const uint32_t flags = U32(hd + 4);
    // The file stores the height before the width.
    h->height = U32(hd + 8);
    h->width = U32(hd + 12);
    // Without the mip-count flag, or with a count of zero, one level is assumed.
    h->mipCount = (flags & kFlagMipCount) && U32(hd + 24) > 0 ? U32(hd + 24) : 1;
    const uint8_t* pf = hd + 72;
    // The pixel-format block has to state its own size as 32.
    if (U32(pf) != 32) return D3DXERR_INVALIDDATA;
    const uint32_t pfFlags = U32(pf + 4);
    h->format = D3DFMT_UNKNOWN;
    h->bytesPerPixel = 0;
    if (pfFlags & kPfFourCC) {
        const uint32_t fourcc = U32(pf + 8);
        // Any other FourCC code leaves the format unknown, which ends in the error below.
        if (fourcc == uint32_t(D3DFMT_DXT1) || fourcc == uint32_t(D3DFMT_DXT3) ||
            fourcc == uint32_t(D3DFMT_DXT5))
            h->format = D3DFORMAT(fourcc);
    } else if (pfFlags & kPfRgb) {
        const uint32_t bits = U32(pf + 12);
        // The alpha mask counts only when the alpha-pixels flag is set, so a stray mask does not
        // turn X8R8G8B8 into A8R8G8B8.
        const uint32_t alpha = (pfFlags & kPfAlphaPixels) ? U32(pf + 28) : 0;
        h->format = FromMasks(bits, U32(pf + 16), U32(pf + 20), U32(pf + 24), alpha);
        h->bytesPerPixel = int(bits / 8);
    }
    if (h->format == D3DFMT_UNKNOWN) return D3DXERR_INVALIDDATA;
    // The 65535 bound keeps the size product small and the int conversions in Describe positive.
    if (h->width == 0 || h->height == 0 || h->width > 65535 || h->height > 65535)
        return D3DXERR_INVALIDDATA;
    // The top level must be present in full.
    uint64_t needed;
    if (h->bytesPerPixel == 0) {
        // Block formats store 4x4 blocks, rounded up: 100x60 DXT1 needs 25*15 = 375 blocks of 8
        // bytes, or 3000 bytes, and DXT3 or DXT5 need twice that.
        const uint64_t blocks = uint64_t((h->width + 3) / 4) * ((h->height + 3) / 4);
        needed = blocks * (h->format == D3DFMT_DXT1 ? 8 : 16);
    } else {
        needed = uint64_t(h->width) * h->height * uint64_t(h->bytesPerPixel);
    }
    // size is at least kHeaderSize at this point, so the subtraction cannot wrap; only the top
    // level is required, and smaller mip levels may be missing.
    if (needed > size - kHeaderSize) return D3DXERR_INVALIDDATA;
    return D3D_OK;
}

void Describe(const Header& h, ImageDescription* out) {
    out->width = int(h.width);
    out->height = int(h.height);
    out->mipLevels = int(h.mipCount);
    out->format = h.format;
    out->fileFormat = D3DXIFF_DDS;
    // DXT1 counts as having alpha because its blocks can mark pixels transparent.
    out->hasAlpha = h.format == D3DFMT_A8R8G8B8 || h.format == D3DFMT_A1R5G5B5 ||
                    h.format == D3DFMT_A4R4G4B4 || h.format == D3DFMT_DXT1 ||
                    h.format == D3DFMT_DXT3 || h.format == D3DFMT_DXT5;
}

}  // namespace

HRESULT DescribeDds(const uint8_t* data, size_t size, ImageDescription* out) {
    Header h;
    const HRESULT hr = ReadHeader(data, size, &h);
    if (SUCCEEDED(hr)) Describe(h, out);
    return hr;
}

HRESULT DecodeDds(const uint8_t* data, size_t size, DecodedImage* out) {
    Header h;
    HRESULT hr = ReadHeader(data, size, &h);
    if (FAILED(hr)) return hr;
    Describe(h, &out->description);
    // Describe has already run, so an image that is too large still leaves its description filled
    // in when the error returns.
    if (h.width > uint32_t(kMaxDecodeSize) || h.height > uint32_t(kMaxDecodeSize))
        return D3DXERR_INVALIDDATA;
    const uint8_t* pixels = data + kHeaderSize;
    // Pixels are read tightly packed with no row padding, the same layout ReadHeader checked the
    // data size against.
    const size_t count = size_t(h.width) * h.height;
    out->argb.resize(count);
    if (h.bytesPerPixel == 0) {
        std::vector<uint8_t> rgba(count * 4);
        const int flags = h.format == D3DFMT_DXT1 ? squish::kDxt1
                          : h.format == D3DFMT_DXT3 ? squish::kDxt3
                                                    : squish::kDxt5;
        squish::DecompressImage(rgba.data(), int(h.width), int(h.height), pixels, flags);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = &rgba[i * 4];
            // squish writes bytes in the order red, green, blue, alpha; they are repacked here
            // into ARGB words.
            out->argb[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    } else if (h.format == D3DFMT_R8G8B8) {
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = pixels + i * 3;  // blue, green, red
            // Alpha is forced to opaque because R8G8B8 has no alpha channel.
            out->argb[i] = 0xff000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
    } else {
        for (size_t i = 0; i < count; ++i)
            out->argb[i] = platform::d3d8::ToArgb(h.format, pixels + i * size_t(h.bytesPerPixel));
    }
    return D3D_OK;
}

}  // namespace d3dx8
}  // namespace platform
