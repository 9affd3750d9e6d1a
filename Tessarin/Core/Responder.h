// The responder interface: what input events are dispatched to. A responder
// that does not handle an event (returns false) passes it to its next
// responder. Elements and the application are responders.
#pragma once

namespace Tessarin {

class CInputEvent;

class CResponder {
public:
    CResponder() : m_nextResponder(nullptr) {}
    virtual ~CResponder() {}

    // Each returns true when it handled the event.
    virtual bool OnInputEvent(CInputEvent*) { return false; }
    virtual bool OnLeftButtonDown(CInputEvent*) { return false; }
    virtual bool OnLeftButtonUp(CInputEvent*) { return false; }
    virtual bool OnRightButtonDown(CInputEvent*) { return false; }
    virtual bool OnRightButtonUp(CInputEvent*) { return false; }
    virtual bool OnMouseMove(CInputEvent*) { return false; }
    virtual bool OnMouseEnter(CInputEvent*) { return false; }
    virtual bool OnMouseLeave(CInputEvent*) { return false; }
    virtual bool OnWheel(CInputEvent*) { return false; }
    virtual bool OnKeyDown(CInputEvent*) { return false; }
    virtual bool OnKeyUp(CInputEvent*) { return false; }
    virtual bool AcceptsFocus() { return true; }
    virtual bool TakeFocus() { return true; }

    // Not owned.
    CResponder* GetNextResponder() const { return m_nextResponder; }
    void SetNextResponder(CResponder* next) { m_nextResponder = next; }

private:
    CResponder* m_nextResponder;
};

}  // namespace Tessarin
