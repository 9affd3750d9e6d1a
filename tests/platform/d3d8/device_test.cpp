// The device's API contract: creation, capabilities, resources and their
// counting, locking, scenes, render targets, reset and lost devices, and the
// draw log; and the end of a process that drew with OpenGL.
#include "device_fixture.h"
#include "headless.h"
#include "platform/d3d8/d3d8_report.h"

#include <windows.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using d3d8test::Backend;
using d3d8test::BothDevices;
using d3d8test::DeviceTest;
using d3d8test::FakeWindow;
using platform::d3d8::DrawLogKind;

// The adapter before any device: identity strings, caps the engine relies on (two texture stages,
// power-of-two textures, at least 1024 wide), the desktop format and the list of full-screen
// modes, which must match the platform's own mode list entry for entry.
TEST(Direct3D8, AdapterCapsAndModes) {
    platform::SetHeadless(true);
    // Any SDK version other than D3D_SDK_VERSION gets no object at all rather than an error code.
    EXPECT_EQ(Direct3DCreate8(31), nullptr);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DADAPTER_IDENTIFIER8 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
    EXPECT_STRNE(id.Description, "");
    EXPECT_STRNE(id.Driver, "");
    D3DCAPS8 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // Exactly two, not at least two, so a change in the stage count shows up here.
    EXPECT_EQ(caps.MaxSimultaneousTextures, 2u);
    EXPECT_GE(caps.MaxTextureWidth, 1024u);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_POW2);

    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop), D3D_OK);
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
    // The adapter adds or drops no modes of its own; its count is the platform's count.
    const UINT n = d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT);
    EXPECT_EQ(n, UINT(platform::DisplayModeCount()));
    bool has1024 = false;
    for (UINT i = 0; i < n; ++i) {
        D3DDISPLAYMODE m;
        ASSERT_EQ(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &m), D3D_OK);
        has1024 = has1024 || (m.Width == 1024 && m.Height == 768 && m.Format == D3DFMT_X8R8G8B8);
    }
    EXPECT_TRUE(has1024);
    D3DDISPLAYMODE m;
    // Mode indices run from 0 to n-1, so n is the first index past the end and must be refused.
    EXPECT_EQ(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, n, &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->Release(), 0u);
}

// Each case starts from a full-screen 1024x768 flip chain that the device accepts and changes one
// thing; a refused case must also leave the device pointer null.
TEST(Direct3D8, CreateDeviceRefusesBadPresentationParameters) {
    platform::SetHeadless(true);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    // A lambda so each case gets a fresh copy and no case's change leaks into the next.
    auto params = [] {
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 1024;
        p.BackBufferHeight = 768;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_FLIP;
        p.hDeviceWindow = FakeWindow();
        p.Windowed = FALSE;
        p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return p;
    };
    // The changes are capture-less lambdas, so they convert to plain function pointers and fit in
    // a const array.
    const struct {
        const char* name;
        void (*change)(D3DPRESENT_PARAMETERS*);
        HRESULT want;
    } cases[] = {
        {"full screen 1024x768", [](D3DPRESENT_PARAMETERS*) {}, D3D_OK},
        {"no such mode", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferWidth = 1000; }, D3DERR_INVALIDCALL},
        {"16-bit", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_R5G6B5; }, D3DERR_INVALIDCALL},
        {"multisampled", [](D3DPRESENT_PARAMETERS* p) { p->MultiSampleType = D3DMULTISAMPLE_2_SAMPLES; },
         D3DERR_INVALIDCALL},
        {"24-bit depth", [](D3DPRESENT_PARAMETERS* p) {
             p->EnableAutoDepthStencil = TRUE;
             p->AutoDepthStencilFormat = D3DFMT_D24S8;
         }, D3DERR_INVALIDCALL},
        {"windowed, any size", [](D3DPRESENT_PARAMETERS* p) {
             p->Windowed = TRUE;
             p->BackBufferWidth = 1000;
             p->SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
         }, D3D_OK},
        {"windowed, no size", [](D3DPRESENT_PARAMETERS* p) {
             p->Windowed = TRUE;
             p->BackBufferWidth = 0;
         }, D3DERR_INVALIDCALL},
    };
    // The name is streamed into each expectation so a failure says which case broke.
    for (const auto& c : cases) {
        D3DPRESENT_PARAMETERS p = params();
        c.change(&p);
        IDirect3DDevice8* dev = nullptr;
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &p, &dev),
                  c.want)
            << c.name;
        // Success and a device go together: an error must never hand back a device, and D3D_OK
        // must always hand one back.
        EXPECT_EQ(dev != nullptr, c.want == D3D_OK) << c.name;
        if (dev) dev->Release();
    }
    EXPECT_EQ(d3d->Release(), 0u);
}

