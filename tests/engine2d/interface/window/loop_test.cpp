// The frame loop on the manual clock: deltas, pacing, the frame-rate window,
// stopping, inactivity, nesting, the deferred display switch, clock wrap, and
// short key presses across the ends of loops.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine2d/interface/device_fixture.h"

namespace {

TARN_Impl* g_engine = nullptr;
std::vector<uint32_t> g_costs;   // ms each frame's callback spends, on the manual clock
std::vector<float> g_deltas;
std::vector<uint32_t> g_starts;
std::vector<int> g_fps;
std::vector<bool> g_windowed;
int g_frames = 0;
int g_stopAt = 0;
int g_renders = 0;

bool Frame() {
    g_deltas.push_back(g_engine->Timer_GetDelta());
    g_starts.push_back(g_engine->t0);
    g_fps.push_back(g_engine->Timer_GetFPS());
    g_windowed.push_back(g_engine->System_GetStateBool(TARN_WINDOWED));
    uint32_t cost = g_frames < int(g_costs.size()) ? g_costs[g_frames] : 10;
    g_frames++;
    platform::AdvanceManualClock(cost);
    return g_frames >= g_stopAt;
}

bool Render() {
    g_renders++;
    return false;
}

class LoopTest : public DeviceTest {
protected:
    void SetUp() override {
        width = 800;  // a size with a full-screen mode, for the display switch
        height = 600;
        DeviceTest::SetUp();
        // The loop reads the clock only through the frames' own costs.
        platform::SetManualClockAutoStep(0);
        g_engine = engine;
        g_costs.clear();
        g_deltas.clear();
        g_starts.clear();
        g_fps.clear();
        g_windowed.clear();
        g_frames = 0;
        g_renders = 0;
        engine->System_SetStateFunc(TARN_FRAMEFUNC, Frame);
        engine->System_SetStateFunc(TARN_RENDERFUNC, Render);
    }

    void Run(int frames, uint32_t firstWait = 10) {
        g_stopAt = frames;
        platform::AdvanceManualClock(firstWait);
        EXPECT_TRUE(engine->System_Start());
    }
};

}  // namespace

TEST_F(LoopTest, LongFramesAreClampedToANormalStep) {
    g_costs = {5000, 200, 201, 30};
    Run(5);
    ASSERT_EQ(g_deltas.size(), 5u);
    EXPECT_FLOAT_EQ(g_deltas[0], 0.01f);
    EXPECT_FLOAT_EQ(g_deltas[1], 0.01f) << "a 5 s stall";
    EXPECT_FLOAT_EQ(g_deltas[2], 0.2f) << "200 ms is kept";
    EXPECT_FLOAT_EQ(g_deltas[3], 0.01f);
    EXPECT_FLOAT_EQ(g_deltas[4], 0.03f);
    EXPECT_FLOAT_EQ(engine->Timer_GetTime(), 0.01f + 0.01f + 0.2f + 0.01f + 0.03f);
    EXPECT_EQ(g_renders, 4) << "the frame that stops the loop is not rendered";

    // With a fixed delta, the stall becomes one fixed step.
    engine->System_SetStateInt(TARN_FPS, 50);
    g_frames = 0;
    g_deltas.clear();
    g_costs = {5000, 25};
    Run(3, 20);
    ASSERT_EQ(g_deltas.size(), 3u);
    EXPECT_FLOAT_EQ(g_deltas[1], 0.02f);
    EXPECT_FLOAT_EQ(g_deltas[2], 0.025f);
}

TEST_F(LoopTest, FixedDeltaPacesFrames) {
    platform::SetManualClockAutoStep(1);
    engine->System_SetStateInt(TARN_FPS, 60);
    g_costs.assign(20, 1);
    Run(20);
    ASSERT_EQ(g_starts.size(), 20u);
    for (size_t i = 1; i < g_starts.size(); i++) {
        uint32_t gap = g_starts[i] - g_starts[i - 1];
        EXPECT_GE(gap, 16u);
        EXPECT_LE(gap, 20u);
    }
}

