// Textures, render targets and screen snapshots.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnFailure.h"

// Makes a one-level 32-bit ARGB texture in the managed pool. With no device or a failed creation
// it posts an error and returns 0. No size record is added, so Texture_GetWidth or
// Texture_GetHeight with bOriginal returns 0 for it.
HTEXTURE TARN_Impl::Texture_Create(int width, int height) {
    IDirect3DTexture8* pTex = nullptr;
    if (!pD3DDevice || FAILED(D3DXCreateTexture(pD3DDevice, width, height, 1, 0, D3DFMT_A8R8G8B8,
                                                D3DPOOL_MANAGED, &pTex))) {
        _PostError("Can't create texture");
        return 0;
    }
    return texHandles.Add(pTex);
}

HTEXTURE TARN_Impl::Texture_Load(const char* filename, uint32_t size, bool bMipmap) {
    void* data;
    uint32_t _size;
    D3DFORMAT fmt1, fmt2;
    IDirect3DTexture8* pTex = nullptr;
    D3DXIMAGE_INFO info;

    if (!filename) return 0;
    // A nonzero size means filename is really a memory block of that many bytes, which stays the
    // caller's. With size 0 the file is read through Resource_Load and freed here on every path
    // after loading.
    if (size) {
        data = (void*)filename;
        _size = size;
    } else {
        data = Resource_Load(filename, &_size);
        if (!data) return 0;
    }

    // A DDS file is tried in its own format first; everything else as 32-bit ARGB first.
    if (_size >= 4 && !std::memcmp(data, "DDS ", 4)) {
        fmt1 = D3DFMT_UNKNOWN;
        fmt2 = D3DFMT_A8R8G8B8;
    } else {
        fmt1 = D3DFMT_A8R8G8B8;
        fmt2 = D3DFMT_UNKNOWN;
    }

    // Both results start as E_FAIL, so with no device the failure branch below runs. When the
    // first attempt succeeds hr2 keeps E_FAIL, which is why only both failing counts as failure.
    HRESULT hr1 = E_FAIL, hr2 = E_FAIL;
    std::memset(&info, 0, sizeof(info));
    if (pD3DDevice) {
        // bMipmap false asks for exactly one level, true (0 levels) for a full mip chain; no
        // filtering is applied to the image itself.
        hr1 = D3DXCreateTextureFromFileInMemoryEx(pD3DDevice, data, _size, D3DX_DEFAULT, D3DX_DEFAULT,
                                                  bMipmap ? 0 : 1, 0, fmt1, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, nullptr, &pTex);
        if (FAILED(hr1))
            hr2 = D3DXCreateTextureFromFileInMemoryEx(pD3DDevice, data, _size, D3DX_DEFAULT, D3DX_DEFAULT,
                                                      bMipmap ? 0 : 1, 0, fmt2, D3DPOOL_MANAGED,
                                                      D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, nullptr,
                                                      &pTex);
    }
    if (FAILED(hr1) && FAILED(hr2)) {
        // A memory block has no name to show.
        char codes[96];
        std::snprintf(codes, sizeof(codes), "Can't create texture, HRESULT1 = %d, HRESULT2 = %d\nFileName: ",
                      int(hr1), int(hr2));
        std::string msg = codes;
        msg += size ? "(memory)" : tarnPrintable(filename);
        _PostLoadFailure(msg);
        if (!size) Resource_Free(data);
        return 0;
    }

    // The texture is built by now, so the file bytes can go before the handle is made.
    if (!size) Resource_Free(data);

    HTEXTURE handle = texHandles.Add(pTex);
    // The record keeps the image's own size from info, which _TexSize returns for bOriginal. It
    // goes at the head of the textures list, newest first.
    tarnTextureRecord* rec = new tarnTextureRecord;
    rec->tex = handle;
    rec->width = int(info.Width);
    rec->height = int(info.Height);
    rec->next = textures;
    textures = rec;
    return handle;
}

