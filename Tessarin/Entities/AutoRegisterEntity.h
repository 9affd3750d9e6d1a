// An entity that hands itself to the entity manager when it is constructed:
// the manager owns it from its construction on (when the engine has no entity
// manager yet, its creator does). Scripts make plain ones as nodes to attach
// other entities to; the game objects derive from it, and the game screens
// record in it the screen that adopted one.
#pragma once

#include "Tessarin/Entities/Entity.h"

namespace Tessarin {

class CAutoRegisterEntity : public EbrelFramework::CEntity {
public:
    CAutoRegisterEntity();

    // The game screen that adopted this entity (null: none); not owned. It
    // says who shows the entity, not who deletes it.
    EbrelFramework::CEntity* GetOwner() const { return m_owner; }
    void SetOwner(EbrelFramework::CEntity* owner) { m_owner = owner; }

protected:
    EbrelFramework::CEntity* m_owner = nullptr;
};

// A new auto-registered entity (script function "CreateAutoRegisterEntity").
CAutoRegisterEntity* CreateAutoRegisterEntity();

}  // namespace Tessarin
