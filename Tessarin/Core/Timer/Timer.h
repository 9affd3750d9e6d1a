// Delayed, repeating and time-dependent actions, run from their owner's
// update: the owner calls Update with the frame time (unless it sees the
// timer paused), and every due action makes its call there, on the main
// thread. Screens, the play field and the game manager own one each.
//
// An action waits out its delay, then runs: at every update its duration is
// counted down and its callback called, until the duration has run out (a
// duration of 0 gives one call per run; UNLIMITED never runs out). A
// one-shot action then leaves its timer; a repeating one waits its pause and
// runs again.
#pragma once

#include "Tessarin/Script/ScriptTracked.h"

#include <boost/function.hpp>

#include <list>
#include <memory>
#include <string>

namespace Tessarin {

class IAction {
public:
    // The duration that never runs out.
    static constexpr float UNLIMITED = -8.0f;

    virtual ~IAction() {}

    // The driver shared by every action: delay, step, end of run, pause.
    virtual void Update(float dt);
    // One update of a run; false when the run has ended.
    virtual bool Step(float dt);
    // Back to the state at the start of a run.
    virtual void Reset();

    // Takes the action out of its timer; later calls do nothing.
    void Remove();

    float GetDelay() const { return m_delay; }
    float GetPause() const { return m_pause; }
    float GetDuration() const { return m_duration; }
    bool IsRepeating() const { return m_repeat; }
    const std::string& GetName() const { return m_name; }

protected:
    IAction(float delay, bool repeat, float pause, float duration, const std::string& name);

private:
    friend class Timer;

    boost::function<void()> m_remover;
    float m_delay;
    bool m_repeat;
    float m_pause;
    float m_configuredPause;
    float m_duration;
    std::string m_name;
};

// Calls a callback without arguments.
class Action : public IAction {
public:
    Action(const boost::function<void()>& callback, float delay, bool repeat, float pause,
           float duration, const std::string& name);
    bool Step(float dt) override;

private:
    boost::function<void()> m_callback;
};

// Calls a callback with the frame time, for a running time of its own.
class TimeDependentAction : public IAction {
public:
    TimeDependentAction(const boost::function<void(float)>& callback, float time, float delay,
                        bool repeat, float pause, float duration, const std::string& name);
    bool Step(float dt) override;
    void Reset() override;

    float GetTime() const { return m_time; }

private:
    boost::function<void(float)> m_callback;
    float m_time;
    float m_configuredTime;
};

// Script class "Timer": scripts reach a timer through its owner and may only
// clear it. The timer lives inside its owner; a script value of a timer
// whose owner was deleted raises a script error when used.
class Timer : public CScriptTracked {
public:
    typedef std::shared_ptr<IAction> ActionPtr;

    Timer();
    // Clears: every action leaves the timer, so none can reach it later.
    ~Timer();

    // Schedules a call after delay seconds. A duration of exactly -1 means
    // one call per run (stored as 0). The label describes where the action
    // was scheduled (source path, line in parentheses, a blank, the
    // scheduling function's signature and ": "); nothing reads it back, and
    // the last flag has no effect.
    ActionPtr Add(const boost::function<void()>& callback, float delay, const std::string& label,
                  bool repeat, float pause, float duration, bool flag);
    // The same for a time-dependent action; a duration of exactly -1 means
    // the action's running time.
    ActionPtr Add(const boost::function<void(float)>& callback, float time, float delay,
                  const std::string& label, bool repeat, float pause, float duration, bool flag);

    // Updates every action scheduled before the pass, in scheduling order.
    // A callback may add, remove or clear actions of this timer: actions
    // added run from the next pass; those removed in the pass still finish
    // it.
    void Update(float dt);
    void Clear();

    bool IsPaused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }

    size_t GetActionCount() const { return m_actions.size(); }

private:
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    ActionPtr Schedule(const ActionPtr& action);

    std::list<ActionPtr> m_actions;
    bool m_paused = false;
};

}  // namespace Tessarin
