// Pixel-exact pictures of the software device. Expected values are worked out
// from Direct3D 8's rules and the device's documented rounding (products
// a*b/255 rounded to nearest, bilinear weights in 1/256 with each lerp
// (a*(256-f) + b*f + 128) >> 8, horizontal first).
#include "device_fixture.h"

#include <cmath>

namespace {

using d3d8test::BothDevices;
using d3d8test::DeviceTest;
using d3d8test::Vertex;

constexpr uint32_t kBlack = 0xff000000;

// 4x4 texels, all different, opaque.
std::vector<uint32_t> Texels4x4() {
    std::vector<uint32_t> t(16);
    for (int i = 0; i < 16; ++i) t[size_t(i)] = 0xff000000u | uint32_t(i * 0x101010 + 0x030201);
    return t;
}

TEST_P(BothDevices, OneToOneBlitReproducesTexelsWithEveryFilterAndAddressMode) {
    const auto texels = Texels4x4();
    IDirect3DTexture8* tex = MakeTexture(4, 4, texels);
    const struct { DWORD filter, address; } cases[] = {
        {D3DTEXF_POINT, D3DTADDRESS_WRAP}, {D3DTEXF_POINT, D3DTADDRESS_CLAMP},
        {D3DTEXF_LINEAR, D3DTADDRESS_WRAP}, {D3DTEXF_LINEAR, D3DTADDRESS_CLAMP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " address " << c.address);
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1, 0);
        dev_->SetTexture(0, tex);
        Filter(0, c.filter);
        Address(0, c.address);
        Quad(2, 3, 6, 7, 0, 0, 1, 1);
        const auto px = Pixels();
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
                const uint32_t want = inside ? texels[size_t((y - 3) * 4 + (x - 2))] : kBlack;
                ASSERT_EQ(px[size_t(y * w_ + x)], want) << "pixel " << x << "," << y;
            }
    }
}

