/*
 * Builds and applies 2x3 affine matrices. Rotation, scale and translation each multiply a fresh
 * matrix onto m, so every step acts after those already in it. Points and the four vertices of a
 * quad are then mapped through the result. GetMousePosition reads the pointer from the engine
 * interface when there is one.
 */
#include "Tessarin/Core/AffineMatrix.h"

#include <cmath>

#include "engine2d/TARN_Impl.h"

void MultiplyAffineMatrix(AffineMatrix& m, const AffineMatrix& n)
{
    // All six results from the old values of both, so m and n may be the same.
    const AffineMatrix r(m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d,
                         m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d,
                         m.tx * n.a + m.ty * n.c + n.tx, m.tx * n.b + m.ty * n.d + n.ty);
    m = r;
}

void RotateAffineMatrix(AffineMatrix& m, float angle)
{
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    // Positive angles turn +x toward +y.
    MultiplyAffineMatrix(m, AffineMatrix(cs, sn, -sn, cs, 0.0f, 0.0f));
}

void ScaleAffineMatrix(AffineMatrix& m, float sx, float sy)
{
    MultiplyAffineMatrix(m, AffineMatrix(sx, 0.0f, 0.0f, sy, 0.0f, 0.0f));
}

void TranslateAffineMatrix(AffineMatrix& m, float tx, float ty)
{
    // For example, the identity translated by (3, 4) maps the point (1, 2) to (4, 6).
    MultiplyAffineMatrix(m, AffineMatrix(1.0f, 0.0f, 0.0f, 1.0f, tx, ty));
}

tarnVector TransformAffinePoint(const AffineMatrix& m, float x, float y)
{
    return tarnVector(m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty);
}

void TransformQuadVertices(const AffineMatrix& m, tarnQuad& quad)
{
    for (tarnVertex& v : quad.v) {
        const tarnVector p = TransformAffinePoint(m, v.x, v.y);
        v.x = p.x;
        v.y = p.y;
    }
}

tarnVector GetMousePosition()
{
    tarnVector pos;
    if (TARN_Impl* tarn = TARN_Impl::_Interface_Get())
        tarn->Input_GetMousePos(&pos.x, &pos.y);
    return pos;
}
