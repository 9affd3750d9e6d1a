// Start benchmark: a profile list whose players' saved states are all missing.
//
// The sample game starts headless as the program starts it (GameApp's
// start-up, then one frame of the first screen), in a scratch folder with the
// bundled data/ linked in and a save folder of its own, whose "users.xml"
// lists N players and whose folder holds none of their state files: each of
// them starts afresh. Printed for each N: the seconds from the start-up's
// beginning to the end of the first frame, the seconds per player, and the
// size of "Log.html" and its rows after the start. The start is linear in N
// when the seconds per player stay the same; the log stays bounded when its
// size does. Every start runs in a child process of its own: the scripts of
// a program that has ended cannot be opened again in one process. The list
// lengths are 1, 10,000 and 200,000, or those the command line gives.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Tessarin/Saving/XMLDocument.h"
#include "clock.h"
#include "headless.h"
#include "src/Base/GameApp.h"
#include "src/Base/GameManager/GameManager.h"

namespace fs = std::filesystem;

namespace {

double Seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The save folder of a run (the user's data folder of the run).
fs::path SaveFolderOf(const fs::path& data) { return data / "Quelvane" / "Veilmark" / "SE"; }

// The profile list of `players` players named "Player<n>", with its
// checksum, as the game writes it.
bool WriteList(const fs::path& file, long players)
{
    Tessarin::XMLDocument document("Players");
    auto profiles = std::make_shared<Tessarin::XMLDocument::XMLElement>("Profiles");
    for (long n = 0; n < players; ++n) {
        auto player = std::make_shared<Tessarin::XMLDocument::XMLElement>("Player");
        player->AddAttribute("Name", "Player" + std::to_string(n));
        profiles->AddElement(player);
    }
    auto checksum = std::make_shared<Tessarin::XMLDocument::XMLElement>("Checksum");
    checksum->AddAttribute("Value", std::to_string(static_cast<int32_t>(CGameManager::ComputeChecksum(profiles))));
    document.GetRoot()->AddElement(profiles);
    document.GetRoot()->AddElement(checksum);
    fs::create_directories(file.parent_path());
    return document.Save(file.string());
}

// One start of the program up to its first frame; writes the seconds it took
// to `result` and exits.
[[noreturn]] void Run(const fs::path& result)
{
    platform::headless::Enable();
    platform::SetManualClockAutoStep(1);
    const double start = Seconds();
    GameApp app;
    if (!app.Initiate()) {
        std::fprintf(stderr, "the game did not start\n");
        std::_Exit(1);
    }
    app.SetQuit(true);  // each Run is one frame
    platform::AdvanceManualClock(100);
    app.Run();
    const double seconds = Seconds() - start;
    if (FILE* out = std::fopen(result.c_str(), "w")) {
        std::fprintf(out, "%.9f\n", seconds);
        std::fclose(out);
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

// Starts the game in a child process with the user's data folder `data`;
// the seconds to the first frame, or -1.
double Measure(const fs::path& scratch, const fs::path& data)
{
    const fs::path result = scratch / "result.txt";
    fs::remove(result);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        Run(result);
    }
    int status = 0;
    waitpid(child, &status, 0);
    double seconds = -1;
    if (FILE* in = std::fopen(result.c_str(), "r")) {
        if (std::fscanf(in, "%lf", &seconds) != 1)
            seconds = -1;
        std::fclose(in);
    }
    return seconds;
}

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

}  // namespace

int main(int argc, char** argv)
{
    // The list lengths to start with: the command line's, or these.
    std::vector<long> lengths = {1, 10000, 200000};
    if (argc > 1) {
        lengths.clear();
        for (int i = 1; i < argc; ++i)
            lengths.push_back(std::strtol(argv[i], nullptr, 10));
    }
    const fs::path scratch = fs::temp_directory_path() / ("veilmark_bench_players_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::create_directory_symlink(fs::path(VEILMARK_SOURCE_DIR) / "data", scratch / "data");
    fs::copy_file(fs::path(VEILMARK_SOURCE_DIR) / "app.ini", scratch / "app.ini");
    fs::current_path(scratch);

    std::printf("the start of a list of players whose saved states are all missing, to the first frame:\n");
    int failed = 0;
    for (const long players : lengths) {
        const fs::path data = scratch / ("players_" + std::to_string(players));
        if (!WriteList(SaveFolderOf(data) / "data" / "users.xml", players)) {
            std::printf("  %7ld players: the list could not be written\n", players);
            ++failed;
            continue;
        }
        const double seconds = Measure(scratch, data);
        std::ifstream in(SaveFolderOf(data) / "Log.html", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (seconds < 0) {
            std::printf("  %7ld players: the game could not be run\n", players);
            ++failed;
        } else {
            std::printf("  %7ld players: %8.3f s   %8.2f us per player   Log.html %9zu bytes, %6zu Warning rows\n",
                        players, seconds, seconds * 1e6 / double(players), log.size(), CountOf(log, "Warning:"));
        }
        fs::remove_all(data);
    }
    fs::remove_all(scratch);
    return failed == 0 ? 0 : 1;
}
