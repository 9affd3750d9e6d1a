#include "Tessarin/Scene/ScreenController.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Script/BindingRegistry.h"
#include "Tessarin/Script/ScriptHost.h"

#include <algorithm>

namespace Tessarin {

namespace {

EntityManager* Entities()
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    return engine ? engine->GetEntityManager() : nullptr;
}

}  // namespace

CScreenController::~CScreenController()
{
    CScreenController::ReleaseScreens();
}

void CScreenController::SetCurrentScreen(CScreenEx* screen)
{
    if (screen == m_current)
        return;
    EntityManager* entities = Entities();
    if (m_current && entities)
        entities->RemoveScreen(m_current);
    m_current = screen;
    if (!screen)
        return;
    if (m_history.empty() || m_history.back() != screen)
        m_history.push_back(screen);
    screen->SetDelegate(this);
    if (entities)
        entities->PushScreen(screen);
}

void CScreenController::ScreenDidFinish(CScreenEx* screen)
{
    ScriptHost* host = ScriptHost::GetInstance();
    if (!ScriptHost::IsOpen()) {
        // Closed scripts: the call is reported, not run.
        host->CallFunctionWithArgument("ScreenDidFinish", screen);
        return;
    }
    lua_State* L = host->GetState();
    luabind::object function = luabind::globals(L)["ScreenDidFinish"];
    // Undefined (nil) or switched off (false): nothing to tell.
    const int type = luabind::type(function);
    if (type == LUA_TNIL || (type == LUA_TBOOLEAN && !luabind::object_cast<bool>(function)))
        return;
    host->CallFunctionWithArgument("ScreenDidFinish", screen);
}

void CScreenController::ScreenDidDestroy(CScreenEx* screen)
{
    m_history.erase(std::remove(m_history.begin(), m_history.end(), screen), m_history.end());
    if (screen != m_current)
        return;
    if (m_history.empty()) {
        // The destroyed screen leaves the stack with its deletion.
        m_current = nullptr;
        return;
    }
    // Not appended again: it is the history's last entry already.
    SetCurrentScreen(m_history.back());
}

void CScreenController::ReleaseScreens()
{
    for (CScreenEx* screen : m_history)
        if (screen->GetDelegate() == this)
            screen->SetDelegate(nullptr);
    // Released screens no longer report their destruction: keeping them
    // would leave pointers that may dangle.
    m_history.clear();
    m_current = nullptr;
}

}  // namespace Tessarin

namespace {

using Tessarin::CScreenController;

// The controller is the game manager's: scripts reach it through a pointer
// they never own, and it has no script constructor. The current screen is
// given borrowed (an entity the entity manager owns). The class's script
// name is the one the game's scripts use.
bool RegisterScreenControllerBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CScreenController>("ScreentController")
            .def("SetCurrentScreen", &CScreenController::SetCurrentScreen)
            .def("GetCurrentScreen", &CScreenController::GetCurrentScreen)
    ];
    return true;
}

const bool s_screenControllerBindingsRegistered =
    RegisterBinding(BindingOrder::ScreenController, &RegisterScreenControllerBindings);

}  // namespace