// Runs every BothDevices test twice, named by BackendName, e.g.
// Device/BothDevices.LockingRules/OpenGL; the OpenGL run skips itself in SetUp where no OpenGL
// device can be made.
INSTANTIATE_TEST_SUITE_P(Device, BothDevices, ::testing::Values(Backend::Software, Backend::OpenGL),
                         d3d8test::BackendName);

// Each refused call must leave tex untouched, which is why the single null check after four
// refusals is enough.
TEST_P(BothDevices, TexturesArePowersOfTwoInKnownFormats) {
    IDirect3DTexture8* tex = nullptr;
    // 300 is not a power of two; 8192 is refused as too wide; DXT1 is not one of the formats the
    // device knows.
    EXPECT_EQ(dev_->CreateTexture(300, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->CreateTexture(8192, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tex), D3DERR_INVALIDCALL);
    // An 8x8 chain has only four levels (8, 4, 2, 1), so asking for five is refused.
    EXPECT_EQ(dev_->CreateTexture(8, 8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3DERR_INVALIDCALL);
    EXPECT_EQ(tex, nullptr);
    // Zero levels asks for the full chain; the chain stops when both sides reach 1, so the longer
    // side sets the count.
    ASSERT_EQ(dev_->CreateTexture(8, 2, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &tex), D3D_OK);
    EXPECT_EQ(tex->GetLevelCount(), 4u);  // 8x2, 4x1, 2x1, 1x1
    D3DSURFACE_DESC d;
    ASSERT_EQ(tex->GetLevelDesc(1, &d), D3D_OK);
    EXPECT_EQ(d.Width, 4u);
    EXPECT_EQ(d.Height, 1u);
    EXPECT_EQ(d.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(tex->GetLevelDesc(4, &d), D3DERR_INVALIDCALL);
    tex->Release();
}

// One lock at a time per level, unlock only when locked, rectangles inside the level, and no locks
// at all on render targets.
TEST_P(BothDevices, LockingRules) {
    IDirect3DTexture8* managed = MakeTexture(4, 4, std::vector<uint32_t>(16, 0x11223344));
    D3DLOCKED_RECT lr;
    // inside spans x 1..3, y 2..4 of a 4x4 level; outside reaches x 5, past the right edge.
    const RECT inside{1, 2, 3, 4}, outside{2, 2, 5, 3};
    ASSERT_EQ(managed->LockRect(0, &lr, &inside, 0), D3D_OK);
    // The pitch is the whole level's row, 4 texels of 4 bytes, even though only a sub-rectangle
    // was locked.
    EXPECT_EQ(lr.Pitch, 16);
    EXPECT_EQ(managed->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    EXPECT_EQ(managed->UnlockRect(0), D3D_OK);
    EXPECT_EQ(managed->UnlockRect(0), D3DERR_INVALIDCALL);
    // The lock refused for its rectangle must not leave the level locked, or later tests of this
    // texture would fail.
    EXPECT_EQ(managed->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);

    // Render-target textures live in the default pool and cannot be locked;
    // nor can a back buffer created without the lockable flag.
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    // Even a read-only lock is refused; render targets can only be read through the back buffer or
    // by drawing with them.
    EXPECT_EQ(target->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL);
    target->Release();

    // A 16-bit texture reads back in its own format and samples as ARGB.
    IDirect3DTexture8* r565 = nullptr;
    ASSERT_EQ(dev_->CreateTexture(1, 1, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &r565), D3D_OK);
    ASSERT_EQ(r565->LockRect(0, &lr, nullptr, 0), D3D_OK);
    *static_cast<uint16_t*>(lr.pBits) = 0xf81f;  // magenta
    r565->UnlockRect(0);
    dev_->SetTexture(0, r565);
    Quad(0, 0, 2, 2, 0, 0, 1, 1);
    // 0xf81f has all five red bits and all five blue bits set and no green, which widens to 0xff
    // in red and blue; with the fixture's white diffuse and the default stage setup the texture
    // colour reaches the pixel unchanged.
    EXPECT_EQ(Pixel(1, 1), 0xffff00ffu);
    dev_->SetTexture(0, nullptr);
    r565->Release();
}

// Reference counting across a surface, a binding and the device: the texture lives as long as any
// of them holds it.
TEST_P(BothDevices, BoundResourcesOutliveTheirLastRelease) {
    IDirect3DTexture8* tex = nullptr;
    ASSERT_EQ(dev_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    D3DLOCKED_RECT lr;
    tex->LockRect(0, &lr, nullptr, 0);
    *static_cast<uint32_t*>(lr.pBits) = 0xff00ff00;
    tex->UnlockRect(0);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(tex->GetSurfaceLevel(0, &level), D3D_OK);
    // One reference from the creator, one from the surface level, so releasing the creator's
    // leaves 1.
    EXPECT_EQ(tex->Release(), 1u);  // the surface keeps its texture
    dev_->SetTexture(0, tex);
    // Dropping the last surface reference also drops its hold on the texture, leaving the binding
    // as the texture's only owner.
    EXPECT_EQ(level->Release(), 0u);
    // Still bound, so still drawable.
    Quad(0, 0, 2, 2, 0, 0, 1, 1);
    EXPECT_EQ(Pixel(0, 0), 0xff00ff00u);
    IDirect3DBaseTexture8* got = nullptr;
    ASSERT_EQ(dev_->GetTexture(0, &got), D3D_OK);
    EXPECT_EQ(got, static_cast<IDirect3DBaseTexture8*>(tex));
    got->Release();
    // The binding held the last reference, so unbinding must free the texture here; the fixture's
    // Destroy then checks that the device ends with no references left.
    dev_->SetTexture(0, nullptr);  // frees it
}

// Each refused call must return D3DERR_INVALIDCALL rather than draw; the order matters because
// most checks need an open scene and an unlocked buffer.
TEST_P(BothDevices, ScenesAndDrawCallsAreChecked) {
    EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // outside a scene
    ASSERT_EQ(dev_->BeginScene(), D3D_OK);
    EXPECT_EQ(dev_->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    BYTE* p = nullptr;
    // A size of 0 locks the whole buffer.
    ASSERT_EQ(vb_->Lock(0, 0, &p, 0), D3D_OK);
    EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // buffer locked
    vb_->Unlock();
    // The fixture's buffer holds 4000 vertices, so a triangle starting at vertex 3999 needs
    // vertices up to 4001.
    EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 3999, 1), D3DERR_INVALIDCALL);  // past the end
    EXPECT_EQ(dev_->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL);
    dev_->SetRenderState(D3DRS_LIGHTING, TRUE);  // not implemented: refused, not drawn wrongly
    EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);

    // Indexed draws refuse indices outside the range they name.
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(dev_->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib), D3D_OK);
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(p, idx, sizeof(idx));
    ib->Unlock();
    dev_->SetIndices(ib, 0);
    // Minimum index 0 with 4 vertices allows indices 0..3; the six indices 0,1,2,2,3,0 stay
    // inside.
    EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    // With only 3 vertices allowed, index 3 falls outside the named range.
    EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 2), D3DERR_INVALIDCALL);
    // The 12-byte buffer holds six 16-bit indices; starting at index 4, two triangles would read
    // indices 4 through 9.
    EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 4, 2), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev_->EndScene(), D3D_OK);
    EXPECT_EQ(dev_->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    dev_->SetIndices(nullptr, 0);
    ib->Release();
}

