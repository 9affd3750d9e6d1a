// The game's application as the built program runs it (headless, each start
// in a save folder of its own): one copy at a time on a save folder, and an
// end that tells its caller when it could not start or could not save.
#include "src/Base/GameManager/GameManager.h"

#include "tests/Tessarin/System/DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits until done() holds, as long as a hang may take at most: whether it
// came. A correct run shows what the test waits for long before, however
// slow or busy the machine; the limit only ends a run that hangs.
template <class Done>
bool WaitUntil(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A scratch folder with the save folder the program chooses in it.
struct Scratch {
    explicit Scratch(const std::string& name) : root(fs::temp_directory_path() / name)
    {
        fs::remove_all(root);
        fs::create_directories(save);
    }
    // The shell command that starts the program headless from the folder
    // `from` (its own folder unless given), closing itself after `frames`
    // frames; its standard error goes to a file named after `tag`. A folder
    // with a program of its own runs that one (its program folder is then
    // that folder), any other the built program.
    std::string Command(const std::string& tag, int frames, const std::string& from = VEILMARK_BIN_DIR) const
    {
        const std::string program =
            fs::exists(fs::path(from) / "veilmark") ? std::string("./veilmark") : VEILMARK_BIN_DIR "/veilmark";
        return "cd '" + from + "' && exec env VEILMARK_HEADLESS=1 SDL_AUDIODRIVER=dummy VEILMARK_CLOSE_AFTER_FRAMES=" +
               std::to_string(frames) + " ASAN_OPTIONS=detect_leaks=0 HOME='" + root.string() + "' XDG_DATA_HOME='" +
               dataHome.string() + "' XDG_CONFIG_HOME='" + (root / "config").string() +
               "' timeout -s KILL 300 " + program + " >/dev/null 2>'" + (root / (tag + ".err")).string() + "'";
    }
    // Runs the program to its end: its exit status and standard error.
    int Run(const std::string& tag, int frames, std::string* err, const std::string& from = VEILMARK_BIN_DIR) const
    {
        const fs::path status = root / (tag + ".status");
        if (std::system(("(" + Command(tag, frames, from) + "); echo $? >'" + status.string() + "'").c_str()) != 0)
            return -1;
        *err = ReadWhole(root / (tag + ".err"));
        int code = -1;
        std::ifstream(status) >> code;
        return code;
    }

    // The same run of 10 frames as a command that runs in the background,
    // for several to run at once ("wait" after them); Status reads its exit
    // status once it has ended.
    std::string InBackground(const std::string& from) const
    {
        return "((" + Command("run", 10, from) + "); echo $? >'" + (root / "run.status").string() + "') & ";
    }
    int Status() const
    {
        int code = -1;
        std::ifstream(root / "run.status") >> code;
        return code;
    }

    fs::path root;
    fs::path dataHome = root / "data";
    fs::path save = dataHome / "Quelvane" / "Veilmark" / "SE";
};


// Whether a process holds a lock on the lock file of the save folder
// `folder` (none when the file is not there).
bool Locked(const fs::path& folder)
{
    const int fd = open((folder / "app.lock").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    close(fd);
    return held;
}

// A first copy of the game on the scratch folder's save folder, running until
// it is killed (at the latest by its timeout, whose process number is kept:
// the program is its only child), at the end of the test if not before.
// Started and awaited until its engine runs, or, told not to wait, awaited
// later for a sign of its own (so that several start at once).
class FirstCopy {
public:
    explicit FirstCopy(const Scratch& scratch, bool await = true)
        : m_pidFile(scratch.root / "first.pid"), m_save(scratch.save)
    {
        if (std::system(("(" + scratch.Command("first", 100000000) + ") & echo $! >'" + m_pidFile.string() + "'")
                            .c_str()) != 0)
            return;
        // It holds the lock once its engine runs (taken before the engine
        // starts).
        if (await)
            Await("app.log", "TARN is created");
    }
    ~FirstCopy() { EXPECT_EQ(0, Kill()); }
    // Waits until the file of the save folder holds the sign: whether it
    // does, and so whether the copy runs.
    bool Await(const std::string& file, const std::string& sign)
    {
        m_running = m_running || WaitUntil([&] { return ReadWhole(m_save / file).find(sign) != std::string::npos; });
        return m_running;
    }
    bool Running() const { return m_running; }
    // Kills it: no exit path runs. 0 when it was killed (or was already).
    // It returns once the copy has let go of its save folder.
    int Kill()
    {
        if (m_killed)
            return 0;
        m_killed = true;
        const int status = std::system(("pkill -KILL -P $(cat '" + m_pidFile.string() + "')").c_str());
        WaitUntil([&] { return !Locked(m_save); });
        return status;
    }

private:
    fs::path m_pidFile;
    fs::path m_save;
    bool m_running = false;
    bool m_killed = false;
};

// The profile list of one player, Anna, whose saved game is read at start.
const char kAnnasList[] = "<Players>\r\n    <Profiles CurrentPlayer=\"Anna\">\r\n        <Player Name=\"Anna\"/>\r\n"
                          "    </Profiles>\r\n    <Checksum Value=\"-175411909\"/>\r\n</Players>";

}  // namespace

// A second copy on the same save folder is refused at its start with a
// message, and writes nothing there; the lock goes with the first copy
// however it ends, killed included.
TEST(GameApp, ASecondCopyOnOneSaveFolderIsRefusedUntilTheFirstHasEnded)
{
    const Scratch scratch("second_copy");
    FirstCopy first(scratch);
    ASSERT_TRUE(first.Running()) << ReadWhole(scratch.root / "first.err");

    std::string err;
    EXPECT_EQ(1, scratch.Run("second", 5, &err));
    EXPECT_NE(std::string::npos, err.find("The game is already running.")) << err;
    const std::string log = ReadWhole(scratch.save / "Log.html");
    EXPECT_EQ(1u, Count(log, "Computername:")) << "the refused copy wrote its start into the first one's log";

    // Killed: no exit path runs, and the next copy starts all the same.
    ASSERT_EQ(0, first.Kill());
    EXPECT_EQ(0, scratch.Run("third", 5, &err)) << err;
    EXPECT_EQ(std::string::npos, err.find("already running")) << err;
}

// A start that cannot find the game's scripts, a save at the end that fails,
// a game log that cannot be written: each is said on standard error, and the
// status tells the first two apart from a good run.
TEST(GameApp, WhatWentWrongIsSaidAndTheStatusTellsIt)
{
    const struct {
        const char* what;
        const char* blocked;  // a folder made where this file of the save folder goes
        bool linked;          // reached through a link (a folder in the list's own place goes aside at start)
        bool noScripts;       // started from a folder without the game's data
        int status;
        const char* said;
    } cases[] = {
        {"a good run", nullptr, false, false, 0, nullptr},
        {"no scripts", nullptr, false, true, 1, "The game cannot start: its scripts were not found"},
        {"the profile list cannot be written", "data/users.xml", true, false, 2,
         "The players could not be saved when the game ended"},
        {"the log cannot be written", "Log.html", false, false, 0, "Log.html\" cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Scratch scratch("program_end");
        if (c.blocked && c.linked) {
            fs::create_directories(scratch.root / "in_the_way" / "in_the_way");
            fs::create_directories((scratch.save / c.blocked).parent_path());
            fs::create_directory_symlink(scratch.root / "in_the_way", scratch.save / c.blocked);
        } else if (c.blocked) {
            fs::create_directories(scratch.save / c.blocked / "in_the_way");
        }
        fs::create_directories(scratch.root / "elsewhere");
        std::string err;
        EXPECT_EQ(c.status, scratch.Run("run", 10, &err, c.noScripts ? (scratch.root / "elsewhere").string()
                                                                     : std::string(VEILMARK_BIN_DIR)))
            << err;
        if (c.said)
            EXPECT_NE(std::string::npos, err.find(c.said)) << err;
        else
            EXPECT_EQ("", err);
    }
}

namespace {

// A program folder of its own under the scratch folder (a hard link of the
// built program, so that its program folder is this one, and the bundled
// settings): its data/ links to the bundled files, but for those given here
// by their path under data/, which are written with the given text.
fs::path ProgramFolder(const Scratch& scratch, const std::vector<std::pair<fs::path, std::string>>& replaced)
{
    const fs::path program = scratch.root / "program";
    fs::create_directories(program);
    fs::create_hard_link(fs::path(VEILMARK_BIN_DIR) / "veilmark", program / "veilmark");
    fs::copy_file(fs::path(VEILMARK_SOURCE_DIR) / "app.ini", program / "app.ini");
    const fs::path source = fs::path(VEILMARK_SOURCE_DIR) / "data";
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        const fs::path name = fs::relative(entry.path(), source);
        if (entry.is_directory())
            fs::create_directories(program / "data" / name);
        else if (std::none_of(replaced.begin(), replaced.end(), [&](const auto& r) { return r.first == name; }))
            fs::create_symlink(entry.path(), program / "data" / name);
    }
    for (const auto& r : replaced)
        std::ofstream(program / "data" / r.first, std::ios::binary) << r.second;
    return program;
}

}  // namespace

// A first script that exists but fails, to load or while it runs, leaves the
// game without the functions it starts with: the start ends as it does
// without the script, with a message (headless, on standard error), the
// script's error and the refusal in the game log, and status 1.
TEST(GameApp, AStartWhoseFirstScriptFailsSaysSoAndEndsWithAFailure)
{
    const std::string game = ReadWhole(fs::path(VEILMARK_SOURCE_DIR) / "data" / "Scripts" / "GameInit.lua");
    ASSERT_NE(std::string::npos, game.find("function StartApplication"));
    const struct {
        const char* what;
        std::string script;
        const char* luaError;
    } cases[] = {
        {"a syntax error", "x = = 1\n" + game, "GameInit.lua:1: unexpected symbol near '='"},
        {"an error at the end of its run", game + "\nerror('broken at the end', 0)\n", "broken at the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Scratch scratch("first_script_fails");
        const fs::path program = ProgramFolder(scratch, {{fs::path("Scripts") / "GameInit.lua", c.script}});
        std::string err;
        EXPECT_EQ(1, scratch.Run("run", 10, &err, program.string())) << err;
        EXPECT_NE(std::string::npos, err.find("MessageBox [The game cannot start]: ")) << err;
        EXPECT_NE(std::string::npos, err.find("data/Scripts/GameInit.lua")) << err;
        const std::string log = ReadWhole(scratch.save / "Log.html");
        EXPECT_NE(std::string::npos, log.find(c.luaError)) << log;
        EXPECT_NE(std::string::npos, log.find("GameInit.lua failed to load or run; the game does not start.")) << log;
    }
}

// A refused second copy reads the game's texts (its message is the table's)
// only once it knows it is refused, and then reports nothing of a damaged
// table: the report would go into the log of the copy that runs.
TEST(GameApp, ARefusedCopyWritesNothingOfItsDamagedTextsIntoTheRunningCopysLog)
{
    const Scratch scratch("second_copy_damaged_texts");
    const fs::path program = ProgramFolder(
        scratch, {{fs::path("Text") / "Strings.txt",
                   "[TARNSTRINGTABLE]\r\nALREADY_RUNNING = \"Another copy holds the save folder.\"\r\nbroken line\r\n"}});
    FirstCopy first(scratch);
    ASSERT_TRUE(first.Running()) << ReadWhole(scratch.root / "first.err");

    std::string err;
    EXPECT_EQ(1, scratch.Run("second", 5, &err, program.string()));
    EXPECT_NE(std::string::npos, err.find("Another copy holds the save folder.")) << err;
    const std::string log = ReadWhole(scratch.save / "Log.html");
    EXPECT_EQ(std::string::npos, log.find("Strings.txt")) << log;
    EXPECT_EQ(std::string::npos, log.find("incorrect format")) << log;
}

// No file that the game keeps in its save folder, its program folder or its
// configuration folder is ever waited on, at start or at exit: with a named
// pipe in the place of any of them, the program ends in time with the status
// its row gives, says what its row says, and leaves no save folder locked.
// Each row runs in a scratch folder and a program folder of its own, all at
// once.
TEST(GameApp, ANamedPipeInThePlaceOfAnyFileTheGameKeepsIsNeverWaitedOn)
{
    enum Where { Save, Program, Config };
    const struct {
        Where where;
        const char* file;
        int status;
        bool stays;        // the pipe is still there at the end
        const char* said;  // in the game log or on standard error
    } cases[] = {
        {Save, "app.ini", 0, false, nullptr},
        {Save, "app.ini.copy~", 0, true, nullptr},
        {Save, "app.log", 0, true, "The engine log"},
        {Save, "Log.html", 0, false, nullptr},
        {Save, "ConsoleHistory.txt", 0, false, nullptr},
        {Save, "app.lock", 0, false, "which is no lock file of its own. It was moved to"},
        {Save, "writetest.dat", 0, true, "cannot be written: the game keeps its saves in"},
        {Save, "data/users.xml", 0, false, "In place of the profile list"},
        {Save, "data/Anna_state.xml", 0, false, "there was a named pipe"},
        {Save, "data/users.xml.999999999-0.tmp", 0, true, nullptr},
        {Program, "app.ini", 0, true, nullptr},
        {Program, "data/Scripts/GameInit.lua", 1, true, "GameInit.lua: it is not a file"},
        {Program, "data/Scripts/Console.lua", 1, true, "Console.lua: it is not a file"},
        {Program, "data/Text/Strings.txt", 0, true, "Can't load resource: data\\Text\\Strings.txt"},
        {Program, "data/Sounds/Theme.ogg", 0, true, "Can't open sound file: data\\Sounds\\Theme.ogg"},
        {Program, "data/Cursors/Arrow.cur", 0, true, nullptr},
        {Program, "libkernel32.so", 0, true, nullptr},
        {Config, "veilmark/registry.txt", 0, true, nullptr},
    };
    const size_t rows = sizeof cases / sizeof cases[0];
    std::vector<Scratch> scratches;
    scratches.reserve(rows);
    std::vector<fs::path> programs;
    std::vector<fs::path> pipes;
    std::string all;
    for (size_t i = 0; i < rows; ++i) {
        const auto& c = cases[i];
        scratches.emplace_back("pipe_" + std::to_string(i));
        const Scratch& scratch = scratches.back();
        programs.push_back(ProgramFolder(scratch, {}));
        // A listed player, so that the game looks for its saved game.
        fs::create_directories(scratch.save / "data");
        std::ofstream(scratch.save / "data" / "users.xml", std::ios::binary) << kAnnasList;
        const fs::path folder = c.where == Save ? scratch.save : c.where == Program ? programs.back()
                                                                                  : scratch.root / "config";
        pipes.push_back(folder / c.file);
        fs::create_directories(pipes.back().parent_path());
        fs::remove(pipes.back());
        EXPECT_EQ(0, mkfifo(pipes.back().c_str(), 0600)) << c.file;
        all += scratch.InBackground(programs.back().string());
    }
    ASSERT_EQ(0, std::system((all + "wait").c_str()));

    for (size_t i = 0; i < rows; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.where == Save ? "save folder: " : c.where == Program ? "program folder: "
                                                                                          : "configuration: ") +
                     c.file);
        const Scratch& scratch = scratches[i];
        const int status = scratch.Status();
        const std::string err = ReadWhole(scratch.root / "run.err");
        EXPECT_EQ(c.status, status) << err;
        EXPECT_FALSE(Locked(scratch.save));
        EXPECT_FALSE(Locked(programs[i]));
        EXPECT_EQ(c.stays, fs::is_fifo(pipes[i]));
        if (c.said) {
            const std::string told = ReadWhole(scratch.save / "Log.html") + ReadWhole(programs[i] / "Log.html") + err;
            EXPECT_NE(std::string::npos, told.find(c.said)) << told;
        }
    }
}

