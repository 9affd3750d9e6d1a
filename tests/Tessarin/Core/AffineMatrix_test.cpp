/*
 * Checks the affine matrix helpers: multiplying one matrix into another, building a transform from
 * translate, scale and rotate steps, mapping single points and moving the four vertices of a quad.
 * The tests show that a product applies the left matrix first and the right one second. So a chain
 * of steps maps a point in the order the steps were called. Moving a quad changes the vertex
 * positions and leaves every other byte of it as it was.
 */
#include "Tessarin/Core/AffineMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

const float kHalfPi = 1.57079632679f;

// EXPECT_FLOAT_EQ allows a difference of a few units in the last place, so coefficients from exact
// integer arithmetic and slightly rounded ones both compare equal.
void ExpectMatrix(const AffineMatrix& want, const AffineMatrix& got)
{
    EXPECT_FLOAT_EQ(want.a, got.a);
    EXPECT_FLOAT_EQ(want.b, got.b);
    EXPECT_FLOAT_EQ(want.c, got.c);
    EXPECT_FLOAT_EQ(want.d, got.d);
    EXPECT_FLOAT_EQ(want.tx, got.tx);
    EXPECT_FLOAT_EQ(want.ty, got.ty);
}

}  // namespace

TEST(AffineMatrixTest, ProductsWithTheIdentityAndAppliedInOrder) {
    const AffineMatrix n(2, 3, 5, 7, 11, 13);
    AffineMatrix m;
    // A default-constructed matrix acts as the identity here: identity times n gives n, and n
    // times a fresh identity leaves n unchanged.
    MultiplyAffineMatrix(m, n);
    ExpectMatrix(n, m);
    MultiplyAffineMatrix(m, AffineMatrix());
    ExpectMatrix(n, m);

    // m first, then n: a point goes through m, and the result through n.
    AffineMatrix first(1, 2, 3, 4, 5, 6);
    const AffineMatrix second(0.5f, -1, 2, 0.25f, -3, 8);
    // Computed before the product, because MultiplyAffineMatrix overwrites first in place.
    const tarnVector viaBoth = TransformAffinePoint(second, TransformAffinePoint(first, 7, -2).x,
                                                    TransformAffinePoint(first, 7, -2).y);
    MultiplyAffineMatrix(first, second);
    const tarnVector viaProduct = TransformAffinePoint(first, 7, -2);
    EXPECT_FLOAT_EQ(viaBoth.x, viaProduct.x);
    EXPECT_FLOAT_EQ(viaBoth.y, viaProduct.y);

    // A matrix multiplied by itself uses its old values throughout.
    AffineMatrix self(1, 2, 3, 4, 5, 6);
    MultiplyAffineMatrix(self, self);
    // With x' = a x + c y + tx, the product's a is 1·1 + 3·2 = 7 and its tx is 1·5 + 3·6 + 5 = 28;
    // reading fields already overwritten would give other numbers.
    ExpectMatrix(AffineMatrix(7, 10, 15, 22, 28, 40), self);
}

TEST(AffineMatrixTest, StepsMapPointsInTheOrderTheyWereApplied) {
    struct Case {
        const char* name;
        std::function<void(AffineMatrix&)> build;
        float x, y, wantX, wantY;
    };
    const Case cases[] = {
        {"rotate a quarter turn: x axis", [](AffineMatrix& m) { RotateAffineMatrix(m, kHalfPi); }, 1, 0, 0, 1},
        {"rotate a quarter turn: y axis", [](AffineMatrix& m) { RotateAffineMatrix(m, kHalfPi); }, 0, 1, -1, 0},
        {"translate then scale",
         [](AffineMatrix& m) {
             // (1, 1) is moved to (11, 1) and then scaled to (22, 2); in the reverse order it is
             // scaled to (2, 2) and then moved to (12, 2).
             TranslateAffineMatrix(m, 10, 0);
             ScaleAffineMatrix(m, 2, 2);
         },
         1, 1, 22, 2},
        {"scale then translate",
         [](AffineMatrix& m) {
             ScaleAffineMatrix(m, 2, 2);
             TranslateAffineMatrix(m, 10, 0);
         },
         1, 1, 12, 2},
        // A sprite's corner (its top left) with hot spot (8, 4), scale 2 and a
        // quarter turn, drawn at (100, 50): (-8, -4) -> (-16, -8) -> (8, -16).
        {"sprite placement",
         [](AffineMatrix& m) {
             TranslateAffineMatrix(m, -8, -4);
             ScaleAffineMatrix(m, 2, 2);
             RotateAffineMatrix(m, kHalfPi);
             TranslateAffineMatrix(m, 100, 50);
         },
         0, 0, 108, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AffineMatrix m;
        c.build(m);
        const tarnVector p = TransformAffinePoint(m, c.x, c.y);
        // A tolerance rather than equality, since the float cosine of kHalfPi is not exactly zero.
        EXPECT_NEAR(c.wantX, p.x, 1e-5f);
        EXPECT_NEAR(c.wantY, p.y, 1e-5f);
    }
}

TEST(AffineMatrixTest, RotationIsSinglePrecision) {
    // The matrix holds exactly the float sine and cosine of the float angle.
    const float angle = 0.3f;
    AffineMatrix m;
    RotateAffineMatrix(m, angle);
    // Exact equality: the product of the identity and a rotation must keep the float sine and
    // cosine with no rounding step of its own.
    EXPECT_EQ(std::cos(angle), m.a);
    EXPECT_EQ(std::sin(angle), m.b);
    EXPECT_EQ(-std::sin(angle), m.c);
    EXPECT_EQ(std::cos(angle), m.d);
}

TEST(AffineMatrixTest, QuadVerticesMoveAndKeepEverythingElse) {
    tarnQuad quad;
    // Zeroing the whole quad first also zeroes any padding bytes, which makes the byte-wise memcmp
    // checks meaningful.
    std::memset(&quad, 0, sizeof(quad));
    for (int i = 0; i < 4; ++i) {
        quad.v[i].x = float(i * 10);
        quad.v[i].y = float(i);
        quad.v[i].z = 0.25f;
        quad.v[i].col = 0xFF102030u + i;
        quad.v[i].tx = 0.1f * i;
        quad.v[i].ty = 0.2f * i;
        quad.v[i].tx2 = 0.3f * i;
        quad.v[i].ty2 = 0.4f * i;
    }
    quad.tex = 7;
    quad.blend = 3;
    tarnQuad original = quad;

    TransformQuadVertices(AffineMatrix(), quad);
    EXPECT_EQ(0, std::memcmp(&original, &quad, sizeof(quad)));

    // x' = a x + c y + tx and y' = b x + d y + ty, from the vertex's old x and y.
    TransformQuadVertices(AffineMatrix(0, 1, -1, 0, 5, 6), quad);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(-original.v[i].y + 5, quad.v[i].x);
        EXPECT_FLOAT_EQ(original.v[i].x + 6, quad.v[i].y);
        // The expected positions are copied into original so the memcmp then checks that depth,
        // colour, texture coordinates, tex and blend were left untouched.
        original.v[i].x = quad.v[i].x;
        original.v[i].y = quad.v[i].y;
    }
    EXPECT_EQ(0, std::memcmp(&original, &quad, sizeof(quad)));
}