TEST_P(BothDevices, BilinearBlendsNeighboursAtSubTexelOffsets) {
    // Two texels across: red 0 and 255; green 100 and 201. Drawn 4 pixels
    // wide, the pixel centres fall at texel coordinates 0.25, 0.75, 1.25 and
    // 1.75, so the weights are 192/64 around the texel centres.
    IDirect3DTexture8* tex = MakeTexture(2, 2, {0xff006400, 0xffffc900, 0xff006400, 0xffffc900});
    dev_->SetTexture(0, tex);
    Filter(0, D3DTEXF_LINEAR);
    const struct {
        DWORD address;
        uint32_t want[4];
    } cases[] = {
        // clamp: t0, lerp(t0,t1,64), lerp(t0,t1,192), t1
        {D3DTADDRESS_CLAMP, {0xff006400, 0xff407d00, 0xffbfb000, 0xffffc900}},
        // wrap: the outer pixels blend with the opposite edge
        {D3DTADDRESS_WRAP, {0xff407d00, 0xff407d00, 0xffbfb000, 0xffbfb000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Address(0, c.address);
        Quad(0, 0, 4, 1, 0, 0.25f, 1, 0.25f);
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(Near(Pixel(x, 0), c.want[x], Tolerance(d3d8test::kFilterTolerance))) << "x " << x;
    }

    // Half a texel both ways: every pixel is the centre of four texels,
    // horizontal lerps first: red (0,255)->128 and (100,201)->151, then 140.
    IDirect3DTexture8* quad = MakeTexture(2, 2, {0xff000000, 0xffff0000, 0xff640000, 0xffc90000});
    dev_->SetTexture(0, quad);
    Address(0, D3DTADDRESS_WRAP);
    Quad(0, 2, 2, 4, 0.25f, 0.25f, 1.25f, 1.25f);
    for (int y = 2; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_TRUE(Near(Pixel(x, y), 0xff8c0000u, Tolerance(d3d8test::kFilterTolerance))) << x << "," << y;
}

TEST_P(BothDevices, UnscaledQuadAtSubPixelOffsetBlendsNeighbours) {
    // A 16x2 ramp: red 16x on row 0, 16x + 8 on row 1. Shifted left by a
    // quarter pixel and up by half, pixel x samples texel x + 0.25 between
    // the rows: lerp(16x, 16x+16, 64) = 16x + 4, lerp(16x+8, 16x+24, 64) =
    // 16x + 12, and their half-way blend (32x + 16 + 128) >> 8 per channel =
    // 16x + 8.
    std::vector<uint32_t> ramp(32);
    for (uint32_t x = 0; x < 16; ++x) {
        ramp[x] = 0xff000000u | ((16 * x) << 16);
        ramp[16 + x] = 0xff000000u | ((16 * x + 8) << 16);
    }
    dev_->SetTexture(0, MakeTexture(16, 2, ramp));
    Filter(0, D3DTEXF_LINEAR);
    Address(0, D3DTADDRESS_CLAMP);
    Quad(-0.25f, -0.5f, 15.75f, 1.5f, 0, 0, 1, 1);
    const int tolerance = Tolerance(d3d8test::kFilterTolerance);
    for (uint32_t x = 0; x < 15; ++x)
        EXPECT_TRUE(Near(Pixel(int(x), 0), 0xff000000u | ((16 * x + 8) << 16), tolerance)) << x;
    // The last column blends texel 15 with itself (clamped): 240 and 248 -> 244.
    EXPECT_TRUE(Near(Pixel(15, 0), 0xfff40000u, tolerance));
}

TEST_P(BothDevices, RectanglesAndTrianglesSampleAlike) {
    // The same quads drawn as the engine's rectangle, split along the other
    // diagonal (drawn as plain triangles) and rotated by a quarter turn
    // (vertices listed from another corner) give the same pixels.
    std::vector<uint32_t> texels(64);
    for (uint32_t i = 0; i < 64; ++i) texels[i] = 0xff000000u | (i * 0x03070b) | ((i & 1) << 24);
    dev_->SetTexture(0, MakeTexture(8, 8, texels));
    Filter(0, D3DTEXF_LINEAR);
    const struct { float x0, y0, x1, y1; } rects[] = {
        {0.3f, 0.6f, 11.3f, 9.1f}, {1, 1, 9, 9}, {-2.2f, 3.7f, 5.5f, 15.2f}};
    for (DWORD address : {DWORD(D3DTADDRESS_WRAP), DWORD(D3DTADDRESS_CLAMP)}) {
        Address(0, address);
        for (const auto& r : rects) {
            std::vector<uint32_t> first;
            for (int split = 0; split < 3; ++split) {
                dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1, 0);
                const Vertex a = V(r.x0, r.y0, -0.1f, 0.2f), b = V(r.x1, r.y0, 1.3f, 0.2f),
                             c = V(r.x1, r.y1, 1.3f, 0.9f), d = V(r.x0, r.y1, -0.1f, 0.9f);
                if (split == 0) Triangles({a, b, c, c, d, a});
                if (split == 1) Triangles({a, b, d, b, c, d});
                if (split == 2) Triangles({b, c, d, d, a, b});
                if (split == 0)
                    first = Pixels();
                else
                    ASSERT_EQ(Pixels(), first) << "split " << split << " rect " << r.x0;
            }
        }
    }
}

TEST_P(BothDevices, OneDrawMixingTexelExactAndShiftedQuadsDrawsEachByItsOwnMapping) {
    // Quads mapping texels 1:1 onto pixels come out as the texels with any
    // filter; one shifted by a fraction of a pixel blends neighbours. In one
    // draw, each quad must come out as it does drawn alone.
    const auto texels = Texels4x4();
    dev_->SetTexture(0, MakeTexture(4, 4, texels));
    Filter(0, D3DTEXF_LINEAR);
    Address(0, D3DTADDRESS_CLAMP);
    auto quad = [](float x0, float y0) {
        const Vertex q[4] = {V(x0, y0, 0, 0), V(x0 + 4, y0, 1, 0), V(x0 + 4, y0 + 4, 1, 1),
                             V(x0, y0 + 4, 0, 1)};
        return std::vector<Vertex>{q[0], q[1], q[2], q[2], q[3], q[0]};
    };
    const std::vector<Vertex> quads[3] = {quad(0, 0), quad(5.25f, 0.5f), quad(10, 6)};
    std::vector<uint32_t> alone;
    for (const auto& q : quads) Triangles(q);
    alone = Pixels();
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1, 0);
    std::vector<Vertex> all;
    for (const auto& q : quads) all.insert(all.end(), q.begin(), q.end());
    Triangles(all);
    const auto together = Pixels();
    EXPECT_EQ(together, alone);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(together[size_t(y * w_ + x)], texels[size_t(y * 4 + x)]) << x << "," << y;
            EXPECT_EQ(together[size_t((y + 6) * w_ + x + 10)], texels[size_t(y * 4 + x)]) << x << "," << y;
        }
    // The shifted quad (pixels 5..8 by 0..3) is filtered: not all texels.
    int blended = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 5; x < 9; ++x)
            blended += std::find(texels.begin(), texels.end(), together[size_t(y * w_ + x)]) == texels.end();
    EXPECT_GT(blended, 0);
}

