// The push button: a control drawn with one of three sprites (up, over,
// down) and a caption text attached to it, reporting to a listener (the
// screen that owns it) and to two optional global script functions when the
// mouse enters and leaves. Its hit test is pixel-exact on the over sprite by
// default and can be widened by, or replaced with, the control's rectangle.
// A click (pressed on the button and released while still over it) runs the
// control's action with its sound.
#pragma once

#include "Tessarin/GUI/GUIControl.h"

#include <memory>
#include <string>

class tarnSprite;

namespace EbrelFramework {
class CButtonListener;
}

namespace Tessarin {

class CTextEntity;

class CButtonEntity : public CGUIControl {
public:
    // The sprites of the resource script by name (empty names leave a slot
    // empty; names the script does not declare are logged and leave it empty
    // too). The button hands itself to the entity manager, which owns it.
    CButtonEntity(const std::string& up, const std::string& over, const std::string& down, const std::string& name,
                  EbrelFramework::CButtonListener* listener);
    // The same with copies of the given sprites (a null sprite leaves its
    // slot empty, logged).
    CButtonEntity(const tarnSprite* up, const tarnSprite* over, const tarnSprite* down, const std::string& name,
                  EbrelFramework::CButtonListener* listener);
    ~CButtonEntity() override;

    // Nothing at all while hidden when DisableIfHidden is on; otherwise the
    // control's update.
    void Update(float dt) override;
    void Render() override;
    // The mouse-over look off, then paused.
    void Stop() override;
    // Running again: the mouse-over look as the mouse now is, not pressed.
    void Go() override;
    void OnPress(bool down) override;
    void OnMouseOver(bool over) override;
    bool HitTest(float x, float y) override;

    // A new copy of the resource script's sprite of that name; a name the
    // script does not declare is logged and changes nothing (false).
    bool SetSpriteUp(const std::string& name);
    bool SetSpriteOver(const std::string& name);
    bool SetSpriteDown(const std::string& name);
    // A new copy of the given sprite; null empties the slot.
    void SetSpriteUp(const tarnSprite* sprite);
    void SetSpriteOver(const tarnSprite* sprite);
    void SetSpriteDown(const tarnSprite* sprite);
    tarnSprite* GetSpriteUp() const { return m_upSprite.get(); }
    tarnSprite* GetSpriteOver() const { return m_overSprite.get(); }
    tarnSprite* GetSpriteDown() const { return m_downSprite.get(); }
    // The lifelines of the three sprite copies for script values of them:
    // cut when the button replaces the copy or is deleted.
    const std::shared_ptr<ScriptLifeline>& GetSpriteUpLifeline() { return m_upLife.Get(); }
    const std::shared_ptr<ScriptLifeline>& GetSpriteOverLifeline() { return m_overLife.Get(); }
    const std::shared_ptr<ScriptLifeline>& GetSpriteDownLifeline() { return m_downLife.Get(); }
    // The sprite the last draw chose, or null.
    tarnSprite* GetCurrentSprite() const { return m_current; }

    // The caption, owned by the button, to give it a font, colours and an
    // alignment.
    CTextEntity* GetCaption() const { return m_caption; }
    void SetTitle(const std::string& text);
    std::string GetTitle() const;

    void SetMouseOverScale(float scale) { m_mouseOverScale = scale; }
    float GetMouseOverScale() const { return m_mouseOverScale; }
    void SetPressed(bool pressed) { m_pressed = pressed; }
    bool IsPressed() const { return m_pressed; }
    bool IsMouseOver() const { return m_mouseOver; }
    // Hit inside the rectangle or on an opaque pixel.
    void UseRectAndTextureTestpoint(bool on) { m_rectAndTexture = on; }
    // Hit inside the rectangle only.
    void UseRectTestpointOnly(bool on) { m_rectOnly = on; }
    void DisableIfHidden(bool on) { m_disableIfHidden = on; }
    // Global script functions called without arguments when the mouse comes
    // over the button and when it leaves.
    void SetEventHandlerOnEnter(const std::string& function) { m_enterHandler = function; }
    void SetEventHandlerOnLeave(const std::string& function) { m_leaveHandler = function; }

    static bool RegisterBindings();

private:
    void Construct(const std::string& name, EbrelFramework::CButtonListener* listener);
    // The listener, or null once it was deleted (a screen that went first).
    EbrelFramework::CButtonListener* Listener() const;
    bool PixelHit(const tarnSprite& sprite, float x, float y) const;
    bool SetSpriteByName(std::shared_ptr<tarnSprite>& slot, const std::string& name);
    void SetSprite(std::shared_ptr<tarnSprite>& slot, const tarnSprite* sprite);

    EbrelFramework::CButtonListener* m_listener = nullptr;
    std::shared_ptr<ScriptLifeline> m_listenerLife;
    CTextEntity* m_caption = nullptr;
    std::shared_ptr<tarnSprite> m_upSprite;
    std::shared_ptr<tarnSprite> m_overSprite;
    std::shared_ptr<tarnSprite> m_downSprite;
    ScriptLifelineSlot m_upLife{"sprite"};
    ScriptLifelineSlot m_overLife{"sprite"};
    ScriptLifelineSlot m_downLife{"sprite"};
    tarnSprite* m_current = nullptr;
    float m_mouseOverScale = 1.0f;
    bool m_mouseOver = false;
    bool m_pressed = false;
    bool m_disableIfHidden = false;
    bool m_rectAndTexture = false;
    bool m_rectOnly = false;
    std::string m_enterHandler;
    std::string m_leaveHandler;
};

// A new button made as the constructors make one; null (logged) when a
// sprite name is not declared by the resource script or a sprite is
// missing, or when there is no entity manager to take it.
CButtonEntity* CreateButton(const std::string& up, const std::string& over, const std::string& down,
                            const std::string& name, EbrelFramework::CButtonListener* listener);
CButtonEntity* CreateButton(const tarnSprite* up, const tarnSprite* over, const tarnSprite* down,
                            const std::string& name, EbrelFramework::CButtonListener* listener);

}  // namespace Tessarin
