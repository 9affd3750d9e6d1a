// Span loops of the pixel pipeline. Two colour channels are processed at once
// in one 32-bit word (red and blue, alpha and green, each in a 16-bit lane),
// which gives exactly the per-channel results of sw_pixel.h.
#include "sw_kernels.h"

#include <algorithm>
#include <cstring>

#include "sw_kernels_avx2.h"
#include "d3d8_pixel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
// Defined only when the compiler targets SSE2. Without it every vector block below drops out, and
// the scalar loops handle every pixel.
#define VEILMARK_SSE2 1
#endif

namespace platform {
namespace d3d8 {

namespace {

// Selects the two channels at bits 0-7 and 16-23. Each then sits in a 16-bit lane with eight spare
// bits for products and carries.
constexpr uint32_t kLanes = 0x00ff00ffu;

// Mul8 on both 16-bit lanes of x (channels in bits 0-7 and 16-23) by f.
inline uint32_t MulLanes(uint32_t x, uint32_t f) {
    // f must be at most 255. A lane product is then at most 255*255+128 = 65153, which cannot
    // carry into the next lane. Adding t>>8 and shifting by 8 divides by 255 with rounding.
    // Example: lane 255, f 255 gives t 65153, then (65153+254)>>8 = 255.
    const uint32_t t = x * f + 0x00800080u;
    return ((t + ((t >> 8) & kLanes)) >> 8) & kLanes;
}

// Saturating sum of two lane words whose lanes hold at most 255 each.
inline uint32_t AddLanesSat(uint32_t x, uint32_t y) {
    // A lane sum is at most 510, so bit 8 of each lane (bits 8 and 24) marks overflow. over -
    // (over>>8) turns each marked lane into 0xff, which is ORed in. Example: 200+100 = 0x12C
    // becomes 0x1FF, then the mask gives 255.
    uint32_t s = x + y;
    const uint32_t over = s & 0x01000100u;
    return (s | (over - (over >> 8))) & kLanes;
}

// Weights 256-f and f sum to 256. f ranges over 0..255, so a lane stays at most 255*256+128 and no
// carry crosses lanes. With f = 0 the result is exactly a.
inline uint32_t LerpLanes(uint32_t a, uint32_t b, uint32_t f) {
    return ((a * (256 - f) + b * f + 0x00800080u) >> 8) & kLanes;
}

// Splits each texel into the red/blue word and the alpha/green word (shifted down 8). It blends
// each row across with fu, then the two rows with fv, rounding after every stage.
inline uint32_t Bilerp(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fu,
                       uint32_t fv) {
    const uint32_t topRb = LerpLanes(t00 & kLanes, t10 & kLanes, fu);
    const uint32_t topAg = LerpLanes((t00 >> 8) & kLanes, (t10 >> 8) & kLanes, fu);
    const uint32_t botRb = LerpLanes(t01 & kLanes, t11 & kLanes, fu);
    const uint32_t botAg = LerpLanes((t01 >> 8) & kLanes, (t11 >> 8) & kLanes, fu);
    return LerpLanes(topRb, botRb, fv) | (LerpLanes(topAg, botAg, fv) << 8);
}

#if VEILMARK_SSE2
// The same arithmetic on eight 16-bit lanes (two pixels, four channels each).
inline __m128i Mul8x8(__m128i x, __m128i y) {
    // x*y is at most 65025 and +128 still fits an unsigned 16-bit lane, so mullo keeps the full
    // product. The logical shifts then give the same rounded divide by 255 as MulLanes.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Lane weights [256-f x4 | f x4].
inline __m128i Weights(uint32_t f) {
    // Low half 256-f, high half f. The first unpack doubles each 16-bit value and the second
    // doubles each 32-bit pair, so four lanes of each result.
    __m128i w = _mm_cvtsi32_si128(int((f << 16) | (256 - f)));
    w = _mm_unpacklo_epi16(w, w);
    return _mm_unpacklo_epi32(w, w);
}

// Bilinear blend of t00, t10 (row 0) and t01, t11 (row 1) with the weights
// of Weights(fu) and Weights(fv); exactly Bilerp below.
inline uint32_t BilerpSse(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, __m128i wu,
                          __m128i wv) {
    // Each texel is widened to four 16-bit channels, with t00/t01 in the low half and t10/t11 in
    // the high half, so one multiply by wu weights both of them.
    const __m128i zero = _mm_setzero_si128();
    const __m128i r128 = _mm_set1_epi16(128);
    __m128i top = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(t00)), _mm_cvtsi32_si128(int(t10)));
    __m128i bot = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(t01)), _mm_cvtsi32_si128(int(t11)));
    top = _mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), wu);
    bot = _mm_mullo_epi16(_mm_unpacklo_epi8(bot, zero), wu);
    // Adds the two weighted texels of each row: the top row's blend lands in the low 64 bits, the
    // bottom row's in the high 64 bits.
    __m128i tb = _mm_add_epi16(_mm_unpacklo_epi64(top, bot), _mm_unpackhi_epi64(top, bot));
    // This rounding after the horizontal stage mirrors the per-stage rounding of LerpLanes, which
    // keeps the result equal to Bilerp.
    tb = _mm_srli_epi16(_mm_add_epi16(tb, r128), 8);
    tb = _mm_mullo_epi16(tb, wv);
    // After multiplying by wv, the bottom row's weighted half is folded onto the top row's,
    // leaving top*(256-fv)+bot*fv in the low four lanes.
    __m128i r = _mm_add_epi16(tb, _mm_unpackhi_epi64(tb, tb));
    r = _mm_srli_epi16(_mm_add_epi16(r, r128), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
}
#endif

