/*
 * Implements the entity scene node: parent and child links, flags inherited along the parent
 * chain, and screen values computed by recursing up that chain, with setters that invert it.
 * Position and scale setters notify the entity, and those notifications pass down to every child.
 * Flag changes run UpdateActive, which puts the whole subtree into the live entity manager's
 * render list or takes it out. Destroy only marks entities, and the destructor unlinks the entity
 * from its parent, its children and the manager. The script bindings are registered during static
 * initialization through RegisterBinding.
 */
#include "Tessarin/Entities/Entity.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Entities/AutoRegisterEntity.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"

#include <algorithm>
#include <cmath>

namespace EbrelFramework {

namespace {

// An entity's screen frame: where its own origin lands on the screen, and
// the scale and rotation its children's local values are taken through.
struct Frame {
    // x and y are where the origin lands on the screen; scaleX and scaleY are products, and angle
    // is a sum, accumulated from the root downward.
    float x, y, scaleX, scaleY, angle;
};

// Recurses to the root first. The local offset is then scaled per axis by the parent's frame,
// rotated by the parent's angle and added to the parent's origin. Example: a parent at (10, 0)
// with scale 2 and angle pi/2 gives a child at (1, 0) the values lx=2 and ly=0, so the child's
// screen point is (10, 2). The recursion is as deep as the chain, and AttachTo keeps the chain
// free of loops.
Frame FrameOf(const CEntity* e)
{
    const CEntity* parent = e->GetParent();
    // At the root, the screen frame is the entity's own local values.
    if (!parent)
        return Frame{e->GetX(), e->GetY(), e->GetScaleX(), e->GetScaleY(), e->GetAngle()};
    Frame p = FrameOf(parent);
    const float c = std::cos(p.angle);
    const float s = std::sin(p.angle);
    const float lx = e->GetX() * p.scaleX;
    const float ly = e->GetY() * p.scaleY;
    Frame f;
    f.x = p.x + lx * c - ly * s;
    f.y = p.y + lx * s + ly * c;
    f.scaleX = p.scaleX * e->GetScaleX();
    f.scaleY = p.scaleY * e->GetScaleY();
    f.angle = p.angle + e->GetAngle();
    return f;
}

}  // namespace

// The engine is captured here; GetEntityManager later asks it only while it is still the current
// instance.
CEntity::CEntity() : Tessarin::CScriptTracked("entity"), m_engine(CEngine::GetInstance()) {}

CEntity::~CEntity()
{
    // Script values see the entity as gone from here on.
    CutScriptLifeline();
    // Detaching first erases this entity from the parent's vector, so the parent keeps no pointer
    // to it.
    Detach();
    // Children are orphaned, not deleted. Clearing their m_parent makes their screen values and
    // Detach stop at them.
    for (CEntity* child : m_children)
        child->m_parent = nullptr;
    m_children.clear();
    // Only the manager sets m_listedIn; Forget takes the entity out of the manager's lists and
    // clears the field.
    if (m_listedIn)
        m_listedIn->Forget(this);
}

void CEntity::Update(float) {}

void CEntity::Render() {}

// The entity manager's Update deletes entities that answer false, and its Render skips them.
bool CEntity::IsAlive()
{
    return !m_destroyed;
}

// IsHidden reads the whole chain, so UpdateActive runs over the subtree to update the render-list
// membership of every descendant.
void CEntity::Hide()
{
    m_hidden = true;
    UpdateActive();
}

void CEntity::Show()
{
    m_hidden = false;
    UpdateActive();
}

// Changes no list: IsUpdating reads this flag through the chain on each call, so children stop
// with their parent.
void CEntity::Stop()
{
    m_paused = true;
}

void CEntity::Go()
{
    m_paused = false;
}

void CEntity::OnScreenActivated() {}

void CEntity::OnScreenDeactivated() {}

void CEntity::OnRegistered() {}

void CEntity::OnAttached() {}

// An override that does not call this base version leaves its children unnotified.
void CEntity::OnPositionChanged()
{
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->OnPositionChanged();
}

void CEntity::OnScaleChanged()
{
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->OnScaleChanged();
}

// With this base answer, DestroyEffectors removes only children of classes that override it.
bool CEntity::IsEffector() const
{
    return false;
}

// --- hierarchy --------------------------------------------------------------

void CEntity::AttachTo(CEntity* parent)
{
    if (!parent)
        return;
    // Walks up from the new parent. Meeting this entity means the parent is the entity itself or a
    // descendant, and attaching would make FrameOf and GetFullName recurse without end.
    for (const CEntity* p = parent; p; p = p->m_parent) {
        if (p == this) {
            GameLog::GetInstance()->Warning("AttachTo refused: entity \"" + GetFullName() +
                                            "\" cannot become a child of itself or of its own descendant.");
            return;
        }
    }
    // Detaching first means the entity never sits in two children lists at once.
    Detach();
    m_parent = parent;
    parent->m_children.push_back(this);
    // Runs after linking, so a hidden ancestor on the new chain takes effect on this subtree at
    // once.
    UpdateActive();
    OnAttached();
}

void CEntity::Detach()
{
    if (!m_parent)
        return;
    // Only the first match is erased; AttachTo keeps each child listed once.
    std::vector<CEntity*>& siblings = m_parent->m_children;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it != siblings.end())
        siblings.erase(it);
    m_parent = nullptr;
}

