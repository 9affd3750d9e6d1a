// Turning decoded Theora pictures into ARGB texels: the integer BT.601
// conversion of video-range Y'CbCr, the chroma key and the soft edges. It
// runs once per shown frame over every picture pixel, so rows are converted
// eight pixels at a time with SSE2 where the processor has it (every x86-64
// does), with the scalar form for the rest of a row and elsewhere; both give
// the same texels. The soft edges touch only the pixels of their strips.
#include "Tessarin/Scene/MovieEntity.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace EbrelFramework {

namespace {

inline int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The chroma key on a converted pixel: where the key channel dominates both
// others, the alpha falls with the dominance and the key channel takes the
// value of another channel.
inline uint32_t Key(int r, int g, int b, const SMovieKey& key)
{
    int a = 255;
    int k, o1, o2;
    switch (key.mode) {
    case 0: k = r; o1 = g; o2 = b; break;
    case 1: k = g; o1 = r; o2 = b; break;
    default: k = b; o1 = g; o2 = r; break;
    }
    if (k > o1 && k > o2) {
        const int d = k - (o1 + o2) / 2;
        if (d > key.threshold) {
            const int e = d > key.limit ? 255 : std::min(d + key.offset, 255);
            a = 255 - e;
        }
        switch (key.mode) {
        case 0: r = b; break;
        case 1: g = b; break;
        default: b = r; break;
        }
    }
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Converts one row of n pixels from Y' and per-pixel Cb and Cr samples.
template <bool kKeyed>
void ConvertRow(const unsigned char* y, const unsigned char* cb, const unsigned char* cr, int n,
                const SMovieKey& key, uint32_t* out)
{
    for (int x = 0; x < n; ++x) {
        const int c = 298 * (int(y[x]) - 16) + 128;
        const int d = int(cb[x]) - 128;
        const int e = int(cr[x]) - 128;
        const int r = Clamp255((c + 409 * e) >> 8);
        const int g = Clamp255((c - 100 * d - 208 * e) >> 8);
        const int b = Clamp255((c + 516 * d) >> 8);
        if (kKeyed)
            out[x] = Key(r, g, b, key);
        else
            out[x] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
}

#if defined(__SSE2__)

// The conversion in 16-bit lanes. 298 C = 256 C + 42 C, 409 E = 256 E + 153 E,
// -208 E = -256 E + 48 E and 516 D = 512 D + 4 D, and adding a multiple of 256
// before the shift is adding its 256th after it, so
//   R = C + E + ((42 C + 153 E + 128) >> 8)
//   G = C - E + ((42 C - 100 D + 48 E + 128) >> 8)
//   B = C + 2 D + ((42 C + 4 D + 128) >> 8)
// give the scalar results exactly, and every sum stays within 16 bits.
struct Lanes {
    __m128i r, g, b;
};

inline Lanes ConvertLanes(__m128i y, __m128i cb, __m128i cr)
{
    const __m128i c = _mm_sub_epi16(y, _mm_set1_epi16(16));
    const __m128i d = _mm_sub_epi16(cb, _mm_set1_epi16(128));
    const __m128i e = _mm_sub_epi16(cr, _mm_set1_epi16(128));
    const __m128i c42 = _mm_add_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(42)), _mm_set1_epi16(128));
    Lanes out;
    out.r = _mm_add_epi16(_mm_add_epi16(c, e),
                          _mm_srai_epi16(_mm_add_epi16(c42, _mm_mullo_epi16(e, _mm_set1_epi16(153))), 8));
    out.g = _mm_add_epi16(
        _mm_sub_epi16(c, e),
        _mm_srai_epi16(_mm_add_epi16(_mm_sub_epi16(c42, _mm_mullo_epi16(d, _mm_set1_epi16(100))),
                                     _mm_mullo_epi16(e, _mm_set1_epi16(48))),
                       8));
    out.b = _mm_add_epi16(_mm_add_epi16(c, _mm_slli_epi16(d, 1)),
                          _mm_srai_epi16(_mm_add_epi16(c42, _mm_slli_epi16(d, 2)), 8));
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
    out.r = _mm_min_epi16(_mm_max_epi16(out.r, zero), top);
    out.g = _mm_min_epi16(_mm_max_epi16(out.g, zero), top);
    out.b = _mm_min_epi16(_mm_max_epi16(out.b, zero), top);
    return out;
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The chroma key on eight converted pixels; returns their alphas.
template <int kMode>
inline __m128i KeyLanes(Lanes& p, const SMovieKey& key)
{
    const __m128i k = kMode == 0 ? p.r : (kMode == 1 ? p.g : p.b);
    const __m128i o1 = kMode == 0 ? p.g : (kMode == 1 ? p.r : p.g);
    const __m128i o2 = kMode == 0 ? p.b : (kMode == 1 ? p.b : p.r);
    const __m128i top = _mm_set1_epi16(255);
    const __m128i dominant = _mm_and_si128(_mm_cmpgt_epi16(k, o1), _mm_cmpgt_epi16(k, o2));
    const __m128i d = _mm_sub_epi16(k, _mm_srai_epi16(_mm_add_epi16(o1, o2), 1));
    const __m128i e = Select(_mm_cmpgt_epi16(d, _mm_set1_epi16(short(key.limit))), top,
                             _mm_min_epi16(_mm_add_epi16(d, _mm_set1_epi16(short(key.offset))), top));
    const __m128i keyed = _mm_and_si128(dominant, _mm_cmpgt_epi16(d, _mm_set1_epi16(short(key.threshold))));
    if (kMode == 0)
        p.r = Select(dominant, p.b, p.r);
    else if (kMode == 1)
        p.g = Select(dominant, p.b, p.g);
    else
        p.b = Select(dominant, p.r, p.b);
    return Select(keyed, _mm_sub_epi16(top, e), top);
}

inline void StoreTexels(const Lanes& p, __m128i a, uint32_t* out)
{
    const __m128i b8 = _mm_packus_epi16(p.b, p.b), g8 = _mm_packus_epi16(p.g, p.g);
    const __m128i r8 = _mm_packus_epi16(p.r, p.r), a8 = _mm_packus_epi16(a, a);
    const __m128i bg = _mm_unpacklo_epi8(b8, g8), ra = _mm_unpacklo_epi8(r8, a8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(bg, ra));
}

// Converts the first multiple of eight pixels of a row; kMode -1 without the
// key. With `paired`, cb and cr hold one sample per two pixels, starting with
// the row's first pixel. Returns how many pixels were converted.
template <int kMode>
int ConvertRowLanes(const unsigned char* y, const unsigned char* cb, const unsigned char* cr, bool paired, int n,
                    const SMovieKey& key, uint32_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i yy = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)), zero);
        __m128i u, v;
        if (paired) {
            int cb4, cr4;
            std::memcpy(&cb4, cb + x / 2, 4);
            std::memcpy(&cr4, cr + x / 2, 4);
            const __m128i u8 = _mm_cvtsi32_si128(cb4), v8 = _mm_cvtsi32_si128(cr4);
            u = _mm_unpacklo_epi8(_mm_unpacklo_epi8(u8, u8), zero);
            v = _mm_unpacklo_epi8(_mm_unpacklo_epi8(v8, v8), zero);
        } else {
            u = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x)), zero);
            v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x)), zero);
        }
        Lanes p = ConvertLanes(yy, u, v);
        const __m128i a = kMode < 0 ? _mm_set1_epi16(255) : KeyLanes<(kMode < 0 ? 0 : kMode)>(p, key);
        StoreTexels(p, a, out + x);
    }
    return x;
}

