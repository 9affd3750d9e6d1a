#include "Tessarin/GUI/TextField.h"

#include "Tessarin/Core/Conversions.h"
#include "Tessarin/Core/Engine.h"
#include "Tessarin/Core/NotificationCenter.h"
#include "Tessarin/Scene/SceneDrawing.h"
#include "Tessarin/Resources/ResourceManager.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnFont.h"

#include <cstring>
#include <vector>

namespace Tessarin {

namespace {

const int kBackspace = 8;
const int kEnter = 13;
const int kEscape = 27;

bool IsLatinLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool IsSeparator(unsigned char c)
{
    return c != 0 && std::strchr("()-[]_ .", c) != nullptr;
}

// ä, å, ö, Ä, Å, Ö in Windows-1252.
bool IsEuropean(unsigned char c)
{
    return c == 0xE4 || c == 0xE5 || c == 0xF6 || c == 0xC4 || c == 0xC5 || c == 0xD6;
}

// А to я in Windows-1251.
bool IsCyrillic(unsigned char c)
{
    return c >= 0xC0;
}

}  // namespace

CTextField::CTextField() {}

CTextField::~CTextField() {}

void CTextField::OnPress(bool) {}

void CTextField::SetTracking(float tracking)
{
    if (!m_tracking)
        m_tracking.reset(new float(tracking));
    else
        *m_tracking = tracking;
}

void CTextField::SetText(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The notification holds a count of the field while it exists; the
    // field's own count keeps that from ever being the last one, since the
    // field belongs to its owner (the entity manager, say), not to counts.
    AddRef();
    CNotificationCenter::GetInstance()->PostNotification("TextChanged", this);
    Release();
}

bool CTextField::Accepts(unsigned char c) const
{
    return IsLatinLetter(c) || IsDigit(c) || (m_acceptsEuropean && IsEuropean(c)) ||
           (m_acceptsCyrillic && IsCyrillic(c)) || (m_acceptsSeparators && IsSeparator(c));
}

void CTextField::Update(float dt)
{
    // Handlers below may run scripts that end this field.
    const std::shared_ptr<ScriptLifeline> life = GetScriptLifeline();
    CGUIControl::Update(dt);
    if (!life->alive || !m_editable)
        return;

    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    TARN_Impl* input = engine ? engine->GetTarn() : nullptr;
    const std::string before = m_text;
    // Every character typed since the last frame, in order, as if each came
    // in a frame of its own. A copy: handlers may run a frame of their own.
    const std::vector<int> typed = input ? input->Input_GetTypedChars() : std::vector<int>();
    for (const int chr : typed) {
        // A character may open a screen over this one (Enter's action shows
        // a message card, say): what follows it is not this field's.
        if (!m_editable || !TakesKeys())
            break;
        const unsigned char c = static_cast<unsigned char>(chr & 0xFF);
        const size_t n = m_text.size();
        switch (c) {
        case kBackspace:
            if (n > 0)
                SetText(m_text.substr(0, n - 1));
            break;
        case kEnter:
            DoAction();
            break;
        case kEscape:
        case 0:
            break;
        default:
            if ((m_maxLength < 0 || n < static_cast<size_t>(m_maxLength)) && Accepts(c))
                SetText(m_text + static_cast<char>(c));
            break;
        }
        if (!life->alive)
            return;
    }

    // The caret shows for the first half of each period after a change.
    if (m_text != before)
        m_caretTime = 0.01f;
    else
        m_caretTime += dt;
    const int halves = TruncateToInt(2.0f * m_caretTime / m_caretPeriod);
    m_caretVisible = halves % 2 == 0;
}

void CTextField::Render()
{
    std::string name;
    GetAttribute("Font name", &name);
    CResourceManager::FontHandle handle;
    CResourceManager::GetInstance()->GetFont(handle, name, false, true);
    tarnFont* font = handle.Get();
    if (!font) {
        if (!m_fontReported || name != m_reportedFont) {
            GameLog::GetInstance()->Warning("Text field \"" + GetFullName() + "\": no font file \"" + name +
                                            "\" (its \"Font name\"); the field draws nothing.");
            m_fontReported = true;
            m_reportedFont = name;
        }
        return;
    }
    m_fontReported = false;

    const uint32_t color = font->dwCol;
    const float tracking = font->fTracking;
    const float scale = font->fScale;
    font->SetColor(FadeColor(color, GetScrOpacity()));
    if (m_tracking)
        font->fTracking = *m_tracking;
    font->fScale = scale * GetScrScale();

    const float lineHeight = font->fHeight;
    const float top = m_rectY + 0.5f * m_rectH - 0.5f * font->fScale * lineHeight;
    const float centre = m_rectX + 0.5f * m_rectW;
    if (m_editable) {
        // Placed by the text alone, so the caret does not move the text; the
        // width is measured at the drawing scale, which holds the screen
        // scale already.
        const int half = TruncateToInt(0.5f * font->GetStringWidth(m_text.c_str(), true));
        const std::string shown = m_caretVisible ? m_text + "|" : m_text;
        font->Render(centre - static_cast<float>(half), top, TARNTEXT_LEFT, shown.c_str());
    } else {
        font->Render(centre, top, TARNTEXT_CENTER, m_text.c_str());
    }

    font->fScale = scale;
    font->fTracking = tracking;
    font->SetColor(color);
}

CTextField* CreateTextField()
{
    CTextField* field = new CTextField();
    return HandToEntityManagerForScript(field);
}

// Ownership: "Text" has no script constructor. "CreateTextField" hands its
// field to the entity manager before returning it, so scripts only borrow
// text fields (Tessarin/Script/ScriptTracked.h).
bool CTextField::RegisterBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CTextField, CGUIControl>("Text")
            .def("GetText", &CTextField::GetText)
            .def("SetText", &CTextField::SetText)
            .def("IsEditable", &CTextField::IsEditable)
            .def("SetEditable", &CTextField::SetEditable)
            .def("GetMaxLength", &CTextField::GetMaxLength)
            .def("SetMaxLength", &CTextField::SetMaxLength)
            .def("SetTracking", &CTextField::SetTracking)
            .def("GetAcceptsSeparatorCharacters", &CTextField::GetAcceptsSeparatorCharacters)
            .def("SetAcceptsSeparatorCharacters", &CTextField::SetAcceptsSeparatorCharacters)
            .def("GetAcceptsEuropeanCharacters", &CTextField::GetAcceptsEuropeanCharacters)
            .def("SetAcceptsEuropeanCharacters", &CTextField::SetAcceptsEuropeanCharacters)
            .def("GetAcceptsCyrillicCharacters", &CTextField::GetAcceptsCyrillicCharacters)
            .def("SetAcceptsCyrillicCharacters", &CTextField::SetAcceptsCyrillicCharacters),
        luabind::def("CreateTextField", &CreateTextField)
    ];
    return true;
}

namespace {
const bool s_textFieldBindingsRegistered = RegisterBinding(BindingOrder::TextField, &CTextField::RegisterBindings);
}

}  // namespace Tessarin
