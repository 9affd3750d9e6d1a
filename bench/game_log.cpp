// Game log benchmark: what a script error raised in every frame costs.
//
// The sample game runs headless as a player plays it (the program's own
// frame loop on the manual clock, a tenth of a second per frame), in a
// scratch folder with the bundled data/ linked in and its own save folder.
// A player is made and the first room started. Then 1,000 frames run as
// they are, and 1,000 more with the room's per-frame method ("OnUpdate")
// raising an error in every frame, which the script host reports each time
// (console and a "Log.html" row). A report also opens the console, whose
// drawing over the room costs more than the report: a third run, with the
// console open and filled by earlier errors but a per-frame method that
// does nothing, is what the failing run is weighed against. Printed: the time per frame of each run,
// the cost of the error rows as a ratio (target: at most 1.5), and the size
// of "Log.html" after each run. Every run starts the program afresh, with a save folder of its own,
// in a child process: the scripts of a program that has ended cannot be
// opened again in one process.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "Tessarin/Script/ScriptHost.h"
#include "clock.h"
#include "headless.h"
#include "src/Base/GameApp.h"

namespace fs = std::filesystem;

namespace {

const int kFrames = 1000;

// What the timed frames of a run do.
enum class Mode {
    Plain,    // the room as it is
    Console,  // the console open, the room's per-frame method doing nothing
    Failing,  // the room's per-frame method raising an error
};

double Seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The log in a run's save folder (the user's data folder of the run).
fs::path LogOf(const fs::path& data) { return data / "Quelvane" / "Veilmark" / "SE" / "Log.html"; }

// Runs a Lua text in the game's scripts; false when it fails.
bool Lua(const std::string& text)
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    const int top = lua_gettop(L);
    const bool ok = luaL_loadstring(L, text.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
    if (!ok)
        std::fprintf(stderr, "Lua: %s\n", lua_tostring(L, -1));
    lua_settop(L, top);
    return ok;
}

// One start of the program up to the first room; then the timed frames as
// `mode` says. Writes the seconds per frame to `result` and exits.
[[noreturn]] void Run(Mode mode, const fs::path& result)
{
    platform::headless::Enable();
    platform::SetManualClockAutoStep(1);
    GameApp app;
    if (!app.Initiate()) {
        std::fprintf(stderr, "the game did not start\n");
        std::_Exit(1);
    }
    app.SetQuit(true);  // each Run is one frame
    auto frames = [&app](int n) {
        for (int i = 0; i < n; ++i) {
            platform::AdvanceManualClock(100);
            app.Run();
        }
    };
    frames(10);
    if (!Lua("GM:AddPlayer('Bench')") || !Lua("StartLevel(1)"))
        std::_Exit(1);
    frames(30);
    // Both runs with the console start with it open and as full as the
    // errors leave it, so that they draw the same.
    if (mode != Mode::Plain) {
        if (!Lua("CurrentLevel.OnUpdate = function(self, dt) error('a failing per-frame method') end"))
            std::_Exit(1);
        frames(100);
    }
    if (mode == Mode::Console && !Lua("CurrentLevel.OnUpdate = function(self, dt) end"))
        std::_Exit(1);

    const double start = Seconds();
    frames(kFrames);
    const double perFrame = (Seconds() - start) / kFrames;
    if (FILE* out = std::fopen(result.c_str(), "w")) {
        std::fprintf(out, "%.9f\n", perFrame);
        std::fclose(out);
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

// Runs one start in a child process with the user's data folder `data`;
// the seconds per frame, or -1.
double Measure(Mode mode, const fs::path& scratch, const fs::path& data)
{
    const fs::path result = scratch / "result.txt";
    fs::remove(result);
    fs::create_directories(data);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        Run(mode, result);
    }
    int status = 0;
    waitpid(child, &status, 0);
    double perFrame = -1;
    if (FILE* in = std::fopen(result.c_str(), "r")) {
        if (std::fscanf(in, "%lf", &perFrame) != 1)
            perFrame = -1;
        std::fclose(in);
    }
    return perFrame;
}

}  // namespace

int main()
{
    const fs::path scratch = fs::temp_directory_path() / ("veilmark_bench_game_log_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::create_directory_symlink(fs::path(VEILMARK_SOURCE_DIR) / "data", scratch / "data");
    fs::copy_file(fs::path(VEILMARK_SOURCE_DIR) / "app.ini", scratch / "app.ini");
    fs::current_path(scratch);

    auto size = [](const fs::path& file) { return fs::exists(file) ? fs::file_size(file) : 0; };
    const double plain = Measure(Mode::Plain, scratch, scratch / "plain");
    const auto plainSize = size(LogOf(scratch / "plain"));
    const double console = Measure(Mode::Console, scratch, scratch / "console");
    const auto consoleSize = size(LogOf(scratch / "console"));
    const double failing = Measure(Mode::Failing, scratch, scratch / "failing");
    const auto failingSize = size(LogOf(scratch / "failing"));
    fs::remove_all(scratch);
    if (plain <= 0 || console <= 0 || failing <= 0) {
        std::printf("the game could not be run\n");
        return 1;
    }
    std::printf("%d frames of the first room, per frame:\n", kFrames);
    std::printf("  as it is:                     %8.3f ms   Log.html %8ju bytes\n", plain * 1000,
                uintmax_t(plainSize));
    std::printf("  the console open, no error:   %8.3f ms   Log.html %8ju bytes\n", console * 1000,
                uintmax_t(consoleSize));
    std::printf("  an error raised every frame:  %8.3f ms   Log.html %8ju bytes\n", failing * 1000,
                uintmax_t(failingSize));
    std::printf("  error rows against none, the console open in both: ratio %.2f (target at most 1.5)\n",
                failing / console);
    std::printf("  the failing run against the room as it is: ratio %.2f\n", failing / plain);
    return 0;
}