// The log records calls in order with their arguments: a holds the state or primitive type, b the
// value or count, stage the texture stage.
TEST_P(BothDevices, DrawLogRecordsCallsAndStates) {
    // Clearing drops the fixture's own setup calls, so log[0] is the first call made below.
    platform::d3d8::ClearDrawLog(dev_);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    Quad(0, 0, 4, 4, 0, 0, 1, 1);
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
    const auto& log = platform::d3d8::GetDrawLog(dev_);
    // At least the render state, the stage state, BeginScene, DrawPrimitive, EndScene and Present.
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[0].kind, DrawLogKind::RenderState);
    EXPECT_EQ(log[0].a, DWORD(D3DRS_ALPHABLENDENABLE));
    EXPECT_EQ(log[0].b, DWORD(TRUE));
    EXPECT_EQ(log[1].kind, DrawLogKind::TextureStageState);
    EXPECT_EQ(log[1].stage, 1u);
    EXPECT_EQ(log[1].b, DWORD(D3DTADDRESS_CLAMP));
    const auto draw = std::find_if(log.begin(), log.end(), [](const platform::d3d8::DrawLogEntry& e) {
        return e.kind == DrawLogKind::DrawPrimitive;
    });
    ASSERT_NE(draw, log.end());
    EXPECT_EQ(draw->a, DWORD(D3DPT_TRIANGLELIST));
    // Quad draws its two triangles in one call, so the count is 2.
    EXPECT_EQ(draw->b, 2u);
    EXPECT_EQ(platform::d3d8::CountDrawLog(dev_, DrawLogKind::Present), 1u);
    EXPECT_EQ(platform::d3d8::CountDrawLog(dev_, DrawLogKind::BeginScene), 1u);
}

