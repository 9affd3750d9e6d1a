#include "Tessarin/System/Desktop.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/System/GameLog.h"
#include "Tessarin/System/RegistryKey.h"
#include "engine2d/TARN_Impl.h"
#include "tests/Tessarin/System/DesktopTestSupport.h"

#include "clock.h"
#include "headless.h"
#include "paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


// A scratch home with its own XDG folders and game log; the current folder,
// the environment and the stand-in are put back afterwards.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::headless::Enable();
        scratch = fs::temp_directory_path() /
                  ("veilmark_desktop_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(scratch);
        fs::create_directories(scratch / "cwd");
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP"}) {
            const char* value = std::getenv(name);
            if (value)
                saved[name] = value;
        }
        setenv("HOME", scratch.c_str(), 1);
        setenv("XDG_DATA_HOME", (scratch / "share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
        cwd = fs::current_path();
        fs::current_path(scratch / "cwd");
        GameLog::GetInstance()->SetPath((scratch / "Log.html").string());
        GameLog::GetInstance()->WriteHeader();
    }
    void TearDown() override
    {
        fs::current_path(cwd);
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP"}) {
            if (saved.count(name))
                setenv(name, saved[name].c_str(), 1);
            else
                unsetenv(name);
        }
        GameLog::GetInstance()->SetPath("");
        platform::headless::Reset();
        for (const fs::path& file : programFiles)
            fs::remove(file);
        fs::remove_all(scratch);
    }

    // A file beside the test program, where the desktop functions take their
    // sources from; removed afterwards.
    fs::path ProgramFile(const std::string& name, const std::string& text)
    {
        const fs::path path = fs::path(platform::ProgramFolder()) / name;
        std::ofstream(path, std::ios::binary) << text;
        programFiles.push_back(path);
        return path;
    }

    static std::string Windows(const fs::path& path) { return platform::ToWindowsPath(path.string()); }

    fs::path scratch;
    fs::path cwd;
    std::map<std::string, std::string> saved;
    std::vector<fs::path> programFiles;
};

TEST_F(DesktopTest, SaveFolderIsTheFirstWritableCandidate)
{
    const fs::path data = scratch / "share" / "Quelvane" / "Veilmark" / "SE";
    // The data folder does not exist yet: every level is made, with or
    // without a trailing backslash on the relative path.
    EXPECT_EQ(Windows(data) + "\\", ChooseSaveFolder("Quelvane\\Veilmark\\SE", "."));
    EXPECT_EQ(Windows(data) + "\\", ChooseSaveFolder("Quelvane\\Veilmark\\SE\\", "."));
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_FALSE(fs::exists(data / "writetest.dat")) << "the test file is deleted";
    EXPECT_EQ(Windows(scratch / "share" / "X") + "\\", CreateUserFolder(0x1A, "X"));

    // A folder nobody can write in (its test file's name is taken by a
    // folder): the next candidate, the common folder, has no place on Linux
    // and is the current folder.
    fs::create_directories(data / "writetest.dat");
    EXPECT_EQ("", CreateUserFolder(0x23, "Quelvane\\Veilmark\\SE"));
    EXPECT_EQ("", ChooseSaveFolder("Quelvane\\Veilmark\\SE", "."));
    EXPECT_EQ(std::string::npos, ReadFile(scratch / "Log.html").find("Unable to find"));

    // Nothing writable at all: the fallback, and the warning row.
    fs::create_directories(scratch / "cwd" / "writetest.dat");
    EXPECT_EQ(".", ChooseSaveFolder("Quelvane\\Veilmark\\SE", "."));
    EXPECT_NE(std::string::npos, ReadFile(scratch / "Log.html").find("Unable to find suitable folder to save data."));

    // A data folder that cannot exist (a file stands in its way).
    std::ofstream(scratch / "blocked") << "x";
    setenv("XDG_DATA_HOME", (scratch / "blocked" / "share").c_str(), 1);
    EXPECT_EQ("", CreateUserFolder(0x1A, "Quelvane"));
    EXPECT_EQ("fallback", ChooseSaveFolder("Quelvane", "fallback"));
}

