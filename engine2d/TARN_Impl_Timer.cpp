// The frame loop, the timer queries, the frame-time smoother, the power status
// and the random generator.
#include "engine2d/TARN_Impl.h"

// ---- Random generator ----

namespace {
uint32_t g_seed = 0;

uint32_t Next() {
    g_seed = g_seed * 214013u + 2531011u;
    return g_seed;
}
}  // namespace

namespace tarnRandom {

void Seed(uint32_t seed) { g_seed = seed; }

uint32_t State() { return g_seed; }

int Int(int min, int max) {
    uint32_t s = Next();
    // Ordered bounds and a 64-bit span, so the full 32-bit range and swapped
    // bounds stay defined and inside [min, max].
    if (max < min) {
        int t = min;
        min = max;
        max = t;
    }
    uint64_t span = uint64_t(int64_t(max) - int64_t(min)) + 1;
    uint64_t r = uint64_t(s ^ (s >> 15)) % span;
    return int(int64_t(min) + int64_t(r));
}

float Float(float min, float max) {
    uint32_t s = Next();
    return min + float(s >> 16) * (1.0f / 65535.0f) * (max - min);
}

}  // namespace tarnRandom

void TARN_Impl::Random_Seed(int seed) {
    if (!seed) seed = int(timeGetTime());
    tarnRandom::Seed(uint32_t(seed));
}

int TARN_Impl::Random_Int(int min, int max) { return tarnRandom::Int(min, max); }

float TARN_Impl::Random_Float(float min, float max) { return tarnRandom::Float(min, max); }

// ---- Timer ----

float TARN_Impl::Timer_GetTime() { return fTime; }

float TARN_Impl::Timer_GetDelta() { return fDeltaTime; }

int TARN_Impl::Timer_GetFPS() { return nFPS; }

int TARN_Impl::FrameTimeSmoother::Update(uint32_t costMs, int fixedDelta) {
    float x = float(costMs);
    float rate = 0.05f;
    if (x > average_ * 1.1f && average_ > 15.0f)
        rate = 0.4f;
    else if (x < average_ && x > average_ * 0.75f)
        rate = 0.001f;
    average_ = average_ + (x - average_) * rate;

    int n = 0;
    if (average_ != 0.0f) n = int(average_);
    // Stretch the frame so that a whole number of frames fills a second. From
    // 1000 ms on a frame is longer than the second itself and stays as it is.
    if (n != 0 && n < 1000) n = int(float(n) / (1.0f - float(1000 % n) / 1000.0f));
    return n > fixedDelta ? n - fixedDelta : 0;
}

void TARN_Impl::_ReadPowerStatus() {
    typedef BOOL(WINAPI * GetPowerStatusFunc)(LPSYSTEM_POWER_STATUS);
    nPowerStatus = TARNPWR_UNSUPPORTED;
    if (!hKrnl32 || !lpfnGetSystemPowerStatus) return;
    SYSTEM_POWER_STATUS ps;
    if (!((GetPowerStatusFunc)lpfnGetSystemPowerStatus)(&ps)) return;
    if (ps.ACLineStatus == 1)
        nPowerStatus = TARNPWR_AC;
    else if (ps.BatteryFlag < 128)
        nPowerStatus = ps.BatteryLifePercent;
}

// ---- Frame loop ----

bool TARN_Impl::System_Start() {
    MSG msg;

    if (!hwnd) {
        _PostError("System_Start: System_Initiate wasn't called");
        return false;
    }
    if (!procFrameFunc) {
        _PostError("System_Start: No frame function defined");
        return false;
    }

    nLoopNesting++;
    bActive = true;
    bool frameUncleared = false;  // a frame ran since the queue was last cleared

    for (;;) {
        // Messages are dispatched untranslated: characters come with the
        // input events. Mouse input that would make the frame judge a press
        // elsewhere than where it came stays, with what follows it, for the
        // next frame.
        if (!hwndParent) {
            bool quit = false;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                if (msg.message != WM_QUIT && _InputWaitsForNextFrame(msg)) break;
                PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
                if (msg.message == WM_QUIT) {
                    quit = true;
                    break;
                }
                DispatchMessageA(&msg);
            }
            if (quit) break;
        }

        _UpdateMouse();

        if (!bActive && !bDontSuspend) {
            Sleep(1);
            continue;
        }

        // A frame is due once at least 1 ms, the fixed delta and the extra
        // delay have passed since the last one started.
        uint32_t due = nFixedDelta + uint32_t(nExtraDelay);
        if (due < 1) due = 1;
        dt = timeGetTime() - t0;

        if (dt >= due) {
            fDeltaTime = dt / 1000.0f;
            // A long stall (a dragged window, a breakpoint) is not game time.
            if (fDeltaTime > 0.2f) fDeltaTime = nFixedDelta ? nFixedDelta / 1000.0f : 0.01f;
            fTime += fDeltaTime;

            t0 = timeGetTime();
            if (t0 - t0fps <= 1000) {
                cfps++;
            } else {
                nFPS = cfps;
                cfps = 0;
                t0fps = t0;
                _ReadPowerStatus();
            }

            if (procFrameFunc()) break;
            frameUncleared = true;
            if (procRenderFunc) procRenderFunc();

            if (bFrameSmoothing) {
                if (!pSmoother) pSmoother = new FrameTimeSmoother;
                nExtraDelay = pSmoother->Update(timeGetTime() - t0, int(nFixedDelta));
            }

            // A child window runs exactly one frame per call.
            if (hwndParent) break;

            _ClearQueue();
            frameUncleared = false;
        } else {
            // Sleep to the moment the clock reaches the due time, which is when
            // watching the clock would have started the frame, and take the
            // messages that came meanwhile before running it.
            timeSleepUntil(t0 + due);
        }

        if (fDeferredSwitchTime > 0.0f && Timer_GetTime() >= fDeferredSwitchTime) {
            System_SwitchDisplayMode();
            fDeferredSwitchTime = -1.0f;
        }
    }

    // Input that came after the last frame was cleared has been seen by no
    // frame (the callback that ended the loop only asked to stop): it stays,
    // with what the keys have still to show, for the next frame that runs,
    // also when it was left for the next frame.
    if (frameUncleared) _ClearQueue();
    nLoopNesting--;
    if (!nLoopNesting) bActive = false;
    return true;
}
