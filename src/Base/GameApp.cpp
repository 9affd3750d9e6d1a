#include "src/Base/GameApp.h"

#include "Tessarin/Core/Timer/Timer.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Entities/MouseHolder.h"
#include "Tessarin/Resources/Localization.h"
#include "Tessarin/Saving/Player.h"
#include "Tessarin/Saving/SaveFile.h"
#include "Tessarin/Script/Console.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/Script/ScriptUtils.h"
#include "Tessarin/System/Desktop.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnAnimation.h"
#include "engine2d/tarnFailure.h"
#include "engine2d/tarnResourceManager.h"
#include "platform/common/paths.h"
#include "src/Base/GameManager/GameManager.h"
#include "src/Screens/Level/PlayField/Factory.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

namespace {

// The date this build of the game carries in its version text.
const char kBuildDate[] = "16Feb2011";

// The grave-accent key shows and hides the developer console.
const int kConsoleKey = 0xC0;

// The Windows cursors of the custom cursors that have one of their own:
// the desktop's hand and arrow, and the program's cursor resources.
struct WindowsCursor {
    const char* name;
    bool system;
    int id;
};
const WindowsCursor kWindowsCursors[] = {
    {"CursorActive", true, 32649},       // the hand
    {"CursorGlass", false, 107},
    {"CursorDefault", true, 32512},      // the arrow
    {"CursorDoorLeft", false, 104},
    {"CursorDoorRight", false, 108},
    {"CursorDoorUp", false, 111},
    {"CursorDoorDown", false, 102},
    {"CursorDoorRightUp", false, 110},
    {"CursorDoorRightDown", false, 109},
    {"CursorDoorLeftUp", false, 106},
    {"CursorDoorLeftDown", false, 105},
};

// The name of an action that this file schedules on a timer: where it was
// scheduled and by which operation.
std::string ActionName(int line, const char* function)
{
    return std::string("src\\Base\\GameApp.cpp(") + std::to_string(line) + ") " + function + ": ";
}

// Whether the resource script was read: found, read without a message, and
// declaring something. The game draws its buttons, cursors and dials from it;
// without it every screen would come up without the controls the player
// needs to go on.
bool ResourceScriptRead(const tarnResourceManager* manager)
{
    if (!manager || manager->GetScriptProblems() != 0)
        return false;
    for (const ResDesc* list : manager->res)
        if (list)
            return true;
    return false;
}

// The localised text of a key, or the given English text when the table
// lacks it (the table itself may be what is missing).
std::string GameText(const std::string& key, const char* english)
{
    Tessarin::CLocalization* table = Tessarin::CLocalization::GetInstance();
    return table->HasString(key) ? table->GetString(key) : english;
}

// The game's texts, "data\Text\Strings.txt". A copy that is refused reads
// them without reporting what is wrong with the file: its reports would go
// into the log of the copy that runs.
void LoadGameTexts(bool quietly)
{
    const tarnFailureFunc report = tarnGetFailureFunc();
    if (quietly)
        tarnSetFailureFunc(nullptr);
    Tessarin::CLocalization::GetInstance()->Load("data\\Text\\Strings.txt");
    tarnSetFailureFunc(report);
}

// A folder of the save-folder choice as the player finds it on the disk: in
// the file system's own form and absolute (an empty name, or ".", is the
// current folder).
std::string ShownFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::absolute(folder.empty() ? std::string(".") : platform::ToPosixPath(folder), error);
    if (error)
        return folder;
    std::string shown = path.lexically_normal().string();
    if (shown.size() > 1 && shown.back() != '/')
        shown += '/';
    return shown;
}

// Script wrappers: each operation is reached through the application itself,
// so the base class needs no script class of its own, and "Exit" goes
// through the virtual operation.
void ScriptSetCursorMode(GameApp& app, int mode)
{
    app.SetCursorMode(Tessarin::ECursorDisplayMode(mode));
}
int ScriptGetCursorMode(GameApp& app)
{
    return int(app.GetCursorMode());
}
bool ScriptExit(GameApp& app)
{
    return app.Exit();
}
bool ScriptIsFullScreen(GameApp& app)
{
    return app.IsFullScreen();
}
void ScriptOpenUrlFromFile(GameApp& app, const std::string& path)
{
    app.OpenUrlFromFile(path);
}
void ScriptMinimize(GameApp& app)
{
    app.Minimize();
}
void ScriptSetTrackMouseNotOverWindow(GameApp& app, bool track)
{
    app.SetTrackMouseNotOverWindow(track);
}