// The save folder joined with the longest name written there must stay
// within the system's limit on paths (4095 characters and the terminating
// zero), or the saves fail when they are made. A data folder (all real,
// nested folders) just short enough is used; one a character longer, one
// in which the save folder can be made and written but the longest name
// would not fit, one at the limit (it is named, but the save folder cannot
// be made in it) and ones over it (the system cannot hand them out) are not:
// the current folder is used in their place, and the caller is told the
// folder it could not use, by name.
TEST_F(DesktopTest, ASaveFolderTooLongForTheNamesWrittenThereIsToldAndNotUsed)
{
    const size_t longest = 100;
    const std::string relative = "Quelvane\\Veilmark\\SE";
    const size_t fits = MAX_PATH - 1 - longest - (relative.size() + 2);
    const struct {
        const char* what;
        size_t dataFolder;  // the length of its path
        bool used;
    } cases[] = {
        {"the longest name just fits", fits, true},
        {"a character too long", fits + 1, false},
        {"room for the test file, not for the longest name", 4050, false},
        {"at the limit", 4095, false},
        {"over the limit", 4096, false},
        {"far over the limit", 5000, false},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string data = desktoptest::DeepFolder(scratch / ("r" + std::to_string(i)), c.dataFolder);
        ASSERT_EQ(c.dataFolder, data.size());
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        const std::string folder = Windows(data) + "\\" + relative + "\\";
        std::string unwritable = "stale";
        EXPECT_EQ(c.used ? folder : "", ChooseSaveFolder(relative, ".", &unwritable, longest));
        EXPECT_EQ(c.used ? "" : folder, unwritable);
    }
    EXPECT_EQ(std::string::npos, ReadFile(scratch / "Log.html").find("Unable to find"));
}

// The save folder's test file and the documents copy's temporary file are
// made new: with a link at the temporary's name (a symbolic link to a file,
// a hard link of a file elsewhere, a symbolic link to nothing or to a
// folder), what it leads to is as it was, the link is gone, and the test and
// the copy are made all the same.
TEST_F(DesktopTest, TemporaryFilesAreMadeNewAndNeverWrittenThroughALink)
{
    ProgramFile("veilmark_test_doc.txt", "artwork");
    const fs::path save = scratch / "share" / "Quelvane" / "Veilmark" / "SE";
    const fs::path documents = scratch / "Documents";
    fs::create_directories(save);
    fs::create_directories(documents);
    const fs::path elsewhere = scratch / "elsewhere.txt";
    const fs::path folder = scratch / "elsewhere";
    enum Link { Symbolic, Hard, Dangling, ToAFolder };
    const char* const names[] = {"a symbolic link", "a hard link", "a dangling link", "a link to a folder"};
    for (const fs::path& temporary : {save / "writetest.dat", documents / "copy.txt.copy~"}) {
        for (Link link : {Symbolic, Hard, Dangling, ToAFolder}) {
            SCOPED_TRACE(temporary.filename().string() + ", " + names[link]);
            fs::remove(elsewhere);
            fs::remove_all(folder);
            fs::create_directory(folder);
            if (link != Dangling)
                std::ofstream(elsewhere, std::ios::binary) << "someone else's";
            if (link == Hard)
                fs::create_hard_link(elsewhere, temporary);
            else
                fs::create_symlink(link == ToAFolder ? folder : elsewhere, temporary);
            EXPECT_EQ(Windows(save) + "\\", ChooseSaveFolder("Quelvane\\Veilmark\\SE", "."));
            EXPECT_TRUE(SaveResourceIntoMyDocumetsFolder("veilmark_test_doc.txt", "copy.txt"));
            if (link == Dangling)
                EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere)));
            else
                EXPECT_EQ("someone else's", ReadFile(elsewhere));
            EXPECT_TRUE(fs::is_empty(folder));
            EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(documents / "copy.txt")));
            EXPECT_EQ("artwork", ReadFile(documents / "copy.txt"));
            fs::remove(documents / "copy.txt");
        }
    }
}

