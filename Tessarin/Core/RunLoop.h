// The run loop: turns the engine's frame loop into calls of a delegate, which
// hears when the loop starts, once per frame with the frame time, and when it
// has stopped. Loops nest: a loop run from inside a frame of another takes
// over the frames until it stops, and the enclosing loop goes on with the next
// frame. Every running loop is on a process-wide stack whose top is stepped.
#pragma once

#include "Tessarin/Core/RefCounter.h"

#include <cstddef>

namespace Tessarin {

class CRunLoop;
class CInputEvent;

// Every operation does nothing unless a delegate overrides it.
class CRunLoopDelegate {
public:
    virtual ~CRunLoopDelegate() {}
    virtual void HandleInputEvent(CRunLoop* /*loop*/, CInputEvent* /*event*/) {}
    virtual void OnRunLoopStart(CRunLoop* /*loop*/) {}
    virtual void OnRunLoopFinish(CRunLoop* /*loop*/) {}
    virtual void OnRunLoopFrame(CRunLoop* /*loop*/, float /*dt*/) {}
};

class CRunLoop : public CRefCounter {
public:
    CRunLoop() : m_running(false), m_stopRequested(false), m_delegate(nullptr) {}
    ~CRunLoop() override;

    // Not counted.
    void SetDelegate(CRunLoopDelegate* delegate) { m_delegate = delegate; }
    CRunLoopDelegate* GetDelegate() const { return m_delegate; }

    // Runs the engine's frame loop with this loop on top of the stack until
    // it is stopped (or the engine's loop ends by itself, when the window
    // closes). May be called from inside a frame of another loop.
    void Run();
    // One frame: with a stop requested, the loop leaves the stack, the
    // delegate hears that it finished, and the result is true (the engine
    // then ends its loop without drawing). Otherwise the delegate gets the
    // engine's frame time, and the result is false.
    bool Step();

    // The loop ends at its next step (when it is the innermost loop again).
    void RequestStop() { m_stopRequested = true; }
    bool IsStopRequested() const { return m_stopRequested; }
    bool IsRunning() const { return m_running; }

    // The engine's frame callback while run loops run: steps the innermost.
    static bool OnTarnFrame();
    // The innermost running loop, null when none runs.
    static CRunLoop* GetCurrent();
    static size_t GetDepth();

private:
    CRunLoop(const CRunLoop&) = delete;
    CRunLoop& operator=(const CRunLoop&) = delete;
    // Takes this loop off the stack, wherever it is.
    void LeaveStack();

    bool m_running;
    bool m_stopRequested;
    CRunLoopDelegate* m_delegate;
};

}  // namespace Tessarin
