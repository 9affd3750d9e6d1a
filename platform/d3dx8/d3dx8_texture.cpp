// D3DX texture creation and surface saving (first cut: not yet available).
#include "d3dx8.h"

HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE8, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                 LPDIRECT3DTEXTURE8* texture) {
    if (texture) *texture = nullptr;
    return E_NOTIMPL;
}

HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID, UINT, D3DXIMAGE_INFO*) {
    return E_NOTIMPL;
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE8, LPCVOID, UINT, UINT, UINT,
                                                   UINT, DWORD, D3DFORMAT, D3DPOOL, DWORD, DWORD,
                                                   D3DCOLOR, D3DXIMAGE_INFO*, PALETTEENTRY*,
                                                   LPDIRECT3DTEXTURE8* texture) {
    if (texture) *texture = nullptr;
    return E_NOTIMPL;
}

HRESULT WINAPI D3DXSaveSurfaceToFileA(LPCSTR, D3DXIMAGE_FILEFORMAT, LPDIRECT3DSURFACE8,
                                      const PALETTEENTRY*, const RECT*) {
    return E_NOTIMPL;
}
