/*
 * Implements the element tree's per-frame work and a set of debug drawing helpers. Update and
 * Render walk each element's children recursively, each over its own copy of the child list.
 * Render sorts children into z-order first, then brings each matrix up to date before drawing. A
 * matrix is rebuilt only when its element changed or its parent's matrix was rebuilt in the same
 * frame, and the frame stamp stops repeat work within a frame. The setters mark the transform
 * dirty through the On…Changed hooks, and HitTestTree searches the tree from the topmost child
 * down.
 */
#include "Tessarin/Core/Element.h"

#include <algorithm>
#include <cstring>

#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnRect.h"

namespace Tessarin {

// The transform starts dirty, so the first UpdateTransform builds a matrix from the default
// values.
CElement::CElement()
    : m_transformDirty(true),
      m_notHitTestable(false),
      m_visible(true),
      m_paused(false),
      m_x(0.0f),
      m_y(0.0f),
      m_scaleX(1.0f),
      m_scaleY(1.0f),
      m_pivotX(0.0f),
      m_pivotY(0.0f),
      m_zOrder(0),
      m_angle(0.0f),
      m_frameStamp(0)
{
}

CElement* CElement::GetParentElement() const
{
    // A top-level element's parent is the tree root (for example the application), not an element,
    // so this gives null and the element uses no parent matrix.
    return dynamic_cast<CElement*>(m_parent);
}

void CElement::Update(float dt)
{
    // Iterating a copy means an update that adds or removes children does not disturb this walk.
    for (const CPointer<CElement>& child : CopyChildren())
        child->Update(dt);
}

void CElement::Render(int frame)
{
    // Sorting first makes children draw in z-order, with later ones on top; the element's own
    // matrix is then current before children multiply onto it.
    SortChildren();
    UpdateTransform(frame);
    for (const CPointer<CElement>& child : CopyChildren()) {
        // A hidden child is skipped along with its whole subtree.
        if (child->IsVisible()) {
            child->UpdateTransform(frame);
            child->Render(frame);
        }
    }
}

bool CElement::HitTest(float, float)
{
    return false;
}

void CElement::OnPositionChanged(float, float)
{
    m_transformDirty = true;
}

void CElement::OnScaleChanged(float, float)
{
    m_transformDirty = true;
}

void CElement::OnPivotChanged(float, float)
{
    m_transformDirty = true;
}

void CElement::OnAngleChanged(float)
{
    m_transformDirty = true;
}

void CElement::UpdateTransform(int frame)
{
    // A matching stamp means the matrix was already rebuilt this frame.
    if (m_frameStamp == frame)
        return;
    CElement* parent = GetParentElement();
    bool parentChanged = false;
    if (parent) {
        parent->UpdateTransform(frame);
        // The parent's stamp equals the frame only if its matrix was rebuilt this frame; then this
        // one must be rebuilt even when clean.
        parentChanged = parent->m_frameStamp == frame;
    }
    if (!m_transformDirty && !parentChanged)
        return;

    m_transformDirty = false;
    m_frameStamp = frame;
    // Steps run in the order pivot, scale, turn, position, then parent. Each is skipped at its
    // neutral value.
    AffineMatrix m;
    if (m_pivotX != 0.0f || m_pivotY != 0.0f)
        TranslateAffineMatrix(m, -m_pivotX, -m_pivotY);
    if (m_scaleX != 1.0f || m_scaleY != 1.0f)
        ScaleAffineMatrix(m, m_scaleX, m_scaleY);
    if (m_angle != 0.0f) {
        // Under a mirrored parent the turn goes the other way, so that it
        // looks the same on screen.
        const bool mirrored = parent && parent->m_scaleX * parent->m_scaleY < 0.0f;
        RotateAffineMatrix(m, mirrored ? -m_angle : m_angle);
    }
    if (m_x != 0.0f || m_y != 0.0f)
        TranslateAffineMatrix(m, m_x, m_y);
    if (parent)
        MultiplyAffineMatrix(m, parent->m_matrix);
    m_matrix = m;
}

void CElement::SetPosition(float x, float y)
{
    m_x = x;
    m_y = y;
    OnPositionChanged(x, y);
}

void CElement::SetScale(float x, float y)
{
    m_scaleX = x;
    m_scaleY = y;
    OnScaleChanged(x, y);
}

void CElement::SetPivot(float x, float y)
{
    m_pivotX = x;
    m_pivotY = y;
    OnPivotChanged(x, y);
}

void CElement::SetAngle(float angle)
{
    m_angle = angle;
    OnAngleChanged(angle);
}

void CElement::SetZOrder(int32_t z)
{
    // An unchanged z-order skips the re-sort.
    if (z == m_zOrder)
        return;
    m_zOrder = z;
    // Whatever the parent is (an element or the application), its children
    // are drawn and hit-tested in z-order, so it must sort again.
    if (m_parent)
        m_parent->SetSortNeeded(true);
}

CPointer<CElement> HitTestTree(CTreeRoot<CElement>& root, float x, float y)
{
    // The last child after sorting is drawn on top, so the reverse walk tests topmost first.
    root.SortChildren();
    const std::vector<CPointer<CElement>> children = root.CopyChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const CPointer<CElement>& child = *it;
        // Descendants are tested before the child itself, so nested elements win. A child that is
        // not hit-testable can still yield a hit among its children.
        CPointer<CElement> found = HitTestTree(*child, x, y);
        if (found)
            return found;
        if (child->IsHitTestable() && child->HitTest(x, y))
            return child;
    }
    // An empty pointer means nothing was hit.
    return CPointer<CElement>();
}