// --- flags --------------------------------------------------------------------

bool CEntity::IsHidden() const
{
    // One hidden ancestor is enough; the cost is the depth of the chain.
    for (const CEntity* e = this; e; e = e->m_parent)
        if (e->m_hidden)
            return true;
    return false;
}

bool CEntity::IsPaused() const
{
    for (const CEntity* e = this; e; e = e->m_parent)
        if (e->m_paused)
            return true;
    return false;
}

bool CEntity::IsVisible() const
{
    // m_visible counts only for this entity itself, while m_hidden counts for the whole chain.
    return m_visible && !m_destroyed && !IsHidden();
}

bool CEntity::IsUpdating() const
{
    // m_active is this entity's own flag, and SetActive does not run UpdateActive, so it leaves
    // the render list as it is.
    return m_active && !m_destroyed && !IsPaused();
}

void CEntity::SetVisible(bool visible)
{
    m_visible = visible;
    UpdateActive();
}

// A visible entity that is not yet listed is added through the live manager, if there is one. A
// listed entity that is no longer visible is removed through the manager that lists it. The call
// then recurses into every child.
void CEntity::UpdateActive()
{
    const bool listed = IsVisible();
    if (listed && !m_inRenderList) {
        if (EntityManager* manager = GetEntityManager())
            manager->AddToRenderList(this);
    } else if (!listed && m_inRenderList && m_listedIn) {
        m_listedIn->RemoveFromRenderList(this);
    }
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->UpdateActive();
}

// --- destruction ----------------------------------------------------------------

void CEntity::Destroy()
{
    m_destroyed = true;
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->Destroy();
}

// Each Detach erases the last element of m_children, so the loop ends. The children remain
// parentless objects marked destroyed.
void CEntity::DestroyChildren()
{
    while (!m_children.empty()) {
        CEntity* child = m_children.back();
        child->Destroy();
        child->Detach();
    }
}

// The index advances only past kept children, because erasing shifts the next child into slot i.
// Example: [A effector, B, C effector]: A is removed, giving [B, C]; B is kept and i becomes 1; C
// is removed, leaving [B].
void CEntity::DestroyEffectors()
{
    for (size_t i = 0; i < m_children.size();) {
        CEntity* child = m_children[i];
        if (child->IsEffector()) {
            child->Destroy();
            child->Detach();
        } else {
            ++i;
        }
    }
}

// Example: a root "ui" with a child "menu" gives "ui.menu". An empty own name still adds the full
// stop: a parent "a" gives "a.".
std::string CEntity::GetFullName() const
{
    if (!m_parent)
        return m_name;
    return m_parent->GetFullName() + "." + m_name;
}

// --- values -------------------------------------------------------------------------

