// The movie frame conversion in 256-bit AVX2 lanes, thirty-two pixels at a
// time. This file alone is compiled for AVX2 (Tessarin/CMakeLists.txt), so
// it includes nothing but the lane code: any inline function it compiled
// could otherwise be taken for the whole program, on processors without
// AVX2 too. MovieFrame.cpp calls it only where the processor has AVX2.
#include "Tessarin/Scene/MovieFrameRows.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace EbrelFramework {
namespace movieframe {

#if defined(__AVX2__)

namespace {

// The 128-bit pack and unpack operations work within each half of the
// register, so per 32 pixels the low halves hold pixels 0 to 15 and the high
// halves pixels 16 to 31, as two 16-pixel SSE2 groups would; the stores put
// the halves back in order.
struct Avx2Lanes {
    using V = __m256i;
    static constexpr int kPixels = 32;

    static V Zero() { return _mm256_setzero_si256(); }
    static V Set16(short v) { return _mm256_set1_epi16(v); }
    static V Set8(char v) { return _mm256_set1_epi8(v); }
    static V Load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    // Sixteen bytes, one per 16-bit lane.
    static V LoadWidened(const unsigned char* p)
    {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    template <int n>
    static V Srli16(V a) { return _mm256_srli_epi16(a, n); }
    template <int n>
    static V Srai16(V a) { return _mm256_srai_epi16(a, n); }
    template <int n>
    static V Slli16(V a) { return _mm256_slli_epi16(a, n); }
    static V AddsI16(V a, V b) { return _mm256_adds_epi16(a, b); }
    static V AddsU16(V a, V b) { return _mm256_adds_epu16(a, b); }
    static V SubsU16(V a, V b) { return _mm256_subs_epu16(a, b); }
    static V PackUS16(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V CmpEq8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    static V MinU8(V a, V b) { return _mm256_min_epu8(a, b); }
    static V AvgU8(V a, V b) { return _mm256_avg_epu8(a, b); }
    static V SubsU8(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V UnpackLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V UnpackLo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    // Texels 0-3 | 16-19, 4-7 | 20-23, 8-11 | 24-27 and 12-15 | 28-31.
    static void StoreTexels(V t0, V t1, V t2, V t3, uint32_t* out)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(t0, t1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_permute2x128_si256(t2, t3, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_permute2x128_si256(t0, t1, 0x31));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 24), _mm256_permute2x128_si256(t2, t3, 0x31));
    }
};

}  // namespace

RowsFunctions Avx2Rows()
{
    return RowKernel<Avx2Lanes>::Functions();
}

#else

RowsFunctions Avx2Rows()
{
    return RowsFunctions{nullptr, nullptr};
}

#endif

}  // namespace movieframe
}  // namespace EbrelFramework
