/*
 * Checks the system report two ways: FormatOSText against fixed version records for several
 * Windows kinds and one Linux record, and the GameLog text getters against what this machine's own
 * /proc files say. Version builds each record; ReadText, FirstLine and Field pull single values
 * out of the /proc texts. The machine test compares only prefixes, suffixes and separators, since
 * counts, speeds and free memory differ from machine to machine and from moment to moment.
 */
#include "Tessarin/System/SystemReport.h"

#include "Tessarin/System/GameLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

OSVERSIONINFOEXA Version(DWORD platform, DWORD major, DWORD minor, DWORD build, const char* servicePack,
                         BYTE productType = VER_NT_WORKSTATION, WORD suite = 0)
{
    OSVERSIONINFOEXA info;
    // Zeroing first leaves every field the caller does not set at zero, including the last byte of
    // szCSDVersion.
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    info.dwPlatformId = platform;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.dwBuildNumber = build;
    // Copying at most size minus one bytes keeps that zeroed last byte, so the service pack text
    // is always terminated; a longer text is cut.
    std::strncpy(info.szCSDVersion, servicePack, sizeof info.szCSDVersion - 1);
    info.wProductType = productType;
    info.wSuiteMask = suite;
    return info;
}

}  // namespace

TEST(SystemReportTest, OperatingSystemTexts) {
    const struct { OSVERSIONINFOEXA info; const char* text; } cases[] = {
        {Version(VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1"),
         "Microsoft Windows 7 Professional Service Pack 1 (Build 0x00001DB1)"},
        {Version(VER_PLATFORM_WIN32_NT, 6, 0, 0x10001770, "", VER_NT_SERVER, VER_SUITE_ENTERPRISE),
         "Windows Server 2008 Server 4.0, Enterprise Edition  (Build 0x00001770)"},
        {Version(VER_PLATFORM_WIN32_NT, 5, 1, 2600, "Service Pack 3", VER_NT_WORKSTATION, VER_SUITE_PERSONAL),
         "Microsoft Windows XP Home Edition Service Pack 3 (Build 0x00000A28)"},
        {Version(VER_PLATFORM_WIN32_NT, 5, 2, 3790, "", VER_NT_SERVER, VER_SUITE_BLADE),
         "Microsoft Windows Server 2003 family. Web Edition  (Build 0x00000ECE)"},
        {Version(VER_PLATFORM_WIN32_NT, 5, 0, 2195, "SP4", VER_NT_SERVER, VER_SUITE_DATACENTER),
         "Microsoft Windows 2000 Datacenter Server SP4 (Build 0x00000893)"},
        {Version(VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 5"),
         "Microsoft Windows NT Workstation 4.0 Service Pack 5 (Build 0x00000565)"},
        {Version(VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, " C"), "Microsoft Windows 95 OSR2 "},
        {Version(VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2222, " A"), "Microsoft Windows 98 SE "},
        {Version(VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3000, ""), "Microsoft Windows Millennium Edition"},
        {Version(VER_PLATFORM_WIN32_WINDOWS, 5, 0, 0, ""), ""},
        {Version(VER_PLATFORM_WIN32s, 3, 1, 0, ""), "Microsoft Win32s"},
        {Version(VER_PLATFORM_LINUX, 6, 1, 0, "Linux 6.1.0-18-amd64"), "Linux 6.1.0-18-amd64"},
        {Version(77, 1, 0, 0, "?"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, FormatOSText(c.info, true)) << c.text;
}

namespace {

std::string ReadText(const char* path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The value of the first "name : value" line of /proc/cpuinfo or meminfo.
std::string Field(const std::string& text, const std::string& name)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        // Drops the blanks between a name and its colon, since cpuinfo pads names with tabs; a
        // name made only of blanks becomes empty.
        key.erase(key.find_last_not_of(" \t") + 1);
        if (key == name)
            return line.substr(line.find_first_not_of(" \t", colon + 1));
    }
    return std::string();
}

}  // namespace

TEST(SystemReportTest, DescribesThisMachineFromItsOwnSources) {
    std::string host = FirstLine(ReadText("/proc/sys/kernel/hostname"));
    // The getter's text is compared with the kernel name cut at its first dot, so a name such as
    // a.b must come back as a.
    host = host.substr(0, host.find('.'));
    EXPECT_EQ(host, GameLog::GetComputerNameText());

    EXPECT_EQ("Linux " + FirstLine(ReadText("/proc/sys/kernel/osrelease")), GameLog::GetOSText());

    EXPECT_FALSE(GameLog::GetLanguageText().empty());

    const std::string vendor = Field(ReadText("/proc/cpuinfo"), "vendor_id");
    const std::string processor = GameLog::GetProcessorText();
    // The text must start with the vendor followed by a comma and a space, and end in " Mhz".
    EXPECT_EQ(0u, processor.find(vendor + ", ")) << processor;
    EXPECT_EQ(" Mhz", processor.substr(processor.size() - 4)) << processor;

    // MemTotal is given in kB; strtod stops at the unit. For example, 1048576 kB over 1024 gives
    // the prefix "physical 1024.0 mb (available ", and only that prefix is compared.
    const double totalKb = std::strtod(Field(ReadText("/proc/meminfo"), "MemTotal").c_str(), nullptr);
    char physical[64];
    std::snprintf(physical, sizeof physical, "physical %.1f mb (available ", totalKb / 1024.0);
    EXPECT_EQ(0u, GameLog::GetMemoryText().find(physical)) << GameLog::GetMemoryText();

    // The adapter as the Direct3D stand-in describes it, when it gives one.
    const std::string video = GameLog::GetVideoText();
    // An empty video text is accepted; only a non-empty one must have the driver and texture
    // parts.
    if (!video.empty()) {
        EXPECT_NE(std::string::npos, video.find(", D3D Driver: ")) << video;
        EXPECT_NE(std::string::npos, video.find(", MaxSimultaneousTextures: ")) << video;
    }
}
