/*
 * Gathers the six texts of the game log's system report from Windows: the computer name, a
 * readable name of the operating system, the system's language, the first processor's registry
 * description, the default display adapter as Direct3D 8 reports it, and memory figures.
 * FormatOSText turns a version record into the system's name and hands the NT family to WindowsNT.
 * WindowsNT takes the edition from the record's suite mask when the extended record was filled,
 * and otherwise from the ProductOptions registry value. A source that cannot be read leaves its
 * text empty, zeroed or "Unknown" rather than failing.
 */
#include "Tessarin/System/SystemReport.h"

#include "Tessarin/Core/Conversions.h"
#include "Tessarin/System/GameLog.h"

#include <d3d8.h>

#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>

namespace {

// Buffer size in bytes for the registry, computer-name and locale texts.
const DWORD kTextSize = 256;

// A registry text value as a string; empty when it cannot be read.
std::string QueryText(HKEY key, const char* name)
{
    char buffer[kTextSize] = {0};
    DWORD size = kTextSize;
    DWORD type = 0;
    // On success the registry has written at most size bytes, and they need not end in a zero.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
        return std::string();
    if (size > kTextSize)
        size = kTextSize;
    // strnlen stops at the first zero within the bytes read: "GenuineIntel" stored with its zero
    // has a size of 13 and gives 12 characters.
    return std::string(buffer, strnlen(buffer, size));
}

std::string Megabytes(SIZE_T bytes)
{
    std::ostringstream out;
    // The classic locale keeps the decimal point a dot, whatever number format the user has
    // chosen.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(1);
    // Converts bytes to units of 1048576 with one decimal: 536870912 bytes give "512.0".
    out << static_cast<double>(bytes) / 1048576.0;
    return out.str();
}

// The edition read from the registry when only the basic version record is
// available; false when it cannot be read.
bool AppendProductType(std::string& text, const OSVERSIONINFOEXA& info)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    char type[80] = {0};
    DWORD size = sizeof type;
    LSTATUS status = RegQueryValueExA(key, "ProductType", nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(type), &size);
    RegCloseKey(key);
    // A value that could not be read, or one longer than the buffer, counts as unreadable.
    if (status != ERROR_SUCCESS || size > sizeof type)
        return false;
    const std::string value(type, strnlen(type, sizeof type));
    // Any other product type adds no edition word, but the version numbers still follow.
    if (value == "WINNT")
        text += "Workstation ";
    else if (value == "LANMANNT")
        text += "Server ";
    else if (value == "SERVERNT")
        text += "Advanced Server ";
    text += UIntToHex8(info.dwMajorVersion) + "." + UIntToHex8(info.dwMinorVersion) + " ";
    return true;
}

std::string WindowsNT(const OSVERSIONINFOEXA& info, bool extended)
{
    const DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
    const bool workstation = info.wProductType == VER_NT_WORKSTATION;
    std::string text;
    // The name comes from the major and minor version. Windows 7 and Vista share their numbers
    // with the 2008 servers and are told apart by the product type. Versions above 4 that are not
    // listed here add no name.
    if (major == 6 && minor == 1)
        text += workstation ? "Microsoft Windows 7 " : "Windows Server 2008 R2 ";
    else if (major == 6 && minor == 0)
        text += workstation ? "Microsoft Windows Vista " : "Windows Server 2008 ";
    else if (major == 5 && minor == 2)
        text += "Microsoft Windows Server 2003 family. ";
    else if (major == 5 && minor == 1)
        text += "Microsoft Windows XP ";
    else if (major == 5 && minor == 0)
        text += "Microsoft Windows 2000 ";
    else if (major <= 4)
        text += "Microsoft Windows NT ";

    const WORD suite = info.wSuiteMask;
    // The product type and suite mask are filled only in the extended record; with the basic
    // record the edition comes from the registry instead.
    if (extended) {
        if (info.wProductType == VER_NT_WORKSTATION) {
            if (major == 4)
                text += "Workstation 4.0 ";
            else if (suite & VER_SUITE_PERSONAL)
                text += "Home Edition ";
            else
                text += "Professional ";
        } else if (info.wProductType == VER_NT_SERVER) {
            if (major == 5 && minor == 2) {
                if (suite & VER_SUITE_DATACENTER)
                    text += "Datacenter Edition ";
                else if (suite & VER_SUITE_ENTERPRISE)
                    text += "Enterprise Edition ";
                else if (suite == VER_SUITE_BLADE)
                    text += "Web Edition ";
                else
                    text += "Standard Edition ";
            } else if (major == 5 && minor == 0) {
                if (suite & VER_SUITE_DATACENTER)
                    text += "Datacenter Server ";
                else if (suite & VER_SUITE_ENTERPRISE)
                    text += "Advanced Server ";
                else
                    text += "Server ";
            } else {
                text += (suite & VER_SUITE_ENTERPRISE) ? "Server 4.0, Enterprise Edition "
                                                       : "Server 4.0 ";
            }
        }
    } else if (!AppendProductType(text, info)) {
        return "Unknown";
    }

    const std::string servicePack(info.szCSDVersion, strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
    // Only the low 16 bits of the build number are used.
    const std::string build = UIntToHex8(info.dwBuildNumber & 0xFFFF);
    // Service Pack 6 is reported as Service Pack 6a when the Q246009 hotfix key can be opened.
    if (major == 4 && servicePack == "Service Pack 6") {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                          "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009", 0,
                          KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            return text + "Service Pack 6a (Build " + build + ")\n";
        }
    }
    return text + servicePack + " (Build " + build + ")";
}

}  // namespace

