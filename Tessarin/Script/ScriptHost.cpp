#include "Tessarin/Script/ScriptHost.h"

#include "Tessarin/Core/Conversions.h"
#include "Tessarin/Script/Console.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/tarnFailure.h"
#include "platform/common/paths.h"
#include "platform/common/safe_file.h"

#include <boost/algorithm/string/replace.hpp>

extern "C" {
#include <lualib.h>
}

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

ScriptHost* s_host = nullptr;
unsigned s_statesOpened = 0;

// Text of an error value; Lua gives no text for values other than strings
// and numbers, so those are named by their type.
std::string ErrorText(lua_State* L, int index)
{
    if (const char* text = lua_tostring(L, index))
        return std::string(text, lua_objlen(L, index));
    return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

// Loads a script file as luaL_loadfile does (a first line beginning with '#'
// is skipped, the chunk is named after the path as a file name, a file that
// cannot be read gives "cannot open PATH: REASON"), opening the path, given
// in Windows form, through the platform's path rules. The file is read
// without waiting: a named pipe or a device in its place is no script.
int LoadFile(lua_State* L, const std::string& path)
{
    std::string text;
    const int error = platform::ReadRegularFile(platform::ResolvePath(path), text);
    if (error != 0) {
        lua_pushfstring(L, "cannot open %s: %s", path.c_str(),
                        error == EINVAL ? "it is not a file" : std::strerror(error));
        return LUA_ERRFILE;
    }
    if (!text.empty() && text[0] == '#') {
        // Keep the line end, so that line numbers stay those of the file.
        std::string::size_type end = text.find('\n');
        text.erase(0, end == std::string::npos ? text.size() : end);
    }
    const std::string chunkName = "@" + path;
    return luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str());
}

// The scripts' own "dofile", as the base library's but for reading through
// LoadFile: the platform's path rules, and no wait on a named pipe in a
// script's place. A script is always named (the base library's would read
// standard input for none).
int DoFile(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const int base = lua_gettop(L);
    if (LoadFile(L, name) != 0)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

// A script's text as a log row takes it: the bytes that are no text (control
// bytes other than line breaks and tabs, DEL, the byte values Windows-1252
// leaves undefined) become "\xNN", as in every row that quotes a file, and
// the rest is made safe as mark-up. A damaged script's bytes and the parser's
// own "<name>" or "<eof>" then read in the browser as they were written.
std::string RowText(const std::string& text)
{
    std::string printable;
    std::string::size_type start = 0;
    for (std::string::size_type at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] != '\n' && text[at] != '\t')
            continue;
        printable += tarnPrintable(text.data() + start, at - start);
        if (at < text.size())
            printable += text[at];
        start = at + 1;
    }
    return GameLog::Escape(printable);
}

int LookupField(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

int StoreGlobal(lua_State* L)
{
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

}  // namespace

ScriptHost* ScriptHost::GetInstance()
{
    if (!s_host) {
        s_host = new ScriptHost();
        std::atexit(&ScriptHost::DestroyInstance);
    }
    return s_host;
}

void ScriptHost::Open()
{
    GetInstance()->OpenState();
}

void ScriptHost::Close()
{
    if (s_host)
        s_host->CloseState();
}

unsigned ScriptHost::GetStateNumber()
{
    return s_host ? s_host->m_stateNumber : 0;
}

void ScriptHost::DestroyInstance()
{
    delete s_host;
    s_host = nullptr;
}

ScriptHost::ScriptHost() : m_state(nullptr), m_stateNumber(0)
{
    OpenState();
}

ScriptHost::~ScriptHost()
{
    CloseState();
}

void ScriptHost::OpenState()
{
    if (m_state)
        return;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "dofile", &DoFile);
    // The debug library once more: this leaves its table at stack position 1
    // for the rest of the run, where the traceback handler expects a value
    // that is not the error message outside a message handler.
    luaopen_debug(L);
    lua_settop(L, 1);
    luabind::open(L);
    luabind::set_pcall_callback(&ScriptHost::OnScriptError);
    m_state = L;
    m_stateNumber = ++s_statesOpened;
}

void ScriptHost::CloseState()
{
    if (!m_state)
        return;
    // The host counts as closed before the state goes: the destructors of
    // objects the scripts own, run while it closes, find no state to call
    // into (a script run then could make objects that nothing collects).
    lua_State* L = m_state;
    m_state = nullptr;
    m_stateNumber = 0;
    if (luabind::get_pcall_callback() == &ScriptHost::OnScriptError)
        luabind::set_pcall_callback(nullptr);
    lua_close(L);
}

lua_State* ScriptHost::GetState()
{
    if (!m_state) {
        StateFor("a use of the script state");
        return nullptr;
    }
    BindingRegistry::GetInstance()->Flush();
    return m_state;
}

lua_State* ScriptHost::StateFor(const std::string& what)
{
    if (m_state)
        return GetState();
    GameLog::GetInstance()->Error("ScriptHost: the scripts are closed; " + what + " was not run.");
    return nullptr;
}

