// Textures, render targets and snapshots through the engine.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine2d/interface/device_fixture.h"
#include "engine2d/tarnFailure.h"
#include "paths.h"

namespace fs = std::filesystem;

namespace {

// Reads the file in binary mode so that the snapshot bytes and the kept placeholder texts come
// back exactly as written.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Both writers are little-endian: Put16 appends the low byte first, and Put32 appends its low half
// before its high half, so Put32(s, 0x12345678) appends 78 56 34 12, the byte order BMP and DDS
// headers use.
void Put16(std::string& s, uint32_t v) { s += char(v & 0xFF); s += char((v >> 8) & 0xFF); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF); Put16(s, v >> 16); }

// A 24-bit bottom-up BMP of one colour.
std::string MakeBmp(int w, int h, uint32_t rgb) {
    // Each pixel row is padded to a multiple of four bytes: w = 300 gives 900 bytes, already a
    // multiple, while w = 3 gives 9 bytes rounded up to 12.
    int row = (w * 3 + 3) & ~3;
    std::string s = "BM";
    // The file size is the 14-byte file header plus the 40-byte info header (54), plus the padded
    // rows; the same 54 is the pixel offset written two fields later.
    Put32(s, 54 + row * h);
    Put32(s, 0);
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, w);
    // A positive height stores the rows bottom-up; every row here has the same colour, so the
    // order matters only to BmpPixel.
    Put32(s, h);
    Put16(s, 1);
    Put16(s, 24);
    // No compression, then the image size in bytes; the two palette counts at the end are zero
    // because 24-bit pixels carry their colour directly.
    Put32(s, 0);
    Put32(s, row * h);
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, 0);
    Put32(s, 0);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            // The colour is read as 0xRRGGBB and written blue, green, red, so 0x20C040 writes the
            // bytes 40 C0 20.
            s += char(rgb & 0xFF);
            s += char((rgb >> 8) & 0xFF);
            s += char((rgb >> 16) & 0xFF);
        }
        // Pads the row to its four-byte length; nothing is appended when w * 3 is already a
        // multiple of four.
        s.append(row - w * 3, '\0');
    }
    return s;
}

// A DDS file: the 128-byte header, then the top level as given.
std::string MakeDds(int w, int h, uint32_t pfFlags, uint32_t fourcc, uint32_t bits, uint32_t r, uint32_t g,
                    uint32_t b, const std::string& pixels) {
    // The size field, 124, does not count the four magic bytes, so the whole header comes to 128
    // bytes before the pixels.
    std::string s = "DDS ";
    Put32(s, 124);
    Put32(s, 0x1007);  // caps, height, width, pixel format
    Put32(s, h);
    Put32(s, w);
    for (int i = 0; i < 14; i++) Put32(s, 0);  // pitch, depth, mipmaps, reserved
    // The pixel-format block begins with its own size, 32, then its flags, FourCC, bit count and
    // red, green and blue masks; the alpha mask is written as zero.
    Put32(s, 32);
    Put32(s, pfFlags);
    Put32(s, fourcc);
    Put32(s, bits);
    Put32(s, r);
    Put32(s, g);
    Put32(s, b);
    Put32(s, 0);
    Put32(s, 0x1000);  // a texture
    // The remaining caps and reserved words are zero, which brings the header to exactly 128
    // bytes.
    for (int i = 0; i < 4; i++) Put32(s, 0);
    // The mipmap count stays zero, so the given pixels are the only level.
    return s + pixels;
}

