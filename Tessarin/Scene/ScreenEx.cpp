#include "Tessarin/Scene/ScreenEx.h"

#include "Tessarin/Scene/AnimEntity.h"
#include "Tessarin/Scene/Animation.h"
#include "Tessarin/Scene/SceneDrawing.h"
#include "Tessarin/Script/ScriptHost.h"

namespace Tessarin {

void CScreenExDelegate::ScreenDidStart(CScreenEx*) {}

CScreenEx::CScreenEx(const std::string& name) : CScreenEntity(name)
{
    HandToEntityManager(this);
}

CScreenEx::~CScreenEx()
{
    // Script values made so far may know the screen as a derived class whose
    // part is gone already: from here on they are dead.
    CutScriptLifeline();
    if (!m_finished) {
        m_finished = true;
        CScreenEx::OnFinish();
        if (m_delegate) {
            // The delegate hands the screen to scripts: they get it as the
            // screen that is left, alive for the length of the report. The
            // screen is being deleted, so no script value owns it any more.
            if (GetOwnership() == Ownership::Script)
                SetOwnership(Ownership::Program);
            RenewScriptLifeline();
            m_delegate->ScreenDidFinish(this);
            CutScriptLifeline();
        }
    }
    if (m_delegate)
        m_delegate->ScreenDidDestroy(this);
    // The animations made for this screen go with it unless an entity still
    // shows one; each keeps its texture while it lives.
    m_animations.clear();
}

void CScreenEx::Update(float dt)
{
    CScreenEntity::Update(dt);
    if (!m_timer.IsPaused())
        m_timer.Update(dt);
}

void CScreenEx::Show()
{
    OnShow();
    ScreenShow();
}

void CScreenEx::ScreenDestroy()
{
    CScreenEntity::ScreenDestroy();
    Finish();
}

void CScreenEx::OnShow() {}

void CScreenEx::OnFinish() {}

void CScreenEx::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    const std::shared_ptr<ScriptLifeline> life = GetScriptLifeline();
    OnFinish();
    if (life->alive && m_delegate)
        m_delegate->ScreenDidFinish(this);
}

void CScreenEx::ButtonMouseEnter(const std::string& button)
{
    ScriptHost::GetInstance()->CallFunctionWithArgument("ScreenButtonMouseEnter", button);
}

void CScreenEx::ButtonMouseLeave(const std::string& button)
{
    ScriptHost::GetInstance()->CallFunctionWithArgument("ScreenButtonMouseLeave", button);
}

void CScreenEx::AttachElement(EbrelFramework::CEntity* entity)
{
    if (!entity)
        return;
    HandToEntityManager(entity);
    entity->AttachTo(this);
}

CAnimExEntity* CScreenEx::CreateAnimation(const std::string& texture)
{
    std::shared_ptr<CAnimation> animation(CreateAnimationByTextureName(texture));
    CAnimExEntity* entity = new CAnimExEntity();
    HandToEntityManagerForScript(entity);
    if (animation) {
        entity->SetAnimation(std::shared_ptr<tarnAnimation>(animation, animation.get()));
        m_animations.push_back(animation);
    }
    entity->AttachTo(this);
    return entity;
}

CAnimExEntity* CScreenEx::CreateAnimationByRef(const std::string& name)
{
    CAnimExEntity* entity = new CAnimExEntity();
    HandToEntityManagerForScript(entity);
    if (entity->SetAnimRef(name))
        entity->SetAnimation(*entity->GetAnimation());
    entity->AttachTo(this);
    return entity;
}

CScreenEx* CreateScreen()
{
    CScreenEx* screen = new CScreenEx(std::string());
    // Before start-up no entity manager took it: the script's value owns it.
    if (screen->GetOwnership() == CScriptTracked::Ownership::Program)
        screen->SetOwnership(CScriptTracked::Ownership::Script);
    return screen;
}

}  // namespace Tessarin

// --- script classes -----------------------------------------------------------------------

namespace {

using Tessarin::CScreenEntity;
using Tessarin::CScreenEx;

// Screens are entities that the entity manager owns from their construction
// on; neither class has a script constructor, "CreateScreen" gives the
// script a borrowed value (Tessarin/Script/ScriptTracked.h), and so do
// "CreateAnimation" and "CreateAnimationByRef", whose entities the entity
// manager owns. "GetTimer" gives the screen's own timer borrowed: a script
// value of it raises a script error once the screen is deleted. The two
// listener classes are interfaces of the screens, never made by scripts.
bool RegisterScreenEntityBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<EbrelFramework::CListboxListener>("ListboxListener"),
        luabind::class_<EbrelFramework::CButtonListener>("ButtonListener"),
        luabind::class_<CScreenEntity, Tessarin::CGUIControl>("ScreenEntity")
            .def("ScreenDestroy", &CScreenEntity::ScreenDestroy)
            .def("ScreenHide", &CScreenEntity::ScreenHide)
            .def("ScreenShow", &CScreenEntity::ScreenShow)
            .def("Hide", &CScreenEntity::Hide)
            .def("GetName", &CScreenEntity::GetName)
            .def("ButtonPress", &CScreenEntity::ButtonPress)
            .def("GetFadeSpeedMultiplier", &CScreenEntity::GetFadeSpeedMultiplier)
            .def("SetFadeSpeedMultiplier", &CScreenEntity::SetFadeSpeedMultiplier)
            .def("IsDestroy", &CScreenEntity::IsDestroy)
    ];
    return true;
}

bool RegisterScreenExBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CScreenEx, luabind::bases<CScreenEntity, EbrelFramework::CButtonListener,
                                                  EbrelFramework::CListboxListener>>("CScreenEx")
            .def("GetTimer", &CScreenEx::GetTimer)
            .def("CreateAnimation", &CScreenEx::CreateAnimation)
            .def("CreateAnimationByRef", &CScreenEx::CreateAnimationByRef)
            .def("Finish", &CScreenEx::Finish)
            .def("AttachElement", &CScreenEx::AttachElement),
        luabind::def("CreateScreen", &Tessarin::CreateScreen)
    ];
    return true;
}

const bool s_screenEntityBindingsRegistered = RegisterBinding(BindingOrder::ScreenEntity, &RegisterScreenEntityBindings);
const bool s_screenExBindingsRegistered = RegisterBinding(BindingOrder::ScreenEx, &RegisterScreenExBindings);

}  // namespace
