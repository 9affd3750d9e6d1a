// PNG through libpng, read from memory. libpng reports errors by longjmp; the
// functions that set the jump point hold no objects with destructors, and
// every buffer is allocated outside them.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "image_decode.h"

namespace platform {
namespace d3dx8 {

namespace {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Feeds libpng bytes from the buffer; comparing n with the remaining count cannot overflow, and a
// short read raises a libpng error that ends at the jump point.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
    Source* src = static_cast<Source*>(png_get_io_ptr(png));
    if (n > src->size - src->pos) png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

// libpng does not allow error handlers to return, so this jumps back to the last setjmp on
// png_jmpbuf; warnings are dropped.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width, height;
    int colorType;
    bool hasTrns;
    size_t rowBytes;
};

// Reads the header and sets the transformations to 32-bit BGRA (ARGB words).
bool ReadHeader(png_structp png, png_infop info, bool transform, Header* h) {
    if (setjmp(png_jmpbuf(png))) return false;
    // An image wider or taller than 65535 fails inside png_read_info.
    png_set_user_limits(png, 65535, 65535);
    png_read_info(png, info);
    h->width = png_get_image_width(png, info);
    h->height = png_get_image_height(png, info);
    h->colorType = png_get_color_type(png, info);
    h->hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Describing stops here and leaves rowBytes at zero; only decoding sets up the conversions.
    if (!transform) return true;
    // Expansion turns palettes, low-bit grey and tRNS into 8-bit channels with alpha; 16-bit
    // samples are cut to 8, grey is copied into RGB, and RGB becomes BGR.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // An image with neither an alpha channel nor tRNS gets an opaque alpha byte after each pixel,
    // which completes the BGRA order.
    if (!(h->colorType & PNG_COLOR_MASK_ALPHA) && !h->hasTrns)
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // Lets png_read_image run every interlace pass into the full rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Read after png_read_update_info, so it reflects the transformed rows.
    h->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

// format records the file's own colour type, not the decoded BGRA, so a palette file reports
// D3DFMT_P8 even though it decodes to full colour; the default case covers RGB with alpha.
void Describe(const Header& h, ImageDescription* out) {
    out->width = int(h.width);
    out->height = int(h.height);
    out->mipLevels = 1;
    out->fileFormat = D3DXIFF_PNG;
    out->hasAlpha = (h.colorType & PNG_COLOR_MASK_ALPHA) || h.hasTrns;
    switch (h.colorType) {
    case PNG_COLOR_TYPE_GRAY: out->format = h.hasTrns ? D3DFMT_A8L8 : D3DFMT_L8; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: out->format = D3DFMT_A8L8; break;
    case PNG_COLOR_TYPE_PALETTE: out->format = D3DFMT_P8; break;
    case PNG_COLOR_TYPE_RGB: out->format = h.hasTrns ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8; break;
    default: out->format = D3DFMT_A8R8G8B8; break;
    }
}

HRESULT Run(const uint8_t* data, size_t size, ImageDescription* desc, DecodedImage* image) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return D3DXERR_INVALIDDATA;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    // An allocation failure is reported as E_OUTOFMEMORY, not as bad data.
    if (!png) return E_OUTOFMEMORY;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return E_OUTOFMEMORY;
    }
    Source src{data, size, 0};
    png_set_read_fn(png, &src, ReadFromMemory);
    Header h{};
    HRESULT hr = D3DXERR_INVALIDDATA;
    if (ReadHeader(png, info, image != nullptr, &h) && h.width > 0 && h.height > 0) {
        Describe(h, desc);
        hr = D3D_OK;
        if (image) {
            if (h.width > png_uint_32(kMaxDecodeSize) || h.height > png_uint_32(kMaxDecodeSize) ||
                h.rowBytes != size_t(h.width) * 4) {
                hr = D3DXERR_INVALIDDATA;
            } else {
                image->argb.assign(size_t(h.width) * h.height, 0);
                std::vector<png_bytep> rows(h.height);
                for (png_uint_32 y = 0; y < h.height; ++y)
                    rows[y] = reinterpret_cast<png_bytep>(image->argb.data() + size_t(y) * h.width);
                if (!ReadRows(png, rows.data())) {
                    image->argb.clear();
                    hr = D3DXERR_INVALIDDATA;
                }
            }
        }
    }
    // Both structures are freed on every path, including after a failed read.
    png_destroy_read_struct(&png, &info, nullptr);
    return hr;
}

}  // namespace

HRESULT DescribePng(const uint8_t* data, size_t size, ImageDescription* out) {
    return Run(data, size, out, nullptr);
}

HRESULT DecodePng(const uint8_t* data, size_t size, DecodedImage* out) {
    return Run(data, size, &out->description, out);
}

}  // namespace d3dx8
}  // namespace platform
