// The game's object factory: the application installs one, and screens and
// the play field make every game object through it.
#pragma once

#include "Tessarin/Core/FactoryBase.h"

namespace Tessarin {

class CFactory : public CFactoryBase {
public:
    ~CFactory() override;
    // A new CGameObject showing a copy of the animation; it has already
    // handed itself to the entity manager, which owns it. Never null.
    CGameObjectBase* Create(const std::string& name, const CAnimation& animation, float x, float y, float z,
                            float angle, float scaleX, float scaleY) override;
};

}  // namespace Tessarin
