// What the device hands a back end to draw: transformed vertices, the state
// of a draw, and the rules both back ends share (which states are drawn,
// which stages sample, the mip level of a triangle, the pixels of a line).
//
// Rules (Direct3D 8's, for the subset the engine uses):
// - screen positions are snapped to 1/16 pixel; pixel centres lie at integer
//   coordinates; a pixel is covered when its centre is inside the triangle,
//   and a centre exactly on an edge belongs to the triangle only when the
//   edge is a left edge or a top edge (so two triangles sharing an edge cover
//   each pixel once);
// - attributes are interpolated linearly in screen space; texture
//   coordinates are sampled at the pixel centre with texel centres at
//   half-integers;
// - the mip level is chosen per triangle from the texture-coordinate
//   gradients (nearest level for a point mip filter);
// - colours are 8-bit per channel; products a*b/255 and sums saturated, each
//   rounded to nearest (d3d8_pixel.h).
#pragma once

#include <cstdint>
#include <functional>

#include "d3d8_objects.h"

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
    Surface* colorSurface = nullptr;  // render target (32-bit)
    Surface* depthSurface = nullptr;  // D16 depth buffer, or null
    Image* color = nullptr;           // their images
    Image* depth = nullptr;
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

// The operation reads argument `which` (D3DTA_TEXTURE, D3DTA_DIFFUSE, ...).
bool UsesArg(DWORD op, DWORD arg1, DWORD arg2, DWORD which);
// The stage reads its texture (in its colour or its alpha operation).
bool StageSamples(const StageSetup& stage);

// The texture level a stage samples for triangle (a, b, c), and whether the
// texture is minified there (which picks the minification filter).
struct LevelChoice {
    int level;
    bool minify;
};
LevelChoice ChooseLevel(const StageSetup& stage, int stageIndex, const RasterVertex& a,
                        const RasterVertex& b, const RasterVertex& c);

// The pixels a line from a to b covers inside the clip rectangle: a pixel is
// drawn where the line leaves the diamond around its centre (the half-open
// stretch of the major axis), plus the pixel after the end point when
// lastPixel is on; on the minor axis the nearest pixel row or column, halves
// rounding towards larger coordinates. For each, pixel receives a vertex at
// the pixel's centre with the line's attributes there.
void WalkLine(const RasterVertex& a, const RasterVertex& b, bool lastPixel, int clipX0, int clipY0,
              int clipX1, int clipY1, const std::function<void(const RasterVertex&)>& pixel);

}  // namespace d3d8
}  // namespace platform