// Wrapping is a bit mask, so it equals a modulo only for power-of-two sizes. A negative i still
// wraps in two's complement: -1 & 7 = 7. Otherwise i is clamped to 0..size-1.
template <bool Wrap>
inline int32_t Address(int64_t i, int size) {
    if (Wrap) return int32_t(i & (size - 1));
    return int32_t(i < 0 ? 0 : i >= size ? size - 1 : i);
}

// Sample position in 1/256 texel, rounded to nearest.
inline int64_t Sub8(int64_t coord) { return (coord + (int64_t(1) << 23)) >> 24; }

// Filter and wrap modes are template parameters, so the per-pixel loops carry no branches on them.
// u, v and the steps are texel coordinates with 32 fraction bits, as Sub8 expects.
template <bool Linear, bool WrapU, bool WrapV>
void SampleSpanT(const Sampler& s, int64_t u, int64_t v, int64_t du, int64_t dv, int n,
                 uint32_t* out) {
    const uint32_t* tex = s.texels;
    const int w = s.width, h = s.height;
    int k = 0;
#if VEILMARK_SSE2
    // Only bilinear sampling gets the two-pixel vector loop. Nearest pixels all go through the
    // scalar loop.
    if (Linear) {
        // Two pixels per round, each lane group with its own weights.
        const __m128i zero = _mm_setzero_si128(), r128 = _mm_set1_epi16(128);
        const __m128i w256 = _mm_set1_epi16(256);
        // Lanes [fp x4 | fq x4]: each pixel gets its own u or v fraction, and lerp derives 256-f
        // lane by lane.
        auto pairWeights = [](uint32_t fp, uint32_t fq) {
            __m128i x = _mm_cvtsi32_si128(int(fp | (fq << 16)));
            x = _mm_unpacklo_epi16(x, x);
            return _mm_unpacklo_epi32(x, x);
        };
        auto pair = [&](uint32_t p, uint32_t q) {
            return _mm_unpacklo_epi8(
                _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p)), _mm_cvtsi32_si128(int(q))), zero);
        };
        auto lerp = [&](__m128i a, __m128i b, __m128i f) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(w256, f)),
                                                              _mm_mullo_epi16(b, f)),
                                                r128),
                                  8);
        };
        // Pixel p is at (u, v) and pixel q one step further. Both are fetched before u and v
        // advance by two steps.
        for (; k + 2 <= n; k += 2) {
            // The half-texel shift puts texel centres at fraction zero. Example: u = 2.0 texels
            // gives Sub8 512, minus 128 is 384, so texel 1 with fraction 128, half way to texel 2.
            // Negative values floor: -64 gives texel -1 with fraction 192.
            const int64_t bup = Sub8(u) - 128, bvp = Sub8(v) - 128;
            const int64_t buq = Sub8(u + du) - 128, bvq = Sub8(v + dv) - 128;
            u += 2 * du;
            v += 2 * dv;
            const int64_t iup = bup >> 8, ivp = bvp >> 8, iuq = buq >> 8, ivq = bvq >> 8;
            const int32_t x0p = Address<WrapU>(iup, w), x1p = Address<WrapU>(iup + 1, w);
            const int32_t x0q = Address<WrapU>(iuq, w), x1q = Address<WrapU>(iuq + 1, w);
            const uint32_t* r0p = tex + size_t(Address<WrapV>(ivp, h)) * size_t(w);
            const uint32_t* r1p = tex + size_t(Address<WrapV>(ivp + 1, h)) * size_t(w);
            const uint32_t* r0q = tex + size_t(Address<WrapV>(ivq, h)) * size_t(w);
            const uint32_t* r1q = tex + size_t(Address<WrapV>(ivq + 1, h)) * size_t(w);
            const __m128i fu = pairWeights(uint32_t(bup & 255), uint32_t(buq & 255));
            const __m128i fv = pairWeights(uint32_t(bvp & 255), uint32_t(bvq & 255));
            const __m128i top = lerp(pair(r0p[x0p], r0q[x0q]), pair(r0p[x1p], r0q[x1q]), fu);
            const __m128i bot = lerp(pair(r1p[x0p], r1q[x0q]), pair(r1p[x1p], r1q[x1q]), fu);
            const __m128i res = lerp(top, bot, fv);
            // Packing saturates to bytes, and the low 8 bytes are the two result pixels.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(res, res));
        }
    }
