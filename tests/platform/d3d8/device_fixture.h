// A small device for pixel tests: a W x H back buffer, the engine's
// half-pixel projection, the engine's vertex format, and helpers to make
// textures, draw and read pixels. DeviceTest draws in software, headless;
// BothDevices runs a test on the software device and again on the OpenGL
// one, which needs an X display with OpenGL (tools/test starts Xvfb) and is
// skipped, with the reason, where there is none.
#pragma once

#include <gtest/gtest.h>

#include <d3d8.h>
#include <d3dx8.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/platform_internal.h"
#include "platform/d3d8/d3d8_drawlog.h"

namespace d3d8test {

struct Vertex {
    float x, y, z;
    DWORD color;
    float u, v, u2, v2;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;  // 0x242
static_assert(sizeof(Vertex) == 32, "engine vertex layout");

inline HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x1000)); }

enum class Backend { Software, OpenGL };

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Software ? "Software" : "OpenGL";
}

// Empty when OpenGL devices can be made here, else why not.
inline const std::string& OpenGLMissing() {
    static std::string why;
    static bool asked = false;
    if (asked) return why;
    asked = true;
    if (!std::getenv("DISPLAY")) return why = "no X display (tools/test runs these under Xvfb)";
    unsetenv("SDL_VIDEODRIVER");  // the test run's dummy video driver has no OpenGL
    platform::SetHeadless(false);
    const platform::OpenGLInfo& info = platform::ProbeOpenGL();
    platform::SetHeadless(true);
    if (!info.available) why = "no OpenGL 2.1 with framebuffer objects: " + info.why;
    return why;
}

inline LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// Colour differences the OpenGL device may show against the software one
// where the rule leaves rounding to the card, per channel:
// - bilinear filtering: the card computes the sample position and the four
//   weights at its own sub-texel precision (the device: 1/256 texel, 8-bit
//   weights, each lerp rounded), so a filtered channel may be off by up to
//   two levels (one per lerp direction);
// - blending with two non-zero factors: the card adds the two products and
//   rounds once, the device rounds each product, so a sum may be off by one.
// Everything else (coverage, clipping, flat and Gouraud colours, point
// sampling, stage arithmetic, single-factor blends) must match exactly.
constexpr int kFilterTolerance = 2;
constexpr int kBlendTolerance = 1;

class DeviceTest : public ::testing::Test {
protected:
    virtual Backend Which() const { return Backend::Software; }
    bool OpenGL() const { return Which() == Backend::OpenGL; }
    // The tolerance for this device: 0 on the software device.
    int Tolerance(int openGL) const { return OpenGL() ? openGL : 0; }

    void SetUp() override {
        if (OpenGL() && !OpenGLMissing().empty()) GTEST_SKIP() << OpenGLMissing();
        Create(16, 16, false);
    }
    void TearDown() override { Destroy(); }