// ---------------------------------------------------------------- drawing

namespace {

void Line(float x1, float y1, float x2, float y2, uint32_t color)
{
    // Without a graphics interface nothing is drawn.
    if (TARN_Impl* tarn = TARN_Impl::_Interface_Get())
        tarn->Gfx_RenderLine(x1, y1, x2, y2, color, 0.5f);
}

}  // namespace

// Corners may come in either order: x1 = 50, x2 = 10 gives left 10 and right 50.
void GetRectEdges(const tarnRect& rect, float& left, float& top, float& right, float& bottom)
{
    left = std::min(rect.x1, rect.x2);
    top = std::min(rect.y1, rect.y2);
    right = std::max(rect.x1, rect.x2);
    bottom = std::max(rect.y1, rect.y2);
}

void GetRectCorners(const tarnRect& rect, tarnVector corners[4])
{
    float left, top, right, bottom;
    GetRectEdges(rect, left, top, right, bottom);
    corners[0] = tarnVector(left, top);
    corners[1] = tarnVector(right, top);
    corners[2] = tarnVector(left, bottom);
    corners[3] = tarnVector(right, bottom);
}

void SetBoxQuad(const Box& box, tarnQuad& quad)
{
    // Vertices run top left, top right, bottom right, bottom left.
    quad.v[0].x = box.x;
    quad.v[0].y = box.y;
    quad.v[1].x = box.x + box.width;
    quad.v[1].y = box.y;
    quad.v[2].x = box.x + box.width;
    quad.v[2].y = box.y + box.height;
    quad.v[3].x = box.x;
    quad.v[3].y = box.y + box.height;
}

void SetQuadColor(uint32_t color, tarnQuad& quad)
{
    for (tarnVertex& v : quad.v)
        v.col = color;
}

void DrawBoxOutline(const Box& box, uint32_t color)
{
    const float right = box.x + box.width;
    const float bottom = box.y + box.height;
    Line(box.x, box.y, right, box.y, color);
    Line(box.x, bottom, right, bottom, color);
    Line(box.x, box.y, box.x, bottom, color);
    Line(right, box.y, right, bottom, color);
}

void DrawFilledBox(const Box& box)
{
    TARN_Impl* tarn = TARN_Impl::_Interface_Get();
    if (!tarn)
        return;
    tarnQuad quad;
    // Zeroing first leaves every field the box does not set at zero.
    std::memset(&quad, 0, sizeof(quad));
    SetBoxQuad(box, quad);
    SetQuadColor(0xAA00000Fu, quad);
    quad.tex = 0;
    quad.blend = TARN_BLEND_COLORADD | TARN_BLEND_ALPHABLEND;
    tarn->Gfx_RenderQuad(&quad);
}

void DrawTransformedOutline(const tarnRect& rect, const AffineMatrix& m, uint32_t color)
{
    tarnVector c[4];
    GetRectCorners(rect, c);
    for (tarnVector& p : c)
        p = TransformAffinePoint(m, p.x, p.y);
    // Corners run left top, right top, left bottom, right bottom.
    Line(c[0].x, c[0].y, c[1].x, c[1].y, color);
    Line(c[1].x, c[1].y, c[3].x, c[3].y, color);
    Line(c[3].x, c[3].y, c[2].x, c[2].y, color);
    Line(c[2].x, c[2].y, c[0].x, c[0].y, color);
}

void DrawCross(float x, float y, uint32_t color)
{
    // Two diagonals 20 units long cross at the point.
    Line(x - 10.0f, y - 10.0f, x + 10.0f, y + 10.0f, color);
    Line(x - 10.0f, y + 10.0f, x + 10.0f, y - 10.0f, color);
}

void DrawNestedOutlines(float centerX, float centerY, float width, float height, int count,
                        uint32_t color)
{
    for (int k = 0; k < count; ++k) {
        // Ring k grows by k units on each side. Width 20 with count 3 gives half-widths 10, 11 and
        // 12.
        const float hw = width / 2.0f + float(k);
        const float hh = height / 2.0f + float(k);
        const float left = centerX - hw, right = centerX + hw;
        const float top = centerY - hh, bottom = centerY + hh;
        // The top line starts one unit further left, closing the corner the
        // line rule leaves open.
        Line(left - 1.0f, top, right, top, color);
        Line(left, bottom, right, bottom, color);
        Line(left, top, left, bottom, color);
        Line(right, top, right, bottom, color);
    }
}

}  // namespace Tessarin
