// The sample game when its saves fail, as on a full disk or a read-only save
// folder: every place where the game's scripts save the players tells the
// player, through the game's message card over the screen shown by then,
// that progress is not being kept; with saves working again nothing is said.
//
// Each start runs in a child process of its own (a gtest death test in the
// thread-safe style): the script state of a program that has ended cannot be
// opened again in the same process.
#include "src/Base/GameApp.h"

#include "Tessarin/Saving/SaveFile.h"
#include "Tessarin/Script/ScriptHost.h"
#include "clock.h"
#include "headless.h"

#include <gtest/gtest.h>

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

// A Lua expression's value as text ("nil" for nil).
std::string Lua(const std::string& expression)
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    const int top = lua_gettop(L);
    std::string result;
    if (luaL_loadstring(L, ("return " + expression).c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        result = std::string("error: ") + lua_tostring(L, -1);
    else if (lua_isnil(L, -1))
        result = "nil";
    else if (lua_isboolean(L, -1))
        result = lua_toboolean(L, -1) ? "true" : "false";
    else if (const char* text = lua_tostring(L, -1))
        result = text;
    lua_settop(L, top);
    return result;
}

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
};

// One start with saves failing or not: every step, each ending with what the
// player sees; an empty text when all went as it should.
std::string PlaySteps(bool failing)
{
    platform::headless::Enable();
    platform::SetManualClockAutoStep(1);
    GameApp app;
    if (!app.Initiate())
        return "the game did not start";
    app.SetQuit(true);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            platform::AdvanceManualClock(100);
            app.Run();
        }
    };
    auto screen = [] { return Lua("GM:GetCurrentScreen() and GM:GetCurrentScreen():GetName()"); };
    const fs::path log = Tessarin::SaveFile::NativePath(app.GetSavePath("Log.html"));
    std::string problems;
    Tessarin::SaveFile::SetWriteFailureForTesting(failing);
    frames(10);
    for (const Step& step : kSteps) {
        if (std::string(step.before) == "CLevelStudy")
            Lua("StartLevel(1)");
        else if (screen() != step.before)
            Lua("ShowProfiles()");
        frames(10);
        const size_t toldBefore = Count(ReadFile(log), kTold);
        Lua("(function() " + std::string(step.action) + " end)()");
        frames(10);
        const bool told = Count(ReadFile(log), kTold) == toldBefore + 1;
        if (told != failing)
            problems += std::string(step.what) + (failing ? ": not told\n" : ": told\n");
        if (failing) {
            if (screen() != "CMessageScreen")
                problems += std::string(step.what) + ": the message is not shown but " + screen() + "\n";
            Lua("MessageScreens[#MessageScreens]:Close(false)");
            frames(10);
        }
        if (screen() != step.after)
            problems += std::string(step.what) + ": then " + screen() + ", not " + step.after + "\n";
    }
    Tessarin::SaveFile::SetWriteFailureForTesting(false);
    return problems;
}

class FailedSavesDeathTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        folder = fs::temp_directory_path() / "failed_saves";
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::create_directory_symlink(fs::path(VEILMARK_SOURCE_DIR) / "data", folder / "data");
        fs::copy_file(fs::path(VEILMARK_SOURCE_DIR) / "app.ini", folder / "app.ini");
        oldFolder = fs::current_path();
        fs::current_path(folder);
        setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
    }
    void TearDown() override { fs::current_path(oldFolder); }

    fs::path folder, oldFolder;
};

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

}  // namespace
