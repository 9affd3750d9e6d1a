// The game's application: the single application object of the program.
//
// Its constructor sets the game area (published to the scripts as "SCR_W"
// and "SCR_H"), runs "data/Scripts/Constants.lua", and from the script global
// "IS_COLLECTORS_EDITION" chooses the edition's window title and save folder.
// Initiate starts the engine and then the game in a fixed order that the
// scripts rely on: the game manager (global "GM", "data/Scripts/GameInit.lua"
// and the player profiles), the script class "GameApp" with the global "APP",
// the console, the mouse holder, "InitResources", the default cursor and
// "StartApplication". At run time it toggles the console, shows delayed
// cursors, advances the game manager's global script timer, hands focus
// changes, messages and display switches to the scripts once started, and
// ends the run saving the players.
#pragma once

#include "Tessarin/Core/Application.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>

class GameApp : public Tessarin::CApplication {
public:
    GameApp();
    // Releases the game manager's screens (when there is a manager), the
    // custom cursors, then the application and the engine.
    ~GameApp() override;

    // Per frame: the console key, a delayed cursor falling due, the global
    // script timer, then the application's own update.
    bool Update(float dt) override;
    bool Render() override;
    // Losing the focus tells the scripts ("AppFocusLost") and keeps the
    // frames running for one more second of the global script timer;
    // regaining it tells them ("AppFocusGain").
    bool FocusLost() override;
    bool FocusGain() override;
    // Closing the window: PerformExit; the engine does not close it itself.
    bool Exit() override;
    // Start-up through the scripts; false when the engine did not start,
    // when the resource script is missing or damaged, or when the game's
    // first script "data/Scripts/GameInit.lua" failed to load or run (a
    // message box says so).
    bool Initiate() override;
    // Once started, the scripts' "DisplayMessage"(caption, text); before
    // that a message box.
    void DisplayMessage(const std::string& caption, const std::string& text) override;
    // Tells the scripts ("FullScreenChange") and keeps the current player's
    // full-screen choice in step with the display.
    void FullScreenChanged() override;

    // Ends the run at the next frame, writes the window mode to the settings
    // and saves the players.
    void PerformExit();
    // Shows the custom cursor of that name now, or after the delay (a later
    // delayed call replaces an earlier one).
    void SetCustomCursor(const std::string& name);
    void SetCustomCursor(const std::string& name, float delay);
    // Seconds since the engine interface started.
    float GetCurrentTime() const;

    // The save folder as the player finds it on the disk (absolute, in the
    // file system's own form). Scripts: "GetSaveFolderShown".
    std::string GetSaveFolderShown() const;
    // The user's own save folder, in the same form, when it could not be
    // written at the start and the game keeps its saves elsewhere this time;
    // empty otherwise. The start-up writes a Warning row naming both
    // folders, and the scripts tell the player. Scripts:
    // "GetUnwritableSaveFolder".
    const std::string& GetUnwritableSaveFolder() const { return m_unwritableSaveFolder; }
    // The folder that what lay in the place of the save folder's lock file
    // "app.lock" (a link, a file with other names, something that is not a
    // file) was moved to at the start, for a fresh lock file; empty otherwise.
    // The start-up writes a Warning row, and the scripts tell the player.
    // Scripts: "GetLockFileMovedTo".
    const std::string& GetLockFileMovedTo() const { return m_lockFileMovedTo; }

    // Whether start-up has bound the scripts (the script callbacks run only
    // from then on).
    bool IsStarted() const { return m_started; }
    const std::string& GetPendingCursorName() const { return m_pendingCursorName; }
    float GetPendingCursorDelay() const { return m_pendingCursorDelay; }

private:
    // The script class "GameApp" and the function "GetGameApp".
    static void BindScripts();

    std::string m_pendingCursorName;
    float m_pendingCursorDelay;
    bool m_started;
    // Every custom cursor made so far, by name; kept until the application
    // goes.
    std::map<std::string, boost::shared_ptr<Tessarin::CCursor>> m_customCursors;
    // Initiate made the game manager (it exists from then on).
    bool m_managerMade;
    std::string m_unwritableSaveFolder;
    std::string m_lockFileMovedTo;
};

// The application: the engine's single instance as the game's application;
// null when there is none. Scripts: "GetGameApp".
GameApp* GetGameApp();

// The program's entry: constructs the application, starts it and, when that
// succeeds, runs it until it ends; 0 in every case.
int GameMain();
