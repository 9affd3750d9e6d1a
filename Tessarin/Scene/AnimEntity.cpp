#include "Tessarin/Scene/AnimEntity.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Scene/Animation.h"
#include "Tessarin/Scene/SceneDrawing.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/tarnResourceManager.h"

namespace EbrelFramework {

namespace {

tarnResourceManager* ResourceScript()
{
    CEngine* engine = CEngine::GetInstance();
    return engine ? engine->GetResourceManager() : nullptr;
}

}  // namespace

CAnimEntity::~CAnimEntity()
{
    ReplaceAnimation(nullptr, false);
}

void CAnimEntity::ReplaceAnimation(tarnAnimation* animation, bool owned)
{
    if (m_animation != animation)
        m_animationLife.Cut();
    if (m_owned && m_animation != animation)
        delete m_animation;
    m_animation = animation;
    m_owned = owned && animation;
    if (!m_shared || m_shared.get() != animation)
        m_shared.reset();
}

void CAnimEntity::SetAnimation(const std::string& texture, int frames, float fps, float x, float y, float w,
                               float h)
{
    tarnResourceManager* resources = ResourceScript();
    const HTEXTURE tex = resources && !texture.empty() ? resources->GetTexture(texture.c_str(), 0) : 0;
    tarnAnimation* animation = new tarnAnimation(tex, frames, fps, x, y, w, h);
    animation->SetHotSpot(w * 0.5f, h * 0.5f);
    ReplaceAnimation(animation, true);
    m_drawColor = m_restColor = 0xFFFFFFFF;
}

void CAnimEntity::SetAnimation(tarnAnimation* animation)
{
    ReplaceAnimation(animation, false);
    if (animation)
        m_drawColor = m_restColor = animation->GetColor(0);
}

void CAnimEntity::SetAnimation(const tarnAnimation& animation)
{
    tarnAnimation* copy = new tarnAnimation(animation);
    ReplaceAnimation(copy, true);
    m_drawColor = m_restColor = copy->GetColor(0);
}

void CAnimEntity::SetAnimation(const std::shared_ptr<tarnAnimation>& animation)
{
    ReplaceAnimation(animation.get(), false);
    m_shared = animation;
    if (animation)
        m_drawColor = m_restColor = animation->GetColor(0);
}

void CAnimEntity::Update(float dt)
{
    if (m_animation)
        m_animation->Update(dt);
}

void CAnimEntity::Render()
{
    if (m_animation)
        Tessarin::DrawSpriteAtEntity(m_animation, *this, m_drawColor, m_restColor);
}

}  // namespace EbrelFramework

namespace Tessarin {

bool CAnimExEntity::SetAnimRef(const std::string& name)
{
    tarnResourceManager* resources = EbrelFramework::ResourceScript();
    tarnAnimation* animation = resources ? resources->GetAnimation(name.c_str()) : nullptr;
    if (!animation) {
        GameLog::GetInstance()->Warning("SetAnimRef: no animation resource \"" + name + "\"; ignored.");
        return false;
    }
    SetAnimation(animation);
    return true;
}

void CAnimExEntity::SetColorText(const std::string& text)
{
    uint32_t color = 0;
    if (!m_animation || !ParseColorString(text, &color))
        return;
    m_animation->SetColor(color, -1);
    m_drawColor = color;
}

CAnimExEntity* CreateAnimationEntity()
{
    return HandToEntityManagerForScript(new CAnimExEntity());
}

}  // namespace Tessarin

// --- script classes -----------------------------------------------------------------------

