// An entity that owns a particle emitter and places it in the scene: the
// entity manager updates and draws it like any entity, the emitter sits at
// the entity's screen position, and the emission can follow the entity's
// angle and opacity. The emitter starts at the entity's first update unless
// SetGeneration has decided before.
#pragma once

#include "Tessarin/Entities/Entity.h"
#include "engine2d/tarnParticleSystem.h"

#include <memory>
#include <string>

namespace Tessarin {

class CParticleSystemEntity : public EbrelFramework::CEntity {
public:
    CParticleSystemEntity() = default;
    ~CParticleSystemEntity() override;

    // First update: starts the emitter and nothing else. Later ones advance
    // it while the entity is visible.
    void Update(float dt) override;
    // Moves the emitter to the screen position and draws the live particles.
    void Render() override;

    // Replaces the emitter by a new, stopped one described by the particle
    // file and drawing with the sprite (none: the particles are not drawn).
    virtual void SetParticleSystem(const std::string& file, tarnSprite* sprite);

    tarnParticleSystem* GetParticleSystem() const { return m_system; }
    // The lifeline of script values of the emitter: cut when the entity
    // replaces or deletes it.
    const std::shared_ptr<ScriptLifeline>& GetParticleSystemLifeline() { return m_systemLife.Get(); }
    // Starts (true) or stops (false, the live particles run out) the
    // emission; either way the first update no longer starts it.
    void SetGeneration(bool generate);
    // Whether the entity's screen angle turns the emission direction, and
    // whether its screen opacity fades the particles.
    void AffectedByEntityAngle(bool affected) { m_followsAngle = affected; }
    void AffectedByOpacity(bool affected) { m_followsOpacity = affected; }
    bool IsStarted() const { return m_started; }

private:
    tarnParticleSystem* m_system = nullptr;
    ScriptLifelineSlot m_systemLife{"particle system"};
    bool m_started = false;
    bool m_followsAngle = false;
    bool m_followsOpacity = false;
};

// A new entity with the emitter of that particle file drawing with the
// resource-script sprite of that name, handed to the entity manager (script
// function "CreateParticleSystemEntity").
CParticleSystemEntity* CreateParticleSystemEntity(const std::string& file, const std::string& sprite);

// The resource-script sprite of that name; null when none is declared or
// there is no resource-script manager.
tarnSprite* FindResourceSprite(const std::string& name);

}  // namespace Tessarin
