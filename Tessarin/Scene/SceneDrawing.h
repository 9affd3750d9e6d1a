// What the scene's drawing entities share: drawing an engine sprite where an
// entity stands on screen, faded by the entity's effective opacity, and
// handing a newly created entity to the entity manager for a script.
#pragma once

#include "Tessarin/Entities/Entity.h"
#include "engine2d/tarnSprite.h"

#include <cstdint>

namespace Tessarin {

// The colour with its alpha scaled by the opacity (0 to 1), truncated; the
// colour bits stay.
uint32_t FadeColor(uint32_t color, float opacity);

// Draws the sprite with all four corners in the colour faded by the entity's
// effective opacity (its own times its parents'), at the entity's screen
// position, turned by its screen angle and scaled by its screen scales.
// Afterwards the four corners hold restColor.
void DrawSpriteAtEntity(tarnSprite* sprite, const EbrelFramework::CEntity& entity, uint32_t color,
                        uint32_t restColor);

// EntityManager::AddEntity of the engine object's manager; false when there
// is none (the caller keeps the entity).
bool HandToEntityManager(EbrelFramework::CEntity* entity);

// Hands an entity that a script creation function made to the entity
// manager, which owns it from then on. Before start-up there is no manager:
// the script value that receives the entity owns it then, so it is not lost.
template <class T>
T* HandToEntityManagerForScript(T* entity)
{
    if (!HandToEntityManager(entity))
        entity->SetOwnership(CScriptTracked::Ownership::Script);
    return entity;
}

}  // namespace Tessarin
