#include "src/Screens/Level/PlayField/GameObject.h"

#include "Tessarin/Scene/HitTest.h"
#include "Tessarin/Script/BindingRegistry.h"
#include "Tessarin/Script/ScriptHost.h"

CGameObject::CGameObject(const std::string& name, Tessarin::CAnimation* animation, float x, float y, float z,
                         float angle, float scaleX, float scaleY)
    : CGameObjectBase(name, animation, x, y, z, angle, scaleX, scaleY)
{
}

CGameObject::~CGameObject() = default;

void CGameObject::Update(float dt)
{
    CGameObjectBase::Update(dt);
}

void CGameObject::Render()
{
    CGameObjectBase::Render();
}

bool CGameObject::TakesClickAt(const tarnVector& point, const std::set<std::string>& ignored) const
{
    return IsVisible() && GetScrOpacity() > 0.0f && !ignored.count(GetName()) &&
           Tessarin::HitTestAnimationPixel(*this, GetAnimation(), point);
}

namespace {

// "CGameObject" has no script constructor and no methods of its own: the
// factory makes the objects, which belong to the entity manager, and scripts
// get them from the creation operations of screens and the play field as
// borrowed, tracked values (Tessarin/Script/ScriptTracked.h) with the base's
// methods.
bool RegisterGameObjectBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[luabind::class_<CGameObject, Tessarin::CGameObjectBase>("CGameObject")];
    return true;
}

const bool s_gameObjectBindingsRegistered = RegisterBinding(BindingOrder::GameObject, &RegisterGameObjectBindings);

}  // namespace
