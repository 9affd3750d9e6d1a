/*
 * Checks how CInputEvent::FromEngineEvent turns each raw engine input event into an event kind.
 * Mouse button events are told apart by their button. The middle button and an unknown type (99)
 * both come out as NONE. Position and wheel are copied whatever the kind, and the result is held
 * by exactly one CPointer.
 */
#include "Tessarin/Core/InputEvent.h"

#include "engine2d/TARN.h"

#include <gtest/gtest.h>

using Tessarin::CInputEvent;
using Tessarin::CPointer;

TEST(InputEventTest, EngineEventsConvertToKinds) {
    struct Case {
        int type, key, kind;
    };
    const Case cases[] = {
        {TARNINPUT_KEYDOWN, 'A', CInputEvent::KEY_DOWN},
        {TARNINPUT_KEYUP, 'A', CInputEvent::KEY_UP},
        {TARNINPUT_MBUTTONDOWN, TARNK_LBUTTON, CInputEvent::LEFT_BUTTON_DOWN},
        {TARNINPUT_MBUTTONDOWN, TARNK_RBUTTON, CInputEvent::RIGHT_BUTTON_DOWN},
        {TARNINPUT_MBUTTONDOWN, TARNK_MBUTTON, CInputEvent::NONE},
        {TARNINPUT_MBUTTONUP, TARNK_LBUTTON, CInputEvent::LEFT_BUTTON_UP},
        {TARNINPUT_MBUTTONUP, TARNK_RBUTTON, CInputEvent::RIGHT_BUTTON_UP},
        {TARNINPUT_MBUTTONUP, TARNK_MBUTTON, CInputEvent::NONE},
        {TARNINPUT_MOUSEMOVE, 0, CInputEvent::MOUSE_MOVE},
        {TARNINPUT_MOUSEWHEEL, 0, CInputEvent::WHEEL},
        {99, 0, CInputEvent::NONE},
    };
    for (const Case& c : cases) {
        // Type times 100 plus key gives each case one number, so a failure shows which row it came
        // from.
        SCOPED_TRACE(c.type * 100 + c.key);
        // The last three fields are wheel, x and y; every case expects them unchanged.
        tarnInputEvent source = {c.type, c.key, 0, 0, -2, 12.5f, 40.0f};
        CPointer<CInputEvent> event(CInputEvent::FromEngineEvent(source));
        EXPECT_EQ(c.kind, event->kind);
        EXPECT_EQ(12.5f, event->x);
        EXPECT_EQ(40.0f, event->y);
        EXPECT_EQ(-2, event->wheel);
        // A count of 1 means the CPointer's is the only reference, so the new event comes back
        // with no count of its own.
        EXPECT_EQ(1, event->GetRefCount());
    }
}
