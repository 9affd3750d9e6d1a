// Start and exit benchmark: a profile list whose players' saved states are
// all missing.
//
// The sample game starts headless as the program starts it (GameApp's
// start-up, then one frame of the first screen), in a scratch folder with the
// bundled data/ linked in and a save folder of its own, whose "users.xml"
// lists N players and whose folder holds none of their state files: each of
// them starts afresh. Then the window's close button is pressed and the
// program ends as it does (the players saved, every state file written, the
// application and the game manager gone, the process ended). Printed for
// each N: the seconds from the start-up's beginning to the end of the first
// frame, the seconds per player, and the size of "Log.html" and its rows at
// the end; then the seconds from the close request to the end of the
// process, and per player. Each is linear in N when its seconds per player
// stay the same; the log stays bounded when its size does. Every run is a
// child process of its own: the scripts of a program that has ended cannot be
// opened again in one process. The list lengths are 1, 10,000 and 200,000, or
// those the command line gives.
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

// The seconds of a run: from the start to the first frame, and from the
// close request to the end of the process.
struct Figures {
    double start = -1;
    double exit = -1;
};

// One run of the program: up to its first frame, then closed by the window's
// close button. Writes to `result` the seconds the start took and the moment
// of the close request (on the monotonic clock, which every process shares),
// then ends as the program does.
[[noreturn]] void Run(const fs::path& result)
{
    platform::headless::Enable();
    platform::SetManualClockAutoStep(1);
    const double start = Seconds();
    {
        GameApp app;
        if (!app.Initiate()) {
            std::fprintf(stderr, "the game did not start\n");
            std::_Exit(1);
        }
        app.SetQuit(true);  // one frame
        platform::AdvanceManualClock(100);
        app.Run();
        const double started = Seconds();
        if (FILE* out = std::fopen(result.c_str(), "w")) {
            std::fprintf(out, "%.9f %.9f\n", started - start, Seconds());
            std::fclose(out);
        }
        platform::headless::Event close;
        close.type = platform::headless::Event::Close;
        platform::headless::PostEvent(close);
        app.SetQuit(false);
        app.Run();
    }
    // As the program's main returns, with its status for a failed last save:
    // the game manager goes at exit.
    const CGameManager* manager = CGameManager::GetInstanceIfExists();
    std::exit(manager && !manager->LastSaveSucceeded() ? 2 : 0);
}

// Runs the game in a child process with the user's data folder `data`; a
// figure that could not be had is -1.
Figures Measure(const fs::path& scratch, const fs::path& data)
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
    const double ended = Seconds();
    Figures figures;
    double closed = 0;
    if (FILE* in = std::fopen(result.c_str(), "r")) {
        if (std::fscanf(in, "%lf %lf", &figures.start, &closed) != 2)
            figures.start = -1;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            figures.exit = ended - closed;
        std::fclose(in);
    }
    return figures;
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

    std::printf("a list of players whose saved states are all missing: the start, to the first frame, and the "
                "exit, from the close request to the end of the process:\n");
    int failed = 0;
    for (const long players : lengths) {
        const fs::path data = scratch / ("players_" + std::to_string(players));
        if (!WriteList(SaveFolderOf(data) / "data" / "users.xml", players)) {
            std::printf("  %7ld players: the list could not be written\n", players);
            ++failed;
            continue;
        }
        const Figures figures = Measure(scratch, data);
        std::ifstream in(SaveFolderOf(data) / "Log.html", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (figures.start < 0) {
            std::printf("  %7ld players: the game could not be run\n", players);
            ++failed;
        } else {
            std::printf("  %7ld players: start %8.3f s   %8.2f us per player   Log.html %9zu bytes, %6zu Warning rows\n",
                        players, figures.start, figures.start * 1e6 / double(players), log.size(),
                        CountOf(log, "Warning:"));
            if (figures.exit < 0) {
                std::printf("  %7s          exit: the game did not end well\n", "");
                ++failed;
            } else {
                std::printf("  %7s          exit  %8.3f s   %8.2f us per player\n", "", figures.exit,
                            figures.exit * 1e6 / double(players));
            }
        }
        fs::remove_all(data);
    }
    fs::remove_all(scratch);
    return failed == 0 ? 0 : 1;
}
