// Drawing through the Direct3D 8 device: start-up and release, device resets,
// scenes, the primitive batch, blend modes, clipping and the view transform.
#include <cstring>

#include "engine2d/TARN_Impl.h"

// Indexed by the rank from _format_id, so the order of these names must follow those ranks.
static const char* const szFormats[] = {"UNKNOWN", "R5G6B5", "X1R5G5B5", "A1R5G5B5", "X8R8G8B8", "A8R8G8B8"};

// Ranks the five back-buffer formats from 1 to 5, with 0 for any other. The rank serves three
// purposes: it indexes szFormats, it orders preference in the full-screen mode search (higher
// wins), and ranks below 4 mark a 16-bit format.
int TARN_Impl::_format_id(D3DFORMAT fmt) {
    switch (fmt) {
        case D3DFMT_R5G6B5: return 1;
        case D3DFMT_X1R5G5B5: return 2;
        case D3DFMT_A1R5G5B5: return 3;
        case D3DFMT_X8R8G8B8: return 4;
        case D3DFMT_A8R8G8B8: return 5;
        default: return 0;
    }
}

// Creates the Direct3D interface and logs the adapter. It requires two texture stages, fills one
// present-parameter set for windowed use and one for full screen, and creates the device with the
// set chosen by bWindowed. _init_lost then makes every default-pool resource and render state. A
// false return leaves whatever was already created for _GfxDone to release.
bool TARN_Impl::_GfxInit() {
    D3DADAPTER_IDENTIFIER8 AdID;
    D3DDISPLAYMODE Mode;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DCAPS8 caps;

    pD3D = Direct3DCreate8(120);
    if (!pD3D) {
        _PostError("Can't create D3D interface");
        return false;
    }

    std::memset(&AdID, 0, sizeof(AdID));
    pD3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, D3DENUM_NO_WHQL_LEVEL, &AdID);
    System_Log("D3D Driver: %s", AdID.Driver);
    System_Log("Description: %s", AdID.Description);
    System_Log("Version: %d.%d.%d.%d", HIWORD(AdID.DriverVersion.u.HighPart),
               LOWORD(AdID.DriverVersion.u.HighPart), HIWORD(AdID.DriverVersion.u.LowPart),
               LOWORD(AdID.DriverVersion.u.LowPart));

    std::memset(&caps, 0, sizeof(caps));
    pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    System_Log("MaxSimultaneousTextures: %d", int(caps.MaxSimultaneousTextures));
    // Stage 1 carries the quads' mask texture (tex2) in the same pass as stage 0, so at least two
    // stages are needed.
    if (caps.MaxSimultaneousTextures < 2) {
        _PostError("Single pass multitexturing not supported");
        return false;
    }

    std::memset(&Mode, 0, sizeof(Mode));
    // The windowed back buffer takes the desktop's format. Failing to read that format therefore
    // ends start-up only in windowed mode; full screen goes on with a format it enumerates itself.
    if (FAILED(pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &Mode)) || Mode.Format == D3DFMT_UNKNOWN) {
        _PostError("Can't determine desktop video mode");
        if (bWindowed) return false;
    }

    std::memset(&d3dppW, 0, sizeof(d3dppW));
    d3dppW.BackBufferWidth = nScreenWidth;
    d3dppW.BackBufferHeight = nScreenHeight;
    d3dppW.BackBufferFormat = Mode.Format;
    d3dppW.BackBufferCount = 1;
    d3dppW.MultiSampleType = D3DMULTISAMPLE_NONE;
    d3dppW.hDeviceWindow = hwnd;
    d3dppW.Windowed = TRUE;
    // Vsync chooses the copy swap that waits for the vertical retrace; otherwise the copy swap
    // shows frames at once.
    d3dppW.SwapEffect = nFPSState == TARNFPS_VSYNC ? D3DSWAPEFFECT_COPY_VSYNC : D3DSWAPEFFECT_COPY;
    d3dppW.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    if (bZBuffer) {
        d3dppW.EnableAutoDepthStencil = TRUE;
        d3dppW.AutoDepthStencilFormat = D3DFMT_D16;
    }

    // The best full-screen format at exactly the screen size.
    UINT nModes = pD3D->GetAdapterModeCount(D3DADAPTER_DEFAULT);
    // Mode is reused here, which overwrites the desktop mode; d3dppW has already copied its
    // format. Only modes of exactly the screen size count, and the highest rank wins. For example,
    // at 800x600 with R5G6B5 and X8R8G8B8 on offer, a 32-bit request takes X8R8G8B8. A 16-bit
    // request skips ranks above 3 and so would prefer A1R5G5B5 over R5G6B5.
    for (UINT i = 0; i < nModes; i++) {
        if (FAILED(pD3D->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &Mode))) continue;
        if (int(Mode.Width) != nScreenWidth || int(Mode.Height) != nScreenHeight) continue;
        if (nScreenBPP == 16 && _format_id(Mode.Format) > _format_id(D3DFMT_A1R5G5B5)) continue;
        if (_format_id(Mode.Format) > _format_id(Format)) Format = Mode.Format;
    }
    // Without a matching mode, only a full-screen start fails; a windowed start goes on.
    if (Format == D3DFMT_UNKNOWN) {
        _PostError("Can't find appropriate full screen video mode");
        if (!bWindowed) return false;
    }

    std::memset(&d3dppFS, 0, sizeof(d3dppFS));
    d3dppFS.BackBufferWidth = nScreenWidth;
    d3dppFS.BackBufferHeight = nScreenHeight;
    d3dppFS.BackBufferFormat = Format;
    d3dppFS.BackBufferCount = 1;
    d3dppFS.MultiSampleType = D3DMULTISAMPLE_NONE;
    d3dppFS.hDeviceWindow = hwnd;
    d3dppFS.Windowed = FALSE;
    d3dppFS.SwapEffect = D3DSWAPEFFECT_FLIP;
    d3dppFS.Flags = 0;
    d3dppFS.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
    d3dppFS.FullScreen_PresentationInterval =
        nFPSState == TARNFPS_VSYNC ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    if (bZBuffer) {
        d3dppFS.EnableAutoDepthStencil = TRUE;
        d3dppFS.AutoDepthStencilFormat = D3DFMT_D16;
    }

    // Reset later reuses this pointer. When windowed, Gfx_BeginScene writes a changed desktop
    // format into d3dppW before resetting.
    d3dpp = bWindowed ? &d3dppW : &d3dppFS;
    // Ranks 1 to 3 are 16-bit formats and ranks 4 and 5 are 32-bit, so nScreenBPP now matches the
    // back buffer actually used, not the size that was requested.
    nScreenBPP = _format_id(d3dpp->BackBufferFormat) < 4 ? 16 : 32;

    if (FAILED(pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd,
                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING, d3dpp, &pD3DDevice))) {
        pD3DDevice = nullptr;
        _PostError("Can't create D3D device");
        return false;
    }

    _AdjustWindow();
    System_Log("Mode: %d x %d x %s\n", nScreenWidth, nScreenHeight, szFormats[_format_id(Format)]);

    // A null VertArray means no scene is open. Drawing calls return at once until Gfx_BeginScene
    // locks the vertex buffer.
    VertArray = nullptr;
    textures = nullptr;
    // Both matrices must exist before _init_lost, which sends them to the device.
    _SetProjectionMatrix(nScreenWidth, nScreenHeight);
    D3DXMatrixIdentity(&matView);

    // Everything _init_lost creates is in the default pool, which a device reset discards. For
    // that reason it runs here and again after every Reset.
    if (!_init_lost()) return false;

    // No scene is open yet, so the flush inside Gfx_Clear does nothing and only the clear happens.
    Gfx_Clear(0);
    return true;
}