float CEntity::GetScale() const
{
    // Returns the larger of the two signed values: (0.5, 2) gives 2, and (-3, 1) gives 1.
    return m_scaleY > m_scaleX ? m_scaleY : m_scaleX;
}

// Each call rebuilds the whole chain's frame, so reading X and then Y walks the chain twice.
float CEntity::GetScrX() const
{
    return FrameOf(this).x;
}

float CEntity::GetScrY() const
{
    return FrameOf(this).y;
}

// Depths add along the chain, and scale and rotation do not affect them.
float CEntity::GetScrZ() const
{
    return m_parent ? m_parent->GetScrZ() + m_z : m_z;
}

// A layer of 0 means inherit. Example: 0 on the entity, 0 on its parent and 3 on the grandparent
// gives 3. A NaN layer is not 0, so it stops the walk.
float CEntity::GetLayer() const
{
    const CEntity* e = this;
    while (e->m_layer == 0.0f && e->m_parent)
        e = e->m_parent;
    return e->m_layer;
}

float CEntity::GetScrAngle() const
{
    return m_parent ? m_parent->GetScrAngle() + m_angle : m_angle;
}

// Opacities multiply: 0.5 under a parent at 0.5 gives 0.25.
float CEntity::GetScrOpacity() const
{
    return m_parent ? m_parent->GetScrOpacity() * m_opacity : m_opacity;
}

float CEntity::GetScrScaleX() const
{
    return m_parent ? m_parent->GetScrScaleX() * m_scaleX : m_scaleX;
}

float CEntity::GetScrScaleY() const
{
    return m_parent ? m_parent->GetScrScaleY() * m_scaleY : m_scaleY;
}

float CEntity::GetScrScale() const
{
    const float sx = GetScrScaleX();
    const float sy = GetScrScaleY();
    return sy > sx ? sy : sx;
}

// Ignores every angle and scales only the offset by the parent's screen scale. Example: a parent
// at 10 with screen scale 2 gives a child with x 3 the value 16.
float CEntity::GetScrXUnrotated() const
{
    return m_parent ? m_parent->GetScrXUnrotated() + m_x * m_parent->GetScrScaleX() : m_x;
}

float CEntity::GetScrYUnrotated() const
{
    return m_parent ? m_parent->GetScrYUnrotated() + m_y * m_parent->GetScrScaleY() : m_y;
}

// --- setters ----------------------------------------------------------------------------

void CEntity::SetX(float x)
{
    m_x = x;
    OnPositionChanged();
}

void CEntity::SetY(float y)
{
    m_y = y;
    OnPositionChanged();
}

void CEntity::SetXY(float x, float y)
{
    m_x = x;
    m_y = y;
    OnPositionChanged();
}

// The other screen coordinate is kept where it is.
void CEntity::SetScrX(float x)
{
    if (!m_parent) {
        SetX(x);
        return;
    }
    // The current screen Y comes from FrameOf, so SetScrXY keeps it while it moves X.
    SetScrXY(x, GetScrY());
}

void CEntity::SetScrY(float y)
{
    if (!m_parent) {
        SetY(y);
        return;
    }
    SetScrXY(GetScrX(), y);
}

// Inverts the parent's screen frame: the offset from the parent's screen
// origin, rotated back by the parent's screen angle and divided by its
// screen scales, is the local position.
void CEntity::SetScrXY(float x, float y)
{
    if (!m_parent) {
        SetXY(x, y);
        return;
    }
    // Only the parent's frame is needed, because the entity's own scale and angle do not move its
    // origin.
    const Frame p = FrameOf(m_parent);
    // A zero scale would mean dividing by zero, so the position is left unchanged and no
    // notification is sent.
    if (p.scaleX == 0.0f || p.scaleY == 0.0f)
        return;
    const float dx = x - p.x;
    const float dy = y - p.y;
    const float c = std::cos(p.angle);
    const float s = std::sin(p.angle);
    // Rotates the offset by the negative angle, then divides by the scales. Example: for the
    // parent at (10, 0) with scale 2 and angle pi/2, the target (10, 2) gives dx=0 and dy=2, so
    // the local position is (1, 0).
    m_x = (dx * c + dy * s) / p.scaleX;
    m_y = (-dx * s + dy * c) / p.scaleY;
    OnPositionChanged();
}

