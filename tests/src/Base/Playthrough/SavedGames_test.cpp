// The sample game's saved games when something is wrong with them. When its
// saves fail, as on a full disk or a read-only save folder, every place where
// the game's scripts save the players tells the player, through the game's
// message card over the screen shown by then, that progress is not being
// kept; with saves working again nothing is said. A listed player without a
// saved game is told that it starts afresh, not that a file was damaged, and
// what was in a saved game's place is told as it is.
//
// Each start runs in a child process of its own (a gtest death test in the
// thread-safe style): the script state of a program that has ended cannot be
// opened again in the same process.
#include "src/Base/GameApp.h"

#include "Tessarin/Saving/SaveFile.h"
#include "Tessarin/Script/ScriptHost.h"
#include "PlaythroughSupport.h"
#include "src/Base/GameManager/GameManager.h"
#include "clock.h"
#include "headless.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace fs = std::filesystem;

namespace {

std::string Lua(const std::string& expression) { return playthrough::LuaValue(expression); }

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

const char kTold[] = "DisplayMessage The game could not save your progress";

// What the player does that saves, as the clicks on its buttons run it (the
// handlers the scripts keep by button name).
struct Step {
    const char* what;
    const char* action;  // Lua, run at the screen before
    const char* before;  // the screen it runs at
    const char* after;   // the screen below the message (or shown)
};
const Step kSteps[] = {
    {"a new player", "ProfilesScreen.field:SetText('Anna') ButtonHandlers['Profiles.New']()", "CProfilesScreen",
     "CMainMenu"},
    {"a room left for the menu",
     "CurrentLevel:AskMenu() MessageScreens[#MessageScreens]:Close(true)", "CLevelStudy", "CMainMenu"},
    {"a room's end", "CurrentLevel:Finish()", "CLevelStudy", "CLevelStudy"},
    {"the player chosen again", "ButtonHandlers['Profiles.Select']()", "CProfilesScreen", "CMainMenu"},
    {"the player deleted", "ButtonHandlers['Profiles.Delete']() MessageScreens[#MessageScreens]:Close(true)",
     "CProfilesScreen", "CProfilesScreen"},
};

// A started game run by frames of a tenth of a second.
struct Started {
    Started()
    {
        platform::headless::Enable();
        platform::SetManualClockAutoStep(1);
        started = app.Initiate();
        app.SetQuit(true);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            platform::AdvanceManualClock(100);
            app.Run();
        }
    }
    static std::string Screen() { return Lua("GM:GetCurrentScreen() and GM:GetCurrentScreen():GetName()"); }
    // The game log's text.
    std::string Log() const { return ReadFile(Tessarin::SaveFile::NativePath(app.GetSavePath("Log.html"))); }

    GameApp app;
    bool started = false;
};

// One start with saves failing or not: every step, each ending with what the
// player sees; an empty text when all went as it should.
std::string PlaySteps(bool failing)
{
    Started game;
    if (!game.started)
        return "the game did not start";
    std::string problems;
    Tessarin::SaveFile::SetWriteFailureForTesting(failing);
    game.Frames(10);
    for (const Step& step : kSteps) {
        if (std::string(step.before) == "CLevelStudy")
            Lua("StartLevel(1)");
        else if (Started::Screen() != step.before)
            Lua("ShowProfiles()");
        game.Frames(10);
        const size_t toldBefore = Count(game.Log(), kTold);
        Lua("(function() " + std::string(step.action) + " end)()");
        game.Frames(10);
        const bool told = Count(game.Log(), kTold) == toldBefore + 1;
        if (told != failing)
            problems += std::string(step.what) + (failing ? ": not told\n" : ": told\n");
        if (failing) {
            if (Started::Screen() != "CMessageScreen")
                problems += std::string(step.what) + ": the message is not shown but " + Started::Screen() + "\n";
            Lua("MessageScreens[#MessageScreens]:Close(false)");
            game.Frames(10);
        }
        if (Started::Screen() != step.after)
            problems += std::string(step.what) + ": then " + Started::Screen() + ", not " + step.after + "\n";
    }
    Tessarin::SaveFile::SetWriteFailureForTesting(false);
    return problems;
}

class SavedGamesDeathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        folder = playthrough::MakeRunFolder("saved_games");
        oldFolder = fs::current_path();
        fs::current_path(folder);
        const char* data = std::getenv("XDG_DATA_HOME");
        oldData = data ? data : "";
        setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
    }
    void TearDown() override
    {
        fs::current_path(oldFolder);
        setenv("XDG_DATA_HOME", oldData.c_str(), 1);
    }

    fs::path folder, oldFolder;
    std::string oldData;
};

