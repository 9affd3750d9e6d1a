#include "src/Base/GameManager/DelayedScriptCalls.h"

#include "src/Base/GameManager/GameManager.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Core/Timer/Timer.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Scene/ScreenEx.h"
#include "Tessarin/Script/ScriptHost.h"

#include <boost/function.hpp>

#include <memory>
#include <stdexcept>

namespace {

// The action names of the three scheduling functions, by the convention for
// timer actions.
const char* const kFunctionCallName =
    ".\\src\\Base\\GameManager\\GameManager.cpp(703) void __cdecl DelayScriptFunctionCall(const class "
    "std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> > &,float,class "
    "Tessarin::Timer *): ";
const char* const kDoStringName =
    ".\\src\\Base\\GameManager\\GameManager.cpp(717) void __cdecl DelayScriptDoString(const class "
    "std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> > &,float,class "
    "Tessarin::Timer *): ";
const char* const kGlobalDoStringName =
    ".\\src\\Base\\GameManager\\GameManager.cpp(724) void __cdecl DelayGlobalScriptDoString(const class "
    "std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> > &,float): ";

// The screen whose timer this is, when a screen owns it: the current screen
// for the default timer, else the screen among the entity manager's that
// holds it (a play field's timer has no screen).
Tessarin::CScreenEx* OwningScreen(Tessarin::Timer* timer)
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    EntityManager* manager = engine ? engine->GetEntityManager() : nullptr;
    if (!manager)
        return nullptr;
    for (const std::vector<EbrelFramework::CEntity*>* list : {&manager->GetEntities(), &manager->GetPending()}) {
        for (EbrelFramework::CEntity* entity : *list) {
            auto* screen = dynamic_cast<Tessarin::CScreenEx*>(entity);
            if (screen && &screen->GetTimer() == timer)
                return screen;
        }
    }
    return nullptr;
}

// Makes the call unless the screen that owns its timer went meanwhile:
// destroyed, or on its way out (fading out to be destroyed, which still
// updates the timer).
class ScreenBoundCall {
public:
    ScreenBoundCall(Tessarin::CScreenEx* screen, const boost::function<void()>& call)
        : m_screen(screen), m_life(screen ? screen->GetScriptLifeline() : nullptr), m_call(call)
    {
    }
    void operator()() const
    {
        if (m_life && (!m_life->alive || m_screen->IsDestroyed() || m_screen->IsDestroy()))
            return;
        m_call();
    }

private:
    Tessarin::CScreenEx* m_screen;
    std::shared_ptr<Tessarin::ScriptLifeline> m_life;
    boost::function<void()> m_call;
};

Tessarin::Timer& ScreenTimer(Tessarin::Timer* timer, Tessarin::CScreenEx** screen)
{
    if (timer) {
        *screen = OwningScreen(timer);
        return *timer;
    }
    CGameManager* manager = CGameManager::GetInstance();
    Tessarin::CScreenEx* current = manager ? manager->GetCurrentScreen() : nullptr;
    if (!current)
        throw std::runtime_error("no timer was given and no screen is current");
    *screen = current;
    return current->GetTimer();
}

void Schedule(Tessarin::Timer* timer, float delay, const char* name, const boost::function<void()>& call)
{
    Tessarin::CScreenEx* screen = nullptr;
    Tessarin::Timer& target = ScreenTimer(timer, &screen);
    target.Add(ScreenBoundCall(screen, call), delay, name, false, 0.0f, -1.0f, false);
}

}  // namespace

void DelayScriptFunctionCall(const std::string& function, float delay, Tessarin::Timer* timer)
{
    Schedule(timer, delay, kFunctionCallName, [function] { ScriptHost::GetInstance()->CallFunction(function); });
}

void DelayScriptDoString(const std::string& text, float delay, Tessarin::Timer* timer)
{
    Schedule(timer, delay, kDoStringName, [text] { ScriptHost::GetInstance()->RunString(text); });
}

void DelayGlobalScriptDoString(const std::string& text, float delay)
{
    CGameManager::GetInstance()->GetGlobalTimer().Add([text] { ScriptHost::GetInstance()->RunString(text); },
                                                      delay, kGlobalDoStringName, false, 0.0f, -1.0f, false);
}