namespace {

using Tessarin::CAnimExEntity;

// The methods that reach the animation do nothing while the entity has none.
template <class F>
void WithAnimation(CAnimExEntity& entity, F f)
{
    if (tarnAnimation* animation = entity.GetAnimation())
        f(*animation);
}

void ScriptSetAnimRef(CAnimExEntity& entity, const std::string& name)
{
    entity.SetAnimRef(name);
}

void ScriptSetHotSpot(CAnimExEntity& entity, float x, float y)
{
    WithAnimation(entity, [&](tarnAnimation& a) { a.SetHotSpot(x, y); });
}

void ScriptPlay(CAnimExEntity& entity)
{
    WithAnimation(entity, [](tarnAnimation& a) { a.Play(); });
}

void ScriptSetFrame(CAnimExEntity& entity, int frame)
{
    WithAnimation(entity, [&](tarnAnimation& a) { a.SetFrame(frame); });
}

void ScriptSetFlip(CAnimExEntity& entity, bool x, bool y, bool hotSpot)
{
    WithAnimation(entity, [&](tarnAnimation& a) { a.SetFlip(x, y, hotSpot); });
}

void ScriptSetScaleXY(CAnimExEntity& entity, float sx, float sy)
{
    entity.SetScaleX(sx);
    entity.SetScaleY(sy);
}

void ScriptSetColor(CAnimExEntity& entity, const std::string& text)
{
    entity.SetColorText(text);
}

void ScriptSetBlendMode(CAnimExEntity& entity, int mode)
{
    WithAnimation(entity, [&](tarnAnimation& a) { a.SetBlendMode(mode); });
}

void ScriptSetMode(CAnimExEntity& entity, int mode)
{
    WithAnimation(entity, [&](tarnAnimation& a) { a.SetMode(mode); });
}

// An own or shared animation lives on the entity's lifeline for it; one
// borrowed from the resource-script manager lives for the whole run and goes
// as a plain value.
luabind::object ScriptGetAnimation(CAnimExEntity& entity)
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    tarnAnimation* animation = entity.GetAnimation();
    if (!animation || !(entity.OwnsAnimation() || entity.SharesAnimation()))
        return luabind::object(L, animation);
    return Tessarin::BorrowedObject(L, animation, entity.GetAnimationLifeline());
}

// "AnimEntity" is an entity class. Ownership: its script constructor makes
// an entity its script value owns (ScriptRef held type, Tessarin/Script/
// ScriptTracked.h) until a script hands it to the entity manager;
// "CreateAnimationEntity" hands its entity to the entity manager at once and
// gives the script a borrowed value. "GetAnimation" gives the entity's
// animation borrowed, never owned by the script: an animation the entity owns
// or shares with its screen is tracked (Tessarin/Script/ScriptTracked.h), and
// using its value after the entity let go of it or was deleted is a script
// error; the resource-script manager's animations live for the whole run and
// go untracked.
bool RegisterAnimEntityBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CAnimExEntity, EbrelFramework::CEntity, Tessarin::ScriptRef<CAnimExEntity>>("AnimEntity")
            .def(luabind::constructor<>())
            .def("SetAnimRef", &ScriptSetAnimRef)
            .def("SetHotSpot", &ScriptSetHotSpot)
            .def("Play", &ScriptPlay)
            .def("SetFrame", &ScriptSetFrame)
            .def("SetFlip", &ScriptSetFlip)
            .def("SetXY", &CAnimExEntity::SetXY)
            .def("SetPosXY", &CAnimExEntity::SetXY)
            .def("SetScaleXY", &ScriptSetScaleXY)
            .def("SetZ", &CAnimExEntity::SetZ)
            .def("SetPosZ", &CAnimExEntity::SetZ)
            .def("SetColor", &ScriptSetColor)
            .def("SetBlendMode", &ScriptSetBlendMode)
            .def("SetMode", &ScriptSetMode)
            .def("GetAnimation", &ScriptGetAnimation),
        luabind::def("CreateAnimationEntity", &Tessarin::CreateAnimationEntity)
    ];
    return true;
}

const bool s_animEntityBindingsRegistered = RegisterBinding(BindingOrder::AnimEntity, &RegisterAnimEntityBindings);

}  // namespace
