#include "Tessarin/Scene/HitTest.h"

#include "Tessarin/Resources/EngineRef.h"

#include <algorithm>
#include <cmath>

namespace Tessarin {

namespace {

// The largest frame coordinate or size, in texels, that frame arithmetic
// takes: far beyond any texture.
const float kMaxFrameTexels = 65536.0f;

// A frame value a script may have made no number or a number beyond any
// texture, held inside the range: a whole number of texels is taken from
// it, and converting such a value to an integer is undefined.
float FrameValue(float v)
{
    return std::isnan(v) ? 0.0f : std::fmax(-kMaxFrameTexels, std::fmin(kMaxFrameTexels, v));
}

}  // namespace

FrameTexels::FrameTexels(const tarnSprite& sprite)
{
    const tarnQuad& quad = sprite.GetQuad();
    texture = sprite.GetTexture();
    // The quad's first corner is the frame's top-left texel only while the
    // sprite is not flipped; the smallest coordinates are, either way.
    float u = quad.v[0].tx, v = quad.v[0].ty;
    for (const tarnVertex& corner : quad.v) {
        u = std::min(u, corner.tx);
        v = std::min(v, corner.ty);
    }
    left = FrameValue(u * sprite.GetTexWidth());
    top = FrameValue(v * sprite.GetTexHeight());
    width = FrameValue(sprite.GetWidth());
    height = FrameValue(sprite.GetHeight());
    bool hotSpot = false;
    sprite.GetFlip(&flipX, &flipY, &hotSpot);
}

int FrameTexels::Column(float x) const
{
    const int column = static_cast<int>(std::floor(FrameValue(x)));
    return flipX ? static_cast<int>(width) - 1 - column : column;
}

int FrameTexels::Row(float y) const
{
    const int row = static_cast<int>(std::floor(FrameValue(y)));
    return flipY ? static_cast<int>(height) - 1 - row : row;
}

tarnVector ScreenPointToEntityLocal(const EbrelFramework::CEntity& entity, const tarnSprite& sprite,
                                    const tarnVector& point)
{
    tarnVector d(point.x - entity.GetScrX(), point.y - entity.GetScrY());
    d.Rotate(-entity.GetScrAngle());
    d.x /= entity.GetScrScaleX();
    d.y /= entity.GetScrScaleY();
    return tarnVector(d.x + sprite.hotX, d.y + sprite.hotY);
}

namespace {

// The alpha of one texel of the texture; false when it cannot be locked.
bool TexelAlpha(HTEXTURE texture, int x, int y, uint32_t* alpha)
{
    CEngineRef tarn;
    if (!tarn || !texture)
        return false;
    const uint32_t* texel = tarn->Texture_Lock(texture, true, x, y, 1, 1);
    if (!texel)
        return false;
    *alpha = *texel >> 24;
    tarn->Texture_Unlock(texture);
    return true;
}

int ImageWidth(HTEXTURE texture)
{
    CEngineRef tarn;
    return tarn && texture ? tarn->Texture_GetWidth(texture, true) : 0;
}

int ImageHeight(HTEXTURE texture)
{
    CEngineRef tarn;
    return tarn && texture ? tarn->Texture_GetHeight(texture, true) : 0;
}

}  // namespace

bool IsTexelOpaque(const tarnSprite& sprite, const tarnVector& texel)
{
    const int w = ImageWidth(sprite.GetTexture());
    const int h = ImageHeight(sprite.GetTexture());
    if (w <= 0 || h <= 0 || !std::isfinite(texel.x) || !std::isfinite(texel.y))
        return false;
    // Coordinates beyond the image wrap to its start.
    const int x = static_cast<int>(std::fmod(std::trunc(texel.x), static_cast<float>(w)));
    const int y = static_cast<int>(std::fmod(std::trunc(texel.y), static_cast<float>(h)));
    uint32_t alpha = 0;
    return x >= 0 && y >= 0 && TexelAlpha(sprite.GetTexture(), x, y, &alpha) && alpha != 0;
}

bool HitTestSpritePixel(const tarnSprite& sprite, float x, float y)
{
    const float px = x + sprite.hotX;
    const float py = y + sprite.hotY;
    if (!(px >= 0.0f && px < sprite.GetWidth() && py >= 0.0f && py < sprite.GetHeight()))
        return false;
    const FrameTexels frame(sprite);
    const float tx = std::trunc(frame.left) + frame.Column(px);
    const float ty = std::trunc(frame.top) + frame.Row(py);
    uint32_t alpha = 0;
    return TexelAlpha(sprite.GetTexture(), static_cast<int>(tx), static_cast<int>(ty), &alpha) && alpha != 0;
}

bool HitTestAnimationPixel(const EbrelFramework::CEntity& entity, const tarnSprite& animation,
                           const tarnVector& point)
{
    if (entity.GetScrScaleX() == 0.0f || entity.GetScrScaleY() == 0.0f)
        return false;
    const tarnVector local = ScreenPointToEntityLocal(entity, animation, point);
    const FrameTexels frame(animation);
    const float w = static_cast<float>(ImageWidth(animation.GetTexture()));
    const float h = static_cast<float>(ImageHeight(animation.GetTexture()));
    if (!(frame.left >= 0.0f && frame.left < w && frame.top >= 0.0f && frame.top < h))
        return false;
    if (!(local.x >= 0.0f && local.x < frame.width && local.y >= 0.0f && local.y < frame.height))
        return false;
    return IsTexelOpaque(animation, tarnVector(frame.left + frame.Column(local.x), frame.top + frame.Row(local.y)));
}

int CountTextLines(const std::string& text)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace Tessarin
