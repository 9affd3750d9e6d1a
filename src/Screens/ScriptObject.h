// Script values that the game's screens keep, and the calls they make into
// them.
//
// ScriptObject holds a script value (a level's or a screen's script object)
// together with the number of the script state it belongs to: once that
// state is closed (at the end of the program, before the entity manager
// deletes the last screens) the value is neither used nor let go.
//
// CallMethod makes the call object:method(args...) in protected mode. A
// script error (a missing method too) is reported by the script host's
// message handler, on the console (which is shown) and in "Log.html", and
// goes no further: the caller gets false and goes on. Entity pointers are
// passed as borrowed values (Tessarin/Script/ScriptTracked.h), so a script
// that keeps one gets a script error, not freed memory, once it is deleted.
#pragma once

#include "Tessarin/Script/ScriptHost.h"

#include <luabind/luabind.hpp>

#include <string>

namespace Game {

class ScriptObject {
public:
    ScriptObject() : m_stateNumber(0) { new (&m_value) luabind::object(); }
    ~ScriptObject() { Release(); }
    ScriptObject(const ScriptObject&) = delete;
    ScriptObject& operator=(const ScriptObject&) = delete;

    // Keeps the value (a nil value is kept as none) and notes the state that
    // is open now.
    void Set(const luabind::object& value)
    {
        Release();
        if (value.is_valid() && luabind::type(value) != LUA_TNIL)
            new (&m_value) luabind::object(value);
        else
            new (&m_value) luabind::object();
        m_stateNumber = ScriptHost::GetStateNumber();
    }
    // Lets the value go (while its state is open).
    void Reset() { Set(luabind::object()); }

    // The value; nil when there is none, and an empty (invalid) object once
    // no state is open.
    luabind::object Get() const
    {
        if (IsUsable())
            return m_value;
        if (ScriptHost::GetStateNumber() == 0)
            return luabind::object();
        lua_State* L = ScriptHost::GetInstance()->GetState();
        lua_pushnil(L);
        luabind::object nil(luabind::from_stack(L, -1));
        lua_pop(L, 1);
        return nil;
    }
    bool IsUsable() const { return m_value.is_valid() && IsCurrent(); }
    // Whether the state that was open at the last Set is still the open one.
    bool IsCurrent() const { return m_stateNumber != 0 && m_stateNumber == ScriptHost::GetStateNumber(); }

private:
    void Release()
    {
        // Letting go of a value touches its state: not once that is closed.
        if (!m_value.is_valid() || m_stateNumber == ScriptHost::GetStateNumber())
            m_value.~object();
        m_stateNumber = 0;
    }

    union {
        luabind::object m_value;
    };
    unsigned m_stateNumber;
};

namespace detail {

// Stack: the message handler, the object, the method name, the arguments.
// Looks the method up and calls it with the object first; every failure is
// a Lua error inside the protected call.
int InvokeMethod(lua_State* L);

// Pushes the handler, the function InvokeMethod, the object and the name.
// Returns the stack height before them.
int PrepareCall(lua_State* L, const luabind::object& object, const char* method);

// Runs the prepared call with nargs arguments and nresults results. False
// on a script error (already reported by the handler).
bool RunCall(lua_State* L, int base, int nargs, int nresults);

inline void PushArgument(lua_State* L, const luabind::object& value)
{
    if (value.is_valid())
        value.push(L);
    else
        lua_pushnil(L);
}

template <class T>
void PushArgument(lua_State* L, const T& value)
{
    luabind::object(L, value).push(L);
}

template <class T>
void PushArgument(lua_State* L, T* value)
{
    if (!value)
        lua_pushnil(L);
    else
        luabind::object(L, value).push(L);
}

inline void PushArgument(lua_State* L, std::nullptr_t) { lua_pushnil(L); }

inline void PushArgument(lua_State* L, const char* text) { lua_pushstring(L, text); }

bool IsObject(const luabind::object& object);

template <class... Args>
bool Call(const luabind::object& object, const char* method, int nresults, bool reportNil, const Args&... args)
{
    if (!reportNil && !IsObject(object))
        return false;
    lua_State* L = ScriptHost::GetInstance()->GetState();
    const int base = PrepareCall(L, object, method);
    int pushed = 0;
    try {
        (PushArgument(L, args), ...);
        pushed = sizeof...(Args);
    } catch (...) {
        lua_settop(L, base);
        throw;
    }
    if (!RunCall(L, base, pushed, nresults)) {
        lua_settop(L, base);
        return false;
    }
    return true;
}

}  // namespace detail

// object:method(args...); false when the object is nil (nothing reported)
// or the call failed (reported).
template <class... Args>
bool CallMethod(const luabind::object& object, const char* method, const Args&... args)
{
    const int top = lua_gettop(ScriptHost::GetInstance()->GetState());
    const bool done = detail::Call(object, method, 0, false, args...);
    lua_settop(ScriptHost::GetInstance()->GetState(), top);
    return done;
}

// The same for a call that must not be lost without a word: a nil object is
// reported as the script error that calling a method on nil is.
template <class... Args>
bool CallLevelMethod(const luabind::object& object, const char* method, const Args&... args)
{
    const int top = lua_gettop(ScriptHost::GetInstance()->GetState());
    const bool done = detail::Call(object, method, 0, true, args...);
    lua_settop(ScriptHost::GetInstance()->GetState(), top);
    return done;
}

// The same with one result converted to R; false, with the result
// untouched, when the call failed or the result is not an R.
template <class R, class... Args>
bool CallMethodFor(R& result, const luabind::object& object, const char* method, const Args&... args)
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    const int top = lua_gettop(L);
    bool done = detail::Call(object, method, 1, false, args...);
    if (done) {
        luabind::object value(luabind::from_stack(L, -1));
        boost::optional<R> converted = luabind::object_cast_nothrow<R>(value);
        done = bool(converted);
        if (done)
            result = *converted;
    }
    lua_settop(L, top);
    return done;
}

}  // namespace Game
