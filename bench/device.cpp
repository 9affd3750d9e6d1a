// Whole-frame benchmark of the software Direct3D 8 device.
//
// Scene: a 1024x768 X8R8G8B8 back buffer; one full-screen opaque background
// quad; 150 alpha-blended 128x128 sprites (a third of them rotated) from four
// textures; 2,000 glyph quads (12x16) from one atlas; 500 additive particle
// quads (16x16, from a 32x32 texture, tinted). Bilinear filtering throughout,
// as the game runs. Quads are batched the way the engine does it: one dynamic
// vertex buffer of 4,000 vertices, a quad index buffer, one indexed draw per
// run of quads sharing texture and blend mode; each scene ends as the
// engine's do, with a read-only lock of the back buffer.
//
// The same geometry, textures and blend modes are then drawn by SDL2's own
// software renderer (SDL_CreateSoftwareRenderer + SDL_RenderGeometry, linear
// scaling) for comparison, and memcpy moving the bytes the scene writes gives
// the floor. Single-threaded.
//
// Where an X display with OpenGL is there (a desktop, or Xvfb with Mesa's
// software OpenGL), the device's OpenGL back end draws the scene into a
// window, beside SDL2's own OpenGL renderer drawing it through
// SDL_RenderGeometry into another; each frame ends with the picture shown
// and glFinish, vertical sync off. A second scene there leaves the pixels
// almost nothing to do: 30,000 sprites of 4x4 pixels from three 8x8
// textures, alpha-blended and additive in runs of 500, so that the processor
// time per frame is each renderer's own cost (what a graphics card leaves).
#include <SDL.h>

#include <d3d8.h>
#include <d3dx8.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <SDL_opengl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <windows.h>

#include "platform/common/platform_internal.h"
#include "platform/d3d8/d3d8_drawlog.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

struct Rng {
    uint32_t s = 12345;
    uint32_t Next() { return s = s * 1664525u + 1013904223u; }
    float Unit() { return float(Next() >> 8) / 16777216.0f; }
};

struct Image {
    int w, h;
    std::vector<uint32_t> argb;
};

struct BVertex {
    float x, y;
    uint32_t color;
    float u, v;  // in image pixels
};

struct BQuad {
    int texture;
    bool additive;
    BVertex v[4];  // top-left, top-right, bottom-right, bottom-left
};

// --- Textures --------------------------------------------------------------

Image Background() {
    Image im{kWidth, kHeight, std::vector<uint32_t>(size_t(kWidth) * kHeight)};
    Rng r;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t n = r.Next() >> 28;
            im.argb[size_t(y * kWidth + x)] = 0xff000000u | (uint32_t(x / 4 + n) << 16) |
                                             (uint32_t(y / 3 + n) << 8) | uint32_t((x + y) / 8);
        }
    return im;
}

Image Disc(int size, uint32_t rgb, float soft) {
    Image im{size, size, std::vector<uint32_t>(size_t(size) * size)};
    const float c = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;
            const float a = std::min(1.0f, std::max(0.0f, (1.0f - d) / soft));
            const uint32_t shade = uint32_t(200 + 55 * (1 - d) * (d < 1));
            const uint32_t col = (((rgb >> 16 & 0xff) * shade / 255) << 16) |
                                 (((rgb >> 8 & 0xff) * shade / 255) << 8) | ((rgb & 0xff) * shade / 255);
            im.argb[size_t(y * size + x)] = (uint32_t(a * 255.0f) << 24) | col;
        }
    return im;
}

Image Atlas() {
    // 21 x 16 cells of 12x16 glyph-like shapes with soft edges.
    Image im{256, 256, std::vector<uint32_t>(256 * 256, 0x00ffffff)};
    Rng r;
    for (int cy = 0; cy < 16; ++cy)
        for (int cx = 0; cx < 21; ++cx) {
            const uint32_t bits = r.Next();
            for (int y = 1; y < 15; ++y)
                for (int x = 1; x < 11; ++x) {
                    const bool on = (bits >> ((x / 3) + 4 * (y / 4))) & 1;
                    const bool edge = x == 1 || x == 10 || y == 1 || y == 14;
                    const uint32_t a = on ? (edge ? 128 : 255) : 0;
                    im.argb[size_t((cy * 16 + y) * 256 + cx * 12 + x)] = (a << 24) | 0xffffff;
                }
        }
    return im;
}