namespace {

// What a link may name that is no file, made at path: a device node (only
// where the test may make one), a named pipe or a socket. 0, or the errno
// value of the failure.
enum class Node { Device, Pipe, Socket };
int MakeNode(Node kind, const fs::path& path)
{
    int made = -1;
    if (kind == Node::Device) {
        // The null device's numbers: a node of the test's own, through which
        // nothing comes to harm should the game write after all.
        made = mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3));
    } else if (kind == Node::Pipe) {
        made = mkfifo(path.c_str(), 0600);
    } else {
        // Bound by its name in its folder: a socket's path may be short
        // only, and the test's folder may lie deep.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.filename().c_str());
        const fs::path current = fs::current_path();
        fs::current_path(path.parent_path());
        if (fd >= 0)
            made = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        const int error = errno;
        fs::current_path(current);
        if (fd >= 0)
            close(fd);
        errno = error;
    }
    return made == 0 ? 0 : errno;
}

}  // namespace

// A save never writes through a link to something that is no file: with any
// file the game writes whole a symbolic link to a device, a named pipe or a
// socket made in the test's own folder, what the link names is the same node
// after a start and an exit, and the link is still there; the failure is
// told as the save folder's others are. The scripts also save a wallpaper
// bitmap and set a screen saver, so that the registry store and a bitmap are
// written too; a start without links shows that each file is. Each run has a
// scratch folder and a program folder of its own, all at once.
TEST(GameApp, ALinkToWhatIsNoFileIsNeverWrittenThrough)
{
    enum Where { Save, Config };
    const struct {
        Where where;
        const char* file;
        int status;
        const char* said;  // in the game log or on standard error
    } files[] = {
        {Save, "data/users.xml", 2, "not a file; the link was left as it is"},
        {Save, "data/Anna_state.xml", 0, "The link was left where it is, unchanged, and the player was not loaded."},
        {Save, "Log.html", 0, "Log.html\" cannot be written"},
        {Save, "ConsoleHistory.txt", 0, "ConsoleHistory.txt\" cannot be written"},
        {Save, "app.ini", 0, "app.ini&quot; cannot be written"},
        {Config, "veilmark/registry.txt", 0, nullptr},
        {Save, "GameLogoMini.bmp", 0, nullptr},
    };
    const struct {
        const char* name;
        Node kind;
    } kinds[] = {{"device", Node::Device}, {"named pipe", Node::Pipe}, {"socket", Node::Socket}};
    const std::string script = ReadWhole(fs::path(VEILMARK_SOURCE_DIR) / "data" / "Scripts" / "GameInit.lua") +
                               "\nlocal start = StartApplication\n"
                               "function StartApplication()\n"
                               "    start()\n"
                               "    SetSystemScreenSaver(\"app.ini\")\n"
                               "    SetSystemWallpaper(\"data\\\\Textures\\\\Logos\\\\GameLogoMini.png\", "
                               "\"data\\\\Textures\\\\Logos\\\\GameLogoMini.png\")\n"
                               "end\n";
    // One run without a link, then one for each kind of node and each file.
    struct Run {
        std::string what;
        std::unique_ptr<Scratch> scratch;
        fs::path program, link, node;
        int file = -1;
        struct stat before = {};
    };
    std::vector<Run> runs;
    std::string all;
    for (int k = -1; k < int(sizeof kinds / sizeof kinds[0]); ++k) {
        for (int f = k < 0 ? -1 : 0; f < (k < 0 ? 0 : int(sizeof files / sizeof files[0])); ++f) {
            Run run;
            run.what = k < 0 ? std::string("no link") : std::string(files[f].file) + " a link to a " + kinds[k].name;
            run.file = f;
            run.scratch = std::make_unique<Scratch>("link_to_node_" + std::to_string(runs.size()));
            const Scratch& scratch = *run.scratch;
            run.program = ProgramFolder(scratch, {{fs::path("Scripts") / "GameInit.lua", script}});
            // A listed player, so that the game reads and writes its saved game.
            fs::create_directories(scratch.save / "data");
            std::ofstream(scratch.save / "data" / "users.xml", std::ios::binary) << kAnnasList;
            if (k >= 0) {
                run.node = scratch.root / "node";
                if (const int error = MakeNode(kinds[k].kind, run.node)) {
                    ASSERT_EQ(Node::Device, kinds[k].kind) << std::strerror(error);
                    std::printf("Skipped the row \"%s\": no device node can be made here (%s).\n", run.what.c_str(),
                                std::strerror(error));
                    continue;
                }
                ASSERT_EQ(0, lstat(run.node.c_str(), &run.before));
                run.link = (files[f].where == Save ? scratch.save : scratch.root / "config") / files[f].file;
                fs::create_directories(run.link.parent_path());
                fs::remove(run.link);
                fs::create_symlink(run.node, run.link);
            }
            all += scratch.InBackground(run.program.string());
            runs.push_back(std::move(run));
        }
    }
    ASSERT_EQ(0, std::system((all + "wait").c_str()));

    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        const Scratch& scratch = *run.scratch;
        const int status = scratch.Status();
        const std::string err = ReadWhole(scratch.root / "run.err");
        // Never read through a link here: a named pipe would wait for a writer.
        const fs::path log = scratch.save / "Log.html";
        const std::string told = (fs::is_regular_file(fs::symlink_status(log)) ? ReadWhole(log) : std::string()) + err;
        if (run.file < 0) {
            EXPECT_EQ(0, status) << err;
            for (const auto& f : files)
                EXPECT_TRUE(fs::is_regular_file(
                    fs::symlink_status((f.where == Save ? scratch.save : scratch.root / "config") / f.file)))
                    << f.file << " was not written";
            continue;
        }
        const auto& f = files[run.file];
        EXPECT_EQ(f.status, status) << err;
        struct stat after = {};
        ASSERT_EQ(0, lstat(run.node.c_str(), &after)) << "what the link named is gone";
        EXPECT_EQ(run.before.st_ino, after.st_ino) << "what the link named was replaced";
        EXPECT_EQ(run.before.st_mode, after.st_mode);
        EXPECT_EQ(run.before.st_rdev, after.st_rdev);
        std::error_code ec;
        EXPECT_EQ(run.node, fs::read_symlink(run.link, ec)) << "the link was not left as it was";
        if (f.said) {
            EXPECT_NE(std::string::npos, told.find(f.said)) << told;
        }
    }
}

