#include "Tessarin/Scene/GameObjectBase.h"

#include "Tessarin/Resources/EngineRef.h"
#include "Tessarin/Scene/HitTest.h"
#include "Tessarin/Scene/ParticleSystemEntity.h"
#include "Tessarin/Scene/SceneDrawing.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"

#include <algorithm>
#include <cmath>

namespace Tessarin {

namespace {

// The largest offset, in texels, that the particle trail is placed at from
// the hot spot: far beyond any texture.
const float kMaxTrailOffset = 65536.0f;

// A bound of the trail's random offset as a whole number of texels, toward
// zero. A hot spot or frame size that a script made no number (0/0) or a
// number beyond any texture is held inside the range: converting such a
// value to an integer is undefined.
int TrailOffsetBound(float v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::trunc(std::fmax(-kMaxTrailOffset, std::fmin(kMaxTrailOffset, v))));
}

}  // namespace

CGameObjectBase::CGameObjectBase(const std::string& name, CAnimation* animation, float x, float y, float z,
                                 float angle, float scaleX, float scaleY)
    : m_animation(animation)
{
    SetName(name);
    if (!m_animation) {
        // Nothing to show: an empty still picture stands in.
        GameLog::GetInstance()->Warning("Game object \"" + name + "\" made without an animation.");
        m_animation.reset(new CAnimation(CAnimation::TextureHandle(), 1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
    }
    m_opacity = (m_animation->GetColor(0) >> 24) == 0 ? 0.0f : 1.0f;
    if (m_animation->GetSpeed() > 0.0f)
        m_animation->Play();
    SetXY(x, y);
    SetZ(z);
    SetAngle(angle);
    SetScaleX(scaleX);
    SetScaleY(scaleY);
}

CGameObjectBase::~CGameObjectBase()
{
    ResetParticleSystem();
    if (CGameObjectOwner* owner = dynamic_cast<CGameObjectOwner*>(m_owner))
        owner->UnregisterGameObject(this);
}

void CGameObjectBase::SetAnimation(const CAnimation& animation)
{
    if (&animation != m_animation.get())
        m_animation.reset(new CAnimation(animation));
}

bool CGameObjectBase::HasParticleSystem() const
{
    return GetParticleSystem() != nullptr;
}

CParticleSystemEntity* CGameObjectBase::GetParticleSystem() const
{
    return m_particlesLife && m_particlesLife->alive ? m_particles : nullptr;
}

void CGameObjectBase::AddParticleSystem(const std::string& file, const std::string& sprite, bool follow)
{
    CParticleSystemEntity* entity = new CParticleSystemEntity();
    entity->SetParticleSystem(file, FindResourceSprite(sprite));
    entity->GetParticleSystem()->Fire();
    entity->SetZ(0.001f);
    entity->AttachTo(GetParent());
    if (!HandToEntityManager(entity)) {
        GameLog::GetInstance()->Warning("Game object \"" + GetName() + "\": no entity manager for its particles.");
        delete entity;
        return;
    }
    m_particles = entity;
    m_particlesLife = entity->GetScriptLifeline();
    m_follow = follow;
}

void CGameObjectBase::ResetParticleSystem()
{
    if (CParticleSystemEntity* entity = GetParticleSystem()) {
        entity->GetParticleSystem()->Stop(true);
        entity->Destroy();
    }
    m_particles = nullptr;
    m_particlesLife.reset();
    m_follow = false;
}

void CGameObjectBase::Update(float dt)
{
    if (IsVisible())
        m_animation->Update(dt);
    CParticleSystemEntity* particles = GetParticleSystem();
    if (!particles || !m_follow)
        return;
    const double z = static_cast<double>(GetScrZ()) + 0.1;
    particles->SetZ(static_cast<float>(z));
    const float x = GetScrX();
    const float y = GetScrY();
    particles->SetXY(x, y);
    CEngineRef tarn;
    if (!tarn)
        return;
    // A random texel of the frame around the hot spot.
    const CAnimation& a = *m_animation;
    const int rx = tarn->Random_Int(TrailOffsetBound(-a.hotX), TrailOffsetBound(a.GetWidth() - a.hotX));
    const int ry = tarn->Random_Int(TrailOffsetBound(-a.hotY), TrailOffsetBound(a.GetHeight() - a.hotY));
    particles->SetXY(x + rx * GetScrScaleX(), y + ry * GetScrScaleY());
}

void CGameObjectBase::Render()
{
    ApplyClipping();
    if (GetScrOpacity() > 0.0f) {
        const uint32_t color = m_animation->GetColor(0);
        DrawSpriteAtEntity(m_animation.get(), *this, color, color);
    }
    if (IsClippingEnabled())
        ClearClipping();
}

namespace {

// One object's side of the overlap test: its frame in its texture, the
// locked texels, and its place on screen.
struct OverlapSide {
    explicit OverlapSide(const CGameObjectBase& object)
        : frame(object.GetAnimation()), hotX(object.GetAnimation().hotX), hotY(object.GetAnimation().hotY),
          x(object.GetScrX()), y(object.GetScrY()), scaleX(object.GetScrScaleX()), scaleY(object.GetScrScaleY()),
          cosA(std::cos(object.GetScrAngle())), sinA(std::sin(object.GetScrAngle()))
    {
    }

    // The alpha of the texel that the point of the drawn frame shows.
    uint32_t Alpha(float u, float v) const
    {
        const int column = static_cast<int>(std::trunc(frame.left)) + frame.Column(u);
        const int row = static_cast<int>(std::trunc(frame.top)) + frame.Row(v);
        if (column < 0 || row < 0 || column >= surfaceWidth || row >= surfaceHeight)
            return 0;
        return texels[static_cast<size_t>(row) * surfaceWidth + column] >> 24;
    }

    FrameTexels frame;
    float hotX, hotY;
    float x, y, scaleX, scaleY;
    float cosA, sinA;
    const uint32_t* texels = nullptr;
    int surfaceWidth = 0, surfaceHeight = 0;
};

// A point of P's drawn frame in Q's drawn frame: placed on the screen as P
// is drawn, then taken back through Q's placement.
void Map(const OverlapSide& p, const OverlapSide& q, float u, float v, float* qu, float* qv)
{
    const float lx = (u - p.hotX) * p.scaleX;
    const float ly = (v - p.hotY) * p.scaleY;
    const float sx = lx * p.cosA - ly * p.sinA + p.x - q.x;
    const float sy = lx * p.sinA + ly * p.cosA + p.y - q.y;
    *qu = (sx * q.cosA + sy * q.sinA) / q.scaleX + q.hotX;
    *qv = (-sx * q.sinA + sy * q.cosA) / q.scaleY + q.hotY;
}

// Whether the four corner texels of P's frame all lie on one side outside Q's.
bool Apart(const OverlapSide& p, const OverlapSide& q)
{
    const float w = p.frame.width - 1.0f, h = p.frame.height - 1.0f;
    const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    bool left = true, right = true, above = true, below = true;
    for (const auto& c : corners) {
        float u, v;
        Map(p, q, c[0], c[1], &u, &v);
        left = left && u < 0.0f;
        right = right && u >= q.frame.width;
        above = above && v < 0.0f;
        below = below && v >= q.frame.height;
    }
    return left || right || above || below;
}

// The columns (or rows) [*first, *end) of a frame of `size` texels from
// `left` whose texels lie on a surface `surface` texels wide, mirrored or
// not: the texels beyond the surface are transparent to the overlap test,
// and a frame a script made far larger than its texture is not scanned
// texel by texel.
void OnSurface(float left, float size, bool flip, int surface, int* first, int* end)
{
    const long long n = static_cast<long long>(std::trunc(size));
    const long long l = static_cast<long long>(std::trunc(left));
    // Column u shows texel l + u, mirrored l + n - 1 - u.
    const long long lo = flip ? l + n - surface : -l;
    const long long hi = flip ? l + n : surface - l;
    *first = static_cast<int>(std::max(0LL, lo));
    *end = static_cast<int>(std::max<long long>(*first, std::min(n, hi)));
}

}  // namespace

bool IsIntersect(const CGameObjectBase* a, const CGameObjectBase* b, uint32_t threshold)
{
    if (!a || !b)
        return false;
    OverlapSide sa(*a), sb(*b);
    if (sa.scaleX == 0.0f || sa.scaleY == 0.0f || sb.scaleX == 0.0f || sb.scaleY == 0.0f)
        return false;
    if (Apart(sa, sb) || Apart(sb, sa))
        return false;
    CEngineRef tarn;
    if (!tarn || !sa.frame.texture || !sb.frame.texture)
        return false;

    // Two objects on one atlas share one lock: a texture locks only once.
    const bool shared = sa.frame.texture == sb.frame.texture;
    sa.texels = tarn->Texture_Lock(sa.frame.texture, true, 0, 0, 0, 0);
    sb.texels = shared ? sa.texels : tarn->Texture_Lock(sb.frame.texture, true, 0, 0, 0, 0);
    bool result = false;
    if (sa.texels && sb.texels) {
        sa.surfaceWidth = tarn->Texture_GetWidth(sa.frame.texture, false);
        sa.surfaceHeight = tarn->Texture_GetHeight(sa.frame.texture, false);
        sb.surfaceWidth = tarn->Texture_GetWidth(sb.frame.texture, false);
        sb.surfaceHeight = tarn->Texture_GetHeight(sb.frame.texture, false);
        // The smaller frame is scanned; on equal areas the first object's.
        const bool scanA = sa.frame.width * sa.frame.height <= sb.frame.width * sb.frame.height;
        const OverlapSide& scan = scanA ? sa : sb;
        const OverlapSide& other = scanA ? sb : sa;
        int u0, u1, v0, v1;
        OnSurface(scan.frame.left, scan.frame.width, scan.frame.flipX, scan.surfaceWidth, &u0, &u1);
        OnSurface(scan.frame.top, scan.frame.height, scan.frame.flipY, scan.surfaceHeight, &v0, &v1);
        for (int v = v0; v < v1 && !result; ++v) {
            for (int u = u0; u < u1 && !result; ++u) {
                if (scan.Alpha(static_cast<float>(u), static_cast<float>(v)) <= threshold)
                    continue;
                float U, V;
                Map(scan, other, static_cast<float>(u), static_cast<float>(v), &U, &V);
                if (U >= 0.0f && U < other.frame.width && V >= 0.0f && V < other.frame.height)
                    result = other.Alpha(std::trunc(U), std::trunc(V)) > threshold;
            }
        }
    }
    if (sa.texels)
        tarn->Texture_Unlock(sa.frame.texture);
    if (sb.texels && !shared)
        tarn->Texture_Unlock(sb.frame.texture);
    return result;
}

}  // namespace Tessarin

// --- script classes -----------------------------------------------------------------------

namespace {

using Tessarin::CGameObjectBase;


bool ScriptIsIntersect(CGameObjectBase* a, CGameObjectBase* b, uint32_t threshold)
{
    return Tessarin::IsIntersect(a, b, threshold);
}

void ScriptUpdate(CGameObjectBase& object, float dt)
{
    object.Update(dt);
}

// "CGameObjectBase" is an entity class without a script constructor: the
// game-object factory makes the objects, which hand themselves to the entity
// manager; scripts get borrowed values (Tessarin/Script/ScriptTracked.h).
// "GetAnimation" gives the object's own animation borrowed, never owned by
// the script: its value is tracked (Tessarin/Script/ScriptTracked.h), and
// using it after the object was deleted or replaced its animation
// ("SetAnimation" keeps a copy in place of the old one) is a script error.
// "GetParticleSystem" gives the particle entity, which the entity manager owns.
bool RegisterGameObjectBaseBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    Tessarin::CAnimation& (CGameObjectBase::*getAnimation)() = &CGameObjectBase::GetAnimation;
    luabind::module(L)[
        luabind::class_<CGameObjectBase, luabind::bases<Tessarin::CAutoRegisterEntity, Tessarin::CRenderClipper>>(
            "CGameObjectBase")
            .def("GetName", &CGameObjectBase::GetName)
            .def("GetAnimation", getAnimation)
            .def("SetAnimation", &CGameObjectBase::SetAnimation)
            .def("AddParticleSystem", &CGameObjectBase::AddParticleSystem)
            .def("HasParticleSystem", &CGameObjectBase::HasParticleSystem)
            .def("GetParticleSystem", &CGameObjectBase::GetParticleSystem)
            .def("ResetParticleSystem", &CGameObjectBase::ResetParticleSystem)
            .def("Update", &ScriptUpdate),
        luabind::def("IsIntersect", &ScriptIsIntersect)
    ];
    return true;
}

const bool s_gameObjectBaseBindingsRegistered =
    RegisterBinding(BindingOrder::GameObjectBase, &RegisterGameObjectBaseBindings);

}  // namespace
