#include "Tessarin/Entities/RenderClipper.h"

#include "tests/Tessarin/Entities/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using Tessarin::CRenderClipper;

namespace {

class RenderClipperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.started);
        tarn = engine.GetTarn();
        ASSERT_TRUE(tarn->Gfx_BeginScene());
        tarn->Gfx_Clear(0xFF000000);
    }

    // A quad of one colour; the clip decides what of it lands.
    void Fill(float x, float y, float w, float h, uint32_t color)
    {
        tarnQuad q;
        std::memset(&q, 0, sizeof(q));
        const float xs[4] = {x, x + w, x + w, x};
        const float ys[4] = {y, y, y + h, y + h};
        for (int i = 0; i < 4; ++i) {
            q.v[i].x = xs[i];
            q.v[i].y = ys[i];
            q.v[i].z = 0.5f;
            q.v[i].col = color;
        }
        q.blend = TARN_BLEND_DEFAULT;
        q.tex2ScaleX = q.tex2ScaleY = 1.0f;
        tarn->Gfx_RenderQuad(&q);
    }
    void FillScreen(uint32_t color) { Fill(0, 0, 200, 100, color); }

    uint32_t Pixel(int x, int y)
    {
        IDirect3DSurface8* surface = nullptr;
        tarn->pD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface);
        D3DLOCKED_RECT locked;
        uint32_t value = 0xDEADBEEF;
        if (surface && SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            value = reinterpret_cast<const uint32_t*>(static_cast<const char*>(locked.pBits) +
                                                      y * locked.Pitch)[x] & 0xFFFFFF;
            surface->UnlockRect();
        }
        if (surface)
            surface->Release();
        return value;
    }

    entitytest::StartedEngine engine{200, 100};
    TARN_Impl* tarn = nullptr;
};

const uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

}  // namespace

// Fractional rectangles are cut toward zero after the subtraction:
// (10.7, 20.2) to (111.2, 71.1) clips to x 10, y 20, width 100, height 50.
TEST_F(RenderClipperTest, AppliedRectangleIsTruncated)
{
    CRenderClipper clipper;
    clipper.SetClippingRect(10.7f, 20.2f, 100.5f, 50.9f);
    clipper.ApplyClipping();
    D3DVIEWPORT8 viewport;
    tarn->pD3DDevice->GetViewport(&viewport);
    EXPECT_EQ(10u, viewport.X);
    EXPECT_EQ(20u, viewport.Y);
    EXPECT_EQ(100u, viewport.Width);
    EXPECT_EQ(50u, viewport.Height);
    clipper.ClearClipping();
    tarn->pD3DDevice->GetViewport(&viewport);
    EXPECT_EQ(200u, viewport.Width);
    tarn->Gfx_EndScene();
}

// An inner clipper's clear brings back the outer rectangle, not the whole
// screen; the outer clear ends clipping.
TEST_F(RenderClipperTest, NestedRectanglesRestoreTheOuterOne)
{
    CRenderClipper outer, inner;
    outer.SetClippingRect(8, 8, 40, 30);
    inner.SetClippingRect(16, 16, 8, 8);
    outer.ApplyClipping();
    FillScreen(kRed);
    inner.ApplyClipping();
    FillScreen(kGreen);
    inner.ClearClipping();
    Fill(0, 0, 20, 48, kBlue);   // left strip: only its part inside outer lands
    outer.ClearClipping();
    Fill(0, 0, 4, 4, kWhite);    // clipping is off
    tarn->Gfx_EndScene();

    EXPECT_EQ(0xFFFFFFu, Pixel(2, 2));
    EXPECT_EQ(0x000000u, Pixel(2, 20));   // outside outer
    EXPECT_EQ(0x0000FFu, Pixel(10, 20));  // outer, after inner cleared
    EXPECT_EQ(0x0000FFu, Pixel(18, 20));
    EXPECT_EQ(0x00FF00u, Pixel(22, 20));  // inner
    EXPECT_EQ(0x000000u, Pixel(26, 20) & 0x00FF00u);
    EXPECT_EQ(0xFF0000u, Pixel(40, 30));  // outer only
    EXPECT_EQ(0x000000u, Pixel(50, 40));
}

TEST_F(RenderClipperTest, DisabledAndUnbalancedClippers)
{
    CRenderClipper outer, inner, never;
    // Never set, or reset: applying and clearing leave the renderer alone.
    outer.SetClippingRect(8, 8, 40, 30);
    outer.ApplyClipping();
    never.ApplyClipping();
    never.ClearClipping();
    inner.SetClippingRect(16, 16, 8, 8);
    inner.ResetClippingRect();
    inner.ApplyClipping();
    EXPECT_FALSE(inner.IsClippingEnabled());
    FillScreen(kRed);

    // AssignClippingRect copies the state, disabled included.
    CRenderClipper copy;
    copy.AssignClippingRect(&outer);
    EXPECT_TRUE(copy.IsClippingEnabled());
    copy.AssignClippingRect(&never);
    EXPECT_FALSE(copy.IsClippingEnabled());
    // A script's nil disables it too, instead of reading through null.
    copy.AssignClippingRect(&outer);
    copy.AssignClippingRect(nullptr);
    EXPECT_FALSE(copy.IsClippingEnabled());

    // An inner rectangle that is never cleared (its clipper even deleted)
    // goes with the outer one's clear.
    auto forgotten = std::make_unique<CRenderClipper>();
    forgotten->SetClippingRect(0, 0, 2, 2);
    forgotten->ApplyClipping();
    forgotten.reset();
    outer.ClearClipping();
    Fill(50, 40, 4, 4, kWhite);
    tarn->Gfx_EndScene();

    EXPECT_EQ(0xFF0000u, Pixel(20, 20));
    EXPECT_EQ(0x000000u, Pixel(2, 20));
    EXPECT_EQ(0xFFFFFFu, Pixel(51, 41));
}

// A rectangle less than a pixel wide shows nothing (the renderer reads a
// width of 0 as "no clipping").
TEST_F(RenderClipperTest, ARectangleThinnerThanAPixelShowsNothing)
{
    CRenderClipper thin;
    thin.SetClippingRect(10, 10, 0.5f, 20);
    thin.ApplyClipping();
    FillScreen(kWhite);
    thin.ClearClipping();
    tarn->Gfx_EndScene();
    EXPECT_EQ(0x000000u, Pixel(10, 15));
    EXPECT_EQ(0x000000u, Pixel(40, 40));
}
