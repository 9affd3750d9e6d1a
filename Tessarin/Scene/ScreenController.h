// Decides which screen is current: keeps the current screen and a history of
// the screens that were made current, moves them on and off the entity
// manager's screen stack, is the delegate of every screen it makes current,
// hands each finished screen to the script function "ScreenDidFinish", and
// falls back to the last screen of its history when the current one is
// destroyed. The game manager derives from it. It owns no screen: screens
// belong to the entity manager.
#pragma once

#include "Tessarin/Scene/ScreenEx.h"

#include <vector>

namespace Tessarin {

class CScreenController : public CScreenExDelegate {
public:
    CScreenController() = default;
    // Lets go of the screens it delegates for, so none reports to a
    // controller that is gone.
    ~CScreenController();
    CScreenController(const CScreenController&) = delete;
    CScreenController& operator=(const CScreenController&) = delete;

    CScreenEx* GetCurrentScreen() const { return m_current; }
    // The old current screen leaves the screen stack; the new one (null:
    // none) is appended to the history unless it is its last entry, gets
    // this controller as its delegate and goes on top of the stack.
    void SetCurrentScreen(CScreenEx* screen);

    // Calls the script function "ScreenDidFinish", when defined, with the
    // screen; script errors are swallowed.
    void ScreenDidFinish(CScreenEx* screen) override;
    // Forgets the screen; when it was current, the last screen of the
    // history becomes current.
    void ScreenDidDestroy(CScreenEx* screen) override;
    // Clears the delegate of every screen in the history, then forgets the
    // history and the current screen (the screen stack is left alone).
    virtual void ReleaseScreens();

    const std::vector<CScreenEx*>& GetHistory() const { return m_history; }

private:
    std::vector<CScreenEx*> m_history;
    CScreenEx* m_current = nullptr;
};

}  // namespace Tessarin
