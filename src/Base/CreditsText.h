// The credits roll: the maker's and the game's logos, ten sections of
// credits (a localised heading over its names) and a closing block, scrolled
// upwards through a rectangle and clipped to it. It starts over at the bottom
// once the whole roll has passed the top, or stops there.
//
// The roll is an auto-registered entity: the entity manager owns it from its
// construction, and a script ends it with the entity's Destroy.
#pragma once

#include "Tessarin/Entities/AutoRegisterEntity.h"
#include "Tessarin/Entities/RenderClipper.h"

#include <cstdint>
#include <string>

class tarnSprite;

class CCreditsText : public Tessarin::CAutoRegisterEntity, public Tessarin::CRenderClipper {
public:
    // The font every line is drawn with.
    static const char* const FontFile;

    CCreditsText();
    ~CCreditsText() override;

    // Scrolls by the speed; once the measured roll has passed the top of the
    // rectangle, starts over at its bottom (cyclic) or stops.
    void Update(float dt) override;
    // Draws the roll clipped to the rectangle and measures its height.
    void Render() override;

    void SetCyclic(bool cyclic) { m_cyclic = cyclic; }
    void SetSpeed(float speed) { m_speed = speed; }
    // The rectangle to scroll through and clip to; the roll's top goes back
    // to the rectangle's bottom.
    void SetRect(float x, float y, float w, float h);
    // Heading and name colours; only their red, green and blue are used, the
    // alpha follows the roll's opacity.
    void SetColorGroup(uint32_t color) { m_headingColor = color; }
    void SetColorName(uint32_t color) { m_nameColor = color; }

    bool IsCyclic() const { return m_cyclic; }
    float GetSpeed() const { return m_speed; }
    // Screen y of the top of the roll's layout.
    float GetRollTop() const { return m_position; }
    // Distance from the top to the end of the roll as the last Render
    // measured it; not positive until the roll has been drawn once.
    float GetRollHeight() const { return m_height; }

protected:
    // The font file, FontFile unless a test roll reads another.
    std::string m_fontFile = FontFile;

private:
    // The logo sprite of that name, or null; a missing one is logged once.
    tarnSprite* FindLogo(int which);
    void ReportMissing(bool& reported, const char* what, const char* name);

    float m_speed = 30.0f;
    bool m_cyclic = true;
    float m_position = 0.0f;
    float m_height = -1.0f;
    uint32_t m_headingColor = 0x00141414;
    uint32_t m_nameColor = 0x00323232;
    float m_rectX = 0.0f;
    float m_rectY = 0.0f;
    float m_rectW = 0.0f;
    float m_rectH = 0.0f;
    // What could not be loaded, each said once in the game log.
    bool m_fontReported = false;
    bool m_logoReported[2] = {false, false};
};

// A new roll, handed to the entity manager (script function
// "CreateCreditsText").
CCreditsText* CreateCreditsText();
