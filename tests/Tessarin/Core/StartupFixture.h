// A scratch start of the engine: a current folder holding the stored
// settings, a save folder beside it, the game log on a fixed clock and
// system report, and readers for what the start wrote.
#pragma once

#include "Tessarin/Core/Engine.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "clock.h"
#include "headless.h"
#include "platform/mixer/mixer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace startup {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The back buffer's colour at a pixel.
inline uint32_t Pixel(TARN_Impl* tarn, int x, int y)
{
    IDirect3DSurface8* surf = nullptr;
    tarn->pD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surf);
    if (!surf)
        return 0xDEADBEEF;
    D3DLOCKED_RECT lr;
    uint32_t v = 0xDEADBEEF;
    if (SUCCEEDED(surf->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
        v = reinterpret_cast<const uint32_t*>(static_cast<const char*>(lr.pBits) + y * lr.Pitch)[x];
        surf->UnlockRect();
    }
    surf->Release();
    return v & 0xFFFFFF;
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::headless::Enable();
        platform::SetManualClockAutoStep(1);
        root = fs::temp_directory_path() /
               ("veilmark_start_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "save");
        oldFolder = fs::current_path();
        fs::current_path(root);
        WriteFile(root / "app.ini", "[SYSTEM]\r\nWindowed=1\r\nSysCursor=0\r\nSoundVolume=0.5\r\nMusicVolume=0.25\r\n");
        GameLog* log = GameLog::GetInstance();
        log->SetClock([] {
            std::tm t = {};
            t.tm_mday = 5;
            t.tm_mon = 1;
            t.tm_year = 111;
            t.tm_hour = 9;
            t.tm_min = 7;
            t.tm_sec = 3;
            return t;
        });
        log->SetSystemReportSource([] {
            GameLog::SystemReport report;
            report.computerName = "veilmark-test";
            report.os = "Linux 6.1.0";
            report.language = "English (United States)";
            report.processor = "GenuineIntel, Test CPU, ~2400 Mhz";
            report.video = "Software Device, D3D Driver: vm.so, Version: 1.0.0.0, MaxSimultaneousTextures: 2";
            report.memory = "physical 1024.0 mb (available 512.0 mb), virtual 2048.0 mb (available 1024.0 mb)";
            return report;
        });
    }
    void TearDown() override
    {
        platform::mixer::SetHeadlessDeviceAvailable(true);
        GameLog* log = GameLog::GetInstance();
        log->SetClock(nullptr);
        log->SetSystemReportSource(nullptr);
        log->SetPath("");
        fs::current_path(oldFolder);
        platform::SetManualClockAutoStep(0);
        fs::remove_all(root);
    }

    // The save folder as the application gives it: without a final separator.
    std::string SaveFolder() const { return (root / "save").string(); }
    fs::path SavePath(const char* name) const { return root / "save" / name; }

    // The lines the engine core wrote to "app.log" (the engine layer's own
    // report lines left out).
    std::vector<std::string> CoreLogLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(SavePath("app.log"));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            for (const char* start : {"----HINT: ", "-WARNING: ", "ERORR: ", "Production name: "})
                if (line.rfind(start, 0) == 0)
                    lines.push_back(line);
        }
        return lines;
    }

    // The rows of "Log.html" as "Tag: text", the executable's path as EXE.
    std::vector<std::string> LogRows() const
    {
        // A row: <FONT color="...">Tag:</FONT> CR LF TAB TAB </STRONG></FONT>text TAB </FONT>
        const std::string text = ReadFile(SavePath("Log.html"));
        const std::string afterTag = "</FONT>\r\n\t\t</STRONG></FONT>";
        std::vector<std::string> rows;
        for (size_t at = text.find(afterTag); at != std::string::npos; at = text.find(afterTag, at + 1)) {
            const size_t tagStart = text.rfind('>', at - 1) + 1;
            const size_t bodyStart = at + afterTag.size();
            std::string body = text.substr(bodyStart, text.find('\t', bodyStart) - bodyStart);
            if (body.rfind("Executable file path: ", 0) == 0)
                body = "Executable file path: EXE";
            rows.push_back(text.substr(tagStart, at - tagStart) + " " + body);
        }
        return rows;
    }

    fs::path root;
    fs::path oldFolder;
};

}  // namespace startup
