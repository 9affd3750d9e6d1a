// A colour of four float components, nominally 0 to 1.
#pragma once

#include <cstdint>

class tarnColorRGB {
public:
    float r, g, b, a;

    tarnColorRGB() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    tarnColorRGB(float _r, float _g, float _b, float _a) : r(_r), g(_g), b(_b), a(_a) {}

    tarnColorRGB& operator+=(const tarnColorRGB& c)
    {
        r += c.r; g += c.g; b += c.b; a += c.a;
        return *this;
    }
    tarnColorRGB operator*(float s) const { return tarnColorRGB(r * s, g * s, b * s, a * s); }

    // 0xAARRGGBB: each component times 255 truncated toward zero, summed into
    // its byte without clamping (a component above 1 spills into the next byte).
    uint32_t GetHWColor() const;
};
