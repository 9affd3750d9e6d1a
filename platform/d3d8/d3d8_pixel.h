// The 8-bit colour arithmetic of the software device, in one place so that
// every path (fast kernels, the per-pixel fallback, D3DX's format conversions)
// rounds the same way:
//   product   a*b/255 rounded to the nearest integer      (Mul8)
//   sum       a+b saturated at 255                        (AddSat8)
//   lerp      (a*(256-f) + b*f + 128) >> 8, f in 0..255   (Lerp8)
// Colours are 32-bit ARGB (alpha in the top byte).
#pragma once

#include <cstdint>

namespace platform {
namespace d3d8 {

// round(a * b / 255) for a, b in 0..255.
inline uint32_t Mul8(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t AddSat8(uint32_t a, uint32_t b) {
    const uint32_t s = a + b;
    return s > 255 ? 255 : s;
}

inline uint32_t Lerp8(uint32_t a, uint32_t b, uint32_t f) {
    return (a * (256 - f) + b * f + 128) >> 8;
}

inline uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xff; }

inline uint32_t PackArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Per-channel product of two colours.
inline uint32_t Modulate(uint32_t x, uint32_t y) {
    return PackArgb(Mul8(x >> 24, y >> 24), Mul8((x >> 16) & 0xff, (y >> 16) & 0xff),
                    Mul8((x >> 8) & 0xff, (y >> 8) & 0xff), Mul8(x & 0xff, y & 0xff));
}

// Per-channel saturating sum of two colours.
inline uint32_t AddColors(uint32_t x, uint32_t y) {
    return PackArgb(AddSat8(x >> 24, y >> 24), AddSat8((x >> 16) & 0xff, (y >> 16) & 0xff),
                    AddSat8((x >> 8) & 0xff, (y >> 8) & 0xff), AddSat8(x & 0xff, y & 0xff));
}

// Expands an n-bit channel to 8 bits by replicating its top bits (0 -> 0, max -> 255).
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
inline uint32_t Expand4(uint32_t v) { return (v << 4) | v; }

}  // namespace d3d8
}  // namespace platform