// A save folder that cannot be written (here a folder stands where its test
// file goes, which stops root too): the game keeps its saves in the current
// folder, the program's, this time, and says so. A Warning row names both
// folders, and the scripts show the player a message card that names them.
TEST(GameApp, AnUnwritableSaveFolderIsToldAtStartWithTheFolderUsedInstead)
{
    const Scratch scratch("unwritable_save_folder");
    fs::create_directories(scratch.save / "writetest.dat");
    const fs::path program = ProgramFolder(scratch, {});
    std::string err;
    EXPECT_EQ(0, scratch.Run("run", 10, &err, program.string())) << err;
    const std::string wanted = scratch.save.lexically_normal().string() + "/";
    const std::string used = fs::canonical(program).string() + "/";
    EXPECT_FALSE(fs::exists(scratch.save / "Log.html"));
    const std::string log = ReadWhole(program / "Log.html");
    EXPECT_NE(std::string::npos, log.find("Warning:")) << log;
    EXPECT_NE(std::string::npos, log.find("The save folder \"" + wanted + "\" cannot be written: the game keeps "
                                          "its saves in \"" + used + "\" this time."))
        << log;
    EXPECT_NE(std::string::npos, log.find("Lua: DisplayMessage The game's save folder " + wanted +
                                          " cannot be written"))
        << log;
    EXPECT_NE(std::string::npos, log.find("This time the game keeps its saves in " + used + ".")) << log;
}

