/*
 * A list box built on the GUI entity. It holds items, a selected index, a first shown row and a
 * line height derived from a resource-script font. OnPress maps the mouse height to a row through
 * RowAt, moves the selection there, and reports the press to the listener, which GetListener
 * withholds once its lifeline is dead. Render draws VisibleRows rows from m_firstShown downward
 * and puts a stretched selection sprite behind the selected row.
 */
#include "Tessarin/GUI/ListboxEntity.h"

#include "Tessarin/Core/Conversions.h"
#include "Tessarin/Core/Engine.h"
#include "Tessarin/GUI/ListboxListener.h"
#include "Tessarin/Scene/SceneDrawing.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnResourceManager.h"
#include "engine2d/tarnSprite.h"

#include <cmath>

namespace EbrelFramework {

namespace {

// Null when the engine, its resource manager or the named font is missing.
tarnFont* ResourceScriptFont(const std::string& name)
{
    CEngine* engine = CEngine::GetInstance();
    tarnResourceManager* resources = engine ? engine->GetResourceManager() : nullptr;
    return resources ? resources->GetFont(name.c_str()) : nullptr;
}

}  // namespace

CListboxEntity::CListboxEntity(const std::string& name, CListboxListener* listener)
    : m_listener(listener), m_selectionSprite(new tarnSprite(0, 0.0f, 0.0f, 1.0f, 1.0f))
{
    // Only script-tracked listeners get a lifeline; any other listener leaves m_listenerLife empty
    // and is returned unchecked.
    if (Tessarin::CScriptTracked* tracked = dynamic_cast<Tessarin::CScriptTracked*>(listener))
        m_listenerLife = tracked->GetScriptLifeline();
    SetName(name);
    if (tarnFont* font = ResourceScriptFont(m_fontName))
        m_lineHeight = font->fHeight * 0.5f + 15.0f;
    m_selectionSprite->SetColor(m_selectionColor, -1);
}

CListboxEntity::~CListboxEntity() {}

CListboxListener* CListboxEntity::GetListener() const
{
    if (m_listenerLife && !m_listenerLife->alive)
        return nullptr;
    return m_listener;
}

void CListboxEntity::SetFont(const std::string& name)
{
    tarnFont* font = ResourceScriptFont(name);
    if (!font) {
        GameLog::GetInstance()->Warning("List box \"" + GetFullName() + "\": the resource script declares no font \"" +
                                        name + "\"; the font stays \"" + m_fontName + "\".");
        return;
    }
    m_fontName = name;
    m_lineHeight = font->fHeight * 0.5f + 15.0f;
}

void CListboxEntity::AddItem(const std::string& name, int id)
{
    if (name.empty())
        return;
    m_items.push_back(Item{id, name});
}

void CListboxEntity::RemoveAllItems()
{
    // The selection is cleared together with the items, so m_selected never indexes a removed
    // item.
    m_selected = -1;
    m_items.clear();
}

void CListboxEntity::SetSelectedPos(int index)
{
    if (index >= 0 && static_cast<size_t>(index) < m_items.size())
        m_selected = index;
}

void CListboxEntity::SetRectSize(float width, float height)
{
    m_rect.x1 = GetScrX() - width / 2.0f;
    m_rect.y1 = GetScrY() - height / 2.0f;
    m_rect.x2 = m_rect.x1 + width;
    m_rect.y2 = m_rect.y1 + height;
    m_rect.bClean = false;
}

int CListboxEntity::RowAt(float y) const
{
    // Rejects zero, negative, NaN (every comparison is false) and infinite heights.
    if (!(m_lineHeight > 0.0f) || !std::isfinite(m_lineHeight))
        return -1;
    // With y1 = 100, a line height of 35 and the first shown row 0, y = 180 gives 80 / 35 = 2.28,
    // which is row 2; a point less than one line above the top truncates to row 0.
    const float row = (y - m_rect.y1) / m_lineHeight + static_cast<float>(m_firstShown);
    // Truncated toward zero, as a row index; a height outside the int range
    // is no row.
    if (!(row > -2147483648.0f && row < 2147483648.0f))
        return -1;
    return static_cast<int>(row);
}

int CListboxEntity::VisibleRows() const
{
    if (!(m_lineHeight > 0.0f) || !std::isfinite(m_lineHeight))
        return 0;
    const float rows = (m_rect.y2 - m_rect.y1) / m_lineHeight;
    int k = 0;
    // A height of 100 with lines of 35 gives 2.86: k = 0 and k = 1 pass, and k = 2 fails on 3 <
    // 2.86, so two rows. With a single item, only one row.
    while (m_firstShown + k >= 0 && static_cast<size_t>(m_firstShown + k) < m_items.size() &&
           static_cast<float>(k + 1) < rows)
        ++k;
    return k;
}

void CListboxEntity::OnPress(bool pressed)
{
    CEngine* engine = CEngine::GetInstance();
    const int row = engine ? RowAt(engine->GetMouseY()) : -1;
    // Both the press and the release move the selection; only the press reaches the listener.
    if (row >= 0 && static_cast<size_t>(row) < m_items.size())
        m_selected = row;
    if (pressed) {
        if (CListboxListener* listener = GetListener())
            listener->ListboxItemSelected(GetName(), "11111");
    }
}

void CListboxEntity::Render()
{
    if (m_items.empty())
        return;
    tarnFont* font = ResourceScriptFont(m_fontName);
    if (!font)
        return;
    const float w = m_rect.x2 - m_rect.x1;
    const float h = m_rect.y2 - m_rect.y1;
    const float x = GetScrX();
    const float top = GetScrY() - h / 2.0f;
    const float opacity = GetScrOpacity();
    const float lineHeight = m_lineHeight;
    // The shared font is tinted by opacity for the rows and set back to opaque white at the end.
    font->SetColor(Tessarin::FadeColor(0xFFFFFFFF, opacity));
    const int rows = VisibleRows();
    for (int k = 0; k < rows; ++k) {
        const int i = m_firstShown + k;
        const float rowTop = top + static_cast<float>(k) * lineHeight;
        if (i == m_selected) {
            m_selectionSprite->SetColor(Tessarin::FadeColor(m_selectionColor, opacity), -1);
            // Stretched across the full rectangle width and one line tall, then drawn before the
            // text so the text lies on top.
            m_selectionSprite->RenderStretch(x - w / 2.0f, rowTop, x + w / 2.0f, rowTop + lineHeight);
        }
        font->Render(x, rowTop - 7.0f + 3.0f, 2, m_items[i].name.c_str());
    }
    font->SetColor(0xFFFFFFFF);
}

}  // namespace EbrelFramework
