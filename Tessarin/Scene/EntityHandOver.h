// How the scene classes' "Create…" functions give their new entities away.
#pragma once

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Entities/Entity.h"
#include "Tessarin/Entities/EntityManager.h"

namespace Tessarin {

// Hands a new entity to the running engine's entity manager, which owns it
// from then on. Without an entity manager (before start-up) the caller keeps
// it.
template <class T>
T* HandToEntityManager(T* entity)
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    if (EntityManager* manager = engine ? engine->GetEntityManager() : nullptr)
        manager->AddEntity(entity);
    return entity;
}

// For the script forms of the "Create…" functions: an entity that no entity
// manager took belongs to the script values that refer to it, so it is
// neither lost nor owned twice.
template <class T>
T* HandToEntityManagerFromScript(T* entity)
{
    HandToEntityManager(entity);
    if (entity->GetOwnership() == CScriptTracked::Ownership::Program)
        entity->SetOwnership(CScriptTracked::Ownership::Script);
    return entity;
}

}  // namespace Tessarin