// The end of the second granted after a focus loss: the engine stops calling
// the frames while the window is inactive. Nothing when the application is
// gone, or quitting: the frame that ends its loop must still come.
void SuspendWhileInactive()
{
    GameApp* app = GetGameApp();
    if (app && !app->IsQuit())
        app->GetTarn()->System_SetStateBool(TARN_DONTSUSPEND, false);
}

// Whether this copy of the game may start; when not, the player is told why
// (a message box, which without a desktop goes to standard error). The game's
// scripts must be there, or nothing would ever show; and no other copy may
// be using the save folder, or the one closed last would write its own list
// of players over the other's. The lock on the save folder is held from here
// until the process ends, killed or not. What lay in the lock file's place
// and was moved aside for a fresh one goes to movedTo (its folder) and
// movedRow (the Warning row that says so, for the game log once the engine
// has started it); when it stays there the game does not start (no lock
// that holds could be had), and a message box and a Warning row say why.
bool MayStart(const GameApp& app, std::string& movedTo, std::string& movedRow)
{
    const char scripts[] = "data\\Scripts\\GameInit.lua";
    if (!IsFileExists(scripts, std::nothrow)) {
        char folder[MAX_PATH] = "";
        GetCurrentDirectoryA(MAX_PATH, folder);
        const std::string text = std::string("The game cannot start: its scripts were not found (\"") + scripts +
                                 "\" is missing in \"" + folder + "\").";
        GameLog::GetInstance()->Error(text);
        MessageBoxA(nullptr, text.c_str(), app.GetTitle().c_str(), MB_OK | MB_ICONSTOP);
        return false;
    }
    const std::string lockFile = app.GetSavePath("app.lock");
    const std::string shownLockFile = GameLog::Escape(Tessarin::SaveFile::NativePath(lockFile));
    std::string why;
    Tessarin::SaveFile::LockFileAside aside;
    switch (Tessarin::SaveFile::HoldLock(lockFile, &why, &aside)) {
    case Tessarin::SaveFile::LockResult::Held:
        if (!aside.folder.empty()) {
            movedTo = aside.folder;
            movedRow = "The lock file \"" + shownLockFile + "\", which keeps a second copy of the game off its "
                       "save folder, was " + aside.found + ", which is no lock file of its own. It was moved to \"" +
                       GameLog::Escape(aside.folder) + "\", and a new lock file is used.";
        }
        break;
    case Tessarin::SaveFile::LockResult::Blocked: {
        GameLog::GetInstance()->Warning("The lock file \"" + shownLockFile + "\", which keeps a second copy of the "
                                        "game off its save folder, " + why + ". The game does not start, so that "
                                        "no two copies ever use that folder at once.");
        LoadGameTexts(true);
        std::string text = GameText("LOCK_FILE_BLOCKED",
                                    "In place of the game's lock file, which keeps a second copy of the game off "
                                    "its save folder, there is a link, a file with other names or something else "
                                    "that is not a file of its own, and the game cannot put a lock file of its "
                                    "own in its place: %s. So that no two copies ever use that save folder at "
                                    "once, the game does not start until it is moved away.");
        const size_t mark = text.find("%s");
        if (mark != std::string::npos)
            text.replace(mark, 2, Tessarin::SaveFile::NativePath(lockFile));
        MessageBoxA(nullptr, text.c_str(), app.GetTitle().c_str(), MB_OK | MB_ICONSTOP);
        return false;
    }
    case Tessarin::SaveFile::LockResult::InUse: {
        LoadGameTexts(true);
        const std::string text = GameText("ALREADY_RUNNING", "The game is already running. Only one copy can use "
                                                             "its save folder at a time: close the other one first.");
        MessageBoxA(nullptr, text.c_str(), app.GetTitle().c_str(), MB_OK | MB_ICONSTOP);
        return false;
    }
    case Tessarin::SaveFile::LockResult::Unavailable:
        GameLog::GetInstance()->Warning("The save folder \"" + app.GetSaveFolder() +
                                        "\" cannot be locked against a second copy of the game: " + why + ".");
        break;
    }
    return true;
}

}  // namespace

