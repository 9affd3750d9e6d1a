#include "engine2d/tarnColor.h"

#include <cmath>

namespace {

// Component times 255, truncated toward zero, as an integer that wraps modulo
// 2^32 when shifted into place. Values far outside any sensible colour (and
// NaN) would be undefined conversions; they become 0.
uint32_t Scaled(float c)
{
    float v = c * 255.0f;
    if (!(std::fabs(v) < 2147483648.0f)) return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

}  // namespace

uint32_t tarnColorRGB::GetHWColor() const
{
    // Unsigned arithmetic: full alpha (255 << 24) does not fit a signed int.
    return (Scaled(a) << 24) + (Scaled(r) << 16) + (Scaled(g) << 8) + Scaled(b);
}
