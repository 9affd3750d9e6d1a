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

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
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
        std::ofstream(save / "app.ini", std::ios::binary) << c.settings;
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
            "x24 -nolisten tcp' timeout -s KILL 120 ./veilmark >'" + output.string() + "' 2>&1; echo $? >'" +
            status.string() + "'";
        ASSERT_EQ(0, std::system(command.c_str()));
        int code = -1;
        std::ifstream(status) >> code;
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
        "' timeout -s KILL 120 ./veilmark 2>'" + err.string() + "' >/dev/null; echo $? >'" + status.string() + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    int code = -1;
    std::ifstream(status) >> code;
    EXPECT_EQ(1, code);
    const std::string text = ReadWhole(err);
    EXPECT_NE(std::string::npos, text.find("MessageBox [The game cannot start]: ")) << text;
    EXPECT_NE(std::string::npos, text.find("data/Resource/main.res")) << text;
}

}  // namespace