class FailedSavesDeathTest : public SavedGamesDeathTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FailedSavesDeathTest, EverySaveOfTheScriptsThatFailsIsToldToThePlayer)
{
    const bool failing = GetParam();
    EXPECT_EXIT(
        {
            const std::string problems = PlaySteps(failing);
            std::fprintf(stderr, "%s", problems.c_str());
            std::fflush(nullptr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Saves, FailedSavesDeathTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Failing" : "Working");
                         });

// The list names the current player, whose saved game is not there, or is a
// folder or a named pipe: the game starts at the menu with that player,
// afresh, and says what happened. A saved game that is a link going nowhere
// stays, and the player is told that link was left, not that a file was put
// aside; so is something else in the list's own place, and the game starts
// at the profiles without players. A link there to a folder stays, and the
// player is told what is in the way of saving.
TEST_F(SavedGamesDeathTest, WhatIsWrongWithASavedGameIsToldAsItIs)
{
    enum What { Missing, Folder, Pipe, Link, ListFolder, ListLink };
    const struct {
        What what;
        const char* told;
        const char* then;  // the screen after the message, and its current player
        const char* player;
    } cases[] = {
        {Missing, "DisplayMessage The saved game of Anna was not found, so that player starts again", "CMainMenu",
         "Anna"},
        {Folder, "DisplayMessage In place of the saved game of Anna there was a folder or something else that is not "
                 "a file. It was put aside", "CMainMenu", "Anna"},
        {Pipe, "DisplayMessage In place of the saved game of Anna there was a folder or something else that is not "
               "a file. It was put aside", "CMainMenu", "Anna"},
        {Link, "DisplayMessage The saved game of Anna could not be read: it is a link to a file that is missing, "
               "damaged or not a file. The link was left where it is", "CProfilesScreen", "nil"},
        {ListFolder, "DisplayMessage In place of the list of players there was a folder or something else that is not "
                     "a file. It was put aside", "CProfilesScreen", "nil"},
        {ListLink, "DisplayMessage In place of the list of players there is a folder or something else that is not a "
                   "file, which the game cannot move: data/users.xml in the game", "CProfilesScreen", "nil"},
    };
    const fs::path data = folder / "share" / "Quelvane" / "Veilmark" / "SE" / "data";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        fs::remove_all(folder / "share");
        fs::create_directories(data);
        const std::string profiles = "<Profiles CurrentPlayer=\"Anna\">\n    <Player Name=\"Anna\"/>\n</Profiles>";
        if (c.what == ListFolder) {
            fs::create_directories(data / "users.xml");
        } else if (c.what == ListLink) {
            fs::create_directories(folder / "share" / "elsewhere");
            fs::create_directory_symlink(folder / "share" / "elsewhere", data / "users.xml");
        } else {
            std::ofstream(data / "users.xml", std::ios::binary)
                << "<Players>\r\n    <Profiles CurrentPlayer=\"Anna\">\r\n        <Player Name=\"Anna\"/>\r\n"
                   "    </Profiles>\r\n    <Checksum Value=\""
                << int32_t(CGameManager::Checksum(profiles)) << "\"/>\r\n</Players>";
        }
        if (c.what == Folder)
            fs::create_directories(data / "Anna_state.xml");
        if (c.what == Pipe) {
            ASSERT_EQ(0, mkfifo((data / "Anna_state.xml").c_str(), 0600));
        }
        if (c.what == Link)
            fs::create_symlink(folder / "nowhere", data / "Anna_state.xml");
        EXPECT_EXIT(
            {
                Started game;
                game.Frames(10);
                std::string problems;
                if (Started::Screen() != "CMessageScreen")
                    problems += "no message but " + Started::Screen() + "\n";
                if (game.Log().find(c.told) == std::string::npos)
                    problems += "not told\n";
                Lua("MessageScreens[#MessageScreens]:Close(false)");
                game.Frames(10);
                const std::string player = Lua("GM:GetCurrPlayer() and GM:GetCurrPlayer().name");
                if (Started::Screen() != c.then || player != c.player)
                    problems += "then " + Started::Screen() + " for " + player + "\n";
                std::fprintf(stderr, "%s", problems.c_str());
                std::fflush(nullptr);
                std::_Exit(problems.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
