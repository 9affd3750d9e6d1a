// D3DX8 stand-in: the matrix helpers, texture creation from image files held in
// memory (PNG, JPEG, BMP, TGA, DDS) and surface saving that our engine code
// uses, under D3DX8's names, over the software Direct3D 8 device.
#pragma once

#include "d3d8.h"

#define D3DX_DEFAULT ((UINT)-1)

#define MAKE_DDHRESULT(code) MAKE_HRESULT(1, 0x876, code)
#define D3DXERR_INVALIDDATA MAKE_DDHRESULT(2905)

// Image filters. Textures made from files are never resampled: the image is
// placed at the top left of the (power-of-two) surface whatever filter is asked.
#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (8 << 16)

typedef enum _D3DXIMAGE_FILEFORMAT {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_FORCE_DWORD = 0x7fffffff
} D3DXIMAGE_FILEFORMAT;

typedef struct _D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
} D3DXIMAGE_INFO;

// ---------------------------------------------------------------------------
// Matrices, in Direct3D's row-vector convention (v' = v * M; translation in the
// fourth row).
// ---------------------------------------------------------------------------
struct D3DXMATRIX : public D3DMATRIX {
    D3DXMATRIX() = default;
    explicit D3DXMATRIX(const float* values);
    D3DXMATRIX(const D3DMATRIX& other) : D3DMATRIX(other) {}
    D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
               float m24, float m31, float m32, float m33, float m34, float m41, float m42,
               float m43, float m44);

    float& operator()(UINT row, UINT column) { return m[row][column]; }
    float operator()(UINT row, UINT column) const { return m[row][column]; }
    operator float*() { return &_11; }
    operator const float*() const { return &_11; }

    D3DXMATRIX& operator*=(const D3DXMATRIX& other);
    D3DXMATRIX operator*(const D3DXMATRIX& other) const;
    bool operator==(const D3DXMATRIX& other) const;
    bool operator!=(const D3DXMATRIX& other) const { return !(*this == other); }
};
typedef D3DXMATRIX* LPD3DXMATRIX;

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* out);
D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
// out = m1 * m2 (m1 applied first); out may alias either argument.
D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1,
                                      const D3DXMATRIX* m2);
D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right,
                                              float bottom, float top, float zNear, float zFar);

// ---------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------
// Creates an empty texture; sizes are rounded up to powers of two, D3DX_DEFAULT
// or 0 sizes mean 256, levels D3DX_DEFAULT or 0 mean a full chain.
HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE8 device, UINT width, UINT height,
                                 UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 LPDIRECT3DTEXTURE8* texture);

// Describes an image file held in memory without decoding its pixels.
HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID srcData, UINT srcDataSize,
                                                D3DXIMAGE_INFO* srcInfo);

// Creates a texture from an image file held in memory. Width and height
// D3DX_DEFAULT or 0 take the image's size, rounded up to powers of two; the
// image sits at the top left and the rest of the surface is transparent black.
// Format D3DFMT_UNKNOWN keeps the file's own format where the device has it.
// A non-zero colour key turns texels equal to it (as A8R8G8B8) into transparent
// black. srcInfo receives the file's own description.
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(
    LPDIRECT3DDEVICE8 device, LPCVOID srcData, UINT srcDataSize, UINT width, UINT height,
    UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
    D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
    LPDIRECT3DTEXTURE8* texture);

// Saves a surface (or the rectangle of it) as a file; only D3DXIFF_BMP is
// written, as a 24-bit Windows bitmap.
HRESULT WINAPI D3DXSaveSurfaceToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat,
                                      LPDIRECT3DSURFACE8 srcSurface,
                                      const PALETTEENTRY* srcPalette, const RECT* srcRect);