TEST_P(BothDevices, ModulationRoundsEveryProductToNearest) {
    // Every 8-bit value in each channel of a texture, times a spread of
    // vertex colours, drawn as it is and through a single-factor blend:
    // each product is a*b/255 rounded to nearest on every device, point
    // sampled or filtered at texel centres.
    std::vector<uint32_t> texels(256);
    for (uint32_t i = 0; i < 256; ++i)
        texels[i] = (((i * 13) & 0xff) << 24) | (i << 16) | ((255 - i) << 8) | ((i * 7) & 0xff);
    dev_->SetTexture(0, MakeTexture(16, 16, texels));
    Stage0(D3DTOP_MODULATE, D3DTOP_MODULATE);
    IDirect3DSurface8* rt = nullptr;
    ASSERT_EQ(dev_->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &rt), D3D_OK);
    ASSERT_EQ(dev_->SetRenderTarget(rt, nullptr), D3D_OK);
    auto mul = [](uint32_t a, uint32_t b) { return uint32_t(std::lround(a * b / 255.0)); };
    for (DWORD filter : {DWORD(D3DTEXF_POINT), DWORD(D3DTEXF_LINEAR)})
        for (uint32_t tint : {0xffffffffu, 0x80818283u, 0x01fe7f40u, 0xc0c0c0c0u})
            for (bool blend : {false, true}) {
                SCOPED_TRACE(testing::Message() << "filter " << filter << " tint " << std::hex << tint
                                                << " blend " << blend);
                Filter(0, filter);
                dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
                dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
                dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
                Quad(0, 0, 16, 16, 0, 0, 1, 1, tint);
                D3DLOCKED_RECT lr;
                ASSERT_EQ(rt->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
                for (int i = 0; i < 256; ++i) {
                    uint32_t s[4], want = 0;
                    for (int k = 0; k < 4; ++k) s[k] = mul((texels[size_t(i)] >> (8 * k)) & 0xff, (tint >> (8 * k)) & 0xff);
                    for (int k = 0; k < 4; ++k) want |= (blend ? mul(s[k], s[3]) : s[k]) << (8 * k);
                    const uint32_t got = static_cast<const uint32_t*>(lr.pBits)[(i / 16) * lr.Pitch / 4 + i % 16];
                    ASSERT_EQ(got, want) << "texel " << i;
                }
                rt->UnlockRect();
            }
    rt->Release();
}

TEST_P(BothDevices, AlphaBlendingFollowsTheAlphaOfWhatIsSampled) {
    // Alpha blending over red: opaque texels replace it, clear ones keep it,
    // after every upload; a filter reaching into a texture's clear padding
    // blends there; a translucent vertex colour blends everywhere.
    const uint32_t red = 0xffff0000, green = 0xff00ff00;
    std::vector<uint32_t> texels(16, green);
    IDirect3DTexture8* tex = MakeTexture(4, 4, texels);
    dev_->SetTexture(0, tex);
    Stage0(D3DTOP_MODULATE, D3DTOP_MODULATE);
    Address(0, D3DTADDRESS_CLAMP);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    auto draw = [&](float u1, DWORD tint) {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, red, 1, 0);
        Quad(0, 0, 4, 4, 0, 0, u1, u1, tint);
        return Pixels();
    };
    EXPECT_EQ(draw(1, 0xffffffff)[size_t(w_ + 1)], green);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    static_cast<uint32_t*>(lr.pBits)[lr.Pitch / 4 + 1] = 0x00123456;
    tex->UnlockRect(0);
    auto px = draw(1, 0xffffffff);
    EXPECT_EQ(px[size_t(w_ + 1)], red);
    EXPECT_EQ(px[0], green);
    EXPECT_EQ(draw(1, 0x80ffffff)[0], 0xff7f8000u);

    // A 2x2 opaque image padded to 4x4, magnified twice and filtered: the
    // last column reaches a quarter into the padding.
    std::vector<uint32_t> padded(16, 0);
    for (int i : {0, 1, 4, 5}) padded[size_t(i)] = green;
    dev_->SetTexture(0, MakeTexture(4, 4, padded));
    Filter(0, D3DTEXF_LINEAR);
    px = draw(0.5f, 0xffffffff);
    EXPECT_EQ(px[size_t(w_ + 1)], green);
    EXPECT_GT(px[3] >> 16 & 0xff, 32u) << std::hex << px[3];
}

