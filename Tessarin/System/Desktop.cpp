#include "Tessarin/System/Desktop.h"

#include "Tessarin/Core/Conversions.h"
#include "Tessarin/Core/Engine.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/Script/ScriptUtils.h"
#include "Tessarin/System/GameLog.h"
#include "Tessarin/System/RegistryKey.h"
#include "engine2d/TARN_Impl.h"
#include "platform/common/paths.h"

#include <d3dx8.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

const char kTestFileName[] = "writetest.dat";

// The screen's shape and width, compared in integers: 4:3 exactly when
// width * 3 equals height * 4.
bool IsFourByThree(int width, int height)
{
    return int64_t(width) * 3 == int64_t(height) * 4;
}

// The folder joined with the relative path, a backslash after each level;
// each level is made on the way when `make` says so (one that exists already
// is no error).
std::string JoinFolders(const std::string& folder, const std::string& relativePath, bool make)
{
    std::string result = folder + "\\";
    std::string rest = relativePath;
    if (rest.empty() || rest.back() != '\\')
        rest += '\\';
    while (!rest.empty()) {
        const std::string::size_type end = rest.find('\\') + 1;
        result += rest.substr(0, end);
        rest.erase(0, end);
        if (make)
            CreateDirectoryA(result.c_str(), nullptr);
    }
    return result;
}

// What lies at the path itself (a link is not looked through).
enum class Occupant { Nothing, FileOrLink, Other };
Occupant WhatLiesAt(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status =
        std::filesystem::symlink_status(platform::ResolvePath(path), ec);
    if (!std::filesystem::exists(status))
        return Occupant::Nothing;
    return std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status) ? Occupant::FileOrLink
                                                                                           : Occupant::Other;
}

// The name of the special folder joined with the relative path, as
// CreateUserFolder would give it, also where the system cannot hand the
// folder out (too long a name, or no way to make it); nothing is made.
// Empty when the system names no such folder.
std::string UserFolderName(int folderId, const std::string& relativePath)
{
    const std::string folder = platform::ShellFolderName(folderId);
    return folder.empty() ? std::string() : JoinFolders(folder, relativePath, false);
}

// Whether the folder joined with a name of longestName characters fits the
// system's limit on paths (MAX_PATH with its terminating zero, as PATH_MAX
// on Linux). A relative folder (the empty name is the current one) lies in
// the current folder.
bool HoldsNamesOf(const std::string& folder, size_t longestName)
{
    size_t length = folder.size();
    if (folder.empty() || (folder[0] != '\\' && folder[0] != '/')) {
        std::error_code ec;
        const std::string current = std::filesystem::current_path(ec).string();
        if (ec)
            return false;
        length += current.size() + 1;
    }
    return length + longestName < MAX_PATH;
}

}  // namespace

std::string ChooseSaveFolder(const std::string& relativePath, const std::string& fallback,
                             std::string* unwritable, size_t longestName)
{
    static const int kFolders[] = {CSIDL_APPDATA, CSIDL_COMMON_APPDATA, CSIDL_LOCAL_APPDATA};
    if (unwritable)
        unwritable->clear();
    for (int id : kFolders) {
        const std::string folder = CreateUserFolder(id, relativePath);
        const bool usable = IsFolderWritable(folder) && HoldsNamesOf(folder, longestName);
        // The user's own folder that is not the answer is told, also when the
        // system could not hand it out (the empty name is the current folder).
        if (unwritable && id == CSIDL_APPDATA && (folder.empty() || !usable))
            *unwritable = folder.empty() ? UserFolderName(id, relativePath) : folder;
        if (usable)
            return folder;
    }
    GameLog::GetInstance()->Warning("Unable to find suitable folder to save data.");
    return fallback;
}

std::string CreateUserFolder(int folderId, const std::string& relativePath)
{
    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, folderId | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path)))
        return std::string();
    return JoinFolders(path, relativePath, true);
}

