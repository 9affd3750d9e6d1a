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
    if (!IsVisible() || GetScrOpacity() <= 0.0f || ignored.count(GetName()))
        return false;
    const Tessarin::CAnimation& animation = GetAnimation();
    if (animation.GetTexture())
        return Tessarin::HitTestAnimationPixel(*this, animation, point);
    // No picture (its file is missing or damaged): the object is drawn as a
    // plain rectangle of its frame's size, and a click anywhere on it takes
    // the object, so that the player can still find it and finish its room.
    if (GetScrScaleX() == 0.0f || GetScrScaleY() == 0.0f)
        return false;
    const tarnVector local = Tessarin::ScreenPointToEntityLocal(*this, animation, point);
    return local.x >= 0.0f && local.x < animation.GetWidth() && local.y >= 0.0f && local.y < animation.GetHeight();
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
