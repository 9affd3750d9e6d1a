#include "Tessarin/Entities/RenderClipper.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Script/ScriptHost.h"
#include "engine2d/TARN_Impl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Tessarin {

namespace {

struct AppliedClip {
    const CRenderClipper* clipper;
    int x, y, w, h;
};

// The rectangles applied and not yet cleared, innermost last.
std::vector<AppliedClip>& AppliedClips()
{
    static std::vector<AppliedClip> clips;
    return clips;
}

// Truncation toward zero, saturated to the range of int; NaN gives 0. A
// script's rectangle may hold anything.
int Truncate(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int>(value);
}

void SetRendererClip(int x, int y, int w, int h)
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    if (engine && engine->GetTarn())
        engine->GetTarn()->Gfx_SetClipping(x, y, w, h);
}

// Drops the clipper's innermost rectangle and every one applied inside it;
// false when it has none applied.
bool DropApplied(const CRenderClipper* clipper)
{
    std::vector<AppliedClip>& clips = AppliedClips();
    for (size_t i = clips.size(); i-- > 0;) {
        if (clips[i].clipper == clipper) {
            clips.erase(clips.begin() + i, clips.end());
            return true;
        }
    }
    return false;
}

}  // namespace

CRenderClipper& CRenderClipper::operator=(const CRenderClipper& other)
{
    m_enabled = other.m_enabled;
    m_clipRect = other.m_clipRect;
    return *this;
}

CRenderClipper::~CRenderClipper()
{
    std::vector<AppliedClip>& clips = AppliedClips();
    clips.erase(std::remove_if(clips.begin(), clips.end(),
                               [this](const AppliedClip& c) { return c.clipper == this; }),
                clips.end());
}

void CRenderClipper::SetClippingRect(float x, float y, float w, float h)
{
    m_clipRect = tarnRect(x, y, x + w, y + h);
    m_enabled = true;
}

void CRenderClipper::ResetClippingRect()
{
    m_enabled = false;
}

void CRenderClipper::AssignClippingRect(CRenderClipper* other)
{
    if (!other) {
        m_enabled = false;
        return;
    }
    m_enabled = other->m_enabled;
    m_clipRect = other->m_clipRect;
}

void CRenderClipper::ApplyClipping()
{
    if (!m_enabled)
        return;
    AppliedClip clip{this, Truncate(m_clipRect.x1), Truncate(m_clipRect.y1),
                     Truncate(m_clipRect.x2 - m_clipRect.x1), Truncate(m_clipRect.y2 - m_clipRect.y1)};
    // The renderer reads a width or height of 0 as "no clipping": a
    // rectangle that thin shows nothing instead.
    if (clip.w == 0)
        clip.w = -1;
    if (clip.h == 0)
        clip.h = -1;
    DropApplied(this);
    AppliedClips().push_back(clip);
    SetRendererClip(clip.x, clip.y, clip.w, clip.h);
}

void CRenderClipper::ClearClipping()
{
    if (!DropApplied(this) && !m_enabled)
        return;
    const std::vector<AppliedClip>& clips = AppliedClips();
    if (clips.empty())
        SetRendererClip(0, 0, 0, 0);
    else
        SetRendererClip(clips.back().x, clips.back().y, clips.back().w, clips.back().h);
}

}  // namespace Tessarin

namespace {

using Tessarin::CRenderClipper;

// The clipper is part of the object that mixes it in and is never owned by
// a script: scripts reach it only through such objects, which are bound
// with their own ownership. The three methods call the virtual operations.
bool RegisterRenderClipperBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CRenderClipper>("CRenderClipper")
            .def("SetClippingRect", &CRenderClipper::SetClippingRect)
            .def("ResetClippingRect", &CRenderClipper::ResetClippingRect)
            .def("AssignClippingRect", &CRenderClipper::AssignClippingRect)
    ];
    return true;
}

const bool s_renderClipperBindingsRegistered =
    RegisterBinding(BindingOrder::RenderClipper, &RegisterRenderClipperBindings);

}  // namespace
