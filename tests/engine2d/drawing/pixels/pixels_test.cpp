// The drawing classes through the real engine: what lands on the screen, on
// the software device and again on the OpenGL device (under an X display with
// OpenGL; skipped, with the reason, where there is none).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine2d/TARN.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnDistortionMesh.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnSprite.h"
#include "d3d8_drawlog.h"
#include "headless.h"
#include "platform_internal.h"

namespace {

const uint32_t kBackground = 0xFF202020;

// Empty when OpenGL devices can be made here, else why not.
const std::string& OpenGLMissing()
{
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

class PixelTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        platform::headless::Enable();
        if (GetParam()) {
            if (!OpenGLMissing().empty()) GTEST_SKIP() << OpenGLMissing();
            platform::SetHeadless(false);
        }
        tarn = tarnCreate(TARN_VERSION);
        ASSERT_NE(tarn, nullptr);
        tarn->System_SetStateBool(TARN_WINDOWED, true);
        tarn->System_SetStateBool(TARN_USESOUND, false);
        tarn->System_SetStateInt(TARN_SCREENWIDTH, kWidth);
        tarn->System_SetStateInt(TARN_SCREENHEIGHT, kHeight);
        ASSERT_TRUE(tarn->System_Initiate()) << tarn->System_GetErrorMessage();
        IDirect3DDevice8* device = static_cast<TARN_Impl*>(tarn)->pD3DDevice;
        ASSERT_STREQ(platform::d3d8::DeviceBackend(device), GetParam() ? "opengl" : "software");
        tarn->System_SetStateBool(TARN_TEXTUREFILTER, false);
    }
    void TearDown() override
    {
        if (tarn) {
            for (HTEXTURE t : made) tarn->Texture_Free(t);
            tarn->System_Shutdown();
            tarn->Release();
        }
        platform::SetHeadless(true);
    }

    // A texture of w x h pixels from a function of the pixel position.
    template <class F>
    HTEXTURE MakeTexture(int w, int h, F colour)
    {
        HTEXTURE t = tarn->Texture_Create(w, h);
        made.push_back(t);
        int pitch = tarn->Texture_GetWidth(t);
        uint32_t* p = tarn->Texture_Lock(t, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p[y * pitch + x] = colour(x, y);
        tarn->Texture_Unlock(t);
        return t;
    }

    // Draws one frame on the screen and reads the back buffer back through a
    // snapshot (a 24-bit bitmap, rows bottom up).
    template <class F>
    std::vector<uint32_t> Draw(F draw)
    {
        EXPECT_TRUE(tarn->Gfx_BeginScene());
        tarn->Gfx_Clear(kBackground);
        draw();
        tarn->Gfx_EndScene();
        std::string path = ::testing::TempDir() + "drawing_pixels.bmp";
        std::remove(path.c_str());
        tarn->System_Snapshot(path.c_str());
        std::vector<uint32_t> pixels;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            ADD_FAILURE() << "no snapshot";
            return pixels;
        }
        std::vector<unsigned char> bmp;
        unsigned char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bmp.insert(bmp.end(), buf, buf + n);
        std::fclose(f);
        auto u32 = [&](size_t at) { return uint32_t(bmp[at]) | bmp[at + 1] << 8 | bmp[at + 2] << 16 | uint32_t(bmp[at + 3]) << 24; };
        uint32_t offset = u32(10), w = u32(18), h = u32(22);
        EXPECT_EQ(w, uint32_t(kWidth));
        EXPECT_EQ(h, uint32_t(kHeight));
        size_t stride = (w * 3 + 3) & ~size_t(3);
        if (w != uint32_t(kWidth) || h != uint32_t(kHeight) || bmp.size() < offset + stride * h) return pixels;
        pixels.resize(w * h);
        for (uint32_t y = 0; y < h; ++y) {
            const unsigned char* row = &bmp[offset + (h - 1 - y) * stride];
            for (uint32_t x = 0; x < w; ++x)
                pixels[y * w + x] = 0xFF000000u | row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3];
        }
        return pixels;
    }
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y)
    {
        return px.size() == size_t(kWidth * kHeight) ? px[y * kWidth + x] : 0;
    }

    static const int kWidth = 320, kHeight = 240;
    TARN* tarn = nullptr;
    std::vector<HTEXTURE> made;
};

INSTANTIATE_TEST_SUITE_P(Device, PixelTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OpenGL" : "Software");
                         });

