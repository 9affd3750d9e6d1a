// BMP and TGA through stb_image (Debian's libstb-dev header). Our own static
// copy of the decoder is built with only those two formats, so no other
// format slips in through them.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// Makes stb_image refuse any image with a side larger than 65535.
#define STBI_MAX_DIMENSIONS 65535
#include <stb_image.h>

#include <climits>

#include "image_decode.h"

namespace platform {
namespace d3dx8 {

namespace {

bool IsBmp(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
// Both helpers read little-endian values, whatever the host byte order.
uint32_t U32(const uint8_t* p) { return U16(p) | (U16(p + 2) << 16); }

// stb_image reads zeros past the end of its input; a file too short for the
// pixels its header announces is refused here instead.
bool BmpComplete(const uint8_t* d, size_t size) {
    // 26 bytes cover the file header and the fields the 12-byte-header branch reads.
    if (size < 26) return false;
    const uint64_t offBits = U32(d + 10);
    const uint32_t infoSize = U32(d + 14);
    uint64_t w, h, bpp, compression = 0;
    // A 12-byte info header holds 16-bit sizes; larger headers hold signed 32-bit sizes, the bit
    // count and the compression at fixed offsets.
    if (infoSize == 12) {
        w = U16(d + 18);
        h = U16(d + 20);
        bpp = U16(d + 24);
    } else {
        if (infoSize < 40 || size < 54) return false;
        const int32_t sw = int32_t(U32(d + 18)), sh = int32_t(U32(d + 22));
        // A negative width or height (negative height means top-down rows) counts by its
        // magnitude.
        w = uint64_t(sw < 0 ? -int64_t(sw) : sw);
        h = uint64_t(sh < 0 ? -int64_t(sh) : sh);
        bpp = U16(d + 28);
        compression = U32(d + 30);
    }
    // Only compression values 0, 3 and 6 are checked here, since their pixel data has a size this
    // code can compute.
    if (compression != 0 && compression != 3 && compression != 6) return true;  // stb decides
    // Rows round up to 32-bit words: 5 pixels of 24 bits give (120 + 31) / 32 * 4 = 16 bytes.
    const uint64_t row = (w * bpp + 31) / 32 * 4;
    // 64-bit arithmetic keeps the offset plus all rows from wrapping.
    return offBits + row * h <= size;
}

bool TgaComplete(const uint8_t* d, size_t size) {
    if (size < 18) return false;
    const uint32_t type = d[2];
    const uint64_t w = U16(d + 12), h = U16(d + 14), bytesPerPixel = (uint64_t(d[16]) + 7) / 8;
    // Pixel data follows the 18-byte header, the ID field of d[0] bytes and, when d[1] marks a
    // colour map, its entries of d[7] bits each.
    uint64_t pos = 18 + uint64_t(d[0]) + (d[1] ? uint64_t(U16(d + 5)) * ((uint64_t(d[7]) + 7) / 8) : 0);
    // Types 1, 2 and 3 store pixels uncompressed, so their size follows directly from the header.
    if (type == 1 || type == 2 || type == 3) return pos + w * h * bytesPerPixel <= size;
    if (type == 9 || type == 10 || type == 11) {
        // Walks the run-length packets, where the count is the low 7 bits plus one; a packet with
        // the high bit set holds one pixel's bytes and a raw packet holds count pixels, so header
        // 0x83 gives four pixels from one pixel's bytes.
        for (uint64_t pixels = 0; pixels < w * h;) {
            if (pos >= size) return false;
            const uint32_t header = d[pos++];
            const uint64_t count = (header & 0x7f) + 1;
            pos += (header & 0x80) ? bytesPerPixel : count * bytesPerPixel;
            pixels += count;
        }
        return pos <= size;
    }
    return true;  // stb decides
}

void Describe(int w, int h, int comp, bool bmp, ImageDescription* out) {
    out->width = w;
    out->height = h;
    out->mipLevels = 1;
    out->fileFormat = bmp ? D3DXIFF_BMP : D3DXIFF_TGA;
    // comp is the number of channels in the file: 2 and 4 carry alpha, and 1 and 2 are grey.
    out->hasAlpha = comp == 4 || comp == 2;
    out->format = comp == 4 ? D3DFMT_A8R8G8B8
                  : comp == 2 ? D3DFMT_A8L8
                  : comp == 1 ? D3DFMT_L8
                              : D3DFMT_R8G8B8;
}

}  // namespace

HRESULT DescribeStb(const uint8_t* data, size_t size, bool bmp, ImageDescription* out) {
    // stb_image takes an int length, and the signature must match the bmp flag, so a BMP is never
    // decoded as a TGA or the other way round.
    if (size > size_t(INT_MAX) || bmp != IsBmp(data, size)) return D3DXERR_INVALIDDATA;
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, int(size), &w, &h, &comp)) return D3DXERR_INVALIDDATA;
    // A bitmap stored top-down has a negative height, which stb passes on
    // here (its decoder takes the magnitude).
    if (bmp && h < 0 && h != INT_MIN) h = -h;
    if (w <= 0 || h <= 0) return D3DXERR_INVALIDDATA;
    Describe(w, h, comp, bmp, out);
    return D3D_OK;
}

HRESULT DecodeStb(const uint8_t* data, size_t size, bool bmp, DecodedImage* out) {
    HRESULT hr = DescribeStb(data, size, bmp, &out->description);
    if (FAILED(hr)) return hr;
    if (out->description.width > kMaxDecodeSize || out->description.height > kMaxDecodeSize)
        return D3DXERR_INVALIDDATA;
    // The completeness checks run only before decoding; describing relies on the header alone.
    if (!(bmp ? BmpComplete(data, size) : TgaComplete(data, size))) return D3DXERR_INVALIDDATA;
    int w = 0, h = 0, comp = 0;
    // Asking for 4 channels makes stb return RGBA bytes whatever the file holds.
    stbi_uc* rgba = stbi_load_from_memory(data, int(size), &w, &h, &comp, 4);
    if (!rgba) return D3DXERR_INVALIDDATA;
    // The decoded size has to match the size the info call reported.
    if (w != out->description.width || h != out->description.height) {
        stbi_image_free(rgba);
        return D3DXERR_INVALIDDATA;
    }
    out->argb.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < out->argb.size(); ++i) {
        const stbi_uc* p = rgba + i * 4;
        // RGBA bytes are repacked into ARGB words.
        out->argb[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    stbi_image_free(rgba);
    return D3D_OK;
}

}  // namespace d3dx8
}  // namespace platform