// An 8x8 target is half red (x 0..3) and half blue (x 4..7); drawn 1:1 on the screen its colours
// must land on the same pixels.
TEST_P(BothDevices, RenderToTextureAndBack) {
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(dev_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DSurface8* color = nullptr;
    IDirect3DSurface8* depth = nullptr;
    IDirect3DSurface8* small = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &color), D3D_OK);
    ASSERT_EQ(dev_->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    ASSERT_EQ(dev_->CreateDepthStencilSurface(4, 4, D3DFMT_D16, D3DMULTISAMPLE_NONE, &small), D3D_OK);
    // A depth surface smaller than its colour target is refused, and the current target stays as
    // it was.
    EXPECT_EQ(dev_->SetRenderTarget(color, small), D3DERR_INVALIDCALL);  // depth smaller than target
    IDirect3DSurface8* screen = nullptr;
    // GetRenderTarget adds a reference, released at the end, so the screen surface can be put back
    // later.
    ASSERT_EQ(dev_->GetRenderTarget(&screen), D3D_OK);

    ASSERT_EQ(dev_->SetRenderTarget(color, depth), D3D_OK);
    D3DVIEWPORT8 vp;
    dev_->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 8u);  // the viewport follows the new target
    // The projection must match the 8x8 target, or the quad would be mapped for the 16x16 back
    // buffer.
    SetProjection(8, 8);
    dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff0000ff, 1.0f, 0);
    // Covers x 0..3 of the target; the right half keeps the blue clear.
    Quad(0, 0, 4, 8, 0, 0, 1, 1, 0xffff0000);

    // Back to the screen; draw the target texture 1:1.
    ASSERT_EQ(dev_->SetRenderTarget(screen, nullptr), D3D_OK);
    SetProjection(w_, h_);
    dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev_->SetTexture(0, target);
    Quad(0, 0, 8, 8, 0, 0, 1, 1);
    // Pixel 1 lies in the red half, pixel 6 in the blue half.
    EXPECT_EQ(Pixel(1, 1), 0xffff0000u);
    EXPECT_EQ(Pixel(6, 1), 0xff0000ffu);
    // Pixel 9 lies outside the 8-wide quad and keeps the black clear from Create.
    EXPECT_EQ(Pixel(9, 1), 0xff000000u);
    dev_->SetTexture(0, nullptr);
    screen->Release();
    small->Release();
    depth->Release();
    color->Release();
    target->Release();
}

// Reset is refused while any default-pool resource or back-buffer reference is still held; once it
// succeeds, render states go back to their defaults and the viewport takes the new back buffer's
// size.
TEST_P(BothDevices, ResetNeedsDefaultPoolResourcesReleasedAndRestoresDefaults) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 24;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.hDeviceWindow = FakeWindow();
    pp.Windowed = TRUE;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;

    IDirect3DSurface8* bb = nullptr;
    ASSERT_EQ(dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    // A refused Reset still leaves the device needing a reset until one succeeds.
    EXPECT_EQ(dev_->Reset(&pp), D3DERR_INVALIDCALL);  // back buffer still held
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    bb->Release();
    // The fixture's vertex buffer lives in the default pool, so it also blocks Reset.
    EXPECT_EQ(dev_->Reset(&pp), D3DERR_INVALIDCALL);  // the vertex buffer too
    // The stream binding holds a reference to the buffer, so it is unbound before the release.
    dev_->SetStreamSource(0, nullptr, 0);
    vb_->Release();
    // Cleared so Destroy does not release the buffer a second time.
    vb_ = nullptr;
    ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
    DWORD lighting = 0;
    dev_->GetRenderState(D3DRS_LIGHTING, &lighting);
    // The fixture turned lighting off; reading TRUE shows Reset restored the default.
    EXPECT_EQ(lighting, DWORD(TRUE));
    D3DVIEWPORT8 vp;
    dev_->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 32u);
    EXPECT_EQ(vp.Height, 24u);
}

