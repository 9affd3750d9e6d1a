// Span loops of the software device's pixel pipeline. Each works on up to
// kSpanChunk pixels of one row; the rasterizer chains them.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d8.h"

namespace platform {
namespace d3d8 {

constexpr int kSpanChunk = 512;

// One texture level as a stage samples it for a primitive.
struct Sampler {
    const uint32_t* texels = nullptr;  // ARGB, width per row
    int width = 1, height = 1;         // powers of two
    bool wrapU = true, wrapV = true;   // else clamp
    bool linear = false;               // bilinear, else point
};

// Texture coordinates are in texels scaled by 2^32.
void SampleSpan(const Sampler& s, int64_t u, int64_t v, int64_t du, int64_t dv, int n,
                uint32_t* out);
// Rectangle path: per-column texel indices and fractions, computed once per
// quad. Columns [runStart, runEnd) read consecutive texels with one fraction
// (an unscaled quad away from the texture's edges), which has its own loop.
struct ColumnTable {
    std::vector<int32_t> i0, i1;
    std::vector<uint8_t> f;
    bool fracZero = true;   // every fraction is 0
    int runStart = 0, runEnd = 0;
};
void BuildColumns(const Sampler& s, int64_t u0, int64_t du, int n, ColumnTable* table);
// Samples columns [c, c + n) of the table in the row at v. Returns the pixels:
// out, or the texture row itself when the columns map 1:1 onto its texels.
const uint32_t* SampleRow(const Sampler& s, const ColumnTable& table, int c, int64_t v, int n,
                          uint32_t* out);

// Colour channels in units of 2^-16, a, r, g, b.
void GouraudSpan(const int64_t value[4], const int64_t step[4], int n, uint32_t* out);
void FillSpan(uint32_t* out, uint32_t argb, int n);
void ModulateSpan(const uint32_t* x, const uint32_t* y, int n, uint32_t* out);
void ModulateConstSpan(const uint32_t* x, uint32_t k, int n, uint32_t* out);

bool Compare(DWORD func, uint32_t value, uint32_t reference);
void AlphaTestSpan(const uint32_t* src, DWORD func, DWORD ref, int n, uint8_t* mask);
// Tests zval against zrow where mask is set, clears mask where it fails and
// writes passing values when write is on.
void DepthTestSpan(uint16_t* zrow, const uint16_t* zval, DWORD func, bool write, int n,
                   uint8_t* mask);

enum class BlendMode { Replace, AlphaBlend, AlphaAdd, General };
BlendMode ClassifyBlend(DWORD src, DWORD dest);
// Blends src into dst where mask (if any) is set. An X8R8G8B8 target keeps
// 0xff in its unused byte.
void BlendSpan(BlendMode mode, DWORD srcFactor, DWORD destFactor, const uint32_t* src,
               const uint8_t* mask, int n, bool xrgb, uint32_t* dst);
// The blend of one pixel by the general rule.
uint32_t BlendPixel(DWORD srcFactor, DWORD destFactor, uint32_t s, uint32_t d);

}  // namespace d3d8
}  // namespace platform
