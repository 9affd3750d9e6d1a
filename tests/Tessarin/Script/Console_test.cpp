/*
 * Drives a detached CConsole the way the engine would. HandleChar builds the input line, and
 * character 13 submits it: the line is trimmed, handed to the script function
 * ProcessConsoleCommand, and recorded in the history, and any non-nil answer is printed. HandleKey
 * covers history browsing, tab completion, the toggle key and Ctrl+V. Each console reads
 * ConsoleHistory.txt from the current folder when it is built and writes it back when it goes.
 * Output is kept newest first. SetUp loads the script side before any console exists, and TearDown
 * releases the console before the startup fixture's own teardown.
 */
#include "Tessarin/Script/Console.h"

#include "Tessarin/Core/StartupFixture.h"
#include "Tessarin/Script/ScriptHost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using Tessarin::CConsole;
using Tessarin::CPointer;
using startup::ReadFile;
using startup::WriteFile;
namespace fs = std::filesystem;

namespace {

// A key-down event carrying only the key code and, optionally, the control flag; every other field
// stays zero.
tarnInputEvent Key(int key, bool ctrl = false)
{
    tarnInputEvent event = {};
    event.type = TARNINPUT_KEYDOWN;
    event.key = key;
    event.flags = ctrl ? TARNINPUT_CTRL : 0;
    return event;
}

// The scripts' side of the console: commands are recorded and answered.
const char kScripts[] =
    "console_seen = {}\n"
    "function RegisterConsoleCommands() Console:RegisterCommand('say') Console:RegisterCommand('load')\n"
    "  Console:RegisterCommand('sit') end\n"
    "function ProcessConsoleCommand(console, command)\n"
    "  table.insert(console_seen, command)\n"
    "  if command == 'quiet' then return nil end\n"
    "  return 'ran ' .. command end\n";

class ConsoleTest : public startup::StartupTest {
protected:
    void SetUp() override
    {
        startup::StartupTest::SetUp();
        host = ScriptHost::GetInstance();
        host->RunString(kScripts);
        // With no script completer defined, Tab falls back to the registered commands and leaves
        // the line alone on no match, until a test defines one.
        host->RunString("GetAutocompletion = nil");
    }
    void TearDown() override
    {
        console.Release();
        startup::StartupTest::TearDown();
    }