GameApp* GetGameApp()
{
    return dynamic_cast<GameApp*>(EbrelFramework::CEngine::GetInstance());
}

// 0 when the game ran and its players were saved at the end; 1 when it could
// not start (the player was told why); 2 when the players' last save, at the
// exit or as the engine went, failed. Whoever started the program can tell.
int GameMain()
{
    {
        GameApp app;
        if (!app.Initiate())
            return 1;
        app.Run();
    }
    const CGameManager* manager = CGameManager::GetInstanceIfExists();
    if (manager && !manager->LastSaveSucceeded()) {
        std::fprintf(stderr, "The players could not be saved when the game ended; \"Log.html\" in the save "
                             "folder says which file and why.\n");
        return 2;
    }
    return 0;
}

GameApp::GameApp() : m_pendingCursorDelay(0.0f), m_started(false), m_managerMade(false)
{
    m_width = 1024.0f;
    m_height = 768.0f;

    // The first use of the scripts: the state opens with every binding
    // registered so far, and the constants may read the game area.
    if (lua_State* L = ScriptHost::GetInstance()->GetState()) {
        luabind::globals(L)["SCR_W"] = double(m_width);
        luabind::globals(L)["SCR_H"] = double(m_height);
    }
    ScriptHost::GetInstance()->RunFile("data/Scripts/Constants.lua");

    // The edition is what the global's truth says to the scripts: only nil
    // and false mean the Standard Edition. Read raw, so that no metamethod
    // of the scripts runs here.
    bool collectors = false;
    if (lua_State* L = ScriptHost::GetInstance()->GetState()) {
        lua_pushstring(L, "IS_COLLECTORS_EDITION");
        lua_rawget(L, LUA_GLOBALSINDEX);
        collectors = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    // The players' saved games give the longest names in the save folder;
    // one that cannot hold them is told at start as one that cannot be
    // written, not found out at the first save that fails.
    std::string unwritable;
    m_saveFolder = ChooseSaveFolder(collectors ? "Quelvane\\Veilmark\\CE" : "Quelvane\\Veilmark\\SE", ".",
                                    &unwritable, CGameManager::LongestSaveFileName());
    if (!unwritable.empty())
        m_unwritableSaveFolder = ShownFolder(unwritable);
    m_title = collectors ? "Veilmark Collector's Edition" : "Veilmark";
    m_version = std::string("build ") + kBuildDate;
    m_iconResource = 101;
    m_resourceScript = "data\\Resource\\main.res";
    SetObjectFactory(boost::shared_ptr<Tessarin::CFactoryBase>(new Tessarin::CFactory));
}

GameApp::~GameApp()
{
    // An engine that never started made no game manager; none is made now
    // only to be asked for its screens.
    if (m_managerMade)
        CGameManager::GetInstance()->ReleaseScreens();
    // The remaining entities go, and the scripts close, while this part of
    // the application still exists: their destructors run scripts (a
    // level's "OnDestroy", a screen's "OnBeforeDestroy") that may call
    // "APP", which the base's destructor would reach after this part is
    // gone. No script runs from here on.
    if (m_entityManager)
        m_entityManager->DeleteEntities();
    ScriptHost::Close();
    m_customCursors.clear();
    m_pendingCursorName.clear();
}

bool GameApp::Initiate()
{
    // The lock first: a copy that is refused writes nothing into the save
    // folder of the one that runs, not even the problems of its texts.
    std::string lockFileMovedRow;
    if (!MayStart(*this, m_lockFileMovedTo, lockFileMovedRow))
        return false;
    LoadGameTexts(false);
    if (!CApplication::Initiate())
        return false;
    if (!m_unwritableSaveFolder.empty())
        GameLog::GetInstance()->Warning("The save folder \"" + GameLog::Escape(m_unwritableSaveFolder) +
                                        "\" cannot be written: the game keeps its saves in \"" +
                                        GameLog::Escape(GetSaveFolderShown()) + "\" this time.");
    if (!lockFileMovedRow.empty())
        GameLog::GetInstance()->Warning(lockFileMovedRow);
    if (!ResourceScriptRead(m_resourceManager)) {
        GameLog::GetInstance()->Error("The resource script " + m_resourceScript +
                                      " is missing or damaged; the game does not start.");
        DisplayMessage(GameText("CANNOT_START", "The game cannot start"),
                       GameText("RESOURCES_DAMAGED", "The game's file data/Resource/main.res is missing or damaged. "
                                                     "Please install the game again."));
        return false;
    }
    SetCursorMode(Tessarin::CURSOR_CUSTOM);

    CGameManager* manager = CGameManager::GetInstance();
    m_managerMade = true;
    if (!manager->GameScriptsRan()) {
        // Without the functions it defines no screen would ever show: the
        // program would run on with nothing to see. The script's own error
        // is the row before this one.
        GameLog::GetInstance()->Error("The game's script data\\Scripts\\GameInit.lua failed to load or run; "
                                      "the game does not start.");
        DisplayMessage(GameText("CANNOT_START", "The game cannot start"),
                       GameText("SCRIPTS_DAMAGED", "The game's file data/Scripts/GameInit.lua is damaged. "
                                                   "Please install the game again."));
        return false;
    }
    manager->SetUsersFile("data\\users.xml");
    manager->LoadPlayers();
    m_started = true;

    ScriptHost* host = ScriptHost::GetInstance();
    BindScripts();
    host->SetGlobal("APP", this);
    Tessarin::CConsole::GetInstance();
    host->SetGlobal("MouseHolder", Tessarin::CMouseHolder::GetInstance());
    host->CallFunction("InitResources");

    m_tarn->System_SetStateBool(TARN_DONTSUSPEND, true);
    m_tarn->System_SetStateBool(TARN_TEXTURECLAMP, false);
    SetEngineCursor(false);
    SetCustomCursor("CursorDefault");
    host->CallFunction("StartApplication");
    return true;
}

void GameApp::BindScripts()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    if (!L)
        return;
    // Policy: the application is the program's; scripts hold it as a plain
    // pointer ("APP", "GetGameApp", "GetEngine") and never own it. Its base
    // is the engine's class "Engine", so that every value of it, whichever
    // function gave it, answers the methods of both.
    luabind::module(L)[
        luabind::class_<GameApp, EbrelFramework::CEngine>("GameApp")
            .def("SetCustomCursor", static_cast<void (GameApp::*)(const std::string&)>(&GameApp::SetCustomCursor))
            .def("SetCustomCursor",
                 static_cast<void (GameApp::*)(const std::string&, float)>(&GameApp::SetCustomCursor))
            .def("SetCursorMode", &ScriptSetCursorMode)
            .def("GetCursorMode", &ScriptGetCursorMode)
            .def("GetCurrentTime", &GameApp::GetCurrentTime)
            .def("Exit", &ScriptExit)
            .def("PerformExit", &GameApp::PerformExit)
            .def("IsFullScreen", &ScriptIsFullScreen)
            .def("OpenUrlFromFile", &ScriptOpenUrlFromFile)
            .def("Minimize", &ScriptMinimize)
            .def("SetTrackMouseNotOverWindow", &ScriptSetTrackMouseNotOverWindow)
            .def("GetUnwritableSaveFolder", &GameApp::GetUnwritableSaveFolder)
            .def("GetLockFileMovedTo", &GameApp::GetLockFileMovedTo)
            .def("GetSaveFolderShown", &GameApp::GetSaveFolderShown),
        luabind::def("GetGameApp", &GetGameApp)
    ];
}