bool IsFolderWritable(const std::string& folder)
{
    std::string file = folder + kTestFileName;
    for (char& c : file) {
        if (c == '/')
            c = '\\';
    }
    // The test file is made new: a link in its place is never written
    // through, a file there never truncated. A file or a link at the name (of
    // another start testing the same folder at the same moment, or left by a
    // test cut short) is removed, a link itself and never what it names, and
    // the file made again; one gone again by the time it is looked at is
    // simply tried again. Only what stays in the way and is no file or link
    // (a folder, a pipe), or a create that fails with nothing in the way,
    // makes the folder one that cannot be written. The tries are bounded:
    // every other start makes its test file once, so a name taken again and
    // again by them is given up on long after they have all been through.
    const auto create = [&file] {
        return CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    };
    const int kTries = 100;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        handle = create();
        if (handle != INVALID_HANDLE_VALUE)
            break;
        const DWORD error = GetLastError();
        switch (WhatLiesAt(file)) {
        case Occupant::Nothing:
            // Nothing in the way now: a file there at the create has gone
            // since; any other failure is the folder's own.
            if (error != ERROR_FILE_EXISTS)
                return false;
            break;
        case Occupant::FileOrLink:
            DeleteFileA(file.c_str());  // may be gone already, removed by its maker
            break;
        case Occupant::Other:
            return false;
        }
    }
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    bool writable = GetFileSize(handle, nullptr) != INVALID_FILE_SIZE;
    if (writable) {
        DWORD written = 0;
        writable = WriteFile(handle, "12345", 5, &written, nullptr) && written != 0;
    }
    CloseHandle(handle);
    DeleteFileA(file.c_str());
    return writable;
}

std::string GetExecutableFolder()
{
    const std::string path = ProgramFileName();
    const std::string::size_type cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string PickWallpaper(const std::string& name1024x768, const std::string& name800x600,
                          const std::string& name1280x960, const std::string& nameWide)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (!IsFourByThree(width, height))
        return nameWide;
    if (width == 1024)
        return name1024x768;
    return width < 1024 ? name800x600 : name1280x960;
}

void SetSystemWallpaper(const std::string& baseName)
{
    SetSystemWallpaper(baseName + "-1024x768.bmp", baseName + "-800x600.bmp", baseName + "-1280x960.bmp",
                       baseName + "-1280x800.bmp");
}

void SetSystemWallpaper(const std::string& name1024x768, const std::string& name800x600,
                        const std::string& name1280x960, const std::string& nameWide)
{
    std::string file = GetExecutableFolder() + PickWallpaper(name1024x768, name800x600, name1280x960, nameWide);
    SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, &file[0], SPIF_UPDATEINIFILE);
}

bool SetSystemWallpaper(const std::string& image4to3, const std::string& imageWide)
{
    if (!IsFileExists(image4to3) && !IsFileExists(imageWide))
        return false;
    const std::string picked = PickWallpaper(image4to3, image4to3, image4to3, imageWide);
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    std::string bitmap = (engine ? engine->GetSaveFolder() : std::string()) + ExtractFileName(picked) + ".bmp";

    TARN_Impl* tarn = static_cast<TARN_Impl*>(tarnCreate(TARN_VERSION));
    if (!tarn)
        return false;
    bool saved = false;
    if (HTEXTURE texture = tarn->Texture_Load(picked.c_str(), 0, false)) {
        IDirect3DSurface8* surface = nullptr;
        IDirect3DTexture8* d3dTexture = tarn->_Tex(texture);
        if (d3dTexture && SUCCEEDED(d3dTexture->GetSurfaceLevel(0, &surface)) && surface) {
            // The image alone: the texture's surface is padded to powers of
            // two, and the padding is no part of the picture.
            RECT image = {0, 0, tarn->Texture_GetWidth(texture, true), tarn->Texture_GetHeight(texture, true)};
            saved = SUCCEEDED(D3DXSaveSurfaceToFileA(bitmap.c_str(), D3DXIFF_BMP, surface, nullptr, &image));
            surface->Release();
        }
        tarn->Texture_Free(texture);
    }
    tarn->Release();
    if (!saved)
        return false;
    // The desktop may not offer a way to set it; that is a failure too.
    return SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, &bitmap[0], SPIF_UPDATEINIFILE) != FALSE;
}