// Copies of the game started at the same moment on one writable save folder
// test it with the same test file, each while the others make and remove
// theirs: every copy takes the folder as writable, exactly one runs there,
// and the others are refused as second copies. No copy falls back to its
// program folder (nothing of the game's is written there), and none tells
// the player the folder cannot be written. The copies wait on a named pipe
// until all have been started, and go together when it closes.
TEST(GameApp, CopiesStartedAtOnceOnOneSaveFolderRunOneAndRefuseTheOthers)
{
    const int kCopies = 20;
    const int kTries = 3;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt + 1));
        const Scratch scratch("started_at_once");
        const fs::path program = ProgramFolder(scratch, {});
        const fs::path gate = scratch.root / "gate";
        ASSERT_EQ(0, mkfifo(gate.c_str(), 0600));
        // Held open for reading and writing, the pipe lets every copy open it
        // at once and keeps each waiting for its end of file.
        const int held = open(gate.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_LE(0, held);
        const auto file = [&](const std::string& kind, int i) {
            return (scratch.root / (kind + std::to_string(i))).string();
        };
        std::string all;
        for (int i = 0; i < kCopies; ++i) {
            // Each has the pipe open before it says it is ready. The process
            // number of the copy's time limit is kept, to end the copy that
            // runs (the program is its only child), and then its status.
            all += "(exec 3<'" + gate.string() + "'; touch '" + file("ready", i) + "'; cat <&3 >/dev/null; exec 3<&-; (" +
                   scratch.Command("copy" + std::to_string(i), 100000000, program.string()) + ") & echo $! >'" +
                   file("pid", i) + "'; wait $!; echo $? >'" + file("status", i) + "') & ";
        }
        ASSERT_EQ(0, std::system((all + "true").c_str()));
        const auto count = [&](const std::string& kind) {
            int n = 0;
            for (int i = 0; i < kCopies; ++i)
                n += fs::exists(file(kind, i));
            return n;
        };
        EXPECT_TRUE(WaitUntil([&] { return count("ready") == kCopies; })) << "not every copy was started";
        close(held);  // the copies go
        // All but one are refused; one that is not (a second copy that runs)
        // fails the try at the hang limit.
        WaitUntil([&] { return count("status") >= kCopies - 1; });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

        std::vector<int> running;
        for (int i = 0; i < kCopies; ++i) {
            if (!fs::exists(file("status", i))) {
                running.push_back(i);
                continue;
            }
            int status = -1;
            std::ifstream(file("status", i)) >> status;
            const std::string err = ReadWhole(scratch.root / ("copy" + std::to_string(i) + ".err"));
            EXPECT_EQ(1, status) << "copy " << i << ": " << err;
            EXPECT_NE(std::string::npos, err.find("The game is already running.")) << "copy " << i << ": " << err;
        }
        EXPECT_EQ(1u, running.size());
        // The copy that runs is ended now (and any other, in a failure).
        for (int i : running)
            EXPECT_EQ(0, std::system(("pkill -KILL -P $(cat '" + file("pid", i) + "')").c_str()));
        WaitUntil([&] { return count("status") == kCopies; });

        for (int i = 0; i < kCopies; ++i) {
            const std::string err = ReadWhole(scratch.root / ("copy" + std::to_string(i) + ".err"));
            EXPECT_EQ(std::string::npos, err.find("cannot be written")) << "copy " << i << ": " << err;
        }
        for (const char* name : {"Log.html", "app.lock", "app.log", "ConsoleHistory.txt", "writetest.dat"})
            EXPECT_FALSE(fs::exists(program / name)) << name << " in the program folder";
        const std::string log = ReadWhole(scratch.save / "Log.html");
        EXPECT_EQ(1u, Count(log, "Computername:")) << log;
        EXPECT_EQ(std::string::npos, log.find("cannot be written")) << log;
        if (HasFailure())
            break;
    }
}

