#include "Tessarin/Core/Timer/Timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Tessarin::IAction;
using Tessarin::Timer;

namespace {

// The numbers (1-based) of the updates, out of count, in which the callback
// ran, at a steady frame time.
std::vector<int> CallsOver(Timer& timer, int& calls, int count, float dt)
{
    std::vector<int> at;
    for (int update = 1; update <= count; ++update) {
        const int before = calls;
        timer.Update(dt);
        if (calls != before)
            at.push_back(update);
    }
    return at;
}

}  // namespace

TEST(Timer, OneShotActions)
{
    struct Case {
        const char* what;
        float delay, duration, dt;
        std::vector<int> calls;
        int goneAfter;  // updates after which the timer is empty
    } cases[] = {
        {"at once", 0.0f, -1.0f, 0.1f, {1}, 2},
        // The delay reads 1.0, 0.75, 0.5, 0.25, then 0 at the fifth update.
        {"after a delay", 1.0f, -1.0f, 0.25f, {5}, 6},
        // The update that takes the duration below 0 still calls.
        {"for a duration", 0.0f, 0.5f, 0.25f, {1, 2, 3}, 4},
        {"a duration after a delay", 0.5f, 0.25f, 0.25f, {3, 4}, 5},
    };
    for (const Case& c : cases) {
        Timer timer;
        int calls = 0;
        timer.Add([&calls] { ++calls; }, c.delay, "label", false, 0.0f, c.duration, false);
        EXPECT_EQ(c.calls, CallsOver(timer, calls, c.goneAfter - 1, c.dt)) << c.what;
        EXPECT_EQ(1u, timer.GetActionCount()) << c.what;
        timer.Update(c.dt);
        EXPECT_EQ(0u, timer.GetActionCount()) << c.what;
    }
}

// A repeating action runs, waits its pause and runs again; a pause that
// counts down to exactly 0 restarts like an overrun one instead of leaving
// the action waiting for ever.
TEST(Timer, RepeatingActionsRunAgainAfterTheirPause)
{
    struct Case {
        float pause, dt;
        std::vector<int> calls;
    } cases[] = {
        // The call; the end of the run, pause 0.3; 0.1; -0.1; the restart.
        {0.5f, 0.2f, {1, 6, 11, 16}},
        {0.5f, 0.25f, {1, 5, 9, 13}},
        {0.25f, 0.25f, {1, 4, 7, 10, 13, 16}},
        {1.0f, 0.25f, {1, 7, 13}},
        {0.375f, 0.125f, {1, 6, 11, 16}},
        {0.0f, 0.25f, {1, 3, 5, 7, 9, 11, 13, 15}},
    };
    for (const Case& c : cases) {
        Timer timer;
        int calls = 0;
        timer.Add([&calls] { ++calls; }, 0.0f, "label", true, c.pause, -1.0f, false);
        EXPECT_EQ(c.calls, CallsOver(timer, calls, 16, c.dt)) << c.pause << " at " << c.dt;
    }
}

TEST(Timer, ARepeatingRunWithADurationCallsThroughItOnlyTheFirstTime)
{
    Timer timer;
    int calls = 0;
    timer.Add([&calls] { ++calls; }, 0.0f, "label", true, 0.25f, 0.5f, false);
    // Three calls in the first run, then one per run.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 6, 9}), CallsOver(timer, calls, 10, 0.25f));
}

TEST(Timer, UnlimitedActionsRunUntilCleared)
{
    Timer timer;
    int calls = 0;
    auto action = timer.Add([&calls] { ++calls; }, 0.0f, "label", true, 0.5f, IAction::UNLIMITED, false);
    EXPECT_EQ(20u, CallsOver(timer, calls, 20, 0.3f).size());
    EXPECT_EQ(IAction::UNLIMITED, action->GetDuration());
    timer.Clear();
    timer.Update(0.3f);
    EXPECT_EQ(20, calls);
}

TEST(Timer, TimeDependentActionsGetTheFrameTime)
{
    Timer timer;
    std::vector<float> seen;
    auto action = timer.Add([&seen](float dt) { seen.push_back(dt); }, 0.5f, 0.0f, "label", false, 0.0f,
                            -1.0f, false);
    EXPECT_EQ(0.5f, action->GetDuration());
    for (int i = 0; i < 4; ++i)
        timer.Update(0.25f);
    EXPECT_EQ((std::vector<float>{0.25f, 0.25f, 0.25f}), seen);
    EXPECT_EQ(0u, timer.GetActionCount());
}

// Callbacks change their own timer: the pass goes on with the actions it
// started with; actions added run from the next pass. Run under ASan.
TEST(Timer, CallbacksMayRemoveAddAndClear)
{
    Timer timer;
    std::vector<int> order;
    Timer::ActionPtr self;
    self = timer.Add(
        [&] {
            order.push_back(1);
            self->Remove();
            self.reset();  // the timer's pass still holds it
            timer.Add([&order] { order.push_back(4); }, 0.0f, "added", false, 0.0f, -1.0f, false);
        },
        0.0f, "removes itself", false, 0.0f, -1.0f, false);
    timer.Add(
        [&] {
            order.push_back(2);
            timer.Clear();
        },
        0.0f, "clears", false, 0.0f, -1.0f, false);
    timer.Add([&order] { order.push_back(3); }, 0.0f, "cleared", false, 0.0f, -1.0f, false);

    timer.Update(0.1f);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
    EXPECT_EQ(0u, timer.GetActionCount());

    timer.Add([&] { timer.Add([&order] { order.push_back(5); }, 0.0f, "", false, 0.0f, -1.0f, false); },
              0.0f, "adds", false, 0.0f, -1.0f, false);
    timer.Update(0.1f);
    EXPECT_EQ(2u, timer.GetActionCount());
    timer.Update(0.1f);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 5}), order);
}

TEST(Timer, AnActionOutlivingItsTimerIsNoLongerInIt)
{
    Timer::ActionPtr kept;
    int calls = 0;
    {
        Timer timer;
        kept = timer.Add([&calls] { ++calls; }, 0.0f, "label", false, 0.0f, -1.0f, false);
        EXPECT_FALSE(timer.IsPaused());
        timer.SetPaused(true);
        EXPECT_TRUE(timer.IsPaused());
    }
    kept->Remove();
    kept->Update(0.1f);
    kept->Update(0.1f);
    EXPECT_EQ(1, calls);
}