// --- Scene -----------------------------------------------------------------

std::vector<BQuad> Scene() {
    std::vector<BQuad> q;
    Rng r;
    auto rect = [](int tex, bool add, float x, float y, float w, float h, float u0, float v0,
                   float u1, float v1, uint32_t color) {
        BQuad b{tex, add, {}};
        b.v[0] = {x, y, color, u0, v0};
        b.v[1] = {x + w, y, color, u1, v0};
        b.v[2] = {x + w, y + h, color, u1, v1};
        b.v[3] = {x, y + h, color, u0, v1};
        return b;
    };
    q.push_back(rect(0, false, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0xffffffff));
    for (int i = 0; i < 150; ++i) {
        const int tex = 1 + int(r.Next() % 4);
        const float x = r.Unit() * (kWidth - 128), y = r.Unit() * (kHeight - 128);
        BQuad b = rect(tex, false, x, y, 128, 128, 0, 0, 128, 128, 0xffffffff);
        if (i % 3 == 0) {
            const float a = r.Unit() * 6.2831853f, c = std::cos(a), s = std::sin(a);
            for (BVertex& v : b.v) {
                const float dx = v.x - (x + 64), dy = v.y - (y + 64);
                v.x = x + 64 + dx * c - dy * s;
                v.y = y + 64 + dx * s + dy * c;
            }
        }
        q.push_back(b);
    }
    for (int i = 0; i < 2000; ++i) {
        const int line = i / 80, col = i % 80;
        const uint32_t g = r.Next() % (21 * 16);
        const float u = float(g % 21) * 12, v = float(g / 21) * 16;
        q.push_back(rect(5, false, float(8 + col * 12), float(40 + line * 28), 12, 16, u, v, u + 12,
                         v + 16, 0xff000000u | (r.Next() & 0xffffff)));
    }
    for (int i = 0; i < 500; ++i) {
        const float x = r.Unit() * (kWidth - 16), y = r.Unit() * (kHeight - 16);
        const uint32_t a = 64 + (r.Next() % 192);
        q.push_back(rect(6, true, x, y, 16, 16, 0, 0, 32, 32, (a << 24) | (r.Next() & 0xffffff)));
    }
    return q;
}

// Tens of thousands of small sprites (images first .. first + 2), in runs of
// 500 alternating texture and blend mode.
std::vector<BQuad> SpriteScene(int first) {
    std::vector<BQuad> q;
    Rng r;
    for (int i = 0; i < 30000; ++i) {
        const int run = i / 500;
        const int tex = first + run % 3;
        const bool add = run % 2 == 1;
        const float x = r.Unit() * (kWidth - 4), y = r.Unit() * (kHeight - 4);
        const uint32_t color = 0xff000000u | (r.Next() & 0xffffff);
        BQuad b{tex, add, {}};
        b.v[0] = {x, y, color, 0, 0};
        b.v[1] = {x + 4, y, color, 8, 0};
        b.v[2] = {x + 4, y + 4, color, 8, 8};
        b.v[3] = {x, y + 4, color, 0, 8};
        q.push_back(b);
    }
    return q;
}

// A target line's verdict.
const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

// --- Our device, batched the engine's way ----------------------------------

struct EngineVertex {
    float x, y, z;
    DWORD color;
    float u, v, u2, v2;
};

void Finish() {
    using FinishFn = void (*)();
    static FinishFn finish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"));
    if (finish && SDL_GL_GetCurrentContext()) finish();
}

LRESULT CALLBACK BenchWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(hwnd, msg, wp, lp);
}

