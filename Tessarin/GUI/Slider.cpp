#include "Tessarin/GUI/Slider.h"

#include "Tessarin/Core/Conversions.h"
#include "Tessarin/Core/Engine.h"
#include "Tessarin/GUI/FadedDraw.h"
#include "Tessarin/Scene/SceneDrawing.h"
#include "Tessarin/Scene/Animation.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"

#include <algorithm>
#include <cmath>

namespace Tessarin {

namespace {

TARN_Impl* Renderer()
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    return engine ? engine->GetTarn() : nullptr;
}

}  // namespace

CSlider::CSlider() {}

CSlider::~CSlider() {}

float CSlider::GetShownValue() const
{
    return (m_continuous || !m_dragging) ? m_value : m_dragValue;
}

float CSlider::GetKnobX() const
{
    const float k = static_cast<float>(m_knobSize);
    return m_rectX + 0.5f * k + (m_rectW - k) * GetShownValue();
}

float CSlider::GetKnobY() const
{
    return m_rectY + 0.5f * m_rectH;
}

void CSlider::Update(float dt)
{
    if (m_dragging) {
        // A track no longer than the knob has no room to move the knob in:
        // the value stays and nothing is reported until the release.
        const float span = m_rectW - static_cast<float>(m_knobSize);
        TARN_Impl* input = Renderer();
        if (input && span > 0.0f && std::isfinite(span)) {
            float mx = 0.0f, my = 0.0f;
            input->Input_GetMousePos(&mx, &my);
            float t = ((mx - m_rectX) - 0.5f * static_cast<float>(m_knobSize)) / span;
            if (!(t > 0.0f))
                t = 0.0f;
            else if (t > 1.0f)
                t = 1.0f;
            m_dragValue = t;
            if (m_continuous) {
                m_value = t;
                const std::shared_ptr<ScriptLifeline> life = GetScriptLifeline();
                DoAction();
                if (!life->alive)
                    return;
            }
        }
    }
    CGUIControl::Update(dt);
}

void CSlider::OnPress(bool pressed)
{
    if (pressed) {
        m_dragging = true;
        m_dragValue = m_value;
        return;
    }
    if (!m_dragging)
        return;
    m_value = m_dragValue;
    m_dragging = false;
    DoAction();
}

void CSlider::Render()
{
    const float opacity = GetScrOpacity();
    const float x = m_rectX, y = m_rectY, w = m_rectW, h = m_rectH;
    const float kx = GetKnobX();
    const float ky = GetKnobY();

    if (m_background)
        m_background->RenderStretch(x, y, x + w, y + h);
    if (m_fill) {
        // The fill shows from the track's left edge up to the knob's centre;
        // with nothing between them it shows nothing (a clip width of 0 would
        // mean the whole screen to the renderer).
        const int clipW = TruncateToInt(kx - x);
        const int clipH = TruncateToInt(h);
        TARN_Impl* renderer = Renderer();
        if (renderer && clipW > 0 && clipH > 0) {
            renderer->Gfx_SetClipping(TruncateToInt(x), TruncateToInt(y), clipW, clipH);
            DrawFaded(*m_fill, opacity, [&] { m_fill->Render(x + 0.5f * w, y + 0.5f * h); });
            renderer->Gfx_SetClipping(0, 0, 0, 0);
        }
    }
    if (m_knob)
        DrawFaded(*m_knob, opacity, [&] { m_knob->Render(kx, ky); });
    if (m_numbers) {
        const float v = GetShownValue();
        const int last = m_numbers->GetFrames() - 1;
        int frame = 0;
        if (v > 0.0f)
            frame = std::min(TruncateToInt(std::min(v, 1.0f) * static_cast<float>(last)) + 1, last);
        m_numbers->SetFrame(frame);
        DrawFaded(*m_numbers, opacity, [&] { m_numbers->Render(kx, ky); });
    }
}

void CSlider::SetBackgroundTexture(const std::string& texture)
{
    m_background.reset(CreateAnimationByTextureName(texture));
}

void CSlider::SetFillTexture(const std::string& texture)
{
    m_fill.reset(CreateAnimationByTextureName(texture));
}

void CSlider::SetKnobTexture(const std::string& texture)
{
    m_knob.reset(CreateAnimationByTextureName(texture));
}

void CSlider::SetNumbersTexture(const std::string& texture, float width, float height)
{
    m_numbers.reset();
    if (!(width >= 1.0f && height >= 1.0f)) {
        GameLog::GetInstance()->Warning("SetNumbersTexture: digit cells of " + FloatToString(width) + " by " +
                                        FloatToString(height) + " pixels refused.");
        return;
    }
    m_numbers.reset(CreateAnimationByTextureName(texture));
    if (!m_numbers)
        return;
    m_numbers->SetTextureRect(0.0f, 0.0f, width, height);
    m_numbers->SetHotSpot(0.5f * width, 0.5f * height);
    m_numbers->SetFrames(10);
}

CSlider* CreateSlider()
{
    CSlider* slider = new CSlider();
    return HandToEntityManagerForScript(slider);
}

// Ownership: "Slider" has no script constructor. "CreateSlider" hands its
// slider to the entity manager before returning it, so scripts only borrow
// sliders (Tessarin/Script/ScriptTracked.h). "GetNumbersAnimation" lends the
// slider's own animation, never owned by the script: its value is tracked,
// and using it after the slider was deleted or replaced it is a script error.
bool CSlider::RegisterBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CSlider, CGUIControl>("Slider")
            .def("GetValue", &CSlider::GetValue)
            .def("SetValue", &CSlider::SetValue)
            .def("GetKnobSize", &CSlider::GetKnobSize)
            .def("SetKnobSize", &CSlider::SetKnobSize)
            .def("IsContinuous", &CSlider::IsContinuous)
            .def("SetContinuous", &CSlider::SetContinuous)
            .def("IsDragging", &CSlider::IsDragging)
            .def("SetBackgroundTexture", &CSlider::SetBackgroundTexture)
            .def("SetFillTexture", &CSlider::SetFillTexture)
            .def("SetKnobTexture", &CSlider::SetKnobTexture)
            .def("SetNumbersTexture", &CSlider::SetNumbersTexture)
            .def("GetNumbersAnimation", &CSlider::GetNumbersAnimation),
        luabind::def("CreateSlider", &CreateSlider)
    ];
    return true;
}

namespace {
const bool s_sliderBindingsRegistered = RegisterBinding(BindingOrder::Slider, &CSlider::RegisterBindings);
}

}  // namespace Tessarin
