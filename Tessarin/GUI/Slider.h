// A horizontal slider, drawn from textures that scripts name, whose value
// runs from 0 to 1. The control's rectangle is its track; the player drags
// the knob along it, a fill picture shows from the track's left edge up to
// the knob, and an optional strip of ten digit pictures shows the value as
// one digit on the knob. A continuous slider reports every frame of a drag
// through its action; otherwise only the final value, at the release.
#pragma once

#include "Tessarin/GUI/GUIControl.h"

#include <memory>
#include <string>

namespace Tessarin {

class CAnimation;

class CSlider : public CGUIControl {
public:
    CSlider();
    ~CSlider() override;

    // While dragging, the knob follows the mouse; then the control's update.
    void Update(float dt) override;
    void Render() override;
    // The press starts a drag, the release ends it (wherever the mouse is)
    // and runs the action with the final value.
    void OnPress(bool pressed) override;

    float GetValue() const { return m_value; }
    // Stores any value as it is; runs no action.
    void SetValue(float value) { m_value = value; }
    int GetKnobSize() const { return m_knobSize; }
    void SetKnobSize(int size) { m_knobSize = size; }
    bool IsContinuous() const { return m_continuous; }
    void SetContinuous(bool continuous) { m_continuous = continuous; }
    bool IsDragging() const { return m_dragging; }
    // The value the knob shows: the value, or during a drag of a slider that
    // is not continuous, the value under the mouse.
    float GetShownValue() const;
    // Where the knob's centre is drawn.
    float GetKnobX() const;
    float GetKnobY() const;

    // Each picture is a new still animation over the whole texture; the
    // slider owns it. A texture that cannot be loaded leaves no picture.
    void SetBackgroundTexture(const std::string& texture);
    void SetFillTexture(const std::string& texture);
    void SetKnobTexture(const std::string& texture);
    // Ten digit cells of width by height, laid out as animation frames.
    void SetNumbersTexture(const std::string& texture, float width, float height);
    CAnimation* GetNumbersAnimation() const { return m_numbers.get(); }

    static bool RegisterBindings();

private:
    bool m_continuous = true;
    bool m_dragging = false;
    float m_value = 0.0f;
    float m_dragValue = 0.0f;
    int m_knobSize = 5;
    std::unique_ptr<CAnimation> m_background;
    std::unique_ptr<CAnimation> m_fill;
    std::unique_ptr<CAnimation> m_knob;
    std::unique_ptr<CAnimation> m_numbers;
};

// A new slider, handed to the entity manager (before start-up, when there is
// none, to the script value that receives it).
CSlider* CreateSlider();

}  // namespace Tessarin