TEST_P(BothDevices, PointSamplingWrapsOrClampsOutsideTheTexture) {
    // u from -0.5 to 1.5 over 8 pixels of a 4-texel row: texel k-2 at pixel k.
    IDirect3DTexture8* tex = MakeTexture(4, 1, {0xff000010, 0xff000020, 0xff000030, 0xff000040});
    dev_->SetTexture(0, tex);
    Filter(0, D3DTEXF_POINT);
    const struct {
        DWORD address;
        int texel[8];
    } cases[] = {{D3DTADDRESS_WRAP, {2, 3, 0, 1, 2, 3, 0, 1}},
                 {D3DTADDRESS_CLAMP, {0, 0, 0, 1, 2, 3, 3, 3}}};
    for (const auto& c : cases) {
        Address(0, c.address);
        Quad(0, 0, 8, 1, -0.5f, 0.5f, 1.5f, 0.5f);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Pixel(x, 0), 0xff000010u + 0x10u * uint32_t(c.texel[x])) << c.address << " " << x;
    }
}

// Blending of S = (a 0x80, r 0x40, g 0xC0, b 0x20) over D = (0x60, 0xA0, 0x30,
// 0xFF) in an A8R8G8B8 target, each factor on its own.
TEST_P(BothDevices, EveryBlendFactor) {
    IDirect3DSurface8* rt = nullptr;
    ASSERT_EQ(dev_->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &rt), D3D_OK);
    ASSERT_EQ(dev_->SetRenderTarget(rt, nullptr), D3D_OK);
    SetProjection(4, 4);
    Stage0(D3DTOP_MODULATE, D3DTOP_MODULATE);  // diffuse colour and alpha
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    const struct {
        DWORD src, dest;
        uint32_t want;
    } cases[] = {
        {D3DBLEND_ZERO, D3DBLEND_ZERO, 0x00000000},
        {D3DBLEND_ONE, D3DBLEND_ZERO, 0x8040C020},
        {D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, 0x40109104},
        {D3DBLEND_INVSRCCOLOR, D3DBLEND_ZERO, 0x40302F1C},
        {D3DBLEND_SRCALPHA, D3DBLEND_ZERO, 0x40206010},
        {D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, 0x40206010},
        {D3DBLEND_DESTALPHA, D3DBLEND_ZERO, 0x3018480C},
        {D3DBLEND_INVDESTALPHA, D3DBLEND_ZERO, 0x50287814},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0x30282420},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 0x50189C00},
        {D3DBLEND_ZERO, D3DBLEND_ONE, 0x60A030FF},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0x30282420},
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0x30780CDF},
        {D3DBLEND_ZERO, D3DBLEND_SRCALPHA, 0x30501880},
        {D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, 0x3050187F},
        {D3DBLEND_ZERO, D3DBLEND_DESTALPHA, 0x243C1260},
        {D3DBLEND_ZERO, D3DBLEND_INVDESTALPHA, 0x3C641E9F},
        {D3DBLEND_ZERO, D3DBLEND_DESTCOLOR, 0x246409FF},
        {D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, 0x3C3C2700},
        // The pairs the engine uses, and a sum that saturates.
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x7070788F},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xA0C090FF},
        {D3DBLEND_ONE, D3DBLEND_ONE, 0xE0E0F0FF},
    };
    for (const auto& c : cases) {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x60A030FF, 1, 0);
        dev_->SetRenderState(D3DRS_SRCBLEND, c.src);
        dev_->SetRenderState(D3DRS_DESTBLEND, c.dest);
        Quad(0, 0, 4, 4, 0, 0, 1, 1, 0x8040C020);  // no texture: the diffuse colour
        D3DLOCKED_RECT lr;
        ASSERT_EQ(rt->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        const uint32_t got = static_cast<const uint32_t*>(lr.pBits)[5];
        rt->UnlockRect();
        // One product: exact on every device; two: the card may round their sum once.
        const bool twoTerms = c.src != D3DBLEND_ZERO && c.dest != D3DBLEND_ZERO;
        EXPECT_TRUE(Near(got, c.want, twoTerms ? Tolerance(d3d8test::kBlendTolerance) : 0))
            << "src " << c.src << " dest " << c.dest;
    }
    rt->Release();
}