// Builds a projection in which pixel coordinates run down the screen. Y is flipped, every point
// moves half a pixel left and up, and an off-center ortho maps 0..width and 0..height to clip
// space. Tracing it, (0,0) lands at (-1-1/w, 1+1/h), the top-left, and (w,h) at (1-1/w, -1+1/h).
void TARN_Impl::_SetProjectionMatrix(int width, int height) {
    D3DXMATRIX tmp;
    D3DXMatrixScaling(&matProj, 1.0f, -1.0f, 1.0f);
    D3DXMatrixTranslation(&tmp, -0.5f, float(height) + 0.5f, 0.0f);
    D3DXMatrixMultiply(&matProj, &matProj, &tmp);
    D3DXMatrixOrthoOffCenterLH(&tmp, 0, float(width), 0, float(height), 0.0f, 1.0f);
    D3DXMatrixMultiply(&matProj, &matProj, &tmp);
}

// Takes references to the screen colour and depth surfaces, which _GfxRestore and _GfxDone
// release. It recreates each render target's texture and depth surface, then the shared vertex and
// index buffers and the default render and stage states. Finally it resets the batch bookkeeping
// so that the first draw call applies its own mode and textures.
bool TARN_Impl::_init_lost() {
    pD3DDevice->GetRenderTarget(&pScreenSurf);
    pD3DDevice->GetDepthStencilSurface(&pScreenDepth);

    // A render target whose texture cannot be made gets a null handle entry. Gfx_BeginScene on
    // that target then fails with "Can't set render target" rather than drawing.
    for (tarnRenderTarget* t = pTargets; t; t = t->next) {
        IDirect3DTexture8* ptex = nullptr;
        if (FAILED(D3DXCreateTexture(pD3DDevice, t->width, t->height, 1, D3DUSAGE_RENDERTARGET,
                                     d3dpp->BackBufferFormat, D3DPOOL_DEFAULT, &ptex)))
            ptex = nullptr;
        texHandles.Set(t->tex, ptex);
        if (t->zbuffer &&
            FAILED(pD3DDevice->CreateDepthStencilSurface(t->width, t->height, D3DFMT_D16,
                                                         D3DMULTISAMPLE_NONE, &t->pDepth)))
            t->pDepth = nullptr;
    }

    // If either buffer cannot be made, both are released and false is returned. Because pVB or pIB
    // is then null, Gfx_BeginScene tries the whole restore again on its next call.
    if (FAILED(pD3DDevice->CreateVertexBuffer(VERTEX_BUFFER_SIZE * sizeof(tarnVertex), D3DUSAGE_WRITEONLY,
                                              D3DFVF_TARNVERTEX, D3DPOOL_DEFAULT, &pVB))) {
        pVB = nullptr;
        _PostError("Can't create D3D vertex buffer");
        _ReleaseBuffers();
        return false;
    }
    pD3DDevice->SetVertexShader(D3DFVF_TARNVERTEX);
    pD3DDevice->SetStreamSource(0, pVB, sizeof(tarnVertex));

    // Holds six indices for every four vertices, which is two triangles per quad.
    if (FAILED(pD3DDevice->CreateIndexBuffer(VERTEX_BUFFER_SIZE * 6 / 4 * sizeof(WORD), D3DUSAGE_WRITEONLY,
                                             D3DFMT_INDEX16, D3DPOOL_DEFAULT, &pIB))) {
        pIB = nullptr;
        _PostError("Can't create D3D index buffer");
        _ReleaseBuffers();
        return false;
    }

    WORD* pIndices;
    if (FAILED(pIB->Lock(0, 0, (BYTE**)&pIndices, 0))) {
        _PostError("Can't lock D3D index buffer");
        _ReleaseBuffers();
        return false;
    }
    WORD n = 0;
    // Quad k owns vertices 4k to 4k+3 and draws triangles (4k, 4k+1, 4k+2) and (4k+2, 4k+3, 4k).
    // The second quad, for instance, gets 4,5,6,6,7,4. The indices are 16-bit, so the vertex count
    // has to fit in a WORD.
    for (int i = 0; i < VERTEX_BUFFER_SIZE / 4; i++) {
        *pIndices++ = n;
        *pIndices++ = n + 1;
        *pIndices++ = n + 2;
        *pIndices++ = n + 2;
        *pIndices++ = n + 3;
        *pIndices++ = n;
        n += 4;
    }
    pIB->Unlock();
    pD3DDevice->SetIndices(pIB, 0);

    // The projection flips Y, which reverses winding, so culling is off. Vertices carry their own
    // colour, so lighting is off.
    pD3DDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    pD3DDevice->SetRenderState(D3DRS_LIGHTING, FALSE);

    // The default blend mixes source over destination by source alpha.
    pD3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pD3DDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pD3DDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    // Only pixels with alpha of at least 1 pass. Fully transparent pixels are dropped, so they
    // write neither colour nor depth.
    pD3DDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    pD3DDevice->SetRenderState(D3DRS_ALPHAREF, 0x01);
    pD3DDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);

    // Stage 0 multiplies the texture by the vertex colour, for both colour and alpha.
    pD3DDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    pD3DDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pD3DDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    pD3DDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    pD3DDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    pD3DDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    pD3DDevice->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    DWORD filter = bTextureFilter ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    pD3DDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    pD3DDevice->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
    DWORD address = bTextureClamp ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
    pD3DDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, address);
    pD3DDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, address);

    // Stage 1's two coordinates go through the D3DTS_TEXTURE1 matrix that _SetTexture1Matrix sets,
    // and they are clamped so that the mask does not tile.
    pD3DDevice->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    pD3DDevice->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    pD3DDevice->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    pD3DDevice->SetTextureStageState(1, D3DTSS_BORDERCOLOR, 0);

    // The batch starts empty. CurBlendMode of -1 matches no mode, so the first draw call always
    // goes through _SetBlendMode.
    nPrim = 0;
    CurPrimType = TARNPRIM_QUADS;
    CurBlendMode = -1;  // no mode applied yet: the first one is applied in full
    CurTexture = 0;
    CurTexture2 = 0;
    pD3DDevice->SetTexture(0, nullptr);
    pD3DDevice->SetTexture(1, nullptr);
    // The device lost its texture transform, so the next mask quad must upload its matrix even if
    // it equals matTex1.
    bTex1MatrixSet = false;
    bClipEmpty = false;

    pD3DDevice->SetTransform(D3DTS_VIEW, &matView);
    pD3DDevice->SetTransform(D3DTS_PROJECTION, &matProj);
    return true;
}

