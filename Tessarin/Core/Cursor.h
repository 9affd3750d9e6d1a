// The application's custom mouse cursor and the ways it can be shown.
#pragma once

#include <windows.h>

#include <string>

class tarnAnimation;

namespace Tessarin {

// What the application shows over its window.
enum ECursorDisplayMode : int {
    CURSOR_HIDDEN = 0,      // no cursor at all
    CURSOR_CUSTOM = 1,      // the custom cursor's animation, drawn each frame
    CURSOR_ARROW = 2,       // the system arrow
    CURSOR_WINDOWS = 3,     // the custom cursor's system cursor (or the arrow)
    CURSOR_ARROW_ICON = 4,  // the arrow, with the animation small beside it
};

// A custom cursor: an animation drawn by the application and a system cursor.
// Always held by a shared pointer.
class CCursor {
public:
    CCursor();
    ~CCursor() {}

    // In CURSOR_ARROW_ICON the animation is drawn only when this is set.
    bool besideArrow;
    // Not owned; null allowed.
    tarnAnimation* animation;
    // The system arrow unless the creator sets another.
    HCURSOR handle;
    std::string name;
};

}  // namespace Tessarin
