#include "Tessarin/GUI/GUIControl.h"

#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Core/Engine.h"
#include "Tessarin/Core/ScriptInvocationArg.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Scene/ScreenEntity.h"
#include "Tessarin/Script/ScriptHost.h"
#include "engine2d/TARN_Impl.h"

#include <algorithm>
#include <memory>

namespace Tessarin {

namespace {

const int kLeftButton = 1;
const int kRightButton = 2;

// The global list of controls. Never freed: controls that scripts own may be
// deleted at process exit, after static objects are gone.
std::vector<CGUIControl*>& Controls()
{
    static std::vector<CGUIControl*>* list = new std::vector<CGUIControl*>();
    return *list;
}

// The positions of the walks over the list in progress. A handler that a
// walk calls may construct controls (they are appended, and the walk sees
// them) or delete some (the positions move back with the list).
std::vector<long*>& Walks()
{
    static std::vector<long*>* walks = new std::vector<long*>();
    return *walks;
}

class WalkPosition {
public:
    WalkPosition() { Walks().push_back(&at); }
    ~WalkPosition() { Walks().erase(std::find(Walks().begin(), Walks().end(), &at)); }
    long at = 0;
};

TARN_Impl* Input()
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    return engine ? engine->GetTarn() : nullptr;
}

}  // namespace

CGUIControl::CGUIControl()
{
    Controls().push_back(this);
}

CGUIControl::~CGUIControl()
{
    std::vector<CGUIControl*>& list = Controls();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) {
        const long gone = static_cast<long>(it - list.begin());
        list.erase(it);
        for (long* at : Walks())
            if (gone <= *at)
                --*at;
    }
}

const std::vector<CGUIControl*>& CGUIControl::GetControls()
{
    return Controls();
}

void CGUIControl::SetRect(float x, float y, float width, float height)
{
    m_rectX = x;
    m_rectY = y;
    m_rectW = width;
    m_rectH = height;
}

void CGUIControl::OnPositionChanged()
{
    CEntity::OnPositionChanged();
    m_rectX = GetScrX() - 0.5f * m_rectW;
    m_rectY = GetScrY() - 0.5f * m_rectH;
}

bool CGUIControl::HitTest(float x, float y)
{
    const float right = m_rectX + m_rectW;
    const float bottom = m_rectY + m_rectH;
    return m_rectX <= x && x <= right && m_rectY <= y && y <= bottom;
}

void CGUIControl::OnPress(bool pressed)
{
    if (!pressed && m_leftPressed && m_over)
        DoAction();
}

void CGUIControl::OnMouseOver(bool) {}

void CGUIControl::OnRightPress(bool) {}

void CGUIControl::SetAction(const std::string& function)
{
    m_action = new CScriptInvocationArg<CGUIControl*>(function);
}

void CGUIControl::SetAction(const std::string& method, const luabind::object& object)
{
    m_action = new CScriptInvocationArg<CGUIControl*>(method, object);
}

void CGUIControl::SetAction(CGUIControlAction* action)
{
    m_action = action;
}

void CGUIControl::DoAction()
{
    if (!m_enabled)
        return;
    if (!m_actionSound.empty()) {
        EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
        if (AudioManager* audio = engine ? engine->GetAudioManager() : nullptr)
            audio->PlaySound(m_actionSound, false);
    }
    // Held for the call: the action may replace itself or end its control.
    CPointer<CGUIControlAction> action = m_action;
    if (action)
        action->Invoke(this);
}

void CGUIControl::SetAttribute(const std::string& name, float value)
{
    m_attributes.insert(std::make_pair(name, boost::any(value)));
}

void CGUIControl::SetAttribute(const std::string& name, const std::string& value)
{
    m_attributes.insert(std::make_pair(name, boost::any(value)));
}

bool CGUIControl::TakesKeys() const
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    EntityManager* entities = engine ? engine->GetEntityManager() : nullptr;
    const EbrelFramework::CEntity* current = entities ? entities->GetTopScreen() : nullptr;
    if (!current)
        return true;
    bool onScreen = false;
    for (const EbrelFramework::CEntity* entity = this; entity; entity = entity->GetParent()) {
        if (entity == current)
            return true;
        onScreen = onScreen || dynamic_cast<const CScreenEntity*>(entity) != nullptr;
    }
    return !onScreen;
}

// Every handler below may run scripts, and a script may end this control (a
// collected script value, say): after each call the control checks that it
// still exists before it touches itself again.
void CGUIControl::Update(float)
{
    const std::shared_ptr<ScriptLifeline> life = GetScriptLifeline();
    TARN_Impl* input = Input();
    if (m_keyEquivalent > 0 && input && input->Input_KeyDown(m_keyEquivalent) && TakesKeys()) {
        DoAction();
        if (!life->alive)
            return;
    }
    UpdateMouse();
}

void CGUIControl::MouseLeaves(CGUIControl* control, bool always)
{
    if (!always && !control->m_over)
        return;
    const std::shared_ptr<ScriptLifeline> life = control->GetScriptLifeline();
    control->OnMouseOver(false);
    if (life->alive)
        control->m_over = false;
}