#endif
    // Continues from the k the vector loop stopped at, so it covers an odd last pixel or the whole
    // span.
    for (; k < n; ++k, u += du, v += dv) {
        if (!Linear) {
            // Nearest uses the unshifted position: Sub8 >> 8 is the texel the coordinate falls in.
            const int32_t x = Address<WrapU>(Sub8(u) >> 8, w);
            const int32_t y = Address<WrapV>(Sub8(v) >> 8, h);
            out[k] = tex[size_t(y) * size_t(w) + size_t(x)];
        } else {
            const int64_t bu = Sub8(u) - 128, bv = Sub8(v) - 128;
            const int64_t iu = bu >> 8, iv = bv >> 8;
            const uint32_t fu = uint32_t(bu & 255), fv = uint32_t(bv & 255);
            const int32_t x0 = Address<WrapU>(iu, w), x1 = Address<WrapU>(iu + 1, w);
            const uint32_t* r0 = tex + size_t(Address<WrapV>(iv, h)) * size_t(w);
            const uint32_t* r1 = tex + size_t(Address<WrapV>(iv + 1, h)) * size_t(w);
#if VEILMARK_SSE2
            out[k] = BilerpSse(r0[x0], r0[x1], r1[x0], r1[x1], Weights(fu), Weights(fv));
#else
            out[k] = Bilerp(r0[x0], r0[x1], r1[x0], r1[x1], fu, fv);
#endif
        }
    }
}

