#include "src/Screens/ScriptObject.h"

namespace Game {
namespace detail {

int InvokeMethod(lua_State* L)
{
    // object, name, arguments...
    const int count = lua_gettop(L);
    if (lua_isnil(L, 1))
        return luaL_error(L, "no script object for %s", lua_tostring(L, 2));
    lua_pushvalue(L, 2);
    lua_gettable(L, 1);   // object[name]: indexing nil raises here
    lua_insert(L, 1);     // function, object, name, arguments...
    lua_remove(L, 3);     // function, object, arguments...
    lua_call(L, count - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int PrepareCall(lua_State* L, const luabind::object& object, const char* method)
{
    const int base = lua_gettop(L);
    lua_pushcfunction(L, &ScriptHost::OnScriptError);
    lua_pushcfunction(L, &InvokeMethod);
    if (object.is_valid())
        object.push(L);
    else
        lua_pushnil(L);
    lua_pushstring(L, method);
    return base;
}

bool RunCall(lua_State* L, int base, int nargs, int nresults)
{
    // InvokeMethod's own arguments: the object, the name and nargs.
    const int status = lua_pcall(L, 2 + nargs, nresults, base + 1);
    if (status != 0)
        return false;
    // The results sit above the handler.
    lua_remove(L, base + 1);
    return true;
}

bool IsObject(const luabind::object& object)
{
    if (!object.is_valid())
        return false;
    const int type = luabind::type(object);
    return type == LUA_TTABLE || type == LUA_TUSERDATA;
}

}  // namespace detail
}  // namespace Game
