// The game's application on the headless engine, over a fixture game whose
// scripts note in "journal.txt" what they see at each step
// (tests/fixtures/GameApp).
//
// A process has one script state with the whole vocabulary, and an
// application closes it when it goes; so each start-up that has to run to
// its end runs in a child process of its own (gtest death tests in the
// thread-safe style re-run this program for the one test), and the run-time
// tests share one application started once.
#include "src/Base/GameApp.h"

#include "Tessarin/Core/StartupFixture.h"
#include "Tessarin/Core/Timer/Timer.h"
#include "Tessarin/Script/Console.h"
#include "Tessarin/Script/ScriptHost.h"
#include "engine2d/TARN_Impl.h"
#include "src/Base/GameManager/GameManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A scratch current folder holding the fixture game and the stored settings;
// the save folders go below it.
fs::path MakeGameFolder(const std::string& name)
{
    const fs::path root = fs::temp_directory_path() / ("veilmark_gameapp_" + name);
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(fs::path(VEILMARK_FIXTURES) / "GameApp" / "data", root / "data", fs::copy_options::recursive);
    startup::WriteFile(root / "app.ini", "[SYSTEM]\r\nWindowed=1\r\nSysCursor=0\r\n");
    fs::current_path(root);
    setenv("XDG_DATA_HOME", (root / "share").c_str(), 1);
    platform::headless::Enable();
    platform::SetManualClockAutoStep(1);
    return root;
}

std::vector<std::string> Lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::istringstream in(startup::ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// What the fixture's scripts noted. Read by full path: a death test's child
// makes the game folder anew, and the parent's current folder is then gone.
std::vector<std::string> Journal(const fs::path& root)
{
    return Lines(root / "journal.txt");
}

fs::path SaveFolder(const fs::path& root, const char* edition)
{
    return root / "share" / "Quelvane" / "Veilmark" / edition;
}

}  // namespace

// ---------------------------------------------------------------- start-up and shutdown

// The edition as the global's truth reads to the scripts, the title and the
// save folder it chooses; and the whole start-up order up to a script's
// "Exit", through the run and the teardown.
struct EditionCase {
    const char* value;     // Lua expression for IS_COLLECTORS_EDITION
    bool collectors;
};

class GameAppEditionDeathTest : public ::testing::TestWithParam<EditionCase> {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        old = fs::current_path();
        root = MakeGameFolder("edition");
    }
    void TearDown() override
    {
        fs::current_path(old);
        unsetenv("FIXTURE_EDITION");
        unsetenv("FIXTURE_EXIT");
    }
    fs::path root, old;
};

