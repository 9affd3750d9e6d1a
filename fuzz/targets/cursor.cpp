// Cursor files (.cur) loaded by the platform and shown over the engine's
// window, then destroyed.
#include <windows.h>

#include "engine2d/TARN_Impl.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TARN_Impl* engine = static_cast<TARN_Impl*>(fuzz::Engine());
    const std::string path = fuzz::WriteScratch("cursor.cur", data, size);
    HCURSOR cursor = LoadCursorFromFileA(path.c_str());
    if (!cursor) return 0;
    engine->Input_SetCursor(cursor);
    engine->Input_SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    if (!DestroyCursor(cursor)) fuzz::Fail("a loaded cursor cannot be destroyed");
    return 0;
}