template <bool Linear>
void SampleSpanL(const Sampler& s, int64_t u, int64_t v, int64_t du, int64_t dv, int n,
                 uint32_t* out) {
    // Picks one of four instantiations, so wrap and clamp are fixed for the whole span.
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

// Precomputes, for each of n columns stepping u by du, the left and right texel and the u
// fraction. Every row sharing these columns can then reuse them through SampleRow.
void BuildColumns(const Sampler& s, int64_t u0, int64_t du, int n, ColumnTable* t) {
    t->i0.resize(size_t(n));
    t->i1.resize(size_t(n));
    t->f.resize(size_t(n));
    bool zero = true;
    int64_t u = u0;
    for (int k = 0; k < n; ++k, u += du) {
        int64_t a, b;
        uint8_t frac = 0;
        // For nearest sampling i0 and i1 are equal and every fraction stays 0, so fracZero always
        // ends true.
        if (s.linear) {
            const int64_t bu = Sub8(u) - 128;
            a = bu >> 8;
            b = a + 1;
            frac = uint8_t(bu & 255);
        } else {
            a = b = Sub8(u) >> 8;
        }
        t->i0[size_t(k)] = s.wrapU ? Address<true>(a, s.width) : Address<false>(a, s.width);
        t->i1[size_t(k)] = s.wrapU ? Address<true>(b, s.width) : Address<false>(b, s.width);
        t->f[size_t(k)] = frac;
        zero = zero && frac == 0;
    }
    // With n = 0 this is true and the run below stays empty at 0..0.
    t->fracZero = zero;
    // The longest run of columns on consecutive texels with one fraction.
    t->runStart = t->runEnd = 0;
    // A run needs i0 rising by exactly one per column, one shared fraction and, when bilinear, i1
    // = i0 + 1. A wrap or clamp inside the run breaks it. Example: i0 = 3,4,5,5,6 with equal
    // fractions gives runs 0..3 and 3..5, and the first is kept.
    for (int k = 0; k < n;) {
        int e = k + 1;
        auto fits = [&](int j) {
            return t->i0[size_t(j)] == t->i0[size_t(k)] + (j - k) && t->f[size_t(j)] == t->f[size_t(k)] &&
                   (!s.linear || t->i1[size_t(j)] == t->i0[size_t(j)] + 1);
        };
        // fits(k) can fail only on the i1 rule. A column whose right neighbour wrapped or clamped
        // starts no run.
        if (!fits(k)) {
            ++k;
            continue;
        }
        while (e < n && fits(e)) ++e;
        // Strictly longer only, so on a tie the earlier run stays.
        if (e - k > t->runEnd - t->runStart) {
            t->runStart = k;
            t->runEnd = e;
        }
        k = e;
    }
}

namespace {

// Columns c .. c+n-1 of the table through the general loop.
void SampleColumns(const Sampler& s, const ColumnTable& t, int c, const uint32_t* r0,
                   const uint32_t* r1, uint32_t fv, int n, uint32_t* out) {
    // The pointers are offset by c, so index k addresses table column c + k.
    const int32_t* i0 = t.i0.data() + c;
    const int32_t* i1 = t.i1.data() + c;
    const uint8_t* f = t.f.data() + c;
    if (!s.linear) {
        for (int k = 0; k < n; ++k) out[k] = r0[i0[k]];
        return;
    }
    // With every fraction zero, each lerp returns its first argument unchanged, so the result is
    // the top-left texel. fracZero covers the whole table, which also covers this part.
    if (t.fracZero && fv == 0) {
        for (int k = 0; k < n; ++k) out[k] = r0[i0[k]];
        return;
    }
#if VEILMARK_SSE2
    // One row pair, so the v weights are built once. Only the u weights change per column.
    const __m128i wv = Weights(fv);
    for (int k = 0; k < n; ++k)
        out[k] = BilerpSse(r0[i0[k]], r0[i1[k]], r1[i0[k]], r1[i1[k]], Weights(f[k]), wv);
#else
    for (int k = 0; k < n; ++k) out[k] = Bilerp(r0[i0[k]], r0[i1[k]], r1[i0[k]], r1[i1[k]], f[k], fv);
#endif
}

// Consecutive texels with one fraction fu: pixel k blends r[k], r[k+1] of
// both rows. Reads r0[0..n] and r1[0..n].
void SampleRun(const uint32_t* r0, const uint32_t* r1, uint32_t fu, uint32_t fv, int n,
               uint32_t* out) {
    // The AVX2 kernel handles a prefix and returns its count. SSE continues in fours from there,
    // and the scalar loop does the rest.
    int k = HaveAvx2() ? SampleRunAvx2(r0, r1, fu, fv, n, out) : 0;
#if VEILMARK_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i r128 = _mm_set1_epi16(128);
    const __m128i ua = _mm_set1_epi16(short(256 - fu)), ub = _mm_set1_epi16(short(fu));
    const __m128i va = _mm_set1_epi16(short(256 - fv)), vb = _mm_set1_epi16(short(fv));
    auto lerp = [&](__m128i x, __m128i y, __m128i wa, __m128i wb) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, wa), _mm_mullo_epi16(y, wb)), r128), 8);
    };
    // a1 is loaded one texel after a0, so lane i of a0 and a1 holds a left/right pair.
    for (; k + 4 <= n; k += 4) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + k));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + k + 1));
        __m128i lo = lerp(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(a1, zero), ua, ub);
        __m128i hi = lerp(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(a1, zero), ua, ub);
        // With fv = 0 the vertical lerp would return the top row unchanged, so the second row is
        // neither loaded nor blended.
        if (fv != 0) {
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + k));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + k + 1));
            const __m128i blo = lerp(_mm_unpacklo_epi8(b0, zero), _mm_unpacklo_epi8(b1, zero), ua, ub);
            const __m128i bhi = lerp(_mm_unpackhi_epi8(b0, zero), _mm_unpackhi_epi8(b1, zero), ua, ub);
            lo = lerp(lo, blo, va, vb);
            hi = lerp(hi, bhi, va, vb);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; k < n; ++k) out[k] = Bilerp(r0[k], r0[k + 1], r1[k], r1[k + 1], fu, fv);
}

}  // namespace