// The loop sleeps to each frame's due time instead of watching the clock. A
// frame must start exactly when watching would have started it: once its
// callback's cost, 1 ms, and the fixed delta plus the smoother's extra delay
// have all passed since the previous start. The manual clock moves only
// through the frames' costs and the loop's own sleeps (with no reads stepping
// it, a loop that watched the clock would never get there).
TEST_F(LoopTest, FramesStartWhenWatchingTheClockWouldStartThem) {
    const struct {
        int fps;
        bool smoothing;
        std::vector<uint32_t> costs;
    } cases[] = {
        {0, false, {0, 0, 3, 0, 250, 0}},           // no limit: at least 1 ms apart
        {60, false, {0, 5, 15, 16, 17, 40, 1}},     // fixed delta 16 ms
        {300, false, {0, 1, 2, 3, 4, 0}},           // fixed delta 3 ms
        {60, true, {20, 20, 20, 20, 45, 5, 5, 5}},  // the smoother adds delay
        {0, true, {30, 30, 30, 30, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fps " << c.fps << (c.smoothing ? " smoothed" : ""));
        engine->System_SetStateInt(TARN_FPS, c.fps);
        engine->System_SetStateBool(TARN_FRAMESMOOTHING, c.smoothing);
        delete engine->pSmoother;
        engine->pSmoother = nullptr;
        g_frames = 0;
        g_starts.clear();
        g_costs = c.costs;
        g_costs.push_back(0);
        Run(int(g_costs.size()));
        ASSERT_EQ(g_starts.size(), g_costs.size());

        TARN_Impl::FrameTimeSmoother smoother;
        const uint32_t fixed = c.fps > 0 ? uint32_t(1000 / c.fps) : 0;
        uint32_t extra = 0;
        for (size_t i = 0; i + 1 < g_starts.size(); i++) {
            if (c.smoothing) extra = uint32_t(smoother.Update(g_costs[i], int(fixed)));
            const uint32_t due = std::max<uint32_t>(1, fixed + extra);
            EXPECT_EQ(g_starts[i + 1] - g_starts[i], std::max(g_costs[i], due)) << "after frame " << i;
        }
    }
}

TEST_F(LoopTest, FrameRateCountsFramesStartingWithinTheWindow) {
    // Frames start every 10 ms; the window opened at start-up.
    Run(103);
    ASSERT_EQ(g_fps.size(), 103u);
    EXPECT_EQ(g_fps[99], 0) << "the frame at +1000 ms still counts in the first window";
    EXPECT_EQ(g_fps[100], 100);
    EXPECT_EQ(engine->cfps, 2) << "the frame opening the window is not counted";
}

TEST_F(LoopTest, FrameCallbackStoppingAtOnceIsNotRendered) {
    Run(1);
    EXPECT_EQ(g_frames, 1);
    EXPECT_EQ(g_renders, 0);
    EXPECT_FALSE(engine->System_IsActive());
}

TEST_F(LoopTest, TheClockMayWrap) {
    platform::SetManualClock(0xFFFFFFE0u);
    engine->t0 = engine->t0fps = 0xFFFFFFE0u;
    Run(6);
    for (float d : g_deltas) EXPECT_FLOAT_EQ(d, 0.01f);
}

namespace {
bool g_innerActive = false;
int g_nesting = 0;
bool InnerFrame() {
    platform::AdvanceManualClock(10);
    return true;
}
bool OuterFrame() {
    platform::AdvanceManualClock(10);
    g_engine->System_SetStateFunc(TARN_FRAMEFUNC, InnerFrame);
    g_engine->System_Start();
    g_engine->System_SetStateFunc(TARN_FRAMEFUNC, OuterFrame);
    g_innerActive = g_engine->System_IsActive();
    g_nesting = g_engine->nLoopNesting;
    return true;
}
bool PostQuitOnFocusLost() {
    PostQuitMessage(0);
    return false;
}
bool DeactivateThenCount() {
    platform::AdvanceManualClock(10);
    if (++g_frames == 1) PostMessageA(g_engine->hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    return g_frames >= g_stopAt;
}
}  // namespace

TEST_F(LoopTest, NestedLoopsKeepTheEngineActiveUntilTheOutermostEnds) {
    engine->System_SetStateFunc(TARN_FRAMEFUNC, OuterFrame);
    platform::AdvanceManualClock(10);
    EXPECT_TRUE(engine->System_Start());
    EXPECT_TRUE(g_innerActive);
    EXPECT_EQ(g_nesting, 1);
    EXPECT_FALSE(engine->System_IsActive());
    EXPECT_EQ(engine->nLoopNesting, 0);
}

TEST_F(LoopTest, InactiveWindowRunsNoFramesUnlessToldNotToSuspend) {
    engine->System_SetStateFunc(TARN_FRAMEFUNC, DeactivateThenCount);
    engine->System_SetStateFunc(TARN_FOCUSLOSTFUNC, PostQuitOnFocusLost);
    g_stopAt = 5;
    platform::AdvanceManualClock(10);
    EXPECT_TRUE(engine->System_Start());
    EXPECT_EQ(g_frames, 1);

    engine->System_SetStateFunc(TARN_FOCUSLOSTFUNC, nullptr);
    engine->System_SetStateBool(TARN_DONTSUSPEND, true);
    g_frames = 0;
    platform::AdvanceManualClock(10);
    EXPECT_TRUE(engine->System_Start());
    EXPECT_EQ(g_frames, 5);
}

TEST_F(LoopTest, QuitMessageEndsTheLoopOnce) {
    PostQuitMessage(0);
    g_stopAt = 1000;
    EXPECT_TRUE(engine->System_Start());
    EXPECT_EQ(g_frames, 0);
    Run(2);
    EXPECT_EQ(g_frames, 2);
}

TEST_F(LoopTest, DeferredSwitchHappensOnceItsGameTimeIsReached) {
    ASSERT_TRUE(engine->System_GetStateBool(TARN_WINDOWED));
    engine->bWinTab = true;
    engine->fDeferredSwitchTime = 0.045f;
    Run(7);
    // Frames add 0.01 s each; the switch follows the fifth frame.
    EXPECT_EQ(g_windowed, (std::vector<bool>{true, true, true, true, true, false, false}));
    EXPECT_FALSE(engine->System_GetStateBool(TARN_WINDOWED));
    EXPECT_FALSE(engine->bWinTab);
    EXPECT_EQ(engine->fDeferredSwitchTime, -1.0f);
}

namespace {
bool StopOnEscape() {
    platform::AdvanceManualClock(10);
    g_frames++;
    return g_engine->Input_KeyDown(VK_ESCAPE) || g_frames > 50;
}
}  // namespace

TEST_F(LoopTest, EscapeAndTheCloseButtonEndTheProgramLoop) {
    // What veilmark relies on: a frame function watching Escape, and no exit
    // callback, so closing the window ends the loop.
    engine->System_SetStateFunc(TARN_FRAMEFUNC, StopOnEscape);
    platform::headless::KeyDown("Escape");
    platform::AdvanceManualClock(10);
    EXPECT_TRUE(engine->System_Start());
    EXPECT_EQ(g_frames, 1);
    platform::headless::KeyUp("Escape");

    g_frames = 0;
    platform::headless::Event close;
    close.type = platform::headless::Event::Close;
    platform::headless::PostEvent(close);
    platform::AdvanceManualClock(10);
    EXPECT_TRUE(engine->System_Start());
    EXPECT_EQ(g_frames, 0);
    EXPECT_FALSE(IsWindow(engine->hwnd));
}

namespace {
// One frame that polls Escape, then a step that stops the loop, as the run
// loop of the engine core stops.
bool g_stopNext = false;
std::string g_escapeSeen;
bool PollEscapeOnce() {
    if (g_stopNext) {
        g_stopNext = false;
        return true;
    }
    g_escapeSeen += g_engine->Input_GetFrameKeyState(VK_ESCAPE) ? '1' : '0';
    platform::AdvanceManualClock(10);
    g_stopNext = true;
    return false;
}
}  // namespace

// Escape tapped before each of two loops of one frame: the second tap's
// press, owed while its frame shows the first tap's release, is still shown
// by the frame of the loop after, though a loop ended in between.
TEST_F(LoopTest, APressStillToShowOutlastsTheEndOfALoop) {
    engine->System_SetStateFunc(TARN_FRAMEFUNC, PollEscapeOnce);
    g_escapeSeen.clear();
    for (int loop = 0; loop < 4; ++loop) {
        if (loop < 2) {
            platform::headless::KeyDown("Escape");
            platform::headless::KeyUp("Escape");
        }
        platform::AdvanceManualClock(10);
        EXPECT_TRUE(engine->System_Start());
    }
    EXPECT_EQ(g_escapeSeen, "1010");
}

namespace {
// Per frame: where the pointer is, and whether the left button went down (D)
// or up (U) in it; then a step that stops the loop, as the run loop of the
// engine core stops.
std::vector<std::string> g_pointerFrames;
bool RecordPointer() {
    if (int(g_pointerFrames.size()) >= g_stopAt) return true;
    float x = 0, y = 0;
    g_engine->Input_GetMousePos(&x, &y);
    std::string seen = std::to_string(int(x)) + "," + std::to_string(int(y));
    if (g_engine->Input_KeyDown(TARNK_LBUTTON)) seen += " D";
    if (g_engine->Input_KeyUp(TARNK_LBUTTON)) seen += " U";
    g_pointerFrames.push_back(seen);
    platform::AdvanceManualClock(10);
    return false;
}
}  // namespace

// Input that came between two frames: every press is seen in a frame whose
// pointer is where the press's own message puts it, and a move before it has
// a frame of its own first, so that what is under the pointer is known before
// the press is judged. Each frame is a loop of its own, as a program that
// runs one frame per call runs them: input left for the next frame is not
// lost when the loop ends.
TEST_F(LoopTest, EachPressIsJudgedWhereItCame) {
    using namespace platform::headless;
    engine->System_SetStateFunc(TARN_FRAMEFUNC, RecordPointer);
    const struct {
        const char* what;
        std::vector<std::vector<int>> input;  // per event: button (0: a move), down, x, y
        std::vector<std::string> frames;
    } cases[] = {
        {"a press where the pointer is", {{1, 1, 10, 10}, {1, 0, 10, 10}}, {"10,10 D U", "10,10"}},
        {"a jump and a click", {{0, 0, 200, 150}, {1, 1, 200, 150}, {1, 0, 200, 150}},
         {"200,150", "200,150 D U", "200,150"}},
        {"a click where no move took the pointer", {{1, 1, 300, 200}, {1, 0, 300, 200}},
         {"300,200", "300,200 D U", "300,200"}},
        {"a press, a move and the release", {{1, 1, 10, 10}, {0, 0, 50, 60}, {1, 0, 50, 60}},
         {"10,10 D", "50,60 U", "50,60"}},
        {"two taps at two places", {{0, 0, 100, 100}, {1, 1, 100, 100}, {1, 0, 100, 100},
                                    {0, 0, 400, 300}, {1, 1, 400, 300}, {1, 0, 400, 300}},
         {"100,100", "100,100 D U", "400,300", "400,300 D U", "400,300"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The pointer rests at (10, 10) when the input comes.
        MouseMove(10, 10);
        g_pointerFrames.clear();
        Run(1);
        g_pointerFrames.clear();
        for (const auto& e : c.input) {
            if (e[0] == 0)
                MouseMove(e[2], e[3]);
            else
                MouseButton(e[0], e[1] != 0, e[2], e[3]);
        }
        for (size_t frame = 0; frame < c.frames.size(); ++frame) {
            g_stopAt = int(frame) + 1;
            platform::AdvanceManualClock(10);
            EXPECT_TRUE(engine->System_Start());
        }
        EXPECT_EQ(g_pointerFrames, c.frames);
    }
}
