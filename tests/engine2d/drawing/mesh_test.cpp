// Distortion mesh grid, displacements and drawing.
#include "engine2d/tarnDistortionMesh.h"
#include "engine2d/tarnSprite.h"
#include "support/FakeTarn.h"

namespace {

// fake() records every drawn quad in order, and the tests below compare those records.
class MeshTest : public DrawingTest {};

TEST_F(MeshTest, TwoByTwoDrawsWhatASpriteOfTheRectangleDraws)
{
    HTEXTURE tex = fake().MakeTexture(256, 128, 200, 100);
    // Two by two vertices make a single cell, drawn as one quad that must match the sprite vertex
    // for vertex.
    tarnDistortionMesh mesh(2, 2);
    mesh.SetTexture(tex);
    mesh.SetTextureRect(16, 8, 64, 32);
    mesh.SetBlendMode(TARN_BLEND_DEFAULT);
    mesh.Render(100, 50);
    tarnSprite spr(tex, 16, 8, 64, 32);
    spr.Render(100, 50);
    ASSERT_EQ(fake().quads.size(), 2u);
    const tarnQuad& m = fake().quads[0];
    const tarnQuad& s = fake().quads[1];
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(m.v[i].x, s.v[i].x) << i;
        EXPECT_FLOAT_EQ(m.v[i].y, s.v[i].y) << i;
        EXPECT_FLOAT_EQ(m.v[i].tx, s.v[i].tx) << i;
        EXPECT_FLOAT_EQ(m.v[i].ty, s.v[i].ty) << i;
        EXPECT_EQ(m.v[i].col, s.v[i].col) << i;
        EXPECT_EQ(m.v[i].z, s.v[i].z) << i;
    }
    EXPECT_EQ(m.tex, tex);
    // The mesh sets no second texture.
    EXPECT_EQ(m.tex2, 0u);
    EXPECT_EQ(m.blend, s.blend);
    fake().Texture_Free(tex);
}

TEST_F(MeshTest, CellsAreDrawnRowByRowFromTheirOwnVertices)
{
    // Three columns and two rows of vertices make two cells side by side; over a 20 by 10
    // rectangle each cell is 10 by 10.
    tarnDistortionMesh mesh(3, 2);
    mesh.SetTextureRect(0, 0, 20, 10);  // no texture: coordinates over w and h
    // Column 2, row 1 is the bottom-right vertex, which becomes v[2] of the right cell.
    mesh.SetColor(2, 1, 0xFF00FF00);
    // The top-middle vertex is shared: it is v[0] of the right cell and v[1] of the left cell, so
    // both quads carry z 0.75.
    mesh.SetZ(1, 0, 0.75f);
    mesh.Render(0, 0);
    ASSERT_EQ(fake().quads.size(), 2u);
    const tarnQuad& right = fake().quads[1];
    EXPECT_EQ(right.v[0].x, 10); EXPECT_EQ(right.v[0].z, 0.75f);
    EXPECT_EQ(right.v[2].x, 20); EXPECT_EQ(right.v[2].y, 10);
    EXPECT_EQ(right.v[2].col, 0xFF00FF00u);
    // With no texture, tx is x over the rectangle width, so the right edge gives 20 / 20 = 1.
    EXPECT_EQ(right.v[2].tx, 1.0f);
    EXPECT_EQ(fake().quads[0].v[1].z, 0.75f);
    // A new mesh blends with alpha and writes z.
    EXPECT_EQ(mesh.GetBlendMode(), TARN_BLEND_ALPHABLEND | TARN_BLEND_ZWRITE);
}

