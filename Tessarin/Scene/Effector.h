// The base of the effectors: entities that change their parent entity (their
// target) in their per-frame update and are never drawn. An effector is
// attached as a child of the entity it animates, so pausing the target pauses
// the effector and destroying the target destroys it (DestroyEffectors finds
// effectors among an entity's children by this base).
#pragma once

#include "Tessarin/Entities/Entity.h"

namespace EbrelFramework {

class CEffector : public CEntity {
public:
    // Not visible, so never on the render list; active.
    CEffector();

    bool IsEffector() const override;

    // The entity this effector changes: its parent, null when detached.
    CEntity* GetTarget() const { return GetParent(); }
};

}  // namespace EbrelFramework