TEST_P(PixelTest, MaskCutsTheSpriteAndFollowsItsOffset)
{
    HTEXTURE red = MakeTexture(8, 8, [](int, int) { return 0xFFFF0000u; });
    // Opaque on the left half, transparent on the right.
    HTEXTURE mask = MakeTexture(8, 8, [](int x, int) { return x < 4 ? 0xFFFFFFFFu : 0x00FFFFFFu; });
    tarnSprite spr(red, 0, 0, 8, 8);
    spr.SetMaskTexture(mask, 0, 0, 8, 8);

    std::vector<uint32_t> px = Draw([&] { spr.Render(10, 10); });
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(px, 10 + x, 13), x < 4 ? 0xFFFF0000u : kBackground) << x;

    // Moved two pixels to the right, the opaque half covers pixels 2 to 5 (and
    // the clamped edge keeps the first two).
    spr.SetMaskOffset(2, 0);
    px = Draw([&] { spr.Render(10, 10); });
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(px, 10 + x, 13), x < 6 ? 0xFFFF0000u : kBackground) << x;
}

TEST_P(PixelTest, ColourAddAndColourMultiply)
{
    HTEXTURE grey = MakeTexture(4, 4, [](int, int) { return 0xFF404040u; });
    tarnSprite spr(grey, 0, 0, 4, 4);
    spr.SetColor(0xFF000080);
    std::vector<uint32_t> px = Draw([&] {
        spr.SetBlendMode(TARN_BLEND_COLORADD | TARN_BLEND_ALPHABLEND);
        spr.Render(0, 0);
        spr.SetBlendMode(TARN_BLEND_DEFAULT);
        spr.Render(8, 0);
    });
    EXPECT_EQ(At(px, 1, 1), 0xFF4040C0u);
    EXPECT_EQ(At(px, 9, 1), 0xFF000020u);
}

TEST_P(PixelTest, TextLineStaysWithinItsMeasuredWidth)
{
    tarnFont font("data\\Font\\comics_small.fnt");
    ASSERT_NE(font.hTexture, 0u);
    font.SetColor(0xFF00FF00);
    const char* text = "Hi \xE9!";
    float width = font.GetStringWidth(text);
    ASSERT_GT(width, 10.0f);
    std::vector<uint32_t> px = Draw([&] { font.Render(4, 4, TARNTEXT_LEFT, text); });
    int lit = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint32_t p = At(px, x, y);
            if (p == kBackground) continue;
            // Green blended over grey: red and blue only fade, together.
            EXPECT_EQ(p >> 16 & 0xFF, p & 0xFF);
            EXPECT_GE(p >> 8 & 0xFF, p & 0xFF);
            if (x >= 4 && x < 4 + width && y >= 4 && y < 4 + font.GetHeight())
                ++lit;
            else
                ++outside;
        }
    }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(outside, 0);
}

TEST_P(PixelTest, MeshDrawsItsCellsWithoutSeams)
{
    HTEXTURE pic = MakeTexture(32, 32, [](int x, int y) { return 0xFF000000u | (x * 8u << 16) | (y * 8u << 8) | 0x40; });
    tarnSprite spr(pic, 0, 0, 32, 32);
    tarnDistortionMesh mesh(5, 4);
    mesh.SetTexture(pic);
    mesh.SetTextureRect(0, 0, 32, 32);
    mesh.SetBlendMode(TARN_BLEND_DEFAULT);

    std::vector<uint32_t> sprite = Draw([&] { spr.Render(7, 9); });
    std::vector<uint32_t> grid = Draw([&] { mesh.Render(7, 9); });
    EXPECT_EQ(grid, sprite);

    // Every vertex moved by the same amount draws the picture moved.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i) mesh.SetDisplacement(i, j, 3, -2, TARNDISP_NODE);
    std::vector<uint32_t> moved = Draw([&] { mesh.Render(7, 9); });
    std::vector<uint32_t> spriteMoved = Draw([&] { spr.Render(10, 7); });
    EXPECT_EQ(moved, spriteMoved);

    // A tint on one vertex reaches only the cells around it.
    mesh.Clear(0xFFFFFFFF, 0.5f);
    mesh.SetColor(0, 0, 0xFF000000);
    std::vector<uint32_t> tinted = Draw([&] { mesh.Render(7, 9); });
    EXPECT_NE(At(tinted, 7, 9), At(sprite, 7, 9));
    EXPECT_EQ(At(tinted, 30, 30), At(sprite, 30, 30));
}

}  // namespace
