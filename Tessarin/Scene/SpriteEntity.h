// An entity that draws one engine sprite at its place on screen, following
// its parents' position, angle, scale and opacity. The sprite is either the
// entity's own (made by SetSprite from a texture, or copied) or borrowed from
// someone who keeps it alive longer than the entity (the resource-script
// manager, say). A sprite entity is never updated: it only draws.
//
// Scripts use the subclass "Sprite", which draws with a modulation colour.
#pragma once

#include "Tessarin/Entities/Entity.h"
#include "engine2d/tarnSprite.h"

#include <cstdint>
#include <string>

namespace EbrelFramework {

class CSpriteEntity : public CEntity {
public:
    CSpriteEntity();
    ~CSpriteEntity() override;

    void Render() override;

    // A new own sprite over that rectangle of the resource-script texture of
    // that name (an empty name: no texture), its hot spot in the middle.
    void SetSprite(const std::string& texture, float x, float y, float w, float h);
    // A new own sprite over the whole image of that texture, its hot spot in
    // the middle; an empty name gives a 1 by 1 sprite without a texture.
    void SetSprite(const std::string& texture);
    // Borrows the sprite: it must outlive the entity, or be replaced first.
    void SetSprite(tarnSprite* sprite);
    // An own copy of the sprite.
    void SetSprite(const tarnSprite& sprite);

    tarnSprite* GetSprite() const { return m_sprite; }
    bool OwnsSprite() const { return m_owned; }
    // The colour drawn with (its alpha faded by the opacity) and the colour
    // the sprite's corners get back after each draw.
    uint32_t GetDrawColor() const { return m_drawColor; }
    void SetDrawColor(uint32_t color) { m_drawColor = color; }
    uint32_t GetRestColor() const { return m_restColor; }
    void SetRestColor(uint32_t color) { m_restColor = color; }

protected:
    // Deletes an own sprite, then takes the new one.
    void ReplaceSprite(tarnSprite* sprite, bool owned);

    tarnSprite* m_sprite = nullptr;
    uint32_t m_drawColor = 0xFFFFFFFF;
    uint32_t m_restColor = 0xFFFFFFFF;
    bool m_owned = false;
};

}  // namespace EbrelFramework

namespace Tessarin {

// The scripts' sprite entity ("Sprite"): it draws with its modulation colour
// and puts the sprite's own colour back afterwards, so a borrowed sprite
// shared with others keeps its colours.
class CSpriteExEntity : public EbrelFramework::CSpriteEntity {
public:
    CSpriteExEntity() = default;
    ~CSpriteExEntity() override = default;

    void Render() override;

    uint32_t GetModulationColor() const { return m_modulation; }
    void SetModulationColor(uint32_t color) { m_modulation = color; }
    // A colour text ("0x" and hexadecimal digits, or a decimal number): the
    // modulation colour, the sprite's corners and the draw colour take it.
    // A bad text is refused with a log line and changes nothing.
    void SetColorText(const std::string& text);

private:
    uint32_t m_modulation = 0xFFFFFFFF;
};

// A new sprite entity without a sprite, handed to the entity manager
// (script function "CreateSpriteEntity").
CSpriteExEntity* CreateSpriteEntity();

}  // namespace Tessarin
