// Pixel hit tests against a small texture with transparent holes: rotated,
// scaled and flipped owners, the rectangle's edges, wrapping beyond the
// image, and the line count of texts.
#include "Tessarin/Scene/HitTest.h"

#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include "engine2d/tarnAnimation.h"

#include <cmath>

using Tessarin::HitTestAnimationPixel;
using Tessarin::HitTestSpritePixel;

namespace {

// 8 x 4: columns 0 and 1 opaque, 2 to 7 transparent, but for the texel (5, 1)
// of alpha 1. As two 4 x 4 frames: the first opaque on its left half, the
// second only at (1, 1).
uint32_t Texel(int x, int y)
{
    if (x < 2)
        return 0xFF102030;
    if (x == 5 && y == 1)
        return 0x01FFFFFF;
    return 0x00FFFFFF;  // white, but transparent
}

class HitTestTest : public scenetest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        texture = tarn->Texture_Load(File("holes.tga", scenetest::MakeTga(8, 4, Texel)).c_str());
        ASSERT_NE(0u, texture);
    }
    void TearDown() override
    {
        tarn->Texture_Free(texture);
        SceneTest::TearDown();
    }
    HTEXTURE texture = 0;
};

}  // namespace

TEST_F(HitTestTest, AnimationFramesAsTheirEntityDrawsThem)
{
    struct Case {
        const char* what;
        float angle, scale;
        bool flipX, flipY;
        int frame;
        float px, py;
        bool hit;
    };
    // The entity stands at (20, 20); the frame's hot spot is (2, 2), so the
    // frame covers 18 to 22 unturned and unscaled.
    const float kQuarter = 1.5707963f;
    const Case cases[] = {
        {"opaque column", 0, 1, false, false, 0, 18.5f, 20, true},
        {"left edge is inside", 0, 1, false, false, 0, 18.0f, 18.0f, true},
        {"transparent column", 0, 1, false, false, 0, 20.5f, 20, false},
        {"right edge is outside", 0, 1, false, false, 0, 22.0f, 20, false},
        {"flipped: the opaque half is on the right", 0, 1, true, false, 0, 18.5f, 20, false},
        {"flipped: right side", 0, 1, true, false, 0, 21.5f, 20, true},
        {"flipped vertically, unchanged columns", 0, 1, false, true, 0, 18.5f, 21.5f, true},
        {"a quarter turn puts the left half on top", kQuarter, 1, false, false, 0, 20.5f, 18.5f, true},
        {"a quarter turn: the bottom is transparent", kQuarter, 1, false, false, 0, 20.5f, 21.5f, false},
        {"scaled by 2 covers 16 to 24", 0, 2, false, false, 0, 16.5f, 20, true},
        {"scaled by 2: column 2 starts at 20", 0, 2, false, false, 0, 20.5f, 20, false},
        {"scaled to 0 never hits", 0, 0, false, false, 0, 20, 20, false},
        {"alpha 1 is a hit", 0, 1, false, false, 1, 19.5f, 19.5f, true},
        {"alpha 0 of any colour misses", 0, 1, false, false, 1, 20.5f, 19.5f, false},
    };
    for (const Case& c : cases) {
        tarnAnimation animation(texture, 2, 10, 0, 0, 4, 4);
        animation.SetHotSpot(2, 2);
        animation.SetFrame(c.frame);
        animation.SetFlip(c.flipX, c.flipY, false);
        EbrelFramework::CEntity entity;
        entity.SetXY(20, 20);
        entity.SetAngle(c.angle);
        entity.SetScale(c.scale);
        EXPECT_EQ(c.hit, HitTestAnimationPixel(entity, animation, tarnVector(c.px, c.py))) << c.what;
    }
}

