// The animation that scene and game objects draw: an engine animation that
// also holds a counted handle to its texture in the texture cache, so the
// texture stays loaded exactly as long as some animation still uses it.
//
// The same file gives scripts the animation and sprite vocabulary ("spr",
// "Animation", "CAnimation" and four free functions) and reads colours
// written as text.
#pragma once

#include "Tessarin/Resources/ResourceManager.h"
#include "Tessarin/Script/ScriptTracked.h"
#include "engine2d/tarnAnimation.h"

#include <cstdint>
#include <string>

namespace Tessarin {

// Script values of an animation are tracked (Tessarin/Script/ScriptTracked.h):
// one used after its owner (an element, a game object, a screen) deleted it
// raises a script error instead of reaching freed memory.
class CAnimation : public tarnAnimation, public CScriptTracked {
public:
    typedef CResourceManager::TextureHandle TextureHandle;

    // An animation on the texture the handle holds, keeping its own copy of
    // the handle. A rate of 0 frames per second is a still picture.
    CAnimation(const TextureHandle& texture, int frames, float fps, float x, float y, float w, float h);
    // A full copy (frames, speed, mode, frame, rectangle, colours, hot spot,
    // flips, blend mode) sharing the texture through one more count.
    CAnimation(const CAnimation& other);
    CAnimation& operator=(const CAnimation& other) = delete;
    // The handle goes first: the cache frees the texture with its last one.
    ~CAnimation() = default;

    const TextureHandle& GetTextureHandle() const { return m_texture; }

private:
    TextureHandle m_texture;
};

// A new one-frame still animation over the whole texture of that file, its
// hot spot in the middle; the caller owns it. Null (logged) when the texture
// cannot be loaded: an animation without a picture has no frame to show.
CAnimation* CreateAnimationByTextureName(const std::string& name);

// A new animation made as CreateAnimationByTextureName makes one, on the
// source's texture; nothing else of the source is taken over. Null (logged)
// for no source or a source without a loaded texture.
CAnimation* CloneAnimation(const CAnimation* source);

// A colour written as text: "0x" and one to eight hexadecimal digits of either
// case, or an unsigned decimal number below 2^32 after optional white space
// (reading stops at the first character that is not a digit). True with the
// value in *color; any other text is refused with a log line and leaves
// *color as it was.
bool ParseColorString(const std::string& text, uint32_t* color);

// Colour text helpers for sprites: all four vertex colours from a text (a bad
// text changes nothing), and the first vertex's colour as "0x" and eight
// upper-case hexadecimal digits.
void SetSpriteColor(tarnSprite* sprite, const std::string& text);
std::string GetSpriteColorStr(const tarnSprite* sprite);

// The image size of a texture as loaded from its file; 0 for none.
int TextureImageWidth(HTEXTURE texture);
int TextureImageHeight(HTEXTURE texture);

}  // namespace Tessarin
