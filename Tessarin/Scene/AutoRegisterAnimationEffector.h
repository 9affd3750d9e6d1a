// The keyed effector made for scripts: it hands itself to the entity manager
// when it is made (the manager owns it from then on; without an entity
// manager its creator does) and can attach itself to an entity found by its
// full dotted name.
#pragma once

#include "Tessarin/Scene/AnimationEffectorEx.h"

#include <string>

namespace Tessarin {

class CAutoRegisterAnimationEffector : public CAnimationEffectorEx {
public:
    CAutoRegisterAnimationEffector();

    using CEntity::AttachTo;
    // The first admitted entity whose full name (names from the root down,
    // joined by ".") is the name becomes the target. When there is none the
    // game log gets a warning and the effector stays where it was.
    void AttachTo(const std::string& name);
};

// A new auto-registered effector (script function "CreateAnimationEffector").
CAutoRegisterAnimationEffector* CreateAnimationEffector();

}  // namespace Tessarin
