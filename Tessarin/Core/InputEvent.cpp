/*
 * Turns one engine input event into a new counted input event, copying its position and wheel and
 * mapping its type and button to a kind.
 */
#include "Tessarin/Core/InputEvent.h"

#include "engine2d/TARN.h"

namespace Tessarin {

CInputEvent* CInputEvent::FromEngineEvent(const tarnInputEvent& source)
{
    CInputEvent* event = new CInputEvent;
    event->x = source.x;
    event->y = source.y;
    event->wheel = source.wheel;
    switch (source.type) {
    case TARNINPUT_KEYDOWN:
        event->kind = KEY_DOWN;
        break;
    case TARNINPUT_KEYUP:
        event->kind = KEY_UP;
        break;
    case TARNINPUT_MBUTTONDOWN:
        // Only the left and right buttons have kinds here; a press of any other button gives NONE.
        event->kind = source.key == TARNK_LBUTTON   ? LEFT_BUTTON_DOWN
                      : source.key == TARNK_RBUTTON ? RIGHT_BUTTON_DOWN
                                                    : NONE;
        break;
    case TARNINPUT_MBUTTONUP:
        event->kind = source.key == TARNK_LBUTTON   ? LEFT_BUTTON_UP
                      : source.key == TARNK_RBUTTON ? RIGHT_BUTTON_UP
                                                    : NONE;
        break;
    case TARNINPUT_MOUSEMOVE:
        event->kind = MOUSE_MOVE;
        break;
    case TARNINPUT_MOUSEWHEEL:
        event->kind = WHEEL;
        break;
    // Any engine event type not listed above also becomes NONE, so receivers should expect and
    // ignore that kind.
    default:
        event->kind = NONE;
        break;
    }
    return event;
}

}  // namespace Tessarin
