// The headless switch and the process clock. The window-backed seams
// (presenting, display modes, full screen) live with the Windows stand-in.
#include "platform_internal.h"

#include <sys/prctl.h>
#include <time.h>

#include <atomic>
#include <cerrno>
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

namespace {
// The monotonic clock in nanoseconds; ClockMs and SleepUntilMs both read it,
// so a sleep ends exactly where the millisecond count turns.
int64_t MonotonicNs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

uint32_t ClockMs() {
    if (IsHeadless()) return g_manualMs.fetch_add(g_autoStep.load()) + g_autoStep.load();
    return uint32_t(MonotonicNs() / 1000000);
}

void SleepUntilMs(uint32_t ms) {
    if (IsHeadless()) {
        uint32_t now = g_manualMs.load();
        while (int32_t(ms - now) > 0 && !g_manualMs.compare_exchange_weak(now, ms)) {
        }
        return;
    }
    // The kernel may otherwise let a sleep run on by up to 50 us to merge
    // wake-ups; a deadline sleep asks for the least slack it can have.
    thread_local bool slackSet = false;
    if (!slackSet) {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        slackSet = true;
    }
    const int64_t nowNs = MonotonicNs();
    const int32_t ahead = int32_t(ms - uint32_t(nowNs / 1000000));
    if (ahead <= 0) return;
    // The instant the count turns to ms: the start of the current millisecond
    // plus the whole milliseconds still to go.
    const int64_t wakeNs = (nowNs / 1000000 + ahead) * 1000000;
    struct timespec wake;
    wake.tv_sec = time_t(wakeNs / 1000000000);
    wake.tv_nsec = long(wakeNs % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

void SetManualClock(uint32_t ms) { g_manualMs.store(ms); }
void AdvanceManualClock(uint32_t ms) { g_manualMs.fetch_add(ms); }
void SetManualClockAutoStep(uint32_t stepMs) { g_autoStep.store(stepMs); }

}  // namespace platform
