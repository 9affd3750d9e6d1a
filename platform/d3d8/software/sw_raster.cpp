// Rasterizer of the software device; the rules are listed in sw_raster.h.
//
// A primitive is set up once (edges as integer functions of the 1/16-pixel
// grid, attributes as fixed-point planes), then drawn as horizontal spans.
// Each span runs through a short pipeline of loops over small buffers:
// texture fetch per stage, stage combination, alpha test, depth test, blend.
// Every step picks a loop specialised for the state (filter, addressing,
// constant or varying colour, blend factors), so the common 2D cases do no
// per-pixel work they do not need.
#include "sw_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sw_kernels.h"
#include "d3d8_pixel.h"

namespace platform {
namespace d3d8 {

namespace {

constexpr int kChunk = kSpanChunk;

int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

// Converts to fixed point, clamped so that plane arithmetic cannot overflow.
int64_t Fix(double v, double limit) {
    if (!(v == v)) return 0;  // NaN
    if (v > limit) v = limit;
    if (v < -limit) v = -limit;
    return std::llround(v);
}
constexpr double kRefLimit = 72057594037927936.0;  // 2^56
constexpr double kStepLimit = 70368744177664.0;    // 2^46

// A linear attribute in fixed point: value at pixel (x, y) = ref + x*dx + y*dy.
struct Plane {
    int64_t ref = 0, dx = 0, dy = 0;
    int64_t At(int x, int y) const { return ref + dx * x + dy * y; }
    bool operator==(const Plane& o) const { return ref == o.ref && dx == o.dx && dy == o.dy; }
};

// The geometry a set of planes is solved over.
struct Geometry {
    double x0, y0, ex1, ey1, ex2, ey2, det;
    Geometry(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
        x0 = a.X / 16.0;
        y0 = a.Y / 16.0;
        ex1 = (b.X - a.X) / 16.0;
        ey1 = (b.Y - a.Y) / 16.0;
        ex2 = (c.X - a.X) / 16.0;
        ey2 = (c.Y - a.Y) / 16.0;
        det = ex1 * ey2 - ex2 * ey1;
    }
    // Gradient of an attribute with values a0, a1, a2 at the three vertices.
    void Gradient(double a0, double a1, double a2, double* ddx, double* ddy) const {
        const double d1 = a1 - a0, d2 = a2 - a0;
        *ddx = (d1 * ey2 - d2 * ey1) / det;
        *ddy = (d2 * ex1 - d1 * ex2) / det;
    }
    Plane Make(double a0, double a1, double a2, double scale) const {
        double ddx, ddy;
        Gradient(a0, a1, a2, &ddx, &ddy);
        Plane p;
        p.dx = Fix(ddx * scale, kStepLimit);
        p.dy = Fix(ddy * scale, kStepLimit);
        // Value at the origin of the target, so every primitive on the same
        // plane yields the same fixed-point values.
        const double atOrigin = a0 - ddx * x0 - ddy * y0;
        p.ref = Fix(atOrigin * scale, kRefLimit);
        return p;
    }
};

// How a stage turns its arguments into the current colour.
enum class StageKind {
    Identity,      // current colour unchanged
    Diffuse,       // current = diffuse (the stage's texture reads white)
    Texture,       // current = texture
    ModulateConst, // current = texture x constant colour
    ModulateVary,  // current = texture x varying current
    General,       // per pixel, per op
};

}  // namespace

struct Rasterizer::Impl {
    Rasterizer* owner = nullptr;
    DrawState st;

    // Per draw
    int activeStages = 0;
    bool stageSamples[2] = {false, false};   // the stage reads its texture
    bool stageUsesDiffuse[2] = {false, false};
    BlendMode blendMode = BlendMode::Replace;
    bool alphaTestActive = false;
    bool xrgbTarget = true;

    // Per primitive
    struct StagePrim {
        Sampler sampler;
        Plane u, v;  // texel units x 2^32
        bool table = false;  // rectangle: u varies with x only, v with y only
    } sp[2];
    Plane color[4];  // a, r, g, b; units x 2^16
    bool constColor = true;
    uint32_t colorValue = 0xffffffff;
    Plane depth;     // D16 units x 2^16
    bool depthClip = false;
    StageKind kinds[2] = {StageKind::Identity, StageKind::Identity};

