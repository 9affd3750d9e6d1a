/*
 * The script-facing list box. It keeps the base's rows, selection and mouse handling but draws
 * with font files fetched from the CResourceManager cache on every frame, with an optional
 * separate font and a copied sprite for the selected row. Render saves each cached font's colour
 * before tinting it and restores it afterwards. Scripts obtain list boxes only through
 * CreateListBoxEntityEx and configure them through the methods bound in RegisterBindings, which
 * RegisterBinding runs with BindingOrder::ListboxEntity.
 */
#include "Tessarin/GUI/ListboxEntityEx.h"

#include "Tessarin/Core/Conversions.h"
#include "Tessarin/Scene/SceneDrawing.h"
#include "Tessarin/GUI/ListboxListener.h"
#include "Tessarin/Resources/ResourceManager.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnSprite.h"

namespace Tessarin {

namespace {

// A null handle after GetFont means the file could not be had from the cache.
bool FontFileExists(const std::string& file)
{
    CResourceManager::FontHandle font;
    CResourceManager::GetInstance()->GetFont(font, file, true, false);
    return font.Get() != nullptr;
}

}  // namespace

CListboxEntityEx::CListboxEntityEx(const std::string& name, EbrelFramework::CListboxListener* listener)
    : CListboxEntity(name, listener)
{
    // White, so in Render the sprite is only faded by opacity.
    m_selectionColor = 0xFFFFFFFF;
}

CListboxEntityEx::~CListboxEntityEx() {}

void CListboxEntityEx::SetFont(const std::string& file)
{
    if (!FontFileExists(file)) {
        GameLog::GetInstance()->Warning("List box \"" + GetFullName() + "\": no font file \"" + file +
                                        "\"; its fonts stay as they were.");
        return;
    }
    m_fontName = file;
    // This also overwrites the selected-row font, so SetSelectFont must come after SetFont to take
    // effect.
    m_selectFontName = file;
}

void CListboxEntityEx::SetSelectFont(const std::string& file)
{
    if (!FontFileExists(file)) {
        GameLog::GetInstance()->Warning("List box \"" + GetFullName() + "\": no font file \"" + file +
                                        "\" for the selected row; it stays as it was.");
        return;
    }
    m_selectFontName = file;
}

void CListboxEntityEx::SetSelectSprite(const tarnSprite* sprite)
{
    // The copy is owned here; a null sprite removes the selection mark.
    m_selectSprite.reset(sprite ? new tarnSprite(*sprite) : nullptr);
}

std::string CListboxEntityEx::GetSelectedName() const
{
    // Returns empty for -1 and for an index past the end, for example after items were removed by
    // other means.
    if (m_selected < 0 || static_cast<size_t>(m_selected) >= m_items.size())
        return std::string();
    return m_items[m_selected].name;
}

void CListboxEntityEx::Render()
{
    if (m_items.empty())
        return;
    CResourceManager::FontHandle mainHandle;
    CResourceManager::GetInstance()->GetFont(mainHandle, m_fontName, true, false);
    tarnFont* mainFont = mainHandle.Get();
    if (!mainFont) {
        // Logs once per run of failing frames; a frame that draws clears the flag, so a font that
        // goes missing again is logged again.
        if (!m_fontReported)
            GameLog::GetInstance()->Warning("List box \"" + GetFullName() + "\": no font file \"" + m_fontName +
                                            "\"; no rows are drawn.");
        m_fontReported = true;
        return;
    }
    m_fontReported = false;

    const float h = m_rect.y2 - m_rect.y1;
    const float x = GetScrX();
    const float top = GetScrY() - h / 2.0f;
    const float lineHeight = m_lineHeight;
    const float opacity = GetScrOpacity();
    const uint32_t rowColor = FadeColor(0xFFFFFFFF, opacity);
    // The font comes from a shared cache, so its own colour is saved here and restored after the
    // loop.
    const uint32_t mainColor = mainFont->dwCol;
    mainFont->SetColor(rowColor);

    const int rows = VisibleRows();
    for (int k = 0; k < rows; ++k) {
        const int i = m_firstShown + k;
        const char* name = m_items[i].name.c_str();
        const float rowTop = top + static_cast<float>(k) * lineHeight;
        if (i != m_selected) {
            mainFont->Render(x, rowTop, 2, name);
            continue;
        }
        CResourceManager::FontHandle selectHandle;
        // An empty select font name falls back to the list's font; if that fetch fails, mainFont
        // is used.
        CResourceManager::GetInstance()->GetFont(selectHandle, m_selectFontName.empty() ? m_fontName : m_selectFontName,
                                                 true, false);
        tarnFont* selectFont = selectHandle.Get() ? selectHandle.Get() : mainFont;
        const uint32_t selectColor = selectFont->dwCol;
        selectFont->SetColor(rowColor);
        // Text then sprite by default, so the sprite covers the text; with m_underText the sprite
        // is drawn first.
        if (!m_underText)
            selectFont->Render(x, rowTop, 2, name);
        if (m_selectSprite) {
            m_selectSprite->SetColor(FadeColor(m_selectionColor, opacity), -1);
            // Drawn unstretched at the row's centre: with rowTop 100 and a line height of 35 the
            // sprite sits at y 117.5, horizontally at the screen x.
            m_selectSprite->Render(x, rowTop + 0.5f * lineHeight);
        }
        if (m_underText)
            selectFont->Render(x, rowTop, 2, name);
        selectFont->SetColor(selectColor);
    }
    mainFont->SetColor(mainColor);
}

CListboxEntityEx* CreateListBoxEntityEx(const std::string& name, EbrelFramework::CListboxListener* listener)
{
    CListboxEntityEx* listbox = new CListboxEntityEx(name, listener);
    return HandToEntityManagerForScript(listbox);
}

// Ownership: none of the three classes has a script constructor.
// "CreateListBoxEntityEx" hands its list box to the entity manager before
// returning it, so scripts only borrow list boxes (Tessarin/Script/
// ScriptTracked.h). The listener a script passes is not owned by the list
// box; a listener that is deleted first is told nothing more.
// "SetSelectSprite" copies the script's sprite; the script keeps its own.
bool CListboxEntityEx::RegisterBindings()
{
    using EbrelFramework::CGUIEntity;
    using EbrelFramework::CListboxEntity;
    lua_State* L = ScriptHost::GetInstance()->GetState();
    // GUIEntity and ListboxEntity are registered without methods so that a ListboxEntityEx value
    // converts up its chain to CEntity in scripts.
    luabind::module(L)[
        luabind::class_<CGUIEntity, EbrelFramework::CEntity>("GUIEntity"),
        luabind::class_<CListboxEntity, CGUIEntity>("ListboxEntity"),
        luabind::class_<CListboxEntityEx, CListboxEntity>("ListboxEntityEx")
            .def("SetSelectSprite", &CListboxEntityEx::SetSelectSprite)
            .def("SetRectSize", &CListboxEntity::SetRectSize)
            .def("SetFont", &CListboxEntityEx::SetFont)
            .def("SetSelectFont", &CListboxEntityEx::SetSelectFont)
            .def("RemoveAllItems", &CListboxEntity::RemoveAllItems)
            .def("AddItem", &CListboxEntity::AddItem)
            .def("SetSelectedPos", &CListboxEntity::SetSelectedPos)
            .def("GetSelectedName", &CListboxEntityEx::GetSelectedName)
            .def("SetLineHeight", &CListboxEntity::SetLineHeight)
            .def("GetLineHeight", &CListboxEntity::GetLineHeight)
            .def("SetDisplaySelectionUnderText", &CListboxEntityEx::SetDisplaySelectionUnderText),
        luabind::def("CreateListBoxEntityEx", &CreateListBoxEntityEx)
    ];
    return true;
}

namespace {
// The constant exists so that the registration call runs during static initialisation.
const bool s_listboxBindingsRegistered = RegisterBinding(BindingOrder::ListboxEntity, &CListboxEntityEx::RegisterBindings);
}

}  // namespace Tessarin
