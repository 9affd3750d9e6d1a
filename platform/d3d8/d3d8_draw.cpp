// The drawing rules both back ends share (see d3d8_draw.h).
#include "d3d8_draw.h"

#include <algorithm>
#include <cmath>

#include "d3d8_pixel.h"

namespace platform {
namespace d3d8 {

namespace {

// Decides which draw states the device implements, which stage arguments a stage reads, which mip
// level a triangle samples, and which pixels a line covers. ValidateDrawState checks a DrawState
// against a fixed subset of texture operations, arguments, address modes, filters, blend factors
// and compare functions. ChooseLevel derives texture-coordinate gradients from a triangle's
// snapped corners and turns them into a level and a minify flag. WalkLine steps along a line's
// major axis, clips each pixel, interpolates depth, diffuse and both stages' coordinates at it,
// and hands the result to the caller's callback. None of these functions keep state between calls.
bool SupportedOp(DWORD op) {
    return op == D3DTOP_DISABLE || op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2 ||
           op == D3DTOP_MODULATE || op == D3DTOP_ADD;
}
bool SupportedArg(DWORD arg) {
    const DWORD sel = arg & D3DTA_SELECTMASK;
    return (arg & ~D3DTA_SELECTMASK) == 0 &&
           (sel == D3DTA_DIFFUSE || sel == D3DTA_CURRENT || sel == D3DTA_TEXTURE);
}
bool SupportedBlend(DWORD f) { return f >= D3DBLEND_ZERO && f <= D3DBLEND_INVDESTCOLOR; }
bool SupportedCmp(DWORD f) { return f >= D3DCMP_NEVER && f <= D3DCMP_ALWAYS; }
bool SupportedAddress(DWORD a) { return a == D3DTADDRESS_WRAP || a == D3DTADDRESS_CLAMP; }
bool SupportedFilter(DWORD f) { return f == D3DTEXF_POINT || f == D3DTEXF_LINEAR; }

}  // namespace

// Stages are checked in order; blend, depth and alpha-test functions are checked only when their
// switch is on.
bool ValidateDrawState(const DrawState& s) {
    for (int i = 0; i < 2; ++i) {
        const StageSetup& st = s.stages[i];
        if (!SupportedOp(st.colorOp) || !SupportedOp(st.alphaOp)) return false;
        // A disabled colour op ends the chain, so that stage's arguments and sampler states and
        // any later stage go unchecked; its alpha op was already checked.
        if (st.colorOp == D3DTOP_DISABLE) break;
        if (!SupportedArg(st.colorArg1) || !SupportedArg(st.colorArg2) ||
            !SupportedArg(st.alphaArg1) || !SupportedArg(st.alphaArg2))
            return false;
        if (!SupportedAddress(st.addressU) || !SupportedAddress(st.addressV)) return false;
        if (!SupportedFilter(st.magFilter) || !SupportedFilter(st.minFilter)) return false;
        // Only no mipmapping or point mipmapping is drawn; a linear mip filter fails validation.
        if (st.mipFilter != D3DTEXF_NONE && st.mipFilter != D3DTEXF_POINT) return false;
    }
    if (s.blend && (!SupportedBlend(s.srcBlend) || !SupportedBlend(s.destBlend))) return false;
    if (s.zEnable && !SupportedCmp(s.zFunc)) return false;
    if (s.alphaTest && !SupportedCmp(s.alphaFunc)) return false;
    return true;
}

// Modifier bits are masked off before comparing. SELECTARG1 and SELECTARG2 read one argument;
// every other op reads both.
bool UsesArg(DWORD op, DWORD arg1, DWORD arg2, DWORD which) {
    switch (op) {
    case D3DTOP_DISABLE: return false;
    case D3DTOP_SELECTARG1: return (arg1 & D3DTA_SELECTMASK) == which;
    case D3DTOP_SELECTARG2: return (arg2 & D3DTA_SELECTMASK) == which;
    default: return (arg1 & D3DTA_SELECTMASK) == which || (arg2 & D3DTA_SELECTMASK) == which;
    }
}

bool StageSamples(const StageSetup& s) {
    return UsesArg(s.colorOp, s.colorArg1, s.colorArg2, D3DTA_TEXTURE) ||
           UsesArg(s.alphaOp, s.alphaArg1, s.alphaArg2, D3DTA_TEXTURE);
}

// Requires stage.texture to be non-null, since it is read without a check.
LevelChoice ChooseLevel(const StageSetup& stage, int i, const RasterVertex& a, const RasterVertex& b,
                        const RasterVertex& c) {
    const Texture* tex = stage.texture;
    const Image& base = tex->levelImage(0);
    // Texture-coordinate gradients over the screen, from the snapped positions.
    const double ex1 = (b.X - a.X) / 16.0, ey1 = (b.Y - a.Y) / 16.0;
    const double ex2 = (c.X - a.X) / 16.0, ey2 = (c.Y - a.Y) / 16.0;
    const double det = ex1 * ey2 - ex2 * ey1;
    auto gradient = [&](double a0, double a1, double a2, double* ddx, double* ddy) {
        const double d1 = a1 - a0, d2 = a2 - a0;
        *ddx = (d1 * ey2 - d2 * ey1) / det;
        *ddy = (d2 * ex1 - d1 * ex2) / det;
    };
    double dudx, dudy, dvdx, dvdy;
    gradient(a.tc[i][0], b.tc[i][0], c.tc[i][0], &dudx, &dudy);
    gradient(a.tc[i][1], b.tc[i][1], c.tc[i][1], &dvdx, &dvdy);
    // Footprint lengths in base-level texels: dudx = 1/64 on a 256-wide texture gives rx = 4.
    const double rx = std::hypot(dudx * base.width, dvdx * base.height);
    const double ry = std::hypot(dudy * base.width, dvdy * base.height);
    const double rho = std::max(rx, ry);
    // Within 1/1024 of a texel per pixel counts as 1:1 (magnification).
    const double lod = rho > 0 ? std::log2(rho) : -64.0;
    LevelChoice choice{0, lod > 1.0 / 1024};
    if (stage.mipFilter == D3DTEXF_POINT && tex->levelCount() > 1 && choice.minify) {
        // Rounds to the nearest level (lod 1.6 gives 2), then keeps it at or above maxMipLevel and
        // below the level count.
        choice.level = int(std::floor(lod + 0.5));
        choice.level = std::max(choice.level, int(stage.maxMipLevel));
        choice.level = std::min(choice.level, tex->levelCount() - 1);
    } else if (stage.mipFilter == D3DTEXF_POINT) {
        choice.level = std::min(int(stage.maxMipLevel), tex->levelCount() - 1);
    }
    return choice;
}

void WalkLine(const RasterVertex& a, const RasterVertex& b, bool lastPixel, int clipX0, int clipY0,
              int clipX1, int clipY1, const std::function<void(const RasterVertex&)>& pixel) {
    if (a.culled || b.culled) return;
    const double ax = a.X / 16.0, ay = a.Y / 16.0, bx = b.X / 16.0, by = b.Y / 16.0;
    const double dx = bx - ax, dy = by - ay;
    if (dx == 0 && dy == 0) return;
    // Equal spans count as x-major.
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double s = xMajor ? ax : ay, e = xMajor ? bx : by;
    int64_t p0, p1;  // inclusive range on the major axis
    if (e > s) {
        // Example: s = 2.3, e = 5.7 gives p0 = 2 and p1 = 5, or 6 with lastPixel.
        p0 = int64_t(std::floor(s - 0.5)) + 1;
        p1 = int64_t(std::floor(e - 0.5)) + (lastPixel ? 1 : 0);
    } else {
        // Mirrors the forward case so the walk still runs upwards: s = 5.7, e = 2.3 gives p0 = 2
        // with lastPixel, else 3, and p1 = 6.
        p0 = int64_t(std::ceil(e + 0.5)) - (lastPixel ? 1 : 0);
        p1 = int64_t(std::ceil(s + 0.5)) - 1;
    }
    const double len = e - s;
    const int lim0 = xMajor ? clipX0 : clipY0, lim1 = xMajor ? clipX1 : clipY1;
    // Clip bounds are exclusive, hence lim1 - 1.
    p0 = std::max<int64_t>(p0, lim0);
    p1 = std::min<int64_t>(p1, lim1 - 1);
    for (int64_t p = p0; p <= p1; ++p) {
        // t can leave 0..1 at the extra last pixel; the minor coordinate uses it unclamped, while
        // the attributes use it clamped.
        double t = (double(p) - s) / len;
        const double minor = xMajor ? ay + t * dy : ax + t * dx;
        // Halves round up: 3.5 becomes 4.
        const int64_t q = int64_t(std::floor(minor + 0.5));
        const int px = int(xMajor ? p : q), py = int(xMajor ? q : p);
        if (px < clipX0 || px >= clipX1 || py < clipY0 || py >= clipY1) continue;
        t = std::min(1.0, std::max(0.0, t));
        // The line's attributes at this pixel.
        RasterVertex m;
        m.X = int64_t(px) * 16;
        m.Y = int64_t(py) * 16;
        m.z = a.z + t * (b.z - a.z);
        uint32_t col = 0;
        // Each 8-bit channel is interpolated and rounded on its own, so no carry crosses channels.
        for (int sh = 0; sh < 32; sh += 8) {
            const double ca = Channel(a.diffuse, sh), cb = Channel(b.diffuse, sh);
            col |= uint32_t(std::lround(ca + t * (cb - ca))) << sh;
        }
        m.diffuse = col;
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 2; ++k) m.tc[i][k] = a.tc[i][k] + t * (b.tc[i][k] - a.tc[i][k]);
        pixel(m);
    }
}

}  // namespace d3d8
}  // namespace platform