void ScriptHost::RunString(const std::string& text)
{
    lua_State* L = StateFor("a script text");
    if (!L)
        return;
    StackGuard guard(L);
    try {
        if (luaL_loadbuffer(L, text.data(), text.size(), text.c_str()) != 0 ||
            lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
            ReportChunkError();
    } catch (const luabind::error&) {
    } catch (const luabind::cast_failed&) {
    }
}

bool ScriptHost::RunFile(const std::string& path)
{
    lua_State* L = StateFor("the script file \"" + path + "\"");
    if (!L)
        return false;
    StackGuard guard(L);
    if (LoadFile(L, path) == 0 && lua_pcall(L, 0, LUA_MULTRET, 0) == 0)
        return true;
    ReportChunkError();
    return false;
}

void ScriptHost::CallFunction(const std::string& name)
{
    lua_State* L = StateFor("the function \"" + name + "\"");
    if (!L)
        return;
    Guarded([&] {
        if (!PushGlobal(name))
            return;
        luabind::object function(luabind::from_stack(L, -1));
        luabind::call_function<void>(function);
    });
}

bool ScriptHost::PushGlobal(const std::string& name)
{
    return PushField(luabind::globals(m_state), name);
}

bool ScriptHost::PushField(const luabind::object& object, const std::string& name)
{
    lua_State* L = m_state;
    lua_pushcfunction(L, &LookupField);
    object.push(L);
    lua_pushlstring(L, name.data(), name.size());
    if (lua_pcall(L, 2, 1, 0) == 0)
        return true;
    ReportError(L);
    lua_pop(L, 1);
    return false;
}

void ScriptHost::AssignGlobal(const std::string& name)
{
    lua_State* L = m_state;
    lua_pushcfunction(L, &StoreGlobal);
    lua_insert(L, -2);
    lua_pushlstring(L, name.data(), name.size());
    lua_insert(L, -2);
    if (lua_pcall(L, 2, 0, 0) != 0)
        ReportError(L);
}

void ScriptHost::ReportChunkError()
{
    std::string message = ErrorText(m_state, -1);
    Tessarin::CConsole* console = Tessarin::CConsole::GetInstance();
    console->Print(message);
    console->ShowOutput();
    // A chunk that failed to load or run has no traceback: the report is the
    // message alone.
    ReportMessage(message, message);
}

void ScriptHost::ReportError()
{
    ReportError(m_state);
}

void ScriptHost::ReportError(lua_State* L)
{
    const int top = lua_gettop(L);
    std::string message = top > 0 ? ErrorText(L, -1) : std::string();
    GetTraceback(L);
    std::string traceback;
    if (lua_gettop(L) > 0 && !lua_isnil(L, -1))
        traceback = ErrorText(L, -1);
    lua_settop(L, top);
    ReportMessage(message, traceback);
}

void ScriptHost::ReportFailure(const std::string& message)
{
    ReportMessage(message, message);
}

void ScriptHost::ReportMessage(const std::string& message, const std::string& traceback)
{
    Tessarin::CConsole* console = Tessarin::CConsole::GetInstance();
    console->Print(message);
    console->ShowOutput();

    const bool withStack = traceback.compare(0, message.size(), message) != 0;
    // The texts are escaped before the labels are set in bold, so that the
    // labels are the row's only mark-up; escaping puts "<br />" before every
    // line feed of the texts, and the line feeds added here get theirs alike.
    std::string report = withStack
                             ? "Lua error: " + RowText(message) + "<br />\nstack:<br />\n" + RowText(traceback)
                             : "Lua error: " + RowText(traceback);
    // Matching ignores case; every replacement is written as given.
    if (withStack)
        boost::algorithm::ireplace_all(report, "stack:", "<strong>stack:</strong>");
    boost::algorithm::ireplace_all(report, "Lua error:", "<strong>Lua error:</strong>");
    boost::algorithm::ireplace_all(report, "stack traceback:", "<strong>stack traceback:</strong>");
    GameLog::GetInstance()->Error(ToString(report));
}

int ScriptHost::OnScriptError(lua_State* L)
{
    // The handler's one argument, the error value, stays its result, so the
    // protected call fails with the original message.
    lua_settop(L, 1);
    // No C++ exception may cross the Lua frames above this handler; a report
    // that cannot be written is lost, the error itself still goes on.
    try {
        if (s_host)
            s_host->ReportError(L);
    } catch (...) {
    }
    lua_settop(L, 1);
    return 1;
}

int ScriptHost::GetTraceback(lua_State* L)
{
    if (!lua_isstring(L, 1))
        return 1;
    lua_getfield(L, LUA_GLOBALSINDEX, "debug");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    // A traceback function that fails (a script may have replaced it) gives
    // no traceback rather than an error raised across the caller's frames.
    if (lua_pcall(L, 2, 1, 0) != 0)
        lua_pop(L, 2);
    return 1;
}

bool ScriptHost::IsCallableHolder(const luabind::object& object)
{
    if (!object.is_valid())
        return false;
    const int type = luabind::type(object);
    return type == LUA_TTABLE || type == LUA_TUSERDATA;
}

void CallScriptFunction(const luabind::object& object, const std::string& method)
{
    ScriptHost::GetInstance()->CallMethod(object, method);
}
