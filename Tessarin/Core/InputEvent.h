// Input events as the run loop's delegate receives them, and the point type
// the mouse-tracking callbacks carry.
#pragma once

#include "Tessarin/Core/RefCounter.h"

struct tarnInputEvent;

namespace Tessarin {

struct Point {
    float x;
    float y;
};

class CInputEvent : public CRefCounter {
public:
    enum Kind {
        NONE = 0,  // an engine event that has no kind here
        LEFT_BUTTON_DOWN = 1,
        LEFT_BUTTON_UP = 2,
        RIGHT_BUTTON_DOWN = 3,
        RIGHT_BUTTON_UP = 4,
        MOUSE_MOVE = 5,
        WHEEL = 6,
        KEY_DOWN = 7,
        KEY_UP = 8,
    };

    CInputEvent() : x(0.0f), y(0.0f), kind(NONE), wheel(0) {}

    // A new event (count 0) from an engine event: position and wheel copied,
    // the kind from the engine event's type and button. The key code of a
    // key event is not kept.
    static CInputEvent* FromEngineEvent(const tarnInputEvent& event);

    float x;    // window coordinates
    float y;
    int kind;
    int wheel;  // wheel steps
};

}  // namespace Tessarin
