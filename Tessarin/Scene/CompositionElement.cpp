#include "Tessarin/Scene/CompositionElement.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Core/RenderContext.h"
#include "Tessarin/Scene/Animation.h"
#include "Tessarin/Scene/AnimationEffectorEx.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"

#include <algorithm>
#include <cmath>

namespace Tessarin {

namespace {

// Exact comparison in which a NaN never equals anything, so a NaN input
// always counts as a change.
bool Same(float a, float b)
{
    return a == b;
}

}  // namespace

CCompositionElement::CCompositionElement(CAnimation* animation) : m_animation(animation)
{
    ClearQuad(&m_quad);
    m_effector = std::make_shared<CAnimationEffectorEx>();
    m_effector->AttachTo(this);
}

CCompositionElement::~CCompositionElement()
{
    // Script values of this element and of its effector see them as gone
    // from here on.
    CutScriptLifeline();
    SetParentElement(nullptr);
    for (CCompositionElement* child : m_childElements)
        child->m_parentElement = nullptr;
    m_childElements.clear();
    m_effector.reset();
    m_animation.reset();
}

void CCompositionElement::SetTransformDirty(bool dirty)
{
    m_transformDirty = dirty;
}

void CCompositionElement::SetVisible(bool visible)
{
    m_elementVisible = visible;
}

void CCompositionElement::SetBlendColor(uint32_t color)
{
    m_blendColor = color;
    m_useBlendColor = true;
}

void CCompositionElement::SetHotSpot(float x, float y)
{
    m_hotX = x;
    m_hotY = y;
    if (m_animation)
        m_animation->SetHotSpot(x, y);
}

void CCompositionElement::SetParentElement(CCompositionElement* parent)
{
    if (parent == m_parentElement)
        return;
    for (const CCompositionElement* up = parent; up; up = up->m_parentElement) {
        if (up == this) {
            GameLog::GetInstance()->Warning("CompositionElement \"" + GetName() + "\": parent element \"" +
                                            parent->GetName() + "\" hangs below it; refused.");
            return;
        }
    }
    if (m_parentElement) {
        std::vector<CCompositionElement*>& siblings = m_parentElement->m_childElements;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_parentElement = parent;
    if (parent)
        parent->m_childElements.push_back(this);
}

void CCompositionElement::Update(float dt)
{
    const bool synchronized = m_frameSync && !(m_animation && (m_animation->GetMode() & TARNANIM_LOOP));
    if (m_elementVisible && m_animation && !synchronized)
        m_animation->Update(dt);
    {
        CCompositionUpdateScope scope;
        m_effector->Update(dt);
    }
    // The life window may just have shown or hidden the element.
    if (m_elementVisible && m_animation && synchronized)
        SynchronizeFrame();
}

void CCompositionElement::SynchronizeFrame()
{
    const float t = m_effector->GetCurrentTime();
    const float d = m_effector->GetDelay();
    const float s = m_effector->GetLifeStart() + d;
    const float e = m_effector->GetLifeEnd() + d;
    const int n = m_animation->GetFrames();
    const bool reverse = (m_animation->GetMode() & TARNANIM_REV) != 0;
    const int first = reverse ? n - 1 : 0;
    const int last = reverse ? 0 : n - 1;
    if (t <= s) {
        m_animation->SetFrame(first);
    } else if (t >= e) {
        m_animation->SetFrame(last);
    } else {
        float p = (t - s) / (e - s);
        if (reverse)
            p = 1.0f - p;
        m_animation->SetFrame(static_cast<int>(static_cast<float>(n) * p));
    }
}

void CCompositionElement::RebuildTransform()
{
    CRenderContext* context = CRenderContext::GetInstance();
    if (!context)
        return;
    const int frame = context->GetFrame();
    if (m_stamp == frame)
        return;
    bool parentChanged = false;
    if (m_parentElement) {
        m_parentElement->RebuildTransform();
        parentChanged = m_parentElement->m_stamp == frame;
    }
    const float x = GetScrXUnrotated();
    const float y = GetScrYUnrotated();
    const float sx = m_parent ? m_parent->GetScrScaleX() * m_scaleX : m_scaleX;
    const float sy = m_parent ? m_parent->GetScrScaleY() * m_scaleY : m_scaleY;
    const float angle = m_angle;
    if (!Same(x, m_cachedX) || !Same(y, m_cachedY) || !Same(sx, m_cachedScaleX) || !Same(sy, m_cachedScaleY) ||
        !Same(angle, m_cachedAngle) || m_transformDirty) {
        m_cachedX = x;
        m_cachedY = y;
        m_cachedScaleX = sx;
        m_cachedScaleY = sy;
        m_cachedAngle = angle;
        m_transformDirty = false;
        m_local = AffineMatrix();
        TranslateAffineMatrix(m_local, -m_hotX, -m_hotY);
        if (sx != 1.0f || sy != 1.0f)
            ScaleAffineMatrix(m_local, sx, sy);
        if (angle != 0.0f)
            RotateAffineMatrix(m_local, angle);
        TranslateAffineMatrix(m_local, x, y);
    } else {
        m_stamp = frame - 1;
        if (!parentChanged)
            return;
    }
    m_world = m_local;
    if (m_parentElement)
        MultiplyAffineMatrix(m_world, m_parentElement->m_world);
    m_stamp = frame;
    if (m_animation) {
        m_quad = m_animation->GetQuad();
        const float w = m_animation->GetWidth();
        const float h = m_animation->GetHeight();
        m_quad.v[0].x = 0.0f;
        m_quad.v[0].y = 0.0f;
        m_quad.v[1].x = w;
        m_quad.v[1].y = 0.0f;
        m_quad.v[2].x = w;
        m_quad.v[2].y = h;
        m_quad.v[3].x = 0.0f;
        m_quad.v[3].y = h;
        TransformQuadVertices(m_world, m_quad);
    }
}

void CCompositionElement::Render()
{
    RebuildTransform();
    if (!m_animation)
        return;
    const float alpha = m_alphaFactor * m_opacity;
    if (!(alpha >= 0.01f))
        return;
    const uint32_t color = m_useBlendColor ? m_blendColor : m_animation->GetColor(0);
    // The factors are at most 1 in use; the byte never wraps whatever they are.
    const float scaled = std::min(static_cast<float>(color >> 24) * alpha, 255.0f);
    const uint32_t vertexColor = (static_cast<uint32_t>(static_cast<int>(scaled)) << 24) | (color & 0x00FFFFFFu);
    if (m_animation->IsPlaying()) {
        const tarnQuad& frameQuad = m_animation->GetQuad();
        for (int i = 0; i < 4; ++i) {
            m_quad.v[i].tx = frameQuad.v[i].tx;
            m_quad.v[i].ty = frameQuad.v[i].ty;
        }
    }
    for (tarnVertex& v : m_quad.v)
        v.col = vertexColor;
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    if (TARN_Impl* tarn = engine ? engine->GetTarn() : nullptr)
        tarn->Gfx_RenderQuad(&m_quad);
}

void CCompositionElement::Rewind(float time)
{
    m_effector->SetCurrentTime(time);
    Update(0.0f);
    m_effector->Go();
}

void CCompositionElement::Rewind(bool toEnd)
{
    {
        CCompositionUpdateScope scope;
        if (toEnd) {
            m_effector->ToFinish();
            m_effector->ApplyLifeWindow();
            if (m_animation)
                m_animation->SetFrame(m_animation->GetFrames() - 1);
        } else {
            m_effector->ToStart();
            m_effector->ApplyLifeWindow();
            if (m_animation)
                m_animation->SetFrame(0);
        }
    }
    m_effector->Go();
}

CCompositionElement* CreateCompositionElement(const std::string& textureName)
{
    return new CCompositionElement(CreateAnimationByTextureName(textureName));
}

}  // namespace Tessarin

// --- script classes ---------------------------------------------------------------

namespace {

using EbrelFramework::CEntity;
using Tessarin::CCompositionElement;

// A new element belongs to the script values that refer to it until a
// sequence takes it with "AddElement"; one that no sequence takes is deleted
// with its last script value.
CCompositionElement* ScriptCreateCompositionElement(const std::string& textureName)
{
    CCompositionElement* element = Tessarin::CreateCompositionElement(textureName);
    element->SetOwnership(Tessarin::CScriptTracked::Ownership::Script);
    return element;
}

// Colours come from scripts as numbers: one that is no 32-bit colour is
// refused with a log line instead of being converted into anything.
void ScriptSetBlendColor(CCompositionElement& element, double color)
{
    if (!(color >= 0.0 && color <= 4294967295.0)) {
        GameLog::GetInstance()->Warning("CompositionElement::SetBlendColor: " + std::to_string(color) +
                                        " is not a colour; ignored.");
        return;
    }
    element.SetBlendColor(static_cast<uint32_t>(color));
}

void ScriptSetVisible(CCompositionElement& element, bool visible)
{
    element.SetVisible(visible);
}

// Ownership: "CompositionElement" has no script constructor.
// "CreateCompositionElement" gives its new element to the script values that
// refer to it (Script ownership, Tessarin/Script/ScriptTracked.h) until a
// sequence's "AddElement" takes it; every element, effector and parent element
// these methods return is a borrowed value, and using one whose object was
// deleted is a script error. "GetTexture" returns the element's animation
// borrowed, never owned by the script: the element owns it (shared with any
// copy of the element), and the animation's value is tracked like the element
// (Tessarin/Script/ScriptTracked.h), so using it after the animation went
// with its element is a script error.
bool RegisterCompositionElementBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CCompositionElement, CEntity>("CompositionElement")
            .def("GetTexture", &CCompositionElement::GetTexture)
            .def("GetEffector", &CCompositionElement::GetEffector)
            .def("GetParentElement", &CCompositionElement::GetParentElement)
            .def("SetParentElement", &CCompositionElement::SetParentElement)
            .def("SetHotSpot", &CCompositionElement::SetHotSpot)
            // Hides the entity's "SetVisible": the element's own visibility,
            // a sequence's own for a sequence.
            .def("SetVisible", &ScriptSetVisible)
            .def("SetBlendColor", &ScriptSetBlendColor)
            .def("SetFrameSynchronizationActive", &CCompositionElement::SetFrameSynchronizationActive),
        luabind::def("CreateCompositionElement", &ScriptCreateCompositionElement)
    ];
    return true;
}

const bool s_compositionElementBindingsRegistered =
    RegisterBinding(BindingOrder::CompositionElement, &RegisterCompositionElementBindings);

}  // namespace
