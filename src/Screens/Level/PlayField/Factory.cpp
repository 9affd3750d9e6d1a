/*
 * Makes the game's objects: each request becomes a CGameObject built on its own copy of the given
 * animation, with position, angle and scale passed through unchanged.
 */
#include "src/Screens/Level/PlayField/Factory.h"

#include "src/Screens/Level/PlayField/GameObject.h"

namespace Tessarin {

CFactory::~CFactory() = default;

CGameObjectBase* CFactory::Create(const std::string& name, const CAnimation& animation, float x, float y, float z,
                                  float angle, float scaleX, float scaleY)
{
    return new CGameObject(name, new CAnimation(animation), x, y, z, angle, scaleX, scaleY);
}

}  // namespace Tessarin
