// String tables ("[TARNSTRINGTABLE]" text files) read through the engine's
// resource loader, then looked up.
#include <cstring>

#include "engine2d/tarnStringTable.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Engine();
    const std::string path = fuzz::WriteScratch("Strings.txt", data, size);
    tarnStringTable table(path.c_str());
    for (const char* name : {"DEMO_TITLE", "a", "", "NAME"}) {
        if (const char* text = table.GetString(name)) (void)std::strlen(text);
    }
    table.SetString("a", "b");
    if (!table.GetString("a") || std::strcmp(table.GetString("a"), "b") != 0)
        fuzz::Fail("a string set is not the string read");
    return 0;
}
