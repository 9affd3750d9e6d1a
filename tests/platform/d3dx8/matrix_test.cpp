#include <gtest/gtest.h>

#include <d3dx8.h>

namespace {

// Transforms a row vector (x, y, z, 1) by m.
void Transform(const D3DXMATRIX& m, float x, float y, float z, float out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
}

TEST(D3DXMatrix, RowVectorConventionAndMultiplyOrder) {
    D3DXMATRIX s, t, r, st;
    D3DXMatrixScaling(&s, 2, 3, 1);
    D3DXMatrixTranslation(&t, 10, 20, 5);
    D3DXMatrixMultiply(&st, &s, &t);  // scale first, then translate
    float v[4];
    Transform(st, 1, 1, 0, v);
    EXPECT_FLOAT_EQ(v[0], 12);
    EXPECT_FLOAT_EQ(v[1], 23);
    EXPECT_FLOAT_EQ(v[2], 5);
    EXPECT_FLOAT_EQ(v[3], 1);
    EXPECT_TRUE(st == s * t);

    // A quarter turn about z takes +x to +y.
    D3DXMatrixRotationZ(&r, 3.14159265f / 2);
    Transform(r, 1, 0, 0, v);
    EXPECT_NEAR(v[0], 0, 1e-6);
    EXPECT_NEAR(v[1], 1, 1e-6);

    // Multiplying in place works with either argument aliased.
    D3DXMATRIX a = s;
    D3DXMatrixMultiply(&a, &a, &t);
    EXPECT_TRUE(a == st);
}

TEST(D3DXMatrix, OrthoOffCenterMapsBoxToClipSpace) {
    D3DXMATRIX o;
    D3DXMatrixOrthoOffCenterLH(&o, 0, 800, 0, 600, 0, 1);
    const struct { float x, y, z, ex, ey, ez; } cases[] = {
        {0, 0, 0, -1, -1, 0}, {800, 600, 1, 1, 1, 1}, {400, 300, 0.5f, 0, 0, 0.5f}};
    for (const auto& c : cases) {
        float v[4];
        Transform(o, c.x, c.y, c.z, v);
        EXPECT_FLOAT_EQ(v[0], c.ex);
        EXPECT_FLOAT_EQ(v[1], c.ey);
        EXPECT_FLOAT_EQ(v[2], c.ez);
        EXPECT_FLOAT_EQ(v[3], 1);
    }
}

}  // namespace
