/*
 * Draws a text entity's string with a shared bitmap font, measures texts at the entity's drawing
 * scale and splits long texts into pages. Each draw or measure wraps its changes to the font in a
 * FontState, which records the font's scale, rotation, tracking, spacing, colour and blend mode
 * and puts them back when the scope ends. Pagination has two layers: WrapIntoPages word-wraps with
 * GetWidth(text) and stacks the lines by PageLineHeight, and ExplodeText feeds it whole sentences
 * to choose where pages break. The script bindings are handed to RegisterBinding by a
 * namespace-scope initializer, with the text entity's binding order.
 */
#include "Tessarin/Scene/TextEntity.h"

#include "Tessarin/Core/Conversions.h"
#include "Tessarin/Core/Engine.h"
#include "Tessarin/Scene/SceneDrawing.h"
#include "Tessarin/Resources/Localization.h"
#include "Tessarin/Scene/HitTest.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/Script/ScriptUtils.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnFont.h"

#include <algorithm>

namespace Tessarin {

namespace {

// The engine's renderer, or null when there is no engine; Render then skips the rotation
// transform.
TARN_Impl* Renderer()
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    return engine ? engine->GetTarn() : nullptr;
}

// The font's state that a draw or a measure changes, put back when the scope
// ends: the font is shared by every user of its file.
class FontState {
public:
    // The font must not be null: its fields are read here and written again in the destructor.
    explicit FontState(tarnFont* font)
        : m_font(font), m_scale(font->fScale), m_rotation(font->fRot), m_tracking(font->fTracking),
          m_spacing(font->fSpacing), m_color(font->dwCol), m_blend(font->nBlend)
    {
    }
    ~FontState()
    {
        // Blend mode and colour go through their setters, and only when they differ from the saved
        // values; the plain fields are simply written back.
        if (m_font->nBlend != m_blend)
            m_font->SetBlendMode(m_blend);
        m_font->fScale = m_scale;
        m_font->fRot = m_rotation;
        if (m_font->dwCol != m_color)
            m_font->SetColor(m_color);
        m_font->fTracking = m_tracking;
        m_font->fSpacing = m_spacing;
    }
    float Scale() const { return m_scale; }

private:
    // Not copyable, so each saved state is restored exactly once.
    FontState(const FontState&) = delete;
    FontState& operator=(const FontState&) = delete;

    tarnFont* m_font;
    float m_scale, m_rotation, m_tracking, m_spacing;
    uint32_t m_color;
    int m_blend;
};

// Lines [from, to) joined by single blanks; from equal to to gives an empty string. For example
// {"a", "b", "c"} with 0 and 2 gives "a b".
std::string JoinPage(const std::vector<std::string>& lines, size_t from, size_t to)
{
    std::string page;
    for (size_t i = from; i < to; ++i) {
        if (i > from)
            page += ' ';
        page += lines[i];
    }
    return page;
}

}  // namespace

CTextEntity::CTextEntity(const std::string& name)
{
    SetName(name);
}

CTextEntity::~CTextEntity()
{
    m_font.Release();
}

bool CTextEntity::SetFont(const std::string& file, bool formatted)
{
    FontHandle font;
    CResourceManager::GetInstance()->GetFont(font, file, true, formatted);
    // Assigned even when the lookup fails, so a missing file drops the font the entity had before.
    m_font = font;
    if (!font.Get()) {
        GameLog::GetInstance()->Warning("Text entity \"" + GetFullName() + "\": no font file \"" + file +
                                        "\"; it draws nothing until it has a font.");
        return false;
    }
    m_normalColor = font.Get()->dwCol;
    return true;
}

void CTextEntity::SetFont(const std::string& file)
{
    if (!SetFont(file, false))
        return;
    m_highlightColor = m_normalColor;
    m_currentColor = m_normalColor;
}

void CTextEntity::SetBorderSize(float width, float height)
{
    m_borderWidth = width;
    m_borderHeight = height;
}

bool CTextEntity::HasBorder() const
{
    // Both sizes must differ from -1 for the box to count; -1 in either one switches it off.
    return m_borderWidth != -1.0f && m_borderHeight != -1.0f;
}

void CTextEntity::SetColor(const std::string& color)
{
    m_normalColor = HexToUInt(color.c_str());
    m_currentColor = m_normalColor;
}

