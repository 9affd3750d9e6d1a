// The script classes of the saving code, driven from Lua.
#include <gtest/gtest.h>

#include <filesystem>

#include "Tessarin/Saving/GameState.h"
#include "Tessarin/Saving/Player.h"
#include "Tessarin/Script/ScriptHost.h"
#include "tests/Tessarin/Saving/SavingTestSupport.h"

using Tessarin::CGameState;
using Tessarin::SPlayer;
using savingtest::ReadFile;
using savingtest::TempFolder;
using savingtest::WriteFile;

namespace {

// Every test shares the one ScriptHost, so Lua globals set here stay until a later test overwrites
// them.
void RunLua(const std::string& code) { ScriptHost::GetInstance()->RunString(code); }

luabind::object Global(const char* name) {
    return luabind::globals(ScriptHost::GetInstance()->GetState())[name];
}

template <class T>
T Get(const char* name) {
    return luabind::object_cast<T>(Global(name));
}

// Hands a path to Lua as a global string, since the scripts below read path and other_path.
void SetText(const char* name, const std::string& value) {
    luabind::globals(ScriptHost::GetInstance()->GetState())[name] = value;
}

}  // namespace

// The script checks that GetState returns the stored record itself, so AddValue through it changes
// the state: a becomes 1, 3 and then 3 once 1 is removed. It also checks that Save(path) leaves
// GetPath empty, and that a record taken out before Clear() still reads 3. A missing state and an
// index past a record's end must both raise Lua errors, which pcall catches.
TEST(SavingScript, GameStateOperations) {
    TempFolder folder;
    SetText("path", folder / "s.xml");
    RunLua("local s = CGameState('')\n"
        "s:AddState('a', '1')\n"
        "s:AddState('a', '2', 'T')\n"
        "s:SetState('b', 'x')\n"
        "s:SetState('b', 'y', DEFAULT_TAG_NAME)\n"
        "s:GetState('a'):AddValue('3')\n"  // the stored record itself
        "r_size = s:GetState('a'):GetSize()\n"
        "r_value = s:GetState('a'):Get(1)\n"
        "r_b = s:GetState('b', 'Default'):Get(0)\n"
        "r_has = s:HasState('a', 'T') and s:HasState('a') and not s:HasState('a', 'U')\n"
        "s:RemoveStateValue('a', '1')\n"
        "s:RemoveStateValue('a', '2', 'T')\n"
        "r_removed = not s:HasState('a', 'T') and s:HasState('a')\n"
        "s:RemoveState('b')\n"
        "s:Save(path)\n"
        "r_path = s:GetPath()\n"
        "local kept = s:GetState('a')\n"
        "s:Clear()\n"
        "r_kept = kept:Get(0)\n"  // a record taken out of the state stays usable
        "r_cleared = not s:HasState('a')\n"
        "r_loaded = s:Load(path) and s:GetState('a'):Get(0)\n"
        "s:Clear('Default')\n"
        "r_missing = not pcall(function() return s:GetState('a') end)\n"
        "r_index = not pcall(function() return kept:Get(5) end)\n"
        "local rec = CGameStateRecord()\n"
        "rec:AddValue('v')\n"
        "r_record = rec:HasValue('v') and rec:GetSize() == 1 and rec:Get(0) == 'v'\n"
        "r_default = DEFAULT_TAG_NAME\n");
    EXPECT_EQ(2, Get<int>("r_size"));
    EXPECT_EQ("3", Get<std::string>("r_value"));
    EXPECT_EQ("y", Get<std::string>("r_b"));
    EXPECT_TRUE(Get<bool>("r_has"));
    EXPECT_TRUE(Get<bool>("r_removed"));
    EXPECT_EQ("", Get<std::string>("r_path")) << "Save with a path moved the state";
    EXPECT_EQ("3", Get<std::string>("r_kept"));
    EXPECT_TRUE(Get<bool>("r_cleared"));
    EXPECT_EQ("3", Get<std::string>("r_loaded"));
    EXPECT_TRUE(Get<bool>("r_missing")) << "a missing state must be a script error";
    EXPECT_TRUE(Get<bool>("r_index")) << "an index past the end must be a script error";
    EXPECT_TRUE(Get<bool>("r_record"));
    EXPECT_EQ("Default", Get<std::string>("r_default"));
}

// The first state goes out of scope at the end of its do block, and the forced collection makes it
// write level 5 to its path. The second state has an empty path.
TEST(SavingScript, ScriptStateSavesWhenCollectedButNeverToAnEmptyPath) {
    TempFolder folder;
    SetText("path", folder / "script_state.xml");
    RunLua("do local s = CGameState(path) s:AddState('level', '5') end\n"
        "do local s = CGameState('') s:AddState('level', '6') end\n"
        "collectgarbage('collect')\n");
    CGameState back(folder / "script_state.xml", false);
    ASSERT_TRUE(back.HasState("level"));
    EXPECT_EQ("5", back.GetState("level").Get(0));
}

// player.gameState reads the player's own state, so a change made through gs reaches player.
// Assigning name raises an error. Assigning the property copies the other state's tags but keeps
// the player's path. The file holds a Checksum element, and no script action may rewrite it.
TEST(SavingScript, PlayerStateIsTheRecordsOwnAndItsFileIsLeftAlone) {
    TempFolder folder;
    const std::string path = folder / "data/Cy_state.xml";
    WriteFile(path, "<GameState><Data><Tags><Tag Name=\"Default\"><State Name=\"old\" Value=\"1\"/>"
                    "</Tag></Tags></Data><Checksum Value=\"7\"/></GameState>");
    const std::string before = ReadFile(path);
    SPlayer player("Cy", path);
    ScriptHost::GetInstance()->SetGlobal("player", &player);
    SetText("other_path", folder / "other.xml");
    RunLua("r_name = player.name\n"
        "r_readonly = not pcall(function() player.name = 'x' end)\n"
        "local gs = player.gameState\n"
        "gs:AddState('found', 'key')\n"
        "r_through = player.gameState:HasState('found')\n");
    EXPECT_EQ("Cy", Get<std::string>("r_name"));
    EXPECT_TRUE(Get<bool>("r_readonly"));
    EXPECT_TRUE(Get<bool>("r_through"));
    EXPECT_TRUE(player.gameState.HasState("found"));
    EXPECT_TRUE(player.gameState.HasState("old"));

    // Writing the property copies the states; the player keeps its own file.
    RunLua("local other = CGameState(other_path)\n"
        "other:AddState('x', '1')\n"
        "player.gameState = other\n"
        "other = nil\n"
        "collectgarbage('collect')\n");
    EXPECT_TRUE(player.gameState.HasState("x"));
    EXPECT_FALSE(player.gameState.HasState("found"));
    EXPECT_EQ(path, player.gameState.GetPath());

    // Clearing the global and collecting ends every script reference to the player before the file
    // is compared.
    ScriptHost::GetInstance()->SetGlobal<SPlayer>("player", nullptr);
    RunLua("collectgarbage('collect')");
    EXPECT_EQ(before, ReadFile(path)) << "something other than the game's save wrote the player's file";
}