TEST_P(GameAppEditionDeathTest, ScriptsSeeTheStartUpInOrderAndTheEditionChoosesTitleAndSaveFolder)
{
    const EditionCase& c = GetParam();
    setenv("FIXTURE_EDITION", c.value, 1);
    setenv("FIXTURE_EXIT", "1", 1);
    EXPECT_EXIT(
        {
            int code = 0;
            {
                GameApp app;
                startup::WriteFile("app.txt", app.GetTitle() + "\n" + app.GetSaveFolder() + "\n" + app.GetVersion());
                if (app.Initiate())
                    app.Run();
            }
            std::exit(code);
        },
        ::testing::ExitedWithCode(0), "");

    const std::vector<std::string> app = Lines(root / "app.txt");
    ASSERT_EQ(3u, app.size());
    EXPECT_EQ(c.collectors ? "Veilmark Collector's Edition" : "Veilmark", app[0]);
    EXPECT_NE(std::string::npos, app[1].find(c.collectors ? "Quelvane\\Veilmark\\CE" : "Quelvane\\Veilmark\\SE"))
        << app[1];
    EXPECT_EQ("build 16Feb2011", app[2]);
    const fs::path save = SaveFolder(root, c.collectors ? "CE" : "SE");
    EXPECT_TRUE(fs::exists(save / "app.ini")) << "the settings copy goes to the edition's folder";
    EXPECT_FALSE(fs::exists(SaveFolder(root, c.collectors ? "SE" : "CE")));

    const std::vector<std::string> expected = {
        "Constants.lua SCR_W=1024 SCR_H=768 GM=nil APP=nil MouseHolder=nil GameApp=nil",
        "GameInit.lua GM=userdata APP=nil MouseHolder=nil GameApp=nil",
        "RegisterConsoleCommands APP=userdata MouseHolder=nil",
        "InitResources GM=userdata APP=userdata MouseHolder=userdata GameApp=userdata GetGameApp=userdata",
        "StartApplication mode=1",
        "Exit gives false",
    };
    EXPECT_EQ(expected, Journal(root));

    // "Exit" saved the players and wrote the window mode (full screen: at the
    // first start, without a player, the game switches to it); the teardown
    // ran after the run, in its order.
    EXPECT_TRUE(fs::exists(save / "data" / "users.xml"));
    EXPECT_NE(std::string::npos, startup::ReadFile(save / "app.ini").find("Windowed=0"));
    std::vector<std::string> log;
    for (const std::string& line : Lines(save / "app.log"))
        if (line.rfind("----HINT: ", 0) == 0)
            log.push_back(line);
    const std::vector<std::string> teardown = {
        "----HINT: EntityManager is destroyed (0).",
        "----HINT: AudioManager is destroyed (0).",
        "----HINT: ResourceManager is destroyed.",
        "----HINT: TARN is destroyed.",
    };
    ASSERT_GE(log.size(), teardown.size());
    EXPECT_EQ(teardown, std::vector<std::string>(log.end() - teardown.size(), log.end()));
}

INSTANTIATE_TEST_SUITE_P(Editions, GameAppEditionDeathTest,
                         ::testing::Values(EditionCase{"nil", false}, EditionCase{"false", false},
                                           EditionCase{"true", true}, EditionCase{"0", true},
                                           EditionCase{"''", true}));

class GameAppStartDeathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        old = fs::current_path();
        root = MakeGameFolder("start");
    }
    void TearDown() override { fs::current_path(old); }
    fs::path root, old;
};

// An engine that cannot open its window: no game manager is made (so
// "GameInit.lua" never runs), no script function is called, the run is
// skipped and the program still ends with 0 after the engine's teardown.
TEST_F(GameAppStartDeathTest, AnEngineThatCannotStartRunsNoGameScriptAndEndsWithAFailure)
{
    EXPECT_EXIT(
        {
            // The engine's window class name is taken.
            WNDCLASSA wc = {};
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "TARN__WNDCLASS";
            RegisterClassA(&wc);
            std::exit(GameMain());
        },
        ::testing::ExitedWithCode(1), "");
    const std::vector<std::string> journal = Journal(root);
    ASSERT_EQ(1u, journal.size());
    EXPECT_EQ(0u, journal[0].rfind("Constants.lua", 0));
    const std::string log = startup::ReadFile(SaveFolder(root, "SE") / "app.log");
    EXPECT_NE(std::string::npos, log.find("ERORR: Error TARN creating."));
    EXPECT_NE(std::string::npos, log.find("----HINT: TARN is destroyed."));
    EXPECT_FALSE(fs::exists(SaveFolder(root, "SE") / "data" / "users.xml"));
}

