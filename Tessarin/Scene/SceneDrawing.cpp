/*
 * Fades a colour's alpha by an opacity, draws a sprite at an entity's screen transform in that
 * faded colour and then restores a given colour, and hands entities to the engine's entity manager
 * when there is one.
 */
#include "Tessarin/Scene/SceneDrawing.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Entities/EntityManager.h"

namespace Tessarin {

uint32_t FadeColor(uint32_t color, float opacity)
{
    // Example: alpha 200 at opacity 0.5 gives 100. The negated test below also turns a NaN result
    // into 0.
    float scaled = static_cast<float>(color >> 24) * opacity;
    if (!(scaled > 0.0f))
        scaled = 0.0f;
    if (scaled > 255.0f)
        scaled = 255.0f;
    return (static_cast<uint32_t>(scaled) << 24) | (color & 0x00FFFFFF);
}

void DrawSpriteAtEntity(tarnSprite* sprite, const EbrelFramework::CEntity& entity, uint32_t color,
                        uint32_t restColor)
{
    if (!sprite)
        return;
    sprite->SetColor(FadeColor(color, entity.GetScrOpacity()), -1);
    sprite->RenderEx(entity.GetScrX(), entity.GetScrY(), entity.GetScrAngle(), entity.GetScrScaleX(),
                     entity.GetScrScaleY());
    sprite->SetColor(restColor, -1);
}

bool HandToEntityManager(EbrelFramework::CEntity* entity)
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    EntityManager* manager = engine ? engine->GetEntityManager() : nullptr;
    // False when there is no engine, no manager, or AddEntity refuses the entity.
    return manager && manager->AddEntity(entity);
}

}  // namespace Tessarin
