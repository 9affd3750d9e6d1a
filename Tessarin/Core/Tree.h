// The tree nodes of the element tree: a root has counted children in drawing
// order, a leave has an uncounted parent, a branch is both. The counted base
// is virtual, so a node that is several of these has one count.
#pragma once

#include "Tessarin/Core/RefCounter.h"

#include <list>
#include <vector>

namespace Tessarin {

template <class T>
class CTreeLeave;

template <class T>
class CTreeRoot : public virtual CRefCounter {
public:
    typedef std::list<CPointer<T>> ChildList;

    CTreeRoot() : m_sortNeeded(false) {}
    // Lets go of the children: each loses its parent link and the list's
    // reference.
    ~CTreeRoot() override { ReleaseChildren(); }

    // Appends a child (taking it from its former parent), makes this node its
    // parent and marks the children for sorting. A null child, or one that is
    // this node or one of its ancestors, is refused: the tree stays a tree.
    bool AddChild(T* child);

    // Clears every child's parent link, then releases the list.
    void ReleaseChildren();

    // Sorts the children by ascending z-order when they are marked for it;
    // children of equal z-order keep their list order.
    void SortChildren();
    bool IsSortNeeded() const { return m_sortNeeded; }
    void SetSortNeeded(bool needed) { m_sortNeeded = needed; }

    const ChildList& GetChildren() const { return m_children; }
    // A counted copy of the children, safe to walk while children come and go.
    std::vector<CPointer<T>> CopyChildren() const {
        return std::vector<CPointer<T>>(m_children.begin(), m_children.end());
    }

protected:
    friend class CTreeLeave<T>;

    bool m_sortNeeded;
    ChildList m_children;
};

template <class T>
class CTreeLeave : public virtual CRefCounter {
public:
    CTreeLeave() : m_parent(nullptr) {}
    ~CTreeLeave() override;

    // Not counted; null at the top.
    CTreeRoot<T>* GetParentNode() const { return m_parent; }

    // Leaves the parent's children, which gives back the parent's reference:
    // the caller holds its own if this node is to survive.
    void RemoveFromParent();

protected:
    friend class CTreeRoot<T>;

    CTreeRoot<T>* m_parent;
};

template <class T>
class CTreeBranch : public CTreeLeave<T>, public CTreeRoot<T> {};

// ------------------------------------------------------------------ root

template <class T>
bool CTreeRoot<T>::AddChild(T* child)
{
    if (!child)
        return false;
    for (const CTreeRoot<T>* node = this; node;) {
        if (static_cast<const CTreeRoot<T>*>(child) == node)
            return false;
        const CTreeLeave<T>* leave = dynamic_cast<const CTreeLeave<T>*>(node);
        node = leave ? leave->GetParentNode() : nullptr;
    }
    CPointer<T> hold(child);
    child->RemoveFromParent();
    m_children.push_back(hold);
    child->m_parent = this;
    m_sortNeeded = true;
    return true;
}

template <class T>
void CTreeRoot<T>::ReleaseChildren()
{
    for (CPointer<T>& child : m_children)
        if (child)
            child->m_parent = nullptr;
    // Emptied through a moved-out list, so a child's destructor never sees a
    // half-cleared one.
    ChildList old;
    old.swap(m_children);
    old.clear();
}

template <class T>
void CTreeRoot<T>::SortChildren()
{
    if (!m_sortNeeded)
        return;
    // std::list::sort is stable.
    m_children.sort([](const CPointer<T>& a, const CPointer<T>& b) {
        return a->GetZOrder() < b->GetZOrder();
    });
    m_sortNeeded = false;
}

// ------------------------------------------------------------------ leave

template <class T>
CTreeLeave<T>::~CTreeLeave()
{
    // Only an object deleted while its parent still listed it gets here with a
    // parent; the list's reference must not delete it a second time.
    if (m_parent) {
        AddRef();
        RemoveFromParent();
    }
}

template <class T>
void CTreeLeave<T>::RemoveFromParent()
{
    CTreeRoot<T>* parent = m_parent;
    if (!parent)
        return;
    m_parent = nullptr;
    for (auto it = parent->m_children.begin(); it != parent->m_children.end(); ++it) {
        if (static_cast<CTreeLeave<T>*>(it->Get()) == this) {
            // May delete this node: nothing is touched afterwards.
            parent->m_children.erase(it);
            return;
        }
    }
}

}  // namespace Tessarin