// z is a render-order key, so the live manager is marked to re-sort; no position notification is
// sent.
void CEntity::SetZ(float z)
{
    m_z = z;
    MarkRenderOrderDirty();
}

// Subtracting the parent's screen depth makes GetScrZ return z. Example: a parent at depth 5 and a
// request of 8 give a local depth of 3.
void CEntity::SetScrZ(float z)
{
    m_z = m_parent ? z - m_parent->GetScrZ() : z;
    MarkRenderOrderDirty();
    OnPositionChanged();
}

void CEntity::SetLayer(float layer)
{
    m_layer = layer;
    MarkRenderOrderDirty();
}

// Clamps to [0, 1]: 1.5 gives 1, and -0.2 gives 0.
void CEntity::SetOpacity(float opacity)
{
    // NaN is not in [0, 1] either: it reads as fully transparent.
    if (opacity > 1.0f)
        m_opacity = 1.0f;
    else if (opacity >= 0.0f)
        m_opacity = opacity;
    else
        m_opacity = 0.0f;
}

void CEntity::SetScale(float scale)
{
    m_scaleX = scale;
    m_scaleY = scale;
    OnScaleChanged();
}

void CEntity::SetScaleX(float scale)
{
    m_scaleX = scale;
    OnScaleChanged();
}

void CEntity::SetScaleY(float scale)
{
    m_scaleY = scale;
    OnScaleChanged();
}

// Dividing by the parent's screen scale makes the product equal to the requested value. Example: a
// parent at 2 and a request of 3 give 1.5, and a mirrored parent at -2 gives -1.5. A zero parent
// scale leaves the scale as it was.
void CEntity::SetScrScaleX(float scale)
{
    if (m_parent) {
        const float parentScale = m_parent->GetScrScaleX();
        if (parentScale == 0.0f)
            return;
        scale /= parentScale;
    }
    SetScaleX(scale);
}

void CEntity::SetScrScaleY(float scale)
{
    if (m_parent) {
        const float parentScale = m_parent->GetScrScaleY();
        if (parentScale == 0.0f)
            return;
        scale /= parentScale;
    }
    SetScaleY(scale);
}

EntityManager* CEntity::GetEntityManager() const
{
    // The engine object this entity was made under may be gone (a script's
    // entity collected at exit): only the live one is asked.
    if (!m_engine || m_engine != CEngine::GetInstance())
        return nullptr;
    return m_engine->GetEntityManager();
}

void CEntity::MarkRenderOrderDirty() const
{
    if (EntityManager* manager = GetEntityManager())
        manager->SetDirty();
}

}  // namespace EbrelFramework

// --- script classes -----------------------------------------------------------------------

