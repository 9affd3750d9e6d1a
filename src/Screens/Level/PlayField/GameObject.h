// The game's scene object: a hidden object, a tool or a zone of a level. It
// is a game-object base as it stands (the animation, the drawing, the
// particle trail); the game's object factory makes every one of them, and
// each hands itself to the entity manager when it is constructed.
#pragma once

#include "Tessarin/Scene/GameObjectBase.h"
#include "engine2d/tarnVector.h"

#include <set>
#include <string>

class CGameObject : public Tessarin::CGameObjectBase {
public:
    // Takes over the animation; the angle is in radians.
    CGameObject(const std::string& name, Tessarin::CAnimation* animation, float x, float y, float z, float angle,
                float scaleX, float scaleY);
    ~CGameObject() override;

    void Update(float dt) override;
    void Render() override;

    // Whether a click at the screen point takes this object: it is shown,
    // not wholly transparent, not named among the ignored, and its picture
    // is not transparent there; an object without a picture (its file
    // failed to load) takes a click anywhere on its frame's rectangle.
    bool TakesClickAt(const tarnVector& point, const std::set<std::string>& ignored) const;
};

// The game object with the highest screen z among those of the list that a
// click at the point takes (the first of equals); null when none does.
template <class Objects>
CGameObject* TopmostObjectTakingClick(const Objects& objects, const tarnVector& point,
                                      const std::set<std::string>& ignored)
{
    CGameObject* best = nullptr;
    for (auto* candidate : objects) {
        CGameObject* object = dynamic_cast<CGameObject*>(candidate);
        if (object && object->TakesClickAt(point, ignored) && (!best || object->GetScrZ() > best->GetScrZ()))
            best = object;
    }
    return best;
}