    // A console of its own, reading and writing the history in the current
    // folder (there is no engine).
    CConsole& Detached()
    {
        // Held by the fixture's CPointer, so TearDown releases it and its history file is written.
        console = new CConsole("test_console");
        return *console;
    }
    std::vector<std::string> Seen()
    {
        std::vector<std::string> seen;
        lua_State* L = host->GetState();
        luabind::object list = luabind::globals(L)["console_seen"];
        for (luabind::iterator it(list), end; it != end; ++it)
            seen.push_back(luabind::object_cast<std::string>(*it));
        return seen;
    }
    static void Type(CConsole& c, const std::string& text)
    {
        for (char ch : text)
            c.HandleChar(static_cast<unsigned char>(ch));
    }
    static void Enter(CConsole& c, const std::string& text)
    {
        Type(c, text);
        // Code 13 submits the typed line.
        c.HandleChar(13);
    }
    ScriptHost* host = nullptr;
    CPointer<CConsole> console;
};

TEST_F(ConsoleTest, EnteredCommandsReachTheScriptsAndTheHistory)
{
    CConsole& c = Detached();
    Enter(c, "say hi");
    Enter(c, "say hi");
    Enter(c, "   ");
    Enter(c, "load x");
    Enter(c, "  say hi  ");
    Enter(c, "quiet");
    // Typed and trimmed; a repeat right after itself is stored once; blanks
    // call nothing.
    EXPECT_EQ((std::vector<std::string>{"say hi", "say hi", "load x", "say hi", "quiet"}), Seen());
    EXPECT_EQ((std::vector<std::string>{"say hi", "load x", "say hi", "quiet"}), c.GetHistory());
    // The cursor sits just past the four stored entries, where browsing starts.
    EXPECT_EQ(4u, c.GetHistoryCursor());
    // Answers are printed, the commands themselves are not.
    EXPECT_EQ((std::deque<std::string>{"ran say hi", "ran load x", "ran say hi", "ran say hi"}), c.GetOutput());
    EXPECT_EQ("", c.GetInput());

    // Backspace on an empty line, "~" and control codes type nothing.
    c.HandleChar(8);
    Type(c, "a~\x01\x7f\xe9");
    c.HandleChar(8);
    // The expected "}{" alone shows that these two backspaces removed everything the line held by
    // then.
    c.HandleChar(8);
    Type(c, "}{");
    EXPECT_EQ("}{", c.GetInput());
}

TEST_F(ConsoleTest, BrowsingTheHistoryStopsAtBothEnds)
{
    CConsole& c = Detached();
    for (const char* command : {"one", "two", "three"})
        Enter(c, command);
    EXPECT_TRUE(c.HandleKey(Key(VK_UP)));
    EXPECT_EQ("three", c.GetInput());
    // Three more presses after reaching "three" go past "one", showing the cursor stops at 0.
    c.HandleKey(Key(VK_UP));
    c.HandleKey(Key(VK_UP));
    c.HandleKey(Key(VK_UP));
    EXPECT_EQ("one", c.GetInput());
    EXPECT_EQ(0u, c.GetHistoryCursor());
    c.HandleKey(Key(VK_DOWN));
    EXPECT_EQ("two", c.GetInput());
    c.HandleKey(Key(VK_DOWN));
    // Presses past the last entry leave the cursor at the history size (3) with an empty line.
    c.HandleKey(Key(VK_DOWN));
    c.HandleKey(Key(VK_DOWN));
    EXPECT_EQ("", c.GetInput());
    EXPECT_EQ(3u, c.GetHistoryCursor());
    // The toggle key is taken and types nothing; other keys are characters.
    EXPECT_TRUE(c.HandleKey(Key(VK_OEM_3)));
    // Plain letters, and Ctrl with a letter other than V, are not taken, so they go on to be typed
    // as characters.
    EXPECT_FALSE(c.HandleKey(Key('V')));
    EXPECT_FALSE(c.HandleKey(Key('A', true)));

    c.ClearHistory();
    EXPECT_TRUE(c.GetHistory().empty());
    EXPECT_EQ(0u, c.GetHistoryCursor());
    // Down on an empty history keeps the cursor at 0.
    c.HandleKey(Key(VK_DOWN));
    EXPECT_EQ(0u, c.GetHistoryCursor());
}

TEST_F(ConsoleTest, HistoryFileIsReadWithTheCursorWithinItsEntries)
{
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> entries;
        unsigned cursor;
    };
    // The first line is the cursor and each following line is an entry. A cursor that is negative,
    // past the entries or too large for a number is set to the entry count. Without a number, or
    // with a number and no entries, the history is empty. A CRLF is stripped, a blank line stays
    // an entry, and a last line without an end is kept.
    const Case cases[] = {
        {"cursor 2 of three", "2\na\nb\nc\n", {"a", "b", "c"}, 2},
        {"text-mode line ends", "1\r\na\r\n\r\nc", {"a", "", "c"}, 1},
        {"negative cursor", "-1\na\nb\n", {"a", "b"}, 2},
        {"cursor past the entries", "7\na\n", {"a"}, 1},
        {"cursor past every number", "99999999999999999999999\na\nb\n", {"a", "b"}, 2},
        {"no number", "x\na\n", {}, 0},
        {"empty file", "", {}, 0},
        {"number alone", "3", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("ConsoleHistory.txt", c.file);
        CPointer<CConsole> loaded(new CConsole("history"));
        EXPECT_EQ(c.entries, loaded->GetHistory());
        EXPECT_EQ(c.cursor, loaded->GetHistoryCursor());
        // Up shows the entry before the cursor, whatever the file held.
        loaded->HandleKey(Key(VK_UP));
        // With cursor 0, there is no entry before the cursor and the line stays empty.
        EXPECT_EQ(c.cursor ? c.entries[c.cursor - 1] : "", loaded->GetInput());
        // One press more than the entry count is enough to reach the end from any cursor.
        for (size_t i = 0; i <= c.entries.size(); ++i)
            loaded->HandleKey(Key(VK_DOWN));
        EXPECT_EQ(c.entries.size(), loaded->GetHistoryCursor());
        EXPECT_EQ("", loaded->GetInput());
    }

    // Written back when the console goes, one entry a line, and read the same.
    fs::remove("ConsoleHistory.txt");
    {
        CPointer<CConsole> first(new CConsole("history"));
        Enter(*first, "alpha");
        Enter(*first, "beta");
        // Up moves the cursor from 2 to 1, and that 1 is what the file starts with when the
        // console is destroyed at the closing brace.
        first->HandleKey(Key(VK_UP));
    }
    // The file is written with CRLF line ends.
    EXPECT_EQ("1\r\nalpha\r\nbeta\r\n", ReadFile("ConsoleHistory.txt"));
    CPointer<CConsole> second(new CConsole("history"));
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta"}), second->GetHistory());
    EXPECT_EQ(1u, second->GetHistoryCursor());

    // A named pipe in the file's place reads as no history, at once (an
    // alarm ends a read that waited).
    fs::remove("ConsoleHistory.txt");
    // The console is built in a child process: if its read waited on the pipe, the alarm would end
    // the child and the expected exit code 0 would not be seen.
    ASSERT_EQ(0, mkfifo("ConsoleHistory.txt", 0600));
    EXPECT_EXIT(
        {
            alarm(20);
            CPointer<CConsole> piped(new CConsole("history"));
            std::exit(piped->GetHistory().empty() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    // The pipe is removed so that no later console opens it.
    fs::remove("ConsoleHistory.txt");
}

TEST_F(ConsoleTest, TabCyclesThroughTheRegisteredCommandsThatMatch)
{
    CConsole& c = Detached();
    c.RegisterCommand("say");
    c.RegisterCommand("sit");
    c.RegisterCommand("load");
    // Registering "say" again adds nothing, and the first order is kept.
    c.RegisterCommand("say");
    EXPECT_EQ((std::vector<std::string>{"say", "sit", "load"}), c.GetCommands());

    c.HandleKey(Key(VK_TAB));
    EXPECT_EQ("", c.GetInput()) << "nothing typed, nothing completed";
    Type(c, "s");
    std::vector<std::string> offered;
    for (int i = 0; i < 3; ++i) {
        c.HandleKey(Key(VK_TAB));
        offered.push_back(c.GetInput());
    }
    // Tab cycles through the matches for "s" in registration order, wraps around to the first, and
    // appends a blank.
    EXPECT_EQ((std::vector<std::string>{"say ", "sit ", "say "}), offered);

    // Nothing registered matches: the scripts complete, or the line stays.
    c.HandleChar(8);
    c.HandleChar(8);
    c.HandleChar(8);
    c.HandleChar(8);
    Type(c, "x");
    c.HandleKey(Key(VK_TAB));
    EXPECT_EQ("x", c.GetInput());
    host->RunString("function GetAutocompletion(console, typed, input) return typed .. '|' .. input .. 'yz' end");
    c.HandleKey(Key(VK_TAB));
    // The completer receives the typed text and the line, both "x" here, and its answer replaces
    // the line.
    EXPECT_EQ("x|xyz", c.GetInput());
    host->RunString("function GetAutocompletion() return 5 end");
    c.HandleKey(Key(VK_TAB));
    // A completer that answers with a number leaves the line empty.
    EXPECT_EQ("", c.GetInput());
}

TEST_F(ConsoleTest, OutputKeepsTheNewest25Lines)
{
    CConsole& c = Detached();
    for (int i = 1; i <= 26; ++i)
        c.Print("line " + std::to_string(i));
    ASSERT_EQ(25u, c.GetOutput().size());
    EXPECT_EQ("line 26", c.GetOutput().front());
    EXPECT_EQ("line 2", c.GetOutput().back());
}

TEST_F(ConsoleTest, RunFileRunsItsCommandLinesAsTheyAre)
{
    CConsole& c = Detached();
    WriteFile("commands.txt", "; a comment\n\n  say hi\r\n");
    EXPECT_TRUE(c.RunFile("commands.txt"));
    // Lines starting with ';' and empty lines are skipped, and the CR is dropped. The leading
    // blanks reach the script untrimmed, unlike a line entered by typing.
    EXPECT_EQ((std::vector<std::string>{"  say hi"}), Seen());

    EXPECT_FALSE(c.RunFile("no-such-file.txt"));
    // A missing file returns false and prints an error line that ends in a newline.
    EXPECT_EQ("Error: No such file or directory\n", c.GetOutput().front());
}

}  // namespace

// Ctrl+V adds the clipboard's text to the line (V alone types), showing the
// console again starts an empty line, and scripts read whether it shows.
TEST_F(ConsoleTest, PasteActivationAndVisibilityForScripts)
{
    CConsole& c = Detached();
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    // Five bytes hold "load" and its terminating zero, placed on the clipboard as CF_TEXT.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
    std::memcpy(GlobalLock(block), "load", 5);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    ASSERT_TRUE(CloseClipboard());

    Type(c, "say ");
    EXPECT_FALSE(c.HandleKey(Key('V')));
    EXPECT_TRUE(c.HandleKey(Key('V', true)));
    EXPECT_EQ("say load", c.GetInput());
    // Activating the console starts a fresh, empty line.
    c.Activate();
    EXPECT_EQ("", c.GetInput());

    lua_State* L = host->GetState();
    luabind::globals(L)["test_console"] = &c;
    for (bool visible : {true, false, true}) {
        c.SetVisible(visible);
        host->RunString("console_visible = test_console:IsVisible()");
        EXPECT_EQ(visible, luabind::object_cast<bool>(luabind::globals(L)["console_visible"]));
    }
    // The global is cleared so the script keeps no pointer to the console after TearDown releases
    // it.
    luabind::globals(L)["test_console"] = luabind::object();
}
