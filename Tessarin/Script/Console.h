// The developer console: a translucent panel at the top of the screen with an
// input line and the last 25 printed lines. It has no commands of its own:
// every entered line goes to the script function "ProcessConsoleCommand",
// scripts declare their command names for Tab completion through
// "RegisterConsoleCommands", and a script can stop and wait for the developer
// to answer "y" (BlockExecution). Entered commands are kept in
// "ConsoleHistory.txt" in the save folder, read when the console is made and
// written when it is destroyed.
//
// There is one console, "app_console", made by the first GetInstance (the
// first script error or PrintToConsole, or the program's start-up). It is an
// element of the application's element tree: the application updates it
// while it is not paused, draws it while it is visible and destroys it (which
// writes the history) when the tree goes at shutdown.
#pragma once

#include "Tessarin/Core/Element.h"
#include "engine2d/TARN.h"

#include <deque>
#include <istream>
#include <string>
#include <vector>

namespace Tessarin {

class CConsole : public CElement {
public:
    // Printed lines kept.
    static constexpr size_t kMaxOutputLines = 25;

    // The console, made on the first call: hidden and paused, z-order 1000,
    // attached to the application's element tree when there is an
    // application, set as the script global "Console", and then the scripts'
    // "RegisterConsoleCommands" is called. A script error raised meanwhile
    // is printed on this same console. The engine, once there is one, asks
    // it whether it has the keyboard (TakesKeyboard).
    static CConsole* GetInstance();

    // Reads the history file of the save folder.
    explicit CConsole(const std::string& name);
    // Writes the history file.
    ~CConsole() override;

    // The newest line first; the oldest beyond 25 is dropped.
    void Print(const std::string& line);
    void Log(const std::string& line) { Print(line); }
    // Visible and active.
    void ShowConsole();
    // Visible, to show what was printed (a script error, a warning), without
    // taking the keyboard from the game: a console that was not taking input
    // still takes none, so the player plays on; its key hides it, and opens
    // it again for typing.
    void ShowOutput() { SetVisible(true); }
    // Takes input: clears the paused flag and empties the input line. A
    // console that opens with it leaves the input events already queued
    // alone: they came in a frame whose screens had the keyboard.
    virtual void Activate();
    // Whether the console is open (visible and taking input): it then has
    // the keyboard, and the screens see no key it takes (the engine asks
    // this of the one console).
    static bool TakesKeyboard();

    // Takes every pending input event of the engine; key-down events are
    // keys (HandleKey) or else typed characters (HandleChar).
    void Update(float dt) override;
    void Render(int frame) override;

    // True when the key was handled (Tab, Up, Down, Ctrl+V, the grave accent).
    bool HandleKey(const tarnInputEvent& event);
    // Backspace, Enter, and the printable characters from space to '}'.
    void HandleChar(int chr);
    // Tab: the next registered command that begins with what was typed, else
    // the scripts' "GetAutocompletion".
    void Autocomplete();

    // True when the command was handled: while blocked only "y" is (and ends
    // the block); otherwise every command that is not empty is kept in the
    // history and handed to "ProcessConsoleCommand", whose text result is
    // printed.
    bool ProcessCommand(const std::string& command);
    // Adds a name for completion unless it is there already.
    void RegisterCommand(const std::string& name);
    void ClearHistory();
    // Runs every line of the file that is neither empty nor begins with ';'
    // as a command; false (with an "Error: " line) when it cannot be opened.
    bool RunFile(const std::string& path);
    // Stops the calling script: the console shows where, and only the
    // console is updated (the screen goes on being drawn) until the
    // developer enters "y" or the program is asked to end.
    void BlockExecution();
    void SetHeight(unsigned height) { m_height = height; }

    // The frame function while a script is blocked; true ends the wait.
    static bool BlockFrame();

    // History file: the cursor, then one entry a line. Reads what it can;
    // the cursor is kept within the entries.
    static void ReadHistory(std::istream& in, unsigned& cursor, std::vector<std::string>& history);
    void LoadHistory();
    void SaveHistory() const;

    const std::string& GetInput() const { return m_input; }
    const std::deque<std::string>& GetOutput() const { return m_output; }
    const std::vector<std::string>& GetHistory() const { return m_history; }
    unsigned GetHistoryCursor() const { return m_historyCursor; }
    const std::vector<std::string>& GetCommands() const { return m_commands; }
    unsigned GetHeight() const { return m_height; }
    bool IsBlocked() const { return m_blocked; }
    const std::string& GetHistoryPath() const { return m_historyPath; }

private:
    // The line height of "SystemFont"; 0 when there is no font.
    static float FontHeight();
    void Paste();

    bool m_blocked;
    std::string m_input;
    std::string m_typed;
    std::vector<std::string> m_history;
    std::deque<std::string> m_output;
    std::vector<std::string> m_commands;
    unsigned m_historyCursor;
    unsigned m_height;
    std::string m_historyPath;

    static inline CConsole* s_instance = nullptr;
    static inline tarnCallback s_savedFrameFunc = nullptr;
};

// Prints one line on the console, making the console first when needed.
void PrintToConsole(const std::string& line);

}  // namespace Tessarin

// The script class "Console" (no constructor: scripts reach the one console
// through the global "Console"). Handed to the binding registry at start-up.
bool RegisterConsoleBindings();