std::string FormatOSText(const OSVERSIONINFOEXA& info, bool extended)
{
    // The CSD text is measured only within its array, so a record without a terminating zero is
    // still read within bounds.
    const std::string servicePack(info.szCSDVersion, strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        return "Microsoft Win32s";
    case VER_PLATFORM_WIN32_WINDOWS:
        // Only major version 4 is named in the 95, 98 and Millennium family; any other major
        // version, or an unlisted minor one, gives an empty text.
        if (info.dwMajorVersion != 4)
            return std::string();
        if (info.dwMinorVersion == 0) {
            // The second character of the CSD text marks OSR2: " C" or " B" gives "Microsoft
            // Windows 95 OSR2 ". A text shorter than two characters never does.
            const bool osr2 = servicePack.size() > 1 && (servicePack[1] == 'C' || servicePack[1] == 'B');
            return std::string("Microsoft Windows 95 ") + (osr2 ? "OSR2 " : "");
        }
        // In the same way, an 'A' in that position marks 98 SE.
        if (info.dwMinorVersion == 10)
            return std::string("Microsoft Windows 98 ") +
                   (servicePack.size() > 1 && servicePack[1] == 'A' ? "SE " : "");
        if (info.dwMinorVersion == 90)
            return "Microsoft Windows Millennium Edition";
        return std::string();
    case VER_PLATFORM_WIN32_NT:
        return WindowsNT(info, extended);
    case VER_PLATFORM_LINUX:
        // The kernel's name and release, as the system reports them.
        return servicePack;
    default:
        return std::string();
    }
}

std::string GameLog::GetComputerNameText()
{
    char name[kTextSize] = {0};
    // size holds the buffer's capacity on the way in, and the name is then measured within the
    // array by strnlen.
    DWORD size = kTextSize;
    if (!GetComputerNameA(name, &size))
        return std::string();
    return std::string(name, strnlen(name, sizeof name));
}

std::string GameLog::GetOSText()
{
    OSVERSIONINFOEXA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    // The extended record is asked for first. A system that rejects its size gets a second call
    // with the basic size, and extended records which record WindowsNT receives.
    bool extended = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)) != FALSE;
    if (!extended) {
        std::memset(&info, 0, sizeof info);
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)))
            return "Unknown";
    }
    return FormatOSText(info, extended);
}

std::string GameLog::GetLanguageText()
{
    char language[kTextSize] = {0};
    // LOCALE_NOUSEROVERRIDE asks for the system default locale's own language name, unaffected by
    // user customisation; a count of zero means failure.
    if (GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SLANGUAGE | LOCALE_NOUSEROVERRIDE, language,
                       static_cast<int>(kTextSize)) <= 0)
        return std::string();
    return std::string(language, strnlen(language, sizeof language));
}

std::string GameLog::GetProcessorText()
{
    std::string vendor, identifier;
    DWORD mhz = 0;
    HKEY key = nullptr;
    // Only the first processor's description is read. When the key cannot be opened, the text
    // becomes ", , ~0 Mhz".
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
        vendor = QueryText(key, "VendorIdentifier");
        identifier = QueryText(key, "Identifier");
        DWORD size = sizeof mhz;
        // ~Mhz is a DWORD value read straight into mhz; a failed read sets it back to 0.
        if (RegQueryValueExA(key, "~Mhz", nullptr, nullptr, reinterpret_cast<BYTE*>(&mhz), &size) !=
            ERROR_SUCCESS)
            mhz = 0;
        RegCloseKey(key);
    }
    return vendor + ", " + identifier + ", ~" + ToString(static_cast<int>(mhz)) + " Mhz";
}

std::string GameLog::GetVideoText()
{
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d)
        return std::string();
    D3DADAPTER_IDENTIFIER8 id;
    // The structures are zeroed first, so a query that fills nothing leaves empty names and zero
    // textures.
    std::memset(&id, 0, sizeof id);
    D3DCAPS8 caps;
    std::memset(&caps, 0, sizeof caps);
    // Adapter 0 with the hardware device type; D3DENUM_NO_WHQL_LEVEL skips the WHQL level lookup.
    d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id);
    d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    d3d->Release();

    // Both names are cut at their last byte, so %s stops within the arrays.
    id.Description[MAX_DEVICE_IDENTIFIER_STRING - 1] = '\0';
    id.Driver[MAX_DEVICE_IDENTIFIER_STRING - 1] = '\0';
    // The driver version's four parts are the high and low words of its high and low halves: a
    // HighPart of 0x0006000E starts the version with 6.14.
    const DWORD high = static_cast<DWORD>(id.DriverVersion.u.HighPart);
    const DWORD low = id.DriverVersion.u.LowPart;
    char text[2 * MAX_DEVICE_IDENTIFIER_STRING + 128];
    std::snprintf(text, sizeof text, "%s, D3D Driver: %s, Version: %d.%d.%d.%d, MaxSimultaneousTextures: %d",
                  id.Description, id.Driver, HIWORD(high), LOWORD(high), HIWORD(low), LOWORD(low),
                  static_cast<int>(caps.MaxSimultaneousTextures));
    return text;
}

std::string GameLog::GetMemoryText()
{
    MEMORYSTATUS status;
    std::memset(&status, 0, sizeof status);
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    // The page-file totals are the figures labelled virtual, and each number takes Megabytes'
    // one-decimal form.
    return "physical " + Megabytes(status.dwTotalPhys) + " mb (available " +
           Megabytes(status.dwAvailPhys) + " mb), virtual " + Megabytes(status.dwTotalPageFile) +
           " mb (available " + Megabytes(status.dwAvailPageFile) + " mb)";
}
