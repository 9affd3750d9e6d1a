/*
 * Tests the script host: running strings and files, calling global functions and script methods,
 * and how each failure reaches both the console and the HTML log. Each test gets a scratch folder
 * that serves as the current directory and the log's location. SetUp records the Lua stack height
 * and TearDown checks that it has not changed, so any value a call leaves behind fails the test.
 * Errors are checked in two places: the console's output deque, read in reverse, and the Error
 * rows cut out of the log file's text.
 */
#include "Tessarin/Core/ScriptInvocationArg.h"
#include "Tessarin/Script/Console.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the log's "\r\n" line ends intact for ErrorRows to match. A file that cannot
// be opened yields an empty string, because the iterator range is empty.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Script classes for the tests, bound through the registry like every
// registering source file does.
struct Shape {
    virtual ~Shape() = default;
    // Sides is virtual, so a Square passed where scripts see a TestShape still reports 4 through
    // Describe ("sides=4").
    virtual int Sides() const { return 0; }
    std::string Describe() const { return "sides=" + std::to_string(Sides()); }
};
struct Square : Shape {
    int Sides() const override { return 4; }
    // host_make(5) traces as Scaled(5) = 5 * 4 = 20, plus Sides() = 4, for a result of 24.
    int Scaled(int k) const { return k * Sides(); }
};
// Passed as the first argument of CallFunctionWithResult; scripts can only read its name field.
struct TestConsole {
    std::string name = "console";
};

bool RegisterTestShapeBindings()
{
    // Binds the base Shape together with TestConsole; TestSquare's binding names Shape as its
    // base, so it depends on this one.
    luabind::module(ScriptHost::GetInstance()->GetState())[
        luabind::class_<Shape>("TestShape")
            .def("Sides", &Shape::Sides)
            .def("Describe", &Shape::Describe),
        luabind::class_<TestConsole>("TestConsole")
            .def_readonly("name", &TestConsole::name)
    ];
    return true;
}

bool RegisterTestSquareBindings()
{
    // The default constructor lets scripts call TestSquare(). Sides and Describe reach it through
    // the base binding.
    luabind::module(ScriptHost::GetInstance()->GetState())[
        luabind::class_<Square, Shape>("TestSquare")
            .def(luabind::constructor<>())
            .def("Scaled", &Square::Scaled)
    ];
    return true;
}

// Added derived-first: the registry must still bind the base first.
const bool s_squareRegistered = RegisterBinding(BindingOrder::Entity, &RegisterTestSquareBindings);
// Both flags exist to run the registrations during static initialisation, before any test uses the
// host.
const bool s_shapeRegistered = RegisterBinding(BindingOrder::Timer, &RegisterTestShapeBindings);

class ScriptHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the running test, so tests never share files; remove_all
        // clears anything left by an earlier aborted run.
        folder = fs::temp_directory_path() /
                 ("veilmark_host_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        logPath = folder / "Log.html";
        // The log is pointed into the folder and given a fresh header before anything can fail, so
        // ErrorRows sees only this test's rows.
        GameLog::GetInstance()->SetPath(logPath.string());
        GameLog::GetInstance()->WriteHeader();
        // The console's history file goes to the scratch folder.
        oldFolder = fs::current_path();
        // Scripts run with relative paths, and the console's files, land in the scratch folder.
        fs::current_path(folder);
        // Defines RegisterConsoleCommands as a no-op before the console instance is taken, so the
        // global exists when the console is obtained.
        host->RunString("function RegisterConsoleCommands() end");
        console = Tessarin::CConsole::GetInstance();
        L = host->GetState();
        // The baseline for the stack check in TearDown is taken after all setup calls have run.
        top = lua_gettop(L);
    }
    void TearDown() override
    {
        EXPECT_EQ(top, lua_gettop(L)) << "the stack height changed";
        // The last holder: the console goes, and the next test makes its own.
        console.Release();
        fs::current_path(oldFolder);
        // Detaches the log from the folder before the folder is deleted.
        GameLog::GetInstance()->SetPath("");
        fs::remove_all(folder);
    }

    // The bodies of the Error rows written to the log, in order.
    std::vector<std::string> ErrorRows()
    {
        // The exact mark-up around an Error row's body, including its tabs and "\r\n"; any change
        // to the log's row format breaks this match.
        const std::string open = "<FONT color=\"red\">Error:</FONT>\r\n\t\t</STRONG></FONT>";
        const std::string close = "\t</FONT></TD>\r\n</TR>\r\n";
        const std::string text = ReadFile(logPath);
        std::vector<std::string> rows;
        // Each search restarts one past the previous hit. Every body runs from just after the
        // opening marker to the next closing marker; if no closing marker follows, npos - begin
        // takes the rest of the text.
        for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
            size_t begin = at + open.size();
            rows.push_back(text.substr(begin, text.find(close, begin) - begin));
        }
        return rows;
    }

    std::string Global(const std::string& name)
    {
        lua_getglobal(L, name.c_str());
        // lua_isstring also accepts numbers, so a counter of 10000 reads as "10000". Any other
        // value reads as a placeholder.
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
        // Popping the one value pushed leaves the stack height unchanged for TearDown.
        lua_pop(L, 1);
        return value;
    }

    // The lines printed on the console since the test began (or since
    // SkipLines), oldest first.
    std::vector<std::string> Lines() const
    {
        const std::deque<std::string>& output = console->GetOutput();
        // The deque holds the newest line first, so reversing it gives oldest first, and skipping
        // from rbegin drops the lines that existed at SkipLines. Example: three lines at
        // SkipLines, then two more, gives size 5; the result starts at index 3 and holds the two
        // new lines. std::min keeps the start in range if the output shrinks.
        return std::vector<std::string>(output.rbegin() + std::min(skipped, output.size()), output.rend());
    }
    // Records the current output size so that Lines() then returns only what follows.
    void SkipLines() { skipped = console->GetOutput().size(); }

    ScriptHost* host = ScriptHost::GetInstance();
    Tessarin::CPointer<Tessarin::CConsole> console;
    size_t skipped = 0;
    fs::path oldFolder;
    fs::path folder;
    fs::path logPath;
    lua_State* L = nullptr;
    int top = 0;
};

}  // namespace

TEST_F(ScriptHostTest, RunStringAndRunFileRunScripts) {
    // The returned values 1, 2, 3 must be discarded by the host, or TearDown's stack check fails.
    host->RunString("host_string = 'ran' return 1, 2, 3");
    EXPECT_EQ("ran", Global("host_string"));
    // The first line starts with '#' and is skipped, so the assignment still runs.
    std::ofstream(folder / "script.lua") << "#!/comment line skipped\nhost_file = 'file ' .. (2 + 3)\n";
    EXPECT_TRUE(host->RunFile((folder / "script.lua").string()));
    EXPECT_EQ("file 5", Global("host_file"));
    // Paths in Windows form name the same file.
    std::ofstream(folder / "other.lua") << "host_other = 'other'";
    // A backslash separator must reach the same file as a forward slash.
    host->RunFile(folder.string() + "\\other.lua");
    EXPECT_EQ("other", Global("host_other"));
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(ErrorRows().empty());
}

TEST_F(ScriptHostTest, SyntaxErrorInAFileGivesTwoConsoleLinesAndAPlainRow) {
    std::ofstream(folder / "broken.lua") << "# first line\n\nx = = 1\n";
    const fs::path old = fs::current_path();
    fs::current_path(folder);
    EXPECT_FALSE(host->RunFile("broken.lua"));
    fs::current_path(old);
    const std::string message = "broken.lua:3: unexpected symbol near '='";
    // A failed run prints the message twice on the console but writes only one log row.
    EXPECT_EQ((std::vector<std::string>{message, message}), Lines());
    EXPECT_TRUE(console->IsVisible());
    EXPECT_EQ((std::vector<std::string>{"<strong>Lua error:</strong> " + message}), ErrorRows());
}

