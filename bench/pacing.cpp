// Frame pacing benchmark: the engine's own frame loop with an empty scene.
//
// For each frame rate (60 and 300 by default) the loop runs for a few seconds
// on the real clock with a frame callback that does nothing but note when it
// was called, and no drawing. Printed: frames run, how late each frame
// started against its deadline (the previous start plus the fixed delta, on
// the millisecond clock the loop reads), and the processor time the main
// thread used per second of wall time.
//
// For comparison the same deadlines are then met by the loop's sleep alone
// (no messages, no frame: the wake-up itself), and by watching the clock, the
// way the loop waited before it slept ("clock watching").
//
// It needs a window: run it on a desktop or under Xvfb; without a display the
// window comes from SDL's dummy video driver.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine2d/TARN_Impl.h"

namespace {

int64_t Ns(clockid_t clock) {
    struct timespec ts;
    clock_gettime(clock, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

TARN_Impl* g_engine = nullptr;
uint32_t g_fixed = 0;
uint32_t g_previousStart = 0;
bool g_first = true;
int64_t g_endNs = 0;
std::vector<double> g_late;  // microseconds after the deadline

bool Frame() {
    const int64_t now = Ns(CLOCK_MONOTONIC);
    const uint32_t start = g_engine->t0;
    if (!g_first) {
        // The deadline: the instant the millisecond count reached the
        // previous start plus the fixed delta (the clock is the monotonic one).
        const uint32_t dueMs = g_previousStart + g_fixed;
        const int64_t dueNs = (now / 1000000 - int32_t(uint32_t(now / 1000000) - dueMs)) * 1000000;
        g_late.push_back(double(now - dueNs) / 1000.0);
    }
    g_first = false;
    g_previousStart = start;
    return now >= g_endNs;
}

bool Render() { return false; }

struct Result {
    size_t frames;
    double seconds;
    double cpuShare;  // of one core
    double lateMedian, late99, lateMax;  // microseconds
};

Result Summarise(size_t frames, int64_t wallNs, int64_t cpuNs, std::vector<double> late) {
    Result r{frames, double(wallNs) / 1e9, double(cpuNs) / double(wallNs), 0, 0, 0};
    if (!late.empty()) {
        std::sort(late.begin(), late.end());
        r.lateMedian = late[late.size() / 2];
        r.late99 = late[std::min(late.size() - 1, late.size() * 99 / 100)];
        r.lateMax = late.back();
    }
    return r;
}

Result RunEngine(int fps, double seconds) {
    g_engine->System_SetStateInt(TARN_FPS, fps);
    g_fixed = uint32_t(1000 / fps);
    g_late.clear();
    g_first = true;
    const int64_t wall0 = Ns(CLOCK_MONOTONIC), cpu0 = Ns(CLOCK_THREAD_CPUTIME_ID);
    g_endNs = wall0 + int64_t(seconds * 1e9);
    g_engine->System_Start();
    const int64_t wall = Ns(CLOCK_MONOTONIC) - wall0, cpu = Ns(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    return Summarise(g_late.size() + 1, wall, cpu, g_late);
}

// The same deadlines met by reading the millisecond clock until it gets there
// (watch true), or by the loop's sleep alone, without messages or a frame.
Result RunBare(int fps, double seconds, bool watch) {
    const uint32_t fixed = uint32_t(1000 / fps);
    std::vector<double> late;
    const int64_t wall0 = Ns(CLOCK_MONOTONIC), cpu0 = Ns(CLOCK_THREAD_CPUTIME_ID);
    const int64_t end = wall0 + int64_t(seconds * 1e9);
    uint32_t start = timeGetTime();
    size_t frames = 0;
    for (;;) {
        if (watch) {
            while (timeGetTime() - start < fixed) {
            }
        } else {
            timeSleepUntil(start + fixed);
        }
        const int64_t now = Ns(CLOCK_MONOTONIC);
        const uint32_t dueMs = start + fixed;
        const int64_t dueNs = (now / 1000000 - int32_t(uint32_t(now / 1000000) - dueMs)) * 1000000;
        late.push_back(double(now - dueNs) / 1000.0);
        start = timeGetTime();
        ++frames;
        if (now >= end) break;
    }
    const int64_t wall = Ns(CLOCK_MONOTONIC) - wall0, cpu = Ns(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    return Summarise(frames, wall, cpu, late);
}

// judged: the line is the engine's, held to the targets (a share of a core
// by frame rate, the median start within 250 us of its deadline).
void Print(const char* what, int fps, const Result& r, bool judged = false) {
    std::printf("%-15s %3d fps: %5zu frames in %.2f s (%6.1f/s); start after deadline median %6.1f us, "
                "99%% %6.1f us, max %7.1f us; main thread %5.1f %% of a core",
                what, fps, r.frames, r.seconds, double(r.frames) / r.seconds, r.lateMedian, r.late99,
                r.lateMax, r.cpuShare * 100.0);
    if (judged) {
        const double share = fps <= 60 ? 0.05 : 0.15;
        std::printf("; targets %s", r.cpuShare < share && r.lateMedian <= 250.0 ? "met" : "NOT met");
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 3.0;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("VEILMARK_HEADLESS", "0", 1);

    g_engine = static_cast<TARN_Impl*>(tarnCreate(TARN_VERSION));
    g_engine->System_SetStateBool(TARN_WINDOWED, true);
    g_engine->System_SetStateBool(TARN_USESOUND, false);
    g_engine->System_SetStateBool(TARN_DONTSUSPEND, true);
    g_engine->System_SetStateInt(TARN_SCREENWIDTH, 320);
    g_engine->System_SetStateInt(TARN_SCREENHEIGHT, 240);
    g_engine->System_SetStateString(TARN_TITLE, "pacing");
    g_engine->System_SetStateFunc(TARN_FRAMEFUNC, Frame);
    g_engine->System_SetStateFunc(TARN_RENDERFUNC, Render);
    if (!g_engine->System_Initiate()) {
        std::fprintf(stderr, "pacing: the engine did not start: %s\n", g_engine->System_GetErrorMessage());
        return 1;
    }
    std::printf("empty scene, %.1f s per run; targets: under 5 %% of a core at 60 fps, under 15 %% at 300 fps, "
                "starts within 250 us of the deadline\n",
                seconds);
    const int rates[] = {60, 300};
    for (int fps : rates) Print("engine loop", fps, RunEngine(fps, seconds), true);
    for (int fps : rates) Print("sleep alone", fps, RunBare(fps, seconds, false));
    for (int fps : rates) Print("clock watching", fps, RunBare(fps, seconds, true));
    g_engine->System_Shutdown();
    g_engine->Release();
    return 0;
}
