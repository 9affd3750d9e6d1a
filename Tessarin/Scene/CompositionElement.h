// One image of a composition: a scene node that shares ownership of an
// animation and of a keyed effector whose target is the element itself. The
// effector moves, turns, scales, fades and shows the element over time; the
// element draws its animation's current frame through a transform chain that
// may hang below another element (its parent element), rebuilt at most once
// per render frame and only when one of its inputs changed. With frame
// synchronisation the animation's frames follow the effector's life window
// instead of running at their own speed.
//
// Elements are not handed to the entity manager: the composition sequence
// that holds them updates and draws them. A sequence is itself an element
// without an animation.
//
// Ownership: an element made by a script ("CreateCompositionElement") belongs
// to its script values until a sequence takes it ("AddElement"); from then on
// the sequence owns it, and the element knows that sequence (GetOwnerSequence)
// so that no second owner can take it.
#pragma once

#include "Tessarin/Core/AffineMatrix.h"
#include "Tessarin/Entities/Entity.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tessarin {

class CAnimation;
class CAnimationEffectorEx;
class CCompositionSequence;

class CCompositionElement : public EbrelFramework::CEntity {
public:
    // Takes the animation (possibly null) into shared ownership and makes the
    // element's effector, attached to the element.
    explicit CCompositionElement(CAnimation* animation);
    // The effector and the animation go first (each with its last holder),
    // then the entity part. Elements that hung below this one lose their
    // parent element.
    ~CCompositionElement() override;

    // Runs the animation (unless frame synchronisation drives it), the
    // effector with the composition-update flag raised, and the frame
    // synchronisation.
    void Update(float dt) override;
    // Rebuilds the transform when due and draws the quad with the alpha
    // factor and opacity. Flags are not looked at: the sequence decides.
    void Render() override;

    // Forces the next transform rebuild.
    virtual void SetTransformDirty(bool dirty);
    // The element's own visibility inside its sequence; the entity's visible
    // flag is not touched.
    virtual void SetVisible(bool visible);
    // The effector's time set and applied (an update with 0), then running.
    virtual void Rewind(float time);
    // The effector to its start or finish with the life window applied, the
    // animation to its first or last frame, then running.
    virtual void Rewind(bool toEnd);
    // Draws with this colour from now on instead of the animation's.
    virtual void SetBlendColor(uint32_t color);

    // Also the animation's hot spot. Shown at the next rebuild.
    void SetHotSpot(float x, float y);
    // The element whose whole transform applies after this one's; null for
    // none. An element that would make the chain a loop (itself or one
    // hanging below it) is refused with a log line, and nothing changes.
    void SetParentElement(CCompositionElement* parent);
    CCompositionElement* GetParentElement() const { return m_parentElement; }
    void SetFrameSynchronizationActive(bool active) { m_frameSync = active; }
    bool IsFrameSynchronizationActive() const { return m_frameSync; }

    CAnimation* GetTexture() const { return m_animation.get(); }
    CAnimationEffectorEx* GetEffector() const { return m_effector.get(); }

    bool IsElementVisible() const { return m_elementVisible; }
    void SetAlphaFactor(float factor) { m_alphaFactor = factor; }
    float GetAlphaFactor() const { return m_alphaFactor; }
    bool IsUsingBlendColor() const { return m_useBlendColor; }
    uint32_t GetBlendColor() const { return m_blendColor; }

    // The transform as last rebuilt, the render frame of its last change (or
    // that frame minus one when found unchanged), and the quad drawn.
    const AffineMatrix& GetWorldTransform() const { return m_world; }
    const AffineMatrix& GetLocalTransform() const { return m_local; }
    int GetTransformStamp() const { return m_stamp; }
    const tarnQuad& GetQuad() const { return m_quad; }

    // The sequence that owns this element; null while none does.
    CCompositionSequence* GetOwnerSequence() const { return m_ownerSequence; }

protected:
    friend class CCompositionSequence;

    // Brings the transform up to date for the render context's frame, the
    // parent element's first; nothing without a render context.
    void RebuildTransform();
    // The animation's frame from the effector's time inside its life window.
    void SynchronizeFrame();

    bool m_useBlendColor = false;
    bool m_transformDirty = true;
    std::shared_ptr<CAnimation> m_animation;
    std::shared_ptr<CAnimationEffectorEx> m_effector;
    CCompositionElement* m_parentElement = nullptr;
    float m_cachedX = 0.0f;
    float m_cachedY = 0.0f;
    float m_cachedScaleX = 0.0f;
    float m_cachedScaleY = 0.0f;
    float m_cachedAngle = 0.0f;
    float m_hotX = 0.0f;
    float m_hotY = 0.0f;
    int32_t m_stamp = -1;
    AffineMatrix m_world;
    AffineMatrix m_local;
    float m_alphaFactor = 1.0f;
    tarnQuad m_quad;
    bool m_elementVisible = true;
    uint32_t m_blendColor = 0;
    bool m_frameSync = false;

private:
    // Elements whose parent element this one is: told when it goes.
    std::vector<CCompositionElement*> m_childElements;
    CCompositionSequence* m_ownerSequence = nullptr;
};

// A new element drawing the texture of that file as a one-frame animation
// (no animation when the texture cannot be loaded: it then draws nothing).
// Not handed to the entity manager.
CCompositionElement* CreateCompositionElement(const std::string& textureName);

}  // namespace Tessarin