TEST_F(ScriptHostTest, MissingFileIsReportedWithItsName) {
    const std::string missing = (folder / "missing.lua").string();
    host->RunFile(missing);
    const std::string message = "cannot open " + missing + ": No such file or directory";
    EXPECT_EQ((std::vector<std::string>{message, message}), Lines());
    EXPECT_EQ((std::vector<std::string>{"<strong>Lua error:</strong> " + message}), ErrorRows());
}

TEST_F(ScriptHostTest, RunStringErrorReportsTheMessageWithLineBreaks) {
    // In the Lua source, "\\n" is the two characters backslash and n, so the chunk name shows them
    // literally. The Lua string itself holds a real newline, which the row renders as "<br />\r\n"
    // and the console keeps as is.
    host->RunString("error('first\\nsecond')");
    ASSERT_EQ(2u, Lines().size());
    const std::string message = "[string \"error('first\\nsecond')\"]:1: first\nsecond";
    EXPECT_EQ(message, Lines()[0]);
    EXPECT_EQ((std::vector<std::string>{
                  "<strong>Lua error:</strong> [string &quot;error('first\\nsecond')&quot;]:1: first<br />\r\nsecond"}),
              ErrorRows());
}

TEST_F(ScriptHostTest, FailingCallGivesOneConsoleLineAndATracebackRow) {
    host->RunString("function host_fails()\n  error('boom')\nend");
    // Unlike a failed run, a failed call prints one console line, and its row also carries the
    // traceback.
    host->CallFunction("host_fails");
    const std::string message = "[string \"function host_fails()...\"]:2: boom";
    EXPECT_EQ((std::vector<std::string>{message}), Lines());
    EXPECT_TRUE(console->IsVisible());
    // The row's texts are escaped: the chunk name's quotes, and the angle
    // brackets Lua puts around a function's place.
    const std::string chunk = "[string &quot;function host_fails()...&quot;]";
    EXPECT_EQ((std::vector<std::string>{"<strong>Lua error:</strong> " + chunk + ":2: boom<br />\r\n"
                                        "<strong>stack traceback:</strong><br />\r\n"
                                        "\t[C]: in function 'error'<br />\r\n"
                                        "\t" + chunk + ":2: in function &lt;" + chunk + ":1&gt;"}),
              ErrorRows());
}

// A damaged script's text reaches the log row as text, never as mark-up a
// browser would drop: the parser's own "<name>" and "<eof>", the file's
// angle brackets, quotes and ampersands are escaped, and its bytes that are
// no text become "\xNN"; the labels are the row's only mark-up. The console
// shows the message as Lua gave it.
TEST_F(ScriptHostTest, ErrorRowsEscapeTheScriptsText) {
    // Each case pairs the script text with the console message Lua gives and with the row text
    // expected after its bold label.
    const struct {
        const char* what;
        std::string script;
        std::string message;  // on the console
        std::string row;      // after the bold label
    } cases[] = {
        {"the parser's own names", "function f(\n", "damaged.lua:2: <name> or '...' expected near '<eof>'",
         "damaged.lua:2: &lt;name&gt; or '...' expected near '&lt;eof&gt;'"},
        {"a damaged script's bytes", "x = \"<b>\x01\x81&\n",
         "damaged.lua:1: unfinished string near '\"<b>\x01\x81&'",
         "damaged.lua:1: unfinished string near '&quot;&lt;b&gt;\\x01\\x81&amp;'"},
        {"mark-up in an error raised while it runs", "error('<i>stack: gone</i>', 0)", "<i>stack: gone</i>",
         "&lt;i&gt;stack: gone&lt;/i&gt;"},
    };
    const fs::path old = fs::current_path();
    fs::current_path(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new log and skips earlier console lines, so its checks see only
        // its own output.
        fs::remove(logPath);
        GameLog::GetInstance()->WriteHeader();
        SkipLines();
        // Written in binary so the control byte and the high byte reach the parser unchanged.
        std::ofstream(folder / "damaged.lua", std::ios::binary) << c.script;
        EXPECT_FALSE(host->RunFile("damaged.lua"));
        EXPECT_EQ((std::vector<std::string>{c.message, c.message}), Lines());
        EXPECT_EQ((std::vector<std::string>{"<strong>Lua error:</strong> " + c.row}), ErrorRows());
    }
    fs::current_path(old);
}

