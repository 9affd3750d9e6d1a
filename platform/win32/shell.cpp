// shell32 stand-in: shell folders, opening web links; message boxes and system
// parameters of user32.
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "codepage.h"
#include "paths.h"
#include "platform_internal.h"
#include "safe_file.h"
#include "win_internal.h"

extern char** environ;

namespace win32 {

namespace {
std::vector<platform::headless::MessageBoxRecord> g_boxes;
std::vector<platform::headless::LaunchRecord> g_launches;

std::string Home() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && *value == '/') return value;
    return Home() + "/" + fallback;
}

// A folder of user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Documents"), or the
// fallback. The file is read without waiting: a named pipe in its place
// reads as no file.
std::string UserDir(const char* name, const char* fallback) {
    std::string text;
    platform::ReadRegularFile(XdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs", text);
    std::istringstream in(text);
    std::string line;
    const std::string prefix = std::string(name) + "=";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0) value = Home() + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return Home() + "/" + fallback;
}

bool MakeFolders(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}
}  // namespace

std::vector<platform::headless::MessageBoxRecord>& MessageBoxRecords() { return g_boxes; }

std::string WrapText(const std::string& text, size_t columns) {
    if (columns == 0) return text;
    std::string out;
    size_t lineStart = 0;                  // where the line being filled starts in out
    size_t lastBlank = std::string::npos;  // its last blank, where it may break
    for (const char c : text) {
        if (c == '\n') {
            out += c;
            lineStart = out.size();
            lastBlank = std::string::npos;
            continue;
        }
        if (out.size() - lineStart >= columns) {
            if (c == ' ') {  // the blank at a break goes
                out += '\n';
                lineStart = out.size();
                lastBlank = std::string::npos;
                continue;
            }
            if (lastBlank != std::string::npos) {
                out[lastBlank] = '\n';
                lineStart = lastBlank + 1;
            } else {
                out += '\n';
                lineStart = out.size();
            }
            lastBlank = std::string::npos;
        }
        if (c == ' ') lastBlank = out.size();
        out += c;
    }
    return out;
}

size_t MessageBoxColumns(int displayWidth) {
    // The desktop box's font is a 12-point one; at up to 100 dots an inch
    // none of its glyphs is wider than this. The margin is the box's own
    // border and padding, and some room to the display's edges.
    constexpr int kCharWidth = 16;
    constexpr int kMargin = 60;
    constexpr int kMinColumns = 20;
    const int columns = (displayWidth - kMargin) / kCharWidth;
    return columns > 0 ? size_t(std::max(columns, kMinColumns)) : 0;
}

std::vector<platform::headless::LaunchRecord>& LaunchRecords() { return g_launches; }

}  // namespace win32

using namespace win32;