const uint32_t* SampleRow(const Sampler& s, const ColumnTable& t, int c, int64_t v, int n,
                          uint32_t* out) {
    // r0 and r1 are the texture rows for v. For nearest both point at the same row, and fv stays
    // 0.
    const size_t w = size_t(s.width);
    const uint32_t *r0, *r1;
    uint32_t fv = 0;
    if (!s.linear) {
        const int64_t iv = Sub8(v) >> 8;
        r0 = r1 = s.texels +
                  size_t(s.wrapV ? Address<true>(iv, s.height) : Address<false>(iv, s.height)) * w;
    } else {
        const int64_t bv = Sub8(v) - 128;
        const int64_t iv = bv >> 8;
        fv = uint32_t(bv & 255);
        r0 = s.texels + size_t(s.wrapV ? Address<true>(iv, s.height) : Address<false>(iv, s.height)) * w;
        r1 = s.texels +
             size_t(s.wrapV ? Address<true>(iv + 1, s.height) : Address<false>(iv + 1, s.height)) * w;
    }
    // The part of [c, c+n) inside the run of consecutive texels.
    const int a = std::max(c, t.runStart), b = std::min(c + n, t.runEnd);
    // No overlap with the run: every column goes through the general loop.
    if (a >= b) {
        SampleColumns(s, t, c, r0, r1, fv, n, out);
        return out;
    }
    // Every column of the run shares this fraction, and its texels are first, first+1, ...
    const uint32_t fu = s.linear ? t.f[size_t(a)] : 0;
    const int32_t first = t.i0[size_t(a)];
    if (fu == 0 && fv == 0) {
        // Texels map 1:1 onto pixels: hand out the texture row itself.
        if (a == c && b == c + n) return r0 + first;
        std::memcpy(out + (a - c), r0 + first, size_t(b - a) * 4);
    } else {
        // Reads up to first + (b - a). The run's rule i1 = i0 + 1 keeps that right neighbour
        // inside the row.
        SampleRun(r0 + first, r1 + first, fu, fv, b - a, out + (a - c));
    }
    // Columns before and after the run are filled separately. Example: c = 10, n = 20, run 15..25:
    // the run fills out[5..14], this fills out[0..4], and the next line fills out[15..19] from
    // column 25.
    if (a > c) SampleColumns(s, t, c, r0, r1, fv, a - c, out);
    if (b < c + n) SampleColumns(s, t, b, r0, r1, fv, c + n - b, out + (b - c));
    return out;
}