void TARN_Impl::Texture_Free(HTEXTURE tex) {
    if (!tex) return;
    // A render target's texture belongs to the target and goes with Target_Free.
    for (tarnRenderTarget* t = pTargets; t; t = t->next)
        if (t->tex == tex) return;

    // Walking a pointer to each link lets the head be unlinked like any other record. A texture
    // with no record (a created one) just skips to the handle removal.
    tarnTextureRecord** link = &textures;
    while (*link) {
        if ((*link)->tex == tex) {
            tarnTextureRecord* dead = *link;
            *link = dead->next;
            delete dead;
            break;
        }
        link = &(*link)->next;
    }
    IDirect3DTexture8* p = texHandles.Remove(tex);
    if (p) p->Release();
}

// With bOriginal it returns the size recorded at load, or 0 for textures never loaded by
// Texture_Load. Otherwise it returns the top level's surface size, which can differ from the
// image's when the device adjusts dimensions.
int TARN_Impl::_TexSize(HTEXTURE tex, bool bOriginal, bool bHeight) {
    if (bOriginal) {
        for (tarnTextureRecord* r = textures; r; r = r->next)
            if (r->tex == tex) return bHeight ? r->height : r->width;
        return 0;
    }
    IDirect3DTexture8* p = _Tex(tex);
    D3DSURFACE_DESC desc;
    if (p && SUCCEEDED(p->GetLevelDesc(0, &desc))) return int(bHeight ? desc.Height : desc.Width);
    return 0;
}

int TARN_Impl::Texture_GetWidth(HTEXTURE tex, bool bOriginal) { return _TexSize(tex, bOriginal, false); }

int TARN_Impl::Texture_GetHeight(HTEXTURE tex, bool bOriginal) { return _TexSize(tex, bOriginal, true); }

uint32_t* TARN_Impl::Texture_Lock(HTEXTURE tex, bool bReadOnly, int left, int top, int width, int height) {
    IDirect3DTexture8* p = _Tex(tex);
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT lr;
    RECT region, *prec;

    if (!p) return nullptr;
    if (FAILED(p->GetLevelDesc(0, &desc))) return nullptr;
    // Only 32-bit pixel formats can be handed out as uint32_t, so other formats return null
    // without posting an error.
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) return nullptr;

    // A zero width or height locks the whole top level. Otherwise, for example, on a 256x128
    // texture left 200 with width 100 reaches 300 > 256 and is refused. The 64-bit sums stop a
    // huge left plus width from wrapping to a small value.
    if (width && height) {
        // A region reaching outside the texture would hand out memory that
        // is not the texture's.
        if (left < 0 || top < 0 || width < 0 || height < 0 || int64_t(left) + width > int64_t(desc.Width) ||
            int64_t(top) + height > int64_t(desc.Height)) {
            _PostError("Can't lock texture");
            return nullptr;
        }
        region.left = left;
        region.top = top;
        region.right = left + width;
        region.bottom = top + height;
        prec = &region;
    } else {
        prec = nullptr;
    }

    if (FAILED(p->LockRect(0, &lr, prec, bReadOnly ? D3DLOCK_READONLY : 0))) {
        _PostError("Can't lock texture");
        return nullptr;
    }
    return (uint32_t*)lr.pBits;
}

// Unlocks level 0 of whatever the handle names; pair each successful Texture_Lock with one call.
void TARN_Impl::Texture_Unlock(HTEXTURE tex) {
    IDirect3DTexture8* p = _Tex(tex);
    if (p) p->UnlockRect(0);
}

// ---- Render targets ----