namespace {

// The XDG folder of a shell folder id (POSIX form, no trailing separator),
// or empty for an id that names none on Linux.
std::string ShellFolderOf(int folder) {
    std::string dir;
    switch (folder & ~CSIDL_FLAG_MASK) {
        case CSIDL_APPDATA:
        case CSIDL_LOCAL_APPDATA:
            dir = XdgFolder("XDG_DATA_HOME", ".local/share");
            break;
        case CSIDL_PERSONAL:
            dir = UserDir("XDG_DOCUMENTS_DIR", "Documents");
            break;
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY:
            dir = UserDir("XDG_DESKTOP_DIR", "Desktop");
            break;
        default:
            return std::string();
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

}  // namespace

HRESULT SHGetFolderPathA(HWND /*hwnd*/, int folder, HANDLE /*token*/, DWORD /*flags*/, LPSTR path) {
    if (!path) return E_INVALIDARG;
    path[0] = 0;
    const std::string dir = ShellFolderOf(folder);
    if (dir.empty()) return E_FAIL;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) {
        if (!(folder & CSIDL_FLAG_CREATE)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        if (!MakeFolders(dir)) return HRESULT_FROM_WIN32(ErrorFromErrno(errno));
    }
    const std::string windows = platform::ToWindowsPath(dir);
    if (windows.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    std::memcpy(path, windows.c_str(), windows.size() + 1);
    return S_OK;
}

std::string platform::ShellFolderName(int folder) {
    return platform::ToWindowsPath(ShellFolderOf(folder));
}

BOOL SHGetSpecialFolderPathA(HWND hwnd, LPSTR path, int folder, BOOL create) {
    return SUCCEEDED(SHGetFolderPathA(hwnd, folder | (create ? CSIDL_FLAG_CREATE : 0), nullptr,
                                      SHGFP_TYPE_CURRENT, path))
               ? TRUE
               : FALSE;
}

HINSTANCE ShellExecuteA(HWND /*hwnd*/, LPCSTR operation, LPCSTR file, LPCSTR /*parameters*/,
                        LPCSTR /*directory*/, INT /*showCmd*/) {
    auto result = [](int code) { return reinterpret_cast<HINSTANCE>(intptr_t(code)); };
    if (operation && *operation && strcasecmp(operation, "open") != 0) return result(SE_ERR_NOASSOC);
    if (!file) return result(SE_ERR_FNF);
    // Only web links, handed over whole as one argument: a link cannot become
    // an option or a second argument, and no shell ever reads it.
    // Blanks and line ends around the link (a link file's CR) are not part of it.
    std::string link = file;
    const size_t first = link.find_first_not_of(" \t\r\n");
    link = first == std::string::npos ? std::string() : link.substr(first, link.find_last_not_of(" \t\r\n") - first + 1);
    const bool web = strncasecmp(link.c_str(), "http://", 7) == 0 || strncasecmp(link.c_str(), "https://", 8) == 0;
    bool clean = web && link.size() > (link[4] == ':' ? 7u : 8u);
    for (unsigned char c : link) {
        if (c <= 0x20 || c == 0x7F) clean = false;
    }
    if (!clean) {
        std::fprintf(stderr, "ShellExecuteA: refused to open \"%s\": only http and https links are opened\n",
                     file);
        return result(SE_ERR_ACCESSDENIED);
    }
    platform::headless::LaunchRecord record;
    record.argv = {"xdg-open", platform::Cp1252ToUtf8(link)};
    if (platform::IsHeadless()) {
        g_launches.push_back(record);
        return result(33);
    }
    std::vector<char*> argv;
    for (std::string& a : record.argv) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ);
    if (err != 0) return result(err == ENOENT ? SE_ERR_FNF : SE_ERR_ACCESSDENIED);
    ReapLater(pid);
    return result(33);
}

BOOL SystemParametersInfoA(UINT action, UINT /*param*/, PVOID data, UINT /*winIni*/) {
    if (action == SPI_GETWORKAREA && data) {
        RECT* r = static_cast<RECT*>(data);
        r->left = 0;
        r->top = 0;
        r->right = Screen().desktopWidth;
        r->bottom = Screen().desktopHeight;
        if (!platform::IsHeadless()) {
            int w = 0, h = 0;
            backend::DesktopSize(&w, &h);
            if (w > 0 && h > 0) {
                r->right = w;
                r->bottom = h;
            }
        }
        return TRUE;
    }
    if (action == SPI_SETDESKWALLPAPER) return SetDesktopWallpaper(static_cast<LPCSTR>(data));
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string body = text ? text : "";
    const std::string title = caption ? caption : "Error";
    // The default button of each button set.
    static const int kButtons[6][3] = {
        {IDOK, 0, 0},           {IDOK, IDCANCEL, 0},  {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0},    {IDRETRY, IDCANCEL, 0},
    };
    const UINT set = (type & 0xF) < 6 ? (type & 0xF) : 0;
    UINT index = (type >> 8) & 0xF;
    if (index > 2 || kButtons[set][index] == 0) index = 0;
    const int defaultAnswer = kButtons[set][index];

    bool shown = false;
    int answer = defaultAnswer;
    // Tests that start the program on a desktop have its boxes answered as
    // headless: no test waits for a click.
    const char* noBoxes = std::getenv("VEILMARK_NO_MESSAGE_BOXES");
    const bool boxes = !noBoxes || !*noBoxes || std::strcmp(noBoxes, "0") == 0;
    if (!platform::IsHeadless() && boxes)
        answer = backend::ShowMessageBox(owner, body, title, type, defaultAnswer, &shown);
    if (!shown) {
        std::fprintf(stderr, "MessageBox [%s]: %s\n", platform::Cp1252ToUtf8(title).c_str(),
                     platform::Cp1252ToUtf8(body).c_str());
        answer = defaultAnswer;
    }
    g_boxes.push_back({owner, body, title, unsigned(type), answer});
    return answer;
}
