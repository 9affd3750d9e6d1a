// Faded drawing of a sprite or animation: for the one draw, every vertex
// takes the first vertex's colour with its alpha scaled by the opacity;
// afterwards every vertex has the first vertex's colour again.
#pragma once

#include "Tessarin/Scene/SceneDrawing.h"
#include "engine2d/tarnSprite.h"

namespace Tessarin {

template <class Draw>
void DrawFaded(tarnSprite& sprite, float opacity, const Draw& draw)
{
    const uint32_t color = sprite.GetColor(0);
    sprite.SetColor(FadeColor(color, opacity), -1);
    draw();
    sprite.SetColor(color, -1);
}

}  // namespace Tessarin
