// The game's scene object: a hidden object, a tool or a zone of a level. It
// is a game-object base as it stands (the animation, the drawing, the
// particle trail); the game's object factory makes every one of them, and
// each hands itself to the entity manager when it is constructed.
#pragma once

#include "Tessarin/Scene/GameObjectBase.h"

#include <string>

class CGameObject : public Tessarin::CGameObjectBase {
public:
    // Takes over the animation; the angle is in radians.
    CGameObject(const std::string& name, Tessarin::CAnimation* animation, float x, float y, float z, float angle,
                float scaleX, float scaleY);
    ~CGameObject() override;

    void Update(float dt) override;
    void Render() override;
};
