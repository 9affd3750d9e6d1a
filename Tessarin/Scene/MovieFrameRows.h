// The vector form of the movie frame conversion, written once over a set of
// lane operations and built twice: with 128-bit SSE2 lanes (MovieFrame.cpp,
// every x86-64 has them) and with 256-bit AVX2 lanes (MovieFrameAvx2.cpp,
// compiled for AVX2 and used only where the processor has it). Both give
// exactly the texels of the per-pixel conversion in MovieFrame.cpp.
//
// The arithmetic. Written over Y', Cb and Cr themselves,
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
//
// Luma is taken as even and odd pixels (the low and high byte of each 16-bit
// lane), so that with the chroma halved across, one chroma lane serves the
// even and the odd pixel beside it; the texels are interleaved back when
// they are stored. The chroma key then works on unsigned bytes.
//
// This header holds templates only: each including file supplies its lane
// operations (see Sse2Lanes in MovieFrame.cpp), and nothing here may be
// compiled other than through them.
#pragma once

#include <cstdint>

namespace EbrelFramework {
namespace movieframe {

// The chroma key as the vector forms take it: its settings lie within 0..255.
struct KeySettings {
    bool on = false;
    int mode = 1;  // 0 red, 1 green, else blue
    int threshold = 0, limit = 0, offset = 0;
};

// Converts the first multiple of the vector width of n pixels of one row, or
// of two rows that share their chroma (y1 and out1 not null). halved: cb and
// cr hold one sample per two pixels, starting with the rows' first pixel;
// full: one per pixel. Returns how many pixels of each row were converted.
using RowsFunction = int (*)(const unsigned char* y0, const unsigned char* y1, const unsigned char* cb,
                             const unsigned char* cr, int n, const KeySettings& key, uint32_t* out0, uint32_t* out1);

struct RowsFunctions {
    RowsFunction halved, full;
};

// The AVX2 form; none where it was not built for AVX2.
RowsFunctions Avx2Rows();

// Which form WriteFrame uses: the widest the processor has, unless a
// narrower one is asked for (tests cover each form that way).
enum class Lanes { Scalar, Sse2, Avx2 };
Lanes WidestLanes();
void UseLanes(Lanes lanes);

template <class L>
struct RowKernel {
    using V = typename L::V;

    static constexpr int kLumaShift = 5228;

    // The chroma terms of one chroma sample per 16-bit lane.
    struct Chroma {
        V r, g, blueUp, blueDown;
    };

    static Chroma Terms(V cb, V cr)
    {
        Chroma t;
        // 204 Cr + (Cr >> 1) and 50 Cb + 104 Cr overflow a lane, but the
        // sums wrap back into range, and wrapping arithmetic is exact.
        t.r = L::Add16(L::Add16(L::Mullo16(cr, L::Set16(204)), L::template Srli16<1>(cr)),
                       L::Set16(short(kLumaShift - 28496)));
        t.g = L::Sub16(L::Set16(short(17392 + kLumaShift)),
                       L::Add16(L::Mullo16(cb, L::Set16(50)), L::Mullo16(cr, L::Set16(104))));
        // Mb = 2 (129 Cb - 17672); 129 Cb fits an unsigned lane.
        const V b = L::Mullo16(cb, L::Set16(129)), pivot = L::Set16(17672);
        t.blueUp = L::template Slli16<1>(L::SubsU16(b, pivot));
        t.blueDown = L::template Slli16<1>(L::SubsU16(pivot, b));
        return t;
    }

    // Converted pixels as bytes: per 16 pixels, the even ones in the low
    // eight bytes, the odd ones in the high eight.
    struct Pixels {
        V r, g, b;
    };

    static V Channel(V shiftedLuma, V term) { return L::template Srai16<7>(L::AddsI16(shiftedLuma, term)); }

    static V Blue(V luma, const Chroma& t)
    {
        return L::template Srli16<7>(L::SubsU16(L::AddsU16(luma, t.blueUp), t.blueDown));
    }

    static Pixels Convert(V y, const Chroma& even, const Chroma& odd)
    {
        const V k149 = L::Set16(149), shift = L::Set16(kLumaShift);
        const V le = L::Mullo16(L::And(y, L::Set16(0xFF)), k149);
        const V lo = L::Mullo16(L::template Srli16<8>(y), k149);
        const V se = L::Sub16(le, shift), so = L::Sub16(lo, shift);
        Pixels p;
        p.r = L::PackUS16(Channel(se, even.r), Channel(so, odd.r));
        p.g = L::PackUS16(Channel(se, even.g), Channel(so, odd.g));
        p.b = L::PackUS16(Blue(le, even), Blue(lo, odd));
        return p;
    }

    // The key settings in every byte: the threshold, the limit, and 255
    // less the offset.
    struct KeyLanes {
        V threshold, limit, rest;
    };