void CTextEntity::SetHighlightColor(const std::string& color)
{
    m_highlightColor = HexToUInt(color.c_str());
}

void CTextEntity::SetTracking(float tracking)
{
    m_tracking = tracking;
    m_hasTracking = true;
}

void CTextEntity::SetSpacing(float spacing)
{
    m_spacing = spacing;
    m_hasSpacing = true;
}

float CTextEntity::GetSpacing() const
{
    if (m_hasSpacing)
        return m_spacing;
    tarnFont* font = m_font.Get();
    return font ? font->fSpacing : 0.0f;
}

float CTextEntity::GetHeight() const
{
    tarnFont* font = m_font.Get();
    // Only the screen scale is applied here, not the font's own scale or the text scale.
    return font ? GetScrScale() * font->fHeight : 0.0f;
}

float CTextEntity::MeasureAtDrawScale(const std::string& text, bool applyTracking) const
{
    tarnFont* font = m_font.Get();
    // Callers must check the font first, since FontState dereferences it.
    FontState saved(font);
    // Drawing scale = screen scale × font's own scale × text scale; for example 2 × 0.5 × 1.5
    // measures at 1.5. Spacing is not overridden here.
    font->fScale = GetScrScale() * saved.Scale() * m_textScale;
    font->fRot = GetScrAngle();
    if (applyTracking && m_hasTracking)
        font->fTracking = m_tracking;
    return font->GetStringWidth(text.c_str(), true);
}

float CTextEntity::GetWidth() const
{
    if (!m_font.Get())
        return 0.0f;
    if (HasBorder())
        return m_borderWidth;
    return MeasureAtDrawScale(m_text, true);
}

float CTextEntity::GetWidth(const std::string& text) const
{
    if (!m_font.Get())
        return 0.0f;
    // Measured without the tracking override and then multiplied by the screen scale once more: a
    // screen scale of 2 measures at 2 and then doubles the result.
    return MeasureAtDrawScale(text, false) * GetScrScale();
}

void CTextEntity::EnableClipping(float x, float y, float width, float height)
{
    // The parent's position is read once here, so the rectangle stays where it was set.
    const EbrelFramework::CEntity* parent = GetParent();
    const float px = parent ? parent->GetScrX() : 0.0f;
    const float py = parent ? parent->GetScrY() : 0.0f;
    SetClippingRect(px + x, py + y, width, height);
}

void CTextEntity::OnMouseOver(bool over)
{
    // A paused entity keeps the colour it had.
    if (IsPaused())
        return;
    m_currentColor = over ? m_highlightColor : m_normalColor;
}

