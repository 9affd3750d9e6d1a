// The script host: owner of the program's one Lua 5.1 state and the only road
// from program code into scripts. Every operation applies the pending script
// bindings first, so a script never runs before the vocabulary registered so
// far is visible. Script errors never reach the caller: they are printed on
// the developer console, which is shown, and written as an Error row of the
// game log, with Lua's stack traceback when the error happened inside a call
// made through luabind. Every operation leaves the Lua stack as it found it.
#pragma once

#include "Tessarin/Script/BindingRegistry.h"
#include "Tessarin/Script/ScriptTracked.h"

#include <luabind/luabind.hpp>

#include <exception>
#include <string>
#include <type_traits>

class ScriptHost {
public:
    // The host, created with its state on the first call and destroyed, with
    // the state closed, at process exit. After Close it stays closed: every
    // call into scripts is reported (an Error row naming it) and skipped,
    // rather than run in a new, empty state.
    static ScriptHost* GetInstance();
    // Closes the state now, deleting what the scripts own; for the end of the
    // program, after the objects whose destructors call scripts are gone and
    // before the objects that what the scripts own may reach. Calls made while
    // the state closes (from the destructors of what the scripts own) are
    // refused like later ones.
    static void Close();
    // Opens a state when none is open: the first one, or a new one after
    // Close (which gets only the bindings still pending). An application
    // opens the scripts when it is constructed.
    static void Open();
    static bool IsOpen() { return GetStateNumber() != 0; }

    // The number of the state that is open now (each new state gets the next
    // one); 0 while none is. Script values that program code keeps compare it
    // with the number they were made under: once their state is closed they
    // must neither be used nor let go.
    static unsigned GetStateNumber();

    // Applies the pending bindings and gives the state; code that registers
    // bindings or uses luabind directly takes the state from here. Null
    // (reported) once the host is closed.
    lua_State* GetState();

    // Runs a script text (its chunk name is the text itself) or a script
    // file. A load or run error is printed on the console, shown there, and
    // reported; results of the chunk are dropped. RunFile tells whether the
    // file was loaded and ran to its end, for callers that cannot go on
    // without what it defines.
    void RunString(const std::string& text);
    bool RunFile(const std::string& path);

    // Calls a global script function without arguments. A missing function
    // is reported like any other script error; nothing reaches the caller.
    void CallFunction(const std::string& name);

    // Calls a global script function with one argument (a bound object, a
    // number, a text); script errors are reported and swallowed.
    template <class A>
    void CallFunctionWithArgument(const std::string& name, const A& argument);

    // Calls the method of that name that a script object holds, with the
    // object itself and one argument (object:method(argument)); script
    // errors are reported and swallowed. Objects that are neither tables nor
    // userdata are skipped.
    template <class A>
    void CallMethodWithArgument(const luabind::object& object, const std::string& method,
                                const A& argument);

    // The guarded calls of the forms above with any number of arguments:
    // object:method(args...) and the global function name(args...). A
    // pointer argument that is null arrives as nil; boost::ref passes an
    // object by reference.
    template <class... Args>
    void CallMethodWithArguments(const luabind::object& object, const std::string& method, const Args&... args)
    {
        CallMethod(object, method, args...);
    }
    template <class... Args>
    void CallFunctionWithArguments(const std::string& name, const Args&... args);
    // object:method(args...) giving its first result; nil on a script error
    // or when the object is neither a table nor userdata.
    template <class... Args>
    luabind::object CallMethodForResult(const luabind::object& object, const std::string& method,
                                        const Args&... args);

    // Calls the global function (console, text[, text]) and gives its text
    // result; a script error or a result that is not a Lua string gives the
    // empty text.
    template <class Console>
    std::string CallFunctionWithResult(const std::string& name, Console* console,
                                       const std::string& text);
    template <class Console>
    std::string CallFunctionWithResult(const std::string& name, Console* console,
                                       const std::string& first, const std::string& second);

    // Assigns an object to a script global as a plain pointer: scripts never
    // own it; an entity (any tracked object) goes as a borrowed value whose
    // use after the entity's deletion is a script error. Null assigns nil. An assignment that a script's metamethod on
    // the globals table refuses is reported like a script error.
    template <class T>
    void SetGlobal(const std::string& name, T* object);

    // Reports the error value on top of the stack, with a traceback when
    // stack position 1 holds the message (inside a message handler).
    void ReportError();

    // luabind's message handler for every protected call it makes: reports
    // the error and leaves the original error value as the call's result.
    static int OnScriptError(lua_State* L);

    // Lua's stand-alone traceback handler over stack position 1; returns 1.
    static int GetTraceback(lua_State* L);

private:
    static bool IsCallableHolder(const luabind::object& object);
    friend void CallScriptFunction(const luabind::object& object, const std::string& method);

    // object:method(args...): the method is looked up in protected mode, so
    // that an __index metamethod that raises cannot end the program; script
    // errors are reported and swallowed; objects that are neither tables nor
    // userdata are skipped.
    template <class... Args>
    void CallMethod(const luabind::object& object, const std::string& method, const Args&... args);

    ScriptHost();
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;
    static void DestroyInstance();
    void OpenState();
    void CloseState();

    // The state for a call into scripts; null, with an Error row saying what
    // was not run, once the host is closed.
    lua_State* StateFor(const std::string& what);

