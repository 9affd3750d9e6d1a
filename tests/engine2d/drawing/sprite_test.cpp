// Sprite geometry, texture coordinates, flips and mask placement.
#include <cmath>

#include "engine2d/tarnSprite.h"
#include "support/FakeTarn.h"

namespace {

// An expected screen or texture point for one vertex.
struct Corner {
    float x, y;
};

class SpriteTest : public DrawingTest {
protected:
    // The quad most recently sent to the fake renderer.
    const tarnQuad& Last() { return fake().quads.back(); }

    // Uses a tolerance of 1e-4 to absorb rounding from rotation. Vertices run from 0 to 3:
    // top-left, top-right, bottom-right, bottom-left of the unrotated rectangle.
    void ExpectCorners(const tarnQuad& q, const Corner (&c)[4], const char* what)
    {
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(q.v[i].x, c[i].x, 1e-4f) << what << ", vertex " << i;
            EXPECT_NEAR(q.v[i].y, c[i].y, 1e-4f) << what << ", vertex " << i;
        }
    }
    // Stage-0 coordinates in texture pixels of a surface w x h.
    void ExpectTexPixels(const tarnQuad& q, float w, float h, const Corner (&c)[4], const char* what)
    {
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(q.v[i].tx * w, c[i].x, 1e-3f) << what << ", vertex " << i;
            EXPECT_NEAR(q.v[i].ty * h, c[i].y, 1e-3f) << what << ", vertex " << i;
        }
    }
};

TEST_F(SpriteTest, CornersFollowHotSpotRotationAndScale)
{
    const float kHalfPi = 1.57079633f;
    // The sprite is 40 × 20 and drawn at (100, 50). The hot spot is scaled with the sprite: with
    // hot spot (10, 5) and scales 2 and 3, x = 100 − 20 = 80 and y = 50 − 15 = 35. A quarter turn
    // about hot spot (20, 10) turns the offset (−20, −10) into (10, −20), which puts vertex 0 at
    // (110, 30).
    struct Case {
        const char* what;
        float hotX, hotY, rot, hscale, vscale;
        Corner corners[4];
    } cases[] = {
        {"plain", 0, 0, 0, 1, 1, {{100, 50}, {140, 50}, {140, 70}, {100, 70}}},
        {"hot spot", 10, 5, 0, 1, 1, {{90, 45}, {130, 45}, {130, 65}, {90, 65}}},
        {"scales", 10, 5, 0, 2, 3, {{80, 35}, {160, 35}, {160, 95}, {80, 95}}},
        {"vscale 0 takes hscale", 10, 5, 0, 2, 0, {{80, 40}, {160, 40}, {160, 80}, {80, 80}}},
        {"quarter turn", 0, 0, kHalfPi, 1, 1, {{100, 50}, {100, 90}, {80, 90}, {80, 50}}},
        {"quarter turn about the hot spot", 20, 10, kHalfPi, 1, 1, {{110, 30}, {110, 70}, {90, 70}, {90, 30}}},
    };
    // The arguments are the texture (none here), then the rectangle x, y, width and height in
    // texture pixels.
    tarnSprite spr(0, 0, 0, 40, 20);
    for (const Case& c : cases) {
        spr.SetHotSpot(c.hotX, c.hotY);
        spr.RenderEx(100, 50, c.rot, c.hscale, c.vscale);
        ExpectCorners(Last(), c.corners, c.what);
    }

    // Render and RenderEx at rotation 0 and scale 1 place the same corners.
    spr.SetHotSpot(7, 3);
    spr.Render(100, 50);
    tarnQuad plain = Last();
    spr.RenderEx(100, 50, 0.0f);
    // The comparison is exact, so the two paths must compute identical floats.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Last().v[i].x, plain.v[i].x);
        EXPECT_EQ(Last().v[i].y, plain.v[i].y);
    }

    // Stretch and four corners ignore the hot spot.
    spr.RenderStretch(1, 2, 30, 40);
    ExpectCorners(Last(), {{1, 2}, {30, 2}, {30, 40}, {1, 40}}, "stretch");
    // The four points are given in vertex order 0 to 3.
    spr.Render4V(0, 0, 10, 1, 11, 12, 1, 10);
    ExpectCorners(Last(), {{0, 0}, {10, 1}, {11, 12}, {1, 10}}, "four corners");

    tarnRect box;
    spr.SetHotSpot(20, 10);
    // The box encloses the turned quad from the quarter-turn case above: x from 90 to 110, y from
    // 30 to 70.
    spr.GetBoundingBoxEx(100, 50, kHalfPi, 1, 1, &box);
    EXPECT_NEAR(box.x1, 90, 1e-4f); EXPECT_NEAR(box.y1, 30, 1e-4f);
    EXPECT_NEAR(box.x2, 110, 1e-4f); EXPECT_NEAR(box.y2, 70, 1e-4f);
}