// The colour of one pixel of a 24-bit bottom-up BMP file.
uint32_t BmpPixel(const std::string& bmp, int x, int y) {
    // Reads a little-endian 32-bit value at byte offset o; each char goes through uint8_t first so
    // that a byte above 0x7F does not sign-extend into the upper bits.
    auto u32 = [&](size_t o) {
        return uint32_t(uint8_t(bmp[o])) | uint32_t(uint8_t(bmp[o + 1])) << 8 |
               uint32_t(uint8_t(bmp[o + 2])) << 16 | uint32_t(uint8_t(bmp[o + 3])) << 24;
    };
    // Offset 10 holds the start of the pixels, and offsets 18 and 22 hold the width and height of
    // the info header.
    uint32_t offset = u32(10);
    int w = int(u32(18)), h = int(u32(22));
    int row = (w * 3 + 3) & ~3;
    // Rows are stored bottom-up, so top-based row y is stored row h - 1 - y; with h = 4, y = 0
    // reads the last stored row, 3.
    size_t p = offset + size_t(h - 1 - y) * row + size_t(x) * 3;
    // The bytes are blue, green, red, so the result is 0xRRGGBB with no alpha, the same order
    // MakeBmp takes.
    return uint32_t(uint8_t(bmp[p])) | uint32_t(uint8_t(bmp[p + 1])) << 8 | uint32_t(uint8_t(bmp[p + 2])) << 16;
}

// Each test works in its own temporary folder, named after the test, so files left by another test
// or an earlier run can't be picked up.
class TextureTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        dir = fs::temp_directory_path() /
              ("tarn_tex_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears whatever an earlier run left under the same name before the folder is made
        // afresh.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        DeviceTest::TearDown();
        fs::remove_all(dir);
    }
    fs::path dir;
};

}  // namespace

TEST_F(TextureTest, LoadKeepsTheImageSizeBesideTheSurfaceSize) {
    // The width, 300, is not a power of two, so the surface rounds it up to 512; the height, 2,
    // already is one and stays.
    std::string bmp = MakeBmp(300, 2, 0x20C040);
    std::ofstream((dir / "wide.bmp"), std::ios::binary) << bmp;
    HTEXTURE t = engine->Texture_Load((dir / "wide.bmp").c_str());
    ASSERT_NE(t, 0u) << engine->System_GetErrorMessage();
    // Passing true asks for the image size; the default asks for the surface size.
    EXPECT_EQ(engine->Texture_GetWidth(t, true), 300);
    EXPECT_EQ(engine->Texture_GetHeight(t, true), 2);
    EXPECT_EQ(engine->Texture_GetWidth(t), 512);
    EXPECT_EQ(engine->Texture_GetHeight(t), 2);

    // From a memory block as well.
    HTEXTURE m = engine->Texture_Load(bmp.data(), uint32_t(bmp.size()));
    ASSERT_NE(m, 0u);
    EXPECT_EQ(engine->Texture_GetWidth(m, true), 300);

    // A created texture has no image behind it, so its image width reads 0, while 20 rounds up to
    // a 32-wide surface.
    HTEXTURE c = engine->Texture_Create(20, 20);
    EXPECT_EQ(engine->Texture_GetWidth(c, true), 0);
    EXPECT_EQ(engine->Texture_GetWidth(c), 32);

    engine->Texture_Free(t);
    engine->Texture_Free(m);
    engine->Texture_Free(c);
    // A freed handle resolves to nothing and reads width 0; with all three freed, the engine's
    // texture list is empty.
    EXPECT_EQ(engine->Texture_GetWidth(t), 0);
    EXPECT_EQ(engine->textures, nullptr);
}