// Long rows go through wide loops, short ones and tails through narrow ones;
// all must follow the rule: products a*b/255 rounded to nearest, sums
// saturated. Expected values come from that rule in floating point.
TEST_P(BothDevices, WideRowsBlendAndModulateByTheRule) {
    Destroy();
    Create(32, 2, false);
    auto mul = [](uint32_t a, uint32_t b) { return uint32_t(std::lround(a * b / 255.0)); };
    std::vector<uint32_t> under(32), over(32);
    for (uint32_t i = 0; i < 32; ++i) {
        under[i] = 0xff000000u | (i * 0x0f1d07u & 0xffffff);
        const uint32_t alpha = (i * 37u) % 256;
        over[i] = (alpha << 24) | (i * 0x2b0911u & 0xffffff);
    }
    IDirect3DTexture8* bottom = MakeTexture(32, 1, under);
    IDirect3DTexture8* top = MakeTexture(32, 1, over);
    const uint32_t tint = 0xc080ff40;
    Stage0(D3DTOP_MODULATE, D3DTOP_MODULATE);
    for (int mode = 0; mode < 2; ++mode) {  // alpha blend, additive
        dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        dev_->SetTexture(0, bottom);
        Quad(0, 0, 32, 1, 0, 0, 1, 1);
        dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev_->SetRenderState(D3DRS_DESTBLEND, mode == 0 ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
        dev_->SetTexture(0, top);
        Quad(0, 0, 19, 1, 0, 0, 19.0f / 32, 1, tint);  // 19 pixels: 8 + 8 + 3 or 4 + ... + 3
        for (int x = 0; x < 32; ++x) {
            uint32_t want = under[size_t(x)];
            if (x < 19) {
                const uint32_t s = over[size_t(x)], d = under[size_t(x)];
                const uint32_t a = mul(s >> 24, tint >> 24);
                want = 0xff000000u;
                for (int sh = 0; sh < 24; sh += 8) {
                    const uint32_t sc = mul((s >> sh) & 0xff, (tint >> sh) & 0xff);
                    const uint32_t dc = (d >> sh) & 0xff;
                    const uint32_t v = mul(sc, a) + (mode == 0 ? mul(dc, 255 - a) : dc);
                    want |= std::min(255u, v) << sh;
                }
            }
            EXPECT_EQ(Pixel(x, 0), want) << "mode " << mode << " x " << x;
        }
    }
}

TEST_P(BothDevices, BackBufferDestinationAlphaReadsOpaque) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00204060, 1, 0);
    EXPECT_EQ(Pixel(0, 0), 0xff204060u);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
    Stage0(D3DTOP_MODULATE, D3DTOP_MODULATE);
    Quad(0, 0, 2, 2, 0, 0, 1, 1, 0x10101010);
    EXPECT_EQ(Pixel(0, 0), 0xff204060u);
}

TEST_P(BothDevices, ColourAddSaturatesAndAlphaModulates) {
    IDirect3DTexture8* tex = MakeTexture(1, 1, {0x80C04010});
    dev_->SetTexture(0, tex);
    Stage0(D3DTOP_ADD, D3DTOP_MODULATE);
    IDirect3DSurface8* rt = nullptr;
    ASSERT_EQ(dev_->CreateRenderTarget(2, 2, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &rt), D3D_OK);
    ASSERT_EQ(dev_->SetRenderTarget(rt, nullptr), D3D_OK);
    SetProjection(2, 2);
    Quad(0, 0, 2, 2, 0, 0, 1, 1, 0xff808080);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(rt->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // red 0xC0+0x80 saturates, green 0x40+0x80, blue 0x10+0x80; alpha 0x80 x 0xFF.
    EXPECT_EQ(static_cast<const uint32_t*>(lr.pBits)[0], 0x80FFC090u);
    rt->UnlockRect();
    rt->Release();
}

TEST_P(BothDevices, AlphaTestDropsPixels) {
    IDirect3DTexture8* tex = MakeTexture(4, 1, {0x00ff0000, 0x01ff0000, 0x80ff0000, 0xffff0000});
    dev_->SetTexture(0, tex);
    dev_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    const struct {
        DWORD func, ref;
        bool drawn[4];
    } cases[] = {
        {D3DCMP_GREATEREQUAL, 1, {false, true, true, true}},  // the engine's test
        {D3DCMP_GREATER, 0x80, {false, false, false, true}},
        {D3DCMP_LESS, 0x80, {true, true, false, false}},
    };
    for (const auto& c : cases) {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1, 0);
        dev_->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        dev_->SetRenderState(D3DRS_ALPHAREF, c.ref);
        Quad(0, 0, 4, 1, 0, 0, 1, 1);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(x, 0), c.drawn[x] ? 0xffff0000u : kBlack) << c.func << " " << x;
    }
    // With alpha blending the alpha-0 texel leaves the target as it was too.
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff123456, 1, 0);
    dev_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    dev_->SetRenderState(D3DRS_ALPHAREF, 1);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Quad(0, 0, 4, 1, 0, 0, 1, 1);
    EXPECT_EQ(Pixel(0, 0), 0xff123456u);
    EXPECT_EQ(Pixel(3, 0), 0xffff0000u);
}