TEST_F(SpriteTest, TextureCoordinatesAreFractionsOfTheSurfaceNotTheImage)
{
    fake().AddImage("pic.png", 300, 200);  // surface 512 x 256
    HTEXTURE tex = fake().Texture_Load("pic.png", 0, false);
    tarnSprite spr(tex, 10, 20, 30, 40);
    spr.Render(0, 0);
    // Fractions are taken of the 512 × 256 surface: 10/512, and 20/256 for the top edge.
    EXPECT_FLOAT_EQ(Last().v[0].tx, 10.0f / 512);
    EXPECT_FLOAT_EQ(Last().v[0].ty, 20.0f / 256);
    // Vertex 2 lies at x + w = 40 and y + h = 60.
    EXPECT_FLOAT_EQ(Last().v[2].tx, 40.0f / 512);
    EXPECT_FLOAT_EQ(Last().v[2].ty, 60.0f / 256);
    EXPECT_EQ(Last().tex, tex);
    // A fresh sprite uses the default blend, opaque white vertices and depth 0.5.
    EXPECT_EQ(Last().blend, TARN_BLEND_DEFAULT);
    EXPECT_EQ(Last().v[3].col, 0xFFFFFFFFu);
    EXPECT_EQ(Last().v[1].z, 0.5f);

    // Without a texture the coordinates are the pixel rectangle itself.
    tarnSprite bare(0, 10, 20, 30, 40);
    bare.Render(0, 0);
    ExpectTexPixels(Last(), 1, 1, {{10, 20}, {40, 20}, {40, 60}, {10, 60}}, "no texture");
    fake().Texture_Free(tex);
}

TEST_F(SpriteTest, FlipSequencesMoveTheHotSpotOnlyWhenItsFlagChanges)
{
    // Texture-pixel corner patterns for the 40 × 20 rectangle. An x flip swaps left and right, and
    // a y flip swaps top and bottom.
    const Corner unflipped[4] = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
    const Corner xflipped[4] = {{40, 0}, {0, 0}, {0, 20}, {40, 20}};
    const Corner yflipped[4] = {{0, 20}, {40, 20}, {40, 0}, {0, 0}};
    // Each step gives the arguments passed to SetFlip, followed by the hot spot and texture
    // pattern expected afterwards.
    struct Step {
        bool x, y, hs;
        float hotX, hotY;
        // The reference binds to one of the named arrays above, which outlive every case.
        const Corner (&tex)[4];
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"flip with the hot-spot flag leaves the hot spot; repeating changes nothing",
         {{true, false, true, 8, 5, xflipped}, {true, false, true, 8, 5, xflipped}}},
        {"setting the flag while flipped mirrors the hot spot, clearing it mirrors back",
         {{true, false, false, 8, 5, xflipped}, {true, false, true, 32, 5, xflipped},
          {true, false, false, 8, 5, xflipped}}},
        {"vertical flip, then the flag",
         {{false, true, false, 8, 5, yflipped}, {false, true, true, 8, 15, yflipped},
          {false, false, true, 8, 15, unflipped}}},
    };
    // Each case starts with a fresh sprite whose hot spot is (8, 5). The mirrored values are 40 −
    // 8 = 32 and 20 − 5 = 15.
    for (const Case& c : cases) {
        tarnSprite spr(0, 0, 0, 40, 20);
        spr.SetHotSpot(8, 5);
        for (const Step& s : c.steps) {
            spr.SetFlip(s.x, s.y, s.hs);
            EXPECT_EQ(spr.hotX, s.hotX) << c.what;
            EXPECT_EQ(spr.hotY, s.hotY) << c.what;
            spr.Render(0, 0);
            ExpectTexPixels(Last(), 1, 1, s.tex, c.what);
        }
    }
}

TEST_F(SpriteTest, NewRectangleAndNewTextureSizeKeepTheFlips)
{
    HTEXTURE small = fake().MakeTexture(64, 64, 64, 64);
    HTEXTURE big = fake().MakeTexture(128, 128, 128, 128);
    tarnSprite spr(small, 0, 0, 16, 16);
    spr.SetFlip(true, true);

    // The rectangle covers pixels 16 to 32 across and 0 to 16 down. With both flips, vertex 0
    // takes the opposite corner (32, 16).
    const Corner flipped[4] = {{32, 16}, {16, 16}, {16, 0}, {32, 0}};
    spr.SetTextureRect(16, 0, 16, 16);
    spr.Render(0, 0);
    ExpectTexPixels(Last(), 64, 64, flipped, "new rectangle");

    // The same pixels on a surface of another size, rebuilt from vertices 0
    // and 2, which still hold the flipped corners.
    spr.SetTexture(big);
    spr.Render(0, 0);
    ExpectTexPixels(Last(), 128, 128, flipped, "new texture size");

    // Flags and coordinates agree: unflipping restores the plain pattern.
    spr.SetFlip(false, false);
    spr.Render(0, 0);
    ExpectTexPixels(Last(), 128, 128, {{16, 0}, {32, 0}, {32, 16}, {16, 16}}, "unflipped");
    fake().Texture_Free(small);
    fake().Texture_Free(big);
}