    // Report of a failed RunString or RunFile: the message on top of the
    // stack, printed once here and once more by the report.
    void ReportChunkError();
    void ReportError(lua_State* L);
    // A failure that is not a Lua error value: an exception raised around a
    // call (an argument of a class that was never bound, say).
    void ReportFailure(const std::string& message);
    // Prints the message on the console, shows it, and writes the log row.
    void ReportMessage(const std::string& message, const std::string& traceback);

    // Pushes the global of that name, looked up in protected mode, so that a
    // metamethod on the globals table cannot raise an error outside a
    // protected call; false (nothing pushed, error reported) on failure.
    bool PushGlobal(const std::string& name);
    // Pushes the field of that name of the object, looked up in protected
    // mode; false (nothing pushed, error reported) on failure.
    bool PushField(const luabind::object& object, const std::string& name);
    // Assigns the value on top of the stack to the global of that name, in
    // protected mode for the same reason; a failure is reported.
    void AssignGlobal(const std::string& name);

    // Restores the stack height when the calling scope ends.
    class StackGuard {
    public:
        explicit StackGuard(lua_State* L) : m_state(L), m_top(lua_gettop(L)) {}
        ~StackGuard() { lua_settop(m_state, m_top); }

    private:
        lua_State* m_state;
        int m_top;
    };

    // Runs a call made through luabind: luabind's error and cast failure are
    // swallowed (the message handler has reported script errors already),
    // anything else that escapes is reported, and the stack is restored.
    template <class Call>
    bool Guarded(const Call& call);

    // A global function's text result; empty on a script error or a result
    // that is not a Lua string.
    template <class... Args>
    std::string CallForText(const std::string& name, const Args&... args);

    lua_State* m_state;
    unsigned m_stateNumber;
};

// Calls the method of that name that a script object holds, with the object
// itself as its only argument (object:method()); script errors are reported
// and swallowed. An object that is nil, or not a table or userdata, is
// skipped.
void CallScriptFunction(const luabind::object& object, const std::string& method);

template <class Call>
bool ScriptHost::Guarded(const Call& call)
{
    StackGuard guard(m_state);
    try {
        call();
        return true;
    } catch (const luabind::error&) {
    } catch (const luabind::cast_failed&) {
    } catch (const std::exception& e) {
        ReportFailure(e.what());
    }
    return false;
}

template <class A>
void ScriptHost::CallFunctionWithArgument(const std::string& name, const A& argument)
{
    lua_State* L = StateFor("the function \"" + name + "\"");
    if (!L)
        return;
    Guarded([&] {
        if (!PushGlobal(name))
            return;
        luabind::object function(luabind::from_stack(L, -1));
        luabind::call_function<void>(function, argument);
    });
}

template <class A>
void ScriptHost::CallMethodWithArgument(const luabind::object& object, const std::string& method,
                                        const A& argument)
{
    CallMethod(object, method, argument);
}

template <class... Args>
void ScriptHost::CallMethod(const luabind::object& object, const std::string& method,
                            const Args&... args)
{
    lua_State* L = StateFor("the method \"" + method + "\"");
    if (!L || !IsCallableHolder(object))
        return;
    Guarded([&] {
        if (!PushField(object, method))
            return;
        luabind::object function(luabind::from_stack(L, -1));
        luabind::call_function<void>(function, object, args...);
    });
}

template <class... Args>
void ScriptHost::CallFunctionWithArguments(const std::string& name, const Args&... args)
{
    lua_State* L = StateFor("the function \"" + name + "\"");
    if (!L)
        return;
    Guarded([&] {
        if (!PushGlobal(name))
            return;
        luabind::object function(luabind::from_stack(L, -1));
        luabind::call_function<void>(function, args...);
    });
}

template <class... Args>
luabind::object ScriptHost::CallMethodForResult(const luabind::object& object, const std::string& method,
                                                const Args&... args)
{
    lua_State* L = StateFor("the method \"" + method + "\"");
    luabind::object result;
    if (!L || !IsCallableHolder(object))
        return result;
    Guarded([&] {
        if (!PushField(object, method))
            return;
        luabind::object function(luabind::from_stack(L, -1));
        luabind::object value = luabind::call_function<luabind::object>(function, object, args...);
        result = value;
    });
    return result;
}

template <class... Args>
std::string ScriptHost::CallForText(const std::string& name, const Args&... args)
{
    lua_State* L = StateFor("the function \"" + name + "\"");
    std::string result;
    if (!L)
        return result;
    Guarded([&] {
        if (!PushGlobal(name))
            return;
        luabind::object function(luabind::from_stack(L, -1));
        std::string value = luabind::call_function<std::string>(function, args...);
        result = value;
    });
    return result;
}

template <class Console>
std::string ScriptHost::CallFunctionWithResult(const std::string& name, Console* console,
                                               const std::string& text)
{
    return CallForText(name, console, text);
}

template <class Console>
std::string ScriptHost::CallFunctionWithResult(const std::string& name, Console* console,
                                               const std::string& first,
                                               const std::string& second)
{
    return CallForText(name, console, first, second);
}

template <class T>
void ScriptHost::SetGlobal(const std::string& name, T* object)
{
    lua_State* L = StateFor("the global \"" + name + "\"");
    if (!L)
        return;
    StackGuard guard(L);
    if (!object)
        lua_pushnil(L);
    else if constexpr (std::is_base_of<Tessarin::CScriptTracked, T>::value)
        Tessarin::PushTracked(L, object);  // borrowed: its deletion is seen
    else
        luabind::object(L, object).push(L);
    AssignGlobal(name);
}
