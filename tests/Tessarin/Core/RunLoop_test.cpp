/*
 * Tests CRunLoop against a device fixture. The delegate hears start, then frames, then finish, and
 * the engine's render function (CountRender) runs after every frame. A stop request lets the
 * current frame and its render finish. Nested Run calls stack, with GetCurrent and GetDepth
 * following the innermost loop. A loop ended by the engine quitting is popped off the stack too.
 */
#include "Tessarin/Core/RunLoop.h"

#include "engine2d/interface/device_fixture.h"

#include <functional>
#include <string>
#include <vector>

using Tessarin::CPointer;
using Tessarin::CRunLoop;
using Tessarin::CRunLoopDelegate;

namespace {

// The render function is a plain function with no context, so the fixture points this at its own
// log during each test and clears it afterwards.
std::vector<std::string>* g_calls = nullptr;

bool CountRender()
{
    g_calls->push_back("render");
    return false;
}

// Records what it hears; onFrame decides what each frame does.
class RecordingDelegate : public CRunLoopDelegate {
public:
    RecordingDelegate(const std::string& name, std::vector<std::string>& calls) : name(name), calls(calls) {}
    void OnRunLoopStart(CRunLoop*) override { calls.push_back(name + " start"); }
    void OnRunLoopFinish(CRunLoop*) override { calls.push_back(name + " finish"); }
    // frames is 1-based and is passed to onFrame; dt must be positive on every frame.
    void OnRunLoopFrame(CRunLoop* loop, float dt) override {
        ++frames;
        calls.push_back(name + " frame " + std::to_string(frames));
        EXPECT_GT(dt, 0.0f);
        if (onFrame)
            onFrame(loop, frames);
    }

    std::string name;
    std::vector<std::string>& calls;
    int frames = 0;
    std::function<void(CRunLoop*, int)> onFrame;
};

class RunLoopTest : public DeviceTest {
protected:
    // The base SetUp runs first so that engine exists before the render function is set on it.
    void SetUp() override {
        DeviceTest::SetUp();
        g_calls = &calls;
        engine->System_SetStateFunc(TARN_RENDERFUNC, CountRender);
    }
    void TearDown() override {
        g_calls = nullptr;
        DeviceTest::TearDown();
    }
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(RunLoopTest, AStoppedLoopFinishesItsFrameAndEndsAtTheNextStep) {
    CPointer<CRunLoop> loop(new CRunLoop);
    RecordingDelegate delegate("loop", calls);
    delegate.onFrame = [&](CRunLoop* l, int frame) {
        EXPECT_EQ(loop.Get(), CRunLoop::GetCurrent());
        EXPECT_TRUE(l->IsRunning());
        // Requested during frame 2, so frame 2's render still runs and no frame 3 follows.
        if (frame == 2)
            l->RequestStop();
    };
    loop->SetDelegate(&delegate);
    loop->Run();

    const std::vector<std::string> want = {"loop start",   "loop frame 1", "render", "loop frame 2",
                                           "render",       "loop finish"};
    EXPECT_EQ(want, calls);
    EXPECT_EQ(0u, CRunLoop::GetDepth());
    EXPECT_FALSE(loop->IsRunning());
    EXPECT_FALSE(loop->IsStopRequested());
    // The count taken for the run is given back; the holder's remains.
    EXPECT_EQ(1, loop->GetRefCount());
}

TEST_F(RunLoopTest, ANestedLoopTakesOverTheFramesUntilItStops) {
    CPointer<CRunLoop> outer(new CRunLoop);
    CPointer<CRunLoop> inner(new CRunLoop);
    RecordingDelegate outerDelegate("outer", calls);
    RecordingDelegate innerDelegate("inner", calls);
    // Asking outer to stop here must not end inner; it takes effect once outer is innermost again.
    innerDelegate.onFrame = [&](CRunLoop* l, int frame) {
        EXPECT_EQ(2u, CRunLoop::GetDepth());
        EXPECT_EQ(inner.Get(), CRunLoop::GetCurrent());
        if (frame == 2) {
            // A stop asked of the outer loop now waits until it is the
            // innermost again.
            outer->RequestStop();
            l->RequestStop();
        }
    };
    outerDelegate.onFrame = [&](CRunLoop*, int frame) {
        if (frame == 1) {
            // Blocks inside outer's first frame until inner stops. The "render" after "inner
            // finish" belongs to that frame, and outer's pending stop then ends it before a second
            // frame.
            inner->Run();
            EXPECT_EQ(outer.Get(), CRunLoop::GetCurrent());
        }
    };
    outer->SetDelegate(&outerDelegate);
    inner->SetDelegate(&innerDelegate);
    outer->Run();

    const std::vector<std::string> want = {
        "outer start",  "outer frame 1", "inner start", "inner frame 1", "render",
        "inner frame 2", "render",       "inner finish", "render",        "outer finish"};
    EXPECT_EQ(want, calls);
    EXPECT_EQ(0u, CRunLoop::GetDepth());
}

TEST_F(RunLoopTest, ALoopEndedByTheEngineLeavesTheStack) {
    // The window closing ends the engine's loop without a stop step: the run
    // loop must not stay behind on the stack for later frames to step.
    {
        CPointer<CRunLoop> loop(new CRunLoop);
        RecordingDelegate delegate("loop", calls);
        // Ending the engine's loop with the quit message skips RequestStop, and no "finish" is
        // heard.
        delegate.onFrame = [](CRunLoop*, int) { PostQuitMessage(0); };
        loop->SetDelegate(&delegate);
        loop->Run();
        EXPECT_EQ(0u, CRunLoop::GetDepth());
        EXPECT_FALSE(loop->IsRunning());
        const std::vector<std::string> want = {"loop start", "loop frame 1", "render"};
        EXPECT_EQ(want, calls);
    }
    // With no loop left, the frame callback does nothing.
    EXPECT_FALSE(CRunLoop::OnTarnFrame());
}
