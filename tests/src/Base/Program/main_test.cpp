// The program as it is linked (this test program is linked the same way):
// every script registrar of the source tree is part of it, so every script
// class and function bound so far exists in Lua. A registrar whose file
// nothing else refers to would otherwise be left out of the program by the
// linker, and its script names would silently be missing.
//
// This test is a program of its own (its own folder): it must look at the
// registry before anything in the process has used the script host, and the
// other tests of the game start and stop the engine, script host included.
#include "Tessarin/Script/BindingRegistry.h"
#include "Tessarin/Script/ScriptHost.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The program's source files, read whole.
std::vector<std::string> ProgramSources() {
    std::vector<std::string> texts;
    for (const char* layer : {"engine2d", "Tessarin", "src"}) {
        const fs::path root = fs::path(VEILMARK_SOURCE_DIR) / layer;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".cpp") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return texts;
}

// The registrars written in the sources: file-scope constants initialised by
// RegisterBinding ("= RegisterBinding(": the value of a constant, not a call
// in a body).
size_t CountRegistrars(const std::vector<std::string>& sources) {
    size_t count = 0;
    for (const std::string& text : sources) {
        for (size_t at = text.find("RegisterBinding("); at != std::string::npos;
             at = text.find("RegisterBinding(", at + 1)) {
            const size_t before = text.find_last_not_of(" \t\r\n", at - 1);
            if (before != std::string::npos && text[before] == '=') ++count;
        }
    }
    return count;
}

// The names written after each `opener` in a source: the identifier that
// starts right after the first `marker` following the opener in the same
// statement.
void NamesAfter(const std::string& text, const std::string& opener, const std::string& marker,
                std::set<std::string>& names, bool assignedOnly = false) {
    for (size_t at = text.find(opener); at != std::string::npos; at = text.find(opener, at + 1)) {
        const size_t mark = text.find(marker, at + opener.size());
        if (mark == std::string::npos || text.find(';', at) < mark) continue;
        size_t end = mark + marker.size();
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
        if (assignedOnly) {
            // A global the program only reads (a function the scripts
            // define) is not bound: the name must be followed by "] =".
            const size_t after = text.find_first_not_of(" \t\r\n", text.find(']', end) + 1);
            if (after == std::string::npos || text[after] != '=' || text.compare(after, 2, "==") == 0) continue;
        }
        if (end > mark + marker.size()) names.insert(text.substr(mark + marker.size(), end - mark - marker.size()));
    }
}

// The names the registering sources give scripts at the top level: classes
// (class_<...>("Name")), free functions (luabind::def("Name", ...)) and
// global values (globals(L)["Name"]). Sources without a registrar bind
// their names when the program calls them, which is not this test's matter.
std::set<std::string> BoundNames(const std::vector<std::string>& sources) {
    std::set<std::string> names;
    for (const std::string& text : sources) {
        if (CountRegistrars({text}) == 0) continue;
        NamesAfter(text, "class_<", ">(\"", names);
        NamesAfter(text, "luabind::def(", "\"", names);
        NamesAfter(text, "globals(", ")[\"", names, true);
    }
    return names;
}

bool IsGlobal(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return present;
}

}  // namespace

TEST(Program, EveryRegistrarIsLinkedAndEveryScriptNameBound) {
    const std::vector<std::string> sources = ProgramSources();

    // Nothing has used the script host yet: every registrar's function waits.
    const size_t expected = CountRegistrars(sources);
    ASSERT_GT(expected, 0u);
    EXPECT_EQ(expected, BindingRegistry::GetInstance()->GetPendingCount());

    const std::set<std::string> names = BoundNames(sources);
    // The scan itself finds what was bound from the start.
    for (const char* known : {"Timer", "CEntity", "CreateAutoRegisterEntity", "DEFAULT_TAG_NAME"})
        ASSERT_EQ(1u, names.count(known)) << known;

    lua_State* L = ScriptHost::GetInstance()->GetState();
    for (const std::string& name : names)
        EXPECT_TRUE(IsGlobal(L, name.c_str())) << name;
}