namespace {

using EbrelFramework::CEntity;
using Tessarin::CAutoRegisterEntity;

// Without an entity manager (before start-up) nobody else takes the new
// entity: its script value owns it then, so it is not lost.
CAutoRegisterEntity* ScriptCreateAutoRegisterEntity()
{
    // The constructor has already offered the entity to the manager, which sets Manager ownership
    // when it takes it. Only Program ownership, meaning nobody took it, is turned into Script.
    CAutoRegisterEntity* entity = Tessarin::CreateAutoRegisterEntity();
    if (entity->GetOwnership() == Tessarin::CScriptTracked::Ownership::Program)
        entity->SetOwnership(Tessarin::CScriptTracked::Ownership::Script);
    return entity;
}

// Only auto-registered entities answer "GetPosition"; "GetPos" answers for all.
tarnVector GetAutoRegisterPosition(CAutoRegisterEntity& entity)
{
    // Because this free function takes a CAutoRegisterEntity reference, luabind accepts only that
    // class as the receiver.
    return entity.GetPosition();
}

// Entities cross into scripts as borrowed values (Tessarin/Script/
// ScriptTracked.h): every entity these classes give to a script belongs to
// the entity manager or to program code, never to the script, and a script
// value of an entity that was deleted raises a script error when used.
// Neither class has a script constructor; CreateAutoRegisterEntity's entity
// is the entity manager's from its construction on.
bool RegisterEntityBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    // A single module call registers CEntity with its methods, registers CAutoRegisterEntity as
    // its subclass inheriting them, and registers the creation function.
    luabind::module(L)[
        luabind::class_<CEntity>("CEntity")
            .def("SetX", &CEntity::SetX)
            .def("SetY", &CEntity::SetY)
            .def("SetXY", &CEntity::SetXY)
            .def("SetScrXY", &CEntity::SetScrXY)
            .def("SetScrX", &CEntity::SetScrX)
            .def("SetScrY", &CEntity::SetScrY)
            .def("SetScale", &CEntity::SetScale)
            .def("GetScale", &CEntity::GetScale)
            .def("GetScaleX", &CEntity::GetScaleX)
            .def("GetScaleY", &CEntity::GetScaleY)
            .def("SetScaleX", &CEntity::SetScaleX)
            .def("SetScaleY", &CEntity::SetScaleY)
            .def("GetScrScaleX", &CEntity::GetScrScaleX)
            .def("GetScrScaleY", &CEntity::GetScrScaleY)
            .def("SetScrScaleX", &CEntity::SetScrScaleX)
            .def("SetScrScaleY", &CEntity::SetScrScaleY)
            .def("GetX", &CEntity::GetX)
            .def("GetY", &CEntity::GetY)
            .def("GetScrX", &CEntity::GetScrX)
            .def("GetScrY", &CEntity::GetScrY)
            .def("GetPosition", &GetAutoRegisterPosition)
            .def("GetPos", &CEntity::GetPos)
            .def("SetAngle", &CEntity::SetAngle)
            .def("GetAngle", &CEntity::GetAngle)
            .def("IsVisible", &CEntity::IsVisible)
            .def("SetVisible", &CEntity::SetVisible)
            .def("SetActive", &CEntity::SetActive)
            .def("Show", &CEntity::Show)
            .def("Hide", &CEntity::Hide)
            .def("IsHidden", &CEntity::IsHidden)
            .def("SetOpacity", &CEntity::SetOpacity)
            .def("GetOpacity", &CEntity::GetOpacity)
            .def("GetScrOpacity", &CEntity::GetScrOpacity)
            .def("GetZ", &CEntity::GetZ)
            .def("SetZ", &CEntity::SetZ)
            .def("GetScrZ", &CEntity::GetScrZ)
            .def("SetScrZ", &CEntity::SetScrZ)
            .def("AttachTo", &CEntity::AttachTo)
            .def("Detach", &CEntity::Detach)
            .def("HasChilds", &CEntity::HasChilds)
            .def("Go", &CEntity::Go)
            .def("Stop", &CEntity::Stop)
            .def("IsPaused", &CEntity::IsPaused)
            .def("SetLayer", &CEntity::SetLayer)
            .def("GetLayer", &CEntity::GetLayer)
            .def("SetName", &CEntity::SetName)
            .def("GetName", &CEntity::GetName)
            .def("Destroy", &CEntity::Destroy)
            .def("DestroyChildren", &CEntity::DestroyChildren)
            .def("DestroyEffectors", &CEntity::DestroyEffectors)
            .def("GetParent", &CEntity::GetParent)
            // Inherited by every entity class: comparing or printing the
            // value of a deleted entity is answered, not an error.
            .def("__eq", &Tessarin::TrackedEquals)
            .def("__tostring", &Tessarin::TrackedToString),
        luabind::class_<CAutoRegisterEntity, CEntity>("CAutoRegisterEntity"),
        luabind::def("CreateAutoRegisterEntity", &ScriptCreateAutoRegisterEntity)
    ];
    return true;
}

// Hands the registration function to RegisterBinding with the Entity slot during static
// initialization; the stored result exists only to force that call.
const bool s_entityBindingsRegistered = RegisterBinding(BindingOrder::Entity, &RegisterEntityBindings);

}  // namespace
