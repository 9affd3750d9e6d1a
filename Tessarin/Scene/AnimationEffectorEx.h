// The keyed effector that scripts and compositions use: the keyed animation
// of CAnimationEffector with a start delay and a life window, a span of
// animation time outside which the target is hidden.
//
// The composition-update flag: raised while a composition element updates or
// rewinds its effector. While it is up, a life window shows and hides a
// composition element target through the element's own visibility, not the
// entity's visible flag.
#pragma once

#include "Tessarin/Scene/AnimationEffector.h"

namespace Tessarin {

// Whether a composition element is updating or rewinding its effector now.
bool IsCompositionUpdating();

// Raises the composition-update flag for its lifetime and puts back the value
// it found.
class CCompositionUpdateScope {
public:
    CCompositionUpdateScope();
    ~CCompositionUpdateScope();
    CCompositionUpdateScope(const CCompositionUpdateScope&) = delete;
    CCompositionUpdateScope& operator=(const CCompositionUpdateScope&) = delete;

private:
    bool m_saved;
};

class CAnimationEffectorEx : public EbrelFramework::CAnimationEffector {
public:
    CAnimationEffectorEx();

    // The duration, set directly.
    void SetAnimationTime(float seconds) { SetDuration(seconds); }
    // Turns the life window on; the duration is raised to its end.
    void SetLifeTime(float start, float end);
    // Starts as Play does (start values applied at once), but the motion
    // begins only when the delay has run out.
    void PlayAt(float delay);
    // ToStart and ToFinish, then the life window.
    void SetToStart();
    void SetToFinish();
    // Mode flags: 1 reverse, 4 loop, 8 ping-pong.
    void SetMode(int mode) { m_mode = mode; }
    void SetDestroysOnEnd(bool on) { m_destroyOnEnd = on; }
    bool IsDestroysOnEnd() const { return m_destroyOnEnd; }

    // The delay counts down first; then the keyed update, then the life
    // window.
    void Update(float dt) override;
    // Shows the target between life start and life end (inclusive) and hides
    // it outside; nothing while the life window is off.
    void ApplyLifeWindow();

    bool IsDelayed() const { return m_delayed; }
    // Positive while the start delay runs; afterwards what was left of it
    // when it ran out (0 or less).
    float GetDelay() const { return m_delay; }
    bool IsLifeWindowOn() const { return m_lifeWindow; }
    float GetLifeStart() const { return m_lifeStart; }
    float GetLifeEnd() const { return m_lifeEnd; }

protected:
    bool m_delayed = false;
    bool m_lifeWindow = false;
    float m_delay = 0.0f;
    float m_lifeStart = 0.0f;
    float m_lifeEnd = 0.0f;
};

}  // namespace Tessarin