    // The chroma key, as the per-pixel form does it, in unsigned bytes;
    // returns the alphas.
    template <int kMode>
    static V Key(Pixels& p, const KeyLanes& key)
    {
        const V k = kMode == 0 ? p.r : (kMode == 1 ? p.g : p.b);
        const V o1 = kMode == 0 ? p.g : (kMode == 1 ? p.r : p.g);
        const V o2 = kMode == 0 ? p.b : (kMode == 1 ? p.b : p.r);
        const V zero = L::Zero();
        // With a = k - o1 and b = k - o2 (stopping at 0), k dominates where
        // both are above 0, and there d = k - floor((o1 + o2) / 2) is the
        // rounded-up mean of a and b.
        const V a = L::SubsU8(k, o1), b = L::SubsU8(k, o2);
        const V notDominant = L::CmpEq8(L::MinU8(a, b), zero);
        const V d = L::AvgU8(a, b);
        // 255 - min(d + offset, 255) is (255 - offset) - d, stopping at 0;
        // it is 0 beyond the limit, and 255 up to the threshold or where k
        // does not dominate.
        const V withinLimit = L::CmpEq8(L::SubsU8(d, key.limit), zero);
        const V opaque = L::Or(notDominant, L::CmpEq8(L::SubsU8(d, key.threshold), zero));
        // Where k dominates, the channel that replaces it is the smaller.
        if (kMode == 0)
            p.r = L::MinU8(p.r, L::Or(p.b, notDominant));
        else if (kMode == 1)
            p.g = L::MinU8(p.g, L::Or(p.b, notDominant));
        else
            p.b = L::MinU8(p.b, L::Or(p.r, notDominant));
        return L::Or(L::And(withinLimit, L::SubsU8(key.rest, d)), opaque);
    }

    template <int kMode>
    static void Store(Pixels p, const KeyLanes& key, uint32_t* out)
    {
        const V a = kMode < 0 ? L::Set8(char(0xFF)) : Key<(kMode < 0 ? 0 : kMode)>(p, key);
        const V bgEven = L::UnpackLo8(p.b, p.g), bgOdd = L::UnpackHi8(p.b, p.g);
        const V raEven = L::UnpackLo8(p.r, a), raOdd = L::UnpackHi8(p.r, a);
        const V even0 = L::UnpackLo16(bgEven, raEven), even1 = L::UnpackHi16(bgEven, raEven);
        const V odd0 = L::UnpackLo16(bgOdd, raOdd), odd1 = L::UnpackHi16(bgOdd, raOdd);
        L::StoreTexels(L::UnpackLo32(even0, odd0), L::UnpackHi32(even0, odd0), L::UnpackLo32(even1, odd1),
                       L::UnpackHi32(even1, odd1), out);
    }

    template <int kMode, bool kHalved>
    static int Rows(const unsigned char* y0, const unsigned char* y1, const unsigned char* cb,
                    const unsigned char* cr, int n, const KeyLanes& key, uint32_t* out0, uint32_t* out1)
    {
        int x = 0;
        for (; x + L::kPixels <= n; x += L::kPixels) {
            Chroma even, odd;
            if (kHalved) {
                even = Terms(L::LoadWidened(cb + x / 2), L::LoadWidened(cr + x / 2));
                odd = even;
            } else {
                const V u = L::Load(cb + x), v = L::Load(cr + x), low = L::Set16(0xFF);
                even = Terms(L::And(u, low), L::And(v, low));
                odd = Terms(L::template Srli16<8>(u), L::template Srli16<8>(v));
            }
            Store<kMode>(Convert(L::Load(y0 + x), even, odd), key, out0 + x);
            if (y1)
                Store<kMode>(Convert(L::Load(y1 + x), even, odd), key, out1 + x);
        }
        return x;
    }

    template <bool kHalved>
    static int ConvertRows(const unsigned char* y0, const unsigned char* y1, const unsigned char* cb,
                           const unsigned char* cr, int n, const KeySettings& key, uint32_t* out0,
                           uint32_t* out1)
    {
        KeyLanes lanes = {L::Zero(), L::Zero(), L::Zero()};
        if (!key.on)
            return Rows<-1, kHalved>(y0, y1, cb, cr, n, lanes, out0, out1);
        lanes.threshold = L::Set8(char(key.threshold));
        lanes.limit = L::Set8(char(key.limit));
        lanes.rest = L::Set8(char(255 - key.offset));
        switch (key.mode) {
        case 0: return Rows<0, kHalved>(y0, y1, cb, cr, n, lanes, out0, out1);
        case 1: return Rows<1, kHalved>(y0, y1, cb, cr, n, lanes, out0, out1);
        default: return Rows<2, kHalved>(y0, y1, cb, cr, n, lanes, out0, out1);
        }
    }

    static RowsFunctions Functions()
    {
        return RowsFunctions{&ConvertRows<true>, &ConvertRows<false>};
    }
};

}  // namespace movieframe
}  // namespace EbrelFramework