class DeviceRun {
public:
    // window null: the software device, headless; else the device on that window.
    DeviceRun(const std::vector<Image>& images, HWND window = nullptr) {
        platform::SetHeadless(window == nullptr);
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.hDeviceWindow = window ? window : reinterpret_cast<HWND>(uintptr_t(1));
        pp.Windowed = TRUE;
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        if (!d3d_ || FAILED(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow,
                                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev_))) {
            std::fprintf(stderr, "device: cannot create the device\n");
            std::exit(1);
        }
        platform::d3d8::EnableDrawLog(dev_, false);
        for (const Image& im : images) {
            UINT w = 1, h = 1;
            while (w < UINT(im.w)) w <<= 1;
            while (h < UINT(im.h)) h <<= 1;
            IDirect3DTexture8* t = nullptr;
            dev_->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
            D3DLOCKED_RECT lr;
            t->LockRect(0, &lr, nullptr, 0);
            for (int y = 0; y < im.h; ++y)
                std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &im.argb[size_t(y * im.w)],
                            size_t(im.w) * 4);
            t->UnlockRect(0);
            textures_.push_back(t);
            sizes_.push_back({float(w), float(h)});
        }
        dev_->CreateVertexBuffer(4000 * sizeof(EngineVertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                 0x242, D3DPOOL_DEFAULT, &vb_);
        dev_->CreateIndexBuffer(12000 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib_);
        BYTE* p;
        ib_->Lock(0, 0, &p, 0);
        uint16_t* idx = reinterpret_cast<uint16_t*>(p);
        for (int k = 0; k < 1000; ++k) {
            const uint16_t n = uint16_t(4 * k);
            const uint16_t six[6] = {n, uint16_t(n + 1), uint16_t(n + 2), uint16_t(n + 2), uint16_t(n + 3), n};
            std::memcpy(idx + 6 * k, six, sizeof(six));
        }
        ib_->Unlock();
        dev_->SetVertexShader(0x242);
        dev_->SetStreamSource(0, vb_, sizeof(EngineVertex));
        dev_->SetIndices(ib_, 0);
        dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        dev_->SetRenderState(D3DRS_ALPHAREF, 1);
        dev_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        dev_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
        dev_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        dev_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        dev_->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        dev_->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        dev_->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        D3DXMATRIX s, t, o, proj, view;
        D3DXMatrixScaling(&s, 1, -1, 1);
        D3DXMatrixTranslation(&t, -0.5f, kHeight + 0.5f, 0);
        D3DXMatrixOrthoOffCenterLH(&o, 0, kWidth, 0, kHeight, 0, 1);
        proj = s * t * o;
        D3DXMatrixIdentity(&view);
        dev_->SetTransform(D3DTS_PROJECTION, &proj);
        dev_->SetTransform(D3DTS_VIEW, &view);
    }

    ~DeviceRun() {
        dev_->SetTexture(0, nullptr);
        dev_->SetStreamSource(0, nullptr, 0);
        dev_->SetIndices(nullptr, 0);
        for (IDirect3DTexture8* t : textures_) t->Release();
        vb_->Release();
        ib_->Release();
        dev_->Release();
        d3d_->Release();
    }

    void Frame(const std::vector<BQuad>& quads) {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1, 0);
        dev_->BeginScene();
        BYTE* p;
        vb_->Lock(0, 0, &p, 0);
        verts_ = reinterpret_cast<EngineVertex*>(p);
        for (const BQuad& q : quads) {
            if (q.texture != texture_ || q.additive != additive_ || pending_ == 1000) {
                Flush(true);
                if (q.texture != texture_) dev_->SetTexture(0, textures_[size_t(q.texture)]);
                if (q.additive != additive_)
                    dev_->SetRenderState(D3DRS_DESTBLEND, q.additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
                texture_ = q.texture;
                additive_ = q.additive;
            }
            const float tw = sizes_[size_t(q.texture)][0], th = sizes_[size_t(q.texture)][1];
            EngineVertex* v = verts_ + 4 * pending_;
            for (int k = 0; k < 4; ++k)
                v[k] = {q.v[k].x, q.v[k].y, 0.5f, q.v[k].color, q.v[k].u / tw, q.v[k].v / th, 0, 0};
            ++pending_;
        }
        Flush(false);
        dev_->EndScene();
        // The engine ends every scene so: a read-only lock of the back
        // buffer, nothing read, then the picture shown.
        IDirect3DSurface8* back = nullptr;
        if (SUCCEEDED(dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
            D3DLOCKED_RECT lr;
            if (SUCCEEDED(back->LockRect(&lr, nullptr, D3DLOCK_READONLY))) back->UnlockRect();
            back->Release();
        }
        dev_->Present(nullptr, nullptr, nullptr, nullptr);
        Finish();
    }

    uint64_t Pixels() const { return platform::d3d8::PixelsShaded(dev_); }
    IDirect3DDevice8* device() { return dev_; }

private:
    void Flush(bool relock) {
        vb_->Unlock();
        if (pending_ > 0)
            dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(pending_ * 4), 0, UINT(pending_ * 2));
        pending_ = 0;
        if (relock) {
            BYTE* p;
            vb_->Lock(0, 0, &p, 0);
            verts_ = reinterpret_cast<EngineVertex*>(p);
        }
    }

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    IDirect3DVertexBuffer8* vb_ = nullptr;
    IDirect3DIndexBuffer8* ib_ = nullptr;
    std::vector<IDirect3DTexture8*> textures_;
    std::vector<std::array<float, 2>> sizes_;
    EngineVertex* verts_ = nullptr;
    int pending_ = 0;
    int texture_ = -1;
    bool additive_ = false;
};