int ConvertRowFast(const unsigned char* y, const unsigned char* cb, const unsigned char* cr, bool paired, int n,
                   const SMovieKey& key, uint32_t* out)
{
    if (!key.alpha)
        return ConvertRowLanes<-1>(y, cb, cr, paired, n, key, out);
    switch (key.mode) {
    case 0: return ConvertRowLanes<0>(y, cb, cr, paired, n, key, out);
    case 1: return ConvertRowLanes<1>(y, cb, cr, paired, n, key, out);
    default: return ConvertRowLanes<2>(y, cb, cr, paired, n, key, out);
    }
}

#else

int ConvertRowFast(const unsigned char*, const unsigned char*, const unsigned char*, bool, int, const SMovieKey&,
                   uint32_t*)
{
    return 0;
}

#endif

// Ramp values above 240 are raised to opaque.
inline int Raise(int alpha)
{
    return alpha > 240 ? 255 : alpha;
}

inline void SetTexelAlpha(uint32_t& texel, int alpha)
{
    texel = (texel & 0x00FFFFFFu) | uint32_t(alpha) << 24;
}

}  // namespace

uint32_t CMovieEntity::ConvertPixel(uint32_t word, const SMovieKey& key)
{
    const unsigned char y = (unsigned char)(word >> 16), cb = (unsigned char)(word >> 8), cr = (unsigned char)word;
    uint32_t texel;
    if (key.alpha)
        ConvertRow<true>(&y, &cb, &cr, 1, key, &texel);
    else
        ConvertRow<false>(&y, &cb, &cr, 1, key, &texel);
    return texel;
}

int CMovieEntity::SoftEdgeAlpha(int x, int y, int pw, int ph, const SMovieKey& key, int alpha)
{
    // A size of 0 or less has no strip in that direction (and no corners).
    const int sx = key.softX, sy = key.softY;
    const bool left = sx > 0 && x < sx, right = sx > 0 && !left && x > pw - sx;
    const bool top = sy > 0 && y < sy, bottom = sy > 0 && !top && y > ph - sy;
    // 64-bit products: sizes are not bounded by the picture.
    const long long fx = left ? x : pw - x, fy = top ? y : ph - y;
    if ((left || right) && (top || bottom))
        return int(fx * fy * 255 / (static_cast<long long>(sx) * sy));
    if (left || right)
        alpha = int(fx * 255 / sx);
    else if (top || bottom)
        alpha = int(fy * 255 / sy);
    return alpha > 240 ? 255 : alpha;
}