// Unbinds and releases the index and vertex buffers; a scene's lock ends.
void TARN_Impl::_ReleaseBuffers() {
    // The vertex buffer may still be locked by an open scene. It is unlocked and VertArray cleared
    // before release, which ends the scene's drawing.
    if (pIB) {
        pD3DDevice->SetIndices(nullptr, 0);
        pIB->Release();
        pIB = nullptr;
    }
    if (pVB) {
        if (VertArray) {
            pVB->Unlock();
            VertArray = nullptr;
        }
        pD3DDevice->SetStreamSource(0, nullptr, sizeof(tarnVertex));
        pVB->Release();
        pVB = nullptr;
    }
}

// Releases everything in the default pool, as Reset requires, then resets the device and rebuilds
// through _init_lost. Finally it runs procGfxRestoreFunc, whose result becomes this call's result.
bool TARN_Impl::_GfxRestore() {
    if (!pD3DDevice) return false;

    if (pScreenSurf) pScreenSurf->Release();
    pScreenSurf = nullptr;
    if (pScreenDepth) pScreenDepth->Release();
    pScreenDepth = nullptr;

    for (tarnRenderTarget* t = pTargets; t; t = t->next) {
        IDirect3DTexture8* ptex = texHandles.Get(t->tex);
        if (ptex) ptex->Release();
        // The handle is kept but points to nothing until _init_lost makes a new texture for it.
        texHandles.Set(t->tex, nullptr);
        if (t->pDepth) t->pDepth->Release();
        t->pDepth = nullptr;
    }
    // The reset puts the device back on the screen, with a viewport over all
    // of it: the projection follows, whatever target or clip was in force.
    pCurTarget = nullptr;
    _SetProjectionMatrix(nScreenWidth, nScreenHeight);

    _ReleaseBuffers();

    // Reset's own result is not checked; _init_lost then fails if the device is unusable.
    pD3DDevice->Reset(d3dpp);

    if (!_init_lost()) return false;

    if (procGfxRestoreFunc) return procGfxRestoreFunc();
    return true;
}