// --- SDL2's software renderer ------------------------------------------------

class SdlRun {
public:
    // window null: SDL's software renderer into a surface; else its OpenGL
    // renderer on that window.
    SdlRun(const std::vector<Image>& images, SDL_Window* window = nullptr) {
        if (window) {
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
            renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
            gl_ = true;
        } else {
            target_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
            renderer_ = SDL_CreateSoftwareRenderer(target_);
        }
        if (!renderer_) {
            std::fprintf(stderr, "device: SDL renderer unavailable: %s\n", SDL_GetError());
            std::exit(1);
        }
        for (const Image& im : images) {
            SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STATIC, im.w, im.h);
            SDL_UpdateTexture(t, nullptr, im.argb.data(), im.w * 4);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            textures_.push_back(t);
            sizes_.push_back({float(im.w), float(im.h)});
        }
    }
    ~SdlRun() {
        for (SDL_Texture* t : textures_) SDL_DestroyTexture(t);
        SDL_DestroyRenderer(renderer_);
        if (target_) SDL_FreeSurface(target_);
    }

    void Frame(const std::vector<BQuad>& quads) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        size_t i = 0;
        while (i < quads.size()) {
            size_t j = i;
            while (j < quads.size() && j - i < 1000 && quads[j].texture == quads[i].texture &&
                   quads[j].additive == quads[i].additive)
                ++j;
            verts_.clear();
            indices_.clear();
            const float tw = sizes_[size_t(quads[i].texture)][0], th = sizes_[size_t(quads[i].texture)][1];
            for (size_t k = i; k < j; ++k) {
                const int n = int(verts_.size());
                for (const BVertex& v : quads[k].v) {
                    SDL_Vertex sv;
                    sv.position = {v.x, v.y};
                    sv.color = {uint8_t(v.color >> 16), uint8_t(v.color >> 8), uint8_t(v.color),
                                uint8_t(v.color >> 24)};
                    sv.tex_coord = {v.u / tw, v.v / th};
                    verts_.push_back(sv);
                }
                for (int d : {0, 1, 2, 2, 3, 0}) indices_.push_back(n + d);
            }
            SDL_Texture* t = textures_[size_t(quads[i].texture)];
            SDL_SetTextureBlendMode(t, quads[i].additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(renderer_, t, verts_.data(), int(verts_.size()), indices_.data(),
                               int(indices_.size()));
            i = j;
        }
        SDL_RenderPresent(renderer_);
        if (gl_) Finish();
    }

private:
    bool gl_ = false;
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<SDL_Texture*> textures_;
    std::vector<std::array<float, 2>> sizes_;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
};

// Processor time of the whole process so far, every thread (Mesa's software
// OpenGL draws on worker threads), in seconds.
double ProcessSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Processor time of the calling thread alone, in seconds: the renderer's own
// work and the driver's work on the caller's thread, without the driver's
// worker threads (which do what a graphics card does in hardware).
double ThreadSeconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

