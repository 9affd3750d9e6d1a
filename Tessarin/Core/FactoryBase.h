// The interface through which the scene classes create game objects; the game
// supplies the implementation and installs it in the application.
#pragma once

#include <string>

namespace Tessarin {

class CAnimation;
class CGameObjectBase;

class CFactoryBase {
public:
    virtual ~CFactoryBase() {}
    // A new game object, which the caller owns. The angle is in radians.
    virtual CGameObjectBase* Create(const std::string& name, const CAnimation& animation, float x, float y,
                                    float z, float angle, float scaleX, float scaleY) = 0;
};

}  // namespace Tessarin