// The loop ends only when textures becomes null, so each Texture_Free call must take the head off
// the list.
void TARN_Impl::_GfxDone() {
    while (textures) Texture_Free(textures->tex);

    if (pScreenSurf) pScreenSurf->Release();
    pScreenSurf = nullptr;
    if (pScreenDepth) pScreenDepth->Release();
    pScreenDepth = nullptr;

    // Each render target gives up its texture handle, its texture and its depth surface before it
    // is deleted.
    while (pTargets) {
        tarnRenderTarget* next = pTargets->next;
        IDirect3DTexture8* ptex = texHandles.Remove(pTargets->tex);
        if (ptex) ptex->Release();
        if (pTargets->pDepth) pTargets->pDepth->Release();
        delete pTargets;
        pTargets = next;
    }
    targetHandles.Clear();
    pCurTarget = nullptr;

    // The buffers must go before the device that made them, and the device before the interface.
    _ReleaseBuffers();
    if (pD3DDevice) {
        pD3DDevice->Release();
        pD3DDevice = nullptr;
    }
    if (pD3D) {
        pD3D->Release();
        pD3D = nullptr;
    }
    d3dpp = nullptr;
}

// ---- Scenes ----

bool TARN_Impl::Gfx_BeginScene(HTARGET targ) {
    // Returns false, so the caller skips the frame, while the device is lost. Once the device can
    // be reset it is restored, and in windowed mode the desktop format is read again first so that
    // Reset uses it.
    if (!pD3DDevice) return false;

    HRESULT hr = pD3DDevice->TestCooperativeLevel();
    if (hr == D3DERR_DEVICELOST) return false;
    if (hr == D3DERR_DEVICENOTRESET) {
        if (bWindowed) {
            D3DDISPLAYMODE Mode;
            if (FAILED(pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &Mode)) ||
                Mode.Format == D3DFMT_UNKNOWN) {
                _PostError("Can't determine desktop video mode");
                return false;
            }
            d3dppW.BackBufferFormat = Mode.Format;
            nScreenBPP = _format_id(Mode.Format) < 4 ? 16 : 32;
        }
        if (!_GfxRestore()) return false;
    } else if (!pVB || !pIB) {
        // The last restore could not make the buffers: it is tried again, and
        // until it succeeds there is nothing to draw with.
        if (!_GfxRestore()) return false;
    }

    // A scene is already open when the vertex buffer is still locked from an earlier call.
    if (VertArray) {
        _PostError("Gfx_BeginScene: Scene is already being rendered");
        return false;
    }

    // When the handle maps to no target, the screen's own surfaces are used.
    tarnRenderTarget* target = targetHandles.Get(targ);
    if (target != pCurTarget) {
        IDirect3DSurface8* pSurf = nullptr;
        IDirect3DSurface8* pDepth = nullptr;
        if (target) {
            IDirect3DTexture8* ptex = texHandles.Get(target->tex);
            // GetSurfaceLevel adds a reference, which the code drops on failure or right after
            // SetRenderTarget. The screen surfaces are not released here because pScreenSurf and
            // pScreenDepth keep theirs.
            if (ptex) ptex->GetSurfaceLevel(0, &pSurf);
            pDepth = target->pDepth;
        } else {
            pSurf = pScreenSurf;
            pDepth = pScreenDepth;
        }
        if (!pSurf || FAILED(pD3DDevice->SetRenderTarget(pSurf, pDepth))) {
            if (target && pSurf) pSurf->Release();
            _PostError("Gfx_BeginScene: Can't set render target");
            return false;
        }
        if (target) {
            pSurf->Release();
            // Depth testing follows whether the new target has a depth surface.
            pD3DDevice->SetRenderState(D3DRS_ZENABLE, target->pDepth ? D3DZB_TRUE : D3DZB_FALSE);
            _SetProjectionMatrix(target->width, target->height);
        } else {
            pD3DDevice->SetRenderState(D3DRS_ZENABLE, bZBuffer ? D3DZB_TRUE : D3DZB_FALSE);
            _SetProjectionMatrix(nScreenWidth, nScreenHeight);
        }
        pD3DDevice->SetTransform(D3DTS_PROJECTION, &matProj);
        // Changing targets also drops any Gfx_SetTransform view, so each target starts unmoved.
        D3DXMatrixIdentity(&matView);
        pD3DDevice->SetTransform(D3DTS_VIEW, &matView);
        // A new render target comes with a viewport over all of it.
        bClipEmpty = false;
        pCurTarget = target;
    }

    pD3DDevice->BeginScene();
    // Locking the whole buffer opens the scene. A failed lock returns false and leaves VertArray
    // null, so drawing calls do nothing.
    if (FAILED(pVB->Lock(0, 0, (BYTE**)&VertArray, 0))) VertArray = nullptr;
    return VertArray != nullptr;
}