template <typename F>
double Seconds(F&& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Stats {
    double best, median;
};

Stats Summarise(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return {t.front(), t[t.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    // Fixed allocator thresholds for the whole run. Mesa's software OpenGL
    // takes and frees its triangle bins every frame; with glibc's moving
    // thresholds (raised by the largest block freed so far, by whichever
    // renderer freed it) those pages are either kept or handed back and
    // faulted in again each frame, so that one renderer's figure doubled
    // or halved with what the other allocated. Neither returns memory now.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    // "device N opengl": the OpenGL comparison only (for profiling it).
    const bool openglOnly = argc > 2 && std::strcmp(argv[2], "opengl") == 0;
    std::vector<Image> images = {Background(),
                                 Disc(128, 0xff6040, 0.25f),
                                 Disc(128, 0x40c0ff, 0.1f),
                                 Disc(128, 0x80ff60, 0.5f),
                                 Disc(128, 0xffe040, 0.05f),
                                 Atlas(),
                                 Disc(32, 0xffffff, 1.0f),
                                 Disc(8, 0xff8040, 0.5f),
                                 Disc(8, 0x4080ff, 0.5f),
                                 Disc(8, 0xffffff, 1.0f)};
    const std::vector<BQuad> scene = Scene();
    const std::vector<BQuad> sprites = SpriteScene(7);

    DeviceRun ours(images);
    SdlRun sdl(images);
    const uint64_t before = ours.Pixels();
    ours.Frame(scene);
    const uint64_t pixelsPerFrame = ours.Pixels() - before;
    sdl.Frame(scene);

    // The floor: memcpy moving the bytes the scene writes (clear included).
    const size_t bytes = size_t(pixelsPerFrame + uint64_t(kWidth) * kHeight) * 4;
    const size_t frameBytes = size_t(kWidth) * kHeight * 4;
    std::vector<uint8_t> src(frameBytes, 1), dst(frameBytes, 0);

    // Frames alternate between the three, so that a busy machine slows all
    // of them alike; the best and the median frame are reported.
    std::vector<double> oursT, sdlT, copyT;
    for (int i = 0; i < (openglOnly ? 1 : frames); ++i) {
        oursT.push_back(Seconds([&] { ours.Frame(scene); }));
        sdlT.push_back(Seconds([&] { sdl.Frame(scene); }));
        copyT.push_back(Seconds([&] {
            for (size_t done = 0; done < bytes; done += frameBytes)
                std::memcpy(dst.data(), src.data(), std::min(frameBytes, bytes - done));
        }));
    }
    const Stats o = Summarise(oursT), q = Summarise(sdlT), c = Summarise(copyT);

    std::printf("scene: %zu quads, %llu pixels shaded per frame (%.2f screens)\n", scene.size(),
                static_cast<unsigned long long>(pixelsPerFrame),
                double(pixelsPerFrame) / (kWidth * kHeight));
    std::printf("%d frames each, alternating; best / median frame\n", frames);
    if (!openglOnly) {
        std::printf("device:        %8.3f / %8.3f ms   %6.1f / %6.1f frames/s\n", o.best * 1e3,
                    o.median * 1e3, 1.0 / o.best, 1.0 / o.median);
        std::printf("SDL2 software: %8.3f / %8.3f ms   %6.1f / %6.1f frames/s\n", q.best * 1e3,
                    q.median * 1e3, 1.0 / q.best, 1.0 / q.median);
        std::printf("ratio (SDL2 time / device time): %.2fx best, %.2fx median  (target: 2.00x or more: %s)\n",
                    q.best / o.best, q.median / o.median, Verdict(q.median / o.median >= 2.0));
        std::printf("memcpy floor:  %8.3f / %8.3f ms for %.1f MB\n", c.best * 1e3, c.median * 1e3,
                    double(bytes) / 1e6);
    }

    // OpenGL: the device's back end against SDL2's OpenGL renderer.
    if (!std::getenv("DISPLAY")) {
        std::printf("OpenGL: not measured (no X display; run under Xvfb or on a desktop)\n");
        return 0;
    }
    unsetenv("SDL_VIDEODRIVER");
    platform::SetHeadless(false);
    const platform::OpenGLInfo& info = platform::ProbeOpenGL();
    if (!info.available) {
        std::printf("OpenGL: not measured (%s)\n", info.why.c_str());
        return 0;
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = BenchWindowProc;
    wc.lpszClassName = "DeviceBench";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "DeviceBench", "device bench: OpenGL back end", WS_POPUP | WS_VISIBLE, 0, 0,
                                kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    SDL_Window* sdlWindow = SDL_CreateWindow("device bench: SDL2 OpenGL renderer", kWidth, 0, kWidth, kHeight,
                                             SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!hwnd || !sdlWindow) {
        std::printf("OpenGL: not measured (no window)\n");
        return 0;
    }
    {
        DeviceRun oursGl(images, hwnd);
        if (std::strcmp(platform::d3d8::DeviceBackend(oursGl.device()), "opengl") != 0) {
            std::printf("OpenGL: not measured (the device did not choose OpenGL)\n");
            return 0;
        }
        SdlRun sdlGl(images, sdlWindow);
        SDL_GL_SetSwapInterval(0);
        std::printf("OpenGL renderer: %s (%s)\n", info.renderer.c_str(), info.version.c_str());
        // Beside the wall time, the processor time of every thread per frame:
        // Mesa's software OpenGL draws on as many threads as there are cores,
        // so on a busy machine the wall time says as much about the neighbours.
        struct Measured {
            Stats ours, sdl, oursCpu, sdlCpu, oursThread, sdlThread;
        };
        auto measure = [&](const std::vector<BQuad>& quads) {
            oursGl.Frame(quads);
            sdlGl.Frame(quads);
            std::vector<double> oursGlT, sdlGlT, oursCpu, sdlCpu, oursThread, sdlThread;
            for (int i = 0; i < frames; ++i) {
                MSG msg;
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
                double cpu = ProcessSeconds(), thread = ThreadSeconds();
                oursGlT.push_back(Seconds([&] { oursGl.Frame(quads); }));
                oursCpu.push_back(ProcessSeconds() - cpu);
                oursThread.push_back(ThreadSeconds() - thread);
                cpu = ProcessSeconds();
                thread = ThreadSeconds();
                sdlGlT.push_back(Seconds([&] { sdlGl.Frame(quads); }));
                sdlCpu.push_back(ProcessSeconds() - cpu);
                sdlThread.push_back(ThreadSeconds() - thread);
            }
            return Measured{Summarise(oursGlT), Summarise(sdlGlT),    Summarise(oursCpu),
                            Summarise(sdlCpu),  Summarise(oursThread), Summarise(sdlThread)};
        };
        const Measured m = measure(scene);
        std::printf("device, OpenGL: %8.3f / %8.3f ms   %6.1f / %6.1f frames/s\n", m.ours.best * 1e3,
                    m.ours.median * 1e3, 1.0 / m.ours.best, 1.0 / m.ours.median);
        std::printf("SDL2 OpenGL:    %8.3f / %8.3f ms   %6.1f / %6.1f frames/s\n", m.sdl.best * 1e3,
                    m.sdl.median * 1e3, 1.0 / m.sdl.best, 1.0 / m.sdl.median);
        std::printf("ratio (SDL2 OpenGL time / device OpenGL time): %.2fx best, %.2fx median  "
                    "(target: 1.50x or more: %s)\n",
                    m.sdl.best / m.ours.best, m.sdl.median / m.ours.median,
                    Verdict(m.sdl.median / m.ours.median >= 1.5));
        std::printf("processor time per frame, all threads, median: device %.3f ms, SDL2 %.3f ms "
                    "(ratio %.2fx)\n",
                    m.oursCpu.median * 1e3, m.sdlCpu.median * 1e3, m.sdlCpu.median / m.oursCpu.median);

        // The renderers' own cost: pixel work next to nothing.
        const Measured c = measure(sprites);
        std::printf("small sprites: %zu quads of 4x4 pixels, 3 textures, 2 blend modes\n", sprites.size());
        std::printf("processor time per frame, all threads, median: device, OpenGL %.3f ms, SDL2 OpenGL "
                    "%.3f ms; ratio (SDL2 / device) %.2fx  (target: 1.50x or more: %s)\n",
                    c.oursCpu.median * 1e3, c.sdlCpu.median * 1e3, c.sdlCpu.median / c.oursCpu.median,
                    Verdict(c.sdlCpu.median / c.oursCpu.median >= 1.5));
        std::printf("processor time per frame, drawing thread only, median: device, OpenGL %.3f ms, SDL2 "
                    "OpenGL %.3f ms; ratio (SDL2 / device) %.2fx\n",
                    c.oursThread.median * 1e3, c.sdlThread.median * 1e3, c.sdlThread.median / c.oursThread.median);
    }
    SDL_DestroyWindow(sdlWindow);
    DestroyWindow(hwnd);
    return 0;
}