TEST_F(HitTestTest, PointsBeyondTheImageWrapToTheStartOfTheRow)
{
    // A rectangle reaching two texels past the image's right edge.
    tarnSprite animation(texture, 6, 0, 4, 4);
    EbrelFramework::CEntity entity;
    EXPECT_TRUE(HitTestAnimationPixel(entity, animation, tarnVector(2.5f, 1)));   // texel 8 -> 0
    EXPECT_FALSE(HitTestAnimationPixel(entity, animation, tarnVector(1.5f, 1)));  // texel 7
    EXPECT_TRUE(Tessarin::IsTexelOpaque(animation, tarnVector(17, 5)));           // (1, 1)

    // The right and bottom edges are outside, though the texel past them
    // (wrapped to column or row 0) is opaque.
    tarnSprite lastColumn(texture, 7, 0, 1, 4);
    EXPECT_FALSE(HitTestAnimationPixel(entity, lastColumn, tarnVector(1.0f, 1)));
    tarnSprite lastRow(texture, 0, 3, 4, 1);
    EXPECT_TRUE(HitTestAnimationPixel(entity, lastRow, tarnVector(0.5f, 0.5f)));
    EXPECT_FALSE(HitTestAnimationPixel(entity, lastRow, tarnVector(0.5f, 1.0f)));

    // Without an image size (no texture) nothing is hit.
    tarnSprite none(0, 0, 0, 4, 4);
    EXPECT_FALSE(HitTestAnimationPixel(entity, none, tarnVector(1, 1)));
}

TEST_F(HitTestTest, SpritePointsRelativeToTheHotSpot)
{
    tarnSprite sprite(texture, 0, 0, 4, 4);
    sprite.SetHotSpot(2, 2);
    EXPECT_TRUE(HitTestSpritePixel(sprite, -2, -2));   // left and top edges belong to it
    EXPECT_FALSE(HitTestSpritePixel(sprite, 0, 0));    // column 2: transparent
    EXPECT_FALSE(HitTestSpritePixel(sprite, -2, 2));   // bottom edge: outside
    EXPECT_FALSE(HitTestSpritePixel(sprite, -2.5f, 0));
    sprite.SetFlip(true, false, false);
    EXPECT_FALSE(HitTestSpritePixel(sprite, -2, 0));
    EXPECT_TRUE(HitTestSpritePixel(sprite, 1.5f, 0));
    // The second half of the texture: only (5, 1), of alpha 1.
    sprite.SetFlip(false, false, false);
    sprite.SetTextureRect(4, 0, 4, 4);
    EXPECT_TRUE(HitTestSpritePixel(sprite, -1, -1));
    EXPECT_FALSE(HitTestSpritePixel(sprite, 0, -1));
    // Right and bottom edges of rectangles whose next texel is opaque.
    tarnSprite firstColumn(texture, 0, 0, 1, 4);
    EXPECT_TRUE(HitTestSpritePixel(firstColumn, 0.5f, 1));
    EXPECT_FALSE(HitTestSpritePixel(firstColumn, 1.0f, 1));
    tarnSprite topRows(texture, 0, 0, 4, 3);
    EXPECT_FALSE(HitTestSpritePixel(topRows, 0.5f, 3.0f));
    tarnSprite untextured(0, 0, 0, 4, 4);
    EXPECT_FALSE(HitTestSpritePixel(untextured, 0, 0));
}

TEST(CountTextLinesTest, OnePlusTheLineFeeds)
{
    EXPECT_EQ(1, Tessarin::CountTextLines(""));
    EXPECT_EQ(1, Tessarin::CountTextLines("one"));
    EXPECT_EQ(3, Tessarin::CountTextLines("a\nb\nc"));
    EXPECT_EQ(3, Tessarin::CountTextLines("a\nb\n"));
}

TEST(ScreenPointToEntityLocalTest, TurnedAndScaledEntities)
{
    tarnSprite sprite(0, 0, 0, 40, 40);
    sprite.SetHotSpot(5, 7);
    EbrelFramework::CEntity entity;
    entity.SetXY(100, 50);
    entity.SetAngle(1.5707963f);
    tarnVector l = Tessarin::ScreenPointToEntityLocal(entity, sprite, tarnVector(110, 50));
    EXPECT_NEAR(5.0f, l.x, 1e-4f);
    EXPECT_NEAR(-3.0f, l.y, 1e-4f);
    entity.SetAngle(0);
    entity.SetScale(2);
    l = Tessarin::ScreenPointToEntityLocal(entity, sprite, tarnVector(110, 50));
    EXPECT_NEAR(10.0f, l.x, 1e-4f);
    EXPECT_NEAR(7.0f, l.y, 1e-4f);
}