TEST_F(TextureTest, DdsFilesLoadInTheirOwnFormatWhereTheDeviceHasIt) {
    // 5x2 pixels of 16-bit red: a format the device keeps as it is.
    std::string red;
    // 0xF800 sets only the top five bits, the red channel of R5G6B5, for each of the 5 * 2 pixels.
    for (int i = 0; i < 10; i++) Put16(red, 0xF800);
    // One 4x4 block of DXT1 blue: decoded to 32-bit colour.
    std::string blue;
    // A DXT1 block: colour 0 is 0x001F (pure blue in 5:6:5), colour 1 is 0, and all-zero 2-bit
    // indices pick colour 0 for all sixteen texels.
    Put16(blue, 0x001F);
    Put16(blue, 0x0000);
    Put32(blue, 0);
    // surfaceWidth is the rounded-up size: 5 becomes 8, while 4 stays 4.
    struct Case {
        const char* name;
        std::string file;
        int width, height, surfaceWidth;
        D3DFORMAT format;
        uint32_t drawn;  // the screen pixel of the texture drawn opaque
    } cases[] = {
        {"red.dds", MakeDds(5, 2, 0x40, 0, 16, 0xF800, 0x07E0, 0x001F, red), 5, 2, 8, D3DFMT_R5G6B5, 0xFF0000},
        {"blue.dds", MakeDds(4, 4, 0x4, MAKEFOURCC('D', 'X', 'T', '1'), 0, 0, 0, 0, blue), 4, 4, 4, D3DFMT_A8R8G8B8,
         0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / c.name, std::ios::binary) << c.file;
        HTEXTURE t = engine->Texture_Load((dir / c.name).c_str());
        ASSERT_NE(t, 0u) << engine->System_GetErrorMessage();
        EXPECT_EQ(engine->Texture_GetWidth(t, true), c.width);
        EXPECT_EQ(engine->Texture_GetHeight(t, true), c.height);
        EXPECT_EQ(engine->Texture_GetWidth(t), c.surfaceWidth);
        D3DSURFACE_DESC desc;
        // Reads the format of the top level straight from the Direct3D texture, to see what the
        // device actually kept.
        ASSERT_EQ(engine->_Tex(t)->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.format);

        ASSERT_TRUE(engine->Gfx_BeginScene());
        engine->Gfx_Clear(0xFF000000);
        tarnQuad q = Quad(10, 10, 2, 2, 0xFFFFFFFF, t);
        engine->Gfx_RenderQuad(&q);
        engine->Gfx_EndScene();
        // The 0xF8F8F8 mask drops the low three bits of each channel, which a 5-bit channel can't
        // reproduce exactly.
        EXPECT_EQ(Pixel(10, 10) & 0xF8F8F8, c.drawn & 0xF8F8F8);
        engine->Texture_Free(t);
    }
}

TEST_F(TextureTest, LoadFailuresAndTheirTexts) {
    // A PNG signature followed by bytes that are no PNG body; the length, 18, is given explicitly.
    std::ofstream(dir / "bad.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\nnot really", 18);
    std::string name = (dir / "bad.png").string();
    EXPECT_EQ(engine->Texture_Load(name.c_str()), 0u);
    std::string error = engine->System_GetErrorMessage();
    // rfind at position 0 tests for a prefix; failure HRESULTs print as negative numbers, hence
    // the minus sign after each "=".
    EXPECT_EQ(error.rfind("Can't create texture, HRESULT1 = -", 0), 0u) << error;
    EXPECT_NE(error.find(", HRESULT2 = -"), std::string::npos) << error;
    std::string tail = "\nFileName: " + name;
    ASSERT_GE(error.size(), tail.size());
    // The message must end with the whole file name on a line of its own.
    EXPECT_EQ(error.substr(error.size() - tail.size()), tail);

    // A memory block is not a name: it is not printed as one.
    std::string junk(64, 'J');
    // A failing memory block must not have its bytes printed as if they were a file name.
    EXPECT_EQ(engine->Texture_Load(junk.data(), uint32_t(junk.size())), 0u);
    EXPECT_EQ(std::string(engine->System_GetErrorMessage()).find("JJJJ"), std::string::npos);

    std::string missing = (dir / "missing.png").string();
    EXPECT_EQ(engine->Texture_Load(missing.c_str()), 0u);
    // A file that doesn't exist fails before decoding, so the message is only the resource text,
    // with no HRESULTs.
    EXPECT_EQ(engine->System_GetErrorMessage(), "Can't load resource: " + missing);
}