TEST_F(MeshTest, DegenerateGridsDrawNothingAndRefuseOutsideVertices)
{
    // Fewer than two vertices on either axis leaves no cell, and the huge grid is expected to draw
    // nothing as well.
    const int sizes[][2] = {{1, 5}, {5, 1}, {0, 0}, {-3, 4}, {4, -3}, {100000, 100000}};
    for (const auto& size : sizes) {
        tarnDistortionMesh mesh(size[0], size[1]);
        mesh.SetTextureRect(0, 0, 64, 64);
        mesh.Clear(0xFFFFFFFF, 0.5f);
        mesh.Render(0, 0);
        EXPECT_TRUE(fake().quads.empty()) << size[0] << " x " << size[1];
    }
    tarnDistortionMesh mesh(3, 3);
    mesh.SetTextureRect(0, 0, 64, 64);
    // Both are preset to 7 so that a refused read shows up as an unchanged value.
    float dx = 7, dy = 7;
    // Index -1 and index 3 lie just outside a 3 by 3 grid; setters ignore them, colour and z read
    // back 0, and GetDisplacement leaves its outputs alone.
    for (auto [c, r] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{3, 0}, std::pair{0, 3}}) {
        mesh.SetColor(c, r, 0);
        mesh.SetZ(c, r, 0);
        mesh.SetDisplacement(c, r, 1, 1, TARNDISP_NODE);
        EXPECT_EQ(mesh.GetColor(c, r), 0u);
        EXPECT_EQ(mesh.GetZ(c, r), 0.0f);
        mesh.GetDisplacement(c, r, &dx, &dy, TARNDISP_NODE);
        EXPECT_EQ(dx, 7);
    }
}

TEST_F(MeshTest, DisplacementReferencesAndClear)
{
    tarnDistortionMesh mesh(5, 3);
    mesh.SetTextureRect(8, 4, 40, 20);  // cells 10 x 10, centre (20, 10)
    float dx, dy;

    mesh.SetDisplacement(1, 2, 0, 0, TARNDISP_NODE);
    // The node rests at (10, 20) from the top left; measured from the centre (20, 10), that is
    // (-10, 10).
    mesh.GetDisplacement(1, 2, &dx, &dy, TARNDISP_CENTER);
    EXPECT_EQ(dx, -10); EXPECT_EQ(dy, 10);

    mesh.SetDisplacement(1, 2, 3, -4, TARNDISP_NODE);
    // A node offset of (3, -4) puts the vertex at (13, 16) from the top left.
    mesh.GetDisplacement(1, 2, &dx, &dy, TARNDISP_TOPLEFT);
    EXPECT_EQ(dx, 13); EXPECT_EQ(dy, 16);

    mesh.SetDisplacement(1, 2, 3, -4, TARNDISP_CENTER);
    // (3, -4) from the centre is (23, 6), which is (13, -14) from the node's rest position at (10,
    // 20).
    mesh.GetDisplacement(1, 2, &dx, &dy, TARNDISP_NODE);
    EXPECT_EQ(dx, 13); EXPECT_EQ(dy, -14);

    mesh.SetDisplacement(1, 2, 5, 6, 9);  // any other reference: from the top left
    mesh.GetDisplacement(1, 2, &dx, &dy, TARNDISP_TOPLEFT);
    EXPECT_EQ(dx, 5); EXPECT_EQ(dy, 6);
    dx = dy = 99;
    // An unknown reference makes GetDisplacement write nothing.
    mesh.GetDisplacement(1, 2, &dx, &dy, 9);
    EXPECT_EQ(dx, 99);

    // Clear zeroes every displacement and sets every colour and z.
    mesh.Clear(0x80808080, 0.25f);
    mesh.GetDisplacement(1, 2, &dx, &dy, TARNDISP_NODE);
    EXPECT_EQ(dx, 0); EXPECT_EQ(dy, 0);
    EXPECT_EQ(mesh.GetColor(4, 2), 0x80808080u);
    mesh.Render(0, 0);
    // The texture rectangle's origin divided by its size: 8 / 40 and 4 / 20.
    EXPECT_FLOAT_EQ(fake().quads[0].v[0].tx, 8.0f / 40);  // coordinates untouched
    EXPECT_FLOAT_EQ(fake().quads[0].v[0].ty, 4.0f / 20);
}

TEST_F(MeshTest, CopiesOwnTheirGrids)
{
    tarnDistortionMesh a(3, 3);
    a.SetTextureRect(0, 0, 20, 20);
    // Both the copy and the assignment get grids of their own, and assigning c to itself must
    // leave its grid intact.
    tarnDistortionMesh b(a);
    tarnDistortionMesh c(2, 2);
    c = a;
    c = c;
    a.SetColor(1, 1, 0x11223344);
    EXPECT_EQ(b.GetColor(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(c.GetColor(1, 1), 0xFFFFFFFFu);
    // Assignment replaced c's 2 columns with a's 3.
    EXPECT_EQ(c.GetCols(), 3);
}

}  // namespace