HTARGET TARN_Impl::Target_Create(int width, int height, bool zbuffer) {
    IDirect3DTexture8* pTex = nullptr;
    D3DSURFACE_DESC desc;

    // The record is made first, so every failure path below must delete it.
    tarnRenderTarget* pTarget = new tarnRenderTarget;
    pTarget->tex = 0;
    pTarget->zbuffer = zbuffer;
    pTarget->pDepth = nullptr;

    // Render-target usage requires the default pool and takes the back buffer's format.
    if (!pD3DDevice || FAILED(D3DXCreateTexture(pD3DDevice, width, height, 1, D3DUSAGE_RENDERTARGET,
                                                d3dpp->BackBufferFormat, D3DPOOL_DEFAULT, &pTex))) {
        _PostError("Can't create render target texture");
        delete pTarget;
        return 0;
    }

    // The size is read back from the texture so the depth buffer and the record match what was
    // actually created.
    pTex->GetLevelDesc(0, &desc);
    pTarget->width = int(desc.Width);
    pTarget->height = int(desc.Height);

    if (zbuffer) {
        if (FAILED(pD3DDevice->CreateDepthStencilSurface(pTarget->width, pTarget->height, D3DFMT_D16,
                                                         D3DMULTISAMPLE_NONE, &pTarget->pDepth))) {
            pTex->Release();
            _PostError("Can't create render target depth buffer");
            delete pTarget;
            return 0;
        }
    }

    // Handles are added only once every step has succeeded. Being on pTargets is what makes
    // Texture_Free refuse this texture.
    pTarget->tex = texHandles.Add(pTex);
    pTarget->next = pTargets;
    pTargets = pTarget;
    return targetHandles.Add(pTarget);
}

void TARN_Impl::Target_Free(HTARGET target) {
    tarnRenderTarget* t = targetHandles.Get(target);
    if (!t) return;
    // A handle whose target is no longer on the list is left untouched.
    tarnRenderTarget** link = &pTargets;
    while (*link && *link != t) link = &(*link)->next;
    if (!*link) return;
    *link = t->next;
    targetHandles.Remove(target);

    // Drawing must not go on into a freed target: what is batched for it is
    // drawn, then the screen takes over, also in the middle of a scene.
    if (pCurTarget == t) {
        _render_batch();
        pCurTarget = nullptr;
        if (pD3DDevice && pScreenSurf) {
            pD3DDevice->SetRenderTarget(pScreenSurf, pScreenDepth);
            pD3DDevice->SetRenderState(D3DRS_ZENABLE, bZBuffer ? D3DZB_TRUE : D3DZB_FALSE);
            _SetProjectionMatrix(nScreenWidth, nScreenHeight);
            pD3DDevice->SetTransform(D3DTS_PROJECTION, &matProj);
            bClipEmpty = false;
        }
    }

    // The target's texture is released here directly, past the refusal in Texture_Free.
    IDirect3DTexture8* p = texHandles.Remove(t->tex);
    if (p) p->Release();
    if (t->pDepth) t->pDepth->Release();
    delete t;
}

HTEXTURE TARN_Impl::Target_GetTexture(HTARGET target) {
    tarnRenderTarget* t = targetHandles.Get(target);
    // Returns 0 for an unknown handle. The texture handle stays the target's and dies with
    // Target_Free.
    return t ? t->tex : 0;
}

// ---- Snapshots ----

void TARN_Impl::System_Snapshot(const char* filename) {
    char path[MAX_PATH];
    if (!filename) {
        // The first number not yet taken, so gaps are filled and nothing is
        // overwritten.
        for (int n = 0; n < 1000000; n++) {
            char name[32];
            // %03d pads to at least three digits, so shot999.bmp is followed by shot1000.bmp.
            std::snprintf(name, sizeof(name), "shot%03d.bmp", n);
            const char* candidate = Resource_MakePath(name);
            // An empty path from Resource_MakePath abandons the snapshot altogether.
            if (!candidate[0]) return;
            // A name counts as free when its file attributes cannot be read.
            if (GetFileAttributesA(candidate) == INVALID_FILE_ATTRIBUTES) {
                std::strcpy(path, candidate);
                filename = path;
                break;
            }
        }
        // With every number up to 999999 taken, nothing is saved.
        if (!filename) return;
    }

    if (pD3DDevice) {
        IDirect3DSurface8* pSurf = nullptr;
        // The back buffer is saved as BMP, and the reference GetBackBuffer returned is released
        // afterwards.
        if (SUCCEEDED(pD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pSurf)) && pSurf) {
            D3DXSaveSurfaceToFileA(filename, D3DXIFF_BMP, pSurf, nullptr, nullptr);
            pSurf->Release();
        }
    }
}
