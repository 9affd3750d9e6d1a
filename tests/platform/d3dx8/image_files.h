// Tiny image files built in memory for the D3DX tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace d3dxtest {

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits of v low byte first, so Put16(b, 0x1234) adds 34 12; any higher bits are
// dropped.
inline void Put16(Bytes* b, uint32_t v) {
    b->push_back(uint8_t(v));
    b->push_back(uint8_t(v >> 8));
}
// Little-endian by two Put16 calls with the low half first, so 0x12345678 becomes 78 56 34 12, the
// byte order that BMP, TGA and DDS headers use.
inline void Put32(Bytes* b, uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}
// Big-endian, most significant byte first, which PNG needs for chunk lengths, IHDR sizes, the
// Adler-32 sum and the CRC.
inline void Put32BE(Bytes* b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b->push_back(uint8_t(v >> s));
}

// Bitwise CRC-32 with the reflected polynomial 0xedb88320; 0u - (c & 1) is all ones only when the
// low bit is set, so the polynomial is XORed in just then. Starting from all ones and inverting
// the result gives the checksum PNG chunks carry.
inline uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

// PNG, 8-bit RGBA (or RGB), one uncompressed deflate block.
inline Bytes Png(int w, int h, const std::vector<uint32_t>& argb, bool alpha) {
    // Each scanline is a filter byte of 0 followed by R, G, B and optionally A, taken from the
    // ARGB value.
    Bytes raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < w; ++x) {
            const uint32_t c = argb[size_t(y * w + x)];
            raw.push_back(uint8_t(c >> 16));
            raw.push_back(uint8_t(c >> 8));
            raw.push_back(uint8_t(c));
            if (alpha) raw.push_back(uint8_t(c >> 24));
        }
    }
    // A zlib header (78 01) followed by one final stored deflate block (01). LEN and its
    // complement NLEN are 16-bit, so the scanlines must fit in 65535 bytes; a 3x5 RGBA image needs
    // 5*(1+12) = 65.
    Bytes z = {0x78, 0x01, 0x01};
    Put16(&z, uint32_t(raw.size()));
    Put16(&z, uint32_t(~raw.size() & 0xffff));
    z.insert(z.end(), raw.begin(), raw.end());
    // Adler-32 over the uncompressed scanlines, with both sums taken modulo 65521 and stored
    // big-endian after the block, as zlib requires.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Put32BE(&z, (b << 16) | a);

    Bytes out = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    // The length field counts the data only, but the CRC covers the four type bytes as well as the
    // data.
    auto chunk = [&](const char* type, const Bytes& data) {
        Put32BE(&out, uint32_t(data.size()));
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        Put32BE(&out, Crc32(body.data(), body.size()));
    };
    Bytes ihdr;
    Put32BE(&ihdr, uint32_t(w));
    Put32BE(&ihdr, uint32_t(h));
    // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then compression, filter and interlace all 0.
    ihdr.insert(ihdr.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

// BMP, 24 bits, bottom-up (or top-down, with a negative height).
inline Bytes Bmp(int w, int h, const std::vector<uint32_t>& argb, bool topDown = false) {
    // Rows pad to a multiple of 4 bytes: a width of 3 gives 9 bytes, rounded up to 12.
    const uint32_t row = (uint32_t(w) * 3 + 3) & ~3u;
    Bytes out = {'B', 'M'};
    // 54 is the 14-byte file header plus the 40-byte info header; the fields that follow are the
    // reserved word, the pixel offset and the info header size.
    Put32(&out, 54 + row * uint32_t(h));
    Put32(&out, 0);
    Put32(&out, 54);
    Put32(&out, 40);
    Put32(&out, uint32_t(w));
    Put32(&out, topDown ? uint32_t(-h) : uint32_t(h));
    Put16(&out, 1);
    Put16(&out, 24);
    // Six zero fields: compression, image size, the two resolutions, colours used and important
    // colours.
    for (int i = 0; i < 6; ++i) Put32(&out, 0);
    for (int i = 0; i < h; ++i) {
        // Bottom-up files store the last image row first.
        const int y = topDown ? i : h - 1 - i;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = argb[size_t(y * w + x)];
            // Blue, green, red order; alpha is dropped.
            out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
        out.resize(out.size() + (row - uint32_t(w) * 3), 0);
    }
    return out;
}

// TGA, 32 bits, uncompressed, top-left origin.
inline Bytes Tga(int w, int h, const std::vector<uint32_t>& argb) {
    // Image type 2 means uncompressed true colour. Descriptor 0x28 is 8 alpha bits plus bit 5 for
    // a top-left origin.
    Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(&out, uint32_t(w));
    Put16(&out, uint32_t(h));
    out.push_back(32);
    out.push_back(0x28);
    for (uint32_t c : argb) Put32(&out, c);  // blue, green, red, alpha
    return out;
}

// DDS header for an uncompressed (bits, masks) or FourCC format.
inline Bytes DdsHeader(uint32_t w, uint32_t h, uint32_t fourcc, uint32_t bits = 0, uint32_t r = 0,
                       uint32_t g = 0, uint32_t b = 0, uint32_t a = 0) {
    // The DDS magic, then a header size of 124.
    Bytes out = {'D', 'D', 'S', ' '};
    Put32(&out, 124);
    Put32(&out, 0x1007);  // caps, height, width, pixel format
    Put32(&out, h);
    Put32(&out, w);
    // 14 zero fields: pitch, depth, mip count and 11 reserved words.
    for (int i = 0; i < 2 + 1 + 11; ++i) Put32(&out, 0);  // pitch, depth, mips, reserved
    // The pixel format block is 32 bytes long. Its flags are 0x4 for FourCC, otherwise 0x40 for
    // RGB plus 0x1 when an alpha mask is given.
    Put32(&out, 32);
    Put32(&out, fourcc ? 0x4 : (0x40 | (a ? 0x1 : 0)));
    Put32(&out, fourcc);
    Put32(&out, bits);
    Put32(&out, r);
    Put32(&out, g);
    Put32(&out, b);
    Put32(&out, a);
    // 0x1000 marks a texture; four zero words follow for the remaining caps and reserved fields.
    Put32(&out, 0x1000);
    for (int i = 0; i < 4; ++i) Put32(&out, 0);
    return out;
}

// Packs the first character into the lowest byte, so FourCC("DXT1") matches the little-endian
// field that DdsHeader writes.
inline uint32_t FourCC(const char* s) {
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) |
           (uint32_t(uint8_t(s[2])) << 16) | (uint32_t(uint8_t(s[3])) << 24);
}

}  // namespace d3dxtest
