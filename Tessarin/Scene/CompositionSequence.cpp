#include "Tessarin/Scene/CompositionSequence.h"

#include "Tessarin/Core/RenderContext.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Scene/AnimationEffectorEx.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"

#include <algorithm>

namespace Tessarin {

using Ownership = CScriptTracked::Ownership;

namespace {

// An effector keeps its keys in the order they were set until it is played;
// a sequence starts its own effector and its elements' by rewinding them,
// never through their Play, so it sorts their keys (and cuts a curve that
// starts before 0) itself first. Nested sequences do this for their own
// elements when they are played.
void PrepareEffectorKeys(CCompositionElement& sequence,
                         const std::vector<std::shared_ptr<CCompositionElement>>& elements)
{
    sequence.GetEffector()->PrepareKeys();
    for (const std::shared_ptr<CCompositionElement>& element : elements)
        element->GetEffector()->PrepareKeys();
}

}  // namespace

CCompositionSequence::CCompositionSequence() : CCompositionElement(nullptr)
{
    // A new sequence stands until it is played.
    m_paused = true;
}

CCompositionSequence::~CCompositionSequence()
{
    CutScriptLifeline();
    m_endAction.Release();
    m_parentInfo.clear();
    for (const std::shared_ptr<CCompositionElement>& element : m_elements)
        element->m_ownerSequence = nullptr;
    m_elements.clear();
}

void CCompositionSequence::OnAttached()
{
    CCompositionElement::OnAttached();
    // A sequence that another sequence owns is run by that one.
    if (m_registered || GetOwnerSequence())
        return;
    if (EntityManager* manager = GetEntityManager())
        m_registered = manager->AddEntity(this);
}

bool CCompositionSequence::IsThisOrAbove(const CCompositionElement* element) const
{
    for (const CCompositionElement* up = this; up; up = up->GetOwnerSequence()) {
        if (up == element)
            return true;
    }
    return false;
}

bool CCompositionSequence::AddElement(CCompositionElement* element)
{
    if (!element)
        return false;
    const std::string what = "CompositionSequence \"" + GetName() + "\": element \"" + element->GetName() + "\" ";
    if (IsThisOrAbove(element)) {
        GameLog::GetInstance()->Warning(what + "holds this sequence; not added.");
        return false;
    }
    if (element->GetOwnerSequence()) {
        GameLog::GetInstance()->Warning(what + "belongs to a sequence already; not added.");
        return false;
    }
    // Only the sequence updates and draws its elements: one the entity
    // manager has not admitted yet is taken back, an admitted one stays its.
    if (EntityManager* manager = GetEntityManager())
        manager->RemovePending(element);
    if (element->GetOwnership() == Ownership::Manager) {
        GameLog::GetInstance()->Warning(what + "belongs to the entity manager; not added.");
        return false;
    }
    element->SetOwnership(Ownership::Program);
    element->m_ownerSequence = this;
    m_elements.push_back(std::shared_ptr<CCompositionElement>(element));
    return true;
}

void CCompositionSequence::RemoveElement(CCompositionElement* element)
{
    auto it = std::find_if(m_elements.begin(), m_elements.end(),
                           [element](const std::shared_ptr<CCompositionElement>& held) { return held.get() == element; });
    if (it == m_elements.end())
        return;
    // The list holds each element once; a running update may still hold it
    // for the rest of its pass.
    std::shared_ptr<CCompositionElement> removed = *it;
    m_elements.erase(it);
    removed->m_ownerSequence = nullptr;
}

void CCompositionSequence::RegisterParentInfo(const std::string& child, const std::string& parent)
{
    if (child.empty() || parent.empty() || child == parent)
        return;
    m_parentInfo[child] = parent;
}

CCompositionElement* CCompositionSequence::GetElementByName(const std::string& name) const
{
    for (const std::shared_ptr<CCompositionElement>& element : m_elements) {
        if (element->GetName() == name)
            return element.get();
    }
    return nullptr;
}

void CCompositionSequence::ResolveParentInfo()
{
    if (m_parentInfo.empty())
        return;
    for (const auto& entry : m_parentInfo) {
        CCompositionElement* child = GetElementByName(entry.first);
        CCompositionElement* parent = GetElementByName(entry.second);
        if (child && parent)
            child->SetParentElement(parent);
    }
    m_parentInfo.clear();
}

void CCompositionSequence::RaiseEffectorDurations()
{
    if (!m_durationSet)
        return;
    for (const std::shared_ptr<CCompositionElement>& element : m_elements) {
        CAnimationEffectorEx* effector = element->GetEffector();
        effector->SetDuration(std::max(effector->GetDuration(), m_duration));
    }
}

void CCompositionSequence::SetDuration(float seconds)
{
    m_duration = seconds;
    m_durationSet = true;
}

void CCompositionSequence::SetSpeed(float speed)
{
    if (speed != m_speed) {
        m_speed = speed;
        m_speedSet = true;
    }
}

void CCompositionSequence::SetEndAction(const std::string& function)
{
    m_endAction = new CScriptInvocationArg<CCompositionSequence*>(function);
}

void CCompositionSequence::SetEndAction(const std::string& function, const luabind::object& object)
{
    m_endAction = new CScriptInvocationArg<CCompositionSequence*>(function, object);
}

void CCompositionSequence::InvokeEndAction()
{
    // Held for the call: the action may set another end action.
    CPointer<EndAction> action = m_endAction;
    if (action)
        action->Invoke(this);
}

void CCompositionSequence::Update(float dt)
{
    if (m_delayed) {
        m_delay -= dt;
        if (m_delay > 0.0f)
            return;
        m_delayed = false;
    }
    if (m_sequencePaused)
        return;
    // The sequence's own effector runs on the unscaled time.
    CCompositionElement::Update(dt);
    if (m_speedSet)
        dt *= m_speed;
    if (!m_elementVisible)
        return;
    if (m_durationSet) {
        m_currentTime += dt;
        // A clock or duration that is not a number (a script's NaN duration,
        // speed or start) is past the end, so the run still ends.
        if (!(m_currentTime <= m_duration)) {
            if (m_cyclic) {
                const std::vector<std::shared_ptr<CCompositionElement>> elements = m_elements;
                for (const std::shared_ptr<CCompositionElement>& element : elements)
                    element->Rewind(false);
                m_currentTime = 0.0f;
                Go();
            } else if (m_destroysOnEnd) {
                InvokeEndAction();
                Destroy();
            } else {
                Stop();
                InvokeEndAction();
            }
            return;
        }
        if (m_stopTime != -1.0f && m_stopTime <= m_currentTime) {
            m_sequencePaused = true;
            m_stopTime = -1.0f;
        }
    }
    ResolveParentInfo();
    // Over a copy: an element's update may reach a script that changes the
    // list, and each element stays alive for its own update.
    const std::vector<std::shared_ptr<CCompositionElement>> elements = m_elements;
    for (const std::shared_ptr<CCompositionElement>& element : elements) {
        // A destroyed element (a nested sequence that ended) has finished
        // for good, as one the entity manager held would have been deleted.
        if (!element->IsPaused() && !element->IsDestroyed())
            element->Update(dt);
    }
}

void CCompositionSequence::Render()
{
    ResolveParentInfo();
    RebuildTransform();
    CRenderContext* context = CRenderContext::GetInstance();
    if (context && m_stamp == context->GetFrame()) {
        for (const std::shared_ptr<CCompositionElement>& element : m_elements)
            element->SetTransformDirty(true);
    }
    const float factor = m_alphaFactor;
    const float alpha = factor * GetScrOpacity();
    if (!(factor >= 0.01f))
        return;
    if (m_considerParentOpacity && !(alpha >= 0.01f))
        return;
    ApplyClipping();
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it) {
        CCompositionElement* element = it->get();
        if (!element->m_elementVisible || element->IsDestroyed())
            continue;
        if (m_considerParentOpacity)
            element->SetAlphaFactor(alpha);
        if (m_useBlendColor)
            element->SetBlendColor(m_blendColor);
        element->Render();
    }
    if (IsClippingEnabled())
        ClearClipping();
}

