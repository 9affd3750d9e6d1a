// The framework's own small family of interactive entities, apart from the
// GUI controls: a GUI entity has a hit rectangle centred on its screen
// position (left and top edges inside, right and bottom edges outside) and
// tracks the mouse and both buttons against every other GUI entity. The two
// families never see each other: a GUI entity neither shields a control nor
// is shielded by one.
//
// Every live GUI entity stands in one global list, in construction order.
// In its update each one compares itself with the others under the mouse:
// the one on the higher layer wins, then the one with the higher screen
// depth, and on a tie every one of them wins in its own update.
#pragma once

#include "Tessarin/Entities/Entity.h"
#include "engine2d/tarnRect.h"

#include <vector>

namespace EbrelFramework {

class CGUIEntity : public CEntity {
public:
    // Joins the global list; the rectangle is empty. The entity is not handed
    // to the entity manager.
    CGUIEntity();
    // Leaves the global list.
    ~CGUIEntity() override;

    // The mouse dispatch (DispatchMouse) is the whole update.
    void Update(float dt) override;
    // Keeps the rectangle's size and centres it on the screen position.
    void OnPositionChanged() override;

    // True when the mouse comes over the entity, false when it leaves or a
    // covering GUI entity takes it.
    virtual void OnMouseOver(bool over);
    // True when the left button goes down on the entity, false when it goes
    // up after that.
    virtual void OnPress(bool pressed);
    virtual void OnRightPress(bool pressed);
    // left <= x < right and top <= y < bottom.
    virtual bool HitTest(float x, float y);

    // Arbitration against the other GUI entities, then presses and releases.
    void DispatchMouse();

    const tarnRect& GetRect() const { return m_rect; }
    bool IsOver() const { return m_over; }
    bool IsLeftPressed() const { return m_leftPressed; }
    bool IsRightPressed() const { return m_rightPressed; }

    // Every live GUI entity, in construction order.
    static const std::vector<CGUIEntity*>& GetGUIEntities();

protected:
    tarnRect m_rect{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_over = false;
    bool m_leftPressed = false;
    bool m_rightPressed = false;
};

}  // namespace EbrelFramework
