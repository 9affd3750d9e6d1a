// The element tree: a lightweight scene hierarchy beside the entities.
// Elements have a name, visibility, a paused flag, a 2-D affine transform
// composed along the parent chain, a z-order among siblings and the responder
// interface. The application is the tree's root: every frame it updates its
// unpaused children and draws its visible ones after the entities. Elements
// live as long as a counted pointer holds them; a parent's list is one.
#pragma once

#include "Tessarin/Core/AffineMatrix.h"
#include "Tessarin/Core/Responder.h"
#include "Tessarin/Core/Tree.h"

#include <cstdint>
#include <string>

class tarnRect;

namespace Tessarin {

class CElement : public CTreeBranch<CElement>, public CResponder {
public:
    CElement();

    virtual void Update(float dt);
    virtual void Render(int frame);
    // Whether the window point (x, y) lies on this element itself.
    virtual bool HitTest(float x, float y);
    virtual void OnPositionChanged(float x, float y);
    virtual void OnScaleChanged(float x, float y);
    virtual void OnPivotChanged(float x, float y);
    virtual void OnAngleChanged(float angle);
    // Recomputes the element-to-screen matrix at most once per frame number,
    // after the parent's, when this element or its parent changed.
    virtual void UpdateTransform(int frame);

    // The parent when it is an element; null under the application or at the
    // top.
    CElement* GetParentElement() const;

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsPaused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsHitTestable() const { return !m_notHitTestable; }
    void SetHitTestable(bool hitTestable) { m_notHitTestable = !hitTestable; }

    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    void SetPosition(float x, float y);
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    void SetScale(float x, float y);
    float GetPivotX() const { return m_pivotX; }
    float GetPivotY() const { return m_pivotY; }
    void SetPivot(float x, float y);
    float GetAngle() const { return m_angle; }
    void SetAngle(float angle);

    // Order among siblings: lower first. A change marks the parent's
    // children for sorting.
    int32_t GetZOrder() const { return m_zOrder; }
    void SetZOrder(int32_t z);

    const AffineMatrix& GetMatrix() const { return m_matrix; }
    bool IsTransformDirty() const { return m_transformDirty; }
    int GetFrameStamp() const { return m_frameStamp; }

protected:
    bool m_transformDirty;
    bool m_notHitTestable;
    std::string m_name;
    bool m_visible;
    bool m_paused;
    float m_x, m_y;
    float m_scaleX, m_scaleY;
    float m_pivotX, m_pivotY;
    AffineMatrix m_matrix;  // element to screen
    int32_t m_zOrder;
    float m_angle;          // radians
    int m_frameStamp;       // frame of the last recomputation
};

// The element under the window point (x, y) below a tree root: the topmost
// child first, a child's own subtree before the child itself; null when none.
// Sorts the root's children first when they are marked for it.
CPointer<CElement> HitTestTree(CTreeRoot<CElement>& root, float x, float y);

// ---------------------------------------------------------------- drawing
// Small drawing helpers; lines are drawn at depth 0.5.

struct Box {
    float x, y, width, height;
};

void GetRectEdges(const tarnRect& rect, float& left, float& top, float& right, float& bottom);
// (left, top), (right, top), (left, bottom), (right, bottom).
void GetRectCorners(const tarnRect& rect, tarnVector corners[4]);
// Vertices (x, y), (x + w, y), (x + w, y + h), (x, y + h).
void SetBoxQuad(const Box& box, tarnQuad& quad);
void SetQuadColor(uint32_t color, tarnQuad& quad);
void DrawBoxOutline(const Box& box, uint32_t color);
// The console's translucent dark background.
void DrawFilledBox(const Box& box);
void DrawTransformedOutline(const tarnRect& rect, const AffineMatrix& m, uint32_t color);
void DrawCross(float x, float y, uint32_t color);
// count outlines around the centre, each one unit larger than the last.
void DrawNestedOutlines(float centerX, float centerY, float width, float height, int count,
                        uint32_t color);

}  // namespace Tessarin
