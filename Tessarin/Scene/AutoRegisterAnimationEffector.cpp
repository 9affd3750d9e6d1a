#include "Tessarin/Scene/AutoRegisterAnimationEffector.h"

#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"

namespace Tessarin {

CAutoRegisterAnimationEffector::CAutoRegisterAnimationEffector()
{
    if (EntityManager* manager = GetEntityManager())
        manager->AddEntity(this);
}

void CAutoRegisterAnimationEffector::AttachTo(const std::string& name)
{
    EntityManager* manager = GetEntityManager();
    EbrelFramework::CEntity* target = manager ? manager->FindEntity(name) : nullptr;
    if (!target)
        GameLog::GetInstance()->Warning("Attaching to a NULL object");
    CEntity::AttachTo(target);
}

CAutoRegisterAnimationEffector* CreateAnimationEffector()
{
    return new CAutoRegisterAnimationEffector();
}

}  // namespace Tessarin

// --- script classes ---------------------------------------------------------------

namespace {

using EbrelFramework::CEntity;
using Tessarin::CAutoRegisterAnimationEffector;

// Without an entity manager (before start-up) nobody else takes the new
// effector: its script value owns it then, so it is not lost.
CAutoRegisterAnimationEffector* ScriptCreateAnimationEffector()
{
    CAutoRegisterAnimationEffector* effector = Tessarin::CreateAnimationEffector();
    if (effector->GetOwnership() == Tessarin::CScriptTracked::Ownership::Program)
        effector->SetOwnership(Tessarin::CScriptTracked::Ownership::Script);
    return effector;
}

// Ownership: an "AutoRegAnimationEffector" belongs to the entity manager from
// its construction on, whether "CreateAnimationEffector" or the script
// constructor made it. The constructor is bound with the ScriptRef held type
// (Tessarin/Script/ScriptTracked.h), which sees that the manager already owns
// the new object, so the script value only borrows it: collecting the value
// deletes nothing, and using it after the manager deleted the effector is a
// script error. Only without an entity manager does the script value own it.
bool RegisterAutoRegAnimationEffectorBindings()
{
    typedef void (CAutoRegisterAnimationEffector::*AttachToEntity)(CEntity*);
    typedef void (CAutoRegisterAnimationEffector::*AttachToName)(const std::string&);
    typedef void (CAutoRegisterAnimationEffector::*DetachMethod)();
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CAutoRegisterAnimationEffector, Tessarin::CAnimationEffectorEx,
                        Tessarin::ScriptRef<CAutoRegisterAnimationEffector>>("AutoRegAnimationEffector")
            .def(luabind::constructor<>())
            .def("AttachTo", static_cast<AttachToEntity>(&CAutoRegisterAnimationEffector::AttachTo))
            .def("AttachTo", static_cast<AttachToName>(&CAutoRegisterAnimationEffector::AttachTo))
            .def("Detach", static_cast<DetachMethod>(&CEntity::Detach)),
        luabind::def("CreateAnimationEffector", &ScriptCreateAnimationEffector)
    ];
    return true;
}

const bool s_autoRegAnimationEffectorBindingsRegistered =
    RegisterBinding(BindingOrder::AutoRegAnimationEffector, &RegisterAutoRegAnimationEffectorBindings);

}  // namespace