// Each channel is 16.16 fixed point, with ch 0 in the top byte. Rounding adds half before the
// shift: 127.5 (0x7F8000) becomes 128. Values outside 0..255 are clamped. The step is added after
// use, so pixel k gets value + k*step.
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

// AVX2 takes a prefix when present, SSE2 handles groups of four, and Modulate finishes the last
// 0-3 pixels.
void ModulateSpan(const uint32_t* x, const uint32_t* y, int n, uint32_t* out) {
    int k = HaveAvx2() ? ModulateAvx2(x, y, n, out) : 0;
#if VEILMARK_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; k + 4 <= n; k += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + k));
        const __m128i lo = Mul8x8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = Mul8x8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; k < n; ++k) out[k] = Modulate(x[k], y[k]);
}

void ModulateConstSpan(const uint32_t* x, uint32_t c, int n, uint32_t* out) {
    int k = HaveAvx2() ? ModulateConstAvx2(x, c, n, out) : 0;
#if VEILMARK_SSE2
    const __m128i zero = _mm_setzero_si128();
    // set1 repeats c in all four pixels, and widening the low half gives c's four channels twice,
    // matching the two pixels in each unpacked half.
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(c)), zero);
    for (; k + 4 <= n; k += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + k));
        const __m128i lo = Mul8x8(_mm_unpacklo_epi8(a, zero), c16);
        const __m128i hi = Mul8x8(_mm_unpackhi_epi8(a, zero), c16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; k < n; ++k) out[k] = Modulate(x[k], c);
}

// Any function not listed, including D3DCMP_ALWAYS, passes.
bool Compare(DWORD func, uint32_t value, uint32_t reference) {
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    default: return true;
    }
}

// Compares the source alpha byte with the low byte of ref. A mask entry of 1 means the pixel
// passed.
void AlphaTestSpan(const uint32_t* src, DWORD func, DWORD ref, int n, uint8_t* mask) {
    const uint32_t r = ref & 0xff;
    for (int k = 0; k < n; ++k) mask[k] = Compare(func, src[k] >> 24, r) ? 1 : 0;
}

// The mask is both input and output. Only pixels still set are tested, failing ones are cleared,
// and depth is stored only for pixels that pass when write is set.
void DepthTestSpan(uint16_t* zrow, const uint16_t* zval, DWORD func, bool write, int n,
                   uint8_t* mask) {
    for (int k = 0; k < n; ++k) {
        if (!mask[k]) continue;
        if (!Compare(func, zval[k], zrow[k])) {
            mask[k] = 0;
            continue;
        }
        if (write) zrow[k] = zval[k];
    }
}

// Three factor pairs get dedicated loops in BlendSpan. Any other pair is blended channel by
// channel through BlendPixel.
BlendMode ClassifyBlend(DWORD src, DWORD dest) {
    if (src == D3DBLEND_ONE && dest == D3DBLEND_ZERO) return BlendMode::Replace;
    if (src == D3DBLEND_SRCALPHA && dest == D3DBLEND_INVSRCALPHA) return BlendMode::AlphaBlend;
    if (src == D3DBLEND_SRCALPHA && dest == D3DBLEND_ONE) return BlendMode::AlphaAdd;
    return BlendMode::General;
}

