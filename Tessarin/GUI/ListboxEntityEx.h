// The list box that scripts create: the framework list box's rows,
// selection, mouse handling and listener report, drawn with font files from
// the process-wide font cache. The selected row may use a font of its own and
// is marked by a sprite that the script supplies, drawn over or under the
// selected row's text.
#pragma once

#include "Tessarin/GUI/ListboxEntity.h"

#include <memory>
#include <string>

namespace Tessarin {

class CListboxEntityEx : public EbrelFramework::CListboxEntity {
public:
    // The list box base; no selection sprite, the selected row in the
    // list's font, the sprite over the text, drawn untinted.
    CListboxEntityEx(const std::string& name, EbrelFramework::CListboxListener* listener);
    ~CListboxEntityEx() override;

    void Render() override;
    // The font file of every row, the selected one included; the line height
    // stays. A file that does not exist is refused (logged) and nothing
    // changes.
    void SetFont(const std::string& file) override;
    // The font file of the selected row; refused like SetFont.
    void SetSelectFont(const std::string& file);
    const std::string& GetSelectFontName() const { return m_selectFontName; }
    // The list box's own copy of the sprite; null removes it.
    void SetSelectSprite(const tarnSprite* sprite);
    const tarnSprite* GetSelectSprite() const { return m_selectSprite.get(); }
    // Whether the selection sprite is drawn under the selected text.
    void SetDisplaySelectionUnderText(bool under) { m_underText = under; }
    // The selected item's name; empty when nothing is selected.
    std::string GetSelectedName() const;

    static bool RegisterBindings();

private:
    std::shared_ptr<tarnSprite> m_selectSprite;
    std::string m_selectFontName;
    bool m_underText = false;
    // Drawing without a font logs once, not in every frame.
    bool m_fontReported = false;
};

// A new extended list box, handed to the entity manager (before start-up,
// when there is none, to the script value that receives it).
CListboxEntityEx* CreateListBoxEntityEx(const std::string& name, EbrelFramework::CListboxListener* listener);

}  // namespace Tessarin
