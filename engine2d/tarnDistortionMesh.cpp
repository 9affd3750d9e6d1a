/*
 * Keeps a row-major array of rows × cols vertices, one per grid node. SetTextureRect fills each
 * node's texture coordinates and rest position, and Clear moves every node back to its rest
 * position with one colour and depth. The per-node setters and getters check the node through
 * Inside: outside the grid they do nothing, or return 0. Render copies each cell's four corner
 * nodes into the one shared quad, offset by the given position, and draws it. SetTexture should
 * come before SetTextureRect, because texture coordinates are divided by the texture's size at
 * that call.
 */
#include "engine2d/tarnDistortionMesh.h"

#include <algorithm>

#include "engine2d/tarnSprite.h"

TARN* tarnDistortionMesh::tarn = nullptr;

tarnDistortionMesh::tarnDistortionMesh(int cols, int rows)
{
    quad.blend = 0;
    quad.blend2 = 0;
    ClearQuad(&quad);
    tarn = tarnCreate(TARN_VERSION);

    // Any size out of range sets both counts to 0, so the array is empty and every loop and Inside
    // check does nothing.
    if (cols < 0 || rows < 0 || cols > MaxSize || rows > MaxSize) cols = rows = 0;
    nRows = rows;
    nCols = cols;
    cellw = cellh = 0.0f;
    tx = ty = width = height = 0.0f;
    quad.tex = 0;
    quad.blend = TARN_BLEND_COLORMUL | TARN_BLEND_ALPHABLEND | TARN_BLEND_ZWRITE;

    // Positions and texture coordinates stay zero until SetTextureRect runs.
    disp_array = new tarnVertex[static_cast<size_t>(rows) * cols]();
    for (int i = 0; i < rows * cols; ++i) {
        disp_array[i].z = 0.5f;
        disp_array[i].col = 0xFFFFFFFF;
    }
}

tarnDistortionMesh::tarnDistortionMesh(const tarnDistortionMesh& dm) : disp_array(nullptr)
{
    // Each mesh takes its own engine reference, which its destructor releases; disp_array starts
    // null so that operator= can free it.
    tarn = tarnCreate(TARN_VERSION);
    *this = dm;
}

tarnDistortionMesh::~tarnDistortionMesh()
{
    delete[] disp_array;
    tarn->Release();
}

tarnDistortionMesh& tarnDistortionMesh::operator=(const tarnDistortionMesh& dm)
{
    if (this == &dm) return *this;
    // The new array is filled before the old one is freed, so a failing allocation leaves this
    // mesh unchanged.
    tarnVertex* copy = new tarnVertex[static_cast<size_t>(dm.nRows) * dm.nCols];
    std::copy(dm.disp_array, dm.disp_array + dm.nRows * dm.nCols, copy);
    delete[] disp_array;
    disp_array = copy;
    nRows = dm.nRows;
    nCols = dm.nCols;
    cellw = dm.cellw;
    cellh = dm.cellh;
    tx = dm.tx;
    ty = dm.ty;
    width = dm.width;
    height = dm.height;
    quad = dm.quad;
    return *this;
}

void tarnDistortionMesh::SetTextureRect(float x, float y, float w, float h)
{
    tx = x;
    ty = y;
    width = w;
    height = h;

    float tw, th;
    if (quad.tex) {
        tw = static_cast<float>(tarn->Texture_GetWidth(quad.tex));
        th = static_cast<float>(tarn->Texture_GetHeight(quad.tex));
    } else {
        tw = w;
        th = h;
    }

    // A grid of one column or row has no cells; its spacing stays 0.
    cellw = nCols > 1 ? w / (nCols - 1) : 0.0f;
    cellh = nRows > 1 ? h / (nRows - 1) : 0.0f;

    // For example, x = 32, w = 64 and five columns on a 256-wide texture give cellw 16, so node i
    // = 2 gets tx (32 + 32) / 256 = 0.25 and local x 32.
    for (int j = 0; j < nRows; ++j) {
        for (int i = 0; i < nCols; ++i) {
            tarnVertex& v = disp_array[j * nCols + i];
            v.tx = (x + i * cellw) / tw;
            v.ty = (y + j * cellh) / th;
            v.x = i * cellw;
            v.y = j * cellh;
        }
    }
}

