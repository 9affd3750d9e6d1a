// Turning decoded Theora pictures into ARGB texels: the integer BT.601
// conversion of video-range Y'CbCr, the chroma key and the soft edges. It
// runs once per shown frame over every picture pixel, so rows are converted
// sixteen pixels at a time with SSE2 where the processor has it (every
// x86-64 does), with the scalar form for the pixels before and after and
// elsewhere; both give the same texels. The chroma terms are worked out once
// per chroma sample, and in 4:2:0 two rows that share their chroma row are
// converted together. The soft edges touch only the pixels of their strips.
#include "Tessarin/Scene/MovieEntity.h"

#include <algorithm>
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

// One pixel, the reference for every faster form.
template <bool kKeyed>
inline uint32_t ConvertOne(int y, int cb, int cr, const SMovieKey& key)
{
    const int c = 298 * (y - 16) + 128;
    const int d = cb - 128;
    const int e = cr - 128;
    const int r = Clamp255((c + 409 * e) >> 8);
    const int g = Clamp255((c - 100 * d - 208 * e) >> 8);
    const int b = Clamp255((c + 516 * d) >> 8);
    if (kKeyed)
        return Key(r, g, b, key);
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Converts n pixels one by one. y holds their luma; pixel i takes chroma
// sample (column + i) >> shift of the chroma rows cb and cr.
void ConvertSpan(const unsigned char* y, const unsigned char* cb, const unsigned char* cr, int column, int shift,
                 int n, const SMovieKey& key, uint32_t* out)
{
    for (int i = 0; i < n; ++i) {
        const int c = (column + i) >> shift;
        out[i] = key.alpha ? ConvertOne<true>(y[i], cb[c], cr[c], key) : ConvertOne<false>(y[i], cb[c], cr[c], key);
    }
}

#if defined(__SSE2__)

// The conversion in 16-bit lanes. Written over Y', Cb and Cr themselves,
//   R = (298 Y' + 409 (Cr - 128) - 4640) >> 8
//   G = (298 Y' - 100 (Cb - 128) - 208 (Cr - 128) - 4640) >> 8
//   B = (298 Y' + 516 (Cb - 128) - 4640) >> 8
// 298 Y' is even, so halving numerator and divisor changes nothing, even
// where the chroma part is odd (its half is floored: the lost half cannot
// carry past a multiple of 128 when added to a whole number). So with
// L = 149 Y' (0 to 37995), one luma term per pixel, and per chroma sample
//   Mr = 204 Cr + (Cr >> 1) - 28496,  Mg = 17392 - 50 Cb - 104 Cr,
//   Mb = 258 Cb - 35344,
// each channel is (L + M) >> 7, clamped to 0..255. Only the clamped value
// matters, which saturating 16-bit sums give exactly: for red and green,
// (L - 5228) and (M + 5228) both fit a signed lane and their saturated sum
// stops at 32767 only where the true sum is larger (255 either way). Blue's
// chroma term does not fit a lane, so it is kept as its positive and its
// negative part, added to L and taken off it with unsigned saturation.
// Packing the shifted sums to bytes clamps them to 0..255.
const int kLumaShift = 5228;

// The chroma terms of eight chroma samples, one per lane.
struct ChromaLanes {
    __m128i r, g, blueUp, blueDown;
};

inline ChromaLanes ChromaTerms(__m128i cb, __m128i cr)
{
    ChromaLanes t;
    // 204 Cr + (Cr >> 1) and 50 Cb + 104 Cr overflow a lane, but the sums
    // wrap back into range, and wrapping arithmetic is exact.
    t.r = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(cr, _mm_set1_epi16(204)), _mm_srli_epi16(cr, 1)),
                        _mm_set1_epi16(short(kLumaShift - 28496)));
    t.g = _mm_sub_epi16(_mm_set1_epi16(short(17392 + kLumaShift)),
                        _mm_add_epi16(_mm_mullo_epi16(cb, _mm_set1_epi16(50)),
                                      _mm_mullo_epi16(cr, _mm_set1_epi16(104))));
    // Mb = 2 (129 Cb - 17672); 129 Cb fits an unsigned lane.
    const __m128i b = _mm_mullo_epi16(cb, _mm_set1_epi16(129)), pivot = _mm_set1_epi16(17672);
    t.blueUp = _mm_slli_epi16(_mm_subs_epu16(b, pivot), 1);
    t.blueDown = _mm_slli_epi16(_mm_subs_epu16(pivot, b), 1);
    return t;
}

