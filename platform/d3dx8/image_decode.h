// Image file decoding for D3DX: PNG (libpng), JPEG (libjpeg-turbo), BMP and
// TGA (stb_image), DDS (own header parser, DXT blocks through libsquish).
// Every decoder reads from memory with bounds checks; a malformed file is an
// error result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d3dx8.h"

namespace platform {
namespace d3dx8 {

// Largest image decoded into pixels (the largest texture the device makes).
constexpr int kMaxDecodeSize = 4096;

struct ImageDescription {
    int width = 0;
    int height = 0;
    int mipLevels = 1;
    D3DFORMAT format = D3DFMT_UNKNOWN;  // the file's own pixel format
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
    bool hasAlpha = false;
};

struct DecodedImage {
    ImageDescription description;
    std::vector<uint32_t> argb;  // width x height, row by row
};

// D3D_OK, or D3DXERR_INVALIDDATA for anything that is not a readable image.
HRESULT DescribeImage(const uint8_t* data, size_t size, ImageDescription* out);
HRESULT DecodeImage(const uint8_t* data, size_t size, DecodedImage* out);

// Per-format decoders (image_*.cpp).
HRESULT DescribePng(const uint8_t* data, size_t size, ImageDescription* out);
HRESULT DecodePng(const uint8_t* data, size_t size, DecodedImage* out);
HRESULT DescribeJpeg(const uint8_t* data, size_t size, ImageDescription* out);
HRESULT DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* out);
HRESULT DescribeStb(const uint8_t* data, size_t size, bool bmp, ImageDescription* out);
HRESULT DecodeStb(const uint8_t* data, size_t size, bool bmp, DecodedImage* out);
HRESULT DescribeDds(const uint8_t* data, size_t size, ImageDescription* out);
HRESULT DecodeDds(const uint8_t* data, size_t size, DecodedImage* out);

}  // namespace d3dx8
}  // namespace platform
