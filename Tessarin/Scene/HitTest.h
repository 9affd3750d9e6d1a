// Pixel-exact hit tests: a point hits a sprite or an animation only where the
// texel under it has a non-zero alpha, whatever the owner's rotation, scale
// and the sprite's flips. Each test locks and reads one texel, and only after
// the point has passed the rectangle checks. Also the line count of a text.
#pragma once

#include "Tessarin/Entities/Entity.h"
#include "engine2d/tarnSprite.h"
#include "engine2d/tarnVector.h"

#include <string>

namespace Tessarin {

// The screen point in the sprite's own drawn frame, as the entity draws it:
// (0, 0) is the top-left corner of the drawn rectangle. The entity's screen
// scales must not be 0.
tarnVector ScreenPointToEntityLocal(const EbrelFramework::CEntity& entity, const tarnSprite& sprite,
                                    const tarnVector& point);

// Whether the texel at the point (texture pixels, wrapped into the image)
// has a non-zero alpha; false when the texture cannot be locked.
bool IsTexelOpaque(const tarnSprite& sprite, const tarnVector& texel);

// A point relative to the sprite's hot spot, unrotated and unscaled: true
// when it lies inside the sprite's rectangle (left and top edges included)
// on a texel with non-zero alpha.
bool HitTestSpritePixel(const tarnSprite& sprite, float x, float y);

// Whether the screen point lies on a texel with non-zero alpha of the
// animation's current frame as the entity draws it.
bool HitTestAnimationPixel(const EbrelFramework::CEntity& entity, const tarnSprite& animation,
                           const tarnVector& point);

// 1 plus the number of line feeds.
int CountTextLines(const std::string& text);

// Where the sprite's drawn frame lies in its texture: the frame's top-left
// texel, its size, and whether it is drawn mirrored. Coordinates and sizes
// that are no number or beyond any texture are held within 65536 texels.
struct FrameTexels {
    explicit FrameTexels(const tarnSprite& sprite);
    // The texture column and row that a point of the drawn frame shows
    // (0 <= x < width, 0 <= y < height), the flips applied.
    int Column(float x) const;
    int Row(float y) const;

    HTEXTURE texture;
    float left, top;  // texture pixels
    float width, height;
    bool flipX, flipY;
};

}  // namespace Tessarin
