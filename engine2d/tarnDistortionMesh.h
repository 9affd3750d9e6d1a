// A texture rectangle drawn through a grid of vertices whose positions, colours
// and depths can be changed one by one, to bend, wave or tint an image.
#pragma once

#include "engine2d/TARN.h"

// Displacement references.
#define TARNDISP_NODE 0
#define TARNDISP_TOPLEFT 1
#define TARNDISP_CENTER 2

class tarnDistortionMesh {
public:
    // Grids are at most this many vertices along each side. Other sizes (and
    // negative ones) make an empty mesh that draws nothing.
    static constexpr int MaxSize = 256;

    tarnDistortionMesh(int cols, int rows);
    tarnDistortionMesh(const tarnDistortionMesh& dm);
    ~tarnDistortionMesh();
    tarnDistortionMesh& operator=(const tarnDistortionMesh& dm);

    void Render(float x, float y);
    void Clear(uint32_t col = 0xFFFFFFFF, float z = 0.5f);

    void SetTexture(HTEXTURE tex) { quad.tex = tex; }
    void SetTextureRect(float x, float y, float w, float h);
    void SetBlendMode(int blend) { quad.blend = blend; }
    void SetZ(int col, int row, float z);
    void SetColor(int col, int row, uint32_t color);
    void SetDisplacement(int col, int row, float dx, float dy, int ref);

    HTEXTURE GetTexture() const { return quad.tex; }
    void GetTextureRect(float* x, float* y, float* w, float* h) const
    {
        *x = tx; *y = ty; *w = width; *h = height;
    }
    int GetBlendMode() const { return quad.blend; }
    float GetZ(int col, int row) const;
    uint32_t GetColor(int col, int row) const;
    void GetDisplacement(int col, int row, float* dx, float* dy, int ref) const;

    int GetRows() const { return nRows; }
    int GetCols() const { return nCols; }

protected:
    bool Inside(int col, int row) const { return col >= 0 && row >= 0 && col < nCols && row < nRows; }

    static TARN* tarn;

    tarnVertex* disp_array;
    int nRows, nCols;
    float cellw, cellh;
    float tx, ty, width, height;
    tarnQuad quad;
};