TEST_F(ScriptHostTest, ReplacementsIgnoreCase) {
    host->RunString("function host_shouts() error('LUA ERROR: and STACK TRACEBACK: here', 0) end");
    host->CallFunction("host_shouts");
    const std::vector<std::string> rows = ErrorRows();
    ASSERT_EQ(1u, rows.size());
    // find returning 0 means the row begins with these replaced labels, so the uppercase "LUA
    // ERROR:" and "STACK TRACEBACK:" in the message were matched regardless of case.
    EXPECT_EQ(0u, rows[0].find("<strong>Lua error:</strong> <strong>Lua error:</strong> and "
                               "<strong>stack traceback:</strong> here<br />"));
}

TEST_F(ScriptHostTest, CallingAMissingFunctionIsReportedAndReturns) {
    host->CallFunction("host_no_such_function");
    ASSERT_EQ(1u, Lines().size());
    // Calling nil is reported through the usual path: one console line and one row.
    EXPECT_NE(std::string::npos, Lines()[0].find("attempt to call a nil value"));
    EXPECT_EQ(1u, ErrorRows().size());
}

TEST_F(ScriptHostTest, ErrorValueSurvivesTheMessageHandler) {
    // The handler must hand back the original error value: a handler that
    // answers a yield or leaves its own values behind changes it.
    host->RunString("function host_table_error() error({code = 7}) end\n"
                    "function host_string_error() error('kept', 0) end");
    try {
        // Calling through luabind directly throws luabind::error with the error value left on top
        // of the state's stack; each catch checks that value and pops it.
        luabind::call_function<void>(L, "host_string_error");
        ADD_FAILURE() << "no error raised";
    } catch (const luabind::error& e) {
        EXPECT_STREQ("kept", lua_tostring(e.state(), -1));
        lua_pop(e.state(), 1);
    }
    try {
        luabind::call_function<void>(L, "host_table_error");
        ADD_FAILURE() << "no error raised";
    } catch (const luabind::error& e) {
        ASSERT_TRUE(lua_istable(e.state(), -1));
        lua_getfield(e.state(), -1, "code");
        EXPECT_EQ(7, lua_tointeger(e.state(), -1));
        lua_pop(e.state(), 2);
    }
    // A value with no text of its own is named by its type.
    EXPECT_EQ("(error object is a table value)", Lines().at(1));
    // Inside Lua, a protected call through a bound function sees the same.
    host->RunString("local ok, value = pcall(error, 'plain', 0) host_pcall = tostring(ok) .. ' ' .. value");
    EXPECT_EQ("false plain", Global("host_pcall"));
}

TEST_F(ScriptHostTest, TextResultsOnlyFromStrings) {
    TestConsole testConsole;
    host->RunString("function host_echo(console, a, b) return console.name .. ':' .. a .. (b or '') end\n"
                    "function host_nil() return nil end\n"
                    "function host_number() return 42 end\n"
                    "function host_table() return {} end\n"
                    "function host_raises() error('no result') end");
    // b is optional in the script, so one text argument gives "console:x" and two give
    // "console:xy".
    EXPECT_EQ("console:x", host->CallFunctionWithResult("host_echo", &testConsole, "x"));
    EXPECT_EQ("console:xy", host->CallFunctionWithResult("host_echo", &testConsole, "x", "y"));
    EXPECT_EQ("", host->CallFunctionWithResult("host_nil", &testConsole, "x"));
    // Only string results come back; nil, numbers and tables all give "" and print nothing.
    EXPECT_EQ("", host->CallFunctionWithResult("host_number", &testConsole, "x", "y"));
    EXPECT_EQ("", host->CallFunctionWithResult("host_table", &testConsole, "x"));
    EXPECT_TRUE(Lines().empty());
    // A raising function also gives "", plus exactly one console line.
    EXPECT_EQ("", host->CallFunctionWithResult("host_raises", &testConsole, "x"));
    EXPECT_EQ(1u, Lines().size());
}

