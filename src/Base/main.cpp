// The program: the game's application, started through its scripts and run
// until it ends. Without a desktop (VEILMARK_HEADLESS=1) time is a manual
// clock that every reading moves on, so the frame loop's waits end.
#include <cstdlib>
#include <cstring>

#include "clock.h"
#include "src/Base/GameApp.h"

int main()
{
    const char* env = std::getenv("VEILMARK_HEADLESS");
    if (env && *env && std::strcmp(env, "0") != 0)
        platform::SetManualClockAutoStep(1);
    return GameMain();
}
