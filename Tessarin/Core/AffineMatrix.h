// 2x3 affine matrices for 2-D points and quads: the element tree composes its
// elements' transforms with them, and the scene classes turn a sprite's quad
// into screen coordinates with them. A point (x, y) maps to
// (a*x + c*y + tx, b*x + d*y + ty). Everything is single precision.
#pragma once

#include "engine2d/TARN.h"
#include "engine2d/tarnVector.h"

struct AffineMatrix {
    float a, b, c, d, tx, ty;

    // The identity.
    AffineMatrix() : a(1.0f), b(0.0f), c(0.0f), d(1.0f), tx(0.0f), ty(0.0f) {}
    AffineMatrix(float a_, float b_, float c_, float d_, float tx_, float ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}

    bool IsIdentity() const {
        return a == 1.0f && b == 0.0f && c == 0.0f && d == 1.0f && tx == 0.0f && ty == 0.0f;
    }
};

// m becomes the transform that applies m first and n second. Every step below
// is applied after everything m already does, so a transform is built in the
// order in which it acts.
void MultiplyAffineMatrix(AffineMatrix& m, const AffineMatrix& n);
// Then a rotation by angle radians: (x, y) turns to
// (x cos - y sin, x sin + y cos).
void RotateAffineMatrix(AffineMatrix& m, float angle);
void ScaleAffineMatrix(AffineMatrix& m, float sx, float sy);
void TranslateAffineMatrix(AffineMatrix& m, float tx, float ty);

// The image of one point.
tarnVector TransformAffinePoint(const AffineMatrix& m, float x, float y);
// Moves the four vertices of the quad to their images; depth, colour and
// texture coordinates stay.
void TransformQuadVertices(const AffineMatrix& m, tarnQuad& quad);

// The mouse position in window coordinates, (0, 0) without an engine.
tarnVector GetMousePosition();
