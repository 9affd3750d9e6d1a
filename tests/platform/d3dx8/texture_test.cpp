/*
 * Checks D3DX texture loading from image files held in memory, built by the image_files.h helpers
 * or read from a JPEG fixture, on a device supplied by the DeviceTest base as dev_. Load wraps
 * D3DXCreateTextureFromFileInMemoryEx with the engine's defaults. Read copies a locked level into
 * a packed vector indexed y*Width+x of the padded surface. The tests cover the reported image
 * info, power-of-two surfaces with zero padding, the choice of format, failure on damaged or cut
 * files, colour keys and mip averaging, and saving a surface as a bitmap. Each texture a test
 * creates is released before the next use of the same pointer.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "image_files.h"
#include "platform/d3d8/device_fixture.h"

namespace {

using d3dxtest::Bytes;
using d3dxtest::FourCC;

class D3DXTextureTest : public d3d8test::DeviceTest {
protected:
    // Loads the way the engine does: image size, one level, A8R8G8B8,
    // managed, no filtering, no colour key.
    HRESULT Load(const Bytes& file, IDirect3DTexture8** tex, D3DXIMAGE_INFO* info,
                 D3DFORMAT format = D3DFMT_A8R8G8B8, D3DCOLOR key = 0, UINT levels = 1) {
        // An empty file passes a null pointer with size 0. D3DX_DEFAULT width and height take the
        // size from the image. Usage is 0, there is no palette, and the mip filter stays at its
        // default.
        return D3DXCreateTextureFromFileInMemoryEx(
            dev_, file.empty() ? nullptr : file.data(), UINT(file.size()), D3DX_DEFAULT,
            D3DX_DEFAULT, levels, 0, format, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, key,
            info, nullptr, tex);
    }

    // Copies Width*4 bytes per row, skipping pitch padding, so it only suits 32-bit formats; a
    // failed lock is reported through EXPECT_EQ.
    static std::vector<uint32_t> Read(IDirect3DTexture8* tex, UINT level = 0) {
        D3DSURFACE_DESC d;
        tex->GetLevelDesc(level, &d);
        D3DLOCKED_RECT lr;
        std::vector<uint32_t> out(size_t(d.Width) * d.Height);
        EXPECT_EQ(tex->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < d.Height; ++y)
            std::memcpy(&out[y * d.Width], static_cast<uint8_t*>(lr.pBits) + y * UINT(lr.Pitch),
                        d.Width * 4);
        tex->UnlockRect(level);
        return out;
    }

    // A missing file gives a failed stream and so an empty Bytes; callers that need content check
    // its size.
    static Bytes Fixture(const char* name) {
        std::ifstream f(std::string(VEILMARK_FIXTURES) + "/d3dx8/" + name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
};

// A 3x5 image with distinct, partly transparent texels.
std::vector<uint32_t> Image3x5(bool opaque) {
    std::vector<uint32_t> p(15);
    // Alpha runs from 0x0f at i=0 to 0xef at i=14. The colour i*0x0b0503 stays within 24 bits (at
    // most 0x9a462a), so each texel differs and nothing carries into alpha.
    for (uint32_t i = 0; i < 15; ++i) p[i] = ((opaque ? 0xffu : 0x10u * i + 0x0fu) << 24) | (i * 0x0b0503u);
    return p;
}

TEST_F(D3DXTextureTest, ImagesLoadAtTopLeftOfPowerOfTwoSurfaces) {
    const auto rgba = Image3x5(false), rgb = Image3x5(true);
    // The masks describe A8R8G8B8, so each ARGB value is written as one little-endian dword.
    Bytes dds = d3dxtest::DdsHeader(3, 5, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000u);
    for (uint32_t c : rgba) d3dxtest::Put32(&dds, c);
    const struct {
        const char* name;
        Bytes file;
        D3DXIMAGE_FILEFORMAT type;
        D3DFORMAT format;
        const std::vector<uint32_t>* texels;
    } cases[] = {
        {"png rgba", d3dxtest::Png(3, 5, rgba, true), D3DXIFF_PNG, D3DFMT_A8R8G8B8, &rgba},
        {"png rgb", d3dxtest::Png(3, 5, rgb, false), D3DXIFF_PNG, D3DFMT_R8G8B8, &rgb},
        {"bmp", d3dxtest::Bmp(3, 5, rgb), D3DXIFF_BMP, D3DFMT_R8G8B8, &rgb},
        {"bmp top-down", d3dxtest::Bmp(3, 5, rgb, true), D3DXIFF_BMP, D3DFMT_R8G8B8, &rgb},
        {"tga", d3dxtest::Tga(3, 5, rgba), D3DXIFF_TGA, D3DFMT_A8R8G8B8, &rgba},
        {"dds", dds, D3DXIFF_DDS, D3DFMT_A8R8G8B8, &rgba},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(c.file.data(), UINT(c.file.size()), &info), D3D_OK);
        EXPECT_EQ(info.Width, 3u);
        EXPECT_EQ(info.Height, 5u);
        EXPECT_EQ(info.ImageFileFormat, c.type);
        EXPECT_EQ(info.Format, c.format);

        IDirect3DTexture8* tex = nullptr;
        D3DXIMAGE_INFO loaded{};
        ASSERT_EQ(Load(c.file, &tex, &loaded), D3D_OK);
        EXPECT_EQ(loaded.Width, 3u);
        EXPECT_EQ(loaded.Height, 5u);
        D3DSURFACE_DESC d;
        tex->GetLevelDesc(0, &d);
        // 3x5 is rounded up to 4x8.
        EXPECT_EQ(d.Width, 4u);
        EXPECT_EQ(d.Height, 8u);
        EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(tex->GetLevelCount(), 1u);
        const auto px = Read(tex);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 4; ++x) {
                // Source rows are 3 wide and surface rows 4 wide; every texel outside the 3x5
                // image must be zero.
                const uint32_t want = (x < 3 && y < 5) ? (*c.texels)[size_t(y * 3 + x)] : 0u;
                EXPECT_EQ(px[size_t(y * 4 + x)], want) << x << "," << y;
            }
        tex->Release();
    }
}

TEST_F(D3DXTextureTest, JpegAndCompressedDdsDecode) {
    // A 3x5 JPEG of solid (200, 100, 50), saved at full quality.
    IDirect3DTexture8* tex = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(Load(Fixture("solid_3x5.jpg"), &tex, &info), D3D_OK);
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 5u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    auto px = Read(tex);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x) {
            // The surface is 4 wide, so rows step by 4.
            const uint32_t c = px[size_t(y * 4 + x)];
            EXPECT_EQ(c >> 24, 0xffu);
            EXPECT_NEAR(int((c >> 16) & 0xff), 200, 2);
            EXPECT_NEAR(int((c >> 8) & 0xff), 100, 2);
            EXPECT_NEAR(int(c & 0xff), 50, 2);
        }
    EXPECT_EQ(px[3], 0u);  // padding column
    tex->Release();

    // DXT1, 6x3: two blocks, one all colour 0 (red), one all colour 1 (blue).
    Bytes dds = d3dxtest::DdsHeader(6, 3, FourCC("DXT1"));
    // Each block has colour0 0xf800 (red in 5:6:5) and colour1 0x001f (blue). Because colour0 >
    // colour1 the block is in four-colour mode. 2-bit indices of 0 select red; 0x55555555 sets
    // every index to 1, which selects blue. The first block covers x 0–3 and the second x 4–7.
    for (uint32_t index : {0x00000000u, 0x55555555u}) {
        d3dxtest::Put16(&dds, 0xf800);
        d3dxtest::Put16(&dds, 0x001f);
        d3dxtest::Put32(&dds, index);
    }
    // Kept in its own format where the device has none: A8R8G8B8.
    ASSERT_EQ(Load(dds, &tex, &info, D3DFMT_UNKNOWN), D3D_OK);
    EXPECT_EQ(info.Format, D3DFMT_DXT1);
    D3DSURFACE_DESC d;
    tex->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
    // 6x3 rounds up to 8x4.
    EXPECT_EQ(d.Width, 8u);
    EXPECT_EQ(d.Height, 4u);
    px = Read(tex);
    // x=3 is still in the red block and x=4 starts the blue one. (5,2) is the last image column,
    // (6,2) lies past the width of 6, and row 3 lies past the height of 3.
    EXPECT_EQ(px[0], 0xffff0000u);
    EXPECT_EQ(px[3], 0xffff0000u);
    EXPECT_EQ(px[4], 0xff0000ffu);
    EXPECT_EQ(px[2 * 8 + 5], 0xff0000ffu);
    EXPECT_EQ(px[2 * 8 + 6], 0u);
    EXPECT_EQ(px[3 * 8 + 0], 0u);
    tex->Release();
}

TEST_F(D3DXTextureTest, OwnFormatIsKeptWhereTheDeviceHasIt) {
    // A 2x1 R5G6B5 image with one red texel and one green texel.
    Bytes r565 = d3dxtest::DdsHeader(2, 1, 0, 16, 0xf800, 0x07e0, 0x001f, 0);
    d3dxtest::Put16(&r565, 0xf800);
    d3dxtest::Put16(&r565, 0x07e0);
    const struct {
        const char* name;
        Bytes file;
        D3DFORMAT want;
    } cases[] = {
        {"dds r5g6b5", r565, D3DFMT_R5G6B5},
        {"png rgb", d3dxtest::Png(1, 1, {0xff102030}, false), D3DFMT_X8R8G8B8},
        {"png rgba", d3dxtest::Png(1, 1, {0x80102030}, true), D3DFMT_A8R8G8B8},
    };
    for (const auto& c : cases) {
        IDirect3DTexture8* tex = nullptr;
        ASSERT_EQ(Load(c.file, &tex, nullptr, D3DFMT_UNKNOWN), D3D_OK) << c.name;
        D3DSURFACE_DESC d;
        tex->GetLevelDesc(0, &d);
        EXPECT_EQ(d.Format, c.want) << c.name;
        tex->Release();
    }
}

TEST_F(D3DXTextureTest, BadFilesAreErrors) {
    const Bytes png = d3dxtest::Png(3, 5, Image3x5(false), true);
    const Bytes jpg = Fixture("solid_3x5.jpg");
    // Also guards against an empty fixture, which the cuts below would otherwise pass with nothing
    // to test.
    ASSERT_GT(jpg.size(), 200u);
    Bytes brokenJpg = jpg;
    // Break the frame header: its length runs past the segment.
    for (size_t i = 0; i + 4 < brokenJpg.size(); ++i)
        if (brokenJpg[i] == 0xff && brokenJpg[i + 1] == 0xc0) {
            brokenJpg[i + 2] = 0xff;
            brokenJpg[i + 3] = 0xff;
            break;
        }
    // 4096x4096 DXT1 needs 1024*1024 blocks of 8 bytes, 8 MiB in all, but only 64 bytes follow.
    Bytes hugeDds = d3dxtest::DdsHeader(4096, 4096, FourCC("DXT1"));
    hugeDds.resize(hugeDds.size() + 64, 0);
    Bytes zeroDds = d3dxtest::DdsHeader(0, 4, FourCC("DXT1"));
    zeroDds.resize(zeroDds.size() + 64, 0);
    Bytes oddDds = d3dxtest::DdsHeader(4, 4, FourCC("ATI2"));
    oddDds.resize(oddDds.size() + 64, 0);
    Bytes shortBmp = d3dxtest::Bmp(3, 5, Image3x5(true));
    // 60 bytes is the 54 header bytes plus 6 pixel bytes, short of the first 12-byte row.
    shortBmp.resize(60);
    Bytes shortTga = d3dxtest::Tga(3, 5, Image3x5(false));
    shortTga.resize(shortTga.size() - 1);
    // Run-length TGA whose last packet promises more pixels than follow.
    Bytes rleTga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 1, 0, 32, 0x28, 0x03, 1, 2, 3, 4};
    const struct {
        const char* name;
        Bytes file;
        bool headerReadable;  // the description alone can still be read
    } cases[] = {
        {"zero bytes", {}, false},
        {"truncated png", Bytes(png.begin(), png.begin() + long(png.size() / 2)), true},
        {"png cut in its first data chunk", Bytes(png.begin(), png.begin() + 45), true},
        {"png signature only", Bytes(png.begin(), png.begin() + 8), false},
        {"broken jpeg header", brokenJpg, false},
        {"truncated jpeg", Bytes(jpg.begin(), jpg.begin() + long(jpg.size() - 4)), true},
        {"dds larger than its data", hugeDds, false},
        {"dds of width 0", zeroDds, false},
        {"dds of unknown format", oddDds, false},
        {"truncated bmp", shortBmp, true},
        {"truncated tga", shortTga, true},
        {"truncated run-length tga", rleTga, true},
        {"not an image", Bytes(40, 0x5a), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-null value that is never dereferenced, so the test can see that a failed load
        // writes null.
        IDirect3DTexture8* tex = reinterpret_cast<IDirect3DTexture8*>(1);
        EXPECT_TRUE(FAILED(Load(c.file, &tex, nullptr)));
        EXPECT_EQ(tex, nullptr);
        D3DXIMAGE_INFO info;
        const HRESULT hr = D3DXGetImageInfoFromFileInMemory(c.file.empty() ? nullptr : c.file.data(),
                                                            UINT(c.file.size()), &info);
        EXPECT_EQ(SUCCEEDED(hr), c.headerReadable);
    }
}

// Every file cut short at every length: an error and no texture until the cut
// leaves the whole image (a PNG needs no more than its last image-data chunk).
TEST_F(D3DXTextureTest, EveryTruncationOfEachFormatIsAnError) {
    // 8x4 DXT5 is two 16-byte blocks; i*37 truncated to a byte gives arbitrary block contents.
    Bytes dxt5 = d3dxtest::DdsHeader(8, 4, FourCC("DXT5"));
    for (int i = 0; i < 32; ++i) dxt5.push_back(uint8_t(i * 37));
    Bytes rgb = d3dxtest::DdsHeader(3, 5, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000);
    for (uint32_t c : Image3x5(false)) d3dxtest::Put32(&rgb, c);
    const Bytes png = d3dxtest::Png(3, 5, Image3x5(false), true);
    // An IEND chunk is 12 bytes: length, type and CRC with no data.
    const struct {
        const char* name;
        Bytes file;
        size_t whole;  // the shortest cut that still loads
    } cases[] = {
        {"png", png, png.size() - 12},  // without the closing IEND chunk
        {"jpeg", Fixture("solid_3x5.jpg"), 0},
        {"bmp", d3dxtest::Bmp(3, 5, Image3x5(true)), 0},
        {"tga", d3dxtest::Tga(3, 5, Image3x5(false)), 0},
        {"dds dxt5", dxt5, 0},
        {"dds a8r8g8b8", rgb, 0},
    };
    for (const auto& c : cases) {
        const size_t whole = c.whole ? c.whole : c.file.size();
        // n runs up to and including the full size, so the whole file is tried too and must load.
        for (size_t n = 0; n <= c.file.size(); ++n) {
            const Bytes cut(c.file.begin(), c.file.begin() + long(n));
            IDirect3DTexture8* tex = reinterpret_cast<IDirect3DTexture8*>(1);
            const HRESULT hr = Load(cut, &tex, nullptr);
            // ASSERT stops at the first wrong cut rather than reporting every later length.
            ASSERT_EQ(SUCCEEDED(hr), n >= whole) << c.name << " cut at " << n << " of " << c.file.size();
            if (SUCCEEDED(hr))
                tex->Release();
            else
                ASSERT_EQ(tex, nullptr);
        }
    }
}

TEST_F(D3DXTextureTest, ColourKeyAndMipChain) {
    // The first texel equals the colour key passed below.
    const Bytes png = d3dxtest::Png(2, 2, {0xffff00ff, 0xff102030, 0xff405060, 0xff708090}, true);
    IDirect3DTexture8* tex = nullptr;
    // The keyed texel becomes 0. D3DX_DEFAULT levels gives the full chain, 2x2 then 1x1.
    ASSERT_EQ(Load(png, &tex, nullptr, D3DFMT_A8R8G8B8, 0xffff00ff, D3DX_DEFAULT), D3D_OK);
    ASSERT_EQ(tex->GetLevelCount(), 2u);
    EXPECT_EQ(Read(tex, 0), (std::vector<uint32_t>{0, 0xff102030, 0xff405060, 0xff708090}));
    // Level 1 averages the four, rounding: alpha (0+255*3+2)/4 = 191, red
    // (0+16+64+112+2)/4 = 48, green (0+32+80+128+2)/4 = 60, blue (0+48+96+144+2)/4 = 72.
    EXPECT_EQ(Read(tex, 1), (std::vector<uint32_t>{0xbf303c48}));
    tex->Release();

    // Width 300 rounds up to 512; with a default height the test expects 256.
    ASSERT_EQ(D3DXCreateTexture(dev_, 300, D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex),
              D3D_OK);
    D3DSURFACE_DESC d;
    tex->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Width, 512u);
    EXPECT_EQ(d.Height, 256u);
    tex->Release();
}

TEST_F(D3DXTextureTest, SurfaceSavesAsBitmapAndLoadsBack) {
    const std::string path = testing::TempDir() + "d3dx_save_test.bmp";
    const auto texels = Image3x5(true);
    IDirect3DTexture8* tex = nullptr;
    ASSERT_EQ(Load(d3dxtest::Png(3, 5, texels, false), &tex, nullptr), D3D_OK);
    IDirect3DSurface8* surf = nullptr;
    ASSERT_EQ(tex->GetSurfaceLevel(0, &surf), D3D_OK);
    const RECT r{0, 0, 3, 5};
    // Saved under the Windows form of the name, as the engine gives it.
    std::string windowsPath = path;
    // Swaps the last '/' for a backslash. The file is later read back through the '/' path, so
    // both names must reach the same file.
    windowsPath[windowsPath.rfind('/')] = '\\';
    ASSERT_EQ(D3DXSaveSurfaceToFileA(windowsPath.c_str(), D3DXIFF_BMP, surf, nullptr, &r), D3D_OK);
    // A PNG save of the whole surface is expected to be refused with D3DERR_INVALIDCALL.
    EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, surf, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    // A named pipe in the file's place is never waited on: the picture
    // replaces it at once (an alarm ends a save that waited).
    const std::string piped = testing::TempDir() + "d3dx_save_pipe.bmp";
    std::remove(piped.c_str());
    // Writing to a FIFO blocks until a reader opens it, so a save that opened it in place would
    // hang.
    ASSERT_EQ(mkfifo(piped.c_str(), 0600), 0);
    // The block runs in a child process. If the save blocks, alarm(20) kills the child with
    // SIGALRM, which fails ExitedWithCode(0); a failed save exits with 3.
    EXPECT_EXIT(
        {
            alarm(20);
            std::exit(D3DXSaveSurfaceToFileA(piped.c_str(), D3DXIFF_BMP, surf, nullptr, &r) == D3D_OK ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat st;
    // The FIFO must now be a regular file of 54 + 12*5 = 114 bytes.
    EXPECT_TRUE(stat(piped.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 54 + 12 * 5);
    std::remove(piped.c_str());
    surf->Release();
    tex->Release();

    std::ifstream f(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Header fields: 54-byte headers, 3 pixels of 3 bytes padded to 12 per row.
    ASSERT_EQ(file.size(), 54u + 12u * 5u);
    EXPECT_EQ(file[0], 'B');
    // These are the low bytes of the little-endian fields: the pixel offset at 10, width at 18,
    // height at 22 and bit count at 28.
    EXPECT_EQ(file[10], 54);
    EXPECT_EQ(file[18], 3);   // width
    EXPECT_EQ(file[22], 5);   // height, positive: bottom-up
    EXPECT_EQ(file[28], 24);  // bits per pixel
    // The last row of the image comes first: texel (0,4) as blue, green, red.
    const uint32_t last = texels[12];
    EXPECT_EQ(file[54], uint8_t(last));
    EXPECT_EQ(file[55], uint8_t(last >> 8));
    EXPECT_EQ(file[56], uint8_t(last >> 16));

    // Loading the saved bitmap must give back the opaque texels in a 4-wide surface.
    ASSERT_EQ(Load(file, &tex, nullptr), D3D_OK);
    const auto px = Read(tex);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(px[size_t(y * 4 + x)], texels[size_t(y * 3 + x)]);
    tex->Release();
    std::remove(path.c_str());
}

}  // namespace
