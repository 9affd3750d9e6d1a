// The application object: the engine object plus what a running program needs
// around it. It runs the frames through its run loop, is the root of the
// element tree, shows the custom mouse cursor in its modes, forces full screen
// on desktops too small for a window, reacts to losing and regaining the
// focus, shows messages, minimises, opens web addresses read from link files
// and keeps the game-object factory. The game derives its application class
// from it and constructs the single instance in its entry function, which
// calls Initiate and, when that succeeds, Run.
#pragma once

#include "Tessarin/Core/Cursor.h"
#include "Tessarin/Core/Element.h"
#include "Tessarin/Core/Engine.h"
#include "Tessarin/Core/FactoryBase.h"
#include "Tessarin/Core/InputEvent.h"
#include "Tessarin/Core/InvocationArg.h"
#include "Tessarin/Core/Responder.h"
#include "Tessarin/Core/RunLoop.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace Tessarin {

class CApplication : public EbrelFramework::CEngine,
                     public CTreeRoot<CElement>,
                     public CRunLoopDelegate,
                     public CResponder {
public:
    typedef CPointer<CInvocationArg<Point>> PointCallback;

    // Opens the scripts (Tessarin/Script/ScriptHost.h).
    CApplication();
    // Deletes the remaining entities while the scripts still run, then
    // closes the scripts, so that objects they own are gone while everything
    // they may reach still exists; then deletes the render context, stops the
    // preload manager, releases its members and the element tree, and runs
    // the engine's teardown.
    ~CApplication() override;

    // The process's engine object when it is an application, else null.
    static CApplication* GetInstance();

    // Engine operations.
    bool Update(float dt) override;
    bool Render() override;
    bool FocusLost() override;
    bool FocusGain() override;

    // Start-up: the engine's, the render context, the forced-full-screen
    // check, no frame-rate limit, the display-mode callbacks and the preload
    // manager. False when the engine did not start.
    virtual bool Initiate();
    virtual void Reserved() {}
    // A message box over the engine window; returns when it is closed.
    virtual void DisplayMessage(const std::string& caption, const std::string& text);
    // Called after the display mode was switched through the engine.
    virtual void FullScreenChanged() {}

    // Seeds the random generator and runs the run loop until it stops.
    void Run();

    // Run-loop delegate: one frame, and input events.
    void OnRunLoopFrame(CRunLoop* loop, float dt) override;
    void HandleInputEvent(CRunLoop* loop, CInputEvent* event) override;
    // Starts following the mouse while the left button is held: the move
    // callback hears every position (at once, then on each move), the
    // release callback the position where it ended.
    void TrackMouse(const PointCallback& onMove, const PointCallback& onRelease);
    bool IsTrackingMouse() const { return m_mouseTracking; }
    CElement* GetHoveredElement() const { return m_hoveredElement.Get(); }

    bool IsFullScreen() const;
    // Switches through the engine's state, without the display-mode
    // callbacks. Windowed is refused while full screen is forced, with a
    // message unless quiet.
    void SetFullScreen(bool fullScreen, bool quiet);
    bool IsFullScreenForced() const { return m_fullScreenForced; }
    // Full screen is forced unless the desktop is larger than the game area
    // both ways; a windowed game is told and switched.
    void CheckForcedFullScreen();
    // Asked before the engine switches the display mode: false refuses.
    bool ShowToggleWarning();

    // The engine cursor sprite's name stays reachable beside the custom
    // cursor.
    using CEngine::SetCursor;
    CCursor* GetCursor() const { return m_cursor.get(); }
    void SetCursor(const boost::shared_ptr<CCursor>& cursor);
    ECursorDisplayMode GetCursorMode() const { return m_cursorMode; }
    void SetCursorMode(ECursorDisplayMode mode);
    void SetTrackMouseNotOverWindow(bool track) { m_trackMouseOutside = track; }
    void SetDrawCustomCursor(bool draw) { m_drawCustomCursor = draw; }
    bool GetDontSuspend() const;
    void SetDontSuspend(bool dontSuspend);

    void Minimize();
    // Opens the web address on the first line of a text file with the
    // system's browser; nothing when the file cannot be read.
    void OpenUrlFromFile(const std::string& path);

    boost::shared_ptr<CFactoryBase> GetObjectFactory() const { return m_objectFactory; }
    void SetObjectFactory(const boost::shared_ptr<CFactoryBase>& factory) { m_objectFactory = factory; }

    int GetDesktopWidth() const { return m_desktopWidth; }
    int GetDesktopHeight() const { return m_desktopHeight; }
    CRunLoop* GetRunLoop() const { return m_runLoop.Get(); }

    // Display-mode callbacks of the engine interface.
    static bool OnTarnModeChanging();
    static bool OnTarnModeChanged();

protected:
    // The localised text of a key.
    static std::string Localized(const std::string& key);

    bool m_fullScreenForced;
    bool m_messageGuard;        // the forced-full-screen warning is open
    bool m_drawCustomCursor;
    bool m_mouseTracking;
    bool m_trackMouseOutside;
    int m_desktopWidth;
    int m_desktopHeight;
    CPointer<CRunLoop> m_runLoop;
    boost::shared_ptr<CCursor> m_cursor;
    ECursorDisplayMode m_cursorMode;
    CPointer<CElement> m_hoveredElement;
    PointCallback m_moveCallback;
    PointCallback m_releaseCallback;
    boost::shared_ptr<CFactoryBase> m_objectFactory;

private:
    void TrackOutsideWindow();
    void TrackingEvent(CInputEvent* event);
    void EndTracking();
    // Calls slot n of each responder from the hovered element (or this
    // application) on until one handles the event.
    void Dispatch(bool (CResponder::*slot)(CInputEvent*), CInputEvent* event);
    // Pauses (false) or resumes (true) the movie entities whose parent runs.
    void PauseMovies(bool resume);
    void SetSystemCursor(HCURSOR cursor);
    static void NudgeCursor();
    static Point MousePosition();

    bool m_preloadStarted;

    // Whether the mouse was outside the window at the last frame, and the
    // cursor mode it had before it left.
    static inline bool s_outsideWindow = false;
    static inline int s_savedCursorMode = CURSOR_ARROW;
};

}  // namespace Tessarin
