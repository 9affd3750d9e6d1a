// The playthrough tests read the game's state through its scripts.
#pragma once

#include "Tessarin/Script/ScriptHost.h"

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace playthrough {

// A Lua expression's value as text: "nil" for nil, "true" or "false", a
// number or string as it prints, "?" for any other value, and "error: ..."
// when the expression fails.
inline std::string LuaValue(const std::string& expression)
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    const int top = lua_gettop(L);
    std::string result;
    if (luaL_loadstring(L, ("return " + expression).c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        result = std::string("error: ") + lua_tostring(L, -1);
    else if (lua_isnil(L, -1))
        result = "nil";
    else if (lua_isboolean(L, -1))
        result = lua_toboolean(L, -1) ? "true" : "false";
    else if (const char* text = lua_tostring(L, -1))
        result = text;
    else
        result = "?";
    lua_settop(L, top);
    return result;
}

}  // namespace playthrough
