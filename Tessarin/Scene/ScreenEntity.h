// A screen holds one screenful of the game (a menu, a level, a dialog): the
// entities of that screenful are attached to it as children, so hiding,
// pausing, fading or destroying the screen does the same to all of them.
//
// CScreenEntity is the fading base: it fades its own opacity in and out at a
// settable speed, stops its children when it hides and resumes them when it
// shows, optionally destroys itself when a fade-out ends, and knows whether
// it is the top of the entity manager's screen stack. A screen is a GUI
// control, so a rectangle given to it shields the controls below it, but it
// never reacts to the mouse or to a key equivalent itself.
#pragma once

#include "Tessarin/GUI/GUIControl.h"

#include <string>

namespace Tessarin {

class CScreenEntity : public CGUIControl {
public:
    explicit CScreenEntity(const std::string& name);
    ~CScreenEntity() override = default;

    // The fade step; no mouse or key handling.
    void Update(float dt) override;
    // Pauses the screen and stops its movie children; other children are
    // held back through the screen.
    void Stop() override;
    // Resumes the screen and its movie children.
    void Go() override;
    void OnScreenActivated() override;
    void OnScreenDeactivated() override;

    // Fades out, then destroys the screen; the children stop at once.
    virtual void ScreenDestroy();
    // A button of the screen was pressed; nothing here.
    virtual void ButtonPress(const std::string& button);
    // Whether the screen is the top of the screen stack.
    virtual bool IsActiveScreen();

    // Shows the screen and fades it in from its current opacity, resuming
    // its children.
    void ScreenShow();
    // Fades the screen out, stopping its children at once; the screen is
    // hidden and paused when the fade ends.
    void ScreenHide();

    // Opacity change per second of frame time; 1 fades fully in one second.
    float GetFadeSpeedMultiplier() const { return m_fadeSpeed; }
    void SetFadeSpeedMultiplier(float speed) { m_fadeSpeed = speed; }
    bool IsDestroy() const { return m_destroyAfterFade; }
    bool IsFadingIn() const { return m_fadingIn; }
    bool IsFadingOut() const { return m_fadingOut; }

protected:
    // Stop or Go on every direct child, over a copy of the list.
    void StopChildren();
    void GoChildren();

    bool m_fadingOut = false;
    bool m_fadingIn = false;
    bool m_destroyAfterFade = false;
    bool m_activeScreen = false;
    float m_fadeSpeed = 1.0f;
};

}  // namespace Tessarin
