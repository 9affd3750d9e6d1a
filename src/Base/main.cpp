// The program: one application object, started and run until it ends.
// Without a desktop (VEILMARK_HEADLESS=1) time is a manual clock that every
// reading moves on, so the frame loop's waits end.
#include <cstdlib>
#include <cstring>

#include "clock.h"
#include "src/Base/DemoApp.h"

int main()
{
    const char* env = std::getenv("VEILMARK_HEADLESS");
    if (env && *env && std::strcmp(env, "0") != 0)
        platform::SetManualClockAutoStep(1);

    DemoApp app;
    if (app.Initiate())
        app.Run();
    return 0;
}
