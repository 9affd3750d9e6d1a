// The interface through which a list box reports to the screen that owns it:
// the left button went down on the list box. The default does nothing.
#pragma once

#include <string>

namespace EbrelFramework {

class CListboxListener {
public:
    virtual ~CListboxListener() {}
    // The list box's name first.
    virtual void ListboxItemSelected(const std::string& /*listbox*/, const std::string& /*item*/) {}
};

}  // namespace EbrelFramework
