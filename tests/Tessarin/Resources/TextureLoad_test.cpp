// Texture files found under their alternate names, the alpha taken from a
// separate image, and the diagnostics of a texture found nowhere.
#include "Tessarin/Resources/TextureLoad.h"

#include "tests/Tessarin/Resources/ResourcesTestSupport.h"

#include <vector>

using namespace restest;

namespace {

class TextureLoadTest : public ResourcesTest {
protected:
    // An image file whose width tells it apart from the others (the loader
    // goes by the content, so any name may hold a BMP).
    void Image(const std::string& name, int width) { WriteFile(folder / name, SolidBmp(width, 1)); }
};

TEST_F(TextureLoadTest, AlternateNamesInTheirOrderTheLastExistingWins)
{
    struct Case {
        std::vector<std::pair<const char*, int>> files;  // name in the folder, width
        const char* request;
        int loadedWidth;
    } cases[] = {
        {{{"x.jpg", 2}}, "tex/x.png", 2},
        {{{"X.JPG", 2}}, "tex/x.png", 2},                       // found ignoring case
        {{{"x.png", 1}, {"x.tga", 8}}, "tex/x.png", 1},         // an existing file is never replaced
        {{{"x.png", 1}, {"X.Tga", 8}}, "tex/x.bmp", 8},
        {{{"x.jpg", 2}, {"x.rgb.jpg", 3}, {"x.dds", 4}}, "tex/x.png", 4},
        {{{"x.bmp", 5}, {"x.dib", 6}, {"x.jpeg", 7}}, "tex/x.png", 7},
        {{{"x.png", 1}, {"x.jpg", 2}}, "tex/x.gif", 2},
        {{{"x.bmp", 5}}, "tex/x", 5},                           // no extension at all
        {{{"Pic.PNG", 3}}, "TEX/pic.png", 3},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder / "tex");
        for (const auto& file : c.files)
            Image(std::string("tex/") + file.first, file.second);
        const HTEXTURE texture = LoadTextureByName(Path(c.request));
        EXPECT_EQ(c.loadedWidth, ImageWidth(texture)) << c.request;
        engine->Texture_Free(texture);
    }
}

TEST_F(TextureLoadTest, ColourImageTakesItsAlphaFromTheRedOfTheAlphaImage)
{
    // 4 x 4 colour pixels, each a colour of its own.
    const auto color = [](int x, int y) { return uint32_t(0x102030 + x * 0x010000 + y * 0x000100); };
    for (int alphaSize : {4, 2}) {
        fs::remove_all(folder / "pair");
        WriteFile(folder / "pair/x.rgb.jpg", MakeBmp(4, 4, color));
        // Red carries the alpha; green and blue must not leak into it.
        WriteFile(folder / "pair/x.alpha.jpg", MakeBmp(alphaSize, alphaSize, [](int x, int y) {
                      return uint32_t((0x40 + x * 0x10 + y * 0x40) << 16 | 0x00FFFF);
                  }));
        const HTEXTURE texture = LoadTextureByName(Path("pair/x.png"));
        ASSERT_NE(0u, texture);
        const int scale = 4 / alphaSize;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const uint32_t alpha = 0x40 + (x / scale) * 0x10 + (y / scale) * 0x40;
                EXPECT_EQ(alpha << 24 | color(x, y), TexturePixel(texture, x, y))
                    << "alpha image " << alphaSize << " pixel " << x << "," << y;
            }
        }
        engine->Texture_Free(texture);

        // Named directly, the colour file is a plain JPEG: no alpha pairing.
        const HTEXTURE direct = LoadTextureByName(Path("pair/x.rgb.jpg"));
        EXPECT_EQ(0xFF000000u | color(1, 2), TexturePixel(direct, 1, 2));
        engine->Texture_Free(direct);
    }

    // Without its alpha image the colour image stays opaque.
    fs::remove(folder / "pair/x.alpha.jpg");
    const HTEXTURE alone = LoadTextureByName(Path("pair/x.png"));
    EXPECT_EQ(0xFF000000u | color(3, 3), TexturePixel(alone, 3, 3));
    engine->Texture_Free(alone);

    // An alpha image named by the caller stands in for the derived one.
    WriteFile(folder / "masks/m.jpg", SolidBmp(1, 1, 0x20FFFF));
    const HTEXTURE named = TextureLoad(Path("pair/x.png"), Path("masks/m.jpg"));
    EXPECT_EQ(0x20000000u | color(2, 1), TexturePixel(named, 2, 1));
    engine->Texture_Free(named);
}

TEST_F(TextureLoadTest, MissingTextureIsZeroWithTheFolderListed)
{
    Image("tex/b.png", 1);
    Image("tex/a.dds", 1);
    EXPECT_EQ(0u, LoadTextureByName(Path("tex/none.png")));
    const std::string log = LogText();
    const std::string folderText = Path("tex");
    const std::string rows =
        "TextureLoad: Specified wrong texture file name \"" + Path("tex/none.png") + "\" \n"
        "fileExists: false\n"
        "fileExt:\t \"png\"\n"
        "fileName:\t \"none\"\n"
        "filePath:\t \"" + folderText + "\"\n";
    EXPECT_NE(std::string::npos, log.find(LogRow("Error", rows))) << log;
    const size_t listing = log.find(LogRow("Info", "Folder contents :\n"));
    ASSERT_NE(std::string::npos, listing) << log;
    const size_t dot = log.find(LogRow("Info", "."), listing), dots = log.find(LogRow("Info", ".."), listing);
    const size_t a = log.find(LogRow("Info", "a.dds"), listing), b = log.find(LogRow("Info", "b.png"), listing);
    EXPECT_TRUE(dot < dots && dots < a && a < b && b != std::string::npos) << log;
}

TEST_F(TextureLoadTest, MissingBareNameListsTheCurrentFolderNotTheRoot)
{
    Image("here/only.png", 1);
    const fs::path previous = fs::current_path();
    fs::current_path(folder / "here");
    const HTEXTURE texture = LoadTextureByName("gone.png");
    fs::current_path(previous);
    EXPECT_EQ(0u, texture);

    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("filePath:\t \"\"\n")) << log;
    const size_t listing = log.find(LogRow("Info", "Folder contents :\n"));
    ASSERT_NE(std::string::npos, listing) << log;
    EXPECT_NE(std::string::npos, log.find(LogRow("Info", "only.png"), listing)) << log;
    for (const char* rootEntry : {"usr", "etc", "tmp"})
        EXPECT_EQ(std::string::npos, log.find(LogRow("Info", rootEntry), listing)) << log;
}

TEST_F(TextureLoadTest, UnlistableFolderReportsTheSearchFailure)
{
    // The folder part names a file, so neither the texture nor a listing
    // can be found there.
    Image("file.png", 1);
    EXPECT_EQ(0u, LoadTextureByName(Path("file.png/x.png")));
    EXPECT_NE(std::string::npos, LogText().find(LogRow("Error", "FindFirstFile failed. ErrorCode : ", false))) << LogText();
}

}  // namespace
