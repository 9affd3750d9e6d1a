// A clip rectangle that a drawing class mixes in and applies to the renderer
// around its own drawing: ApplyClipping before it draws, ClearClipping after.
//
// Clippers nest: while one clipper's rectangle is applied, another may apply
// its own (a clipped text inside a clipped sequence); when the inner one
// clears, the outer rectangle is in force again, and when the outermost
// clears, clipping is off. A clipper that applies again, or clears, takes
// with it any inner rectangle that was never cleared.
#pragma once

#include "engine2d/tarnRect.h"

namespace Tessarin {

class CRenderClipper {
public:
    CRenderClipper() {}
    CRenderClipper(const CRenderClipper& other) : m_enabled(other.m_enabled), m_clipRect(other.m_clipRect) {}
    CRenderClipper& operator=(const CRenderClipper& other);
    // Takes its rectangle out of the nesting, if applied.
    virtual ~CRenderClipper();

    // The rectangle (x, y) to (x + w, y + h); enables clipping.
    virtual void SetClippingRect(float x, float y, float w, float h);
    // Disables clipping; the rectangle stays.
    virtual void ResetClippingRect();
    // Copies the other clipper's state; null disables this one.
    virtual void AssignClippingRect(CRenderClipper* other);
    virtual bool IsClippingEnabled() const { return m_enabled; }

    // When enabled, makes the rectangle the renderer's clip rectangle,
    // each value truncated toward zero.
    void ApplyClipping();
    // Ends this clipper's rectangle: the enclosing clipper's rectangle is in
    // force again, or no clipping when there is none.
    void ClearClipping();

    const tarnRect& GetClippingRect() const { return m_clipRect; }

protected:
    bool m_enabled = false;
    tarnRect m_clipRect;
};

}  // namespace Tessarin