// A save folder whose path leaves no room for the longest name the game
// writes there (a player's saved game of the longest name and its temporary
// file, or the dated folder it is put aside into) is told at start as one
// that cannot be written, with the same Warning row and message card, and
// the program's folder is used this time. One just short enough is used,
// and a player of the longest name is saved there at the end. The data
// folders are real nested folders; the runs go at once.
TEST(GameApp, ASaveFolderTooLongForTheGamesFilesIsToldAtStartAsAnUnwritableOne)
{
    const size_t fits = 4095 - CGameManager::LongestSaveFileName() - std::string("/Quelvane/Veilmark/SE/").size();
    const struct {
        const char* what;
        size_t dataHome;  // the length of its path
        bool used;
    } cases[] = {
        {"the longest name just fits", fits, true},
        {"a character too long", fits + 1, false},
        {"too long to be named", 5000, false},
    };
    const size_t rows = sizeof cases / sizeof cases[0];
    const std::string longestPlayer(200, 'P');
    const std::string profiles =
        "<Profiles CurrentPlayer=\"" + longestPlayer + "\">\n    <Player Name=\"" + longestPlayer + "\"/>\n</Profiles>";
    const std::string list = "<Players>\r\n    <Profiles CurrentPlayer=\"" + longestPlayer + "\">\r\n        <Player Name=\"" +
                             longestPlayer + "\"/>\r\n    </Profiles>\r\n    <Checksum Value=\"" +
                             std::to_string(int32_t(CGameManager::Checksum(profiles))) + "\"/>\r\n</Players>";
    std::vector<Scratch> scratches;
    scratches.reserve(rows);
    std::vector<fs::path> programs;
    std::string all;
    for (size_t i = 0; i < rows; ++i) {
        scratches.emplace_back("long_save_folder_" + std::to_string(i));
        Scratch& scratch = scratches.back();
        programs.push_back(ProgramFolder(scratch, {}));
        scratch.dataHome = desktoptest::DeepFolder(scratch.root / "deep", cases[i].dataHome);
        ASSERT_EQ(cases[i].dataHome, scratch.dataHome.string().size());
        scratch.save = scratch.dataHome / "Quelvane" / "Veilmark" / "SE";
        if (cases[i].used) {
            fs::create_directories(scratch.save / "data");
            std::ofstream(scratch.save / "data" / "users.xml", std::ios::binary) << list;
        }
        all += scratch.InBackground(programs.back().string());
    }
    ASSERT_EQ(0, std::system((all + "wait").c_str()));

    for (size_t i = 0; i < rows; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const Scratch& scratch = scratches[i];
        const int status = scratch.Status();
        EXPECT_EQ(0, status) << ReadWhole(scratch.root / "run.err");
        const std::string wanted = scratch.save.string() + "/";
        const std::string used = fs::canonical(programs[i]).string() + "/";
        const std::string log = ReadWhole(c.used ? scratch.save / "Log.html" : programs[i] / "Log.html");
        const std::string row = "The save folder \"" + wanted + "\" cannot be written: the game keeps its saves in \"" +
                                used + "\" this time.";
        const std::string card = "Lua: DisplayMessage The game's save folder " + wanted + " cannot be written";
        EXPECT_EQ(!c.used, log.find(row) != std::string::npos) << log;
        EXPECT_EQ(!c.used, log.find(card) != std::string::npos) << log;
        std::error_code tooLong;
        EXPECT_EQ(c.used, fs::exists(scratch.save / "data" / (longestPlayer + "_state.xml"), tooLong));
        EXPECT_EQ(!c.used, fs::exists(programs[i] / "Log.html"));
        // Folders this deep are more than many tools take whole (git clean
        // among them): gone once read, unless they show a failure.
        if (!HasFailure())
            fs::remove_all(scratch.root / "deep", tooLong);
    }
}