// A simulated loss: presenting and Reset report the loss until the device is restored, and then
// Reset is needed before Present works again.
TEST_P(BothDevices, LostDeviceRefusesPresentUntilReset) {
    platform::d3d8::LoseDevice(dev_);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Drawing while lost succeeds and does nothing.
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1, 0);
    Quad(0, 0, 4, 4, 0, 0, 1, 1, 0xffffffff);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 16;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.hDeviceWindow = FakeWindow();
    pp.Windowed = TRUE;
    // While lost even Reset is refused with the loss code, not as a bad call.
    EXPECT_EQ(dev_->Reset(&pp), D3DERR_DEVICELOST);
    // Restoring moves the device from lost to needing a reset, not straight back to working.
    platform::d3d8::RestoreDevice(dev_);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Reset still needs the default-pool vertex buffer gone, as in the test above.
    dev_->SetStreamSource(0, nullptr, 0);
    vb_->Release();
    vb_ = nullptr;
    EXPECT_EQ(dev_->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// The back buffer keeps its picture through presents (a copy swap), with or
// without a lock before them, through writes into it, and between draws that
// do not clear it first; read back from the window both with the driver
// turning rows over (where it can) and with the device doing it, as on
// drivers without that extension.
TEST_P(BothDevices, BackBufferKeepsItsPictureAcrossPresentsLocksAndWrites) {
    // The expected picture is kept in want beside the device: every draw, write and clear paints
    // the same rectangle into want, so each readback compares the whole back buffer.
    auto keepsPicture = [&] {
        constexpr uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff,
                           kYellow = 0xffffff00;
        // Starts red to match the clear below.
        std::vector<uint32_t> want(size_t(w_ * h_), kRed);
        auto paint = [&](int x0, int y0, int x1, int y1, uint32_t c) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) want[size_t(y * w_ + x)] = c;
        };
        auto write = [&](const RECT& r, uint32_t c) {
            IDirect3DSurface8* bb = nullptr;
            ASSERT_EQ(dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
            D3DLOCKED_RECT lr;
            ASSERT_EQ(bb->LockRect(&lr, &r, 0), D3D_OK);
            for (LONG y = 0; y < r.bottom - r.top; ++y)
                for (LONG x = 0; x < r.right - r.left; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = c;
            bb->UnlockRect();
            bb->Release();
            paint(int(r.left), int(r.top), int(r.right), int(r.bottom), c);
        };
        auto present = [&] { ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK); };
        dev_->SetTexture(0, nullptr);
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1, 0);
        const struct {
            const char* what;
            bool lockFirst;  // read the picture back before presenting
            uint32_t color;
        } steps[] = {{"present without a lock", false, kGreen},
                     {"present after a lock", true, kBlue},
                     {"present twice", true, kWhite}};
        // Each step gets its own 3-wide column at x 0, 4 and 8, so the steps cannot overwrite each
        // other.
        int x = 0;
        for (const auto& step : steps) {
            Quad(float(x), 0, float(x + 3), 3, 0, 0, 1, 1, step.color);
            paint(x, 0, x + 3, 3, step.color);
            if (step.lockFirst) {
                EXPECT_EQ(Pixels(), want) << step.what;
            }
            present();
            // The white step presents twice in a row before drawing on.
            if (step.color == kWhite) present();
            // Drawn on without a clear, written into, drawn on again.
            Quad(float(x), 4, float(x + 3), 7, 0, 0, 1, 1, step.color);
            paint(x, 4, x + 3, 7, step.color);
            // A 2x2 yellow block at rows 8..9; the quad after it covers x+1..x+2, rows 9..10, so
            // for x 0 pixel (0,9) stays yellow while (1,9) turns to the step's colour.
            write(RECT{LONG(x), 8, LONG(x + 2), 10}, kYellow);
            // Overlapping the written block checks that a draw after a write keeps the write where
            // it is not covered.
            Quad(float(x + 1), 9, float(x + 3), 11, 0, 0, 1, 1, step.color);
            paint(x + 1, 9, x + 3, 11, step.color);
            EXPECT_EQ(Pixels(), want) << step.what;
            x += 4;
        }
        // Written into straight after a present, then drawn on.
        present();
        // Yellow over x 12..15, rows 12..13; the green quad then covers x 13..14 from row 13 down
        // to the bottom edge.
        write(RECT{12, 12, 16, 14}, kYellow);
        Quad(13, 13, 15, 16, 0, 0, 1, 1, kGreen);
        paint(13, 13, 15, 16, kGreen);
        EXPECT_EQ(Pixels(), want);
        // A clear of the whole picture after a present replaces it.
        present();
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1, 0);
        EXPECT_EQ(Pixels(), std::vector<uint32_t>(size_t(w_ * h_), kBlue));
    };
    // A fresh device is made under each row-inversion setting, so every picture is drawn and read
    // back under one setting only.
    for (bool driverInverts : {true, false}) {
        SCOPED_TRACE(driverInverts ? "rows turned over by the driver" : "rows turned over by the device");
        platform::d3d8::UseDriverRowInversion(driverInverts);
        // Destroy also releases the fixture's vertex buffer and textures, so Create starts from
        // nothing.
        Destroy();
        Create(16, 16, false);
        keepsPicture();
    }
    // Puts back the setting of the loop's first pass, so later tests see it.
    platform::d3d8::UseDriverRowInversion(true);
}

