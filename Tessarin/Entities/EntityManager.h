// The owner of the entities: it admits entities handed to it at the end of
// each update, updates the live ones in admission order, draws the render
// list sorted by layer and screen depth, deletes destroyed entities at the
// start of the next update, and keeps the screen stack whose top is the
// active screen. The engine object creates one at start-up, calls Update from
// its frame and Render from its render step, and deletes it at shutdown,
// which deletes every entity still held.
//
// Ownership: an entity belongs to the manager from a successful AddEntity
// until the manager deletes it (or RemovePending gives it back). Nothing else
// may delete it. The render list and the screen stack do not own; an entity
// deleted by anyone leaves them in its destructor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace EbrelFramework {
class CEntity;
}

class EntityManager {
public:
    typedef EbrelFramework::CEntity CEntity;

    EntityManager();
    // Deletes the admitted entities in admission order, then the pending ones
    // in hand-over order. Nothing is deactivated.
    ~EntityManager();
    // The same deletion ahead of the destructor, for the end of the program
    // while the scripts that the entities' destructors call still run; the
    // manager stays usable (and empty) for what is deleted after it.
    void DeleteEntities();

    // Takes the entity: appends it to the pending list and calls its
    // OnRegistered. Refused (false, logged, the caller keeps it) for null, an
    // entity the manager already holds, and a destroyed entity.
    bool AddEntity(CEntity* entity);
    // Gives a pending entity back to the caller, who owns it from then on;
    // false when it is not pending.
    bool RemovePending(CEntity* entity);

    // Sweep of destroyed entities, updates in admission order, admission.
    void Update(float dt);
    // Re-sorts the render list when dirty, then draws every live entity of it.
    void Render();

    void AddToRenderList(CEntity* entity);
    void RemoveFromRenderList(CEntity* entity);
    // Sorts by effective layer, then screen depth; NaN counts as 0, and
    // equal keys are drawn in admission order (entities never handed over:
    // in the order they first entered the list).
    void SortRenderList();
    static bool CompareRenderOrder(const CEntity* a, const CEntity* b);
    void SetDirty() { m_dirty = true; }
    bool IsDirty() const { return m_dirty; }

    // The screen stack: the last element is the top, the active screen.
    // PushScreen deactivates the old top and activates the new one.
    // RemoveScreen (on a stack that is not empty) deactivates the given
    // screen first, on top or not, in the stack or not; then, when it was the
    // top, activates the screen that becomes the top. A destroyed screen
    // leaves the stack at the sweep without being deactivated; the screen
    // that becomes the top is activated.
    void PushScreen(CEntity* entity);
    void RemoveScreen(CEntity* entity);
    CEntity* GetTopScreen() const { return m_screenStack.empty() ? nullptr : m_screenStack.back(); }

    // The first admitted entity whose full name equals the name; null for an
    // empty name or none.
    CEntity* FindEntity(const std::string& name) const;

    // Read-only views, in order.
    const std::vector<CEntity*>& GetEntities() const { return m_entities; }
    const std::vector<CEntity*>& GetPending() const { return m_pending; }
    const std::vector<CEntity*>& GetRenderList() const { return m_renderList; }
    const std::vector<CEntity*>& GetScreenStack() const { return m_screenStack; }

    // Whether the entity is admitted or pending here.
    bool Owns(const CEntity* entity) const;

private:
    friend class EbrelFramework::CEntity;

    EntityManager(const EntityManager&) = delete;
    EntityManager& operator=(const EntityManager&) = delete;

    // Called by an entity's destructor: takes it out of every list.
    void Forget(CEntity* entity);

    // Takes the entity out of the screen stack (every occurrence). When it is
    // the top it is deactivated first (if asked), and the screen that becomes
    // the top is activated (if asked).
    void TakeOutOfStack(CEntity* entity, bool deactivate, bool activate);
    void EraseFromRenderList(CEntity* entity);
    // Erases a slot of the admitted list, keeping the running passes on the
    // entities they were at.
    void EraseAdmitted(long at);
    // Records that a list of this manager holds the entity, and forgets that
    // when none does any more, so the entity's destructor knows whom to tell.
    void Listed(CEntity* entity);
    void MaybeUnlisted(CEntity* entity);

    std::vector<CEntity*> m_entities;
    std::vector<CEntity*> m_renderList;
    std::vector<CEntity*> m_pending;
    std::vector<CEntity*> m_screenStack;
    bool m_dirty = false;
    bool m_tearingDown = false;
    // The last draw-order stamp given (see CEntity::m_orderStamp).
    uint64_t m_lastStamp = 0;

    // The passes walk their lists by index while entities may leave them (an
    // update may delete an entity its script owns, a collection inside any
    // call that reaches a script may too): positions kept on the entities.
    bool m_inSweep = false;
    bool m_inUpdate = false;
    bool m_inRender = false;
    long m_sweepAt = 0;
    long m_updateAt = 0;
    long m_updateEnd = 0;
    long m_renderAt = 0;
};
