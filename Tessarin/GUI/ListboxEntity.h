// The framework's list box: a GUI entity holding a list of named rows, with
// one selected row, that tells its listener when the left button goes down
// on it. Rows are drawn from the first one down, one line height apart,
// inside the rectangle's height. Program code makes only the extended list
// box (ListboxEntityEx.h), which draws differently; the rows, the selection
// and the mouse are this class's.
#pragma once

#include "Tessarin/GUI/GUIEntity.h"

#include <memory>
#include <string>
#include <vector>

class tarnSprite;

namespace EbrelFramework {

class CListboxListener;

class CListboxEntity : public CGUIEntity {
public:
    struct Item {
        int id;
        std::string name;
    };

    // The line height comes from the resource script's font "Main" (half its
    // height plus 15), or is 35 without that font. The listener is not owned.
    CListboxEntity(const std::string& name, CListboxListener* listener);
    ~CListboxEntity() override;

    void Render() override;
    // Press and release select the row under the mouse; the press tells the
    // listener.
    void OnPress(bool pressed) override;

    // The resource-script font the rows are drawn with; the line height
    // follows it.
    virtual void SetFont(const std::string& name);

    // Appends an item; an empty name adds nothing.
    void AddItem(const std::string& name, int id);
    // Removes every item and the selection.
    void RemoveAllItems();
    // Selects the row when it exists; anything else changes nothing.
    void SetSelectedPos(int index);
    int GetSelectedPos() const { return m_selected; }
    const std::vector<Item>& GetItems() const { return m_items; }
    // The rectangle's size, centred on the screen position.
    void SetRectSize(float width, float height);
    void SetLineHeight(float height) { m_lineHeight = height; }
    float GetLineHeight() const { return m_lineHeight; }
    int GetFirstShownRow() const { return m_firstShown; }
    const std::string& GetFontName() const { return m_fontName; }
    // The listener, or null once it was deleted (a screen that went first).
    CListboxListener* GetListener() const;

    // The row under a screen height, or -1: none for a line height that is
    // not positive (no row has a place then) or a height far outside.
    int RowAt(float y) const;
    // How many rows from the first shown one fit the height: those whose
    // bottom lies strictly inside it. None for a line height that is not
    // positive.
    int VisibleRows() const;

protected:
    CListboxListener* m_listener;
    // Set when the listener is an object the program may delete (a screen):
    // a deleted listener is told nothing.
    std::shared_ptr<Tessarin::ScriptLifeline> m_listenerLife;
    std::vector<Item> m_items;
    float m_lineHeight = 35.0f;
    int m_selected = -1;
    int m_firstShown = 0;
    std::unique_ptr<tarnSprite> m_selectionSprite;
    std::string m_fontName = "Main";
    uint32_t m_selectionColor = 0x64646464;
};

}  // namespace EbrelFramework