// Sixteen converted pixels as bytes: the even pixels in the low eight bytes
// of each channel, the odd ones in the high eight.
struct PixelBytes {
    __m128i r, g, b;
};

inline __m128i Channel(__m128i shiftedLuma, __m128i term)
{
    return _mm_srai_epi16(_mm_adds_epi16(shiftedLuma, term), 7);
}

inline __m128i Blue(__m128i luma, const ChromaLanes& t)
{
    return _mm_srli_epi16(_mm_subs_epu16(_mm_adds_epu16(luma, t.blueUp), t.blueDown), 7);
}

// y: sixteen luma bytes; even and odd: the chroma terms of the even and of
// the odd pixels.
inline PixelBytes ConvertLanes(__m128i y, const ChromaLanes& even, const ChromaLanes& odd)
{
    const __m128i low = _mm_set1_epi16(0xFF), shift = _mm_set1_epi16(kLumaShift), k149 = _mm_set1_epi16(149);
    const __m128i le = _mm_mullo_epi16(_mm_and_si128(y, low), k149);
    const __m128i lo = _mm_mullo_epi16(_mm_srli_epi16(y, 8), k149);
    const __m128i se = _mm_sub_epi16(le, shift), so = _mm_sub_epi16(lo, shift);
    PixelBytes p;
    p.r = _mm_packus_epi16(Channel(se, even.r), Channel(so, odd.r));
    p.g = _mm_packus_epi16(Channel(se, even.g), Channel(so, odd.g));
    p.b = _mm_packus_epi16(Blue(le, even), Blue(lo, odd));
    return p;
}

// The key settings in every byte: the threshold, the limit, and 255 less
// the offset.
struct KeyLanes {
    __m128i threshold, limit, rest;
};

inline __m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The chroma key on sixteen pixels, as the scalar form does it, in unsigned
// bytes; returns their alphas.
template <int kMode>
inline __m128i KeyBytes(PixelBytes& p, const KeyLanes& key)
{
    const __m128i k = kMode == 0 ? p.r : (kMode == 1 ? p.g : p.b);
    const __m128i o1 = kMode == 0 ? p.g : (kMode == 1 ? p.r : p.g);
    const __m128i o2 = kMode == 0 ? p.b : (kMode == 1 ? p.b : p.r);
    const __m128i zero = _mm_setzero_si128();
    const __m128i most = _mm_max_epu8(o1, o2);
    const __m128i notDominant = _mm_cmpeq_epi8(_mm_max_epu8(k, most), most);
    // The floored mean: the rounded one less the odd half.
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(o1, o2), _mm_and_si128(_mm_xor_si128(o1, o2), _mm_set1_epi8(1)));
    const __m128i d = _mm_sub_epi8(k, mean);  // 1 to 255 where k dominates
    // 255 - min(d + offset, 255) is (255 - offset) - d, stopping at 0; it
    // is 0 beyond the limit, and 255 up to the threshold or undominated.
    const __m128i withinLimit = _mm_cmpeq_epi8(_mm_subs_epu8(d, key.limit), zero);
    const __m128i opaque = _mm_or_si128(notDominant, _mm_cmpeq_epi8(_mm_subs_epu8(d, key.threshold), zero));
    if (kMode == 0)
        p.r = Select(notDominant, p.r, p.b);
    else if (kMode == 1)
        p.g = Select(notDominant, p.g, p.b);
    else
        p.b = Select(notDominant, p.b, p.r);
    return _mm_or_si128(_mm_and_si128(withinLimit, _mm_subs_epu8(key.rest, d)), opaque);
}