void CTextEntity::Render()
{
    tarnFont* font = m_font.Get();
    if (m_text.empty() || !font)
        return;
    TARN_Impl* renderer = Renderer();
    // Saved before any change so the destructor restores the font after ClearClipping and the
    // transform reset below.
    FontState saved(font);

    const float scale = GetScrScale() * saved.Scale() * m_textScale;
    font->fScale = scale;
    if (m_hasTracking)
        font->fTracking = m_tracking;
    if (m_hasSpacing)
        font->fSpacing = m_spacing;
    // FadeColor takes the current colour (normal or highlight) together with the screen opacity.
    font->SetColor(FadeColor(m_currentColor, GetScrOpacity()));
    font->SetBlendMode(m_blendMode);
    ApplyClipping();

    const float lineHeight = font->fHeight * scale;
    bool transformed = false;
    if (HasBorder()) {
        float x = GetScrX();
        const float y = GetScrY();
        const float w = GetScrScaleX() * m_borderWidth;
        const float h = GetScrScaleY() * m_borderHeight;
        // With a centred box, x is the box's middle, so the box starts half its width to the left.
        if (m_alignment & TARNTEXT_CENTER)
            x -= w / 2.0f;
        // The box's top sits half a line above the entity's y, truncated to a whole number.
        const float top = static_cast<float>(TruncateToInt(y - lineHeight / 2.0f));
        font->printfb(x, top, w, h, m_alignment, "%s", m_text.c_str());
    } else {
        float x = GetScrX();
        float y = GetScrY();
        const float angle = GetScrAngle();
        // Rotated text: the transform puts the origin at the entity's position and turns by the
        // negated angle, so the text is drawn at 0, 0.
        if (angle != 0.0f && renderer) {
            renderer->Gfx_SetTransform(0.0f, 0.0f, x, y, -angle, 1.0f, 1.0f);
            transformed = true;
            x = 0.0f;
            y = 0.0f;
        }
        // Middle-aligned text moves up by half a line per line, centring the block: 3 lines of
        // height 20 move up 30. Any other vertical alignment moves up half a line.
        if ((m_alignment & TARNTEXT_VERTMASK) == TARNTEXT_MIDDLE)
            y -= lineHeight / 2.0f * static_cast<float>(CountTextLines(m_text));
        else
            y -= lineHeight / 2.0f;
        font->Render(x, y, m_alignment, m_text.c_str());
    }

    if (IsClippingEnabled())
        ClearClipping();
    // The transform is reset only when this draw set one.
    if (transformed)
        renderer->Gfx_SetTransform(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

float CTextEntity::PageLineHeight() const
{
    tarnFont* font = m_font.Get();
    if (!font)
        return 0.0f;
    // Uses the font's own spacing, which FontState has put back after every draw, so SetSpacing's
    // override does not count here.
    return font->fHeight * font->fScale * font->fSpacing * GetScrScale() * m_textScale;
}

std::vector<std::string> CTextEntity::WrapIntoPages(const std::string& text, float width, float height) const
{
    // A word fits behind the line when the line, a blank and the word measure
    // less than the width (the blank is counted on an empty line too).
    auto fits = [&](const std::string& line, const std::string& word) {
        // Measured with GetWidth(text), the doubly screen-scaled width without the tracking
        // override, and strictly less than the width.
        return GetWidth(line + " " + word) < width;
    };

    // Words are what blanks separate: a line feed stays inside its word,
    // and the page texts join their lines with blanks.
    std::vector<std::string> lines;
    bool anyWord = false;
    std::string line;
    bool lineOpen = false;
    // Empty pieces from repeated blanks are skipped and do not count as words.
    for (const std::string& word : ExplodeString(" ", text)) {
        if (word.empty())
            continue;
        anyWord = true;
        // When the word does not fit, the open line is closed and the word starts a new line.
        if (lineOpen && fits(line, word)) {
            line += ' ';
            line += word;
            continue;
        }
        if (lineOpen)
            lines.push_back(line);
        if (fits(std::string(), word)) {
            line = word;
            lineOpen = true;
        } else {
            // Wider than the box: the word has its line to itself.
            lines.push_back(word);
            lineOpen = false;
        }
    }
    if (lineOpen)
        lines.push_back(line);

    std::vector<std::string> pages;
    // No words means no page at all, not one empty page.
    if (!anyWord)
        return pages;

    // Each page takes as many lines as fit its height, and at least one, so
    // that every line lands on exactly one page.
    const float lineHeight = PageLineHeight();
    size_t first = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const float needed = static_cast<float>(i - first + 1) * lineHeight;
        // The first line of a page is always taken, so a height below one line gives one line per
        // page. The negated test also closes the page when the product is NaN.
        if (i > first && !(needed <= height)) {
            pages.push_back(JoinPage(lines, first, i));
            first = i;
        }
    }
    pages.push_back(JoinPage(lines, first, lines.size()));
    return pages;
}

std::vector<std::string> CTextEntity::ExplodeText(const std::string& text, float width, float height) const
{
    static const StringList kSentenceEnds = {".", "!", "?", "..."};
    const StringList sentences = SplitString(text, kSentenceEnds);

    std::vector<std::string> result;
    std::string page;
    for (size_t i = 0; i < sentences.size();) {
        // A trial wrap of the page so far plus the next sentence; zero or one page means it still
        // fits.
        const std::vector<std::string> pages = WrapIntoPages(page + sentences[i], width, height);
        if (pages.size() <= 1) {
            page += sentences[i];
            ++i;
        } else if (!page.empty()) {
            // The page is full; the sentence starts the next one.
            result.push_back(page);
            page.clear();
        } else {
            // The sentence alone needs several pages: all but its last are
            // final, and the last one is filled up with what follows.
            result.insert(result.end(), pages.begin(), pages.end() - 1);
            page = pages.back();
            ++i;
        }
    }
    if (!page.empty()) {
        // The leftover text is wrapped once more because a page kept from a split sentence may now
        // hold further sentences.
        const std::vector<std::string> pages = WrapIntoPages(page, width, height);
        result.insert(result.end(), pages.begin(), pages.end());
    }
    return result;
}

CTextEntity* CreateTextEntityWOLocalization(const std::string& font, const std::string& text)
{
    // Made with an empty name; it belongs to no one until it is handed over below.
    CTextEntity* entity = new CTextEntity(std::string());
    if (!entity->SetFont(font, false)) {
        GameLog::GetInstance()->Warning("CreateTextEntity: font file \"" + font + "\" does not exist; no text made.");
        // On a missing font the entity is deleted here and never reaches the entity manager.
        delete entity;
        return nullptr;
    }
    entity->SetText(text);
    return HandToEntityManagerForScript(entity);
}

CTextEntity* CreateTextEntity(const std::string& font, const std::string& key)
{
    // The localisation table turns the key into the text, which is then used literally.
    return CreateTextEntityWOLocalization(font, CLocalization::GetInstance()->GetString(key));
}

// --- script classes -----------------------------------------------------------------------

namespace {

// The script gets the one-argument SetFont, so the normal, highlight and current colours all
// follow the font; the success flag is dropped.
void ScriptSetFont(CTextEntity& entity, const std::string& file)
{
    entity.SetFont(file);
}

// The two wrappers pick one GetWidth overload each, so scripts choose between them by argument
// count under the same name.
float ScriptGetWidth(const CTextEntity& entity)
{
    return entity.GetWidth();
}

float ScriptGetTextWidth(const CTextEntity& entity, const std::string& text)
{
    return entity.GetWidth(text);
}

void ScriptSetVisible(CTextEntity& entity, bool visible)
{
    entity.SetVisible(visible);
}

}  // namespace

// Ownership: "CTextEntity" has a script constructor and ScriptRef as its held
// type, so a text entity made by CTextEntity(name) belongs to its script value
// until it is handed to the entity manager (see Tessarin/Script/
// ScriptTracked.h). "CreateTextEntity" and "CreateTextEntityWOLocalization"
// hand theirs to the entity manager before returning it: scripts only borrow
// those, as they borrow every text entity a binding returns (a button's
// caption stays the button's). "ExplodeText" gives a "vector_string" copy that
// the script owns.
bool CTextEntity::RegisterBindings()
{
    // Binds into the script host's single Lua state.
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CTextEntity, luabind::bases<CGUIControl, CRenderClipper>, ScriptRef<CTextEntity>>(
            "CTextEntity")
            .def(luabind::constructor<const std::string&>())
            .def("SetFont", &ScriptSetFont)
            .def("SetText", &CTextEntity::SetText)
            .def("GetText", &CTextEntity::GetText)
            .def("EnableClipping", &CTextEntity::EnableClipping)
            .def("SetTextAlignment", &CTextEntity::SetTextAlignment)
            .def("GetHeight", &CTextEntity::GetHeight)
            .def("GetWidth", &ScriptGetWidth)
            .def("GetWidth", &ScriptGetTextWidth)
            .def("SetTracking", &CTextEntity::SetTracking)
            .def("SetBorderSize", &CTextEntity::SetBorderSize)
            .def("SetColor", &CTextEntity::SetColor)
            .def("SetScale", &CTextEntity::SetScale)
            .def("SetVisible", &ScriptSetVisible)
            .def("SetSpacing", &CTextEntity::SetSpacing)
            .def("GetSpacing", &CTextEntity::GetSpacing)
            .def("ExplodeText", &CTextEntity::ExplodeText)
            .def("SetHighlightColor", &CTextEntity::SetHighlightColor),
        luabind::def("CreateTextEntity", &CreateTextEntity),
        luabind::def("CreateTextEntityWOLocalization", &CreateTextEntityWOLocalization)
    ];
    return true;
}

namespace {
// Evaluated during static initialisation; the flag itself is never read in this file.
const bool s_textEntityBindingsRegistered = RegisterBinding(BindingOrder::TextEntity, &CTextEntity::RegisterBindings);
}

}  // namespace Tessarin