// Links in a save folder never undo the lock: with the lock file a link to
// a file the game reads and writes, or a hard link of one, or one of those
// files a link to the lock file, the first copy has read and written that
// file (its start is done) when a second copy comes, and the second is
// refused. A lock file that was a link was put aside in a dated folder, just
// as it was (what it names untouched), and the player was told.
TEST(GameApp, LinksInTheSaveFolderNeverUndoTheLock)
{
    const struct {
        const char* what;
        const char* list;  // the profile list written first, if any
        const char* link;  // the link made in the save folder ...
        const char* to;    // ... to this file there
        bool hard;         // a hard link (else a symbolic one)
    } cases[] = {
        {"the lock file a link to the profile list", kAnnasList, "app.lock", "data/users.xml", false},
        {"the lock file a link to the game log", nullptr, "app.lock", "Log.html", false},
        {"the lock file a hard link of the profile list", kAnnasList, "app.lock", "data/users.xml", true},
        {"a player's saved game a link to the lock file", kAnnasList, "data/Anna_state.xml", "app.lock", false},
        {"the game log a link to the lock file", nullptr, "Log.html", "app.lock", false},
        {"the console history a link to the lock file", nullptr, "ConsoleHistory.txt", "app.lock", false},
    };
    const size_t count = sizeof cases / sizeof cases[0];
    std::vector<std::unique_ptr<Scratch>> scratches;
    std::vector<std::unique_ptr<FirstCopy>> firsts;
    for (size_t i = 0; i < count; ++i) {
        const auto& c = cases[i];
        scratches.push_back(std::make_unique<Scratch>("lock_link_" + std::to_string(i)));
        const fs::path& save = scratches.back()->save;
        fs::create_directories(save / "data");
        if (c.list)
            std::ofstream(save / "data" / "users.xml", std::ios::binary) << c.list;
        if (c.hard) {
            fs::create_hard_link(save / c.to, save / c.link);
        } else {
            if (std::string(c.to) == "app.lock")
                std::ofstream(save / "app.lock");
            fs::create_symlink(fs::relative(save / c.to, (save / c.link).parent_path()), save / c.link);
        }
        firsts.push_back(std::make_unique<FirstCopy>(*scratches.back(), false));
    }
    // Its start is done once the scripts have started the game: by then it
    // has read the profiles, their saved games and the console history, and
    // written the log.
    for (size_t i = 0; i < count; ++i) {
        ASSERT_TRUE(firsts[i]->Await("Log.html", "Lua: StartApplication"))
            << cases[i].what << ": " << ReadWhole(scratches[i]->root / "first.err");
    }

    std::vector<int> status(count, -1);
    std::vector<std::string> err(count);
    std::vector<std::thread> seconds;
    for (size_t i = 0; i < count; ++i)
        seconds.emplace_back([&, i] { status[i] = scratches[i]->Run("second", 5, &err[i]); });
    for (std::thread& second : seconds)
        second.join();

    for (size_t i = 0; i < count; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const fs::path& save = scratches[i]->save;
        EXPECT_EQ(1, status[i]) << err[i];
        EXPECT_NE(std::string::npos, err[i].find("The game is already running.")) << err[i];
        if (std::string(c.link) != "app.lock")
            continue;
        // Put aside as it was, and a lock file of its own in its place.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(save / "app.lock")));
        EXPECT_EQ(1u, fs::hard_link_count(save / "app.lock"));
        fs::path aside;
        for (const auto& entry : fs::directory_iterator(save))
            if (entry.path().filename().string().rfind("damaged_", 0) == 0)
                aside = entry.path() / "app.lock";
        if (c.hard) {
            EXPECT_TRUE(fs::exists(aside) && fs::equivalent(aside, save / c.to)) << aside;
        } else {
            std::error_code ec;
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(aside))) << aside;
            EXPECT_EQ(c.to, fs::read_symlink(aside, ec).string());
        }
        if (c.list) {
            EXPECT_EQ(c.list, ReadWhole(save / c.to)) << "what the lock file named was changed";
        }
        const std::string log = ReadWhole(save / "Log.html");
        EXPECT_NE(std::string::npos, log.find("Warning:")) << log;
        EXPECT_NE(std::string::npos, log.find("The lock file \"" + (save / "app.lock").string() +
                                              "\", which keeps a second copy of the game off its save folder, was "))
            << log;
        EXPECT_NE(std::string::npos, log.find("Lua: DisplayMessage In place of the game's lock file")) << log;
    }
}