namespace {

// Without any desktop, and not asked to run headless, the program cannot show
// its window: it says why on standard error and ends with a failure status
// instead of running unseen or reporting success.
TEST(Program, WithoutADisplayItSaysSoAndEndsWithAFailure) {
    const fs::path scratch = fs::temp_directory_path() / "no_display";
    fs::create_directories(scratch);
    const fs::path err = scratch / "stderr.txt";
    const fs::path status = scratch / "status.txt";
    const std::string command =
        std::string("cd '") + VEILMARK_BIN_DIR + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
        "-u VEILMARK_HEADLESS ASAN_OPTIONS=detect_leaks=0 HOME='" + scratch.string() + "' XDG_DATA_HOME='" +
        scratch.string() + "' ./veilmark 2>'" + err.string() + "' >/dev/null; echo $? >'" + status.string() + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    std::ifstream statusFile(status);
    int code = -1;
    statusFile >> code;
    EXPECT_EQ(1, code);
    std::ifstream errFile(err);
    const std::string text((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("No display was found")) << text;
    EXPECT_NE(std::string::npos, text.find("VEILMARK_HEADLESS=1")) << text;
}

}  // namespace

namespace {

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// How long a run of the program, or a wait for a sign of it, may last: a
// bound for hangs only. A correct run is done long before, however slow or
// busy the machine; every wait ends as soon as its sign is there.
constexpr int kHangSeconds = 240;

// A start in full screen, as every start after one switch to it (Alt+Enter)
// is, and as a missing "Windowed" setting asks: the program runs under a
// private Xvfb of the given size with a fresh home, draws frames on the
// device, closes itself after 30 of them (VEILMARK_CLOSE_AFTER_FRAMES, as by
// its close button) and ends cleanly, still in full screen. The OpenGL device
// once wrote past the window's picture at this start and crashed. A desktop
// smaller than the game forces full screen with the picture scaled down; it
// once offered no mode of the game's size, and the program ended at once.
TEST(Program, StartsInFullScreenOnBothDevicesAndEndsCleanly) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run here";
    const struct {
        const char* device;  // VEILMARK_DEVICE
        const char* desktop;
        const char* settings;  // the save folder's "app.ini"
        const char* driver;    // as "app.log" names it
        const char* box;       // the message box it raises and has answered
    } cases[] = {
        {"", "1024x768", "[SYSTEM]\r\nWindowed=0\r\n", "veilmark_opengl", ""},
        {"", "1280x1024", "", "veilmark_opengl", ""},
        {"software", "1280x1024", "[SYSTEM]\r\nWindowed=0\r\n", "veilmark_sw", ""},
        {"", "800x600", "[SYSTEM]\r\nWindowed=1\r\n", "veilmark_opengl", "desktop is not larger than the game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.desktop + " \"" + c.settings + "\"");
        const fs::path scratch = fs::temp_directory_path() / "full_screen";
        fs::remove_all(scratch);
        const fs::path save = scratch / "data" / "Quelvane" / "Veilmark" / "SE";
        fs::create_directories(save);
        const fs::path output = scratch / "output.txt";
        const fs::path status = scratch / "status.txt";
        // Killed, not asked to close, if it hangs: a hang is no clean end.
        // Its message boxes are answered on standard error, so that no box
        // waits for a click where SDL can draw one.
        const std::string command =
            std::string("cd '") + VEILMARK_BIN_DIR + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
            "-u VEILMARK_HEADLESS VEILMARK_DEVICE='" + c.device + "' VEILMARK_CLOSE_AFTER_FRAMES=30 "
            "VEILMARK_NO_MESSAGE_BOXES=1 "
            "LSAN_OPTIONS=suppressions='" VEILMARK_SOURCE_DIR "/tests/lsan.supp' HOME='" + scratch.string() +
            "' XDG_DATA_HOME='" + (scratch / "data").string() + "' XDG_CONFIG_HOME='" +
            (scratch / "config").string() + "' xvfb-run -a -s '-screen 0 " + c.desktop +
            "x24 -nolisten tcp' timeout -s KILL " + std::to_string(kHangSeconds) + " ./veilmark >'" +
            output.string() + "' 2>&1; echo $? >'" + status.string() + "'";
        // The leak check's own tracer now and then crashes at the end of a
        // run on a loaded machine ("LeakSanitizer has encountered a fatal
        // error", no leak named): such a run says nothing of the program and
        // is made again, once.
        int code = -1;
        for (int run = 0; run < 2; ++run) {
            fs::remove(save / "app.log");
            std::ofstream(save / "app.ini", std::ios::binary | std::ios::trunc) << c.settings;
            ASSERT_EQ(0, std::system(command.c_str()));
            std::ifstream(status) >> code;
            if (code == 0 || ReadWhole(output).find("LeakSanitizer has encountered a fatal error") == std::string::npos)
                break;
        }
        EXPECT_EQ(0, code) << ReadWhole(output);
        if (*c.box) {
            EXPECT_NE(std::string::npos, ReadWhole(output).find(c.box)) << ReadWhole(output);
        }
        const std::string log = ReadWhole(save / "app.log");
        for (const std::string& line : {std::string("D3D Driver: ") + c.driver, std::string("Mode: 1024 x 768"),
                                       std::string("----HINT: EntityManager is created."),
                                       std::string("----HINT: TARN is destroyed."), std::string("The End.")})
            EXPECT_NE(std::string::npos, log.find(line)) << line << " in\n" << log;
        EXPECT_EQ(std::string::npos, log.find("drawing in software from now on")) << log;
        EXPECT_NE(std::string::npos, ReadWhole(save / "app.ini").find("Windowed=0"));
    }
}

}  // namespace

