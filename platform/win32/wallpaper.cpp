// The desktop wallpaper (SystemParametersInfoA with SPI_SETDESKWALLPAPER).
// Linux has no one way to set it: each desktop keeps it in its own settings
// and offers a documented tool to change them. GNOME (and the desktops built
// on its settings: Unity, Budgie), Cinnamon and MATE are set with `gsettings`,
// Xfce with `xfconf-query`; the tools are started with an argument vector,
// never through a shell. On any other desktop the call fails with
// ERROR_NOT_SUPPORTED.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <sstream>

#include "paths.h"
#include "win_internal.h"

extern char** environ;

namespace win32 {

namespace {

// What recorded programs print, headless, by program name.
std::map<std::string, std::string> g_toolOutput;

// A settings tool gets this long to finish; a tool that hangs is left to end
// on its own and the setting counts as failed.
const int kToolMilliseconds = 5000;

long NowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return long(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Runs the program (looked up on PATH) with the arguments and waits for it;
// true when it ran and exited with status 0. Its standard output is kept in
// *output when asked for, its error output is dropped. Headless the run is
// recorded and succeeds with the output a test set for the program.
bool RunTool(std::vector<std::string> argv, std::string* output) {
    if (platform::IsHeadless()) {
        LaunchRecords().push_back({argv});
        if (output) {
            auto it = g_toolOutput.find(argv[0]);
            *output = it == g_toolOutput.end() ? std::string() : it->second;
        }
        return true;
    }
    int pipeFds[2] = {-1, -1};
    if (output && pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(&a[0]);
    args.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) close(pipeFds[1]);
    if (err != 0) {
        if (output) close(pipeFds[0]);
        return false;
    }
    const long deadline = NowMs() + kToolMilliseconds;
    if (output) {
        char buffer[4096];
        for (;;) {
            const long left = deadline - NowMs();
            if (left <= 0) break;
            struct pollfd p = {pipeFds[0], POLLIN, 0};
            const int ready = poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            output->append(buffer, size_t(n));
        }
        close(pipeFds[0]);
    }
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return false;
        if (NowMs() >= deadline) {
            ReapLater(pid);
            return false;
        }
        struct timespec pause = {0, 10 * 1000000};
        nanosleep(&pause, nullptr);
    }
}

// The desktops named by XDG_CURRENT_DESKTOP ("ubuntu:GNOME"), in order.
std::vector<std::string> CurrentDesktops() {
    std::vector<std::string> names;
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    std::istringstream in(value ? value : "");
    std::string name;
    while (std::getline(in, name, ':')) {
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// A file: address for an absolute path; every byte outside the unreserved
// set and '/' is escaped.
std::string FileUri(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

bool SetWithXfconf(const std::string& path) {
    // Xfce keeps one image per monitor and workspace, named by properties
    // ending in "/last-image"; each one gets the picture.
    std::string listing;
    if (!RunTool({"xfconf-query", "-c", "xfce4-desktop", "-l"}, &listing)) return false;
    std::istringstream in(listing);
    std::string property;
    bool any = false;
    bool ok = true;
    const std::string suffix = "/last-image";
    while (std::getline(in, property)) {
        while (!property.empty() && (property.back() == '\r' || property.back() == ' ')) property.pop_back();
        if (property.size() <= suffix.size() || property.compare(0, 9, "/backdrop") != 0 ||
            property.compare(property.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        any = true;
        if (!RunTool({"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", path}, nullptr)) ok = false;
    }
    return any && ok;
}

}  // namespace

void SetToolOutput(const std::string& program, const std::string& output) { g_toolOutput[program] = output; }
void ResetToolOutput() { g_toolOutput.clear(); }

BOOL SetDesktopWallpaper(LPCSTR file) {
    if (!file || !*file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string resolved = OpenPath(file);
    char absolute[PATH_MAX];
    struct stat st;
    if (!realpath(resolved.c_str(), absolute) || stat(absolute, &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const std::string path = absolute;
    for (const std::string& desktop : CurrentDesktops()) {
        const char* name = desktop.c_str();
        bool ok = false;
        if (strcasecmp(name, "GNOME") == 0 || strcasecmp(name, "Unity") == 0 || strcasecmp(name, "Budgie") == 0) {
            const std::string uri = FileUri(path);
            ok = RunTool({"gsettings", "set", "org.gnome.desktop.background", "picture-uri", uri}, nullptr);
            // The dark style's picture exists from GNOME 42 on; older
            // versions lack the key, which is no failure.
            if (ok) RunTool({"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", uri}, nullptr);
        } else if (strcasecmp(name, "X-Cinnamon") == 0 || strcasecmp(name, "Cinnamon") == 0) {
            ok = RunTool({"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", FileUri(path)},
                         nullptr);
        } else if (strcasecmp(name, "MATE") == 0) {
            ok = RunTool({"gsettings", "set", "org.mate.background", "picture-filename", path}, nullptr);
        } else if (strcasecmp(name, "XFCE") == 0) {
            ok = SetWithXfconf(path);
        } else {
            continue;
        }
        if (ok) return TRUE;
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

}  // namespace win32