// Starts of the game at the same moment test the same save folder with the
// same test file: another start's test file at the name, there at the
// create and gone when it is looked at, or there still, never makes the
// folder one that cannot be written; neither does a link there. What no
// start makes there, a folder, does, and stays.
TEST_F(DesktopTest, AnotherStartsTestFileNeverMakesTheSaveFolderUnwritable)
{
    const fs::path save = scratch / "share" / "Quelvane" / "Veilmark" / "SE";
    const fs::path test = save / "writetest.dat";
    enum What { Present, RemovedBetween, Link, DanglingLink, Folder };
    const struct {
        const char* what;
        What there;
        bool writable;
    } cases[] = {
        {"another start's test file", Present, true},
        {"another start's test file, removed between the create and the look", RemovedBetween, true},
        {"a link", Link, true},
        {"a dangling link", DanglingLink, true},
        {"a folder", Folder, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(save);
        fs::create_directories(save);
        std::ofstream(scratch / "elsewhere.txt", std::ios::binary) << "someone else's";
        if (c.there == Present || c.there == RemovedBetween)
            std::ofstream(test, std::ios::binary) << "12345";
        else if (c.there == Link)
            fs::create_symlink(scratch / "elsewhere.txt", test);
        else if (c.there == DanglingLink)
            fs::create_symlink(scratch / "nowhere.txt", test);
        else
            fs::create_directory(test);
        int failedCreates = 0;
        platform::headless::SetCreateFileFailedHook([&](const std::string& path) {
            if (path != test.string())
                return;
            ++failedCreates;
            if (c.there == RemovedBetween)
                fs::remove(test);
        });
        std::string unwritable = "stale";
        EXPECT_EQ(c.writable ? Windows(save) + "\\" : "",
                  ChooseSaveFolder("Quelvane\\Veilmark\\SE", ".", &unwritable));
        platform::headless::SetCreateFileFailedHook(nullptr);
        EXPECT_EQ(c.writable ? "" : Windows(save) + "\\", unwritable);
        EXPECT_EQ(1, failedCreates) << "the name was in the way once";
        // A folder stays; everything else is gone.
        EXPECT_EQ(c.there == Folder, fs::exists(fs::symlink_status(test)));
        EXPECT_EQ(c.there == Folder, fs::is_directory(fs::symlink_status(test)));
        EXPECT_EQ("someone else's", ReadFile(scratch / "elsewhere.txt"));
        EXPECT_FALSE(fs::exists(scratch / "nowhere.txt"));
    }
}

TEST_F(DesktopTest, WallpaperIsPickedByScreenShape)
{
    const struct {
        int width, height;
        const char* expected;
    } cases[] = {
        {1024, 768, "a"}, {800, 600, "b"},     {640, 480, "b"},     {1600, 1200, "c"},
        {1280, 960, "c"}, {1280, 1024, "wide"}, {1920, 1080, "wide"}, {1280, 800, "wide"},
    };
    for (const auto& c : cases) {
        platform::headless::SetDesktopSize(c.width, c.height);
        EXPECT_EQ(c.expected, PickWallpaper("a", "b", "c", "wide")) << c.width << "x" << c.height;
    }

    // The base-name form hands the picked file of the program's folder to
    // the desktop.
    setenv("XDG_CURRENT_DESKTOP", "MATE", 1);
    const fs::path wall = ProgramFile("veilmark_test_wall-800x600.bmp", "BM");
    platform::headless::SetDesktopSize(800, 600);
    SetSystemWallpaper("veilmark_test_wall");
    ASSERT_EQ(1u, platform::headless::Launches().size());
    EXPECT_EQ(wall.string(), platform::headless::Launches()[0].argv.back());
}

TEST_F(DesktopTest, WallpaperFromAnImageIsConvertedIntoTheSaveFolder)
{
    EbrelFramework::CEngine engine;
    TARN_Impl* tarn = engine.GetTarn();
    platform::SetManualClockAutoStep(1);
    tarn->System_SetStateBool(TARN_WINDOWED, true);
    tarn->System_SetStateBool(TARN_USESOUND, false);
    ASSERT_TRUE(tarn->System_Initiate()) << tarn->System_GetErrorMessage();
    engine.SetSaveFolder(Windows(scratch) + "\\");
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    const std::string image = VEILMARK_FIXTURES "/d3dx8/solid_3x5.jpg";
    const std::string missing = VEILMARK_FIXTURES "/d3dx8/none.jpg";

    // A 4:3 screen wants the 4:3 image: only the wide one exists, so the
    // load fails.
    platform::headless::SetDesktopSize(1024, 768);
    EXPECT_FALSE(SetSystemWallpaper(missing, image));
    EXPECT_FALSE(SetSystemWallpaper(missing, missing));
    EXPECT_TRUE(platform::headless::Launches().empty());

    platform::headless::SetDesktopSize(1920, 1080);
    EXPECT_TRUE(SetSystemWallpaper(missing, image));
    const std::string bitmap = ReadFile(scratch / "solid_3x5.bmp");
    ASSERT_GE(bitmap.size(), 26u);
    EXPECT_EQ("BM", bitmap.substr(0, 2));
    // The picture alone, without the texture's padding to powers of two.
    EXPECT_EQ(3, int(uint8_t(bitmap[18])));
    EXPECT_EQ(5, int(uint8_t(bitmap[22])));
    ASSERT_EQ(2u, platform::headless::Launches().size());
    EXPECT_EQ("file://" + (scratch / "solid_3x5.bmp").string(), platform::headless::Launches()[0].argv.back());

    // A desktop without a way to set it: the script is told.
    setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    EXPECT_FALSE(SetSystemWallpaper(missing, image));
    tarn->System_Shutdown();
    platform::SetManualClockAutoStep(0);
}

TEST_F(DesktopTest, ScreenSaverRunsProgramsAndRegistersOtherFiles)
{
    const struct {
        const char* name;
        bool registered;
    } cases[] = {{"veilmark_test_saver.scr", true}, {"veilmark_test_saver.EXE", true}};
    for (const auto& c : cases) {
        const fs::path file = ProgramFile(c.name, "MZ");
        SetSystemScreenSaver(c.name);
        EXPECT_EQ(Windows(file), CRegistryKey("Control Panel\\Desktop").GetString("SCRNSAVE.EXE")) << c.name;
    }

    // A program (lower-case "exe") is started, not registered.
    const fs::path marker = scratch / "started";
    const fs::path program =
        ProgramFile("veilmark_test_saver.exe", "#!/bin/sh\necho started > '" + marker.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
    CRegistryKey("Control Panel\\Desktop").SetString("SCRNSAVE.EXE", "before");
    SetSystemScreenSaver("veilmark_test_saver.exe");
    for (int i = 0; i < 500 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_EQ("before", CRegistryKey("Control Panel\\Desktop").GetString("SCRNSAVE.EXE"));

    // A file that is not there registers nothing.
    SetSystemScreenSaver("veilmark_test_none.scr");
    EXPECT_EQ("before", CRegistryKey("Control Panel\\Desktop").GetString("SCRNSAVE.EXE"));
}

TEST_F(DesktopTest, DocumentsCopyStaysInsideTheFolderAndReplacesItsFile)
{
    ProgramFile("veilmark_test_doc.txt", "artwork");
    const fs::path documents = scratch / "Documents";

    // No documents folder: nothing is written anywhere.
    EXPECT_FALSE(SaveResourceIntoMyDocumetsFolder("veilmark_test_doc.txt", "copy.txt"));
    EXPECT_FALSE(fs::exists(documents));

    fs::create_directories(documents / "sub");
    std::ofstream(documents / "mine.txt") << "player's own";
    const struct {
        const char* target;
        bool copied;
    } cases[] = {
        {"copy.txt", true},   {"..", false},         {"..\\escape.txt", false}, {"a/b.txt", false},
        {"sub\\b.txt", false}, {"", false},          {"mine.txt", true},        {"copy.txt", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.copied, SaveResourceIntoMyDocumetsFolder("veilmark_test_doc.txt", c.target)) << c.target;
    EXPECT_EQ("artwork", ReadFile(documents / "copy.txt"));
    EXPECT_EQ("artwork", ReadFile(documents / "mine.txt")) << "a file of the same name is replaced";
    EXPECT_FALSE(fs::exists(scratch / "escape.txt"));
    EXPECT_FALSE(fs::exists(documents / "sub" / "b.txt"));
    EXPECT_EQ(3u, std::distance(fs::directory_iterator(documents), fs::directory_iterator()));
    EXPECT_FALSE(SaveResourceIntoMyDocumetsFolder("veilmark_test_none.txt", "other.txt"));
    EXPECT_NE(std::string::npos, ReadFile(scratch / "Log.html").find("Refused to copy"));
}

TEST_F(DesktopTest, ScreenChecksNameWhatIsWrong)
{
    platform::headless::SetDesktopSize(1280, 1024);
    EXPECT_FALSE(IsPortraitScreen());
    EXPECT_TRUE(HasDisplayMode(1024, 768));
    EXPECT_TRUE(CheckScreen(1024, 768));
    EXPECT_FALSE(CheckScreen(1000, 700));
    platform::headless::SetDesktopSize(768, 1024);
    EXPECT_TRUE(IsPortraitScreen());
    EXPECT_FALSE(CheckScreen(1024, 768));
    const auto& boxes = platform::headless::MessageBoxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("The application requires screen resolution 1000 x 700.", boxes[0].text);
    EXPECT_EQ("Initialization fail.", boxes[0].caption);
    EXPECT_EQ("The game cannot be run in Portrait mode.", boxes[1].text);
    EXPECT_EQ("Portrait Mode", boxes[1].caption);
    EXPECT_EQ(unsigned(MB_ICONSTOP), boxes[1].type & 0xF0u);

    bool mmx = false, sse = false;
    GetCpuFeatures(mmx, sse);
#if defined(__x86_64__)
    EXPECT_TRUE(mmx);
    EXPECT_TRUE(sse);
#endif
}

}  // namespace
