/*
 * Keeps a process-wide list of every live GUI entity and drives each entity's mouse handling from
 * its update. DispatchMouse hit-tests the mouse against the entity's half-open rectangle. It then
 * walks the list to see whether a visible, unpaused entity under the mouse sits above this one,
 * and finally sends the over, press and release callbacks, updating m_over, m_leftPressed and
 * m_rightPressed. After every callback it reads the script lifeline and stops if the entity was
 * deleted.
 */
#include "Tessarin/GUI/GUIEntity.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Script/ScriptHost.h"
#include "engine2d/TARN_Impl.h"

#include <algorithm>
#include <memory>

namespace EbrelFramework {

namespace {

// Button codes passed to Input_KeyDown and Input_KeyUp.
const int kLeftButton = 1;
const int kRightButton = 2;

// Never freed: GUI entities that outlive static objects may still leave it.
std::vector<CGUIEntity*>& GUIEntities()
{
    static std::vector<CGUIEntity*>* list = new std::vector<CGUIEntity*>();
    return *list;
}

}  // namespace

CGUIEntity::CGUIEntity()
{
    m_rect.bClean = false;
    GUIEntities().push_back(this);
}

CGUIEntity::~CGUIEntity()
{
    std::vector<CGUIEntity*>& list = GUIEntities();
    // Erase-remove drops this pointer and keeps the others in construction order.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<CGUIEntity*>& CGUIEntity::GetGUIEntities()
{
    return GUIEntities();
}

void CGUIEntity::Update(float)
{
    DispatchMouse();
}

void CGUIEntity::OnPositionChanged()
{
    CEntity::OnPositionChanged();
    // Size is read before the edges move so it survives; a 100 by 40 rectangle at screen position
    // (300, 200) becomes 250..350 by 180..220.
    const float w = m_rect.x2 - m_rect.x1;
    const float h = m_rect.y2 - m_rect.y1;
    m_rect.x1 = GetScrX() - w / 2.0f;
    m_rect.y1 = GetScrY() - h / 2.0f;
    m_rect.x2 = m_rect.x1 + w;
    m_rect.y2 = m_rect.y1 + h;
    m_rect.bClean = false;
}

void CGUIEntity::OnMouseOver(bool) {}

void CGUIEntity::OnPress(bool) {}

void CGUIEntity::OnRightPress(bool) {}

bool CGUIEntity::HitTest(float x, float y)
{
    // Half-open, so a point on the right or bottom edge misses, and a zero-width or zero-height
    // rectangle never hits.
    return m_rect.x1 <= x && x < m_rect.x2 && m_rect.y1 <= y && y < m_rect.y2;
}

// The handlers may reach scripts through a listener; after each call the
// entity checks that it still exists before it touches itself again.
void CGUIEntity::DispatchMouse()
{
    CEngine* engine = CEngine::GetInstance();
    // Without an engine or input, no callback fires and every flag keeps its value.
    TARN_Impl* input = engine ? engine->GetTarn() : nullptr;
    if (!input)
        return;
    // The local copy keeps the lifeline object readable even after a handler deletes this entity.
    const std::shared_ptr<Tessarin::ScriptLifeline> life = GetScriptLifeline();
    const float px = engine->GetMouseX();
    const float py = engine->GetMouseY();

    if (!HitTest(px, py)) {
        if (m_over) {
            OnMouseOver(false);
            // The flag is only touched while the entity still exists.
            if (!life->alive)
                return;
            m_over = false;
        }
    } else {
        const float layer = GetLayer();
        const float depth = GetScrZ();
        // Nothing in this walk calls out of the entities, so the list stays
        // as it is while it runs.
        for (CGUIEntity* other : GUIEntities()) {
            // Paused or hidden entities never cover this one; this entity's own paused or visible
            // state is not checked here.
            if (other == this || !other->HitTest(px, py) || other->IsPaused() || !other->IsVisible())
                continue;
            const float otherLayer = other->GetLayer();
            // Layer 1 under layer 2 is covered; on the same layer, depth 5 under depth 7 is
            // covered; with equal layer and depth neither covers the other.
            if (layer < otherLayer || (layer == otherLayer && depth < other->GetScrZ())) {
                // Covered: no press and no release in this frame.
                if (m_over) {
                    OnMouseOver(false);
                    if (life->alive)
                        m_over = false;
                }
                // This also skips the release checks below, so both pressed flags keep their
                // values through covered frames.
                return;
            }
        }
        if (!m_over) {
            OnMouseOver(true);
            if (!life->alive)
                return;
            m_over = true;
        }
        if (input->Input_KeyDown(kLeftButton)) {
            OnPress(true);
            if (!life->alive)
                return;
            m_leftPressed = true;
        }
        if (input->Input_KeyDown(kRightButton)) {
            OnRightPress(true);
            if (!life->alive)
                return;
            m_rightPressed = true;
        }
    }

    // Releases are checked even when the mouse is off the entity, so a press that began here also
    // ends here.
    if (m_leftPressed && input->Input_KeyUp(kLeftButton)) {
        OnPress(false);
        if (!life->alive)
            return;
        m_leftPressed = false;
    }
    if (m_rightPressed && input->Input_KeyUp(kRightButton)) {
        OnRightPress(false);
        if (!life->alive)
            return;
        m_rightPressed = false;
    }
}

}  // namespace EbrelFramework
