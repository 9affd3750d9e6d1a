// The scene node from which everything the entity manager updates or draws
// derives. An entity has a local position, depth, layer, angle, opacity and
// scale, flags, a name, an optional parent and an ordered list of children;
// its screen values are computed on demand by walking the parent chain.
//
// Ownership: parents do not own their children and children do not own their
// parents. An entity handed to the entity manager is the manager's alone
// until the manager deletes it (Destroy only marks it). An entity made by a
// script constructor and never handed over belongs to its script value; one
// made by program code belongs to its creator until handed over. Whoever
// deletes an entity, its destructor takes it out of its parent, its children
// and every list of the entity manager, so no list keeps a dangling pointer,
// and its script values report its use as a script error (see
// Tessarin/Script/ScriptTracked.h for the rule and how bindings keep it).
#pragma once

#include "Tessarin/Script/ScriptTracked.h"
#include "engine2d/tarnVector.h"

#include <cstdint>
#include <string>
#include <vector>

class EntityManager;

namespace EbrelFramework {

class CEngine;

// Counts the objects constructed and not yet destroyed; the engine writes the
// count into its shutdown log after it has deleted the entity manager.
class CCountBase {
public:
    CCountBase() { ++s_liveCount; }
    CCountBase(const CCountBase&) = delete;
    CCountBase& operator=(const CCountBase&) = delete;
    virtual ~CCountBase() { --s_liveCount; }

    static int32_t GetLiveCount() { return s_liveCount; }

private:
    static inline int32_t s_liveCount = 0;
};

class CEntity : public CCountBase, public Tessarin::CScriptTracked {
public:
    CEntity();
    // Detaches from the parent, orphans the children (they are neither
    // deleted nor destroyed) and leaves every list of the entity manager.
    ~CEntity() override;

    // Virtual operations, in the order the scene classes extend them.
    virtual void Update(float dt);
    virtual void Render();
    virtual bool IsAlive();
    virtual void Hide();
    virtual void Show();
    virtual void Stop();
    virtual void Go();
    // The entity became the top of the screen stack, or left it.
    virtual void OnScreenActivated();
    virtual void OnScreenDeactivated();
    // Called right after the entity was handed to the entity manager.
    virtual void OnRegistered();
    // Called at the end of AttachTo.
    virtual void OnAttached();
    // Called after a position or scale setter; the base passes them on to
    // every child in list order.
    virtual void OnPositionChanged();
    virtual void OnScaleChanged();
    // True for the effectors of the scene classes (DestroyEffectors).
    virtual bool IsEffector() const;

    // Hierarchy. AttachTo(null) does nothing; attaching to the entity itself
    // or to one of its descendants would make the parent chain a loop, and is
    // refused (logged, nothing changes).
    void AttachTo(CEntity* parent);
    void Detach();
    bool HasChilds() const { return !m_children.empty(); }
    CEntity* GetParent() const { return m_parent; }
    const std::vector<CEntity*>& GetChildren() const { return m_children; }

    // Flags, the parent chain included where the name says so.
    bool IsHidden() const;
    bool IsPaused() const;
    bool IsVisible() const;
    bool IsUpdating() const;
    bool IsDestroyed() const { return m_destroyed; }
    void SetVisible(bool visible);
    void SetActive(bool active) { m_active = active; }
    // Puts the entity and its subtree into the render list, or takes them
    // out, as IsVisible says.
    void UpdateActive();

    // Destruction: marks only; the entity manager deletes marked entities.
    void Destroy();
    void DestroyChildren();
    void DestroyEffectors();

    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    // The parent's full name, a full stop and the own name (the own name
    // alone at the root).
    std::string GetFullName() const;

    // Local values.
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    float GetZ() const { return m_z; }
    float GetAngle() const { return m_angle; }
    float GetOpacity() const { return m_opacity; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    float GetScale() const;
    tarnVector GetPosition() const { return tarnVector(m_x, m_y); }
    tarnVector GetPos() const { return tarnVector(m_x, m_y); }

    // Screen values: the parent chain applied.
    float GetScrX() const;
    float GetScrY() const;
    float GetScrZ() const;
    float GetLayer() const;
    float GetScrAngle() const;
    float GetScrOpacity() const;
    float GetScrScaleX() const;
    float GetScrScaleY() const;
    float GetScrScale() const;
    float GetScrXUnrotated() const;
    float GetScrYUnrotated() const;

    // Setters. The screen setters choose the local value that makes the
    // screen value the one asked for, whatever the parent chain's scale,
    // rotation and mirroring; where the chain's screen scale is 0 no local
    // value can, and the local value stays as it was.
    void SetX(float x);
    void SetY(float y);
    void SetXY(float x, float y);
    void SetScrX(float x);
    void SetScrY(float y);
    void SetScrXY(float x, float y);
    void SetZ(float z);
    void SetScrZ(float z);
    void SetLayer(float layer);
    void SetAngle(float angle) { m_angle = angle; }
    void SetOpacity(float opacity);
    void SetScale(float scale);
    void SetScaleX(float scale);
    void SetScaleY(float scale);
    void SetScrScaleX(float scale);
    void SetScrScaleY(float scale);

    bool IsInRenderList() const { return m_inRenderList; }
    CEngine* GetEngine() const { return m_engine; }

protected:
    // The entity manager of the engine this entity was made under, while that
    // engine is still the process's engine object; null otherwise.
    EntityManager* GetEntityManager() const;
    void MarkRenderOrderDirty() const;

    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    float m_layer = 0.0f;
    float m_angle = 0.0f;
    std::string m_name;
    float m_opacity = 1.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    bool m_destroyed = false;
    bool m_hidden = false;
    bool m_paused = false;
    bool m_visible = true;
    bool m_active = true;
    bool m_inRenderList = false;
    CEngine* m_engine;
    std::vector<CEntity*> m_children;
    CEntity* m_parent = nullptr;

private:
    friend class ::EntityManager;

    // The entity manager whose lists hold this entity (pending, admitted,
    // render list or screen stack); the destructor leaves them.
    EntityManager* m_listedIn = nullptr;
    // Occurrences of this entity in that manager's screen stack.
    int m_stackEntries = 0;
    // Breaks draw-order ties: taken when the entity is handed over (or, for
    // one never handed over, when it first enters a render list), so equal
    // keys are drawn in admission order however often they leave the list.
    uint64_t m_orderStamp = 0;
};

}  // namespace EbrelFramework