void TARN_Impl::Gfx_EndScene() {
    if (!pD3DDevice) return;
    // Passing true leaves the vertex buffer unlocked and VertArray null, which closes the scene
    // for Gfx_BeginScene.
    _render_batch(true);
    pD3DDevice->EndScene();
    if (pScreenSurf) {
        D3DLOCKED_RECT rect;
        if (SUCCEEDED(pScreenSurf->LockRect(&rect, nullptr, D3DLOCK_READONLY))) pScreenSurf->UnlockRect();
    }
    // Only the screen is presented; a scene drawn into a render target just stays in its texture.
    if (!pCurTarget) pD3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
}

void TARN_Impl::Gfx_Clear(uint32_t color) {
    if (!pD3DDevice) return;
    // Whatever is batched belongs under the clear.
    _render_batch();

    // Depth is cleared only when the current target has a depth buffer: its own surface, or
    // bZBuffer for the screen.
    bool depth = pCurTarget ? pCurTarget->pDepth != nullptr : bZBuffer;
    DWORD flags = D3DCLEAR_TARGET | (depth ? D3DCLEAR_ZBUFFER : 0);

    // The clear covers the whole target whatever the clip rectangle is.
    D3DVIEWPORT8 saved, full;
    // The clip viewport is saved and restored around the full-size clear, so the clip set by
    // Gfx_SetClipping stays in force afterwards.
    pD3DDevice->GetViewport(&saved);
    full.X = 0;
    full.Y = 0;
    if (pCurTarget) {
        full.Width = pCurTarget->width;
        full.Height = pCurTarget->height;
    } else {
        full.Width = nScreenWidth;
        full.Height = nScreenHeight;
    }
    full.MinZ = 0.0f;
    full.MaxZ = 1.0f;
    pD3DDevice->SetViewport(&full);
    pD3DDevice->Clear(0, nullptr, flags, color, 1.0f, 0);
    pD3DDevice->SetViewport(&saved);
}

// ---- Batching ----

void TARN_Impl::_render_batch(bool bEndScene) {
    // Outside a scene this does nothing. The buffer is unlocked to draw the nPrim batched
    // primitives, then locked again unless the scene is ending.
    if (!VertArray) return;
    pVB->Unlock();
    if (nPrim) {
        switch (CurPrimType) {
            case TARNPRIM_QUADS:
                // Three quads, for example, draw 12 vertices (nPrim<<2) as 6 triangles (nPrim<<1)
                // through the prebuilt index buffer.
                pD3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, nPrim << 2, 0, nPrim << 1);
                break;
            case TARNPRIM_TRIPLES:
                pD3DDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, nPrim);
                break;
            case TARNPRIM_LINES:
                pD3DDevice->DrawPrimitive(D3DPT_LINELIST, 0, nPrim);
                break;
        }
        nPrim = 0;
    }
    // If the relock fails, VertArray becomes null and every later draw call in this scene returns
    // early. The callers that flush mid-draw check VertArray afterwards.
    if (bEndScene)
        VertArray = nullptr;
    else if (FAILED(pVB->Lock(0, 0, (BYTE**)&VertArray, 0)))
        VertArray = nullptr;
}

