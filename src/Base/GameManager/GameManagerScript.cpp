// The game manager as the scripts see it: the script class "CGameManager"
// with the players and their settings, the players' list "vector_players",
// and the delayed script calls on a screen's timer or on the manager's global
// script timer ("Timer", "TimerDoString", "GTimerDoString", "GTimerPause",
// "GTimerContinue", "GTimerPaused", "GTimerClear").
#include "src/Base/GameManager/GameManager.h"

#include "Tessarin/Core/Timer/Timer.h"
#include "Tessarin/Saving/Player.h"
#include "Tessarin/Scene/ScreenEx.h"
#include "Tessarin/Script/BindingRegistry.h"
#include "Tessarin/Script/ScriptHost.h"

#include <luabind/luabind.hpp>

#include <cctype>
#include <stdexcept>
#include <string>

namespace {

// The first player whose name equals the given one when both are lowered
// with the C library's conversion, byte by byte.
Tessarin::SPlayer* GetPlayer(CGameManager& manager, const std::string& name)
{
    auto lowered = [](std::string text) {
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string wanted = lowered(name);
    for (Tessarin::SPlayer* player : manager.GetPlayers())
        if (player && lowered(player->name) == wanted)
            return player;
    return nullptr;
}

bool IsDebugTasksMode(const CGameManager&) { return false; }

CGameManager::PlayerList& GetPlayers(CGameManager& manager) { return manager.GetPlayers(); }

// An index outside the list is a script error, never a read beside it.
Tessarin::SPlayer* PlayerAt(const CGameManager::PlayerList& list, int index)
{
    if (index < 0 || size_t(index) >= list.size())
        throw std::out_of_range("vector_players index " + std::to_string(index) + " outside 0.." +
                                std::to_string(int(list.size()) - 1));
    return list[size_t(index)];
}

int PlayerCount(const CGameManager::PlayerList& list) { return int(list.size()); }

// The timer a delayed call goes on: the one given, else the current
// screen's; none when there is no current screen (the call is then dropped).
Tessarin::Timer* ChosenTimer(Tessarin::Timer* timer)
{
    if (timer)
        return timer;
    Tessarin::CScreenEx* screen = CGameManager::GetInstance()->GetCurrentScreen();
    return screen ? &screen->GetTimer() : nullptr;
}

const char kSource[] = ".\\src\\Base\\GameManager\\GameManager.cpp";

std::string ActionName(int line, const char* signature)
{
    return std::string(kSource) + "(" + std::to_string(line) + ") " + signature + ": ";
}

// The name and the text are copied into the action: a script that changes
// its own string later changes nothing here.
void DelayScriptFunctionCall(const std::string& name, float delay, Tessarin::Timer* timer)
{
    if (Tessarin::Timer* target = ChosenTimer(timer))
        target->Add([name] { ScriptHost::GetInstance()->CallFunction(name); }, delay,
                    ActionName(703, "void __cdecl DelayScriptFunctionCall(const std::string &,float,Tessarin::Timer *)"),
                    false, 0.0f, -1.0f, false);
}

void DelayScriptDoString(const std::string& text, float delay, Tessarin::Timer* timer)
{
    if (Tessarin::Timer* target = ChosenTimer(timer))
        target->Add([text] { ScriptHost::GetInstance()->RunString(text); }, delay,
                    ActionName(717, "void __cdecl DelayScriptDoString(const std::string &,float,Tessarin::Timer *)"),
                    false, 0.0f, -1.0f, false);
}

void DelayGlobalScriptDoString(const std::string& text, float delay)
{
    CGameManager::GetInstance()->GetGlobalTimer().Add(
        [text] { ScriptHost::GetInstance()->RunString(text); }, delay,
        ActionName(724, "void __cdecl DelayGlobalScriptDoString(const std::string &,float)"), false, 0.0f, -1.0f,
        false);
}

void GlobalTimerPause() { CGameManager::GetInstance()->GetGlobalTimer().SetPaused(true); }
void GlobalTimerContinue() { CGameManager::GetInstance()->GetGlobalTimer().SetPaused(false); }
bool GlobalTimerPaused() { return CGameManager::GetInstance()->GetGlobalTimer().IsPaused(); }
void GlobalTimerClear() { CGameManager::GetInstance()->GetGlobalTimer().Clear(); }

// Ownership: the manager, its list and the player records are the game
// manager's and reach scripts as plain references (records live as long as
// the manager); a "vector_players" a script constructs is its own. The
// timer a script passes is only used during the call. Binding "Timer" as a
// function after the timer's class replaces the class as the value of that
// global name; timers that screens give keep their class.
bool RegisterGameManagerScriptBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CGameManager::PlayerList>("vector_players")
            .def(luabind::constructor<>())
            .def("get", &PlayerAt)
            .def("size", &PlayerCount),
        luabind::class_<CGameManager, Tessarin::CScreenController>("CGameManager")
            .def("GetPlayer", &GetPlayer)
            .def("GetCurrPlayer", &CGameManager::GetCurrPlayer)
            .def("SetCurrPlayer", &CGameManager::SetCurrPlayer)
            .def("AddPlayer", &CGameManager::AddPlayer)
            .def("DeletePlayer", &CGameManager::DeletePlayer)
            .def("GetProfilesCount", &CGameManager::GetProfilesCount)
            .def("GetPlayers", &GetPlayers)
            .def("IsDebugTasksMode", &IsDebugTasksMode)
            .def("SavePlayers", &CGameManager::SavePlayers)
            .def("GetMusicVolume", &CGameManager::GetMusicVolume)
            .def("SetMusicVolume", &CGameManager::SetMusicVolume)
            .def("GetSoundVolume", &CGameManager::GetSoundVolume)
            .def("SetSoundVolume", &CGameManager::SetSoundVolume)
            .def("SetFullScreen", &CGameManager::SetFullScreen)
            .def("GetFullScreen", &CGameManager::GetFullScreen)
            .def("GetShowCustomCursor", &CGameManager::GetShowCustomCursor)
            .def("SetShowCustomCursor", &CGameManager::SetShowCustomCursor)
            .def_readwrite("last_players_load_result_", &CGameManager::last_players_load_result_),
        luabind::def("Timer", &DelayScriptFunctionCall),
        luabind::def("TimerDoString", &DelayScriptDoString),
        luabind::def("GTimerDoString", &DelayGlobalScriptDoString),
        luabind::def("GTimerPause", &GlobalTimerPause),
        luabind::def("GTimerContinue", &GlobalTimerContinue),
        luabind::def("GTimerPaused", &GlobalTimerPaused),
        luabind::def("GTimerClear", &GlobalTimerClear)
    ];
    return true;
}

const bool s_gameManagerScriptBindingsRegistered =
    RegisterBinding(BindingOrder::Game, &RegisterGameManagerScriptBindings);

}  // namespace
