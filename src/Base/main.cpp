// The program: the game's application, started through its scripts and run
// until it ends. Without a desktop (VEILMARK_HEADLESS=1) time is a manual
// clock that every reading moves on, so the frame loop's waits end. An engine
// that cannot start (without a desktop and not headless, among others) ends
// the program at once, with status 1.
#include <cstdlib>
#include <cstring>

#include "clock.h"
#include "src/Base/GameApp.h"

int main()
{
    const char* env = std::getenv("VEILMARK_HEADLESS");
    if (env && *env && std::strcmp(env, "0") != 0)
        platform::SetManualClockAutoStep(1);
    // Without a desktop the engine could not open its window: the program has
    // said why on standard error, and its caller learns it from the status.
    return GameMain();
}
