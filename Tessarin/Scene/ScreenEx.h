// The screen that scripts build: it hands itself to the entity manager when
// it is constructed, runs its own timer each frame, reports once that it has
// finished and, when it goes away, that it is destroyed, to its delegate (the
// screen controller), forwards the mouse entering and leaving its buttons to
// the scripts, and makes animated entities for the scripts.
#pragma once

#include "Tessarin/Core/Timer/Timer.h"
#include "Tessarin/GUI/ButtonListener.h"
#include "Tessarin/GUI/ListboxListener.h"
#include "Tessarin/Scene/ScreenEntity.h"

#include <memory>
#include <string>
#include <vector>

namespace Tessarin {

class CAnimation;
class CAnimExEntity;
class CScreenEx;

// Told when a screen finishes and when it is destroyed; after
// ScreenDidDestroy it must not keep the screen's pointer.
class CScreenExDelegate {
public:
    virtual void ScreenDidStart(CScreenEx* screen);
    virtual void ScreenDidFinish(CScreenEx* screen) = 0;
    virtual void ScreenDidDestroy(CScreenEx* screen) = 0;

protected:
    ~CScreenExDelegate() = default;
};

class CScreenEx : public CScreenEntity,
                  public EbrelFramework::CButtonListener,
                  public EbrelFramework::CListboxListener {
public:
    explicit CScreenEx(const std::string& name);
    // Reports the finish (when not yet reported) and the destruction. Script
    // values of the screen die here; the one that the finish report hands to
    // scripts knows it as the screen that is left and lives for that report.
    ~CScreenEx() override;

    // The fade step, then the screen's timer unless it is paused.
    void Update(float dt) override;
    // OnShow, then ScreenShow.
    void Show() override;
    // Fades out to destruction and reports the finish at once.
    void ScreenDestroy() override;
    // Call the scripts' "ScreenButtonMouseEnter" and "ScreenButtonMouseLeave"
    // with the button's name.
    void ButtonMouseEnter(const std::string& button) override;
    void ButtonMouseLeave(const std::string& button) override;

    // Hooks: first in Show, and once in the finish.
    virtual void OnShow();
    virtual void OnFinish();

    Timer& GetTimer() { return m_timer; }
    // Once only: OnFinish, then the delegate's ScreenDidFinish.
    void Finish();
    bool IsFinished() const { return m_finished; }
    CScreenExDelegate* GetDelegate() const { return m_delegate; }
    void SetDelegate(CScreenExDelegate* delegate) { m_delegate = delegate; }

    // Hands the entity to the entity manager and attaches it to the screen.
    void AttachElement(EbrelFramework::CEntity* entity);
    // A new animated entity attached to the screen, showing a still
    // animation over the whole texture of that file; the animation lives
    // while the screen or the entity does.
    CAnimExEntity* CreateAnimation(const std::string& texture);
    // A new animated entity attached to the screen, showing its own copy of
    // the resource-script animation of that name.
    CAnimExEntity* CreateAnimationByRef(const std::string& name);

    // The animations CreateAnimation made, in order.
    const std::vector<std::shared_ptr<CAnimation>>& GetAnimations() const { return m_animations; }

private:
    bool m_finished = false;
    Timer m_timer;
    std::vector<std::shared_ptr<CAnimation>> m_animations;
    CScreenExDelegate* m_delegate = nullptr;
};

// A new screen with the empty name (script function "CreateScreen").
CScreenEx* CreateScreen();

}  // namespace Tessarin