namespace {

// A start whose resource script is missing or damaged would bring up screens
// without their buttons: the program says so (headless, its message box goes
// to standard error) and ends with a failure status. The program runs from a
// folder of its own (a hard link of the built program, so that its program
// folder is that one), whose data/ links to the bundled files but for the
// resource script.
TEST(Program, AStartWhoseResourceScriptFailsSaysSoAndEndsWithAFailure) {
    const fs::path scratch = fs::temp_directory_path() / "no_resource_script";
    fs::remove_all(scratch);
    const fs::path program = scratch / "program";
    fs::create_directories(program);
    fs::create_hard_link(fs::path(VEILMARK_BIN_DIR) / "veilmark", program / "veilmark");
    fs::copy_file(fs::path(VEILMARK_SOURCE_DIR) / "app.ini", program / "app.ini");
    const fs::path source = fs::path(VEILMARK_SOURCE_DIR) / "data";
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        const fs::path name = fs::relative(entry.path(), source);
        if (entry.is_directory())
            fs::create_directories(program / "data" / name);
        else if (name != fs::path("Resource") / "main.res")
            fs::create_symlink(entry.path(), program / "data" / name);
    }
    const fs::path err = scratch / "stderr.txt";
    const fs::path status = scratch / "status.txt";
    const std::string command =
        "cd '" + program.string() + "' && env VEILMARK_HEADLESS=1 ASAN_OPTIONS=detect_leaks=0 HOME='" +
        scratch.string() + "' XDG_DATA_HOME='" + (scratch / "data").string() +
        "' timeout -s KILL " + std::to_string(kHangSeconds) + " ./veilmark 2>'" + err.string() +
        "' >/dev/null; echo $? >'" + status.string() + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    int code = -1;
    std::ifstream(status) >> code;
    EXPECT_EQ(1, code);
    const std::string text = ReadWhole(err);
    EXPECT_NE(std::string::npos, text.find("MessageBox [The game cannot start]: ")) << text;
    EXPECT_NE(std::string::npos, text.find("data/Resource/main.res")) << text;
}

}  // namespace

