#include "Tessarin/Core/Cursor.h"

namespace Tessarin {

// Records whose creator does not say otherwise show no animation beside the
// arrow.
CCursor::CCursor() : besideArrow(false), animation(nullptr), handle(LoadCursorA(nullptr, IDC_ARROW)) {}

}  // namespace Tessarin
