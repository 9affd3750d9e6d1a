// A headless engine on the software device for each test, a scratch folder
// that the test's files and game log go to, and small image-file writers.
#pragma once

#include "Tessarin/System/GameLog.h"
#include "engine2d/interface/device_fixture.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace restest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A 24-bit bottom-up BMP whose pixel (x, y) has the RGB colour given.
inline std::string MakeBmp(int w, int h, const std::function<uint32_t(int, int)>& rgb)
{
    auto put16 = [](std::string& s, uint32_t v) {
        s += char(v & 0xFF);
        s += char((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::string& s, uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    };
    const int row = (w * 3 + 3) & ~3;
    std::string s = "BM";
    put32(s, 54 + row * h);
    put32(s, 0);
    put32(s, 54);
    put32(s, 40);
    put32(s, w);
    put32(s, h);
    put16(s, 1);
    put16(s, 24);
    put32(s, 0);
    put32(s, row * h);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = rgb(x, y);
            s += char(c & 0xFF);
            s += char((c >> 8) & 0xFF);
            s += char((c >> 16) & 0xFF);
        }
        s.append(row - w * 3, '\0');
    }
    return s;
}

inline std::string SolidBmp(int w, int h, uint32_t rgb = 0xFFFFFF)
{
    return MakeBmp(w, h, [rgb](int, int) { return rgb; });
}

// The text of a game-log row as it stands in the file: its tag, then its text
// up to the end of the cell (a prefix of the text, with whole=false).
inline std::string LogRow(const char* tag, const std::string& text, bool whole = true)
{
    return std::string(tag) + ":</FONT>\n\t\t</STRONG></FONT>" + text + (whole ? "\t</FONT></TD>" : "");
}

class ResourcesTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        folder = fs::temp_directory_path() /
                 ("veilmark_resources_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        GameLog::GetInstance()->SetPath((folder / "Log.html").string());
    }
    void TearDown() override
    {
        GameLog::GetInstance()->SetPath(std::string());
        fs::remove_all(folder);
        DeviceTest::TearDown();
    }

    // The game log's text so far, its CR LF line ends read as line feeds.
    std::string LogText() const
    {
        std::string text = ReadFile(folder / "Log.html");
        for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
            text.erase(at, 1);
        return text;
    }

    // The original width of a live texture; 0 once it is freed.
    int ImageWidth(HTEXTURE texture) { return engine->Texture_GetWidth(texture, true); }

    // One pixel of a texture, read through a read-only lock.
    uint32_t TexturePixel(HTEXTURE texture, int x, int y)
    {
        const int w = engine->Texture_GetWidth(texture, false);
        uint32_t* pixels = engine->Texture_Lock(texture, true, 0, 0, 0, 0);
        if (!pixels)
            return 0xDEADBEEF;
        const uint32_t value = pixels[size_t(y) * w + x];
        engine->Texture_Unlock(texture);
        return value;
    }

    std::string Path(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
};

}  // namespace restest