// A driver failing the OpenGL device: reported once, and the device draws on
// in software for the rest of the session, keeping what was drawn so far.
TEST_P(BothDevices, OpenGLFailureIsReportedOnceAndDrawingGoesOnInSoftware) {
    // Only the OpenGL device can suffer such a fault.
    if (!OpenGL()) GTEST_SKIP() << "an OpenGL failure";
    using platform::d3d8::OpenGLFault;
    // Static so the capture-less lambda can reach it and still convert to the plain callback the
    // report setter takes.
    static std::vector<std::string> reports;
    platform::d3d8::SetDeviceProblemReport([](const char* text) { reports.push_back(text); });
    const struct {
        OpenGLFault fault;
        const char* says;
    } cases[] = {{OpenGLFault::IncompleteFramebuffer, "a framebuffer object is not complete"},
                 {OpenGLFault::ShaderLink, "a shader did not link"},
                 {OpenGLFault::Present, "presenting failed"},
                 {OpenGLFault::ReadBack, "reading a surface back failed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        reports.clear();
        Destroy();
        // The fault is armed before Create, so it strikes during the drawing below rather than
        // during the last case's device.
        platform::d3d8::ForceOpenGLFault(c.fault);
        Create(16, 16, false);
        dev_->SetTexture(0, nullptr);
        // Red over x 0..3, y 0..3 of the screen; it must survive the switch to software.
        Quad(0, 0, 4, 4, 0, 0, 1, 1, 0xffff0000);
        // Into a render-target texture (a framebuffer object), shown on the screen.
        IDirect3DTexture8* target = nullptr;
        ASSERT_EQ(dev_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
                  D3D_OK);
        IDirect3DSurface8* color = nullptr;
        IDirect3DSurface8* screen = nullptr;
        ASSERT_EQ(target->GetSurfaceLevel(0, &color), D3D_OK);
        ASSERT_EQ(dev_->GetRenderTarget(&screen), D3D_OK);
        // Without a depth surface, since this draw does not use depth.
        ASSERT_EQ(dev_->SetRenderTarget(color, nullptr), D3D_OK);
        SetProjection(8, 8);
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff0000ff, 1.0f, 0);
        Quad(0, 0, 4, 8, 0, 0, 1, 1, 0xff00ff00);
        ASSERT_EQ(dev_->SetRenderTarget(screen, nullptr), D3D_OK);
        SetProjection(w_, h_);
        // The target is blue with a green left half; drawn at x 8..15, y 8..15, its green lands on
        // x 8..11 and its blue on x 12..15.
        dev_->SetTexture(0, target);
        Quad(8, 8, 16, 16, 0, 0, 1, 1);
        dev_->SetTexture(0, nullptr);
        EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

        // The first lock reads the picture back (where the read-back fails).
        EXPECT_EQ(Pixel(1, 1), 0xffff0000u);
        EXPECT_STREQ(platform::d3d8::DeviceBackend(dev_), "software");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(c.says), std::string::npos) << reports[0];
        // Never drawn on, so still the black clear from Create.
        EXPECT_EQ(Pixel(6, 6), 0xff000000u);
        EXPECT_EQ(Pixel(9, 9), 0xff00ff00u);
        // Pixel 9 falls on the target's green half, pixel 13 on its blue half.
        EXPECT_EQ(Pixel(13, 9), 0xff0000ffu);
        // The adapter names the device that draws now, and why.
        D3DADAPTER_IDENTIFIER8 id{};
        ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
        EXPECT_STREQ(id.Driver, "veilmark_sw");
        EXPECT_NE(std::string(id.Description).find(c.says), std::string::npos) << id.Description;
        // Nothing more to report; a new device draws in software too.
        Quad(4, 0, 8, 4, 0, 0, 1, 1, 0xffffffff);
        EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // The white quad covers x 4..7, y 0..3, drawn after the switch, so the software device
        // draws and presents on its own.
        EXPECT_EQ(Pixel(5, 1), 0xffffffffu);
        IDirect3DDevice8* later = nullptr;
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = pp.BackBufferHeight = 8;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.Windowed = TRUE;
        // Made on the fault's device window; it must come up in software without a second report.
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &later),
                  D3D_OK);
        EXPECT_STREQ(platform::d3d8::DeviceBackend(later), "software");
        later->Release();
        // The fallback is reported once for the session, not once per device.
        EXPECT_EQ(reports.size(), 1u);
        screen->Release();
        color->Release();
        target->Release();
    }
    // Disarms the fault and drops the report callback so later tests draw normally and report
    // nowhere.
    platform::d3d8::ForceOpenGLFault(OpenGLFault::None);
    platform::d3d8::SetDeviceProblemReport(nullptr);
}

