/*
 * Constructs auto-registered entities; each one hands itself to the live engine's entity manager
 * when such a manager exists.
 */
#include "Tessarin/Entities/AutoRegisterEntity.h"

#include "Tessarin/Entities/EntityManager.h"

namespace Tessarin {

CAutoRegisterEntity::CAutoRegisterEntity()
{
    if (EntityManager* manager = GetEntityManager())
        manager->AddEntity(this);
}

CAutoRegisterEntity* CreateAutoRegisterEntity()
{
    return new CAutoRegisterEntity();
}

}  // namespace Tessarin
