/*
 * Implements the check box: script-named textures become animations, Render stretches the on or
 * off one over the control's rectangle, and OnPress toggles the state on a release that still hits
 * the control. The base click rule then runs the action.
 */
#include "Tessarin/GUI/CheckBox.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/GUI/FadedDraw.h"
#include "Tessarin/Scene/SceneDrawing.h"
#include "Tessarin/Scene/Animation.h"
#include "Tessarin/Script/ScriptHost.h"
#include "engine2d/TARN_Impl.h"

namespace Tessarin {

CCheckBox::CCheckBox() {}

CCheckBox::~CCheckBox() {}

void CCheckBox::OnPress(bool pressed)
{
    // The press itself changes nothing; only the release can toggle.
    if (pressed)
        return;
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    if (engine && engine->GetTarn()) {
        float mx = 0.0f, my = 0.0f;
        engine->GetTarn()->Input_GetMousePos(&mx, &my);
        // Tested against the mouse position at release, not m_over, so a release off the box
        // leaves the state alone.
        if (HitTest(mx, my))
            m_state = m_state == 0 ? 1 : 0;
    }
    // m_leftPressed is still set here, because UpdateMouse clears it only after this call returns.
    if (m_leftPressed && m_over)
        DoAction();
}

void CCheckBox::Render()
{
    const float x = m_rectX, y = m_rectY, w = m_rectW, h = m_rectH;
    // Any non-zero state, say 2, draws the on texture; with no on texture it falls back to off.
    if (m_state != 0 && m_on)
        DrawFaded(*m_on, GetScrOpacity(), [&] { m_on->RenderStretch(x, y, x + w, y + h); });
    else if (m_off)
        m_off->RenderStretch(x, y, x + w, y + h);
}

void CCheckBox::SetOnTexture(const std::string& texture)
{
    // reset frees the previous animation.
    m_on.reset(CreateAnimationByTextureName(texture));
}

void CCheckBox::SetOffTexture(const std::string& texture)
{
    m_off.reset(CreateAnimationByTextureName(texture));
}

CCheckBox* CreateCheckBox()
{
    CCheckBox* box = new CCheckBox();
    return HandToEntityManagerForScript(box);
}

// Ownership: "CheckBox" has no script constructor. "CreateCheckBox" hands
// its check box to the entity manager before returning it, so scripts only
// borrow check boxes (Tessarin/Script/ScriptTracked.h).
bool CCheckBox::RegisterBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CCheckBox, CGUIControl>("CheckBox")
            .def("GetState", &CCheckBox::GetState)
            .def("SetState", &CCheckBox::SetState)
            .def("SetOnTexture", &CCheckBox::SetOnTexture)
            .def("SetOffTexture", &CCheckBox::SetOffTexture),
        luabind::def("CreateCheckBox", &CreateCheckBox)
    ];
    return true;
}

namespace {
const bool s_checkBoxBindingsRegistered = RegisterBinding(BindingOrder::CheckBox, &CCheckBox::RegisterBindings);
}

}  // namespace Tessarin