TEST_P(BothDevices, NoTextureStagePassesDiffuseThrough) {
    // The engine's stages with nothing bound: stage 0 texture x diffuse,
    // stage 1 texture x current; both textures read opaque white.
    Stage0(D3DTOP_MODULATE, D3DTOP_MODULATE);
    dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    Quad(0, 0, 2, 2, 0, 0, 1, 1, 0xff3366cc);
    EXPECT_EQ(Pixel(1, 1), 0xff3366ccu);
    // Vertex colours are interpolated at the pixel centres: blue 0 to 255
    // across four pixels gives 255 * (x + 0.5) / 4 rounded.
    const Vertex q[4] = {V(0, 4, 0, 0, 0xff000000), V(4, 4, 0, 0, 0xff0000ff),
                         V(4, 5, 0, 0, 0xff0000ff), V(0, 5, 0, 0, 0xff000000)};
    Triangles({q[0], q[1], q[2], q[2], q[3], q[0]});
    const uint32_t want[4] = {0xff000020, 0xff000060, 0xff00009f, 0xff0000df};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(x, 4), want[x]) << x;
}

TEST_P(BothDevices, SecondStageMasksThroughItsTextureTransform) {
    // Stage 0 is opaque white; stage 1 modulates by a 4x1 mask whose
    // coordinates go through the stage-1 transform u' = 2u - 0.25 (the
    // translation sits in the third row for two-component coordinates).
    IDirect3DTexture8* white = MakeTexture(1, 1, {0xffffffff});
    IDirect3DTexture8* mask = MakeTexture(4, 1, {0x00ffffff, 0xff00ff00, 0x80ff0000, 0xff0000ff});
    dev_->SetTexture(0, white);
    dev_->SetTexture(1, mask);
    Stage0(D3DTOP_MODULATE, D3DTOP_MODULATE);
    dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev_->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    dev_->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    Address(1, D3DTADDRESS_CLAMP);
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 2, 1, 1);
    m._31 = -0.25f;
    dev_->SetTransform(D3DTS_TEXTURE1, &m);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff404040, 1, 0);
    Quad(0, 0, 4, 1, 0, 0, 1, 1);
    // Pixel centres u = 1/8, 3/8, 5/8, 7/8 -> u' = 0, 0.5, 1.0, 1.5 -> texels
    // 0, 2, 3 (clamped), 3. Texel 0 has alpha 0; texel 2 is half red.
    EXPECT_EQ(Pixel(0, 0), 0xff404040u);
    EXPECT_EQ(Pixel(1, 0), 0xffa02020u);
    EXPECT_EQ(Pixel(2, 0), 0xff0000ffu);
    EXPECT_EQ(Pixel(3, 0), 0xff0000ffu);

    // Without the transform the mask maps 1:1.
    dev_->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    Quad(0, 1, 4, 2, 0, 0, 1, 1);
    EXPECT_EQ(Pixel(0, 1), 0xff404040u);
    EXPECT_EQ(Pixel(1, 1), 0xff00ff00u);
}

TEST_P(BothDevices, DepthTestAndWrite) {
    Destroy();
    Create(8, 8, true);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    Quad(0, 0, 4, 4, 0, 0, 1, 1, 0xffff0000, 0.5f);   // red at 0.5
    Quad(2, 0, 6, 4, 0, 0, 1, 1, 0xff00ff00, 0.7f);   // green behind: only where nothing was
    dev_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    Quad(0, 4, 8, 6, 0, 0, 1, 1, 0xff0000ff, 0.3f);   // blue in front, depth not written
    Quad(0, 0, 8, 6, 0, 0, 1, 1, 0xffffff00, 0.6f);   // yellow: behind red, in front of green
    EXPECT_EQ(Pixel(1, 1), 0xffff0000u);   // red kept (0.6 > 0.5)
    EXPECT_EQ(Pixel(5, 1), 0xffffff00u);   // yellow over green (0.6 <= 0.7)
    EXPECT_EQ(Pixel(1, 5), 0xffffff00u);   // blue wrote no depth, yellow passes 1.0
    EXPECT_EQ(Pixel(1, 7), kBlack);
    dev_->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    Quad(0, 0, 8, 8, 0, 0, 1, 1, 0xffffffff, 0.55f);  // only where depth < 0.55 (red)
    EXPECT_EQ(Pixel(1, 1), 0xffffffffu);
    EXPECT_EQ(Pixel(5, 1), 0xffffff00u);
}

