#include "Tessarin/Core/Timer/Timer.h"

#include "Tessarin/Script/ScriptHost.h"

#include <vector>

namespace Tessarin {

IAction::IAction(float delay, bool repeat, float pause, float duration, const std::string& name)
    : m_delay(delay),
      m_repeat(repeat),
      m_pause(pause),
      m_configuredPause(pause),
      m_duration(duration),
      m_name(name)
{
}

void IAction::Update(float dt)
{
    // Nothing else happens in the update in which the delay runs out.
    if (m_delay > 0.0f) {
        m_delay -= dt;
        return;
    }
    if (Step(dt))
        return;
    // The run has ended.
    if (!m_repeat) {
        Remove();
        return;
    }
    if (m_pause > 0.0f) {
        m_pause -= dt;
        return;
    }
    // The pause is over, exactly or overrun: the next update steps a new run
    // at once, the overrun counted against it, with one call at least.
    m_delay = m_pause;
    m_pause = 0.0f;
    if (m_duration < 0.0f)
        m_duration = 0.0f;
    Reset();
}

bool IAction::Step(float dt)
{
    if (m_duration != UNLIMITED) {
        if (m_duration < 0.0f)
            return false;
        m_duration -= dt;
    }
    return true;
}

void IAction::Reset()
{
    m_pause = m_configuredPause;
}

void IAction::Remove()
{
    if (!m_remover)
        return;
    // Erasing the timer's element may free this action: nothing of it is
    // touched after the call.
    const boost::function<void()> remover = m_remover;
    m_remover.clear();
    remover();
}

Action::Action(const boost::function<void()>& callback, float delay, bool repeat, float pause,
               float duration, const std::string& name)
    : IAction(delay, repeat, pause, duration, name), m_callback(callback)
{
}

bool Action::Step(float dt)
{
    if (!IAction::Step(dt))
        return false;
    if (m_callback)
        m_callback();
    return true;
}

TimeDependentAction::TimeDependentAction(const boost::function<void(float)>& callback, float time,
                                         float delay, bool repeat, float pause, float duration,
                                         const std::string& name)
    : IAction(delay, repeat, pause, duration, name),
      m_callback(callback),
      m_time(time),
      m_configuredTime(time)
{
}

bool TimeDependentAction::Step(float dt)
{
    if (!IAction::Step(dt))
        return false;
    if (m_time < 0.0f)
        return false;
    m_time -= dt;
    if (m_callback)
        m_callback(dt);
    return true;
}

void TimeDependentAction::Reset()
{
    IAction::Reset();
    m_time = m_configuredTime;
}

Timer::Timer() : CScriptTracked("timer") {}

Timer::~Timer()
{
    Clear();
}

Timer::ActionPtr Timer::Schedule(const ActionPtr& action)
{
    auto element = m_actions.insert(m_actions.end(), action);
    action->m_remover = [this, element]() { m_actions.erase(element); };
    return action;
}

Timer::ActionPtr Timer::Add(const boost::function<void()>& callback, float delay,
                            const std::string& label, bool repeat, float pause, float duration,
                            bool)
{
    if (duration == -1.0f)
        duration = 0.0f;
    return Schedule(std::make_shared<Action>(callback, delay, repeat, pause, duration, label));
}

Timer::ActionPtr Timer::Add(const boost::function<void(float)>& callback, float time, float delay,
                            const std::string& label, bool repeat, float pause, float duration,
                            bool)
{
    if (duration == -1.0f)
        duration = time;
    return Schedule(
        std::make_shared<TimeDependentAction>(callback, time, delay, repeat, pause, duration, label));
}

void Timer::Update(float dt)
{
    // The copy keeps every action of the pass alive, even one that removes
    // itself or is cleared by another's callback.
    const std::vector<ActionPtr> pass(m_actions.begin(), m_actions.end());
    for (const ActionPtr& action : pass)
        action->Update(dt);
}

void Timer::Clear()
{
    while (!m_actions.empty()) {
        ActionPtr first = m_actions.front();
        first->Remove();
        if (!m_actions.empty() && m_actions.front() == first)
            m_actions.pop_front();
    }
}

}  // namespace Tessarin

namespace {

// Timers live inside their owners (screens, the play field, the game
// manager) and are never owned by a script; script values are borrowed and
// report their use after the owner was deleted (Tessarin/Script/
// ScriptTracked.h).
bool RegisterTimerBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<Tessarin::Timer>("Timer")
            .def("Clear", &Tessarin::Timer::Clear)
            .def("__eq", &Tessarin::TrackedEquals)
            .def("__tostring", &Tessarin::TrackedToString)
    ];
    return true;
}

const bool s_timerBindingsRegistered = RegisterBinding(BindingOrder::Timer, &RegisterTimerBindings);

}  // namespace