TEST_F(ScriptHostTest, StackHeightStaysAfterManyCalls) {
    host->RunString("host_counter = 0 function host_bad() error('bad') end");
    // Ten thousand runs, each returning two values, expose even a single leaked stack slot per
    // call; ASSERT stops at the first one.
    for (int i = 0; i < 10000; ++i) {
        host->RunString("host_counter = host_counter + 1 return host_counter, 'x'");
        ASSERT_EQ(top, lua_gettop(L)) << "after call " << i;
    }
    EXPECT_EQ("10000", Global("host_counter"));
    // The 400 failures below write their rows to a separate file instead of Log.html.
    GameLog::GetInstance()->SetPath((folder / "quiet.html").string());
    for (int i = 0; i < 100; ++i) {
        // Each round covers four failure paths: a runtime error, a syntax error, a raising
        // function and a missing function.
        host->RunString("error('again')");
        host->RunString("syntax error here");
        host->CallFunction("host_bad");
        host->CallFunction("host_missing");
        ASSERT_EQ(top, lua_gettop(L)) << "after failing call " << i;
    }
}

TEST_F(ScriptHostTest, ClassWithABaseCalledBothWays) {
    host->RunString("function host_make(k) local q = TestSquare() return q:Scaled(k) + q:Sides() end\n"
                    "function host_describe(shape) host_described = shape:Describe() end\n"
                    "class 'HostWidget'\n"
                    "function HostWidget:__init() self.clicks = 0 end\n"
                    "function HostWidget:OnClick() self.clicks = self.clicks + 1 host_clicks = self.clicks end\n"
                    "host_widget = HostWidget()");
    int made = luabind::call_function<int>(L, "host_make", 5);
    EXPECT_EQ(24, made);

    Square square;
    // A C++ Square handed to a script function is called through the base binding's Describe.
    host->CallFunctionWithArgument("host_describe", &square);
    EXPECT_EQ("sides=4", Global("host_described"));

    luabind::object widget = luabind::globals(L)["host_widget"];
    // Each OnClick increments the widget's own clicks field and copies it to a global, so two
    // calls give "2".
    CallScriptFunction(widget, "OnClick");
    CallScriptFunction(widget, "OnClick");
    EXPECT_EQ("2", Global("host_clicks"));
    EXPECT_TRUE(Lines().empty());

    // A method that fails is reported and swallowed; nil objects are skipped.
    CallScriptFunction(widget, "NoSuchMethod");
    EXPECT_EQ(1u, Lines().size());
    // An empty object and a nil global are both skipped without any output, so the count stays at
    // 1.
    CallScriptFunction(luabind::object(), "OnClick");
    CallScriptFunction(luabind::globals(L)["host_nothing"], "OnClick");
    EXPECT_EQ(1u, Lines().size());
}

TEST_F(ScriptHostTest, ArgumentOfAnUnboundClassIsReportedNotThrown) {
    struct Unbound {};
    Unbound unbound;
    host->RunString("function host_takes(x) end");
    // Unbound has no binding, so converting it fails. That failure becomes one console line and
    // one row instead of a C++ exception leaving the call.
    host->CallFunctionWithArgument("host_takes", &unbound);
    ASSERT_EQ(1u, Lines().size());
    EXPECT_EQ(1u, ErrorRows().size());
}

TEST_F(ScriptHostTest, SetGlobalHandsOutAPlainPointer) {
    Square square;
    host->SetGlobal("host_square", &square);
    host->RunString("host_sides = host_square:Sides()");
    EXPECT_EQ("4", Global("host_sides"));
    // A null pointer becomes nil in the script.
    host->SetGlobal<Square>("host_square", nullptr);
    host->RunString("host_gone = tostring(host_square == nil)");
    EXPECT_EQ("true", Global("host_gone"));
}

TEST_F(ScriptHostTest, PendingBindingsApplyBeforeEveryUse) {
    // Registered after the host is already in use; the next RunString must apply it first.
    RegisterBinding([this] {
        lua_State* state = host->GetState();
        lua_pushstring(state, "late");
        lua_setglobal(state, "host_late_binding");
        return true;
    });
    host->RunString("host_seen = host_late_binding");
    EXPECT_EQ("late", Global("host_seen"));
}