void CCompositionSequence::SetTransformDirty(bool dirty)
{
    m_transformDirty = dirty;
    if (dirty) {
        for (const std::shared_ptr<CCompositionElement>& element : m_elements)
            element->SetTransformDirty(true);
    }
}

void CCompositionSequence::SetVisible(bool visible)
{
    // Nested: inside the parent sequence only. Owned by a sequence counts as
    // nested as much as hanging below a parent element does.
    if (m_parentElement || GetOwnerSequence())
        m_elementVisible = visible;
    else
        CEntity::SetVisible(visible);
}

void CCompositionSequence::Play()
{
    ResolveParentInfo();
    RaiseEffectorDurations();
    PrepareEffectorKeys(*this, m_elements);
    Rewind(false);
    Go();
}

void CCompositionSequence::PlayWithDelay(float delay)
{
    m_delay = delay;
    m_delayed = true;
    Play();
}

void CCompositionSequence::PlayFrom(float start, float stop)
{
    m_currentTime = start;
    m_stopTime = stop;
    if (m_sequencePaused)
        Resume();
    PrepareEffectorKeys(*this, m_elements);
    Rewind(m_currentTime);
    Go();
}

void CCompositionSequence::PlayFrom(float start)
{
    PlayFrom(start, -1.0f);
}

void CCompositionSequence::Resume()
{
    if (m_sequencePaused) {
        m_sequencePaused = false;
        return;
    }
    Play();
}

void CCompositionSequence::Rewind(bool toEnd)
{
    CCompositionElement::Rewind(toEnd);
    const std::vector<std::shared_ptr<CCompositionElement>> elements = m_elements;
    for (const std::shared_ptr<CCompositionElement>& element : elements)
        element->Rewind(toEnd);
    m_currentTime = toEnd ? m_duration : 0.0f;
}

