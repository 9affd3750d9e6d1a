// What the playthrough tests share: a folder to run the game in, and its
// state read through its scripts.
#pragma once

#include "Tessarin/Script/ScriptHost.h"

#include <filesystem>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace playthrough {

// A fresh folder named `name` under the temporary folder to run the game in,
// as it ships: the bundled "data" linked in and a copy of "app.ini".
inline std::filesystem::path MakeRunFolder(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_directory_symlink(fs::path(VEILMARK_SOURCE_DIR) / "data", folder / "data");
    fs::copy_file(fs::path(VEILMARK_SOURCE_DIR) / "app.ini", folder / "app.ini");
    return folder;
}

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