TEST_F(ScriptHostTest, RaisingMetamethodsCannotAbortTheProgram) {
    // A metamethod on the globals table or on a script object that raises
    // for unknown names must not raise outside a protected call.
    host->RunString("host_strict = setmetatable({}, {__index = function(_, k) error('no member ' .. k, 2) end})");
    // The __index of host_strict raises while the method is looked up; this must be reported like
    // any other failure.
    CallScriptFunction(luabind::globals(L)["host_strict"], "OnClick");
    ASSERT_EQ(1u, Lines().size());
    EXPECT_NE(std::string::npos, Lines()[0].find("no member OnClick"));
    SkipLines();

    host->RunString("setmetatable(_G, {__index = function(_, k) error('undeclared ' .. k, 2) end,\n"
                    "                  __newindex = function(_, k) error('read-only ' .. k, 2) end})");
    // With _G made strict, both reading a missing global function and setting a new global raise
    // inside the host's own code.
    host->CallFunction("host_undeclared");
    Square square;
    host->SetGlobal("host_new_global", &square);
    // Removing the metatable again keeps later runs and tests on the shared host unaffected.
    host->RunString("setmetatable(_G, nil)");
    ASSERT_EQ(2u, Lines().size());
    EXPECT_NE(std::string::npos, Lines()[0].find("undeclared host_undeclared"));
    EXPECT_NE(std::string::npos, Lines()[1].find("read-only host_new_global"));
    // Three rows: one from host_strict and two from the strict globals table.
    EXPECT_EQ(3u, ErrorRows().size());
}

TEST_F(ScriptHostTest, FailingTracebackFunctionLeavesThePlainMessage) {
    host->RunString("host_saved_traceback = debug.traceback\n"
                    "debug.traceback = function() error('traceback broken') end\n"
                    "function host_fails_plainly() error('plain failure', 0) end");
    // debug.traceback raises, so the report falls back to the plain message without a traceback.
    host->CallFunction("host_fails_plainly");
    // The real traceback is restored so later tests on the shared host get full rows.
    host->RunString("debug.traceback = host_saved_traceback");
    EXPECT_EQ((std::vector<std::string>{"plain failure"}), Lines());
    EXPECT_EQ((std::vector<std::string>{"<strong>Lua error:</strong> plain failure"}), ErrorRows());
}

TEST_F(ScriptHostTest, ScriptCallbacksCallGlobalsOrMethods) {
    host->RunString("function host_on_shape(shape) host_global_sides = shape:Sides() end\n"
                    "class 'HostListener'\n"
                    "function HostListener:__init() self.seen = 0 end\n"
                    "function HostListener:OnShape(shape) self.seen = self.seen + shape:Sides() "
                    "host_method_seen = self.seen end\n"
                    "host_listener = HostListener()");
    Square square;
    // This form of the callback calls a global function by name with the argument.
    Tessarin::CPointer<Tessarin::CInvocationArg<Shape*>> global(
        new Tessarin::CScriptInvocationArg<Shape*>("host_on_shape"));
    global->Invoke(&square);
    EXPECT_EQ("4", Global("host_global_sides"));

    // This form calls a method on a script object, which keeps its own state: two calls add 4
    // each, for 8.
    Tessarin::CPointer<Tessarin::CInvocationArg<Shape*>> method(new Tessarin::CScriptInvocationArg<Shape*>(
        "OnShape", luabind::globals(L)["host_listener"]));
    method->Invoke(&square);
    method->Invoke(&square);
    EXPECT_EQ("8", Global("host_method_seen"));
    // No target is reported even though the callback was given a script object.
    EXPECT_EQ(nullptr, method->GetTarget());
    EXPECT_TRUE(Lines().empty());

    // A callback whose script side fails reports and returns.
    Tessarin::CScriptInvocationArg<Shape*> broken("NoSuchMethod", luabind::globals(L)["host_listener"]);
    broken.Invoke(&square);
    EXPECT_EQ(1u, Lines().size());
}