// Sets blend, depth-write and stage states for a mode. An explicit mode sets its own factors and
// plain states. Any other mode changes only the states whose bits differ from CurBlendMode, unless
// all of them must be set.
void TARN_Impl::_SetBlendMode(int blend) {
    // Nothing applied yet, or the last mode chose its factors explicitly: the
    // derived states cannot be trusted, so every one of them is applied.
    bool all = CurBlendMode == -1 || (CurBlendMode & TARN_BLEND_EXPLICIT);

    // The first factor bit found in this order wins. With no source bit the factors stay source
    // alpha, and with no destination bit they stay inverse source alpha.
    if (blend & TARN_BLEND_EXPLICIT) {
        DWORD src = D3DBLEND_SRCALPHA;
        if (blend & TARN_BLEND_SRC_ZERO) src = D3DBLEND_ZERO;
        else if (blend & TARN_BLEND_SRC_ONE) src = D3DBLEND_ONE;
        else if (blend & TARN_BLEND_SRC_SRCCOLOR) src = D3DBLEND_SRCCOLOR;
        else if (blend & TARN_BLEND_SRC_INVSRCCOLOR) src = D3DBLEND_INVSRCCOLOR;
        else if (blend & TARN_BLEND_SRC_INVSRCALPHA) src = D3DBLEND_INVSRCALPHA;
        else if (blend & TARN_BLEND_SRC_DESTALPHA) src = D3DBLEND_DESTALPHA;
        else if (blend & TARN_BLEND_SRC_INVDESTALPHA) src = D3DBLEND_INVDESTALPHA;
        else if (blend & TARN_BLEND_SRC_DESTCOLOR) src = D3DBLEND_DESTCOLOR;
        else if (blend & TARN_BLEND_SRC_INVDESTCOLOR) src = D3DBLEND_INVDESTCOLOR;

        DWORD dst = D3DBLEND_INVSRCALPHA;
        if (blend & TARN_BLEND_DST_ZERO) dst = D3DBLEND_ZERO;
        else if (blend & TARN_BLEND_DST_ONE) dst = D3DBLEND_ONE;
        else if (blend & TARN_BLEND_DST_SRCCOLOR) dst = D3DBLEND_SRCCOLOR;
        else if (blend & TARN_BLEND_DST_INVSRCCOLOR) dst = D3DBLEND_INVSRCCOLOR;
        else if (blend & TARN_BLEND_DST_SRCALPHA) dst = D3DBLEND_SRCALPHA;
        else if (blend & TARN_BLEND_DST_DESTALPHA) dst = D3DBLEND_DESTALPHA;
        else if (blend & TARN_BLEND_DST_INVDESTALPHA) dst = D3DBLEND_INVDESTALPHA;
        else if (blend & TARN_BLEND_DST_DESTCOLOR) dst = D3DBLEND_DESTCOLOR;
        else if (blend & TARN_BLEND_DST_INVDESTCOLOR) dst = D3DBLEND_INVDESTCOLOR;

        pD3DDevice->SetRenderState(D3DRS_SRCBLEND, src);
        pD3DDevice->SetRenderState(D3DRS_DESTBLEND, dst);
        // The colour-add and depth-write bits mean nothing here: the stage
        // and depth states are their plain values, not whatever the previous
        // mode left, so a mode draws the same whatever came before it.
        pD3DDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        pD3DDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    } else {
        pD3DDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        // The source factor is always source alpha here. An explicit mode may have changed it, so
        // it is set every time.
        if (all || (blend & TARN_BLEND_ALPHABLEND) != (CurBlendMode & TARN_BLEND_ALPHABLEND))
            pD3DDevice->SetRenderState(D3DRS_DESTBLEND, (blend & TARN_BLEND_ALPHABLEND)
                                                            ? D3DBLEND_INVSRCALPHA
                                                            : D3DBLEND_ONE);
        // Going, for example, from ALPHABLEND|ZWRITE to ALPHABLEND alone changes only the
        // depth-write state.
        if (all || (blend & TARN_BLEND_ZWRITE) != (CurBlendMode & TARN_BLEND_ZWRITE))
            pD3DDevice->SetRenderState(D3DRS_ZWRITEENABLE, (blend & TARN_BLEND_ZWRITE) ? TRUE : FALSE);
        if (all || (blend & TARN_BLEND_COLORADD) != (CurBlendMode & TARN_BLEND_COLORADD)) {
            pD3DDevice->SetTextureStageState(0, D3DTSS_COLOROP, (blend & TARN_BLEND_COLORADD)
                                                                    ? D3DTOP_ADD
                                                                    : D3DTOP_MODULATE);
        }
    }
    // The mask stage multiplies colour and alpha by its texture in every mode,
    // the first one after the device was made or reset included.
    pD3DDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    pD3DDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pD3DDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    pD3DDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    pD3DDevice->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    pD3DDevice->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    // Recorded after all states are set, so the next call compares against this mode.
    CurBlendMode = blend;
}

// Compares the matrices byte by byte, so any difference (even one only in the bits of equal
// floats) counts as a change and causes a flush.
void TARN_Impl::_SetTexture1Matrix(const D3DXMATRIX& m) {
    if (bTex1MatrixSet && !std::memcmp(&m, &matTex1, sizeof(m))) return;
    // Quads already batched were placed for the matrix in force: draw them first.
    _render_batch();
    matTex1 = m;
    bTex1MatrixSet = true;
    pD3DDevice->SetTransform(D3DTS_TEXTURE1, &matTex1);
}

