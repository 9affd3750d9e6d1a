// The named scene object that game screens hold by name: an entity that
// shows one animation it owns, drawn with its screen position, angle, scale
// and opacity inside an optional clip rectangle, and that can drag a
// particle-system entity along. The game-object factory makes them; the game
// derives its objects from this class. An object hands itself to the entity
// manager when it is constructed.
#pragma once

#include "Tessarin/Entities/AutoRegisterEntity.h"
#include "Tessarin/Entities/RenderClipper.h"
#include "Tessarin/Scene/Animation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Tessarin {

class CGameObjectBase;
class CParticleSystemEntity;

// The screen that adopted a game object (its owner, CAutoRegisterEntity::
// GetOwner) implements this: the object tells it when it goes, so the screen
// keeps no pointer to a deleted object.
class CGameObjectOwner {
public:
    virtual void UnregisterGameObject(CGameObjectBase* object) = 0;

protected:
    ~CGameObjectOwner() = default;
};

class CGameObjectBase : public CAutoRegisterEntity, public CRenderClipper {
public:
    // Takes over the animation (it must not be null). The object is
    // transparent when the animation's colour is, and the animation plays
    // when it has a frame rate.
    CGameObjectBase(const std::string& name, CAnimation* animation, float x, float y, float z, float angle,
                    float scaleX, float scaleY);
    ~CGameObjectBase() override;

    // Advances the animation while the object is visible, and moves a
    // followed particle entity to a random texel of the frame.
    void Update(float dt) override;
    void Render() override;

    CAnimation& GetAnimation() { return *m_animation; }
    const CAnimation& GetAnimation() const { return *m_animation; }
    // The object keeps a copy of the animation in place of its own.
    void SetAnimation(const CAnimation& animation);

    // A new particle entity from the file drawing with that resource-script
    // sprite, started, in the object's parent at depth 0.001, handed to the
    // entity manager. With follow set it moves with the object each frame.
    // An entity added before stays in the scene, no longer followed.
    void AddParticleSystem(const std::string& file, const std::string& sprite, bool follow);
    bool HasParticleSystem() const;
    CParticleSystemEntity* GetParticleSystem() const;
    // Kills the particles and destroys the held particle entity.
    void ResetParticleSystem();

private:
    std::unique_ptr<CAnimation> m_animation;
    // Not owned: the entity manager owns every entity. Scripts may destroy
    // it, so its lifeline tells whether it still exists.
    CParticleSystemEntity* m_particles = nullptr;
    std::shared_ptr<ScriptLifeline> m_particlesLife;
    bool m_follow = false;
};

// Whether opaque texels (alpha above the threshold) of the two objects'
// current frames overlap on screen, flips, rotation and scale applied. Each
// texture is locked once for the call; false when one cannot be locked.
bool IsIntersect(const CGameObjectBase* a, const CGameObjectBase* b, uint32_t threshold);

}  // namespace Tessarin
