// Span loops of the pixel pipeline. Two colour channels are processed at once
// in one 32-bit word (red and blue, alpha and green, each in a 16-bit lane),
// which gives exactly the per-channel results of sw_pixel.h.
#include "sw_kernels.h"

#include <cstring>

#include "sw_pixel.h"

namespace platform {
namespace d3d8 {

namespace {

// Keeps bits 0-7 and 16-23, the low byte of each 16-bit lane. Applied to a pixel it keeps blue and
// red; after a shift right by 8 it keeps green and alpha.
constexpr uint32_t kLanes = 0x00ff00ffu;

// Mul8 on both 16-bit lanes of x (channels in bits 0-7 and 16-23) by f.
inline uint32_t MulLanes(uint32_t x, uint32_t f) {
    // Each lane's product is at most 255*255 = 65025, and 65025 + 128 still fits in 16 bits, so no
    // carry reaches the other lane. Adding t>>8 and shifting again divides by 255 with rounding:
    // 255*255 gives 65153, then 65153 + 254 = 65407, and 65407 >> 8 = 255.
    const uint32_t t = x * f + 0x00800080u;
    return ((t + ((t >> 8) & kLanes)) >> 8) & kLanes;
}

// Saturating sum of two lane words whose lanes hold at most 255 each.
inline uint32_t AddLanesSat(uint32_t x, uint32_t y) {
    uint32_t s = x + y;
    // Bits 8 and 24 are each lane's carry out of 8 bits. over - (over >> 8) turns a carry into
    // 0xFF in that lane, and the OR saturates it. For 200 + 100 = 0x12C, ORing 0xFF and masking
    // gives 255.
    const uint32_t over = s & 0x01000100u;
    return (s | (over - (over >> 8))) & kLanes;
}

inline uint32_t LerpLanes(uint32_t a, uint32_t b, uint32_t f) {
    // The weights 256-f and f add up to 256, so the shift by 8 divides exactly. f = 0 returns a
    // unchanged. The largest lane value is 255*256 + 128, so lanes stay separate.
    return ((a * (256 - f) + b * f + 0x00800080u) >> 8) & kLanes;
}

inline uint32_t Bilerp(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fu,
                       uint32_t fv) {
    // Blends each row horizontally by fu, then the two rows vertically by fv. The red/blue lanes
    // and the alpha/green lanes are done separately, and alpha/green is shifted back by 8.
    const uint32_t topRb = LerpLanes(t00 & kLanes, t10 & kLanes, fu);
    const uint32_t topAg = LerpLanes((t00 >> 8) & kLanes, (t10 >> 8) & kLanes, fu);
    const uint32_t botRb = LerpLanes(t01 & kLanes, t11 & kLanes, fu);
    const uint32_t botAg = LerpLanes((t01 >> 8) & kLanes, (t11 >> 8) & kLanes, fu);
    return LerpLanes(topRb, botRb, fv) | (LerpLanes(topAg, botAg, fv) << 8);
}

template <bool Wrap>
inline int32_t Address(int64_t i, int size) {
    // Wrapping masks with size-1, which takes size to be a power of two; negative indices wrap as
    // well (-1 & 63 = 63).
    if (Wrap) return int32_t(i & (size - 1));
    return int32_t(i < 0 ? 0 : i >= size ? size - 1 : i);
}

// Sample position in 1/256 texel, rounded to nearest.
inline int64_t Sub8(int64_t coord) { return (coord + (int64_t(1) << 23)) >> 24; }

// u and v carry 32 fractional bits per texel: Sub8 rounds them to 1/256 texel, and a further shift
// by 8 gives the texel index. The template parameters move the filter and address-mode choices out
// of the per-pixel loop.
template <bool Linear, bool WrapU, bool WrapV>
void SampleSpanT(const Sampler& s, int64_t u, int64_t v, int64_t du, int64_t dv, int n,
                 uint32_t* out) {
    const uint32_t* tex = s.texels;
    const int w = s.width, h = s.height;
    for (int k = 0; k < n; ++k, u += du, v += dv) {
        if (!Linear) {
            // The shift floors, giving the texel that contains the sample: 2.75 texels is 704/256,
            // which gives texel 2.
            const int32_t x = Address<WrapU>(Sub8(u) >> 8, w);
            const int32_t y = Address<WrapV>(Sub8(v) >> 8, h);
            out[k] = tex[size_t(y) * size_t(w) + size_t(x)];
        } else {
            // Subtracting half a texel puts the texel centres on whole numbers. A sample at 2.75
            // (704) gives bu = 576, so it blends texels 2 and 3 with weight 64/256 toward texel 3.
            const int64_t bu = Sub8(u) - 128, bv = Sub8(v) - 128;
            const int64_t iu = bu >> 8, iv = bv >> 8;
            const uint32_t fu = uint32_t(bu & 255), fv = uint32_t(bv & 255);
            const int32_t x0 = Address<WrapU>(iu, w), x1 = Address<WrapU>(iu + 1, w);
            const uint32_t* r0 = tex + size_t(Address<WrapV>(iv, h)) * size_t(w);
            const uint32_t* r1 = tex + size_t(Address<WrapV>(iv + 1, h)) * size_t(w);
            out[k] = Bilerp(r0[x0], r0[x1], r1[x0], r1[x1], fu, fv);
        }
    }
}

template <bool Linear>
void SampleSpanL(const Sampler& s, int64_t u, int64_t v, int64_t du, int64_t dv, int n,
                 uint32_t* out) {
    // Picks one of the four address-mode instantiations once per span, not once per pixel.
    if (s.wrapU) {
        if (s.wrapV)
            SampleSpanT<Linear, true, true>(s, u, v, du, dv, n, out);
        else
            SampleSpanT<Linear, true, false>(s, u, v, du, dv, n, out);
    } else {
        if (s.wrapV)
            SampleSpanT<Linear, false, true>(s, u, v, du, dv, n, out);
        else
            SampleSpanT<Linear, false, false>(s, u, v, du, dv, n, out);
    }
}

}  // namespace

void SampleSpan(const Sampler& s, int64_t u, int64_t v, int64_t du, int64_t dv, int n,
                uint32_t* out) {
    if (s.linear)
        SampleSpanL<true>(s, u, v, du, dv, n, out);
    else
        SampleSpanL<false>(s, u, v, du, dv, n, out);
}

// Works out each column's texel indices and horizontal weight once, for spans whose u steps the
// same on every row. SampleRow then reuses them for each row. With point sampling i0 equals i1 and
// every weight is 0, so allZero comes out true.
void BuildColumns(const Sampler& s, int64_t u0, int64_t du, int n, std::vector<int32_t>* i0,
                  std::vector<int32_t>* i1, std::vector<uint8_t>* f, bool* allZero) {
    i0->resize(size_t(n));
    i1->resize(size_t(n));
    f->resize(size_t(n));
    bool zero = true;
    int64_t u = u0;
    for (int k = 0; k < n; ++k, u += du) {
        int64_t a, b;
        uint8_t frac = 0;
        if (s.linear) {
            const int64_t bu = Sub8(u) - 128;
            a = bu >> 8;
            b = a + 1;
            frac = uint8_t(bu & 255);
        } else {
            a = b = Sub8(u) >> 8;
        }
        (*i0)[size_t(k)] = s.wrapU ? Address<true>(a, s.width) : Address<false>(a, s.width);
        (*i1)[size_t(k)] = s.wrapU ? Address<true>(b, s.width) : Address<false>(b, s.width);
        (*f)[size_t(k)] = frac;
        zero = zero && frac == 0;
    }
    *allZero = zero;
}

// The column tables must come from BuildColumns with this same sampler. v is one value shared by
// the whole row.
void SampleRow(const Sampler& s, const int32_t* i0, const int32_t* i1, const uint8_t* f,
               bool fracZero, int64_t v, int n, uint32_t* out) {
    const size_t w = size_t(s.width);
    if (!s.linear) {
        const int64_t iv = Sub8(v) >> 8;
        const uint32_t* row =
            s.texels + size_t(s.wrapV ? Address<true>(iv, s.height) : Address<false>(iv, s.height)) * w;
        for (int k = 0; k < n; ++k) out[k] = row[i0[k]];
        return;
    }
    const int64_t bv = Sub8(v) - 128;
    const int64_t iv = bv >> 8;
    const uint32_t fv = uint32_t(bv & 255);
    const int32_t y0 = s.wrapV ? Address<true>(iv, s.height) : Address<false>(iv, s.height);
    const int32_t y1 = s.wrapV ? Address<true>(iv + 1, s.height) : Address<false>(iv + 1, s.height);
    const uint32_t* r0 = s.texels + size_t(y0) * w;
    const uint32_t* r1 = s.texels + size_t(y1) * w;
    // With every weight zero, LerpLanes returns its first input exactly, so the blend reduces to
    // the top-left texel and can be skipped.
    if (fracZero && fv == 0) {
        for (int k = 0; k < n; ++k) out[k] = r0[i0[k]];
        return;
    }
    for (int k = 0; k < n; ++k) out[k] = Bilerp(r0[i0[k]], r0[i1[k]], r1[i0[k]], r1[i1[k]], f[k], fv);
}

// Channels are stored in A, R, G, B order with 16 fractional bits. Each is rounded, clamped to
// 0..255 and packed from bit 24 down: 0x7F8000 rounds to 128.
void GouraudSpan(const int64_t value[4], const int64_t step[4], int n, uint32_t* out) {
    int64_t c[4] = {value[0], value[1], value[2], value[3]};
    for (int k = 0; k < n; ++k) {
        uint32_t argb = 0;
        for (int ch = 0; ch < 4; ++ch) {
            int64_t v = (c[ch] + 0x8000) >> 16;
            v = v < 0 ? 0 : v > 255 ? 255 : v;
            argb |= uint32_t(v) << (24 - 8 * ch);
            c[ch] += step[ch];
        }
        out[k] = argb;
    }
}

void FillSpan(uint32_t* out, uint32_t argb, int n) {
    for (int k = 0; k < n; ++k) out[k] = argb;
}

void ModulateSpan(const uint32_t* x, const uint32_t* y, int n, uint32_t* out) {
    for (int k = 0; k < n; ++k) out[k] = Modulate(x[k], y[k]);
}

void ModulateConstSpan(const uint32_t* x, uint32_t c, int n, uint32_t* out) {
    for (int k = 0; k < n; ++k) out[k] = Modulate(x[k], c);
}

bool Compare(DWORD func, uint32_t value, uint32_t reference) {
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    // Any function value not listed, D3DCMP_ALWAYS among them, passes.
    default: return true;
    }
}

void AlphaTestSpan(const uint32_t* src, DWORD func, DWORD ref, int n, uint8_t* mask) {
    // Only the low byte of the reference is used, and it is compared with the source alpha.
    const uint32_t r = ref & 0xff;
    for (int k = 0; k < n; ++k) mask[k] = Compare(func, src[k] >> 24, r) ? 1 : 0;
}

void DepthTestSpan(uint16_t* zrow, const uint16_t* zval, DWORD func, bool write, int n,
                   uint8_t* mask) {
    for (int k = 0; k < n; ++k) {
        // Only pixels still set in the mask are tested. A failing pixel is cleared from the mask,
        // and depth is written only for pixels that pass.
        if (!mask[k]) continue;
        if (!Compare(func, zval[k], zrow[k])) {
            mask[k] = 0;
            continue;
        }
        if (write) zrow[k] = zval[k];
    }
}

// Three common factor pairs get fast paths in BlendSpan; every other pair uses the general
// per-channel formula.
BlendMode ClassifyBlend(DWORD src, DWORD dest) {
    if (src == D3DBLEND_ONE && dest == D3DBLEND_ZERO) return BlendMode::Replace;
    if (src == D3DBLEND_SRCALPHA && dest == D3DBLEND_INVSRCALPHA) return BlendMode::AlphaBlend;
    if (src == D3DBLEND_SRCALPHA && dest == D3DBLEND_ONE) return BlendMode::AlphaAdd;
    return BlendMode::General;
}

namespace {
inline uint32_t Factor(DWORD f, uint32_t sc, uint32_t sa, uint32_t dc, uint32_t da) {
    switch (f) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return sc;
    case D3DBLEND_INVSRCCOLOR: return 255 - sc;
    case D3DBLEND_SRCALPHA: return sa;
    case D3DBLEND_INVSRCALPHA: return 255 - sa;
    case D3DBLEND_DESTALPHA: return da;
    case D3DBLEND_INVDESTALPHA: return 255 - da;
    case D3DBLEND_DESTCOLOR: return dc;
    case D3DBLEND_INVDESTCOLOR: return 255 - dc;
    default: return 0;
    }
}
}  // namespace