// A quad 4, 2 or 1 pixels wide over the whole 4x4 texture takes 1, 2 or 4 texels per pixel, which
// selects level 0, 1 or 2; without a mip filter level 0 is always used.
TEST_P(BothDevices, MipLevelFollowsMinification) {
    // Three levels of solid colours; point mip filtering picks the level
    // whose texel size matches the pixel size.
    IDirect3DTexture8* tex = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xffff0000), 3);
    const uint32_t colours[3] = {0xffff0000, 0xff00ff00, 0xff0000ff};
    for (UINT level = 1; level < 3; ++level) {
        D3DLOCKED_RECT lr;
        ASSERT_EQ(tex->LockRect(level, &lr, nullptr, 0), D3D_OK);
        // Level 1 is 2x2, level 2 is 1x1.
        const UINT size = 4u >> level;
        for (UINT y = 0; y < size; ++y)
            for (UINT x = 0; x < size; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * UINT(lr.Pitch))[x] =
                    colours[level];
        tex->UnlockRect(level);
    }
    dev_->SetTexture(0, tex);
    const struct {
        DWORD mipFilter;
        float size;
        uint32_t want;
    } cases[] = {{D3DTEXF_POINT, 4, 0xffff0000}, {D3DTEXF_POINT, 2, 0xff00ff00},
                 {D3DTEXF_POINT, 1, 0xff0000ff}, {D3DTEXF_NONE, 1, 0xffff0000}};
    // Each quad is drawn at the origin over the last one, so pixel (0,0) always shows the latest
    // case.
    for (const auto& c : cases) {
        dev_->SetTextureStageState(0, D3DTSS_MIPFILTER, c.mipFilter);
        Quad(0, 0, c.size, c.size, 0, 0, 1, 1);
        EXPECT_EQ(Pixel(0, 0), c.want) << c.mipFilter << " " << c.size;
    }
}

}  // namespace