// A file is found under its whole name and its failure texts name it whole,
// in a short folder and in one whose path is longer than Windows' 260
// characters (Linux takes up to 4,096). A path past that limit is refused
// with a row of the log naming it, never cut to some other file's name.
TEST_F(TextureTest, LongPathsLoadAndAreNamedWholeInFailures) {
    // Static so that the lambda needs no capture: only a captureless lambda converts to the plain
    // function pointer that tarnSetFailureFunc takes.
    static std::vector<std::string> rows;
    rows.clear();
    tarnSetFailureFunc([](const char* text) { rows.push_back(text); });

    // Two 150-character folder names push the path past 260 characters.
    const fs::path deep = dir / std::string(150, 'a') / std::string(150, 'b');
    for (const fs::path& folder : {dir, deep}) {
        SCOPED_TRACE(folder.string().size());
        fs::create_directories(folder);
        std::ofstream(folder / "good.bmp", std::ios::binary) << MakeBmp(3, 2, 0x102030);
        std::ofstream(folder / "bad.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\nnot really", 18);

        HTEXTURE t = engine->Texture_Load((folder / "good.bmp").c_str());
        EXPECT_NE(t, 0u) << engine->System_GetErrorMessage();
        EXPECT_EQ(engine->Texture_GetWidth(t, true), 3);
        engine->Texture_Free(t);

        const std::string bad = (folder / "bad.png").string();
        EXPECT_EQ(engine->Texture_Load(bad.c_str()), 0u);
        const std::string error = engine->System_GetErrorMessage();
        const std::string tail = "\nFileName: " + bad;
        ASSERT_GE(error.size(), tail.size());
        EXPECT_EQ(error.substr(error.size() - tail.size()), tail);

        const std::string missing = (folder / "missing.png").string();
        EXPECT_EQ(engine->Texture_Load(missing.c_str()), 0u);
        EXPECT_EQ(engine->System_GetErrorMessage(), "Can't load resource: " + missing);
    }
    // Each folder's bad.png and missing.png log one row each; the good load logs none.
    EXPECT_EQ(rows.size(), 4u);  // the two failures in each folder

    rows.clear();
    // The 4,100 x's alone already exceed the 4,095 limit named in the expected row.
    const std::string tooLong = (dir / "").string() + std::string(4100, 'x') + ".png";
    EXPECT_EQ(engine->Texture_Load(tooLong.c_str()), 0u);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "Path too long (" + std::to_string(tooLong.size()) + " characters, at most 4095): " + tooLong);
    EXPECT_EQ(rows[1], "Can't load resource: " + tooLong);
    // Restores the default handler so that later tests don't write into rows.
    tarnSetFailureFunc(nullptr);
}

TEST_F(TextureTest, LockRoundTripAndRegions) {
    // With 4 * 4, a power of two, the surface equals the image and rows are exactly 4 pixels
    // apart.
    HTEXTURE t = engine->Texture_Create(4, 4);
    ASSERT_NE(t, 0u);
    uint32_t* p = engine->Texture_Lock(t, false);
    ASSERT_NE(p, nullptr);
    // Pixel i holds i in its low bits, so a value read back names its own index.
    for (int i = 0; i < 16; i++) p[i] = 0xFF000000u | uint32_t(i);
    engine->Texture_Unlock(t);

    // A region starts at its own first pixel; rows are the texture's width apart.
    uint32_t* r = engine->Texture_Lock(t, false, 1, 2, 2, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 0xFF000009u);
    r[1] = 0xFFABCDEFu;
    r[4] = 0xFF123456u;
    engine->Texture_Unlock(t);

    // Regions reaching outside the texture are refused.
    EXPECT_EQ(engine->Texture_Lock(t, false, 3, 3, 2, 1), nullptr);
    EXPECT_STREQ(engine->System_GetErrorMessage(), "Can't lock texture");
    EXPECT_EQ(engine->Texture_Lock(t, false, -1, 0, 2, 2), nullptr);

    // A read-only lock of the whole texture, to check what the region writes left behind.
    const uint32_t* q = engine->Texture_Lock(t, true);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[0], 0xFF000000u);
    EXPECT_EQ(q[2 * 4 + 2], 0xFFABCDEFu);
    EXPECT_EQ(q[3 * 4 + 1], 0xFF123456u);
    engine->Texture_Unlock(t);
    engine->Texture_Free(t);

    // A 16-bit texture cannot be locked and sets no error.
    IDirect3DTexture8* raw = nullptr;
    // Made directly through D3DX in a 16-bit format and added to the handle table, so that the
    // engine's lock and free calls reach it.
    ASSERT_EQ(D3DXCreateTexture(engine->pD3DDevice, 4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &raw), D3D_OK);
    HTEXTURE h = engine->texHandles.Add(raw);
    // Clears the error text so that the empty message shows this refusal sets none.
    engine->szError.clear();
    EXPECT_EQ(engine->Texture_Lock(h), nullptr);
    EXPECT_STREQ(engine->System_GetErrorMessage(), "");
    engine->Texture_Free(h);

    EXPECT_EQ(engine->Texture_Lock(0), nullptr);
}