void TARN_Impl::Gfx_RenderQuad(const tarnQuad* quad) {
    if (!VertArray || !quad || bClipEmpty) return;

    // Each prim type constant is also its vertex count, as the memcpy below shows. A batch holds
    // VERTEX_BUFFER_SIZE / 4 quads, and a full batch or any change of texture, mask or mode
    // flushes it first.
    if (CurPrimType != TARNPRIM_QUADS || nPrim >= VERTEX_BUFFER_SIZE / TARNPRIM_QUADS ||
        CurTexture != quad->tex || CurTexture2 != quad->tex2 || CurBlendMode != quad->blend) {
        _render_batch();
        CurPrimType = TARNPRIM_QUADS;
        if (CurBlendMode != quad->blend) _SetBlendMode(quad->blend);
        if (quad->tex != CurTexture) {
            pD3DDevice->SetTexture(0, _Tex(quad->tex));
            CurTexture = quad->tex;
        }
        if (quad->tex2 != CurTexture2) {
            pD3DDevice->SetTexture(1, _Tex(quad->tex2));
            CurTexture2 = quad->tex2;
        }
    }

    // a and b are the quad's size in texels of tex, and c and d its size in texels of tex2. For
    // example, tex 256 wide with u from 0 to 0.5 gives a = 128, and a 64-wide mask with u2 from 0
    // to 1 gives c = 64. That yields an X scale of 2 before tex2ScaleX divides it.
    if (quad->tex2) {
        // Scale the mask's coordinates so one mask pixel covers one drawn
        // pixel, then move it by the quad's offset.
        float W1 = float(Texture_GetWidth(quad->tex)), H1 = float(Texture_GetHeight(quad->tex));
        float W2 = float(Texture_GetWidth(quad->tex2)), H2 = float(Texture_GetHeight(quad->tex2));
        float a = W1 * (quad->v[1].tx - quad->v[0].tx);
        float b = H1 * (quad->v[2].ty - quad->v[1].ty);
        float c = W2 * (quad->v[1].tx2 - quad->v[0].tx2);
        float d = H2 * (quad->v[2].ty2 - quad->v[1].ty2);
        D3DXMATRIX m;
        D3DXMatrixScaling(&m, (a / c) / quad->tex2ScaleX, (b / d) / quad->tex2ScaleY, 1.0f);
        m._31 = -quad->tex2OffsetX;
        m._32 = -quad->tex2OffsetY;
        _SetTexture1Matrix(m);
        // The flush inside _SetTexture1Matrix may have failed to relock, which leaves nowhere to
        // put the quad.
        if (!VertArray) return;
    }

    std::memcpy(&VertArray[nPrim * TARNPRIM_QUADS], quad->v, sizeof(tarnVertex) * TARNPRIM_QUADS);
    nPrim++;
}

void TARN_Impl::Gfx_RenderTriple(const tarnTriple* triple) {
    if (!VertArray || !triple || bClipEmpty) return;

    // A triangle carries no mask, so stage 1 is unbound whenever this batch starts.
    if (CurPrimType != TARNPRIM_TRIPLES || nPrim >= VERTEX_BUFFER_SIZE / TARNPRIM_TRIPLES ||
        CurTexture != triple->tex || CurBlendMode != triple->blend) {
        _render_batch();
        CurPrimType = TARNPRIM_TRIPLES;
        if (CurBlendMode != triple->blend) _SetBlendMode(triple->blend);
        if (triple->tex != CurTexture) {
            pD3DDevice->SetTexture(0, _Tex(triple->tex));
            CurTexture = triple->tex;
        }
        pD3DDevice->SetTexture(1, nullptr);
        CurTexture2 = 0;
    }

    std::memcpy(&VertArray[nPrim * TARNPRIM_TRIPLES], triple->v, sizeof(tarnVertex) * TARNPRIM_TRIPLES);
    nPrim++;
}

void TARN_Impl::Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color, float z) {
    if (!VertArray || bClipEmpty) return;

    // Lines always draw untextured with TARN_BLEND_DEFAULT. A batch that left either texture bound
    // or another mode set is flushed and switched first.
    if (CurPrimType != TARNPRIM_LINES || nPrim >= VERTEX_BUFFER_SIZE / TARNPRIM_LINES || CurTexture ||
        CurTexture2 || CurBlendMode != TARN_BLEND_DEFAULT) {
        _render_batch();
        CurPrimType = TARNPRIM_LINES;
        if (CurBlendMode != TARN_BLEND_DEFAULT) _SetBlendMode(TARN_BLEND_DEFAULT);
        if (CurTexture) {
            pD3DDevice->SetTexture(0, nullptr);
            CurTexture = 0;
        }
        if (CurTexture2) {
            pD3DDevice->SetTexture(1, nullptr);
            CurTexture2 = 0;
        }
    }

    tarnVertex* v = &VertArray[nPrim * TARNPRIM_LINES];
    // Zeroing clears the texture coordinates and any other field, leaving only position, depth and
    // colour set.
    std::memset(v, 0, sizeof(tarnVertex) * 2);
    v[0].x = x1;
    v[0].y = y1;
    v[1].x = x2;
    v[1].y = y2;
    v[0].z = v[1].z = z;
    v[0].col = v[1].col = color;
    nPrim++;
}

// Hands the caller the locked vertex array to fill directly, after flushing and applying the type,
// textures and mode. The count written is then passed to Gfx_FinishBatch. max_prim receives the
// batch capacity, such as VERTEX_BUFFER_SIZE / 2 for lines.
tarnVertex* TARN_Impl::Gfx_StartBatch(int prim_type, HTEXTURE tex, HTEXTURE tex2, int blend, int* max_prim) {
    if (!VertArray) return nullptr;
    if (prim_type != TARNPRIM_LINES && prim_type != TARNPRIM_TRIPLES && prim_type != TARNPRIM_QUADS)
        return nullptr;

    _render_batch();
    // The flush may have failed to relock, leaving no array to give out.
    if (!VertArray) return nullptr;
    CurPrimType = prim_type;
    if (CurBlendMode != blend) _SetBlendMode(blend);
    if (tex != CurTexture) {
        pD3DDevice->SetTexture(0, _Tex(tex));
        CurTexture = tex;
    }
    // The second texture is compared on its own.
    if (tex2 != CurTexture2) {
        pD3DDevice->SetTexture(1, _Tex(tex2));
        CurTexture2 = tex2;
    }
    if (max_prim) *max_prim = VERTEX_BUFFER_SIZE / prim_type;
    return VertArray;
}