namespace {

// The window procedure for the test window, passing every message to the default handler.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }

// A full-screen device takes the display into its mode; reset to windowed and
// release give the desktop its own size back.
TEST(Direct3D8, FullScreenDeviceFollowsTheDisplayMode) {
    // A simulated desktop of 1600x900, so a switch to 1024x768 can be seen through the screen
    // metrics.
    platform::headless::Enable();
    platform::headless::SetDesktopSize(1600, 900);
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "DeviceModeTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "DeviceModeTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);

    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 1024;
    pp.BackBufferHeight = 768;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = hwnd;
    // Windowed stays FALSE from the zero-initialised parameters, so this is a full-screen device.
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &pp, &device),
              D3D_OK);
    // Creating the device switched the display to the back buffer's size.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);

    // The same parameters with only Windowed changed, so the later Reset to pp goes back to full
    // screen.
    D3DPRESENT_PARAMETERS windowed = pp;
    windowed.Windowed = TRUE;
    ASSERT_EQ(device->Reset(&windowed), D3D_OK);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1600);

    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    // Releasing a full-screen device gives the desktop its own 1600x900 back.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1600);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 900);

    EXPECT_EQ(d3d->Release(), 0u);
    DestroyWindow(hwnd);
    UnregisterClassA("DeviceModeTest", nullptr);
    platform::headless::Reset();
}

namespace fs = std::filesystem;

// Ends the process with a failure, naming them, when threads other than this
// one still run.
void FailIfOtherThreadsRun() {
    // Each entry of /proc/self/task is one thread of this process, named by its thread id.
    std::string others;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        // The main thread's id equals the process id; that is the thread running this handler.
        if (task.path().filename() == std::to_string(getpid())) continue;
        std::string name;
        // comm holds the thread's name, read as one line.
        std::getline(std::ifstream(task.path() / "comm"), name);
        others += " \"" + name + "\"";
    }
    if (others.empty()) return;
    // Flushed because _exit below does not flush stdio buffers.
    std::fprintf(stderr, "Threads still running at exit:%s\n", others.c_str());
    std::fflush(stderr);
    // _exit ends at once with status 3, running no further exit handlers, so the parent sees a
    // failure.
    _exit(3);
}

// A fixture that makes no device in SetUp, so the child can register its exit check before
// anything opens the display.
class OpenGLProcessEnd : public DeviceTest {
protected:
    Backend Which() const override { return Backend::OpenGL; }
    // Empty: the parent run only starts the child and must not create an OpenGL device of its own.
    void SetUp() override {}
};

// A process that drew with an OpenGL device and destroyed it ends with no
// thread but its own: the driver's threads for the display (a software
// rasterizer's workers among them) must not run on while the process ends,
// when the leak checker stops every thread to scan their memory. Seen in a
// fresh child of this program, which counts its threads at exit: registered
// before the display opens, the count runs after the platform's own exit
// handlers.
TEST_F(OpenGLProcessEnd, NoThreadOfTheDriverOutlivesTheDevice) {
    // Without the child's environment variable this is the parent run: it starts the child and
    // judges it by its exit status and output.
    if (!std::getenv("VEILMARK_THREADS_AT_EXIT_CHILD")) {
        if (!d3d8test::OpenGLMissing().empty()) GTEST_SKIP() << d3d8test::OpenGLMissing();
        char self[4096];
        // readlink does not add a terminator, hence one byte kept free and the zero written after
        // the n bytes read.
        const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        ASSERT_GT(n, 0);
        self[n] = 0;
        const fs::path output = fs::temp_directory_path() / "threads_at_exit.txt";
        // The child is this same program run with only this test, its output sent to a file for
        // the parent to read.
        const std::string command = std::string("VEILMARK_THREADS_AT_EXIT_CHILD=1 '") + self +
                                    "' --gtest_filter=OpenGLProcessEnd.NoThreadOfTheDriverOutlivesTheDevice >'" +
                                    output.string() + "' 2>&1";
        // std::system returns 0 only when the child exits 0; the check's exit status 3 makes it
        // non-zero.
        const int status = std::system(command.c_str());
        std::ifstream in(output);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The count of one passed test also rejects a child in which the filter matched nothing or
        // the test was skipped.
        EXPECT_TRUE(status == 0 && said.find("[  PASSED  ] 1 test") != std::string::npos) << said;
        return;
    }
    // Registered before OpenGLMissing and Create open the display, so this check runs after the
    // handlers the platform registers later.
    std::atexit(&FailIfOtherThreadsRun);
    // The parent already checked this; in the child the probe also runs after the exit check is
    // registered.
    ASSERT_EQ(d3d8test::OpenGLMissing(), "");
    Create(16, 16, false);
    dev_->SetTexture(0, nullptr);
    Quad(0, 0, 8, 8, 0, 0, 1, 1, 0xffff0000);
    EXPECT_EQ(Pixel(1, 1), 0xffff0000u);
    // The device is destroyed before exit, so any thread still running at the check outlived it.
    Destroy();
}

}  // namespace
