// The entity that puts one text on screen: labels, button captions and any
// text a script places. It draws with a bitmap font from the process-wide
// font cache, which every user of the font file shares, so it sets the
// font's scale, tracking, spacing, colour and blend mode for the length of
// one draw and puts the font's own values back afterwards.
//
// The text is drawn at the entity's screen position with its screen scale
// and opacity: at a point (each line aligned there, rotated with the parent
// chain), or word-wrapped into a box of a given size (never rotated). The
// text is always drawn literally; it is never a format pattern. As a GUI
// control it takes part in the controls' mouse arbitration, switches to its
// highlight colour while the mouse is over it and runs its action when
// clicked. It also measures texts and splits a long text into pages that
// each fit a box, breaking at sentence ends where it can.
#pragma once

#include "Tessarin/Entities/RenderClipper.h"
#include "Tessarin/GUI/GUIControl.h"
#include "Tessarin/Resources/ResourceManager.h"

#include <cstdint>
#include <string>
#include <vector>

class tarnFont;

namespace Tessarin {

class CTextEntity : public CGUIControl, public CRenderClipper {
public:
    typedef CResourceManager::FontHandle FontHandle;

    // No font, no text, centred, no box, white, clipping off. The entity is
    // not handed to the entity manager.
    explicit CTextEntity(const std::string& name);
    ~CTextEntity() override;

    // Draws nothing without a font or text.
    void Render() override;
    // Highlight colour while the mouse is over, the normal colour otherwise;
    // nothing changes while the entity or an ancestor is paused.
    void OnMouseOver(bool over) override;

    // The script's form: the plain font of that file from the cache; the
    // normal, highlight and current colours become the font's colour.
    void SetFont(const std::string& file);
    // The program's form: the font of that file, plain or with colour tags
    // as asked when the cache loads it first; only the normal colour becomes
    // the font's. A file that does not exist leaves the entity without a
    // font (logged) and the colours as they were. False then.
    bool SetFont(const std::string& file, bool formatted);
    // The font drawn with, or null.
    tarnFont* GetFont() const { return m_font.Get(); }

    void SetText(const std::string& text) { m_text = text; }
    const std::string& GetText() const { return m_text; }
    // The font's alignment bits: horizontal (mask 3) 0 left, 1 right,
    // 2 centre; vertical (mask 12) 0 top, 4 bottom, 8 middle.
    void SetTextAlignment(int alignment) { m_alignment = alignment; }
    int GetTextAlignment() const { return m_alignment; }
    // The box the text wraps into; -1 in either switches the box off.
    void SetBorderSize(float width, float height);
    float GetBorderWidth() const { return m_borderWidth; }
    float GetBorderHeight() const { return m_borderHeight; }
    bool HasBorder() const;

    // Colours written as hexadecimal text: the normal colour (drawn at once)
    // and the highlight colour (drawn from the next time the mouse comes
    // over the entity).
    void SetColor(const std::string& color);
    void SetHighlightColor(const std::string& color);
    uint32_t GetNormalColor() const { return m_normalColor; }
    uint32_t GetHighlightColor() const { return m_highlightColor; }
    uint32_t GetCurrentColor() const { return m_currentColor; }

    // Overrides of the font's tracking and spacing while this entity draws.
    void SetTracking(float tracking);
    void SetSpacing(float spacing);
    // The spacing override when set, else the font's spacing (0 without a
    // font).
    float GetSpacing() const;
    // The text's own scale, applied on top of the font's scale and the
    // entity's screen scale. (The entity's scale is not touched.)
    void SetScale(float scale) { m_textScale = scale; }
    float GetTextScale() const { return m_textScale; }

    // The screen scale times the font's height; 0 without a font.
    float GetHeight() const;
    // The box width when there is a box, otherwise the drawn width of the
    // text's widest line; 0 without a font.
    float GetWidth() const;
    // The width of the text's widest line at the entity's drawing scale,
    // times the screen scale once more; 0 without a font.
    float GetWidth(const std::string& text) const;

    // Clips the drawing to the rectangle given relative to the parent's
    // screen position (the screen's origin without a parent), as it stands
    // now; later moves do not move the rectangle.
    void EnableClipping(float x, float y, float width, float height);

    // Splits the text into page texts that each fit a box of that size,
    // filling each page with whole sentences ("." "!" "?" "...") while they
    // fit and breaking a sentence between words only where it cannot fit a
    // page by itself. Every line lands on exactly one page.
    std::vector<std::string> ExplodeText(const std::string& text, float width, float height) const;
    // Word-wraps the text to the width and cuts the lines into pages that
    // each hold as many lines as fit the height (always at least one). A
    // word wider than the box has a line of its own; a line feed ends a line.
    // Lines within a page are joined with a blank, or with the line feed
    // that ended the earlier one. A text without words gives no page.
    std::vector<std::string> WrapIntoPages(const std::string& text, float width, float height) const;

    // The script's registration of this file's classes and functions.
    static bool RegisterBindings();

private:
    // Sets the drawing scale and rotation on the font, measures, restores.
    float MeasureAtDrawScale(const std::string& text, bool applyTracking) const;
    // The height of one line as the paginator counts it.
    float PageLineHeight() const;

    FontHandle m_font;
    std::string m_text;
    int m_alignment = 2;
    float m_borderWidth = -1.0f;
    float m_borderHeight = -1.0f;
    uint32_t m_normalColor = 0xFFFFFFFF;
    uint32_t m_highlightColor = 0xFFFFFFFF;
    uint32_t m_currentColor = 0xFFFFFFFF;
    float m_tracking = 0.0f;
    float m_spacing = 0.0f;
    bool m_hasTracking = false;
    bool m_hasSpacing = false;
    float m_textScale = 1.0f;
    int m_blendMode = 2;
};

// A new text entity with the font of that file and the localised text of
// the key (a missing key gives the table's missing-key text), handed to the
// entity manager (before start-up, when there is none, to the script value
// that receives it). Null (logged) when the font file does not exist.
CTextEntity* CreateTextEntity(const std::string& font, const std::string& key);
// The same with the text taken literally.
CTextEntity* CreateTextEntityWOLocalization(const std::string& font, const std::string& text);

}  // namespace Tessarin