TEST_F(TextureTest, RenderTargetDrawnOntoTheScreen) {
    EXPECT_EQ(engine->Target_GetTexture(0), 0u);
    engine->Target_Free(12345);  // unknown: nothing happens

    HTARGET target = engine->Target_Create(16, 16, false);
    ASSERT_NE(target, 0u) << engine->System_GetErrorMessage();
    HTEXTURE tt = engine->Target_GetTexture(target);
    ASSERT_NE(tt, 0u);
    EXPECT_EQ(engine->Texture_GetWidth(tt), 16);

    ASSERT_TRUE(engine->Gfx_BeginScene(target));
    engine->Gfx_Clear(0xFFFF8000);
    engine->Gfx_EndScene();
    // The texture belongs to the target, so this free has no effect and the draw below still uses
    // it.
    engine->Texture_Free(tt);  // belongs to the target: ignored

    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->Gfx_Clear(0xFF000000);
    tarnQuad q = Quad(8, 8, 16, 16, 0xFFFFFFFF, tt);
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_EndScene();
    // (10, 10) lies inside the 16 * 16 quad at (8, 8) and shows the target's clear colour; (30,
    // 30) lies outside and shows the screen's black.
    EXPECT_EQ(Pixel(10, 10), 0xFF8000u);
    EXPECT_EQ(Pixel(30, 30), 0x000000u);

    engine->Target_Free(target);
    // Freeing the target also frees its texture.
    EXPECT_EQ(engine->Target_GetTexture(target), 0u);
    EXPECT_EQ(engine->Texture_GetWidth(tt), 0);
}

TEST_F(TextureTest, SnapshotsTakeTheFirstFreeNumber) {
    // Numbered snapshots are written to the folder the engine resolves for a null name.
    fs::path folder = platform::ToPosixPath(engine->Resource_MakePath(nullptr));
    // %03d pads the number to three digits: shot000.bmp through shot003.bmp.
    auto shot = [&](int n) {
        char name[32];
        std::snprintf(name, sizeof(name), "shot%03d.bmp", n);
        return folder / name;
    };
    auto cleanup = [&]() {
        for (int i = 0; i < 4; i++) fs::remove(shot(i));
    };
    // Removes leftovers first so that numbering starts from a known state.
    cleanup();

    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->Gfx_Clear(0xFF000000);
    // The quad covers x 2 to 5 and y 3 to 6, so pixel (3, 4) falls inside it and (0, 0) outside.
    tarnQuad q = Quad(2, 3, 4, 4, 0xFF20A0E0);
    engine->Gfx_RenderQuad(&q);
    engine->Gfx_EndScene();

    // A gap is filled; nothing already there is overwritten.
    std::ofstream(shot(0)) << "keep 0";
    std::ofstream(shot(2)) << "keep 2";
    // With 0 and 2 taken, the first snapshot goes to 1 and the second skips 2 for 3.
    engine->System_Snapshot();
    ASSERT_TRUE(fs::exists(shot(1)));
    EXPECT_EQ(ReadAll(shot(0)), "keep 0");
    EXPECT_EQ(ReadAll(shot(2)), "keep 2");
    engine->System_Snapshot();
    EXPECT_TRUE(fs::exists(shot(3)));

    std::string bmp = ReadAll(shot(1));
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(BmpPixel(bmp, 3, 4), 0x20A0E0u);
    EXPECT_EQ(BmpPixel(bmp, 0, 0), 0x000000u);

    // A given name is used as it is.
    fs::path named = dir / "named.bmp";
    // The given name is written as it is, inside the per-test folder that TearDown removes.
    engine->System_Snapshot(named.c_str());
    EXPECT_TRUE(fs::exists(named));
    // The resource folder is not the per-test folder, so the numbered files have to be removed
    // here.
    cleanup();
}
