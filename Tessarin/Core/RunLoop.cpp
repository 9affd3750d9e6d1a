#include "Tessarin/Core/RunLoop.h"

#include <algorithm>
#include <deque>

#include "engine2d/TARN_Impl.h"

namespace Tessarin {

namespace {

// The running loops, innermost at the back; not counted.
std::deque<CRunLoop*>& Stack()
{
    static std::deque<CRunLoop*> stack;
    return stack;
}

}  // namespace

CRunLoop::~CRunLoop()
{
    // A loop never stays on the stack past its life, so the frame callback
    // can never step a deleted one.
    LeaveStack();
}

void CRunLoop::LeaveStack()
{
    std::deque<CRunLoop*>& stack = Stack();
    auto it = std::find(stack.rbegin(), stack.rend(), this);
    if (it != stack.rend())
        stack.erase(std::next(it).base());
}

void CRunLoop::Run()
{
    TARN_Impl* tarn = TARN_Impl::_Interface_Get();
    if (!tarn)
        return;
    if (m_delegate)
        m_delegate->OnRunLoopStart(this);
    AddRef();
    Stack().push_back(this);
    m_running = true;
    tarn->System_SetStateFunc(TARN_FRAMEFUNC, &CRunLoop::OnTarnFrame);
    tarn->System_Start();
    // The engine's loop also ends by itself, when the window is closed or it
    // cannot run at all; then no step took the loop off the stack, and it
    // must not stay there as a loop that seems to run.
    if (m_running) {
        LeaveStack();
        m_running = false;
    }
    Release();
}

bool CRunLoop::Step()
{
    if (m_stopRequested) {
        LeaveStack();
        m_stopRequested = false;
        m_running = false;
        if (m_delegate)
            m_delegate->OnRunLoopFinish(this);
        return true;
    }
    TARN_Impl* tarn = TARN_Impl::_Interface_Get();
    const float dt = tarn ? tarn->Timer_GetDelta() : 0.0f;
    if (m_delegate)
        m_delegate->OnRunLoopFrame(this, dt);
    return false;
}

bool CRunLoop::OnTarnFrame()
{
    CRunLoop* loop = GetCurrent();
    return loop ? loop->Step() : false;
}

CRunLoop* CRunLoop::GetCurrent()
{
    return Stack().empty() ? nullptr : Stack().back();
}

size_t CRunLoop::GetDepth()
{
    return Stack().size();
}

}  // namespace Tessarin