TEST_F(SpriteTest, ColourIndexesOutsideTheQuadAreIgnored)
{
    tarnSprite spr(0, 0, 0, 4, 4);
    spr.SetColor(0xFF102030);
    spr.SetColor(0xFFAABBCC, 2);
    // Indexes 4 and −2 lie outside vertices 0 to 3 and change nothing.
    spr.SetColor(0x12345678, 4);
    spr.SetColor(0x12345678, -2);
    spr.Render(0, 0);
    const uint32_t expected[4] = {0xFF102030, 0xFF102030, 0xFFAABBCC, 0xFF102030};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Last().v[i].col, expected[i]) << i;
    EXPECT_EQ(spr.GetColor(2), 0xFFAABBCCu);
    // An index out of range reads as 0.
    EXPECT_EQ(spr.GetColor(9), 0u);
}

TEST_F(SpriteTest, MaskCoordinatesAndOffsetsPerDrawOperation)
{
    HTEXTURE tex = fake().MakeTexture(256, 256, 256, 256);
    HTEXTURE mask = fake().MakeTexture(128, 64, 128, 64);
    tarnSprite spr(tex, 0, 0, 64, 32);

    // Without a mask nothing of the mask is written.
    spr.Render(0, 0);
    EXPECT_EQ(Last().tex2, 0u);
    EXPECT_EQ(Last().tex2OffsetX, 0.0f);

    // Mask coordinates are fractions of the 128 × 64 mask surface: 16/128 and 8/64 at vertex 0,
    // and (16 + 32)/128 and (8 + 16)/64 at vertex 2.
    spr.SetMaskTexture(mask, 16, 8, 32, 16);
    spr.Render(0, 0);
    EXPECT_EQ(Last().tex2, mask);
    EXPECT_EQ(Last().blend2, TARN_BLEND_DEFAULT);
    EXPECT_FLOAT_EQ(Last().v[0].tx2, 16.0f / 128);
    EXPECT_FLOAT_EQ(Last().v[0].ty2, 8.0f / 64);
    EXPECT_FLOAT_EQ(Last().v[2].tx2, 48.0f / 128);
    EXPECT_FLOAT_EQ(Last().v[2].ty2, 24.0f / 64);
    EXPECT_EQ(Last().tex2OffsetX, 0.0f);

    // Flips move the picture, never the mask.
    spr.SetFlip(true, false);
    // The offset is given in mask pixels and stored divided by the mask size.
    spr.SetMaskOffset(12, -6);
    spr.Render(5, 5);
    EXPECT_FLOAT_EQ(Last().v[0].tx2, 16.0f / 128);
    EXPECT_FLOAT_EQ(Last().tex2OffsetX, 12.0f / 128);
    EXPECT_FLOAT_EQ(Last().tex2OffsetY, -6.0f / 64);

    // Rotated: the offset turns with the sprite.
    spr.RenderEx(5, 5, 1.57079633f, 1.0f);
    EXPECT_NEAR(Last().tex2OffsetX, 6.0f / 64, 1e-5f);
    EXPECT_NEAR(Last().tex2OffsetY, 12.0f / 128, 1e-5f);

    // Stretched to twice the width and half the height: texture pixels per
    // screen pixel are 0.5 across and 2 down.
    spr.SetFlip(false, false);
    // The 64 × 32 sprite stretched to 128 × 16 covers 64/128 = 0.5 texture pixels per screen pixel
    // across and 32/16 = 2 down. Those factors scale the offset.
    spr.RenderStretch(0, 0, 128, 16);
    EXPECT_FLOAT_EQ(Last().tex2OffsetX, 0.5f * 12 / 128);
    EXPECT_FLOAT_EQ(Last().tex2OffsetY, 2.0f * -6 / 64);
    // A stretch to no width does not divide by zero.
    spr.RenderStretch(10, 0, 10, 16);
    EXPECT_TRUE(std::isfinite(Last().tex2OffsetX));

    // For four given corners the offset is not scaled, just as with Render.
    spr.Render4V(0, 0, 1, 0, 1, 1, 0, 1);
    EXPECT_FLOAT_EQ(Last().tex2OffsetX, 12.0f / 128);
    EXPECT_FLOAT_EQ(Last().tex2OffsetY, -6.0f / 64);
    fake().Texture_Free(tex);
    fake().Texture_Free(mask);
}

TEST_F(SpriteTest, CopiesAreIndependentAndCounted)
{
    tarnSprite a(0, 0, 0, 10, 10);
    // The fake counts references. A copy adds one, and its destruction gives it back.
    int refs = fake().refs;
    {
        tarnSprite b(a);
        EXPECT_EQ(fake().refs, refs + 1);
        b.SetColor(0xFF000000);
    }
    EXPECT_EQ(fake().refs, refs);
    // Changing the copy's colour left the original's colour unchanged.
    EXPECT_EQ(a.GetColor(), 0xFFFFFFFFu);
}

}  // namespace
