// The developer console's history file ("ConsoleHistory.txt"), read as the
// console reads it when it is made. The cursor read must lie within the
// entries whatever the file holds, browsing must stay within them, and what
// the console writes back when it goes must read to the same history.
#include "Tessarin/Script/Console.h"

#include <unistd.h>

#include "support/FuzzSupport.h"

namespace {

tarnInputEvent Key(int key)
{
    tarnInputEvent event = {};
    event.type = TARNINPUT_KEYDOWN;
    event.key = key;
    return event;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without an engine the console keeps its history in the current folder.
    static const bool inScratch = chdir(fuzz::ScratchFolder().c_str()) == 0;
    if (!inScratch) fuzz::Fail("the scratch folder cannot be entered");
    fuzz::WriteScratch("ConsoleHistory.txt", data, size);

    std::vector<std::string> history;
    unsigned cursor = 0;
    {
        Tessarin::CPointer<Tessarin::CConsole> console(new Tessarin::CConsole("fuzz"));
        if (console->GetHistoryCursor() > console->GetHistory().size())
            fuzz::Fail("the history cursor lies past the entries");
        for (int key : {VK_UP, VK_UP, VK_DOWN, VK_UP}) {
            console->HandleKey(Key(key));
            if (console->GetHistoryCursor() > console->GetHistory().size())
                fuzz::Fail("browsing took the cursor past the entries");
        }
        history = console->GetHistory();
        cursor = console->GetHistoryCursor();
    }
    Tessarin::CPointer<Tessarin::CConsole> again(new Tessarin::CConsole("fuzz"));
    if (again->GetHistory() != history || again->GetHistoryCursor() != cursor)
        fuzz::Fail("the written history does not read back as it was");
    return 0;
}
