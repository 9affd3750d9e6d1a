// A 2D point or direction of two floats, and the fast inverse square root the
// particle system normalises with.
#pragma once

// Approximate 1/sqrt(x): one refinement step from the bit-level first guess.
float InvSqrt(float x);

class tarnVector {
public:
    float x, y;

    tarnVector() : x(0.0f), y(0.0f) {}
    tarnVector(float _x, float _y) : x(_x), y(_y) {}

    tarnVector operator-(const tarnVector& v) const { return tarnVector(x - v.x, y - v.y); }
    tarnVector operator+(const tarnVector& v) const { return tarnVector(x + v.x, y + v.y); }
    tarnVector operator*(float scalar) const { return tarnVector(x * scalar, y * scalar); }
    tarnVector& operator+=(const tarnVector& v) { x += v.x; y += v.y; return *this; }
    tarnVector& operator*=(float scalar) { x *= scalar; y *= scalar; return *this; }

    float Dot(const tarnVector* v) const { return x * v->x + y * v->y; }
    float Length() const;
    // Scales to unit length in place; the zero vector stays zero.
    tarnVector* Normalize();
    // Without an argument the vector's own angle; with one, the signed angle
    // from this vector to the other, whatever their lengths.
    float Angle(const tarnVector* v = nullptr) const;
    // Rotates in place by a radians and returns the vector itself.
    tarnVector* Rotate(float a);
};
