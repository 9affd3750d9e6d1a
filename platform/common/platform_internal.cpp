// First cut of the platform seams: headless behaviour only. The Windows
// stand-in replaces the window-backed parts.
#include "platform_internal.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "clock.h"

namespace platform {

namespace {
int g_headless = -1;  // -1: not decided yet, read from the environment
uint32_t g_manualMs = 0;
uint32_t g_autoStep = 0;

const DisplayMode kHeadlessModes[] = {
    {640, 480, 60}, {800, 600, 60}, {1024, 768, 60}, {1280, 1024, 60},
};
}  // namespace

bool IsHeadless() {
    if (g_headless < 0) {
        const char* env = std::getenv("VEILMARK_HEADLESS");
        g_headless = (env && std::strcmp(env, "0") != 0 && *env) ? 1 : 0;
    }
    return g_headless == 1;
}

void SetHeadless(bool headless) { g_headless = headless ? 1 : 0; }

bool PresentToWindow(HWND, const uint32_t*, int, int, int) { return true; }

int DisplayModeCount() { return int(sizeof(kHeadlessModes) / sizeof(kHeadlessModes[0])); }

bool GetDisplayMode(int index, DisplayMode* mode) {
    if (index < 0 || index >= DisplayModeCount() || !mode) return false;
    *mode = kHeadlessModes[index];
    return true;
}

bool GetDesktopDisplayMode(DisplayMode* mode) { return GetDisplayMode(3, mode); }

uint32_t ClockMs() {
    if (IsHeadless()) {
        g_manualMs += g_autoStep;
        return g_manualMs;
    }
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetManualClock(uint32_t ms) { g_manualMs = ms; }
void AdvanceManualClock(uint32_t ms) { g_manualMs += ms; }
void SetManualClockAutoStep(uint32_t stepMs) { g_autoStep = stepMs; }

}  // namespace platform