void CMovieEntity::WriteFrame(const th_ycbcr_buffer frame, const SMoviePicture& picture, const SMovieKey& key,
                              uint32_t* texels, int pitch)
{
    const int pw = picture.width, ph = picture.height;
    if (pw <= 0 || ph <= 0)
        return;
    // Where the chroma is halved across and the picture starts on an even
    // column, a row's chroma is read in pairs; otherwise it is first spread
    // to one sample per pixel (4:4:4 rows are read in place).
    const bool halved = picture.chromaShiftX != 0;
    const bool paired = halved && (picture.x & 1) == 0;
    std::vector<unsigned char> cbRow(halved ? size_t(pw) : 0), crRow(halved ? size_t(pw) : 0);

    const bool soft = key.softEdges && (key.softX > 0 || key.softY > 0);
    const int sx = std::max(key.softX, 0), sy = std::max(key.softY, 0);
    // The ramps of the strips, worked out once per frame: per column the
    // left or right strip's alpha (-1 outside both), per row the top or
    // bottom strip's.
    std::vector<int> columnRamp(soft ? size_t(pw) : 0, -1);
    for (int x = 0; soft && sx > 0 && x < pw; ++x) {
        if (x < sx)
            columnRamp[size_t(x)] = int(static_cast<long long>(x) * 255 / sx);
        else if (x > pw - sx)
            columnRamp[size_t(x)] = int(static_cast<long long>(pw - x) * 255 / sx);
    }
    int rowRamp = -1;
    for (int row = 0; row < ph; ++row) {
        if (soft && sy > 0)
            rowRamp = row < sy ? int(static_cast<long long>(row) * 255 / sy)
                               : (row > ph - sy ? int(static_cast<long long>(ph - row) * 255 / sy) : -1);
        const int fy = picture.y + row;
        const unsigned char* y = frame[0].data + std::ptrdiff_t(fy) * frame[0].stride + picture.x;
        const int cy = fy >> picture.chromaShiftY;
        const unsigned char* cb = frame[1].data + std::ptrdiff_t(cy) * frame[1].stride;
        const unsigned char* cr = frame[2].data + std::ptrdiff_t(cy) * frame[2].stride;
        uint32_t* out = texels + std::ptrdiff_t(row) * pitch;
        int done = 0;
        if (paired) {
            cb += picture.x >> 1;
            cr += picture.x >> 1;
            done = ConvertRowFast(y, cb, cr, true, pw, key, out);
            // The rest of the row, spread.
            for (int x = done; x < pw; ++x) {
                cbRow[size_t(x)] = cb[x >> 1];
                crRow[size_t(x)] = cr[x >> 1];
            }
            cb = cbRow.data();
            cr = crRow.data();
        } else {
            if (halved) {
                for (int x = 0; x < pw; ++x) {
                    const int cx = (picture.x + x) >> 1;
                    cbRow[size_t(x)] = cb[cx];
                    crRow[size_t(x)] = cr[cx];
                }
                cb = cbRow.data();
                cr = crRow.data();
            } else {
                cb += picture.x;
                cr += picture.x;
            }
            done = ConvertRowFast(y, cb, cr, false, pw, key, out);
        }
        if (key.alpha)
            ConvertRow<true>(y + done, cb + done, cr + done, pw - done, key, out + done);
        else
            ConvertRow<false>(y + done, cb + done, cr + done, pw - done, key, out + done);

        if (!soft)
            continue;
        const bool inTop = sy > 0 && row < sy, inBottom = sy > 0 && !inTop && row > ph - sy;
        if (inTop || inBottom) {
            // Corners (by the exact formula), then the top or bottom ramp.
            const int ramp = Raise(rowRamp);
            for (int x = 0; x < pw; ++x)
                out[x] = (out[x] & 0x00FFFFFFu) | uint32_t(columnRamp[size_t(x)] < 0 ? ramp
                                                            : SoftEdgeAlpha(x, row, pw, ph, key, 0)) << 24;
        } else if (sx > 0) {
            // Only the left and right strips change in the rows between.
            const int leftEnd = std::min(sx, pw);
            for (int x = 0; x < leftEnd; ++x)
                SetTexelAlpha(out[x], Raise(columnRamp[size_t(x)]));
            for (int x = std::max(leftEnd, pw - sx + 1); x < pw; ++x)
                SetTexelAlpha(out[x], Raise(columnRamp[size_t(x)]));
        }
    }
}

}  // namespace EbrelFramework