void CGUIControl::UpdateMouse()
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    TARN_Impl* input = Input();
    if (!engine || !input)
        return;
    const std::shared_ptr<ScriptLifeline> life = GetScriptLifeline();
    const float px = engine->GetMouseX();
    const float py = engine->GetMouseY();

    // A control that is not shown takes the mouse from nobody, as it
    // shields nobody: for it the mouse is elsewhere.
    if (!IsVisible() || !HitTest(px, py)) {
        MouseLeaves(this, false);
        if (!life->alive)
            return;
    } else {
        const float layer = GetLayer();
        const float depth = GetScrZ();
        bool covered = false;
        {
            WalkPosition walk;
            for (long& at = walk.at; at < static_cast<long>(Controls().size()); ++at) {
                CGUIControl* other = Controls()[at];
                if (other == this || !other->HitTest(px, py) || other->IsPaused() || !other->IsVisible())
                    continue;
                const float otherLayer = other->GetLayer();
                if (layer < otherLayer || (layer == otherLayer && depth < other->GetScrZ())) {
                    covered = true;
                    break;
                }
                MouseLeaves(other, true);
                if (!life->alive)
                    return;
            }
        }
        if (covered) {
            // A covered control sees no press and no release in this frame.
            MouseLeaves(this, false);
            return;
        }
        if (!m_over) {
            OnMouseOver(true);
            if (!life->alive)
                return;
            m_over = true;
        }
        if (!m_leftPressed && input->Input_KeyDown(kLeftButton)) {
            OnPress(true);
            if (!life->alive)
                return;
            m_leftPressed = true;
        }
        if (!m_rightPressed && input->Input_KeyDown(kRightButton)) {
            OnRightPress(true);
            if (!life->alive)
                return;
            m_rightPressed = true;
        }
    }

    // Releases are seen wherever the mouse is.
    if (m_leftPressed && (input->Input_KeyUp(kLeftButton) || !input->Input_GetKeyState(kLeftButton))) {
        OnPress(false);
        if (!life->alive)
            return;
        m_leftPressed = false;
    }
    if (m_rightPressed && (input->Input_KeyUp(kRightButton) || !input->Input_GetKeyState(kRightButton))) {
        OnRightPress(false);
        if (!life->alive)
            return;
        m_rightPressed = false;
    }
}

}  // namespace Tessarin

// --- script classes -----------------------------------------------------------------------

namespace Tessarin {

// Script values of an action hold a count of it: a replaced action lives on
// while a script still has it.
template <class T>
T* get_pointer(const CPointer<T>& pointer)
{
    return pointer.Get();
}

}  // namespace Tessarin

namespace {

using Tessarin::CGUIControl;
using Tessarin::CGUIControlAction;
using Tessarin::CPointer;

CPointer<CGUIControlAction> ScriptGetAction(const CGUIControl& control)
{
    return CPointer<CGUIControlAction>(control.GetAction());
}

void ScriptSetFunctionAction(CGUIControl& control, const std::string& function)
{
    control.SetAction(function);
}

void ScriptSetMethodAction(CGUIControl& control, const std::string& method, const luabind::object& object)
{
    control.SetAction(method, object);
}

void ScriptSetFloatAttribute(CGUIControl& control, const std::string& name, float value)
{
    control.SetAttribute(name, value);
}

void ScriptSetTextAttribute(CGUIControl& control, const std::string& name, const std::string& value)
{
    control.SetAttribute(name, value);
}

// Controls are entities: a script receives them borrowed (Tessarin/Script/
// ScriptTracked.h), never owned; "GUIControl" has no script constructor, and
// the controls derived from it say where they are bound who owns theirs. An
// action given to a script ("GetAction") is shared: the script's value holds
// a count, so the action outlives its replacement while the script keeps it.
bool RegisterGUIControlBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<Tessarin::CRefCounter>("RefCounter"),
        luabind::class_<CGUIControlAction, CPointer<CGUIControlAction>>("GUIControlAction"),
        luabind::class_<CGUIControl, luabind::bases<EbrelFramework::CEntity, Tessarin::CRefCounter>>("GUIControl")
            .def("SetRect", &CGUIControl::SetRect)
            .def("GetTag", &CGUIControl::GetTag)
            .def("SetTag", &CGUIControl::SetTag)
            .def("GetAction", &ScriptGetAction)
            .def("SetAction", &ScriptSetFunctionAction)
            .def("SetAction", &ScriptSetMethodAction)
            .def("IsEnabled", &CGUIControl::IsEnabled)
            .def("SetEnabled", &CGUIControl::SetEnabled)
            .def("SetActionSound", &CGUIControl::SetActionSound)
            .def("SetAttribute", &ScriptSetFloatAttribute)
            .def("SetAttribute", &ScriptSetTextAttribute)
            .def("GetKeyEquivalent", &CGUIControl::GetKeyEquivalent)
            .def("SetKeyEquivalent", &CGUIControl::SetKeyEquivalent)
    ];
    return true;
}

const bool s_guiControlBindingsRegistered = RegisterBinding(BindingOrder::GUIControl, &RegisterGUIControlBindings);

}  // namespace
