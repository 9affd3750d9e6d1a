// D3DX matrix helpers in Direct3D's row-vector convention.
#include <cmath>
#include <cstring>

#include "d3dx8.h"

D3DXMATRIX::D3DXMATRIX(const float* values) { std::memcpy(m, values, sizeof(m)); }

D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22,
                       float m23, float m24, float m31, float m32, float m33, float m34,
                       float m41, float m42, float m43, float m44) {
    _11 = m11; _12 = m12; _13 = m13; _14 = m14;
    _21 = m21; _22 = m22; _23 = m23; _24 = m24;
    _31 = m31; _32 = m32; _33 = m33; _34 = m34;
    _41 = m41; _42 = m42; _43 = m43; _44 = m44;
}

// Multiply writes through a temporary, so passing this as both the output and the first factor is
// allowed; in the row-vector convention the product applies this matrix first, then other.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& other) {
    D3DXMatrixMultiply(this, this, &other);
    return *this;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
    D3DXMATRIX result;
    D3DXMatrixMultiply(&result, this, &other);
    return result;
}

// All sixteen floats are compared exactly, with no tolerance, so a NaN element makes two otherwise
// identical matrices unequal while 0.0 and -0.0 compare equal.
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != other.m[r][c]) return false;
    return true;
}

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* out) {
    std::memset(out->m, 0, sizeof(out->m));
    out->_11 = out->_22 = out->_33 = out->_44 = 1.0f;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    D3DXMatrixIdentity(out);
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    return out;
}

// Row vectors put the translation in the fourth row, so a point (x, y, z, 1) times this matrix
// gains x, y and z through _41, _42 and _43.
D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    D3DXMatrixIdentity(out);
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

// With row vectors x' = x*c - y*s and y' = x*s + y*c; for an angle of pi/2 the point (1, 0)
// becomes (0, 1).
D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1,
                                      const D3DXMATRIX* m2) {
    // The result is built in a local first because out may be the same matrix as m1 or m2, as
    // operator*= passes it; writing in place would corrupt factors still being read.
    float r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = m1->m[i][0] * m2->m[0][j] + m1->m[i][1] * m2->m[1][j] +
                      m1->m[i][2] * m2->m[2][j] + m1->m[i][3] * m2->m[3][j];
    std::memcpy(out->m, r, sizeof(r));
    return out;
}

// Maps x from left..right and y from bottom..top to -1..1, and z from zNear..zFar to 0..1; with
// left 0 and right 640, _11 is 2/640 and _41 is -1, so x 0 lands on -1 and x 640 on 1. Each pair
// of bounds is a divisor and must differ.
D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right,
                                              float bottom, float top, float zNear, float zFar) {
    D3DXMatrixIdentity(out);
    out->_11 = 2.0f / (right - left);
    out->_22 = 2.0f / (top - bottom);
    out->_33 = 1.0f / (zFar - zNear);
    out->_41 = (left + right) / (left - right);
    out->_42 = (top + bottom) / (bottom - top);
    out->_43 = zNear / (zNear - zFar);
    return out;
}
