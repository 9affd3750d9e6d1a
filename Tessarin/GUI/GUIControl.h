// The base of every interactive entity that scripts place on a screen
// (buttons, sliders, check boxes, text fields, text entities) and of the
// screens themselves. A control has a hit rectangle centred on its screen
// position, an enabled flag, a key equivalent, an action run on a click with
// a sound played before it, a tag for the scripts and named attributes.
//
// The mouse belongs to one control at a time: every live control stands in
// one global list, and each control, in its own update, compares itself with
// the others under the mouse; the one on the highest layer wins, then the one
// with the highest screen depth, and on a tie the control doing the
// comparison. Input is polled from the engine in the update; there is no
// event queue.
#pragma once

#include "Tessarin/Core/InvocationArg.h"
#include "Tessarin/Core/RefCounter.h"
#include "Tessarin/Entities/Entity.h"

#include <boost/any.hpp>
#include <boost/unordered_map.hpp>

#include <string>
#include <vector>

namespace Tessarin {

class CGUIControl;

// The action of a control: a counted callback that gets the control.
typedef CInvocationArg<CGUIControl*> CGUIControlAction;

class CGUIControl : public EbrelFramework::CEntity, public CRefCounter {
public:
    // Joins the global list of controls.
    CGUIControl();
    // Leaves the global list and lets go of the action.
    ~CGUIControl() override;

    // Key equivalent, then the mouse step (see the source for the rules).
    void Update(float dt) override;
    // Keeps the rectangle centred on the control's screen position.
    void OnPositionChanged() override;

    // True when the left button went down on the control (the press) and
    // false when it goes up (the release). The base runs the action on a
    // release while the press is held and the mouse is over the control.
    virtual void OnPress(bool pressed);
    // True when the mouse comes over the control, false when it leaves or
    // another control covers it.
    virtual void OnMouseOver(bool over);
    virtual void OnRightPress(bool pressed);
    // Whether the point is inside the rectangle, edges included.
    virtual bool HitTest(float x, float y);

    // The rectangle, top-left corner and size, in screen coordinates. The
    // next position change centres it on the control again.
    void SetRect(float x, float y, float width, float height);
    float GetRectX() const { return m_rectX; }
    float GetRectY() const { return m_rectY; }
    float GetRectWidth() const { return m_rectW; }
    float GetRectHeight() const { return m_rectH; }

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsOver() const { return m_over; }
    bool IsLeftPressed() const { return m_leftPressed; }
    bool IsRightPressed() const { return m_rightPressed; }
    int GetTag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    // A key code of the engine's input; only values above 0 are active.
    int GetKeyEquivalent() const { return m_keyEquivalent; }
    void SetKeyEquivalent(int key) { m_keyEquivalent = key; }
    const std::string& GetActionSound() const { return m_actionSound; }
    void SetActionSound(const std::string& sound) { m_actionSound = sound; }

    CGUIControlAction* GetAction() const { return m_action.Get(); }
    // The action becomes the global script function of that name, or the
    // method of that name of a script object. Script errors in either are
    // reported and go no further.
    void SetAction(const std::string& function);
    void SetAction(const std::string& method, const luabind::object& object);
    // Any callback; null removes the action.
    void SetAction(CGUIControlAction* action);

    // When enabled: plays the action sound, then runs the action.
    void DoAction();
    // Whether the keyboard reaches the control (its key equivalent, what a
    // text field types): not while a screen it lies on is covered by the
    // current screen, the top of the screen stack, as a message card covers
    // the screen below it. A control on no screen takes it, and so does any
    // while no screen is current.
    bool TakesKeys() const;

    // Adds the attribute when no attribute of that name exists yet.
    void SetAttribute(const std::string& name, float value);
    void SetAttribute(const std::string& name, const std::string& value);
    // Reads an attribute of that type; false when it is missing or holds a
    // value of another type.
    template <class T>
    bool GetAttribute(const std::string& name, T* value) const
    {
        auto it = m_attributes.find(name);
        if (it == m_attributes.end())
            return false;
        const T* held = boost::any_cast<T>(&it->second);
        if (!held)
            return false;
        *value = *held;
        return true;
    }

    // Every live control, in construction order.
    static const std::vector<CGUIControl*>& GetControls();

protected:
    // The mouse step of the update: arbitration, then press and release.
    void UpdateMouse();

    boost::unordered_map<std::string, boost::any> m_attributes;
    bool m_enabled = true;
    bool m_over = false;
    bool m_leftPressed = false;
    bool m_rightPressed = false;
    CPointer<CGUIControlAction> m_action;
    std::string m_actionSound;
    int m_tag = -1;
    int m_keyEquivalent = -1;
    float m_rectX = 0.0f;
    float m_rectY = 0.0f;
    float m_rectW = 0.0f;
    float m_rectH = 0.0f;

private:
    // Calls OnMouseOver(false) of a control that is over and clears its flag,
    // unless the call deleted it.
    static void MouseLeaves(CGUIControl* control, bool always);
};

}  // namespace Tessarin
