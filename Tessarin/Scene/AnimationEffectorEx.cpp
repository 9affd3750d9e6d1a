#include "Tessarin/Scene/AnimationEffectorEx.h"

#include "Tessarin/Scene/CompositionElement.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"

namespace Tessarin {

namespace {

bool s_compositionUpdating = false;

}  // namespace

bool IsCompositionUpdating()
{
    return s_compositionUpdating;
}

CCompositionUpdateScope::CCompositionUpdateScope() : m_saved(s_compositionUpdating)
{
    s_compositionUpdating = true;
}

CCompositionUpdateScope::~CCompositionUpdateScope()
{
    s_compositionUpdating = m_saved;
}

CAnimationEffectorEx::CAnimationEffectorEx() {}

void CAnimationEffectorEx::SetLifeTime(float start, float end)
{
    m_lifeWindow = true;
    m_lifeStart = start;
    m_lifeEnd = end;
    if (m_duration < end)
        m_duration = end;
}

void CAnimationEffectorEx::PlayAt(float delay)
{
    m_delay = delay;
    m_delayed = true;
    Play();
}

void CAnimationEffectorEx::SetToStart()
{
    ToStart();
    ApplyLifeWindow();
}

void CAnimationEffectorEx::SetToFinish()
{
    ToFinish();
    ApplyLifeWindow();
}

void CAnimationEffectorEx::Update(float dt)
{
    if (m_delayed) {
        m_delay -= dt;
        if (m_delay > 0.0f)
            return;
        // The part of the frame spent waiting is not taken off.
        m_delayed = false;
    }
    CAnimationEffector::Update(dt);
    ApplyLifeWindow();
}

void CAnimationEffectorEx::ApplyLifeWindow()
{
    if (!m_lifeWindow)
        return;
    EbrelFramework::CEntity* target = GetParent();
    if (!target)
        return;
    const bool shown = m_lifeStart <= m_time && m_time <= m_lifeEnd;
    // While its element updates or rewinds it, the effector shows and hides
    // the element inside its sequence. A script may have attached an
    // element's effector to some other entity: that one keeps the entity's
    // own visibility.
    if (IsCompositionUpdating()) {
        if (CCompositionElement* element = dynamic_cast<CCompositionElement*>(target)) {
            element->SetVisible(shown);
            return;
        }
    }
    if (shown && !target->IsVisible())
        target->SetVisible(true);
    else if (!shown && target->IsVisible())
        target->SetVisible(false);
}

}  // namespace Tessarin

// --- script classes ---------------------------------------------------------------

namespace {

using EbrelFramework::CAnimationEffector;
using EbrelFramework::CEntity;
using Tessarin::CAnimationEffectorEx;

// Scripts give the point count as a number: a negative one makes no keys
// (as an unsigned count it would be some four thousand million).
void ScriptMakePositionKeysBySpline(CAnimationEffector* effector, const tarnVector& start,
                                    const tarnVector& control1, const tarnVector& end,
                                    const tarnVector& control2, int count, float duration,
                                    float startTime)
{
    if (count < 0) {
        GameLog::GetInstance()->Warning("MakePositionKeysBySpline: a negative point count makes no keys.");
        return;
    }
    MakePositionKeysBySpline(effector, start, control1, end, control2, static_cast<unsigned int>(count),
                             duration, startTime);
}

// The entity operations "AnimationEffector" answers itself: its script class
// has no entity base.
template <class R, class... A>
auto AsEffector(R (CEntity::*method)(A...)) -> R (CAnimationEffectorEx::*)(A...)
{
    return method;
}
template <class R, class... A>
auto AsEffector(R (CEntity::*method)(A...) const) -> R (CAnimationEffectorEx::*)(A...) const
{
    return method;
}

// Ownership: an "AnimationEffector" made by its script constructor belongs to
// the script value the constructor returned (ScriptRef held type, see
// Tessarin/Script/ScriptTracked.h) and is deleted when that value is
// collected; it is never handed to the entity manager. Effectors that program
// code gives to scripts (a composition element's) are borrowed values, and a
// script value of one that was deleted raises a script error when used.
// "EbrelAnimationEffector" has no script constructor and no script base, so
// it carries the comparison and printing that every tracked class defines.
bool RegisterAnimationEffectorBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CAnimationEffector>("EbrelAnimationEffector")
            .def("SetAnimationTime", &CAnimationEffector::SetDuration)
            .def("__eq", &Tessarin::TrackedEquals)
            .def("__tostring", &Tessarin::TrackedToString),
        luabind::class_<CAnimationEffectorEx, CAnimationEffector, Tessarin::ScriptRef<CAnimationEffectorEx>>(
            "AnimationEffector")
            .def(luabind::constructor<>())
            .def("AttachTo", AsEffector(&CEntity::AttachTo))
            .def("SetMode", &CAnimationEffectorEx::SetMode)
            .def("SetKey", &CAnimationEffectorEx::SetKey)
            .def("Play", &CAnimationEffectorEx::Play)
            .def("Resume", &CAnimationEffectorEx::Resume)
            .def("Stop", AsEffector(&CEntity::Stop))
            .def("Go", AsEffector(&CEntity::Go))
            .def("IsPaused", AsEffector(&CEntity::IsPaused))
            .def("Destroy", AsEffector(&CEntity::Destroy))
            .def("SetLifeTime", &CAnimationEffectorEx::SetLifeTime)
            .def("SetAnimationTime", &CAnimationEffectorEx::SetAnimationTime)
            .def("PlayAt", &CAnimationEffectorEx::PlayAt)
            .def("SetToStart", &CAnimationEffectorEx::SetToStart)
            .def("SetToFinish", &CAnimationEffectorEx::SetToFinish)
            .def("EraseAllKeys", &CAnimationEffectorEx::EraseAllKeys)
            .def("SetCurrentTime", &CAnimationEffectorEx::SetCurrentTime)
            .def("IsSmoothMode", &CAnimationEffectorEx::IsSmoothMode)
            .def("SetSmoothMode", &CAnimationEffectorEx::SetSmoothMode)
            .def("IsDestroysOnEnd", &CAnimationEffectorEx::IsDestroysOnEnd)
            .def("SetDestroysOnEnd", &CAnimationEffectorEx::SetDestroysOnEnd),
        luabind::def("MakePositionKeysBySpline", &ScriptMakePositionKeysBySpline)
    ];
    return true;
}

const bool s_animationEffectorBindingsRegistered =
    RegisterBinding(BindingOrder::AnimationEffector, &RegisterAnimationEffectorBindings);

}  // namespace
