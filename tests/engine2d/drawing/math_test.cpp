// Vector, colour and rectangle.
#include <cmath>

#include <gtest/gtest.h>

#include "engine2d/tarnColor.h"
#include "engine2d/tarnRect.h"
#include "engine2d/tarnVector.h"

namespace {

// Tolerances below use 1e-6 radians, which this single-precision value of pi is close enough to
// meet.
const float kPi = 3.14159265f;

TEST(InvSqrtTest, OneRefinementStepAndNoFailureAtZeroOrBelow)
{
    // A single refinement step leaves the result for 4 near 0.4992, just under 0.2% below the
    // exact 0.5 that the next check bounds.
    EXPECT_NEAR(InvSqrt(4.0f), 0.4992f, 0.0001f);
    EXPECT_NEAR(InvSqrt(4.0f), 0.5f, 0.5f * 0.002f);
    // Zero must not give infinity: the result stays finite but exceeds 1e18.
    float atZero = InvSqrt(0.0f);
    EXPECT_TRUE(std::isfinite(atZero));
    EXPECT_GT(atZero, 1e18f);

    // Negative inputs have no square root: the result is no positive number,
    // and the bit arithmetic gets there without integer overflow (which the
    // sanitizer build stops on).
    for (float x : {-0.5f, -1e-30f, -1.0f, -3e38f}) {
        float got = InvSqrt(x);
        // Only a finite positive result fails; NaN, infinity, zero or a negative value all pass.
        EXPECT_FALSE(std::isfinite(got) && got > 0.0f) << x << " gives " << got;
    }
}

// Angle(&other) is signed, so up gives +pi/2 and down gives -pi/2, and the other vector's length
// (7 for longUp) does not change it; Angle() with no argument measures from the x axis.
TEST(VectorTest, AnglesAreSignedAndIgnoreLength)
{
    tarnVector right(1, 0), up(0, 1), down(0, -1), longUp(0, 7);
    EXPECT_NEAR(right.Angle(&up), kPi / 2, 1e-6f);
    EXPECT_NEAR(right.Angle(&down), -kPi / 2, 1e-6f);
    EXPECT_NEAR(right.Angle(&longUp), kPi / 2, 1e-6f);
    EXPECT_NEAR(up.Angle(), kPi / 2, 1e-6f);
}

TEST(VectorTest, RotateAndNormaliseInPlace)
{
    tarnVector v(1, 0);
    // Rotate returns the vector it changed, so calls can be chained.
    EXPECT_EQ(v.Rotate(kPi / 2), &v);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);

    tarnVector n(3, 4);
    // Normalize goes through the approximate InvSqrt, so (3, 4) lands within 0.002 of (0.6, 0.8)
    // rather than exactly on it.
    n.Normalize();
    EXPECT_NEAR(n.x, 0.6f, 0.002f);
    EXPECT_NEAR(n.y, 0.8f, 0.002f);
    tarnVector zero;
    // A zero vector stays zero instead of becoming NaN.
    zero.Normalize();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
}

TEST(ColorTest, PacksTruncatedComponentsWithoutSignedOverflow)
{
    struct Case {
        tarnColorRGB colour;
        uint32_t packed;
    } cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u},  // 0.5 * 255 truncates to 127
        {{1.0f, 1.0f, 1.0f, 1.0f}, 0xFFFFFFFFu},  // full alpha does not fit a signed int
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000u},
        {{0.0f, 0.0f, 2.0f, 0.0f}, 0x000001FEu},  // above 1 spills into the next byte
    };
    // Each component is multiplied by 255 and truncated, then packed as alpha, red, green, blue
    // from the high byte down.
    for (const Case& c : cases) EXPECT_EQ(c.colour.GetHWColor(), c.packed);
}

TEST(RectTest, EdgesContainmentAndIntersection)
{
    // The left and top edges are inside, while the right and bottom edges at 10 are outside.
    tarnRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.TestPoint(0, 0));
    EXPECT_TRUE(r.TestPoint(9.9f, 9.9f));
    EXPECT_FALSE(r.TestPoint(10, 5));
    EXPECT_FALSE(r.TestPoint(5, 10));

    tarnRect touching(10, 0, 20, 10), overlapping(9, 0, 20, 10);
    // Sharing only the edge x = 10 is not an intersection; one unit of overlap is.
    EXPECT_FALSE(r.Intersect(&touching));
    EXPECT_TRUE(r.Intersect(&overlapping));
}

TEST(RectTest, ClearedRectangleGrowsFromItsFirstPoint)
{
    tarnRect r(-50, -50, 50, 50);
    // Clear empties the rectangle, so the first Encapsulate sets all four edges to (3, 4) instead
    // of growing from the old -50..50 bounds.
    r.Clear();
    r.Encapsulate(3, 4);
    EXPECT_EQ(r.x1, 3); EXPECT_EQ(r.y1, 4); EXPECT_EQ(r.x2, 3); EXPECT_EQ(r.y2, 4);
    // (-1, 9) moves only x1 and y2; y1 stays 4 and x2 stays 3.
    r.Encapsulate(-1, 9);
    EXPECT_EQ(r.x1, -1); EXPECT_EQ(r.y1, 4); EXPECT_EQ(r.x2, 3); EXPECT_EQ(r.y2, 9);
}

}  // namespace