// ---------------------------------------------------------------- frames

bool GameApp::Update(float dt)
{
    // The console's key reaches the program also while the open console
    // has the keyboard.
    if (m_tarn->Input_RawKeyDown(kConsoleKey)) {
        Tessarin::CConsole* console = Tessarin::CConsole::GetInstance();
        if (console->IsVisible()) {
            console->SetPaused(true);
            console->SetVisible(false);
        } else {
            console->Activate();
            console->SetVisible(true);
        }
    }

    if (!m_pendingCursorName.empty()) {
        const float left = m_pendingCursorDelay - dt;
        if (left > 0.0f) {
            m_pendingCursorDelay = left;
        } else {
            m_pendingCursorDelay = 0.0f;
            // Emptied before it is shown: showing it may schedule another.
            const std::string name = m_pendingCursorName;
            m_pendingCursorName.clear();
            SetCustomCursor(name);
        }
    }

    Tessarin::Timer& timer = CGameManager::GetInstance()->GetGlobalTimer();
    if (!timer.IsPaused())
        timer.Update(dt);

    return CApplication::Update(dt);
}

bool GameApp::Render()
{
    CApplication::Render();
    return false;
}

// ---------------------------------------------------------------- focus, exit, messages

bool GameApp::FocusLost()
{
    CApplication::FocusLost();
    if (m_started) {
        ScriptHost::GetInstance()->CallFunction("AppFocusLost");
        m_tarn->System_SetStateBool(TARN_DONTSUSPEND, true);
        // One more second of frames, on the global script timer: then the
        // engine stops calling them while the window stays inactive.
        CGameManager::GetInstance()->GetGlobalTimer().Add(&SuspendWhileInactive, 1.0f,
                                                          ActionName(__LINE__, __PRETTY_FUNCTION__), false,
                                                          0.0f, -1.0f, false);
    }
    return false;
}

