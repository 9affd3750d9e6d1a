#include "Tessarin/Scene/FramesEffector.h"

#include "Tessarin/Scene/EntityHandOver.h"
#include "Tessarin/Scene/GameObjectBase.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"

#include <cmath>
#include <iterator>

namespace Tessarin {

CFramesEffector::CFramesEffector() : m_current(m_keys.end()) {}

CFramesEffector::~CFramesEffector() {}

CAnimation* CFramesEffector::GetAnimation() const
{
    CGameObjectBase* object = dynamic_cast<CGameObjectBase*>(GetParent());
    return object ? &object->GetAnimation() : nullptr;
}

int CFramesEffector::KeyFrame(std::map<float, int>::const_iterator key) const
{
    // A key's frame is the one SetFrame shows for it: numbers outside the
    // animation's frames wrap round, so every key can be reached.
    const CAnimation* animation = GetAnimation();
    const long long count = animation ? animation->GetFrames() : 0;
    if (count < 1)
        return key->second;
    const long long frame = key->second % count;
    return static_cast<int>(frame < 0 ? frame + count : frame);
}

void CFramesEffector::ShowStartFrame(CAnimation* animation)
{
    animation->SetFrame((m_mode & 1) ? animation->GetFrames() - 1 : 0);
}

void CFramesEffector::AttachToGameObject(CGameObjectBase* object)
{
    if (!object) {
        GameLog::GetInstance()->Warning("FramesEffector::AttachToGameObject: no game object given; ignored.");
        return;
    }
    AttachTo(object);
    if (GetParent() != object)
        return;
    // From now on only this effector changes the frame.
    CAnimation& animation = object->GetAnimation();
    animation.Stop();
    ShowStartFrame(&animation);
}

void CFramesEffector::SetMode(int mode)
{
    m_mode = mode;
    m_direction = (mode & 1) ? -1 : 1;
    if (CAnimation* animation = GetAnimation())
        ShowStartFrame(animation);
}

void CFramesEffector::SetKey(float time, int frame)
{
    // The keys are ordered by time: a time that is not a number has no place
    // among them.
    if (std::isnan(time)) {
        GameLog::GetInstance()->Warning("FramesEffector::SetKey: a key time that is not a number is ignored.");
        return;
    }
    m_keys[time] = frame;
}

bool CFramesEffector::Play()
{
    if (m_playing)
        return true;
    CAnimation* animation = GetAnimation();
    if (m_keys.empty() || !animation)
        return false;
    const bool backwards = (m_mode & 1) != 0;
    if (backwards) {
        m_direction = -1;
        m_current = std::prev(m_keys.end());
    } else {
        m_direction = 1;
        m_current = m_keys.begin();
    }
    ShowStartFrame(animation);
    const int delta = KeyFrame(m_current) - animation->GetFrame();
    if (delta != 0) {
        m_interval = std::fabs(m_current->first / static_cast<float>(delta));
        m_step = delta > 0 ? 1 : -1;
    } else {
        m_step = 0;
        m_interval = backwards && m_keys.size() >= 2 ? m_current->first - std::prev(m_current)->first
                                                     : m_current->first;
    }
    m_timer = -1.0f;
    m_playing = true;
    Go();
    return true;
}

void CFramesEffector::Halt()
{
    m_playing = false;
    Stop();
}

CFramesEffector::EndAction CFramesEffector::AtEnd(bool forwards) const
{
    switch (m_mode) {
    case 4:
        return forwards ? EndAction::Restart : EndAction::Stop;
    case 5:
        return forwards ? EndAction::Stop : EndAction::Restart;
    case 8:
        return forwards ? EndAction::TurnRound : EndAction::Stop;
    case 9:
        return forwards ? EndAction::Stop : EndAction::TurnRound;
    case 12:
    case 13:
        return EndAction::TurnRound;
    default:
        return EndAction::Stop;
    }
}

void CFramesEffector::NextKey()
{
    const bool atEnd = m_direction > 0 ? std::next(m_current) == m_keys.end() : m_current == m_keys.begin();
    if (m_keys.size() < 2 || atEnd) {
        Halt();
        return;
    }
    const auto old = m_current;
    if (m_direction > 0)
        ++m_current;
    else
        --m_current;
    const int delta = KeyFrame(m_current) - KeyFrame(old);
    const float span = m_current->first - old->first;
    if (delta != 0) {
        m_interval = std::fabs(span / static_cast<float>(delta));
        m_step = delta > 0 ? 1 : -1;
    } else {
        m_interval = std::fabs(span);
        m_step = 0;
    }
}

void CFramesEffector::Update(float dt)
{
    if (!m_playing)
        return;
    if (m_restartPending) {
        m_restartPending = false;
        m_playing = false;
        if (!Play())
            return;
    }
    CAnimation* animation = GetAnimation();
    if (!animation)
        return;
    // The frame in which the run began does not count.
    if (m_timer == -1.0f)
        m_timer = 0.0f;
    else
        m_timer += dt;
    while (m_timer >= m_interval) {
        m_timer -= m_interval;
        animation->SetFrame(animation->GetFrame() + m_step);
        if (animation->GetFrame() == KeyFrame(m_current)) {
            const bool forwards = m_direction > 0;
            const bool atEnd = forwards ? std::next(m_current) == m_keys.end() : m_current == m_keys.begin();
            if (!atEnd) {
                NextKey();
            } else {
                switch (AtEnd(forwards)) {
                case EndAction::Restart:
                    // The next update starts again; nothing more steps now.
                    m_restartPending = true;
                    return;
                case EndAction::TurnRound:
                    m_direction = -m_direction;
                    NextKey();
                    break;
                case EndAction::Stop:
                    Halt();
                    break;
                }
            }
            if (!m_playing)
                return;
        }
        // A span of no time steps once per update, never without end.
        if (!(m_interval > 0.0f))
            break;
    }
}

CFramesEffector* CreateFramesEffector()
{
    return HandToEntityManager(new CFramesEffector());
}

}  // namespace Tessarin

// --- script classes ---------------------------------------------------------------

namespace {

using Tessarin::CFramesEffector;

CFramesEffector* ScriptCreateFramesEffector()
{
    return Tessarin::HandToEntityManagerFromScript(new CFramesEffector());
}

// Ownership: "FramesEffector" has no script constructor. The effector that
// "CreateFramesEffector" makes belongs to the entity manager (to its script
// values only when no entity manager runs yet, Tessarin/Script/
// ScriptTracked.h); the script holds a borrowed value, and using it after the
// manager deleted the effector (with its target, for one) is a script error.
// The class has no script base, so it carries the comparison and printing
// every tracked class defines.
bool RegisterFramesEffectorBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CFramesEffector>("FramesEffector")
            .def("AttachToGameObject", &CFramesEffector::AttachToGameObject)
            .def("SetMode", &CFramesEffector::SetMode)
            .def("Play", &CFramesEffector::Play)
            .def("SetKey", &CFramesEffector::SetKey)
            .def("__eq", &Tessarin::TrackedEquals)
            .def("__tostring", &Tessarin::TrackedToString),
        luabind::def("CreateFramesEffector", &ScriptCreateFramesEffector)
    ];
    return true;
}

const bool s_framesEffectorBindingsRegistered =
    RegisterBinding(BindingOrder::FramesEffector, &RegisterFramesEffectorBindings);

}  // namespace