void CCompositionSequence::Rewind(float time)
{
    m_effector->SetCurrentTime(time);
    Update(0.0f);
    m_effector->Go();
    const std::vector<std::shared_ptr<CCompositionElement>> elements = m_elements;
    for (const std::shared_ptr<CCompositionElement>& element : elements)
        element->Rewind(time);
    m_currentTime = std::min(time, m_duration);
}

CCompositionSequence* CreateCompositionSequence()
{
    return new CCompositionSequence();
}

}  // namespace Tessarin

// --- script classes ---------------------------------------------------------------

namespace {

using Tessarin::CCompositionElement;
using Tessarin::CCompositionSequence;

// A new sequence belongs to the script values that refer to it until it is
// attached to an entity (the entity manager takes it) or added to another
// sequence; one that nobody takes is deleted with its last script value.
CCompositionSequence* ScriptCreateCompositionSequence()
{
    CCompositionSequence* sequence = Tessarin::CreateCompositionSequence();
    sequence->SetOwnership(Tessarin::CScriptTracked::Ownership::Script);
    return sequence;
}

void ScriptAddElement(CCompositionSequence& sequence, CCompositionElement* element)
{
    sequence.AddElement(element);
}

void ScriptPlayFromTo(CCompositionSequence& sequence, float start, float stop)
{
    sequence.PlayFrom(start, stop);
}

void ScriptPlayFrom(CCompositionSequence& sequence, float start)
{
    sequence.PlayFrom(start);
}

void ScriptRewindToTime(CCompositionSequence& sequence, float time)
{
    sequence.Rewind(time);
}

void ScriptRewindToEnd(CCompositionSequence& sequence, bool toEnd)
{
    sequence.Rewind(toEnd);
}

void ScriptSetEndFunction(CCompositionSequence& sequence, const std::string& function)
{
    sequence.SetEndAction(function);
}

void ScriptSetEndMethod(CCompositionSequence& sequence, const std::string& function, const luabind::object& object)
{
    sequence.SetEndAction(function, object);
}

// Ownership: "CompositionSequence" has no script constructor.
// "CreateCompositionSequence" gives its new sequence to the script values
// that refer to it (Script ownership, Tessarin/Script/ScriptTracked.h) until
// it is handed on: its first attachment to an entity gives it to the entity
// manager (once), "AddElement" of another sequence gives it to that sequence.
// "AddElement" takes the element from the script in the same way. Elements
// returned by "GetElementByName" are borrowed values; using one whose object
// was deleted is a script error. An end action's method form keeps its script
// object alive as long as the sequence keeps the action.
bool RegisterCompositionSequenceBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CCompositionSequence, luabind::bases<CCompositionElement, Tessarin::CRenderClipper>>(
            "CompositionSequence")
            .def("Play", &CCompositionSequence::Play)
            .def("PlayWithDelay", &CCompositionSequence::PlayWithDelay)
            .def("PlayFrom", &ScriptPlayFromTo)
            .def("PlayFrom", &ScriptPlayFrom)
            .def("AddElement", &ScriptAddElement)
            .def("RemoveElement", &CCompositionSequence::RemoveElement)
            .def("RegisterParentInfo", &CCompositionSequence::RegisterParentInfo)
            .def("GetDuration", &CCompositionSequence::GetDuration)
            .def("SetDuration", &CCompositionSequence::SetDuration)
            .def("GetSpeed", &CCompositionSequence::GetSpeed)
            .def("SetSpeed", &CCompositionSequence::SetSpeed)
            .def("IsCyclic", &CCompositionSequence::IsCyclic)
            .def("SetCyclic", &CCompositionSequence::SetCyclic)
            .def("Rewind", &ScriptRewindToTime)
            .def("Rewind", &ScriptRewindToEnd)
            .def("IsDestroysOnEnd", &CCompositionSequence::IsDestroysOnEnd)
            .def("SetDestroysOnEnd", &CCompositionSequence::SetDestroysOnEnd)
            .def("Pause", &CCompositionSequence::Pause)
            .def("Resume", &CCompositionSequence::Resume)
            .def("SetConsiderParentOpacity", &CCompositionSequence::SetConsiderParentOpacity)
            .def("GetCurrentTime", &CCompositionSequence::GetCurrentTime)
            .def("SetEndAction", &ScriptSetEndFunction)
            .def("SetEndAction", &ScriptSetEndMethod)
            .def("GetElementByName", &CCompositionSequence::GetElementByName),
        luabind::def("CreateCompositionSequence", &ScriptCreateCompositionSequence)
    ];
    return true;
}

const bool s_compositionSequenceBindingsRegistered =
    RegisterBinding(BindingOrder::CompositionSequence, &RegisterCompositionSequenceBindings);

}  // namespace
