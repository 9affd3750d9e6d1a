// The program as it is linked (this test program is linked the same way):
// every script registrar of the source tree is part of it, so every script
// class and function bound so far exists in Lua. A registrar whose file
// nothing else refers to would otherwise be left out of the program by the
// linker, and its script names would silently be missing.
//
// This test is a program of its own (its own folder): it must look at the
// registry before anything in the process has used the script host, and the
// other tests of the game start and stop the engine, script host included.
#include "Tessarin/Script/BindingRegistry.h"
#include "Tessarin/Script/ScriptHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// The registrars written in the program's sources: file-scope constants
// initialised by RegisterBinding.
size_t RegistrarsInTheSources() {
    size_t count = 0;
    for (const char* layer : {"engine2d", "Tessarin", "src"}) {
        const fs::path root = fs::path(VEILMARK_SOURCE_DIR) / layer;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".cpp") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // "= RegisterBinding(": the value of a constant, not a call in a body.
            for (size_t at = text.find("RegisterBinding("); at != std::string::npos;
                 at = text.find("RegisterBinding(", at + 1)) {
                const size_t before = text.find_last_not_of(" \t\r\n", at - 1);
                if (before != std::string::npos && text[before] == '=') ++count;
            }
        }
    }
    return count;
}

bool IsGlobal(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return present;
}

}  // namespace

TEST(Program, EveryRegistrarIsLinkedAndEveryScriptNameBound) {
    // Nothing has used the script host yet: every registrar's function waits.
    const size_t expected = RegistrarsInTheSources();
    ASSERT_GT(expected, 0u);
    EXPECT_EQ(expected, BindingRegistry::GetInstance()->GetPendingCount());

    lua_State* L = ScriptHost::GetInstance()->GetState();
    for (const char* name : {"Timer", "CRenderClipper", "CEntity", "CAutoRegisterEntity", "CreateAutoRegisterEntity",
                             "CMouseHolder", "SPlayer", "CGameStateRecord", "CGameState", "DEFAULT_TAG_NAME",
                             "vector_string", "CResourcePreloadManager"})
        EXPECT_TRUE(IsGlobal(L, name)) << name;
}
