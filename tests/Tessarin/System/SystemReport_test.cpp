#include "Tessarin/System/SystemReport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

OSVERSIONINFOEXA Version(DWORD platform, DWORD major, DWORD minor, DWORD build, const char* servicePack,
                         BYTE productType = VER_NT_WORKSTATION, WORD suite = 0)
{
    OSVERSIONINFOEXA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    info.dwPlatformId = platform;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.dwBuildNumber = build;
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