void SetSystemScreenSaver(const std::string& fileName)
{
    const std::string path = GetExecutableFolder() + fileName;
    if (ExtractFileExtention(path) == "exe") {
        // The program is named on its own and quoted on the command line, so
        // blanks in the folder can never make another program run.
        std::string commandLine = "\"" + path + "\"";
        STARTUPINFOA startup;
        ZeroMemory(&startup, sizeof startup);
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process;
        ZeroMemory(&process, sizeof process);
        if (CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        return;
    }
    // A buffer too small gets the size needed back, and the name is read
    // again whole.
    std::vector<char> shortPath(MAX_PATH);
    DWORD length = GetShortPathNameA(path.c_str(), shortPath.data(), DWORD(shortPath.size()));
    if (length >= shortPath.size()) {
        shortPath.resize(length);
        length = GetShortPathNameA(path.c_str(), shortPath.data(), DWORD(shortPath.size()));
    }
    if (length == 0 || length >= shortPath.size())
        return;
    CRegistryKey key("Control Panel\\Desktop");
    if (key.IsOpened())
        key.SetString("SCRNSAVE.EXE", shortPath.data());
}

bool SaveResourceIntoMyDocumetsFolder(const std::string& sourceName, const std::string& targetName)
{
    // The target is a plain file name: nothing may lead out of the folder.
    if (targetName.empty() || targetName.find_first_of("/\\") != std::string::npos ||
        targetName.find("..") != std::string::npos) {
        GameLog::GetInstance()->Warning("Refused to copy into the documents folder under the name \"" +
                                        targetName + "\".");
        return false;
    }
    char documents[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, FALSE) || !documents[0]) {
        GameLog::GetInstance()->Warning("No documents folder to copy \"" + targetName + "\" into.");
        return false;
    }
    const std::string target = std::string(documents) + "\\" + targetName;
    // A file of that name already there is replaced, so that the same copy
    // can be made again.
    if (!CopyFileA((GetExecutableFolder() + sourceName).c_str(), target.c_str(), FALSE)) {
        GameLog::GetInstance()->Warning("Unable to copy \"" + sourceName + "\" to \"" + target + "\".");
        return false;
    }
    return true;
}

bool IsPortraitScreen()
{
    return GetSystemMetrics(SM_CYSCREEN) > GetSystemMetrics(SM_CXSCREEN);
}

bool HasDisplayMode(int width, int height)
{
    DEVMODEA mode;
    for (DWORD number = 0;; ++number) {
        ZeroMemory(&mode, sizeof mode);
        mode.dmSize = sizeof mode;
        if (!EnumDisplaySettingsA(nullptr, number, &mode))
            return false;
        if (int(mode.dmPelsWidth) == width && int(mode.dmPelsHeight) == height && mode.dmBitsPerPel == 32)
            return true;
    }
}

bool CheckScreen(int width, int height)
{
    if (IsPortraitScreen()) {
        MessageBoxA(nullptr, "The game cannot be run in Portrait mode.", "Portrait Mode", MB_OK | MB_ICONSTOP);
        return false;
    }
    if (HasDisplayMode(width, height))
        return true;
    const std::string text = "The application requires screen resolution " + std::to_string(width) + " x " +
                             std::to_string(height) + ".";
    MessageBoxA(nullptr, text.c_str(), "Initialization fail.", MB_OK | MB_ICONSTOP);
    return false;
}

void OpenWithShell(const std::string& path)
{
    ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, 5);
}

void GetCpuFeatures(bool& hasMmx, bool& hasSse)
{
    hasMmx = false;
    hasSse = false;
#if defined(__i386__) || defined(__x86_64__)
    // The compiler's feature test reads the processor's feature bits; every
    // processor that reports them runs the instructions.
    __builtin_cpu_init();
    hasMmx = __builtin_cpu_supports("mmx") != 0;
    hasSse = __builtin_cpu_supports("sse") != 0;
#endif
}

namespace {

void SetWallpaperFromBase(const std::string& baseName)
{
    SetSystemWallpaper(baseName);
}

void SetWallpaperFromNames(const std::string& name1024x768, const std::string& name800x600,
                           const std::string& name1280x960, const std::string& nameWide)
{
    SetSystemWallpaper(name1024x768, name800x600, name1280x960, nameWide);
}

bool SetWallpaperFromImage(const std::string& image4to3, const std::string& imageWide)
{
    return SetSystemWallpaper(image4to3, imageWide);
}

}  // namespace

// Free functions over texts: nothing is owned on either side.
bool RegisterDesktopBindings()
{
    luabind::module(ScriptHost::GetInstance()->GetState())[
        luabind::def("SetSystemWallpaper", &SetWallpaperFromBase),
        luabind::def("SetSystemWallpaper", &SetWallpaperFromNames),
        luabind::def("SetSystemWallpaper", &SetWallpaperFromImage),
        luabind::def("SetSystemScreenSaver", &SetSystemScreenSaver),
        luabind::def("SaveResourceIntoMyDocumetsFolder", &SaveResourceIntoMyDocumetsFolder)];
    return true;
}

static const bool s_desktopBindingsRegistered = RegisterBinding(BindingOrder::Desktop, &RegisterDesktopBindings);
