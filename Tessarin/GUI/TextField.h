// A one-line text control for the scripts. Its text is drawn centred in the
// control's rectangle with the font named by the control's string attribute
// "Font name". While it is editable it takes every character typed this
// frame that passes its filters (Latin letters and digits always; separator
// characters, six Nordic letters and the Cyrillic letters of the Windows-1251
// code page each behind a switch), Backspace deletes the last character,
// Enter runs the control's action, and a blinking caret "|" follows the text.
// Every change of the text is posted to the notification center as
// "TextChanged". There is no keyboard focus: every editable text field that
// is being updated takes the same keystrokes.
#pragma once

#include "Tessarin/GUI/GUIControl.h"

#include <memory>
#include <string>

namespace Tessarin {

class CTextField : public CGUIControl {
public:
    CTextField();
    ~CTextField() override;

    // The control's update, then the typed character and the caret.
    void Update(float dt) override;
    void Render() override;
    // A click on a text field runs nothing.
    void OnPress(bool pressed) override;

    const std::string& GetText() const { return m_text; }
    // A different text is stored and posted as "TextChanged"; an equal text
    // changes nothing.
    void SetText(const std::string& text);
    bool IsEditable() const { return m_editable; }
    void SetEditable(bool editable) { m_editable = editable; }
    // A negative length means no limit. A lower limit does not shorten the
    // text; it only refuses typing.
    int GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int length) { m_maxLength = length; }
    // The font's tracking while this field draws.
    void SetTracking(float tracking);

    bool GetAcceptsSeparatorCharacters() const { return m_acceptsSeparators; }
    void SetAcceptsSeparatorCharacters(bool accepts) { m_acceptsSeparators = accepts; }
    bool GetAcceptsEuropeanCharacters() const { return m_acceptsEuropean; }
    void SetAcceptsEuropeanCharacters(bool accepts) { m_acceptsEuropean = accepts; }
    bool GetAcceptsCyrillicCharacters() const { return m_acceptsCyrillic; }
    void SetAcceptsCyrillicCharacters(bool accepts) { m_acceptsCyrillic = accepts; }
    // Whether typing the byte would append it under the current switches.
    bool Accepts(unsigned char c) const;

    bool IsCaretVisible() const { return m_caretVisible; }
    float GetCaretPeriod() const { return m_caretPeriod; }

    static bool RegisterBindings();

private:
    bool m_editable = false;
    float m_caretPeriod = 1.2f;
    bool m_caretVisible = false;
    float m_caretTime = 0.0f;
    bool m_acceptsSeparators = true;
    bool m_acceptsEuropean = false;
    bool m_acceptsCyrillic = false;
    std::string m_text;
    int m_maxLength = -1;
    std::unique_ptr<float> m_tracking;
    // A missing font is logged once, not in every frame.
    bool m_fontReported = false;
    std::string m_reportedFont;
};

// A new text field, handed to the entity manager (before start-up, when
// there is none, to the script value that receives it).
CTextField* CreateTextField();

}  // namespace Tessarin