inline void StoreTexels(const PixelBytes& p, __m128i a, uint32_t* out)
{
    const __m128i bgEven = _mm_unpacklo_epi8(p.b, p.g), bgOdd = _mm_unpackhi_epi8(p.b, p.g);
    const __m128i raEven = _mm_unpacklo_epi8(p.r, a), raOdd = _mm_unpackhi_epi8(p.r, a);
    const __m128i even0 = _mm_unpacklo_epi16(bgEven, raEven), even1 = _mm_unpackhi_epi16(bgEven, raEven);
    const __m128i odd0 = _mm_unpacklo_epi16(bgOdd, raOdd), odd1 = _mm_unpackhi_epi16(bgOdd, raOdd);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(even0, odd0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi32(even0, odd0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpacklo_epi32(even1, odd1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm_unpackhi_epi32(even1, odd1));
}

template <int kMode>
inline void FinishTexels(PixelBytes p, const KeyLanes& key, uint32_t* out)
{
    const __m128i a = kMode < 0 ? _mm_set1_epi8(char(0xFF)) : KeyBytes<(kMode < 0 ? 0 : kMode)>(p, key);
    StoreTexels(p, a, out);
}

inline __m128i Load8(const unsigned char* p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

inline __m128i Load16(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Converts the first multiple of sixteen pixels of one row, or of two rows
// (y1 and out1 not null) that share their chroma; kMode -1 without the key.
// With kHalved, cb and cr hold one sample per two pixels, starting with the
// rows' first pixel; else one per pixel. Returns how many pixels of each row
// were converted.
template <int kMode, bool kHalved>
int ConvertRows(const unsigned char* y0, const unsigned char* y1, const unsigned char* cb, const unsigned char* cr,
                int n, const KeyLanes& key, uint32_t* out0, uint32_t* out1)
{
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        ChromaLanes even, odd;
        if (kHalved) {
            even = ChromaTerms(Load8(cb + x / 2), Load8(cr + x / 2));
            odd = even;
        } else {
            const __m128i u = Load16(cb + x), v = Load16(cr + x), low = _mm_set1_epi16(0xFF);
            even = ChromaTerms(_mm_and_si128(u, low), _mm_and_si128(v, low));
            odd = ChromaTerms(_mm_srli_epi16(u, 8), _mm_srli_epi16(v, 8));
        }
        FinishTexels<kMode>(ConvertLanes(Load16(y0 + x), even, odd), key, out0 + x);
        if (y1)
            FinishTexels<kMode>(ConvertLanes(Load16(y1 + x), even, odd), key, out1 + x);
    }
    return x;
}

template <bool kHalved>
int ConvertRowsFast(const unsigned char* y0, const unsigned char* y1, const unsigned char* cb,
                    const unsigned char* cr, int n, const SMovieKey& key, uint32_t* out0, uint32_t* out1)
{
    KeyLanes lanes = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    if (!key.alpha)
        return ConvertRows<-1, kHalved>(y0, y1, cb, cr, n, lanes, out0, out1);
    // The byte form holds settings of 0 to 255, all that the script setter
    // can give; other values are left to the scalar form.
    if (key.threshold < 0 || key.threshold > 255 || key.offset < 0 || key.offset > 255 || key.limit < 0 ||
        key.limit > 255)
        return 0;
    lanes.threshold = _mm_set1_epi8(char(key.threshold));
    lanes.limit = _mm_set1_epi8(char(key.limit));
    lanes.rest = _mm_set1_epi8(char(255 - key.offset));
    switch (key.mode) {
    case 0: return ConvertRows<0, kHalved>(y0, y1, cb, cr, n, lanes, out0, out1);
    case 1: return ConvertRows<1, kHalved>(y0, y1, cb, cr, n, lanes, out0, out1);
    default: return ConvertRows<2, kHalved>(y0, y1, cb, cr, n, lanes, out0, out1);
    }
}

#else

template <bool kHalved>
int ConvertRowsFast(const unsigned char*, const unsigned char*, const unsigned char*, const unsigned char*, int,
                    const SMovieKey&, uint32_t*, uint32_t*)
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

// The soft edges of a frame: which columns and rows lie in the strips, and
// the ramps across them, worked out once per frame.
class SoftEdges {
public:
    SoftEdges(int pw, int ph, const SMovieKey& key) : m_pw(pw), m_ph(ph), m_key(key)
    {
        const int sx = key.softX, sy = key.softY;
        m_on = key.softEdges && (sx > 0 || sy > 0);
        // A size of 0 or less has no strip in that direction. The left strip
        // wins over the right one where they meet.
        m_leftEnd = sx > 0 ? std::min(sx, pw) : 0;
        m_rightStart = sx > 0 ? std::max(m_leftEnd, std::max(pw - sx + 1, 0)) : pw;
        if (!m_on)
            return;
        m_columnRamp.resize(size_t(pw));
        for (int x = 0; x < m_leftEnd; ++x)
            m_columnRamp[size_t(x)] = int(static_cast<long long>(x) * 255 / sx);
        for (int x = m_rightStart; x < pw; ++x)
            m_columnRamp[size_t(x)] = int(static_cast<long long>(pw - x) * 255 / sx);
    }

    bool On() const { return m_on; }

    void Apply(int row, uint32_t* out) const
    {
        const int sy = m_key.softY;
        const bool inTop = sy > 0 && row < sy, inBottom = sy > 0 && !inTop && row > m_ph - sy;
        if (inTop || inBottom) {
            // The corners, then the ramp of the row between them.
            const long long fy = inTop ? row : m_ph - row;
            Corner(fy, 0, m_leftEnd, out, 1);
            if (m_rightStart < m_pw)
                Corner(fy, 1, m_pw - m_rightStart, out + m_pw - 1, -1);
            const int ramp = Raise(int(fy * 255 / sy));
            for (int x = m_leftEnd; x < m_rightStart; ++x)
                SetTexelAlpha(out[x], ramp);
            return;
        }
        for (int x = 0; x < m_leftEnd; ++x)
            SetTexelAlpha(out[x], Raise(m_columnRamp[size_t(x)]));
        for (int x = m_rightStart; x < m_pw; ++x)
            SetTexelAlpha(out[x], Raise(m_columnRamp[size_t(x)]));
    }

private:
    // Corner alphas fx fy 255 / (sx sy) for fx = first, first + 1, ... on
    // `count` texels `step` apart: one division for the row, the rest by
    // adding the quotient and remainder of each step.
    void Corner(long long fy, long long first, int count, uint32_t* out, int step) const
    {
        if (count <= 0)
            return;  // no strip across (a size of 0 or less)
        const long long divisor = static_cast<long long>(m_key.softX) * m_key.softY, stride = fy * 255;
        long long quotient = first * stride / divisor, remainder = first * stride % divisor;
        const long long stepQuotient = stride / divisor, stepRemainder = stride % divisor;
        for (int i = 0; i < count; ++i, out += step) {
            SetTexelAlpha(*out, int(quotient));
            quotient += stepQuotient;
            remainder += stepRemainder;
            if (remainder >= divisor) {
                remainder -= divisor;
                ++quotient;
            }
        }
    }

    int m_pw, m_ph;
    const SMovieKey& m_key;
    bool m_on = false;
    int m_leftEnd = 0, m_rightStart = 0;
    std::vector<int> m_columnRamp;
};

}  // namespace

uint32_t CMovieEntity::ConvertPixel(uint32_t word, const SMovieKey& key)
{
    const int y = int(word >> 16 & 0xFF), cb = int(word >> 8 & 0xFF), cr = int(word & 0xFF);
    return key.alpha ? ConvertOne<true>(y, cb, cr, key) : ConvertOne<false>(y, cb, cr, key);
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
    const int shiftX = picture.chromaShiftX, shiftY = picture.chromaShiftY;
    // With the chroma halved across, the fast form starts on an even frame
    // column, so a picture starting on an odd one has its first pixel
    // converted alone.
    const int lead = shiftX != 0 ? (picture.x & 1) : 0;
    const SoftEdges soft(pw, ph, key);
    for (int row = 0; row < ph;) {
        const int fy = picture.y + row;
        // In 4:2:0 an even frame row and the next share their chroma row.
        const int rows = shiftY != 0 && (fy & 1) == 0 && row + 1 < ph ? 2 : 1;
        const int cy = fy >> shiftY;
        const unsigned char* cb = frame[1].data + std::ptrdiff_t(cy) * frame[1].stride;
        const unsigned char* cr = frame[2].data + std::ptrdiff_t(cy) * frame[2].stride;
        const unsigned char* y0 = frame[0].data + std::ptrdiff_t(fy) * frame[0].stride + picture.x;
        const unsigned char* y1 = rows == 2 ? y0 + frame[0].stride : nullptr;
        uint32_t* out0 = texels + std::ptrdiff_t(row) * pitch;
        uint32_t* out1 = rows == 2 ? out0 + pitch : nullptr;

        const int column = picture.x + lead;  // the frame column of the fast form's first pixel
        const int done = shiftX != 0
                             ? ConvertRowsFast<true>(y0 + lead, y1 ? y1 + lead : nullptr, cb + (column >> 1),
                                                     cr + (column >> 1), pw - lead, key, out0 + lead,
                                                     out1 ? out1 + lead : nullptr)
                             : ConvertRowsFast<false>(y0, y1, cb + column, cr + column, pw, key, out0, out1);
        for (int r = 0; r < rows; ++r) {
            const unsigned char* y = r == 0 ? y0 : y1;
            uint32_t* out = r == 0 ? out0 : out1;
            ConvertSpan(y, cb, cr, picture.x, shiftX, lead, key, out);
            ConvertSpan(y + lead + done, cb, cr, column + done, shiftX, pw - lead - done, key, out + lead + done);
            if (soft.On())
                soft.Apply(row + r, out);
        }
        row += rows;
    }
}

}  // namespace EbrelFramework