// Before start-up has bound the scripts the application acts alone: focus
// changes call no script, a message is a message box, and an exit (the
// display lost while the game starts) saves no players, none being loaded,
// and makes no game manager.
TEST_F(GameAppStartDeathTest, BeforeStartUpFocusChangesAndMessagesReachNoScript)
{
    EXPECT_EXIT(
        {
            GameApp app;
            app.FocusLost();
            app.FocusGain();
            app.DisplayMessage("Caption", "Text");
            app.Exit();
            const bool boxed = platform::headless::MessageBoxes().size() == 1 &&
                               platform::headless::MessageBoxes()[0].text == "Text";
            std::exit(boxed && !CGameManager::GetInstanceIfExists() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(1u, Journal(root).size()) << "only Constants.lua ran";
}

// Asked to end while its window is in the background, past the second of
// frames a focus loss grants (or minimised), the game ends through its whole
// exit path: the loop ends, the players are saved and the teardown is
// logged. The close request comes in the update that ends that second, so
// the program takes it from a loop that no longer runs frames.
TEST_F(GameAppStartDeathTest, AskedToEndWhileInTheBackgroundItEndsThroughItsExitPath)
{
    using platform::headless::Event;
    for (const Event::Type away : {Event::FocusLost, Event::Minimized}) {
        SCOPED_TRACE(away == Event::FocusLost ? "inactive" : "minimised");
        const fs::path save = SaveFolder(root, "SE");
        fs::remove_all(save);
        EXPECT_EXIT(
            {
                // A loop that never ends fails the test instead of hanging it
                // (a bound for a hang only, far past a slow machine's run).
                alarm(240);
                {
                    GameApp app;
                    if (!app.Initiate())
                        std::exit(2);
                    Event event;
                    event.type = away;
                    platform::headless::PostEvent(event);
                    CGameManager::GetInstance()->GetGlobalTimer().Add(
                        [] {
                            Event close;
                            close.type = Event::Close;
                            platform::headless::PostEvent(close);
                        },
                        1.0f, "close request", false, 0.0f, -1.0f, false);
                    app.Run();
                    if (app.GetTarn()->System_IsActive())
                        std::exit(3);
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_TRUE(fs::exists(save / "data" / "users.xml"));
        const std::string log = startup::ReadFile(save / "app.log");
        EXPECT_NE(std::string::npos, log.find("----HINT: TARN is destroyed.")) << log;
        const std::vector<std::string> journal = Journal(root);
        EXPECT_NE(journal.end(), std::find(journal.begin(), journal.end(), "AppFocusLost"));
    }
}

// At the end the application first lets the game manager's screens go, so
// that none of them reports its end to the manager, and then deletes what
// is left while it still exists whole: a level's "OnDestroy" and a
// screen's "OnBeforeDestroy" that call "APP" reach a whole application.
TEST_F(GameAppStartDeathTest, TheEndReleasesTheScreensAndRunsTheLastScriptsOnAWholeApplication)
{
    const char* const dialog = R"(
CDialogClass = {}
CDialogClass.__index = CDialogClass
function CDialog(name, screen) return setmetatable({}, CDialogClass) end
function CDialogClass:OnBeforeDestroy()
    APP:SetCustomCursor('CursorGlass')
    APP:SetCustomCursor('CursorActive', 0.5)
    Note('OnBeforeDestroy')
end
)";
    const char* const level = R"(
CEndLevelClass = {}
CEndLevelClass.__index = CEndLevelClass
function CEndLevel(name) return setmetatable({}, CEndLevelClass) end
function CEndLevelClass:OnLoaded() end
function CEndLevelClass:OnDestroy()
    APP:SetCustomCursor('CursorDoorLeft')
    Note('OnDestroy')
end
)";
    EXPECT_EXIT(
        {
            startup::WriteFile("data/Scripts/Dialog.lua", dialog);
            startup::WriteFile("data/Scripts/EndLevel.lua", level);
            // On the heap: a cursor record that a late script call put into
            // a destroyed part would be lost with the application's memory,
            // and the leak check at the child's exit would fail it.
            GameApp* app = new GameApp;
            if (!app->Initiate())
                std::exit(2);
            ScriptHost::GetInstance()->RunString(
                "function ScreenDidFinish(screen) Note('ScreenDidFinish') end\n"
                "GM:SetCurrentScreen(CreateScriptedScreen('data/Scripts/Dialog.lua', 'CDialog'))\n"
                "load_level('CEndLevel', 'data/Scripts/EndLevel.lua')\n"
                "Note('made')");
            delete app;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> journal = Journal(root);
    ASSERT_FALSE(journal.empty());
    const std::vector<std::string> end(std::find(journal.begin(), journal.end(), "made"), journal.end());
    std::vector<std::string> sorted = end;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ((std::vector<std::string>{"OnBeforeDestroy", "OnDestroy", "made"}), sorted);
}

// ---------------------------------------------------------------- at run time

// One application, started once for every run-time test.
class GameAppRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        old = new fs::path(fs::current_path());
        root = new fs::path(MakeGameFolder("run"));
        app = new GameApp;
        ASSERT_TRUE(app->Initiate());
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        fs::current_path(*old);
        delete old;
        delete root;
    }
    void SetUp() override { fs::remove(*root / "journal.txt"); }

    // One frame through the engine's loop: messages, update, render.
    static void Frame()
    {
        app->SetQuit(true);
        app->Run();
        app->SetQuit(false);
    }
    static void Press(const char* key)
    {
        platform::headless::KeyDown(key);
        Frame();
    }
    static void Release(const char* key)
    {
        platform::headless::KeyUp(key);
        Frame();
    }
    static std::string CursorName() { return app->GetCursor() ? app->GetCursor()->name : "(none)"; }
    static bool DontSuspend() { return app->GetTarn()->System_GetStateBool(TARN_DONTSUSPEND); }
    static Tessarin::Timer& GlobalTimer() { return CGameManager::GetInstance()->GetGlobalTimer(); }

    static GameApp* app;
    static fs::path* root;
    static fs::path* old;
};

GameApp* GameAppRunTest::app = nullptr;
fs::path* GameAppRunTest::root = nullptr;
fs::path* GameAppRunTest::old = nullptr;

TEST_F(GameAppRunTest, StartUpLeavesTheDefaultCursorTheCustomModeAndFramesRunningWhileInactive)
{
    EXPECT_TRUE(app->IsStarted());
    EXPECT_EQ(GetGameApp(), app);
    EXPECT_EQ("CursorDefault", CursorName());
    EXPECT_FALSE(app->GetCursor()->besideArrow) << "the default cursor draws no animation beside the arrow";
    EXPECT_EQ(Tessarin::CURSOR_CUSTOM, app->GetCursorMode()) << "no player is current";
    EXPECT_FALSE(app->IsEngineCursor());
    EXPECT_TRUE(DontSuspend());
    EXPECT_FALSE(app->GetTarn()->System_GetStateBool(TARN_TEXTURECLAMP));
    // The window shows the program's icon.
    platform::headless::CursorRecord icon;
    ASSERT_TRUE(platform::headless::DescribeCursor(
        reinterpret_cast<HICON>(GetClassLongPtrA(app->GetTarn()->System_GetStateHwnd(TARN_HWND), GCLP_HICON)),
        &icon));
    EXPECT_EQ(101, icon.resourceId);
}

// "GetEngine" gives the application as the scripts know it: with the
// engine's methods and the application's own, like "APP" and "GetGameApp".
TEST_F(GameAppRunTest, TheEngineIsTheApplicationWithTheMethodsOfBoth)
{
    const std::string before = app->EbrelFramework::CEngine::GetCursor();
    ScriptHost::GetInstance()->RunString(
        "local engine = GetEngine()\n"
        "engine:SetCursor('Pointer')\n"
        "Note(engine:GetCursor() .. ' ' .. APP:GetCursor() .. ' ' .. GetGameApp():GetCursor() .. ' ' ..\n"
        "     engine:GetCursorMode() .. ' ' .. tostring(engine:IsFullScreen() == APP:IsFullScreen()))");
    EXPECT_EQ((std::vector<std::string>{"Pointer Pointer Pointer " + std::to_string(int(app->GetCursorMode())) +
                                        " true"}),
              Journal(*root));
    EXPECT_EQ("Pointer", app->EbrelFramework::CEngine::GetCursor());
    app->EbrelFramework::CEngine::SetCursor(before);
}

TEST_F(GameAppRunTest, TheConsoleKeyTogglesOnItsPressOnly)
{
    Tessarin::CConsole* console = Tessarin::CConsole::GetInstance();
    ASSERT_FALSE(console->IsVisible());
    Press("`");
    EXPECT_TRUE(console->IsVisible());
    EXPECT_FALSE(console->IsPaused());
    Frame();
    platform::headless::KeyDown("`", true);  // held: the desktop repeats it
    Frame();
    EXPECT_TRUE(console->IsVisible()) << "holding the key";
    Release("`");
    EXPECT_TRUE(console->IsVisible()) << "releasing it";
    Press("`");
    EXPECT_FALSE(console->IsVisible());
    EXPECT_TRUE(console->IsPaused());
    Release("`");
    EXPECT_FALSE(console->IsVisible());
}

TEST_F(GameAppRunTest, ADelayedCursorShowsWhenItsDelayIsUsedUpAndOnlyTheLastOfTwoCalls)
{
    app->SetCustomCursor("CursorDefault");
    // Due within the update whose time reaches the delay.
    app->SetCustomCursor("CursorGlass", 0.5f);
    app->Update(0.25f);
    EXPECT_EQ("CursorDefault", CursorName());
    EXPECT_EQ(0.25f, app->GetPendingCursorDelay());
    app->Update(0.25f);
    EXPECT_EQ("CursorGlass", CursorName());
    EXPECT_EQ("", app->GetPendingCursorName());

    // Two delayed calls in one frame: only the second name is ever shown.
    app->SetCustomCursor("CursorDoorLeft", 0.125f);
    app->SetCustomCursor("CursorDoorRight", 0.375f);
    std::vector<std::string> shown;
    for (int i = 0; i < 5; ++i) {
        app->Update(0.125f);
        shown.push_back(CursorName());
    }
    EXPECT_EQ((std::vector<std::string>{"CursorGlass", "CursorGlass", "CursorDoorRight", "CursorDoorRight",
                                         "CursorDoorRight"}),
              shown);

    // A delay of 0 or less: the next update. An immediate cursor leaves a
    // pending one alone.
    app->SetCustomCursor("CursorActive", -1.0f);
    app->SetCustomCursor("CursorDoorUp");
    EXPECT_EQ("CursorDoorUp", CursorName());
    app->Update(0.0f);
    EXPECT_EQ("CursorActive", CursorName());
}

TEST_F(GameAppRunTest, CursorRecordsAreMadeOnceWithTheirWindowsCursors)
{
    struct Case {
        const char* name;
        int systemId, resourceId;
    };
    const Case cases[] = {
        {"CursorActive", 32649, 0}, {"CursorDefault", 32512, 0}, {"CursorGlass", 0, 107},
        {"CursorDoorLeft", 0, 104}, {"CursorDoorRight", 0, 108}, {"CursorDoorUp", 0, 111},
        {"CursorDoorDown", 0, 102}, {"CursorDoorRightUp", 0, 110}, {"CursorDoorRightDown", 0, 109},
        {"CursorDoorLeftUp", 0, 106}, {"CursorDoorLeftDown", 0, 105},
        {"cursorglass", 32512, 0},   // names are compared exactly: the arrow of a new record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->SetCustomCursor(c.name);
        Tessarin::CCursor* record = app->GetCursor();
        ASSERT_EQ(c.name, record->name);
        platform::headless::CursorRecord shown;
        ASSERT_TRUE(platform::headless::DescribeCursor(record->handle, &shown));
        EXPECT_EQ(c.systemId, shown.systemId);
        EXPECT_EQ(c.resourceId, shown.resourceId);
    }
    // A record is kept: the same one when the name comes again.
    app->SetCustomCursor("CursorGlass");
    Tessarin::CCursor* glass = app->GetCursor();
    app->SetCustomCursor("CursorActive");
    app->SetCustomCursor("CursorGlass");
    EXPECT_EQ(glass, app->GetCursor());

    // In cursor mode 3 the hand shows as the system cursor.
    app->SetCursorMode(Tessarin::CURSOR_WINDOWS);
    app->SetCustomCursor("CursorActive");
    Frame();
    platform::headless::CursorRecord shown;
    ASSERT_TRUE(platform::headless::DescribeCursor(app->GetTarn()->hCursor, &shown));
    EXPECT_EQ(32649, shown.systemId);
    app->SetCursorMode(Tessarin::CURSOR_CUSTOM);
    app->SetCustomCursor("CursorDefault");
}

TEST_F(GameAppRunTest, FocusLossTellsTheScriptsAndGrantsOneSecondOfTheGlobalTimer)
{
    app->GetTarn()->System_SetStateBool(TARN_DONTSUSPEND, false);
    app->FocusLost();
    EXPECT_TRUE(DontSuspend());
    app->FocusGain();
    EXPECT_EQ((std::vector<std::string>{"AppFocusLost", "AppFocusGain"}), Journal(*root));

    // The second waits while the global timer is paused; the action runs in
    // the first update that finds its delay used up.
    GlobalTimer().SetPaused(true);
    app->Update(5.0f);
    EXPECT_TRUE(DontSuspend());
    GlobalTimer().SetPaused(false);
    app->Update(0.75f);
    EXPECT_TRUE(DontSuspend());
    // Another loss within the second adds another action; the first is kept.
    app->FocusLost();
    app->Update(0.5f);
    EXPECT_TRUE(DontSuspend());
    app->Update(0.25f);
    EXPECT_FALSE(DontSuspend()) << "the first second is over, though the window regained the focus";
    app->GetTarn()->System_SetStateBool(TARN_DONTSUSPEND, true);
    app->Update(0.25f);
    EXPECT_TRUE(DontSuspend());
    app->Update(0.25f);
    EXPECT_FALSE(DontSuspend()) << "the second loss's own second";
    app->Update(0.25f);
    EXPECT_EQ(0u, GlobalTimer().GetActionCount()) << "each action ran once";
    app->GetTarn()->System_SetStateBool(TARN_DONTSUSPEND, true);

    // Quitting, the frames go on: the one that ends the loop must still come.
    app->FocusLost();
    app->SetQuit(true);
    for (int i = 0; i < 3; ++i)
        app->Update(0.5f);
    EXPECT_TRUE(DontSuspend());
    app->SetQuit(false);
}

// The pointer over the game's window while another window has the focus is
// a visible one, also after an earlier trip to the other window and back and
// a change of screen, and once the frames have stopped; the hidden cursor
// (the game draws its own) comes back with the focus. The frames are the
// loop's steps done here one by one: the messages, the mouse read again,
// the update.
TEST_F(GameAppRunTest, ThePointerOverTheWindowInTheBackgroundIsNeverTheHiddenOne)
{
    TARN_Impl* tarn = app->GetTarn();
    const HWND game = tarn->hwnd;
    const auto step = [tarn](float dt) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        tarn->_UpdateMouse();
        if (dt > 0.0f)
            app->Update(dt);
    };
    // Another program's window over the left half of the game's client area.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "OtherProgram";
    RegisterClassA(&wc);
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(game, &origin));
    const HWND other = CreateWindowExA(0, "OtherProgram", "", WS_POPUP | WS_VISIBLE, origin.x, origin.y, 400, 600,
                                       nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, other);
    const auto post = [](platform::headless::Event::Type type, HWND window, int x = 0, int y = 0) {
        platform::headless::Event e;
        e.type = type;
        e.window = window;
        e.x = x;
        e.y = y;
        platform::headless::PostEvent(e);
    };
    using E = platform::headless::Event;
    startup::WriteFile("data/Scripts/Room.lua", "CRoomClass = {}\nCRoomClass.__index = CRoomClass\n"
                                                "function CRoom(name, screen) return setmetatable({}, CRoomClass) end\n");

    // Shown, the other window took the focus: the pointer goes over it. Back
    // again, the pointer over the game's own part.
    post(E::MouseMotion, other, 100, 100);
    step(0.1f);
    post(E::FocusGained, game);
    post(E::MouseMotion, game, 600, 300);
    step(0.1f);
    step(0.1f);
    EXPECT_EQ(nullptr, GetCursor()) << "active: the game draws the cursor";
    // The player goes on to another screen.
    ScriptHost::GetInstance()->RunString(
        "ROOM = CreateScriptedScreen('data/Scripts/Room.lua', 'CRoom') GM:SetCurrentScreen(ROOM)");
    step(0.1f);

    // The focus goes to the other window, the pointer resting over the game.
    post(E::FocusGained, other);
    step(0.0f);
    EXPECT_NE(nullptr, GetCursor()) << "at the focus loss";
    for (int i = 0; i < 12; ++i)
        step(0.1f);
    EXPECT_FALSE(DontSuspend()) << "the frames have stopped";
    post(E::MouseMotion, game, 700, 400);
    step(0.0f);
    EXPECT_NE(nullptr, GetCursor()) << "moved across the game's window";

    post(E::FocusGained, game);
    step(0.0f);
    EXPECT_EQ(nullptr, GetCursor()) << "the focus back";

    ScriptHost::GetInstance()->RunString("ROOM:ScreenDestroy() ROOM = nil");
    DestroyWindow(other);
    UnregisterClassA("OtherProgram", wc.hInstance);
    app->GetTarn()->System_SetStateBool(TARN_DONTSUSPEND, true);
}

TEST_F(GameAppRunTest, MessagesAndDisplaySwitchesGoToTheScriptsOnceStarted)
{
    app->DisplayMessage("WARNING", "CANNOT_SWITCH_WINDOWED");
    app->FullScreenChanged();
    EXPECT_EQ((std::vector<std::string>{"DisplayMessage WARNING|CANNOT_SWITCH_WINDOWED", "FullScreenChange"}),
              Journal(*root));
    EXPECT_TRUE(platform::headless::MessageBoxes().empty() ||
                platform::headless::MessageBoxes().back().text != "CANNOT_SWITCH_WINDOWED");

    // The current player's full-screen choice follows the display.
    CGameManager* manager = CGameManager::GetInstance();
    ASSERT_TRUE(manager->AddPlayer("Ann"));
    manager->SetCurrPlayer("Ann");
    ASSERT_NE(nullptr, manager->GetCurrPlayer());
    for (bool fullScreen : {false, true}) {
        app->GetTarn()->System_SetStateBool(TARN_WINDOWED, !fullScreen);
        manager->GetCurrPlayer()->preferences.Fullscreen = !fullScreen;
        app->FullScreenChanged();
        EXPECT_EQ(fullScreen, manager->GetCurrPlayer()->preferences.Fullscreen);
    }
    manager->DeletePlayer("Ann");
    app->SetCursorMode(Tessarin::CURSOR_CUSTOM);
}

// Last of the run-time tests: the script's "Exit" and the window's close
// button both write the window mode and save the players; the window stays
// until the run loop ends, after the frame in progress.
TEST_F(GameAppRunTest, ExitAndClosingTheWindowWriteTheWindowModeAndSaveThePlayers)
{
    const fs::path save = SaveFolder(*root, "SE");
    for (const char* how : {"script", "close"}) {
        SCOPED_TRACE(how);
        fs::remove(save / "data" / "users.xml");
        startup::WriteFile(save / "app.ini", "[SYSTEM]\r\nWindowed=7\r\n");
        app->SetQuit(false);
        if (std::string(how) == "script") {
            ScriptHost::GetInstance()->RunString("Note('Exit gives ' .. tostring(APP:Exit()))");
            EXPECT_EQ((std::vector<std::string>{"Exit gives false"}), Journal(*root));
        } else {
            platform::headless::Event close;
            close.type = platform::headless::Event::Close;
            platform::headless::PostEvent(close);
            app->Run();
        }
        EXPECT_TRUE(app->IsQuit());
        EXPECT_TRUE(IsWindow(app->GetTarn()->System_GetStateHwnd(TARN_HWND)));
        const int windowed = app->IsFullScreen() ? 0 : 1;
        EXPECT_NE(std::string::npos,
                  startup::ReadFile(save / "app.ini").find("Windowed=" + std::to_string(windowed)));
        EXPECT_TRUE(fs::exists(save / "data" / "users.xml"));
        fs::remove(*root / "journal.txt");
    }
}
