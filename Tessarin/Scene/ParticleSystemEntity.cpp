#include "Tessarin/Scene/ParticleSystemEntity.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Scene/SceneDrawing.h"
#include "Tessarin/Script/ScriptHost.h"
#include "engine2d/tarnResourceManager.h"

namespace Tessarin {

CParticleSystemEntity::~CParticleSystemEntity()
{
    m_systemLife.Cut();
    delete m_system;
}

void CParticleSystemEntity::SetParticleSystem(const std::string& file, tarnSprite* sprite)
{
    m_systemLife.Cut();
    delete m_system;
    m_system = new tarnParticleSystem(file.c_str(), sprite);
}

void CParticleSystemEntity::SetGeneration(bool generate)
{
    if (m_system) {
        if (generate)
            m_system->Fire();
        else
            m_system->Stop(false);
    }
    m_started = true;
}

void CParticleSystemEntity::Update(float dt)
{
    if (!m_system)
        return;
    if (!m_started) {
        m_started = true;
        m_system->Fire();
        return;
    }
    // A hidden entity's particles stand still.
    if (!IsVisible())
        return;
    if (m_followsAngle) {
        const float direction = m_system->info.fDirection;
        m_system->info.fDirection = direction + GetScrAngle();
        m_system->Update(dt);
        m_system->info.fDirection = direction;
    } else {
        m_system->Update(dt);
    }
}

void CParticleSystemEntity::Render()
{
    if (!m_system)
        return;
    const float scale = GetScrScale();
    m_system->MoveTo(GetScrX() * scale, GetScrY() * scale);
    if (m_system->GetParticlesAlive() <= 0)
        return;
    if (m_followsOpacity) {
        if (IsVisible())
            m_system->RenderWithOpacity(GetScrOpacity());
    } else {
        m_system->Render();
    }
}

tarnSprite* FindResourceSprite(const std::string& name)
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    tarnResourceManager* resources = engine ? engine->GetResourceManager() : nullptr;
    return resources && !name.empty() ? resources->GetSprite(name.c_str()) : nullptr;
}

CParticleSystemEntity* CreateParticleSystemEntity(const std::string& file, const std::string& sprite)
{
    CParticleSystemEntity* entity = HandToEntityManagerForScript(new CParticleSystemEntity());
    entity->SetParticleSystem(file, FindResourceSprite(sprite));
    return entity;
}

}  // namespace Tessarin

// --- script classes -----------------------------------------------------------------------

namespace {

using Tessarin::CParticleSystemEntity;

luabind::object ScriptGetParticleSystem(CParticleSystemEntity& entity)
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    return Tessarin::BorrowedObject(L, entity.GetParticleSystem(), entity.GetParticleSystemLifeline());
}

// "CParticleSystemEntity" is an entity class. Ownership: its script
// constructor makes an entity (without an emitter) that its script value owns
// (ScriptRef held type, Tessarin/Script/ScriptTracked.h) until a script hands
// it to the entity manager; "CreateParticleSystemEntity" hands its entity to
// the entity manager at once and gives the script a borrowed value.
// "GetParticleSystem" gives the emitter borrowed, never owned by the script:
// the entity owns it, and using the value after the entity replaced or
// deleted the emitter is a script error (a lifeline the entity keeps for it,
// Tessarin/Script/ScriptTracked.h).
bool RegisterParticleSystemEntityBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CParticleSystemEntity, EbrelFramework::CEntity, Tessarin::ScriptRef<CParticleSystemEntity>>(
            "CParticleSystemEntity")
            .def(luabind::constructor<>())
            .def("GetParticleSystem", &ScriptGetParticleSystem)
            .def("SetGeneration", &CParticleSystemEntity::SetGeneration)
            .def("AffectedByEntityAngle", &CParticleSystemEntity::AffectedByEntityAngle)
            .def("AffectedByOpacity", &CParticleSystemEntity::AffectedByOpacity),
        luabind::def("CreateParticleSystemEntity", &Tessarin::CreateParticleSystemEntity)
    ];
    return true;
}

const bool s_particleSystemEntityBindingsRegistered =
    RegisterBinding(BindingOrder::ParticleSystemEntity, &RegisterParticleSystemEntityBindings);

}  // namespace
