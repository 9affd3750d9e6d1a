// AVX2 span loops (see sw_kernels_avx2.h). Built for AVX2 through function
// attributes, called only after HaveAvx2() said yes.
#include "sw_kernels_avx2.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VEILMARK_AVX2 1
#define AVX2_FN __attribute__((target("avx2")))
#endif

namespace platform {
namespace d3d8 {

#if VEILMARK_AVX2

bool HaveAvx2() {
    // The CPU query runs once, on the first call; every later call returns the cached answer.
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

namespace {

// round(x * y / 255) on sixteen 16-bit lanes.
AVX2_FN inline __m256i Mul8(__m256i x, __m256i y) {
    // Divides by 255 with rounding, without a division: t = x*y + 128, then (t + (t >> 8)) >> 8.
    // For x = y = 255, t = 65153 and (65153 + 254) >> 8 = 255. Each step stays below 65536, so the
    // logical shifts treat the lanes as unsigned.
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// (x*wa + y*wb + 128) >> 8 on sixteen 16-bit lanes.
AVX2_FN inline __m256i Lerp(__m256i x, __m256i y, __m256i wa, __m256i wb) {
    // Callers pass weights that sum to 256, so the result is a weighted average. For x = 100, y =
    // 200, wa = 192 and wb = 64, (19200 + 12800 + 128) >> 8 = 125.
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, wa), _mm256_mullo_epi16(y, wb)),
                         _mm256_set1_epi16(128)),
        8);
}

AVX2_FN inline __m256i Load(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
AVX2_FN inline void Store(uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

}  // namespace

// Works on whole groups of eight and ORs force into every pixel it stores. If a group's alphas are
// all zero, dst is not touched. If they are all 255 and additive is off, src is copied without
// reading dst.
AVX2_FN int BlendAlphaAvx2(const uint32_t* src, int n, uint32_t force, bool additive, uint32_t* dst) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi16(255);
    const __m256i opaque = _mm256_set1_epi32(255);
    const __m256i forced = _mm256_set1_epi32(int(force));
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i s = Load(src + k);
        const __m256i alpha = _mm256_srli_epi32(s, 24);
        // A movemask of -1 means all 32 compare bytes are set, so all eight lanes matched.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1) continue;
        if (!additive && _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, opaque)) == -1) {
            Store(dst + k, _mm256_or_si256(s, forced));
            continue;
        }
        const __m256i d = Load(dst + k);
        // Copies alpha into both 16-bit halves, then unpacks 32-bit words. Each widened pixel's
        // four channels then sit beside four copies of that pixel's own alpha.
        const __m256i a16 = _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16));
        const __m256i alo = _mm256_unpacklo_epi32(a16, a16), ahi = _mm256_unpackhi_epi32(a16, a16);
        __m256i lo = Mul8(_mm256_unpacklo_epi8(s, zero), alo);
        __m256i hi = Mul8(_mm256_unpackhi_epi8(s, zero), ahi);
        if (additive) {
            // An additive sum can reach 510; the saturating pack below clamps it to 255.
            lo = _mm256_add_epi16(lo, _mm256_unpacklo_epi8(d, zero));
            hi = _mm256_add_epi16(hi, _mm256_unpackhi_epi8(d, zero));
        } else {
            lo = _mm256_add_epi16(lo, Mul8(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(ones, alo)));
            hi = _mm256_add_epi16(hi, Mul8(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(ones, ahi)));
        }
        // Packing works within each 128-bit half, as the unpacks did, so the pixels come back in
        // their original order.
        Store(dst + k, _mm256_or_si256(_mm256_packus_epi16(lo, hi), forced));
    }
    return k;
}

AVX2_FN int SampleRunAvx2(const uint32_t* r0, const uint32_t* r1, uint32_t fu, uint32_t fv, int n,
                          uint32_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ua = _mm256_set1_epi16(short(256 - fu)), ub = _mm256_set1_epi16(short(fu));
    const __m256i va = _mm256_set1_epi16(short(256 - fv)), vb = _mm256_set1_epi16(short(fv));
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        // a1 starts one texel later, so a group reads r0[k] through r0[k + 8]. The row needs a
        // readable texel past the last pixel.
        const __m256i a0 = Load(r0 + k), a1 = Load(r0 + k + 1);
        __m256i lo = Lerp(_mm256_unpacklo_epi8(a0, zero), _mm256_unpacklo_epi8(a1, zero), ua, ub);
        __m256i hi = Lerp(_mm256_unpackhi_epi8(a0, zero), _mm256_unpackhi_epi8(a1, zero), ua, ub);
        // When fv is zero, the second row gets no weight, so r1 is never read.
        if (fv != 0) {
            const __m256i b0 = Load(r1 + k), b1 = Load(r1 + k + 1);
            lo = Lerp(lo, Lerp(_mm256_unpacklo_epi8(b0, zero), _mm256_unpacklo_epi8(b1, zero), ua, ub),
                      va, vb);
            hi = Lerp(hi, Lerp(_mm256_unpackhi_epi8(b0, zero), _mm256_unpackhi_epi8(b1, zero), ua, ub),
                      va, vb);
        }
        Store(out + k, _mm256_packus_epi16(lo, hi));
    }
    return k;
}

AVX2_FN int ModulateConstAvx2(const uint32_t* x, uint32_t c, int n, uint32_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    // set1 repeats c in every lane, so both widened pixels in each half get c's four channels.
    const __m256i c16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(c)), zero);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i a = Load(x + k);
        Store(out + k, _mm256_packus_epi16(Mul8(_mm256_unpacklo_epi8(a, zero), c16),
                                           Mul8(_mm256_unpackhi_epi8(a, zero), c16)));
    }
    return k;
}

AVX2_FN int ModulateAvx2(const uint32_t* x, const uint32_t* y, int n, uint32_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i a = Load(x + k), b = Load(y + k);
        Store(out + k,
              _mm256_packus_epi16(Mul8(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
                                  Mul8(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero))));
    }
    return k;
}

#else

// Without AVX2 support, every loop reports zero pixels handled, and callers do the whole span
// themselves.
bool HaveAvx2() { return false; }
int BlendAlphaAvx2(const uint32_t*, int, uint32_t, bool, uint32_t*) { return 0; }
int SampleRunAvx2(const uint32_t*, const uint32_t*, uint32_t, uint32_t, int, uint32_t*) { return 0; }
int ModulateConstAvx2(const uint32_t*, uint32_t, int, uint32_t*) { return 0; }
int ModulateAvx2(const uint32_t*, const uint32_t*, int, uint32_t*) { return 0; }

#endif

}  // namespace d3d8
}  // namespace platform
