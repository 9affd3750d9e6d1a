// Turning decoded Theora pictures into ARGB texels: the integer BT.601
// conversion of video-range Y'CbCr, the chroma key and the soft edges. It
// runs once per shown frame over every picture pixel, so rows are converted
// in vector lanes (MovieFrameRows.h): thirty-two pixels at a time with AVX2
// where the processor has it, else sixteen with SSE2 (every x86-64 has it),
// with the per-pixel form for the pixels before and after and elsewhere; all
// give the same texels. In 4:2:0 two rows that share their chroma row are
// converted together. The soft edges touch only the pixels of their strips.
#include "Tessarin/Scene/MovieEntity.h"
#include "Tessarin/Scene/MovieFrameRows.h"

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

struct Sse2Lanes {
    using V = __m128i;
    static constexpr int kPixels = 16;

    static V Zero() { return _mm_setzero_si128(); }
    static V Set16(short v) { return _mm_set1_epi16(v); }
    static V Set8(char v) { return _mm_set1_epi8(v); }
    static V Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    // Eight bytes, one per 16-bit lane.
    static V LoadWidened(const unsigned char* p)
    {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    template <int n>
    static V Srli16(V a) { return _mm_srli_epi16(a, n); }
    template <int n>
    static V Srai16(V a) { return _mm_srai_epi16(a, n); }
    template <int n>
    static V Slli16(V a) { return _mm_slli_epi16(a, n); }
    static V AddsI16(V a, V b) { return _mm_adds_epi16(a, b); }
    static V AddsU16(V a, V b) { return _mm_adds_epu16(a, b); }
    static V SubsU16(V a, V b) { return _mm_subs_epu16(a, b); }
    static V PackUS16(V a, V b) { return _mm_packus_epi16(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V CmpEq8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    static V MinU8(V a, V b) { return _mm_min_epu8(a, b); }
    static V AvgU8(V a, V b) { return _mm_avg_epu8(a, b); }
    static V SubsU8(V a, V b) { return _mm_subs_epu8(a, b); }
    static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V UnpackLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V UnpackLo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    static void StoreTexels(V t0, V t1, V t2, V t3, uint32_t* out)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), t0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), t1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), t2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), t3);
    }
};

#endif

movieframe::Lanes Widest()
{
#if defined(__SSE2__)
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();  // it may run before the constructors that do this
    if (__builtin_cpu_supports("avx2") && movieframe::Avx2Rows().halved)
        return movieframe::Lanes::Avx2;
#endif
    return movieframe::Lanes::Sse2;
#else
    return movieframe::Lanes::Scalar;
#endif
}

// The row functions of a vector form; none for the per-pixel form.
movieframe::RowsFunctions RowsOf(movieframe::Lanes lanes)
{
#if defined(__SSE2__)
    if (lanes == movieframe::Lanes::Avx2)
        return movieframe::Avx2Rows();
    if (lanes == movieframe::Lanes::Sse2)
        return movieframe::RowKernel<Sse2Lanes>::Functions();
#endif
    (void)lanes;
    return movieframe::RowsFunctions{nullptr, nullptr};
}

// The form in use.
movieframe::RowsFunctions g_rows = RowsOf(Widest());

// Soft-edge alphas above 240 are raised to opaque.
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
        // Keyed alphas between the strips are raised as the ramps are. The
        // key gives alphas from 241 to 254 only where the dominance plus the
        // offset stays below 15, and the dominance exceeds the threshold:
        // with the usual settings there is nothing to raise.
        m_raiseInner = key.alpha && !(key.threshold >= 0 && key.offset >= 0 && key.threshold + key.offset >= 14);
        m_on = key.softEdges && (sx > 0 || sy > 0 || m_raiseInner);
        // A size of 0 or less has no strip in that direction. The left strip
        // wins over the right one where they meet.
        m_leftEnd = sx > 0 ? std::min(sx, pw) : 0;
        m_rightStart = sx > 0 ? std::max(m_leftEnd, std::max(pw - sx + 1, 0)) : pw;
        if (!m_on)
            return;
        // The alpha bits of the left and right strips outside the corners.
        m_columnAlpha.resize(size_t(pw));
        for (int x = 0; x < m_leftEnd; ++x)
            m_columnAlpha[size_t(x)] = uint32_t(Raise(int(static_cast<long long>(x) * 255 / sx))) << 24;
        for (int x = m_rightStart; x < pw; ++x)
            m_columnAlpha[size_t(x)] = uint32_t(Raise(int(static_cast<long long>(pw - x) * 255 / sx))) << 24;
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
            const uint32_t ramp = uint32_t(Raise(int(fy * 255 / sy))) << 24;
            for (int x = m_leftEnd; x < m_rightStart; ++x)
                out[x] = (out[x] & 0x00FFFFFFu) | ramp;
            return;
        }
        const uint32_t* alpha = m_columnAlpha.data();
        for (int x = 0; x < m_leftEnd; ++x)
            out[x] = (out[x] & 0x00FFFFFFu) | alpha[x];
        for (int x = m_rightStart; x < m_pw; ++x)
            out[x] = (out[x] & 0x00FFFFFFu) | alpha[x];
        // Between the strips the converted alpha stays, raised like a ramp
        // value.
        if (m_raiseInner)
            for (int x = m_leftEnd; x < m_rightStart; ++x)
                out[x] |= (out[x] >> 24) > 240 ? 0xFF000000u : 0u;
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
    bool m_raiseInner = false;
    int m_leftEnd = 0, m_rightStart = 0;
    std::vector<uint32_t> m_columnAlpha;
};

}  // namespace

namespace movieframe {

Lanes WidestLanes()
{
    return Widest();
}

void UseLanes(Lanes lanes)
{
    g_rows = RowsOf(std::min(lanes, Widest()));
}

}  // namespace movieframe

uint32_t CMovieEntity::ConvertPixel(uint32_t word, const SMovieKey& key)
{
    const int y = int(word >> 16 & 0xFF), cb = int(word >> 8 & 0xFF), cr = int(word & 0xFF);
    return key.alpha ? ConvertOne<true>(y, cb, cr, key) : ConvertOne<false>(y, cb, cr, key);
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
    // The vector forms take key settings of 0 to 255, all that the script
    // setter can give; other values are left to the per-pixel form.
    movieframe::KeySettings keyBytes;
    keyBytes.on = key.alpha;
    keyBytes.mode = key.mode;
    keyBytes.threshold = key.threshold;
    keyBytes.limit = key.limit;
    keyBytes.offset = key.offset;
    const bool vectors = g_rows.halved && (!key.alpha || (key.threshold >= 0 && key.threshold <= 255 &&
                                                          key.offset >= 0 && key.offset <= 255 &&
                                                          key.limit >= 0 && key.limit <= 255));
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
        int done = 0;
        if (vectors && shiftX != 0)
            done = g_rows.halved(y0 + lead, y1 ? y1 + lead : nullptr, cb + (column >> 1), cr + (column >> 1),
                                 pw - lead, keyBytes, out0 + lead, out1 ? out1 + lead : nullptr);
        else if (vectors)
            done = g_rows.full(y0, y1, cb + column, cr + column, pw, keyBytes, out0, out1);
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
