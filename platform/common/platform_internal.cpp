// The headless switch and the process clock. The window-backed seams
// (presenting, display modes, full screen) live with the Windows stand-in.
#include "platform_internal.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "clock.h"

namespace platform {

namespace {
std::atomic<int> g_headless{-1};  // -1: not decided yet, read from the environment
std::atomic<uint32_t> g_manualMs{0};
std::atomic<uint32_t> g_autoStep{0};
}  // namespace

bool IsHeadless() {
    int value = g_headless.load();
    if (value < 0) {
        const char* env = std::getenv("VEILMARK_HEADLESS");
        value = (env && *env && std::strcmp(env, "0") != 0) ? 1 : 0;
        g_headless.store(value);
    }
    return value == 1;
}

void SetHeadless(bool headless) { g_headless.store(headless ? 1 : 0); }

uint32_t ClockMs() {
    if (IsHeadless()) return g_manualMs.fetch_add(g_autoStep.load()) + g_autoStep.load();
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetManualClock(uint32_t ms) { g_manualMs.store(ms); }
void AdvanceManualClock(uint32_t ms) { g_manualMs.fetch_add(ms); }
void SetManualClockAutoStep(uint32_t stepMs) { g_autoStep.store(stepMs); }

}  // namespace platform