void tarnDistortionMesh::Clear(uint32_t col, float z)
{
    for (int j = 0; j < nRows; ++j) {
        for (int i = 0; i < nCols; ++i) {
            tarnVertex& v = disp_array[j * nCols + i];
            v.x = i * cellw;
            v.y = j * cellh;
            v.col = col;
            v.z = z;
        }
    }
}

void tarnDistortionMesh::SetZ(int col, int row, float z)
{
    if (Inside(col, row)) disp_array[row * nCols + col].z = z;
}

void tarnDistortionMesh::SetColor(int col, int row, uint32_t color)
{
    if (Inside(col, row)) disp_array[row * nCols + col].col = color;
}

float tarnDistortionMesh::GetZ(int col, int row) const
{
    return Inside(col, row) ? disp_array[row * nCols + col].z : 0.0f;
}

uint32_t tarnDistortionMesh::GetColor(int col, int row) const
{
    return Inside(col, row) ? disp_array[row * nCols + col].col : 0;
}

void tarnDistortionMesh::SetDisplacement(int col, int row, float dx, float dy, int ref)
{
    if (!Inside(col, row)) return;
    switch (ref) {
    // NODE measures from the node's rest position, CENTER from the grid's middle, and TOPLEFT (the
    // default) takes dx and dy as they are. With cellw 25 and five columns the middle is at 50, so
    // a CENTER dx of -10 places the node at 40.
    case TARNDISP_NODE:
        dx += col * cellw;
        dy += row * cellh;
        break;
    case TARNDISP_CENTER:
        dx += cellw * (nCols - 1) / 2;
        dy += cellh * (nRows - 1) / 2;
        break;
    default:
        break;
    }
    disp_array[row * nCols + col].x = dx;
    disp_array[row * nCols + col].y = dy;
}

void tarnDistortionMesh::GetDisplacement(int col, int row, float* dx, float* dy, int ref) const
{
    // Outside the grid, or with an unknown reference, the outputs are left untouched.
    if (!Inside(col, row)) return;
    const tarnVertex& v = disp_array[row * nCols + col];
    switch (ref) {
    case TARNDISP_NODE:
        *dx = v.x - col * cellw;
        *dy = v.y - row * cellh;
        break;
    case TARNDISP_TOPLEFT:
        *dx = v.x;
        *dy = v.y;
        break;
    case TARNDISP_CENTER:
        *dx = v.x - cellw * (nCols - 1) / 2;
        *dy = v.y - cellh * (nRows - 1) / 2;
        break;
    default:
        break;
    }
}

void tarnDistortionMesh::Render(float x, float y)
{
    // A grid with n nodes along a side has n - 1 cells there. Corners go top-left, top-right,
    // bottom-right, bottom-left into the quad, which keeps its texture and blend mode.
    for (int j = 0; j < nRows - 1; ++j) {
        for (int i = 0; i < nCols - 1; ++i) {
            const int idx[4] = {j * nCols + i, j * nCols + i + 1, (j + 1) * nCols + i + 1,
                                (j + 1) * nCols + i};
            for (int k = 0; k < 4; ++k) {
                const tarnVertex& src = disp_array[idx[k]];
                tarnVertex& dst = quad.v[k];
                dst.tx = src.tx;
                dst.ty = src.ty;
                dst.x = src.x + x;
                dst.y = src.y + y;
                dst.z = src.z;
                dst.col = src.col;
            }
            tarn->Gfx_RenderQuad(&quad);
        }
    }
}