TEST_P(BothDevices, ViewportClipsDrawingAndClearing) {
    D3DVIEWPORT8 vp{4, 5, 6, 3, 0, 1};
    ASSERT_EQ(dev_->SetViewport(&vp), D3D_OK);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff0000ff, 1, 0);
    // The engine's clipping projection for that rectangle.
    D3DXMATRIX s, t, o, p;
    D3DXMatrixScaling(&s, 1, -1, 1);
    D3DXMatrixTranslation(&t, -0.5f, 0.5f, 0);
    D3DXMatrixOrthoOffCenterLH(&o, 4, 10, -8, -5, 0, 1);
    p = s * t * o;
    dev_->SetTransform(D3DTS_PROJECTION, &p);
    Quad(0, 0, 16, 7, 0, 0, 1, 1, 0xffff0000);
    const auto px = Pixels();
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const bool inVp = x >= 4 && x < 10 && y >= 5 && y < 8;
            const uint32_t want = !inVp ? kBlack : (y < 7 ? 0xffff0000u : 0xff0000ffu);
            ASSERT_EQ(px[size_t(y * w_ + x)], want) << x << "," << y;
        }
    D3DVIEWPORT8 bad{10, 0, 7, 1, 0, 1};
    EXPECT_EQ(dev_->SetViewport(&bad), D3DERR_INVALIDCALL);
}

// Quads at fractional positions, drawn with additive blending: every pixel
// whose centre (x + 0.5 in game coordinates) lies in [left, right) x [top,
// bottom) is written exactly once, whichever way the quad is split.
TEST_P(BothDevices, TopLeftFillRuleCoversEachPixelOnce) {
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const struct {
        float x0, y0, x1, y1;
        int px0, py0, px1, py1;  // covered pixels, exclusive end
    } cases[] = {
        {2, 3, 6, 7, 2, 3, 6, 7},
        {2.25f, 3.5f, 5.5f, 7.75f, 2, 3, 5, 8},
        {1.5f, 1.5f, 2.5f, 2.5f, 1, 1, 2, 2},
        {0.4f, 0.6f, 0.6f, 1.4f, 0, 0, 0, 0},   // no centre inside
        {-3, -3, 2, 2, 0, 0, 2, 2},
    };
    for (const auto& c : cases) {
        for (int split = 0; split < 3; ++split) {
            dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1, 0);
            const Vertex a = V(c.x0, c.y0, 0, 0, 0x00000010), b = V(c.x1, c.y0, 0, 0, 0x00000010),
                         cc = V(c.x1, c.y1, 0, 0, 0x00000010), d = V(c.x0, c.y1, 0, 0, 0x00000010);
            const float mx = (c.x0 + c.x1) / 2, my = (c.y0 + c.y1) / 2;
            const Vertex m = V(mx, my, 0, 0, 0x00000010);
            if (split == 0) Triangles({a, b, cc, cc, d, a});           // the engine's quad
            if (split == 1) Triangles({a, b, d, b, cc, d});            // the other diagonal
            if (split == 2) Triangles({m, a, b, m, b, cc, m, cc, d, m, d, a});  // a fan
            const auto px = Pixels();
            for (int y = 0; y < h_; ++y)
                for (int x = 0; x < w_; ++x) {
                    const bool in = x >= c.px0 && x < c.px1 && y >= c.py0 && y < c.py1;
                    ASSERT_EQ(px[size_t(y * w_ + x)], in ? 0xff000010u : 0xff000000u)
                        << "rect " << c.x0 << "," << c.y0 << " split " << split << " pixel "
                        << x << "," << y;
                }
        }
    }
}