void TARN_Impl::Gfx_FinishBatch(int nprim) {
    // Only inside a scene; never more than the buffer holds; nothing while
    // clipped away.
    if (!VertArray) return;
    // A zero prim type would divide by zero, so quads' size is assumed. As an example, asking for
    // 5000 lines when the buffer holds 4000 vertices records 2000.
    int limit = VERTEX_BUFFER_SIZE / (CurPrimType ? CurPrimType : TARNPRIM_QUADS);
    if (nprim < 0 || bClipEmpty) nprim = 0;
    if (nprim > limit) nprim = limit;
    nPrim = nprim;
}

// ---- Clipping and transform ----

void TARN_Impl::Gfx_SetClipping(int x, int y, int w, int h) {
    // Sets a viewport clipped to the current target, then a projection that keeps pixel
    // coordinates unchanged inside it. A zero width means the whole target.
    if (!pD3DDevice) return;
    D3DVIEWPORT8 vp;
    int scr_width, scr_height;

    if (!pCurTarget) {
        scr_width = pTarn->nScreenWidth;
        scr_height = pTarn->nScreenHeight;
    } else {
        // Inside a render target the bounds come from its texture's size.
        scr_width = Texture_GetWidth(pCurTarget->tex);
        scr_height = Texture_GetHeight(pCurTarget->tex);
    }

    if (!w) {
        vp.X = 0;
        vp.Y = 0;
        vp.Width = scr_width;
        vp.Height = scr_height;
    } else {
        // In 64 bits: the caller's numbers may be anything.
        int64_t cx = x, cy = y, cw = w, ch = h;
        // A rectangle is cut to the target. For example, x = -10 with w = 50 becomes x = 0 with w
        // = 40, and on an 800-wide screen x = 780 with w = 50 becomes w = 20. x = 900 gives w =
        // -100, which is raised to 0.
        if (cx < 0) {
            cw += cx;
            cx = 0;
        }
        if (cy < 0) {
            ch += cy;
            cy = 0;
        }
        if (cx + cw > scr_width) cw = scr_width - cx;
        if (cy + ch > scr_height) ch = scr_height - cy;
        if (cw < 0) cw = 0;
        if (ch < 0) ch = 0;
        vp.X = DWORD(cx);
        vp.Y = DWORD(cy);
        vp.Width = DWORD(cw);
        vp.Height = DWORD(ch);
    }
    vp.MinZ = 0.0f;
    vp.MaxZ = 1.0f;

    // Primitives already batched are drawn under the old clip before it changes.
    _render_batch();

    // A rectangle cut to nothing shows nothing: drawing is dropped until the
    // clip changes, and the projection is left alone (it has no extent).
    bClipEmpty = vp.Width == 0 || vp.Height == 0;
    if (bClipEmpty) return;

    pD3DDevice->SetViewport(&vp);

    D3DXMATRIX tmp;
    // The off-center ortho covers only the viewport's rectangle, flipped as in
    // _SetProjectionMatrix, so a point at screen pixel (x,y) still draws at (x,y) inside the clip.
    D3DXMatrixScaling(&matProj, 1.0f, -1.0f, 1.0f);
    D3DXMatrixTranslation(&tmp, -0.5f, +0.5f, 0.0f);
    D3DXMatrixMultiply(&matProj, &matProj, &tmp);
    D3DXMatrixOrthoOffCenterLH(&tmp, float(vp.X), float(vp.X + vp.Width), -float(vp.Y + vp.Height),
                               -float(vp.Y), vp.MinZ, vp.MaxZ);
    D3DXMatrixMultiply(&matProj, &matProj, &tmp);
    pD3DDevice->SetTransform(D3DTS_PROJECTION, &matProj);
}

// Builds the view as: move the point (x,y) to the origin, scale, rotate by -rot, then move back to
// (x+dx, y+dy). For example, x = y = 100, dx = 10, no rotation and unit scale shifts everything 10
// pixels right. A vscale of 0 resets to identity.
void TARN_Impl::Gfx_SetTransform(float x, float y, float dx, float dy, float rot, float hscale, float vscale) {
    if (!pD3DDevice) return;
    D3DXMATRIX tmp;

    if (vscale == 0.0f) {
        D3DXMatrixIdentity(&matView);
    } else {
        D3DXMatrixTranslation(&matView, -x, -y, 0.0f);
        D3DXMatrixScaling(&tmp, hscale, vscale, 1.0f);
        D3DXMatrixMultiply(&matView, &matView, &tmp);
        D3DXMatrixRotationZ(&tmp, -rot);
        D3DXMatrixMultiply(&matView, &matView, &tmp);
        D3DXMatrixTranslation(&tmp, x + dx, y + dy, 0.0f);
        D3DXMatrixMultiply(&matView, &matView, &tmp);
    }

    // The flush draws pending primitives with the view still on the device, before the new one is
    // uploaded.
    _render_batch();
    pD3DDevice->SetTransform(D3DTS_VIEW, &matView);
}