namespace {

// Starts argv from the program folder (its first word the program there, or
// one found on the PATH of env) in a process group of its own, with exactly
// the environment env; its standard output and error go to the file.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, const fs::path& output) {
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // As from a terminal, whatever this test program was started to ignore.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        if (chdir(VEILMARK_BIN_DIR) != 0) _exit(126);
        std::vector<char*> args, envp;
        for (std::string& a : argv) args.push_back(&a[0]);
        args.push_back(nullptr);
        for (std::string& e : env) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// A file of /proc read whole; empty when its process is gone, also when it
// ends while the file is read (the read then fails).
std::string ReadProcFile(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[1024];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    close(fd);
    return n < 0 ? std::string() : text;
}

// Whether the process has ended (it is not collected).
bool Ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

// Whether the file comes to hold the text within the seconds, while the
// process runs.
bool WaitForText(const fs::path& file, const std::string& text, pid_t pid, int seconds) {
    for (int tries = 0; tries < seconds * 100; ++tries) {
        if (ReadWhole(file).find(text) != std::string::npos) return true;
        if (Ended(pid)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The status of the process once it ended within the seconds; -1 if not.
int StatusWithin(pid_t pid, int seconds) {
    for (int tries = 0; tries < seconds * 10; ++tries) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
}

// The line the game's log has once the game started (its players loaded)
// and hands over to its scripts' first screen.
const char kStarted[] = "Lua: StartApplication";

// Asked to end from outside (Ctrl+C, a termination signal, the hang-up of a
// closed terminal or a dropped session), the game ends through its exit path
// as by its close button: its players saved, its logs closed, a clean
// status. One request often comes as two signals microseconds apart:
// `timeout`, passing on a signal as at its own expiry, signals the program
// and then its process group. The programs run headless, side by side, each
// in a fresh save folder, and are signalled once their engine has started.
// (A signal sent again before the first was taken is one signal; two
// different ones are both taken.)
TEST(Program, AskedToEndFromOutsideItEndsThroughItsExitPath) {
    struct Case {
        const char* name;
        std::vector<int> signals;  // sent back to back
        bool throughTimeout;       // sent to `timeout`, which runs the program
        fs::path save;
        fs::path output;
        pid_t pid;
    } cases[] = {
        {"two_signals", {SIGTERM, SIGINT}, false, {}, {}, -1},
        {"timeout", {SIGTERM}, true, {}, {}, -1},
        {"hang_up", {SIGHUP}, false, {}, {}, -1},
    };
    for (Case& c : cases) {
        const fs::path home = fs::temp_directory_path() / "asked_to_end" / c.name;
        fs::remove_all(home);
        c.save = home / "data" / "Quelvane" / "Veilmark" / "SE";
        fs::create_directories(c.save);
        c.output = home / "output.txt";
        std::vector<std::string> argv = {"./veilmark"};
        if (c.throughTimeout) argv.insert(argv.begin(), {"timeout", "600"});
        c.pid = Spawn(argv,
                      {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
                       "XDG_CONFIG_HOME=" + (home / "config").string(), "VEILMARK_HEADLESS=1",
                       "ASAN_OPTIONS=detect_leaks=0", "PATH=/usr/bin:/bin"},
                      c.output);
        ASSERT_GT(c.pid, 0);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!WaitForText(c.save / "app.log", "EntityManager is created.", c.pid, kHangSeconds)) {
            ADD_FAILURE() << "the game did not start:\n" << ReadWhole(c.output);
            continue;
        }
        for (const int signal : c.signals) kill(c.pid, signal);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = StatusWithin(c.pid, kHangSeconds);
        if (status == -1) {
            kill(-c.pid, SIGKILL);
            waitpid(c.pid, nullptr, 0);
        }
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "status " << status << "\n" << ReadWhole(c.output);
        EXPECT_TRUE(fs::exists(c.save / "data" / "users.xml")) << "the players were not saved";
        EXPECT_NE(std::string::npos, ReadWhole(c.save / "app.log").find("The End.")) << ReadWhole(c.save / "app.log");
    }
}

// The program on an X server of its own, which the tests start themselves
// (and may end), with a fresh home and save folder, bounding every wait;
// where no X server can be started, they are skipped with the reason.
class ProgramOnX : public ::testing::Test {
protected:
    void SetUp() override {
        // Boxes left by a program that was killed come to this process, which
        // can then tell when they have ended.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        scratch_ = fs::temp_directory_path() / "program_on_x";
        fs::remove_all(scratch_);
        save_ = scratch_ / "data" / "Quelvane" / "Veilmark" / "SE";
        fs::create_directories(save_);
        std::ofstream(save_ / "app.ini", std::ios::binary) << "[SYSTEM]\r\nWindowed=1\r\n";
    }
    void TearDown() override {
        for (pid_t pid : {program_, box_, x_}) {
            if (pid > 0) kill(pid, SIGKILL);
        }
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        for (pid_t pid : {program_, box_, x_}) {
            if (pid > 0) waitpid(pid, nullptr, 0);
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }

    // An Xvfb of the size, its display number read from it once it is ready.
    bool StartX(const char* size, std::string* why) {
        int ready[2];
        if (pipe(ready) != 0) return *why = "no pipe", false;
        x_ = fork();
        if (x_ == 0) {
            close(ready[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string fd = std::to_string(ready[1]);
            const std::string screen = std::string(size) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, kHangSeconds * 1000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (number.empty()) {
            int status = 0;
            kill(x_, SIGKILL);
            waitpid(x_, &status, 0);
            x_ = -1;
            *why = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "no Xvfb here" : "Xvfb could not start here";
            return false;
        }
        display_ = ":" + number;
        return true;
    }

    // Starts the program on the X server; extra is added to its environment.
    pid_t StartProgram(const fs::path& output, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> env = {"DISPLAY=" + display_,
                                        "HOME=" + scratch_.string(),
                                        "XDG_DATA_HOME=" + (scratch_ / "data").string(),
                                        "XDG_CONFIG_HOME=" + (scratch_ / "config").string(),
                                        // The leak check's own tracer now and then crashes at the end
                                        // of these runs on a loaded machine, failing the run; the exit
                                        // path's leaks are the full-screen test's to check.
                                        "ASAN_OPTIONS=detect_leaks=0",
                                        "SDL_AUDIODRIVER=dummy",  // no "sound card not found" box
                                        "PATH=/usr/bin:/bin"};
        env.insert(env.end(), extra.begin(), extra.end());
        return Spawn({"./veilmark"}, env, output);
    }

    // The process of the program's box once it is up: -1 when the program
    // said the box on standard error instead (SDL drew none), or ended, or
    // showed none within the hang limit. A box's process that is still there
    // half a second after it was first seen is up (one that cannot draw ends
    // at once).
    pid_t WaitForBox(pid_t program, const fs::path& output) {
        pid_t seen = -1;
        int seenAt = 0;
        for (int tries = 0; tries < kHangSeconds * 10; ++tries) {
            if (ReadWhole(output).find("MessageBox [") != std::string::npos) return -1;
            const std::string name = Field(program, 1);  // the program's once it runs
            pid_t found = -1;
            for (const auto& entry : fs::directory_iterator("/proc")) {
                const std::string pid = entry.path().filename().string();
                if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
                if (Field(std::stoi(pid), 3) == std::to_string(program) && Field(std::stoi(pid), 1) == name)
                    found = std::stoi(pid);
            }
            if (found != seen) {
                seen = found;
                seenAt = tries;
            } else if (found > 0 && tries - seenAt >= 5) {
                return found;
            }
            if (waitpid(program, nullptr, WNOHANG) == program) return program_ = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }

    // Where no box came up: skipped when SDL could draw none here (the
    // program said it on standard error), a failure otherwise.
    void NoBox(const fs::path& output) {
        const std::string text = ReadWhole(output);
        if (text.find("MessageBox [") != std::string::npos) GTEST_SKIP() << "SDL drew no message box here:\n" << text;
        FAIL() << "no message box came up:\n" << text;
    }

    // A field of /proc/<pid>/stat counted from the name (1: the name, 2: the
    // state, 3: the parent); empty when there is no such process, also when
    // it ends while it is read (the read then fails, and it is gone).
    static std::string Field(pid_t pid, int field) {
        const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) return std::string();
        if (field == 1) return stat.substr(open + 1, close - open - 1);
        std::istringstream rest(stat.substr(close + 1));
        std::string value;
        for (int i = 1; i < field; ++i) rest >> value;
        return value;
    }

    // Whether the box's process ended within the seconds (gone, or ended and
    // not yet collected); it is then forgotten, its number free for others.
    bool BoxEnds(int seconds) {
        for (int tries = 0; tries < seconds * 10; ++tries) {
            waitpid(box_, nullptr, WNOHANG);
            const std::string state = Field(box_, 2);
            if (state.empty() || state == "Z") {
                box_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    fs::path scratch_, save_;
    std::string display_;
    pid_t x_ = -1, program_ = -1, box_ = -1;
};

// The program on a desktop while one of its message boxes is up. A desktop
// smaller than the game raises one at every windowed start ("not larger than
// the game"); SDL shows it from a child process the program forks. The tests
// end the program while the box waits for a click; where SDL draws no box,
// they are skipped with the reason.
class ProgramWithABox : public ProgramOnX {
protected:
    void SetUp() override {
        ProgramOnX::SetUp();
        std::string why;
        if (!StartX("800x600", &why)) GTEST_SKIP() << why;
    }
};

// Killed while its box is up (a crash, kill -9, the end of the desktop's
// session), the program leaves no box behind, and nothing keeps its save
// folder: the next start on it starts instead of saying "already running".
TEST_F(ProgramWithABox, KilledWhileABoxIsUpItLeavesNoBoxAndTheNextStartRuns) {
    program_ = StartProgram(scratch_ / "first.txt");
    box_ = WaitForBox(program_, scratch_ / "first.txt");
    if (box_ < 0) return NoBox(scratch_ / "first.txt");
    kill(program_, SIGKILL);
    waitpid(program_, nullptr, 0);
    program_ = -1;
    EXPECT_TRUE(BoxEnds(kHangSeconds)) << "the box stayed up after the program was killed";

    // The next start, its box answered on standard error, runs 30 frames and
    // closes itself.
    const fs::path output = scratch_ / "second.txt";
    program_ = StartProgram(output, {"VEILMARK_NO_MESSAGE_BOXES=1", "VEILMARK_CLOSE_AFTER_FRAMES=30"});
    const int status = StatusWithin(program_, kHangSeconds);
    if (status != -1) program_ = -1;
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWhole(output);
    EXPECT_EQ(std::string::npos, ReadWhole(output).find("already running")) << ReadWhole(output);
}

// A termination signal (the desktop's logout, Ctrl+C) while the box is up
// closes the box as its close button would, and the program ends through its
// exit path: settings saved, its log closed, a clean status.
TEST_F(ProgramWithABox, ATerminationSignalDuringABoxEndsTheProgramThroughItsExitPath) {
    const fs::path output = scratch_ / "output.txt";
    program_ = StartProgram(output);
    box_ = WaitForBox(program_, output);
    if (box_ < 0) return NoBox(output);
    kill(program_, SIGTERM);
    const int status = StatusWithin(program_, kHangSeconds);
    if (status != -1) program_ = -1;
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << "\n" << ReadWhole(output);
    EXPECT_TRUE(BoxEnds(kHangSeconds)) << "the box stayed up";
    const std::string log = ReadWhole(save_ / "app.log");
    EXPECT_NE(std::string::npos, log.find("The End.")) << log;
    EXPECT_NE(std::string::npos, ReadWhole(save_ / "app.ini").find("Windowed=0"));
    // Answered as its close button, the box was shown: it is not said again.
    EXPECT_EQ(std::string::npos, ReadWhole(output).find("MessageBox [")) << ReadWhole(output);
}

// The display goes away under the game (its X server ends, the desktop
// session closes, a forwarded display drops): the players are saved as at
// the window's close, both logs say that the display was lost, and the
// program ends with a failure status instead of dying without a word.
TEST_F(ProgramOnX, WhenItsDisplayGoesAwayThePlayersAreSavedAndTheLogsSaySo) {
    std::string why;
    if (!StartX("1280x1024", &why)) GTEST_SKIP() << why;
    const fs::path output = scratch_ / "output.txt";
    program_ = StartProgram(output, {"VEILMARK_NO_MESSAGE_BOXES=1"});
    ASSERT_TRUE(WaitForText(save_ / "Log.html", kStarted, program_, kHangSeconds)) << ReadWhole(output);
    kill(x_, SIGTERM);
    if (StatusWithin(x_, 30) == -1) kill(x_, SIGKILL), waitpid(x_, nullptr, 0);
    x_ = -1;
    const int status = StatusWithin(program_, kHangSeconds);
    if (status != -1) program_ = -1;
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << "status " << status << "\n" << ReadWhole(output);
    EXPECT_TRUE(fs::exists(save_ / "data" / "users.xml")) << "the players were not saved";
    for (const char* log : {"app.log", "Log.html"})
        EXPECT_NE(std::string::npos, ReadWhole(save_ / log).find("The display was lost")) << log;
}

}  // namespace
