// An entity that draws and advances one engine animation at its place on
// screen, following its parents' position, angle, scale and opacity. The
// animation is the entity's own (made from a texture, or copied), borrowed
// from someone who keeps it alive longer (the resource-script manager's
// shared animations), or shared with its maker (a screen's animations).
//
// Scripts use the subclass "AnimEntity".
#pragma once

#include "Tessarin/Entities/Entity.h"
#include "engine2d/tarnAnimation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace EbrelFramework {

class CAnimEntity : public CEntity {
public:
    CAnimEntity() = default;
    ~CAnimEntity() override;

    // Advances the animation by the frame time.
    void Update(float dt) override;
    void Render() override;

    // A new own animation on the resource-script texture of that name, its
    // hot spot in the middle of the frame.
    void SetAnimation(const std::string& texture, int frames, float fps, float x, float y, float w, float h);
    // Borrows the animation: it must outlive the entity, or be replaced first.
    void SetAnimation(tarnAnimation* animation);
    // An own copy of the animation.
    void SetAnimation(const tarnAnimation& animation);
    // Shares the animation: it lives while the entity or another sharer
    // still holds it.
    void SetAnimation(const std::shared_ptr<tarnAnimation>& animation);

    tarnAnimation* GetAnimation() const { return m_animation; }
    bool OwnsAnimation() const { return m_owned; }
    // Whether the entity shares its animation with its maker.
    bool SharesAnimation() const { return m_shared != nullptr; }
    // The lifeline of script values of the current animation, when it is the
    // entity's own or shared: cut when the entity lets go of the animation
    // (it may be deleted then) or is deleted itself.
    const std::shared_ptr<Tessarin::ScriptLifeline>& GetAnimationLifeline() { return m_animationLife.Get(); }
    uint32_t GetDrawColor() const { return m_drawColor; }
    void SetDrawColor(uint32_t color) { m_drawColor = color; }
    uint32_t GetRestColor() const { return m_restColor; }
    void SetRestColor(uint32_t color) { m_restColor = color; }

protected:
    // Lets go of the current animation (deleting an own one), then takes the
    // new one.
    void ReplaceAnimation(tarnAnimation* animation, bool owned);

    tarnAnimation* m_animation = nullptr;
    bool m_owned = false;
    uint32_t m_drawColor = 0xFFFFFFFF;
    uint32_t m_restColor = 0xFFFFFFFF;
    std::shared_ptr<tarnAnimation> m_shared;
    Tessarin::ScriptLifelineSlot m_animationLife{"animation"};
};

}  // namespace EbrelFramework

namespace Tessarin {

// The scripts' animation entity ("AnimEntity").
class CAnimExEntity : public EbrelFramework::CAnimEntity {
public:
    CAnimExEntity() = default;
    ~CAnimExEntity() override = default;

    // Borrows the resource-script manager's animation of that name, shared
    // by every entity that names it. An unknown name is refused with a log
    // line and the entity keeps what it had.
    bool SetAnimRef(const std::string& name);
    // A colour text: the animation's four corners and the draw colour take
    // it (the rest colour stays). A bad text changes nothing.
    void SetColorText(const std::string& text);
};

// A new animation entity without an animation, handed to the entity manager
// (script function "CreateAnimationEntity").
CAnimExEntity* CreateAnimationEntity();

}  // namespace Tessarin