TEST_P(BothDevices, LinesCoverTheirPixels) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1, 0);
    Lines({V(2, 5, 0, 0, 0xffffffff), V(10, 5, 0, 0, 0xffffffff),
           V(3, 7, 0, 0, 0xffff0000), V(3, 12, 0, 0, 0xffff0000)});
    auto px = Pixels();
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            uint32_t want = kBlack;
            if (y == 5 && x >= 2 && x <= 10) want = 0xffffffff;  // last pixel included
            if (x == 3 && y >= 7 && y <= 12) want = 0xffff0000;
            ASSERT_EQ(px[size_t(y * w_ + x)], want) << x << "," << y;
        }
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1, 0);
    dev_->SetRenderState(D3DRS_LASTPIXEL, FALSE);
    Lines({V(2, 5, 0, 0, 0xffffffff), V(10, 5, 0, 0, 0xffffffff)});
    px = Pixels();
    EXPECT_EQ(px[size_t(5 * w_ + 1)], kBlack);
    EXPECT_EQ(px[size_t(5 * w_ + 2)], 0xffffffffu);
    EXPECT_EQ(px[size_t(5 * w_ + 9)], 0xffffffffu);
    EXPECT_EQ(px[size_t(5 * w_ + 10)], kBlack);
}

TEST_P(BothDevices, IndexedStripAndFanDrawsCoverTheListsPixelsAndFlatShadingTakesTheFirstCorner) {
    // The quad (2.25, 1.5)-(9.5, 8.75) as the engine sends it (an indexed
    // list over vertices after others in the buffer, from a base vertex) and
    // as a strip and a fan: each covers what the plain list covers.
    const DWORD colour = 0xff336699;
    const Vertex a = V(2.25f, 1.5f, 0, 0, colour), b = V(9.5f, 1.5f, 0, 0, colour),
                 c = V(9.5f, 8.75f, 0, 0, colour), d = V(2.25f, 8.75f, 0, 0, colour);
    Triangles({a, b, c, c, d, a});
    const std::vector<uint32_t> list = Pixels();
    EXPECT_EQ(list[size_t(2 * w_ + 3)], colour);

    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(dev_->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib), D3D_OK);
    BYTE* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    const uint16_t quad[6] = {1, 2, 3, 3, 4, 1};  // from minIndex 1; base vertex 2
    std::memcpy(p, quad, sizeof(quad));
    ib->Unlock();
    const Vertex off = V(0, 0, 0, 0, 0xffff0000);  // never drawn
    struct Form {
        const char* name;
        D3DPRIMITIVETYPE type;
        std::vector<Vertex> v;
        bool indexed;
    } forms[] = {
        {"indexed list", D3DPT_TRIANGLELIST, {off, off, off, a, b, c, d}, true},
        {"strip", D3DPT_TRIANGLESTRIP, {a, b, d, c}, false},
        {"fan", D3DPT_TRIANGLEFAN, {a, b, c, d}, false},
    };
    for (const Form& form : forms) {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1, 0);
        Upload(form.v);
        ASSERT_EQ(dev_->BeginScene(), D3D_OK);
        if (form.indexed) {
            dev_->SetIndices(ib, 2);
            EXPECT_EQ(dev_->DrawIndexedPrimitive(form.type, 1, 4, 0, 2), D3D_OK);
        } else {
            EXPECT_EQ(dev_->DrawPrimitive(form.type, 0, 2), D3D_OK);
        }
        ASSERT_EQ(dev_->EndScene(), D3D_OK);
        EXPECT_EQ(Pixels(), list) << form.name;
    }

    // Flat shading: each triangle in its first corner's colour, the corners
    // shared by the two triangles included.
    dev_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    const Vertex fa = V(0, 0, 0, 0, 0xffff0000), fb = V(8, 0, 0, 0, 0xff00ff00),
                 fc = V(8, 8, 0, 0, 0xff0000ff), fd = V(0, 8, 0, 0, 0xffffffff);
    for (const bool indexed : {false, true}) {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1, 0);
        if (indexed) {
            Upload({off, off, off, fa, fb, fc, fd});
            ASSERT_EQ(dev_->BeginScene(), D3D_OK);
            dev_->SetIndices(ib, 2);
            EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 4, 0, 2), D3D_OK);
            ASSERT_EQ(dev_->EndScene(), D3D_OK);
        } else {
            Triangles({fa, fb, fc, fc, fd, fa});
        }
        const auto px = Pixels();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Pixel centres on the diagonal belong to the upper triangle
                // (the diagonal is its left edge).
                const uint32_t want = x >= y ? 0xffff0000u : 0xff0000ffu;
                ASSERT_EQ(px[size_t(y * w_ + x)], want) << (indexed ? "indexed " : "") << x << "," << y;
            }
    }
    dev_->SetIndices(nullptr, 0);
    ib->Release();
}

}  // namespace