bool GameApp::FocusGain()
{
    CApplication::FocusGain();
    if (m_started)
        ScriptHost::GetInstance()->CallFunction("AppFocusGain");
    return false;
}

bool GameApp::Exit()
{
    PerformExit();
    return false;
}

void GameApp::PerformExit()
{
    m_quit = true;
    // The quit flag is read by a frame. A window in the background no longer
    // runs frames, and a close request taken there (a close signal, the
    // close button) would otherwise wait for the focus to come back: the
    // frames run again until the loop has ended.
    m_tarn->System_SetStateBool(TARN_DONTSUSPEND, true);
    m_tarn->Ini_SetInt("SYSTEM", "Windowed", m_tarn->System_GetStateBool(TARN_WINDOWED) ? 1 : 0);
    // The players are saved once start-up has loaded them. An exit before
    // that (the display lost while the game starts) has none to save, and
    // makes no game manager, whose scripts would run, only to save nothing.
    if (m_started)
        CGameManager::GetInstance()->SavePlayers();
}

void GameApp::DisplayMessage(const std::string& caption, const std::string& text)
{
    if (m_started)
        ScriptHost::GetInstance()->CallFunctionWithArguments("DisplayMessage", caption, text);
    else
        CApplication::DisplayMessage(caption, text);
}

void GameApp::FullScreenChanged()
{
    if (m_started)
        ScriptHost::GetInstance()->CallFunction("FullScreenChange");
    CApplication::FullScreenChanged();
    if (Tessarin::SPlayer* player = CGameManager::GetInstance()->GetCurrPlayer())
        player->preferences.Fullscreen = IsFullScreen();
}

// ---------------------------------------------------------------- cursors

void GameApp::SetCustomCursor(const std::string& name)
{
    if (m_cursor && m_cursor->name == name)
        return;
    boost::shared_ptr<Tessarin::CCursor>& record = m_customCursors[name];
    if (!record) {
        record.reset(new Tessarin::CCursor);
        record->name = name;
        // Beside the arrow (cursor mode 4) every cursor but the default one
        // shows its animation.
        record->besideArrow = true;
        record->animation = m_resourceManager ? m_resourceManager->GetAnimation(name.c_str()) : nullptr;
        if (record->animation)
            record->animation->Play();
        for (const WindowsCursor& c : kWindowsCursors) {
            if (name != c.name)
                continue;
            const HCURSOR handle = c.system ? LoadCursorA(nullptr, MAKEINTRESOURCEA(c.id))
                                            : LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(c.id));
            if (handle)
                record->handle = handle;
            if (name == "CursorDefault")
                record->besideArrow = false;
            break;
        }
    }
    SetCursor(record);
}

void GameApp::SetCustomCursor(const std::string& name, float delay)
{
    m_pendingCursorName = name;
    m_pendingCursorDelay = delay;
}

std::string GameApp::GetSaveFolderShown() const
{
    return ShownFolder(m_saveFolder);
}

float GameApp::GetCurrentTime() const
{
    TARN* tarn = tarnCreate(TARN_VERSION);
    if (!tarn)
        return 0.0f;
    const float time = tarn->Timer_GetTime();
    tarn->Release();
    return time;
}
