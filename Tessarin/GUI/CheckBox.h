// A two-state control drawn from textures that scripts name: it toggles
// when a click on it is released over it, and shows its on or its off
// picture.
#pragma once

#include "Tessarin/GUI/GUIControl.h"

#include <memory>
#include <string>

namespace Tessarin {

class CAnimation;

class CCheckBox : public CGUIControl {
public:
    CCheckBox();
    ~CCheckBox() override;

    void Render() override;
    // A release over the check box toggles it, then a click runs the action.
    void OnPress(bool pressed) override;

    int GetState() const { return m_state; }
    // Stores any value (every non-zero value is on); runs no action.
    void SetState(int state) { m_state = state; }

    void SetOnTexture(const std::string& texture);
    void SetOffTexture(const std::string& texture);

    static bool RegisterBindings();

private:
    int m_state = 0;
    std::unique_ptr<CAnimation> m_on;
    std::unique_ptr<CAnimation> m_off;
};

// A new check box, handed to the entity manager (before start-up, when there
// is none, to the script value that receives it).
CCheckBox* CreateCheckBox();

}  // namespace Tessarin
