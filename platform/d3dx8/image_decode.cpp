// Picks the decoder by the file's signature; a file without one is tried as TGA.
#include "image_decode.h"

#include <cstring>

namespace platform {
namespace d3dx8 {

namespace {

enum class Kind { Png, Jpeg, Bmp, Dds, Tga };

// Signatures are tested in a fixed order and the first match wins; data that matches none goes to
// the TGA path, whose own checks must reject it.
Kind Identify(const uint8_t* d, size_t n) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (n >= 8 && std::memcmp(d, png, 8) == 0) return Kind::Png;
    if (n >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff) return Kind::Jpeg;
    if (n >= 4 && std::memcmp(d, "DDS ", 4) == 0) return Kind::Dds;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return Kind::Bmp;
    return Kind::Tga;
}

}  // namespace

HRESULT DescribeImage(const uint8_t* data, size_t size, ImageDescription* out) {
    // Because null and empty input are refused here, Identify never sees an empty buffer.
    if (!data || size == 0 || !out) return D3DXERR_INVALIDDATA;
    switch (Identify(data, size)) {
    case Kind::Png: return DescribePng(data, size, out);
    case Kind::Jpeg: return DescribeJpeg(data, size, out);
    case Kind::Dds: return DescribeDds(data, size, out);
    // The bmp flag makes the stb decoder check the signature again and label the image BMP rather
    // than TGA.
    case Kind::Bmp: return DescribeStb(data, size, true, out);
    default: return DescribeStb(data, size, false, out);
    }
}

HRESULT DecodeImage(const uint8_t* data, size_t size, DecodedImage* out) {
    if (!data || size == 0 || !out) return D3DXERR_INVALIDDATA;
    switch (Identify(data, size)) {
    case Kind::Png: return DecodePng(data, size, out);
    case Kind::Jpeg: return DecodeJpeg(data, size, out);
    case Kind::Dds: return DecodeDds(data, size, out);
    case Kind::Bmp: return DecodeStb(data, size, true, out);
    default: return DecodeStb(data, size, false, out);
    }
}

}  // namespace d3dx8
}  // namespace platform
