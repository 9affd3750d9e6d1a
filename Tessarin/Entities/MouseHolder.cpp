/*
 * Makes the holder on the first GetInstance call and hands it to the entity manager; its
 * destructor clears the static pointer so the next call makes a fresh one. Each Update copies the
 * system mouse position into the holder. A move made by code or script goes out through
 * OnPositionChanged to the system cursor and the engine. m_moveCursor keeps Update's own read from
 * going back out.
 */
#include "Tessarin/Entities/MouseHolder.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"

namespace Tessarin {

CMouseHolder::CMouseHolder()
{
    m_visible = false;
    UpdateActive();
}

CMouseHolder::~CMouseHolder()
{
    if (s_instance == this)
        s_instance = nullptr;
}

CMouseHolder* CMouseHolder::GetInstance()
{
    if (s_instance)
        return s_instance;
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    EntityManager* manager = engine ? engine->GetEntityManager() : nullptr;
    if (!manager) {
        GameLog::GetInstance()->Error("The mouse holder needs the entity manager; there is none yet.");
        return nullptr;
    }
    CMouseHolder* holder = new CMouseHolder();
    s_instance = holder;
    manager->AddEntity(holder);
    return holder;
}

void CMouseHolder::Update(float)
{
    // With the flag off, the OnPositionChanged call below returns at once, so the position just
    // read from the mouse is not written back.
    m_moveCursor = false;
    if (m_engine && m_engine->GetTarn())
        m_engine->GetTarn()->Input_GetMousePos(&m_x, &m_y);
    OnPositionChanged();
    m_moveCursor = true;
}

// Not passed on: the children's screen positions follow from the holder's.
void CMouseHolder::OnPositionChanged()
{
    // Only the engine that is the current instance is told.
    if (!m_moveCursor || !m_engine || m_engine != EbrelFramework::CEngine::GetInstance())
        return;
    TARN_Impl* tarn = m_engine->GetTarn();
    // The system cursor moves only while the window is active; the engine's mouse position is set
    // either way.
    if (tarn && tarn->System_IsActive())
        tarn->Input_SetMousePos(m_x, m_y);
    m_engine->SetMousePos(m_x, m_y);
}

}  // namespace Tessarin

namespace {

using Tessarin::CMouseHolder;

// The holder belongs to the entity manager; scripts hold it borrowed (see
// the entity binding). No constructor and no methods of its own.
bool RegisterMouseHolderBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CMouseHolder, EbrelFramework::CEntity>("CMouseHolder")
    ];
    return true;
}

// Initialised at static-initialisation time, which hands the registration function to
// RegisterBinding.
const bool s_mouseHolderBindingsRegistered =
    RegisterBinding(BindingOrder::MouseHolder, &RegisterMouseHolderBindings);

}  // namespace