namespace {
// sc and dc are the current channel's values, so the colour factors work per channel. An unknown
// factor counts as zero.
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

// All four channels, alpha included, get src*factor + dst*factor, each product divided by 255 and
// the sum saturated at 255.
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

#if VEILMARK_SSE2
// Source-alpha blending of whole groups of four pixels; returns how many
// pixels it did. Additive: destination factor one, else inverse source alpha.
template <bool Additive>
int BlendAlphaSse(const uint32_t* src, int n, uint32_t force, uint32_t* dst) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(255);
    const __m128i opaque = _mm_set1_epi32(255);
    const __m128i forced = _mm_set1_epi32(int(force));
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        const __m128i alpha = _mm_srli_epi32(s, 24);
        // All four alphas zero: the destination is left as it is.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xffff) continue;
        if (!Additive && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, opaque)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_or_si128(s, forced));
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k));
        // Copies each pixel's alpha into both 16-bit halves, so after unpacking, each pixel's four
        // channel lanes hold its alpha.
        const __m128i a16 = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        const __m128i alo = _mm_unpacklo_epi32(a16, a16), ahi = _mm_unpackhi_epi32(a16, a16);
        __m128i lo = Mul8x8(_mm_unpacklo_epi8(s, zero), alo);
        __m128i hi = Mul8x8(_mm_unpackhi_epi8(s, zero), ahi);
        if (Additive) {
            // The additive sum can reach 510. The byte pack that follows saturates it to 255.
            lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(d, zero));
            hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(d, zero));
        } else {
            lo = _mm_add_epi16(lo, Mul8x8(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(ones, alo)));
            hi = _mm_add_epi16(hi, Mul8x8(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(ones, ahi)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), forced));
    }
    return k;
}
#endif

void BlendSpan(BlendMode mode, DWORD srcFactor, DWORD destFactor, const uint32_t* src,
               const uint8_t* mask, int n, bool xrgb, uint32_t* dst) {
    // For XRGB targets the alpha byte is forced to 0xff on every pixel written.
    const uint32_t force = xrgb ? 0xff000000u : 0u;
    switch (mode) {
    case BlendMode::Replace:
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
    case BlendMode::AlphaBlend: {
        int k = 0;
#if VEILMARK_SSE2
        // Vector paths run only without a mask. AVX2 returns how many pixels it did, SSE continues
        // after them, and the scalar loop takes the rest, or every pixel when masked.
        if (!mask && HaveAvx2()) k = BlendAlphaAvx2(src, n, force, false, dst);
        if (!mask) k += BlendAlphaSse<false>(src + k, n - k, force, dst + k);
#endif
        for (; k < n; ++k) {
            if (mask && !mask[k]) continue;
            const uint32_t s = src[k];
            const uint32_t a = s >> 24;
            // Opaque pixels are copied and fully transparent ones leave dst untouched, including
            // its alpha, so the destination is read only for partial alpha.
            if (a == 255) {
                dst[k] = s | force;
                continue;
            }
            if (a == 0) continue;
            const uint32_t d = dst[k];
            // Red/blue and alpha/green are blended two lanes at a time. MulLanes keeps each lane
            // at most 255, which AddLanesSat requires.
            const uint32_t rb = AddLanesSat(MulLanes(s & kLanes, a), MulLanes(d & kLanes, 255 - a));
            const uint32_t ag =
                AddLanesSat(MulLanes((s >> 8) & kLanes, a), MulLanes((d >> 8) & kLanes, 255 - a));
            dst[k] = rb | (ag << 8) | force;
        }
        return;
    }
    case BlendMode::AlphaAdd: {
        int k = 0;
#if VEILMARK_SSE2
        if (!mask && HaveAvx2()) k = BlendAlphaAvx2(src, n, force, true, dst);
        if (!mask) k += BlendAlphaSse<true>(src + k, n - k, force, dst + k);
#endif
        for (; k < n; ++k) {
            if (mask && !mask[k]) continue;
            const uint32_t s = src[k];
            const uint32_t a = s >> 24;
            if (a == 0) continue;
            const uint32_t d = dst[k];
            // Additive: the destination is added unscaled.
            const uint32_t rb = AddLanesSat(MulLanes(s & kLanes, a), d & kLanes);
            const uint32_t ag = AddLanesSat(MulLanes((s >> 8) & kLanes, a), (d >> 8) & kLanes);
            dst[k] = rb | (ag << 8) | force;
        }
        return;
    }
    // srcFactor and destFactor are read only here. The other modes have their factors fixed by
    // ClassifyBlend.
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