// Applies src * srcFactor + dest * destFactor to each of the four channels, alpha included. Each
// product goes through Mul8 and the sum saturates. The factor is recomputed per channel, so the
// colour factors use that channel's own value.
uint32_t BlendPixel(DWORD srcFactor, DWORD destFactor, uint32_t s, uint32_t d) {
    const uint32_t sa = s >> 24, da = d >> 24;
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const uint32_t sc = (s >> sh) & 0xff, dc = (d >> sh) & 0xff;
        const uint32_t v = AddSat8(Mul8(sc, Factor(srcFactor, sc, sa, dc, da)),
                                   Mul8(dc, Factor(destFactor, sc, sa, dc, da)));
        out |= v << sh;
    }
    return out;
}

void BlendSpan(BlendMode mode, DWORD srcFactor, DWORD destFactor, const uint32_t* src,
               const uint8_t* mask, int n, bool xrgb, uint32_t* dst) {
    // On targets without alpha, each pixel written gets its alpha forced to 255.
    const uint32_t force = xrgb ? 0xff000000u : 0u;
    switch (mode) {
    case BlendMode::Replace:
        // A null mask writes every pixel.
        if (!mask) {
            if (!force) {
                std::memcpy(dst, src, size_t(n) * 4);
            } else {
                for (int k = 0; k < n; ++k) dst[k] = src[k] | force;
            }
        } else {
            for (int k = 0; k < n; ++k)
                if (mask[k]) dst[k] = src[k] | force;
        }
        return;
    case BlendMode::AlphaBlend:
        for (int k = 0; k < n; ++k) {
            if (mask && !mask[k]) continue;
            const uint32_t s = src[k];
            const uint32_t a = s >> 24;
            // Alpha 255 copies the source; alpha 0 leaves the destination pixel untouched.
            if (a == 255) {
                dst[k] = s | force;
                continue;
            }
            if (a == 0) continue;
            const uint32_t d = dst[k];
            // Computes s*a + d*(255-a) two channels at a time.
            const uint32_t rb = AddLanesSat(MulLanes(s & kLanes, a), MulLanes(d & kLanes, 255 - a));
            const uint32_t ag =
                AddLanesSat(MulLanes((s >> 8) & kLanes, a), MulLanes((d >> 8) & kLanes, 255 - a));
            dst[k] = rb | (ag << 8) | force;
        }
        return;
    case BlendMode::AlphaAdd:
        for (int k = 0; k < n; ++k) {
            if (mask && !mask[k]) continue;
            const uint32_t s = src[k];
            const uint32_t a = s >> 24;
            if (a == 0) continue;
            const uint32_t d = dst[k];
            // Additive blend: s*a + d, saturating in each lane.
            const uint32_t rb = AddLanesSat(MulLanes(s & kLanes, a), d & kLanes);
            const uint32_t ag = AddLanesSat(MulLanes((s >> 8) & kLanes, a), (d >> 8) & kLanes);
            dst[k] = rb | (ag << 8) | force;
        }
        return;
    case BlendMode::General:
        for (int k = 0; k < n; ++k) {
            if (mask && !mask[k]) continue;
            dst[k] = BlendPixel(srcFactor, destFactor, src[k], dst[k]) | force;
        }
        return;
    }
}

}  // namespace d3d8
}  // namespace platform