    // Column tables of the rectangle path, per stage.
    ColumnTable columns[2];
    int colBase = 0;  // first column the tables describe

    alignas(16) uint32_t tex[2][kChunk];
    alignas(16) uint32_t dif[kChunk];
    alignas(16) uint32_t cur[kChunk];
    alignas(16) uint8_t mask[kChunk];
    alignas(16) uint16_t zval[kChunk];

    void Begin(const DrawState& s);
    bool SetupStages(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                     const Geometry& g);
    void SetupColorDepth(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                         const Geometry& g);
    void ClassifyStages();
    void Span(int y, int x0, int x1);
    void ShadeChunk(int y, int x, int n);
    void Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
    bool Rect(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
              const RasterVertex& d);
    void Line(const RasterVertex& a, const RasterVertex& b);
};

void Rasterizer::Impl::Begin(const DrawState& s) {
    st = s;
    activeStages = 0;
    for (int i = 0; i < 2; ++i) {
        const StageSetup& stage = st.stages[i];
        if (stage.colorOp == D3DTOP_DISABLE) break;
        activeStages = i + 1;
        const bool usesTexture =
            UsesArg(stage.colorOp, stage.colorArg1, stage.colorArg2, D3DTA_TEXTURE) ||
            UsesArg(stage.alphaOp, stage.alphaArg1, stage.alphaArg2, D3DTA_TEXTURE);
        stageSamples[i] = usesTexture && stage.texture && stage.texture->levelCount() > 0;
        stageUsesDiffuse[i] =
            UsesArg(stage.colorOp, stage.colorArg1, stage.colorArg2, D3DTA_DIFFUSE) ||
            UsesArg(stage.alphaOp, stage.alphaArg1, stage.alphaArg2, D3DTA_DIFFUSE) ||
            (i == 0 && (UsesArg(stage.colorOp, stage.colorArg1, stage.colorArg2, D3DTA_CURRENT) ||
                        UsesArg(stage.alphaOp, stage.alphaArg1, stage.alphaArg2, D3DTA_CURRENT) ||
                        stage.alphaOp == D3DTOP_DISABLE));
    }
    for (int i = activeStages; i < 2; ++i) stageSamples[i] = stageUsesDiffuse[i] = false;

    xrgbTarget = st.color && st.color->format == D3DFMT_X8R8G8B8;
    blendMode = st.blend ? ClassifyBlend(st.srcBlend, st.destBlend) : BlendMode::Replace;
    alphaTestActive = st.alphaTest;
    // Dropping only alpha 0 changes nothing when alpha-0 pixels leave the target
    // unchanged anyway and no depth is written.
    if (alphaTestActive && !(st.zEnable && st.zWrite) &&
        (blendMode == BlendMode::AlphaBlend || blendMode == BlendMode::AlphaAdd) &&
        ((st.alphaFunc == D3DCMP_GREATEREQUAL && st.alphaRef <= 1) ||
         (st.alphaFunc == D3DCMP_GREATER && st.alphaRef == 0) ||
         (st.alphaFunc == D3DCMP_NOTEQUAL && st.alphaRef == 0)))
        alphaTestActive = false;
    if (alphaTestActive && st.alphaFunc == D3DCMP_ALWAYS) alphaTestActive = false;
}

// Chooses each sampling stage's level, filter and planes for a primitive.
bool Rasterizer::Impl::SetupStages(const RasterVertex& a, const RasterVertex& b,
                                   const RasterVertex& c, const Geometry& g) {
    for (int i = 0; i < activeStages; ++i) {
        if (!stageSamples[i]) continue;
        const StageSetup& stage = st.stages[i];
        const Texture* tex = stage.texture;
        const LevelChoice choice = ChooseLevel(stage, i, a, b, c);
        const bool minify = choice.minify;
        const int level = choice.level;
        const Image& img = tex->levelImage(level);
        Sampler& s = sp[i].sampler;
        s.texels = img.Argb();
        s.width = img.width;
        s.height = img.height;
        s.wrapU = stage.addressU == D3DTADDRESS_WRAP;
        s.wrapV = stage.addressV == D3DTADDRESS_WRAP;
        s.linear = (minify ? stage.minFilter : stage.magFilter) == D3DTEXF_LINEAR;
        const double su = double(img.width) * 4294967296.0;
        const double sv = double(img.height) * 4294967296.0;
        sp[i].u = g.Make(a.tc[i][0], b.tc[i][0], c.tc[i][0], su);
        sp[i].v = g.Make(a.tc[i][1], b.tc[i][1], c.tc[i][1], sv);
        sp[i].table = false;
    }
    return true;
}

void Rasterizer::Impl::SetupColorDepth(const RasterVertex& a, const RasterVertex& b,
                                       const RasterVertex& c, const Geometry& g) {
    const bool needColor = stageUsesDiffuse[0] || stageUsesDiffuse[1] || activeStages == 0;
    if (st.flatShade || (a.diffuse == b.diffuse && a.diffuse == c.diffuse) || !needColor) {
        constColor = true;
        colorValue = a.diffuse;
    } else {
        constColor = false;
        for (int ch = 0; ch < 4; ++ch) {
            const int shift = 24 - 8 * ch;
            color[ch] = g.Make(Channel(a.diffuse, shift), Channel(b.diffuse, shift),
                               Channel(c.diffuse, shift), 65536.0);
        }
    }
    if (st.depth && st.zEnable) {
        depth = g.Make(a.z * 65535.0, b.z * 65535.0, c.z * 65535.0, 65536.0);
        depthClip = a.z < 0 || a.z > 1 || b.z < 0 || b.z > 1 || c.z < 0 || c.z > 1;
    } else {
        depthClip = a.z < 0 || a.z > 1 || b.z < 0 || b.z > 1 || c.z < 0 || c.z > 1;
        if (depthClip) depth = g.Make(a.z * 65535.0, b.z * 65535.0, c.z * 65535.0, 65536.0);
    }
    ClassifyStages();
}

void Rasterizer::Impl::ClassifyStages() {
    for (int i = 0; i < activeStages; ++i) {
        const StageSetup& s = st.stages[i];
        const DWORD c1 = s.colorArg1 & D3DTA_SELECTMASK, c2 = s.colorArg2 & D3DTA_SELECTMASK;
        const DWORD a1 = s.alphaArg1 & D3DTA_SELECTMASK, a2 = s.alphaArg2 & D3DTA_SELECTMASK;
        // The "other" argument of a texture modulation: diffuse, or current
        // (which is diffuse at stage 0).
        const bool otherIsCurrent = i > 0;
        auto isOther = [&](DWORD arg) {
            return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT;
        };
        auto otherConst = [&](DWORD arg) {
            // Diffuse is constant when the primitive's colour is; current at
            // stage 1 varies with whatever stage 0 produced.
            if (arg == D3DTA_DIFFUSE || !otherIsCurrent) return constColor;
            return false;
        };
        const bool texMod =
            s.colorOp == D3DTOP_MODULATE && s.alphaOp == D3DTOP_MODULATE &&
            ((c1 == D3DTA_TEXTURE && isOther(c2)) || (c2 == D3DTA_TEXTURE && isOther(c1))) &&
            ((a1 == D3DTA_TEXTURE && isOther(a2)) || (a2 == D3DTA_TEXTURE && isOther(a1)));
        const DWORD colorOther = c1 == D3DTA_TEXTURE ? c2 : c1;
        const DWORD alphaOther = a1 == D3DTA_TEXTURE ? a2 : a1;
        StageKind k = StageKind::General;
        if (texMod && colorOther == alphaOther) {
            const bool otherConstant = otherConst(colorOther);
            if (!stageSamples[i]) {
                // Texture reads white: the result is the other argument.
                k = (colorOther == D3DTA_CURRENT && otherIsCurrent) ? StageKind::Identity
                                                                    : StageKind::Diffuse;
            } else if (otherConstant && colorValue == 0xffffffff) {
                k = StageKind::Texture;
            } else if (otherConstant) {
                k = StageKind::ModulateConst;
            } else if (colorOther == D3DTA_CURRENT && otherIsCurrent) {
                k = StageKind::ModulateVary;
            }
        } else if (s.colorOp == D3DTOP_SELECTARG1 && s.alphaOp == D3DTOP_SELECTARG1 &&
                   c1 == D3DTA_TEXTURE && a1 == D3DTA_TEXTURE && stageSamples[i]) {
            k = StageKind::Texture;
        }
        kinds[i] = k;
    }
}

// Evaluates one argument of a stage for pixel i.
static inline uint32_t ArgValue(DWORD arg, uint32_t texel, uint32_t diffuse, uint32_t current) {
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE: return texel;
    case D3DTA_DIFFUSE: return diffuse;
    default: return current;
    }
}

static inline uint32_t ApplyOp(DWORD op, uint32_t x, uint32_t y) {
    switch (op) {
    case D3DTOP_SELECTARG1: return x;
    case D3DTOP_SELECTARG2: return y;
    case D3DTOP_MODULATE: return Modulate(x, y);
    case D3DTOP_ADD: return AddColors(x, y);
    default: return x;
    }
}

void Rasterizer::Impl::ShadeChunk(int y, int x, int n) {
    // Diffuse colour.
    const uint32_t* diffuse = nullptr;
    if (!constColor) {
        int64_t cv[4], cs[4];
        for (int ch = 0; ch < 4; ++ch) {
            cv[ch] = color[ch].At(x, y);
            cs[ch] = color[ch].dx;
        }
        GouraudSpan(cv, cs, n, dif);
        diffuse = dif;
    }

    // Texture fetches.
    const uint32_t* texp[2] = {tex[0], tex[1]};
    for (int i = 0; i < activeStages; ++i) {
        if (!stageSamples[i]) continue;
        const StagePrim& p = sp[i];
        if (p.table) {
            texp[i] = SampleRow(p.sampler, columns[i], x - colBase, p.v.At(x, y), n, tex[i]);
        } else {
            SampleSpan(p.sampler, p.u.At(x, y), p.v.At(x, y), p.u.dx, p.v.dx, n, tex[i]);
            texp[i] = tex[i];
        }
    }

    // Stage combination.
    const uint32_t* current = nullptr;  // null: constant colorValue
    if (activeStages == 0) current = diffuse;
    for (int i = 0; i < activeStages; ++i) {
        const StageSetup& s = st.stages[i];
        switch (kinds[i]) {
        case StageKind::Identity:
            break;
        case StageKind::Texture:
            current = texp[i];
            break;
        case StageKind::Diffuse:
            current = diffuse;  // null: the constant colour
            break;
        case StageKind::ModulateConst:
            ModulateConstSpan(texp[i], colorValue, n, cur);
            current = cur;
            break;
        case StageKind::ModulateVary:
            if (current)
                ModulateSpan(texp[i], current, n, cur);
            else
                ModulateConstSpan(texp[i], colorValue, n, cur);
            current = cur;
            break;
        case StageKind::General: {
            const uint32_t* t = stageSamples[i] ? texp[i] : nullptr;
            const DWORD aop = s.alphaOp == D3DTOP_DISABLE ? DWORD(D3DTOP_SELECTARG1) : s.alphaOp;
            const DWORD aa1 = s.alphaOp == D3DTOP_DISABLE ? D3DTA_CURRENT : s.alphaArg1;
            for (int k = 0; k < n; ++k) {
                const uint32_t texel = t ? t[k] : 0xffffffffu;
                const uint32_t d = diffuse ? diffuse[k] : colorValue;
                const uint32_t c = i == 0 ? d : (current ? current[k] : colorValue);
                const uint32_t rgb = ApplyOp(s.colorOp, ArgValue(s.colorArg1, texel, d, c),
                                             ArgValue(s.colorArg2, texel, d, c));
                const uint32_t al = ApplyOp(aop, ArgValue(aa1, texel, d, c),
                                            ArgValue(s.alphaArg2, texel, d, c));
                cur[k] = (rgb & 0x00ffffff) | (al & 0xff000000);
            }
            current = cur;
            break;
        }
        }
    }
    if (!current) {
        FillSpan(cur, colorValue, n);
        current = cur;
    }

    // Alpha test and depth test build the mask of pixels to write.
    const uint8_t* m = nullptr;
    if (alphaTestActive) {
        AlphaTestSpan(current, st.alphaFunc, st.alphaRef, n, mask);
        m = mask;
    }
    const bool depthTest = st.zEnable && st.depth;
    if (depthClip || depthTest) {
        int64_t dv = depth.At(x, y);
        const int64_t ds = depth.dx;
        if (!m) {
            std::memset(mask, 1, size_t(n));
            m = mask;
        }
        for (int k = 0; k < n; ++k, dv += ds) {
            const int64_t d = (dv + 0x8000) >> 16;
            if (depthClip && (d < 0 || d > 65535)) mask[k] = 0;
            zval[k] = uint16_t(d < 0 ? 0 : d > 65535 ? 65535 : d);
        }
        if (depthTest) {
            uint16_t* zrow = reinterpret_cast<uint16_t*>(st.depth->Row(y)) + x;
            DepthTestSpan(zrow, zval, st.zFunc, st.zWrite, n, mask);
        }
    }

    uint32_t* dst = reinterpret_cast<uint32_t*>(st.color->Row(y)) + x;
    BlendSpan(blendMode, st.srcBlend, st.destBlend, current, m, n, xrgbTarget, dst);
    owner->pixels_ += uint64_t(n);
}

void Rasterizer::Impl::Span(int y, int x0, int x1) {
    for (int x = x0; x < x1; x += kChunk) ShadeChunk(y, x, std::min(kChunk, x1 - x));
}

void Rasterizer::Impl::Triangle(const RasterVertex& a0, const RasterVertex& b0,
                                const RasterVertex& c0) {
    if (a0.culled || b0.culled || c0.culled) return;
    const int64_t area = (b0.X - a0.X) * (c0.Y - a0.Y) - (c0.X - a0.X) * (b0.Y - a0.Y);
    if (area == 0) return;
    // Positive area is clockwise on screen (y grows downwards).
    if (st.cullMode == D3DCULL_CW && area > 0) return;
    if (st.cullMode == D3DCULL_CCW && area < 0) return;
    const RasterVertex& a = a0;
    const RasterVertex& b = area > 0 ? b0 : c0;
    const RasterVertex& c = area > 0 ? c0 : b0;
    if ((a.z < 0 && b.z < 0 && c.z < 0) || (a.z > 1 && b.z > 1 && c.z > 1)) return;

    const int64_t minX = std::min({a.X, b.X, c.X}), maxX = std::max({a.X, b.X, c.X});
    const int64_t minY = std::min({a.Y, b.Y, c.Y}), maxY = std::max({a.Y, b.Y, c.Y});
    const int64_t xs = std::max<int64_t>(CeilDiv(minX, 16), st.clipX0);
    const int64_t xe = std::min<int64_t>(FloorDiv(maxX, 16), st.clipX1 - 1);
    const int64_t ys = std::max<int64_t>(CeilDiv(minY, 16), st.clipY0);
    const int64_t ye = std::min<int64_t>(FloorDiv(maxY, 16), st.clipY1 - 1);
    if (xs > xe || ys > ye) return;

    // Edge functions E(P) = A*X + B*Y + C, positive inside; a centre on an
    // edge counts only for left edges (A > 0) and top edges (A == 0, B > 0).
    struct Edge {
        int64_t A, B, C, bias;
    } e[3];
    const RasterVertex* v[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const RasterVertex& p = *v[i];
        const RasterVertex& q = *v[(i + 1) % 3];
        e[i].A = p.Y - q.Y;
        e[i].B = q.X - p.X;
        e[i].C = -e[i].A * p.X - e[i].B * p.Y;
        e[i].bias = (e[i].A > 0 || (e[i].A == 0 && e[i].B > 0)) ? 0 : 1;
    }

    const Geometry g(a, b, c);
    SetupStages(a, b, c, g);
    SetupColorDepth(a, b, c, g);

    for (int64_t y = ys; y <= ye; ++y) {
        int64_t lo = xs, hi = xe;
        bool empty = false;
        for (const Edge& ed : e) {
            const int64_t K = ed.B * (y * 16) + ed.C;
            if (ed.A > 0) {
                lo = std::max(lo, CeilDiv(ed.bias - K, ed.A * 16));
            } else if (ed.A < 0) {
                hi = std::min(hi, FloorDiv(K - ed.bias, -ed.A * 16));
            } else if (K < ed.bias) {
                empty = true;
            }
        }
        if (!empty && lo <= hi) Span(int(y), int(lo), int(hi) + 1);
    }
}

bool Rasterizer::Impl::Rect(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                            const RasterVertex& d) {
    if (a.culled || b.culled || c.culled || d.culled) return true;
    const bool rowsFirst = a.Y == b.Y && b.X == c.X && c.Y == d.Y && d.X == a.X;
    const bool colsFirst = a.X == b.X && b.Y == c.Y && c.X == d.X && d.Y == a.Y;
    if (!rowsFirst && !colsFirst) return false;
    if (a.z != b.z || a.z != c.z || a.z != d.z) return false;
    const bool sameColor = st.flatShade ? a.diffuse == c.diffuse
                                        : (a.diffuse == b.diffuse && a.diffuse == c.diffuse &&
                                           a.diffuse == d.diffuse);
    if (!sameColor) return false;
    const int64_t area = (b.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (b.Y - a.Y);
    if (area == 0) return true;  // degenerate: nothing covered
    if (st.cullMode == D3DCULL_CW && area > 0) return true;
    if (st.cullMode == D3DCULL_CCW && area < 0) return true;
    if ((a.z < 0 || a.z > 1)) return true;

    // Both triangles must yield the same planes, so the rectangle draws
    // exactly what the two triangles would.
    const Geometry g1(a, b, c), g2(c, d, a);
    SetupStages(a, b, c, g1);
    for (int i = 0; i < activeStages; ++i) {
        if (!stageSamples[i]) continue;
        if (sp[i].u.dy != 0 || sp[i].v.dx != 0) return false;
        const double su = double(sp[i].sampler.width) * 4294967296.0;
        const double sv = double(sp[i].sampler.height) * 4294967296.0;
        if (!(g2.Make(c.tc[i][0], d.tc[i][0], a.tc[i][0], su) == sp[i].u) ||
            !(g2.Make(c.tc[i][1], d.tc[i][1], a.tc[i][1], sv) == sp[i].v))
            return false;
    }
    SetupColorDepth(a, b, c, g1);

    const int64_t minX = std::min(a.X, c.X), maxX = std::max(a.X, c.X);
    const int64_t minY = std::min(a.Y, c.Y), maxY = std::max(a.Y, c.Y);
    const int64_t xs = std::max<int64_t>(CeilDiv(minX, 16), st.clipX0);
    const int64_t xe = std::min<int64_t>(CeilDiv(maxX, 16), st.clipX1);  // exclusive
    const int64_t ys = std::max<int64_t>(CeilDiv(minY, 16), st.clipY0);
    const int64_t ye = std::min<int64_t>(CeilDiv(maxY, 16), st.clipY1);
    if (xs >= xe || ys >= ye) return true;

    colBase = int(xs);
    const int w = int(xe - xs);
    for (int i = 0; i < activeStages; ++i) {
        if (!stageSamples[i]) continue;
        sp[i].table = true;
        BuildColumns(sp[i].sampler, sp[i].u.At(int(xs), 0), sp[i].u.dx, w, &columns[i]);
    }
    for (int64_t y = ys; y < ye; ++y) Span(int(y), int(xs), int(xe));
    for (int i = 0; i < 2; ++i) sp[i].table = false;
    return true;
}

// Lines: the pixels WalkLine (d3d8_draw.h) finds, each shaded on its own.
void Rasterizer::Impl::Line(const RasterVertex& a, const RasterVertex& b) {
    WalkLine(a, b, st.lastPixel, st.clipX0, st.clipY0, st.clipX1, st.clipY1,
             [this](const RasterVertex& m) {
                 // The pixel's attributes as constant planes.
                 RasterVertex m1 = m, m2 = m;
                 m1.X += 16;
                 m2.Y += 16;
                 const Geometry g(m, m1, m2);
                 SetupStages(m, m1, m2, g);
                 SetupColorDepth(m, m1, m2, g);
                 const int px = int(m.X / 16), py = int(m.Y / 16);
                 Span(py, px, px + 1);
             });
}

Rasterizer::Rasterizer() : impl_(new Impl) { impl_->owner = this; }
Rasterizer::~Rasterizer() { delete impl_; }
void Rasterizer::Begin(const DrawState& state) { impl_->Begin(state); }
void Rasterizer::Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    impl_->Triangle(a, b, c);
}
void Rasterizer::Quad(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                      const RasterVertex& d) {
    if (impl_->Rect(a, b, c, d)) return;
    impl_->Triangle(a, b, c);
    impl_->Triangle(c, d, a);
}
void Rasterizer::Line(const RasterVertex& a, const RasterVertex& b) { impl_->Line(a, b); }

}  // namespace d3d8
}  // namespace platform
