// The software device's rasterizer: triangles, axis-aligned quads and lines
// in screen space, shaded by the fixed-function texture stages, tested against
// alpha and depth, and blended into the render target.
//
// Rules (Direct3D 8's, for the subset the engine uses):
// - screen positions are snapped to 1/16 pixel; pixel centres lie at integer
//   coordinates; a pixel is covered when its centre is inside the triangle,
//   and a centre exactly on an edge belongs to the triangle only when the
//   edge is a left edge or a top edge (so two triangles sharing an edge cover
//   each pixel once);
// - attributes are interpolated linearly in screen space; texture
//   coordinates are sampled at the pixel centre with texel centres at
//   half-integers, the sample position rounded to 1/256 texel;
// - point sampling takes the texel containing the sample; bilinear sampling
//   blends the four nearest texels with 8-bit weights (Lerp8, horizontally
//   first); wrap repeats the texture, clamp repeats its edge texels;
// - the mip level is chosen per triangle from the texture-coordinate
//   gradients (nearest level for a point mip filter);
// - colour arithmetic rounds as sw_pixel.h says.
#pragma once

#include <cstdint>
#include <vector>

#include "sw_objects.h"

namespace platform {
namespace d3d8 {

// A vertex after transformation: screen position snapped to 1/16 pixel.
struct RasterVertex {
    int64_t X = 0, Y = 0;   // 1/16 pixel
    double z = 0;           // depth, 0..1 inside the depth range
    uint32_t diffuse = 0xffffffff;
    double tc[2][2] = {};   // per stage (u, v), after the stage's texture transform
    bool culled = false;    // behind the eye or outside the guard band
};

struct StageSetup {
    const Texture* texture = nullptr;  // null: the stage's texture reads opaque white
    DWORD colorOp = D3DTOP_DISABLE, colorArg1 = D3DTA_TEXTURE, colorArg2 = D3DTA_CURRENT;
    DWORD alphaOp = D3DTOP_DISABLE, alphaArg1 = D3DTA_TEXTURE, alphaArg2 = D3DTA_CURRENT;
    DWORD addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
    DWORD magFilter = D3DTEXF_POINT, minFilter = D3DTEXF_POINT, mipFilter = D3DTEXF_NONE;
    DWORD maxMipLevel = 0;
};

struct DrawState {
    Image* color = nullptr;   // render target (32-bit)
    Image* depth = nullptr;   // D16 depth buffer, or null
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;  // viewport within the target, exclusive
    StageSetup stages[2];
    bool zEnable = false, zWrite = false;
    DWORD zFunc = D3DCMP_LESSEQUAL;
    bool alphaTest = false;
    DWORD alphaFunc = D3DCMP_ALWAYS, alphaRef = 0;
    bool blend = false;
    DWORD srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO;
    DWORD cullMode = D3DCULL_CCW;
    bool flatShade = false;
    bool lastPixel = true;
};

// Checks that every state the draw uses is one the device implements.
bool ValidateDrawState(const DrawState& state);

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
