// The software device's rasterizer: triangles, axis-aligned quads and lines
// in screen space, shaded by the fixed-function texture stages, tested against
// alpha and depth, and blended into the render target.
//
// The rules are Direct3D 8's, as d3d8_draw.h lists them; in addition:
// - the sample position is rounded to 1/256 texel; point sampling takes the
//   texel containing the sample; bilinear sampling blends the four nearest
//   texels with 8-bit weights (Lerp8, horizontally first); wrap repeats the
//   texture, clamp repeats its edge texels.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d8_draw.h"

namespace platform {
namespace d3d8 {

class Rasterizer {
public:
    Rasterizer();
    ~Rasterizer();

    // Takes the state for the following primitives.
    void Begin(const DrawState& state);
    void Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
    // Two triangles (a, b, c) and (c, d, a): drawn as one rectangle of spans
    // when they form an axis-aligned, unrotated rectangle, else as triangles.
    void Quad(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
              const RasterVertex& d);
    void Line(const RasterVertex& a, const RasterVertex& b);

    // Pixels shaded since construction (for the benchmark's floor).
    uint64_t pixelsShaded() const { return pixels_; }

    struct Impl;

private:
    Impl* impl_;
    uint64_t pixels_ = 0;
    friend struct Impl;
};

}  // namespace d3d8
}  // namespace platform
