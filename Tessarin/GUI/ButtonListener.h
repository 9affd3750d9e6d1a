// The interface through which a button reports to the screen that owns it:
// the left button went down on it and came up again, the mouse came over it
// and left it. Each operation gets the button's name; the defaults do
// nothing.
#pragma once

#include <string>

namespace EbrelFramework {

class CButtonListener {
public:
    virtual ~CButtonListener() {}
    virtual void ButtonPressed(const std::string& /*button*/) {}
    virtual void ButtonReleased(const std::string& /*button*/) {}
    virtual void ButtonMouseEnter(const std::string& /*button*/) {}
    virtual void ButtonMouseLeave(const std::string& /*button*/) {}
};

}  // namespace EbrelFramework