namespace {

// The status of the shell command run as a player's copy of the game runs:
// bound by the modes of files and folders and by the sticky bit. Root's
// powers to pass them are taken from it and from every program it starts
// (a program root starts has every power its bounding set allows); -2 when
// they cannot be taken here.
int RunObeyingFileModes(const std::string& command)
{
    const int powers[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    const pid_t child = fork();
    if (child == 0) {
        for (int cap : powers)
            prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
        prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) == 0) {
            for (int cap : powers)
                data[0].inheritable &= ~(1u << cap);
            syscall(SYS_capset, &header, data);
        }
        if (geteuid() == 0) {
            for (int cap : powers)
                if (prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 1)
                    _exit(254);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 254 ? -2 : WEXITSTATUS(status);
}

}  // namespace

// Something in the lock file's place that the game may not move aside: the
// game says so, names it, and does not start (status 1): started without
// its lock, it would share the save folder with a second copy. What lay
// there stays as it was. A folder that may not be written cannot be moved
// to another folder (its entry ".." would change), for any player; a link
// in a sticky folder of another user, the link a third's, can be made by
// root alone.
TEST(GameApp, ALockFileThatCannotBeMovedAsideKeepsTheGameFromStarting)
{
    const struct {
        const char* what;
        bool rootOnly;
        const char* found;  // as the game log names it
    } cases[] = {
        {"a folder that may not be written", false, "is a folder, which cannot be moved"},
        {"another user's link in a sticky folder of a third", true,
         "is a symbolic link to \"users.xml\", which cannot be moved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootOnly && geteuid() != 0)
            continue;
        const Scratch scratch("lock_file_stays");
        const fs::path lock = scratch.save / "app.lock";
        if (c.rootOnly) {
            fs::permissions(scratch.save, fs::perms::all | fs::perms::sticky_bit);
            ASSERT_EQ(0, lchown(scratch.save.c_str(), 65534, 65534));
            fs::create_symlink("users.xml", lock);
            ASSERT_EQ(0, lchown(lock.c_str(), 65533, 65533));
        } else {
            fs::create_directory(lock);
            fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_exec);
        }
        const int status = RunObeyingFileModes(scratch.Command("run", 10));
        if (status == -2)
            GTEST_SKIP() << "root's powers over file modes cannot be given up here";
        const std::string err = ReadWhole(scratch.root / "run.err");
        EXPECT_EQ(1, status) << err;
        EXPECT_NE(std::string::npos, err.find("MessageBox [Veilmark]: In place of the game's lock file")) << err;
        EXPECT_NE(std::string::npos, err.find(lock.string() + ". So that no two copies ever use that save folder"))
            << err;
        const std::string log = ReadWhole(scratch.save / "Log.html");
        EXPECT_NE(std::string::npos, log.find(c.found)) << log;
        EXPECT_EQ(std::string::npos, log.find("Lua: StartApplication")) << "the game started:\n" << log;

        EXPECT_EQ(c.rootOnly, fs::is_symlink(fs::symlink_status(lock)));
        EXPECT_EQ(!c.rootOnly, fs::is_directory(fs::symlink_status(lock)));
        for (const auto& entry : fs::directory_iterator(scratch.save))
            EXPECT_NE(0u, entry.path().filename().string().rfind("damaged_", 0)) << entry.path();
    }
}
