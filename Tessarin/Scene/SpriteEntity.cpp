#include "Tessarin/Scene/SpriteEntity.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Scene/Animation.h"
#include "Tessarin/Scene/SceneDrawing.h"
#include "Tessarin/Script/ScriptHost.h"
#include "engine2d/tarnRect.h"
#include "engine2d/tarnResourceManager.h"

namespace EbrelFramework {

namespace {

// The resource-script texture of that name; 0 for an empty name or when
// there is no resource-script manager.
HTEXTURE ResourceTexture(const std::string& name)
{
    if (name.empty())
        return 0;
    CEngine* engine = CEngine::GetInstance();
    tarnResourceManager* resources = engine ? engine->GetResourceManager() : nullptr;
    return resources ? resources->GetTexture(name.c_str(), 0) : 0;
}

}  // namespace

CSpriteEntity::CSpriteEntity()
{
    // Drawn only: the entity manager never updates it.
    m_active = false;
}

CSpriteEntity::~CSpriteEntity()
{
    ReplaceSprite(nullptr, false);
}

void CSpriteEntity::ReplaceSprite(tarnSprite* sprite, bool owned)
{
    if (m_owned && m_sprite != sprite)
        delete m_sprite;
    m_sprite = sprite;
    m_owned = owned && sprite;
}

void CSpriteEntity::SetSprite(const std::string& texture, float x, float y, float w, float h)
{
    tarnSprite* sprite = new tarnSprite(ResourceTexture(texture), x, y, w, h);
    sprite->SetHotSpot(w * 0.5f, h * 0.5f);
    ReplaceSprite(sprite, true);
    m_drawColor = m_restColor = 0xFFFFFFFF;
}

void CSpriteEntity::SetSprite(const std::string& texture)
{
    const HTEXTURE tex = ResourceTexture(texture);
    tarnSprite* sprite;
    if (texture.empty()) {
        sprite = new tarnSprite(0, 0.0f, 0.0f, 1.0f, 1.0f);
    } else {
        const float w = static_cast<float>(Tessarin::TextureImageWidth(tex));
        const float h = static_cast<float>(Tessarin::TextureImageHeight(tex));
        sprite = new tarnSprite(tex, 0.0f, 0.0f, w, h);
        sprite->SetHotSpot(w * 0.5f, h * 0.5f);
    }
    ReplaceSprite(sprite, true);
    m_drawColor = m_restColor = 0xFFFFFFFF;
}

void CSpriteEntity::SetSprite(tarnSprite* sprite)
{
    ReplaceSprite(sprite, false);
    if (sprite)
        m_drawColor = m_restColor = sprite->GetColor(0);
}

void CSpriteEntity::SetSprite(const tarnSprite& sprite)
{
    tarnSprite* copy = new tarnSprite(sprite);
    ReplaceSprite(copy, true);
    m_drawColor = m_restColor = copy->GetColor(0);
}

void CSpriteEntity::Render()
{
    if (m_sprite)
        Tessarin::DrawSpriteAtEntity(m_sprite, *this, m_drawColor, m_restColor);
}

}  // namespace EbrelFramework

namespace Tessarin {

void CSpriteExEntity::Render()
{
    if (!m_sprite || !IsVisible())
        return;
    // Borrowed sprites are shared: their own colour comes back afterwards.
    const uint32_t own = m_sprite->GetColor(0);
    DrawSpriteAtEntity(m_sprite, *this, m_modulation, own);
}

void CSpriteExEntity::SetColorText(const std::string& text)
{
    uint32_t color = 0;
    if (!ParseColorString(text, &color))
        return;
    m_modulation = color;
    m_drawColor = color;
    if (m_sprite)
        m_sprite->SetColor(color, -1);
}

CSpriteExEntity* CreateSpriteEntity()
{
    return HandToEntityManagerForScript(new CSpriteExEntity());
}

}  // namespace Tessarin

// --- script classes -----------------------------------------------------------------------

namespace {

using Tessarin::CSpriteExEntity;

void ScriptSetSprite(CSpriteExEntity& entity, const std::string& texture)
{
    entity.SetSprite(texture);
}

// The methods that reach the sprite do nothing while the entity has none.
void ScriptSetHotSpot(CSpriteExEntity& entity, float x, float y)
{
    if (tarnSprite* sprite = entity.GetSprite())
        sprite->SetHotSpot(x, y);
}

// The second corner carries the size, so the result feeds SetTextureRect.
tarnRect ScriptGetTextureRect(const CSpriteExEntity& entity)
{
    tarnRect rect;
    if (const tarnSprite* sprite = entity.GetSprite())
        sprite->GetTextureRect(&rect.x1, &rect.y1, &rect.x2, &rect.y2);
    rect.bClean = true;
    return rect;
}

void ScriptSetTextureRect(CSpriteExEntity& entity, const tarnRect& rect)
{
    if (tarnSprite* sprite = entity.GetSprite())
        sprite->SetTextureRect(rect.x1, rect.y1, rect.x2, rect.y2);
}

void ScriptSetColorValue(CSpriteExEntity& entity, uint32_t color)
{
    entity.SetModulationColor(color);
}

void ScriptSetColorText(CSpriteExEntity& entity, const std::string& text)
{
    entity.SetColorText(text);
}

// "SpriteEntity" types the sprite entities that reach a script (no members of
// its own, no constructor); "Sprite" derives from it. Ownership: its script constructor makes an
// entity its script value owns (ScriptRef held type, Tessarin/Script/
// ScriptTracked.h) until a script hands it to the entity manager;
// "CreateSpriteEntity" hands its entity to the entity manager at once and
// gives the script a borrowed value.
bool RegisterSpriteEntityBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<EbrelFramework::CSpriteEntity, EbrelFramework::CEntity>("SpriteEntity"),
        luabind::class_<CSpriteExEntity, EbrelFramework::CSpriteEntity, Tessarin::ScriptRef<CSpriteExEntity>>("Sprite")
            .def(luabind::constructor<>())
            .def("AttachTo", &CSpriteExEntity::AttachTo)
            .def("SetSprite", &ScriptSetSprite)
            .def("SetHotSpot", &ScriptSetHotSpot)
            .def("GetTextureRect", &ScriptGetTextureRect)
            .def("SetTextureRect", &ScriptSetTextureRect)
            .def("SetColor", &ScriptSetColorValue)
            .def("SetColor", &ScriptSetColorText),
        luabind::def("CreateSpriteEntity", &Tessarin::CreateSpriteEntity)
    ];
    return true;
}

const bool s_spriteEntityBindingsRegistered =
    RegisterBinding(BindingOrder::SpriteEntity, &RegisterSpriteEntityBindings);

}  // namespace