    void Create(UINT w, UINT h, bool depth) {
        platform::SetHeadless(!OpenGL());
        HWND window = FakeWindow();
        if (OpenGL()) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = TestWindowProc;
            wc.lpszClassName = "DeviceTestWindow";
            RegisterClassA(&wc);
            window_ = CreateWindowExA(0, "DeviceTestWindow", "", WS_POPUP, 0, 0, int(w), int(h), nullptr,
                                      nullptr, nullptr, nullptr);
            ASSERT_NE(window_, nullptr);
            window = window_;
        }
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = w;
        pp.BackBufferHeight = h;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.hDeviceWindow = window;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = depth;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev_),
                  D3D_OK);
        ASSERT_STREQ(platform::d3d8::DeviceBackend(dev_), OpenGL() ? "opengl" : "software");
        platform::d3d8::EnableDrawLog(dev_, true);
        w_ = int(w);
        h_ = int(h);
        ASSERT_EQ(dev_->CreateVertexBuffer(4000 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf,
                                           D3DPOOL_DEFAULT, &vb_),
                  D3D_OK);
        dev_->SetVertexShader(kFvf);
        dev_->SetStreamSource(0, vb_, sizeof(Vertex));
        dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        SetProjection(w_, h_);
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    }

    void Destroy() {
        for (IDirect3DTexture8* t : textures_) t->Release();
        textures_.clear();
        if (vb_) vb_->Release();
        if (dev_) {
            EXPECT_EQ(dev_->Release(), 0u);
        }
        if (d3d_) {
            EXPECT_EQ(d3d_->Release(), 0u);
        }
        vb_ = nullptr;
        dev_ = nullptr;
        d3d_ = nullptr;
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
        platform::SetHeadless(true);
    }

    // Each channel of got within tolerance of want.
    static ::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance) {
        for (int sh = 0; sh < 32; sh += 8) {
            const int d = int((got >> sh) & 0xff) - int((want >> sh) & 0xff);
            if (d > tolerance || d < -tolerance)
                return ::testing::AssertionFailure() << std::hex << "0x" << got << " is not within "
                                                     << std::dec << tolerance << " of 0x" << std::hex << want;
        }
        return ::testing::AssertionSuccess();
    }

    // The engine's projection: texel-exact mapping of game pixels.
    void SetProjection(int w, int h) {
        D3DXMATRIX s, t, o, p;
        D3DXMatrixScaling(&s, 1.0f, -1.0f, 1.0f);
        D3DXMatrixTranslation(&t, -0.5f, float(h) + 0.5f, 0.0f);
        D3DXMatrixOrthoOffCenterLH(&o, 0, float(w), 0, float(h), 0, 1);
        p = s * t * o;
        dev_->SetTransform(D3DTS_PROJECTION, &p);
    }

    // A managed A8R8G8B8 texture holding texels row by row.
    IDirect3DTexture8* MakeTexture(int w, int h, const std::vector<uint32_t>& texels,
                                   UINT levels = 1) {
        IDirect3DTexture8* tex = nullptr;
        EXPECT_EQ(dev_->CreateTexture(UINT(w), UINT(h), levels, 0, D3DFMT_A8R8G8B8,
                                      D3DPOOL_MANAGED, &tex),
                  D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &texels[size_t(y * w)],
                        size_t(w) * 4);
        tex->UnlockRect(0);
        textures_.push_back(tex);
        return tex;
    }

    static Vertex V(float x, float y, float u, float v, DWORD color = 0xffffffff, float z = 0.5f,
                    float u2 = 0, float v2 = 0) {
        return Vertex{x, y, z, color, u, v, u2, v2};
    }

    // A quad with the engine's corner order (top-left, top-right,
    // bottom-right, bottom-left) drawn as triangles (0,1,2) and (2,3,0).
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              DWORD color = 0xffffffff, float z = 0.5f) {
        const Vertex q[4] = {V(x0, y0, u0, v0, color, z, u0, v0), V(x1, y0, u1, v0, color, z, u1, v0),
                             V(x1, y1, u1, v1, color, z, u1, v1), V(x0, y1, u0, v1, color, z, u0, v1)};
        Triangles({q[0], q[1], q[2], q[2], q[3], q[0]});
    }

    void Triangles(const std::vector<Vertex>& v) {
        Upload(v);
        ASSERT_EQ(dev_->BeginScene(), D3D_OK);
        EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(v.size() / 3)), D3D_OK);
        ASSERT_EQ(dev_->EndScene(), D3D_OK);
    }

    void Lines(const std::vector<Vertex>& v) {
        Upload(v);
        ASSERT_EQ(dev_->BeginScene(), D3D_OK);
        EXPECT_EQ(dev_->DrawPrimitive(D3DPT_LINELIST, 0, UINT(v.size() / 2)), D3D_OK);
        ASSERT_EQ(dev_->EndScene(), D3D_OK);
    }

    void Upload(const std::vector<Vertex>& v) {
        BYTE* p = nullptr;
        ASSERT_EQ(vb_->Lock(0, UINT(v.size() * sizeof(Vertex)), &p, 0), D3D_OK);
        std::memcpy(p, v.data(), v.size() * sizeof(Vertex));
        vb_->Unlock();
    }

    // The back buffer's pixels, row by row.
    std::vector<uint32_t> Pixels() {
        IDirect3DSurface8* bb = nullptr;
        std::vector<uint32_t> out(size_t(w_ * h_));
        EXPECT_EQ(dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < h_; ++y)
            std::memcpy(&out[size_t(y * w_)], static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch,
                        size_t(w_) * 4);
        bb->UnlockRect();
        bb->Release();
        return out;
    }
    uint32_t Pixel(int x, int y) { return Pixels()[size_t(y * w_ + x)]; }

    void Stage0(DWORD colorOp, DWORD alphaOp) {
        dev_->SetTextureStageState(0, D3DTSS_COLOROP, colorOp);
        dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
        dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    void Filter(DWORD stage, DWORD f) {
        dev_->SetTextureStageState(stage, D3DTSS_MAGFILTER, f);
        dev_->SetTextureStageState(stage, D3DTSS_MINFILTER, f);
    }
    void Address(DWORD stage, DWORD a) {
        dev_->SetTextureStageState(stage, D3DTSS_ADDRESSU, a);
        dev_->SetTextureStageState(stage, D3DTSS_ADDRESSV, a);
    }

    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    IDirect3DVertexBuffer8* vb_ = nullptr;
    std::vector<IDirect3DTexture8*> textures_;
    int w_ = 0, h_ = 0;
};

// A test run on both devices.
class BothDevices : public DeviceTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend Which() const override { return GetParam(); }
};

}  // namespace d3d8test
