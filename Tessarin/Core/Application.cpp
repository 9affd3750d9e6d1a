/*
 * Runs the game's application object. It owns the run loop, whose frames call Frame and whose
 * input events it routes. It keeps the display mode, the cursor, the hovered element and the focus
 * state in step with the engine and Windows. Construction opens the script host, and the
 * destructor tears things down in a fixed order: entities, scripts, render context, preloading,
 * held references, then children. Mouse events go up the responder chain from the hovered element,
 * except while TrackMouse captures the mouse; then only its move and release callbacks hear them.
 */
#include "Tessarin/Core/Application.h"

#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Core/RenderContext.h"
#include "Tessarin/Entities/Entity.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Resources/Localization.h"
#include "Tessarin/Resources/ResourcePreloadManager.h"
#include "Tessarin/Scene/MovieEntity.h"
#include "Tessarin/Script/ScriptHost.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnAnimation.h"
#include "platform/common/paths.h"

#include <shellapi.h>

#include <fstream>
#include <vector>

namespace Tessarin {

namespace {

// The stock system arrow, used wherever no custom handle applies.
HCURSOR Arrow()
{
    return LoadCursorA(nullptr, IDC_ARROW);
}

}  // namespace

CApplication::CApplication()
    : m_fullScreenForced(false),
      m_messageGuard(false),
      m_drawCustomCursor(true),
      m_mouseTracking(false),
      m_trackMouseOutside(true),
      m_desktopWidth(0),
      m_desktopHeight(0),
      m_runLoop(new CRunLoop),
      m_cursorMode(CURSOR_ARROW),
      m_preloadStarted(false)
{
    // The loop calls back into this object for its frames and input events.
    m_runLoop->SetDelegate(this);
    m_settingsFile = "app.ini";
    // The scripts live as long as the application: open now (a new state
    // when an earlier application closed its own), closed by the destructor.
    ScriptHost::Open();
    // Outside-window tracking starts from the inside state, with the arrow as the mode to restore.
    s_outsideWindow = false;
    s_savedCursorMode = CURSOR_ARROW;
}

CApplication::~CApplication()
{
    // The entities go first, while the game's scripts still run: their
    // destructors call script functions ("ScreenDidFinish", a screen's
    // "OnDestroy") that must find the game's own state. The manager itself
    // stays, empty, for the engine's teardown.
    if (m_entityManager)
        m_entityManager->DeleteEntities();
    // Then the scripts: objects they own may reach the engine, its managers
    // and this application when they are deleted, so they are closed while
    // all of that still exists. Script calls from here on are reported and
    // not run.
    ScriptHost::Close();

    // The render context goes after the scripts close; preloading is stopped only when Initiate
    // got far enough to start it.
    CRenderContext::DestroyInstance();
    if (m_preloadStarted)
        CResourcePreloadManager::GetInstance()->Stop();

    m_objectFactory.reset();
    m_releaseCallback.Release();
    m_moveCallback.Release();
    m_hoveredElement.Release();
    m_cursor.reset();
    if (m_runLoop)
        m_runLoop->SetDelegate(nullptr);
    m_runLoop.Release();

    ReleaseChildren();
}

CApplication* CApplication::GetInstance()
{
    // Null when there is no engine instance or it is not an application.
    return dynamic_cast<CApplication*>(CEngine::GetInstance());
}

// ---------------------------------------------------------------- start-up and frames

bool CApplication::Initiate()
{
    // The desktop size is read first because CheckForcedFullScreen compares the game size against
    // it.
    m_desktopWidth = GetSystemMetrics(SM_CXSCREEN);
    m_desktopHeight = GetSystemMetrics(SM_CYSCREEN);
    if (!Init())
        return false;
    CRenderContext::CreateInstance();
    CheckForcedFullScreen();
    m_tarn->System_SetStateInt(TARN_FPS, TARNFPS_UNLIMITED);
    // These handlers find the application through GetInstance, as their bodies show.
    m_tarn->System_SetStateFunc(TARN_MODECHANGEDFUNC, &CApplication::OnTarnModeChanged);
    m_tarn->System_SetStateFunc(TARN_MODECHANGINGFUNC, &CApplication::OnTarnModeChanging);
    CResourcePreloadManager::GetInstance();
    // Tells the destructor that the preload manager needs stopping.
    m_preloadStarted = true;
    return true;
}

void CApplication::Run()
{
    // A fixed seed, so random sequences repeat from run to run.
    m_tarn->Random_Seed(0);
    m_runLoop->Run();
}

void CApplication::OnRunLoopFrame(CRunLoop* loop, float)
{
    Frame();
    // m_quit is checked after the frame, so a quit requested during it ends the loop before the
    // next frame.
    if (m_quit && loop)
        loop->RequestStop();
}

bool CApplication::Update(float dt)
{
    // Children are walked over a copy so an update may add or remove children; paused ones are
    // skipped.
    for (const CPointer<CElement>& child : CopyChildren())
        if (!child->IsPaused())
            child->Update(dt);

    if (m_cursor && m_cursor->animation && m_cursor->animation->IsPlaying())
        m_cursor->animation->Update(dt);

    if (m_trackMouseOutside)
        TrackOutsideWindow();

    // The program's own key: it switches whoever has the keyboard.
    if (m_tarn->Input_RawKeyState(VK_MENU) && m_tarn->Input_RawKeyDown(VK_RETURN))
        m_tarn->System_SwitchDisplayMode();
    return false;
}

bool CApplication::Render()
{
    // The frame number stays 0 when there is no render context.
    int frame = 0;
    if (CRenderContext* context = CRenderContext::GetInstance()) {
        context->NextFrame();
        frame = context->GetFrame();
    }
    // Sorting comes before the copy is taken, so children render in sorted order.
    SortChildren();
    for (const CPointer<CElement>& child : CopyChildren())
        if (child->IsVisible())
            child->Render(frame);

    if (m_cursor && m_drawCustomCursor && m_cursor->animation) {
        // In the arrow-icon mode the animation is drawn beside the system arrow, offset by (20,
        // 15) and scaled to 70 percent.
        if (m_cursorMode == CURSOR_CUSTOM)
            m_cursor->animation->Render(m_mouseX, m_mouseY);
        else if (m_cursorMode == CURSOR_ARROW_ICON && m_cursor->besideArrow)
            m_cursor->animation->RenderEx(m_mouseX + 20.0f, m_mouseY + 15.0f, 0.0f, 0.7f, 0.7f);
    }
    return false;
}

// ---------------------------------------------------------------- focus

void CApplication::PauseMovies(bool resume)
{
    if (!m_entityManager)
        return;
    // A copy: stopping or resuming a movie may touch the manager's lists.
    const std::vector<EbrelFramework::CEntity*> entities = m_entityManager->GetEntities();
    for (EbrelFramework::CEntity* entity : entities) {
        EbrelFramework::CMovieEntity* movie = dynamic_cast<EbrelFramework::CMovieEntity*>(entity);
        // Movies without a parent, or whose parent is paused, are left alone, so a focus change
        // never starts a movie that a paused element holds.
        if (!movie || !movie->GetParent() || movie->GetParent()->IsPaused())
            continue;
        if (resume)
            movie->Go();
        else
            movie->Stop();
    }
}

bool CApplication::FocusLost()
{
    // The custom cursor is not drawn while the window lacks focus.
    m_drawCustomCursor = false;
    PauseMovies(false);
    if (m_audioManager)
        m_audioManager->PauseMusic();
    return false;
}

bool CApplication::FocusGain()
{
    m_drawCustomCursor = true;
    // The registry display settings give the current desktop size, which may have changed while
    // the window lacked focus, before the forced-full-screen check runs again.
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    if (EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &mode)) {
        m_desktopWidth = int(mode.dmPelsWidth);
        m_desktopHeight = int(mode.dmPelsHeight);
    }
    CheckForcedFullScreen();
    if (m_audioManager)
        m_audioManager->ResumeMusic();
    PauseMovies(true);
    return false;
}

// ---------------------------------------------------------------- display modes

bool CApplication::IsFullScreen() const
{
    return !m_tarn->System_GetStateBool(TARN_WINDOWED);
}

void CApplication::CheckForcedFullScreen()
{
    // Guards against re-entry: the message box runs its own message loop, and a focus change
    // during it would call this again.
    if (m_messageGuard)
        return;
    // Full screen is forced unless the game fits strictly inside the desktop: an 800x600 game is
    // forced on an 800x600 desktop but not on a 1024x768 one.
    m_fullScreenForced = !(m_width < float(m_desktopWidth) && m_height < float(m_desktopHeight));
    if (!m_fullScreenForced || !m_tarn->System_GetStateBool(TARN_WINDOWED))
        return;
    m_messageGuard = true;
    MessageBoxA(m_tarn->System_GetStateHwnd(TARN_HWND), Localized("FORCING_FULLSCREEN").c_str(),
                Localized("WARNING").c_str(), MB_ICONEXCLAMATION);
    // Checked again because the mode may have changed while the box was open.
    if (m_tarn->System_GetStateBool(TARN_WINDOWED))
        m_tarn->System_SetStateBool(TARN_WINDOWED, false);
    m_messageGuard = false;
}

bool CApplication::ShowToggleWarning()
{
    // True allows the switch; the warning and refusal apply only to leaving a forced full screen.
    if (!IsFullScreen() || !m_fullScreenForced)
        return true;
    DisplayMessage(Localized("WARNING"), Localized("CANNOT_SWITCH_WINDOWED"));
    return false;
}

void CApplication::SetFullScreen(bool fullScreen, bool quiet)
{
    if (fullScreen == IsFullScreen())
        return;
    // Going to full screen is always passed on; leaving it is refused when forced, with a message
    // unless quiet.
    if (!fullScreen && m_fullScreenForced) {
        if (!quiet)
            DisplayMessage(Localized("WARNING"), Localized("CANNOT_SWITCH_WINDOWED"));
        return;
    }
    m_tarn->System_SetStateBool(TARN_WINDOWED, !fullScreen);
}

bool CApplication::OnTarnModeChanging()
{
    CApplication* app = GetInstance();
    // Without an application the change is allowed.
    return app ? app->ShowToggleWarning() : true;
}

bool CApplication::OnTarnModeChanged()
{
    if (CApplication* app = GetInstance())
        app->FullScreenChanged();
    return false;
}

void CApplication::DisplayMessage(const std::string& caption, const std::string& text)
{
    MessageBoxA(m_tarn->System_GetStateHwnd(TARN_HWND), text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
}

void CApplication::Minimize()
{
    ShowWindow(m_tarn->System_GetStateHwnd(TARN_HWND), SW_MINIMIZE);
}

bool CApplication::GetDontSuspend() const
{
    return m_tarn->System_GetStateBool(TARN_DONTSUSPEND);
}

void CApplication::SetDontSuspend(bool dontSuspend)
{
    m_tarn->System_SetStateBool(TARN_DONTSUSPEND, dontSuspend);
}

// ---------------------------------------------------------------- cursor

void CApplication::NudgeCursor()
{
    // Moving the cursor to where it is makes the system show the new one now.
    POINT p;
    if (GetCursorPos(&p))
        SetCursorPos(p.x, p.y);
}

void CApplication::SetSystemCursor(HCURSOR cursor)
{
    m_tarn->Input_SetCursor(cursor);
}

void CApplication::SetCursorMode(ECursorDisplayMode mode)
{
    if (mode == m_cursorMode)
        return;
    // The mode is stored before the switch; NudgeCursor then makes the system show the new cursor
    // at once.
    m_cursorMode = mode;
    switch (mode) {
    case CURSOR_HIDDEN:
        m_tarn->System_SetStateBool(TARN_HIDEMOUSE, true);
        SetSystemCursor(nullptr);
        break;
    case CURSOR_CUSTOM:
        m_tarn->System_SetStateBool(TARN_HIDEMOUSE, true);
        break;
    case CURSOR_ARROW:
    case CURSOR_ARROW_ICON:
        m_tarn->System_SetStateBool(TARN_HIDEMOUSE, false);
        SetSystemCursor(Arrow());
        break;
    case CURSOR_WINDOWS:
        m_tarn->System_SetStateBool(TARN_HIDEMOUSE, false);
        // The Windows mode uses the custom cursor's handle when there is one, otherwise the arrow.
        SetSystemCursor(m_cursor && m_cursor->handle ? m_cursor->handle : Arrow());
        break;
    default:
        break;
    }
    NudgeCursor();
}

void CApplication::SetCursor(const boost::shared_ptr<CCursor>& cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    // Only in the Windows mode does the system show the new handle; in every other mode the arrow
    // is set.
    if (cursor && cursor->handle && m_cursorMode == CURSOR_WINDOWS)
        SetSystemCursor(cursor->handle);
    else
        SetSystemCursor(Arrow());
    NudgeCursor();
}

void CApplication::TrackOutsideWindow()
{
    if (m_tarn->Input_IsMouseOver()) {
        // Coming back over the window restores the mode saved on leaving it.
        if (s_outsideWindow) {
            s_outsideWindow = false;
            SetCursorMode(ECursorDisplayMode(s_savedCursorMode));
        }
        return;
    }
    if (!s_outsideWindow) {
        s_outsideWindow = true;
        // The mode is changed here directly, not through SetCursorMode. m_cursorMode then reads
        // hidden, so restoring any other saved mode counts as a change, while a saved hidden mode
        // restores as a no-op.
        s_savedCursorMode = m_cursorMode;
        if (s_savedCursorMode != CURSOR_HIDDEN) {
            m_cursorMode = CURSOR_HIDDEN;
            m_tarn->System_SetStateBool(TARN_HIDEMOUSE, true);
            SetSystemCursor(nullptr);
            NudgeCursor();
        }
    }
    // Over the title bar and the borders the system arrow shows, while the
    // mode stays what it is.
    POINT p;
    if (!GetCursorPos(&p))
        return;
    const LRESULT hit = SendMessageA(m_tarn->System_GetStateHwnd(TARN_HWND), WM_NCHITTEST, 0,
                                     MAKELPARAM(p.x, p.y));
    // A hit other than HTCLIENT means the title bar, a border or another non-client part of the
    // window.
    if (hit != HTCLIENT && m_cursorMode != CURSOR_ARROW) {
        m_tarn->System_SetStateBool(TARN_HIDEMOUSE, false);
        SetSystemCursor(Arrow());
        NudgeCursor();
    }
}

std::string CApplication::Localized(const std::string& key)
{
    return CLocalization::GetInstance()->GetString(key);
}

// ---------------------------------------------------------------- links

void CApplication::OpenUrlFromFile(const std::string& path)
{
    std::ifstream file(platform::ResolvePath(path));
    if (!file)
        return;
    std::string line;
    std::getline(file, line);
    file.close();
    // The file is text: a line ending in a carriage return and a line feed
    // ends before both.
    if (!line.empty() && line[line.size() - 1] == '\r')
        line.erase(line.size() - 1);
    // ShellExecuteA opens the first line with whatever handler the system has registered for it.
    ShellExecuteA(nullptr, "open", line.c_str(), nullptr, nullptr, SW_SHOW);
}

// ---------------------------------------------------------------- input events

Point CApplication::MousePosition()
{
    const tarnVector p = GetMousePosition();
    return Point{p.x, p.y};
}

void CApplication::Dispatch(bool (CResponder::*slot)(CInputEvent*), CInputEvent* event)
{
    // The hovered element is held for the walk: a handler may let it go.
    CPointer<CElement> hovered = m_hoveredElement;
    // Without a hovered element the walk starts at the application. It ends at the first responder
    // whose handler returns true, or when the chain runs out.
    CResponder* responder = hovered ? static_cast<CResponder*>(hovered.Get()) : static_cast<CResponder*>(this);
    while (responder) {
        if ((responder->*slot)(event))
            return;
        responder = responder->GetNextResponder();
    }
}

void CApplication::HandleInputEvent(CRunLoop*, CInputEvent* event)
{
    if (!event)
        return;
    // While tracking, every event goes to the tracking callbacks and none to the responders.
    if (m_mouseTracking) {
        TrackingEvent(event);
        return;
    }
    switch (event->kind) {
    case CInputEvent::LEFT_BUTTON_DOWN:
        Dispatch(&CResponder::OnLeftButtonDown, event);
        break;
    case CInputEvent::LEFT_BUTTON_UP:
        Dispatch(&CResponder::OnLeftButtonUp, event);
        break;
    case CInputEvent::RIGHT_BUTTON_DOWN:
        Dispatch(&CResponder::OnRightButtonDown, event);
        break;
    case CInputEvent::RIGHT_BUTTON_UP:
        Dispatch(&CResponder::OnRightButtonUp, event);
        break;
    case CInputEvent::WHEEL:
        Dispatch(&CResponder::OnWheel, event);
        break;
    case CInputEvent::MOUSE_MOVE: {
        const Point mouse = MousePosition();
        CPointer<CElement> found = HitTestTree(*this, mouse.x, mouse.y);
        // The old element hears leave before the new one hears enter. The copy in old keeps it
        // alive through its leave handler even after m_hoveredElement changes.
        if (found.Get() != m_hoveredElement.Get()) {
            CPointer<CElement> old = m_hoveredElement;
            if (old)
                old->OnMouseLeave(event);
            m_hoveredElement = found;
            if (found)
                found->OnMouseEnter(event);
        }
        break;
    }
    default:
        break;
    }
}

void CApplication::TrackMouse(const PointCallback& onMove, const PointCallback& onRelease)
{
    // A TrackMouse call during tracking is ignored, and the first callbacks stay.
    if (m_mouseTracking)
        return;
    m_mouseTracking = true;
    m_moveCallback = onMove;
    m_releaseCallback = onRelease;
    // The move callback runs once straight away with the current position.
    if (PointCallback move = m_moveCallback)
        move->Invoke(MousePosition());
}

void CApplication::TrackingEvent(CInputEvent* event)
{
    // Tracking ends as soon as any event finds the left button up, not only on a button-up event.
    if (!m_tarn->Input_GetKeyState(TARNK_LBUTTON)) {
        EndTracking();
        return;
    }
    if (event->kind == CInputEvent::LEFT_BUTTON_UP) {
        EndTracking();
    } else if (event->kind == CInputEvent::MOUSE_MOVE) {
        if (PointCallback move = m_moveCallback)
            move->Invoke(MousePosition());
    }
}

void CApplication::EndTracking()
{
    // Held for the call, which may let the application's reference go.
    if (PointCallback release = m_releaseCallback)
        release->Invoke(MousePosition());
    // Cleared only after the release callback, so a TrackMouse call made from inside it is
    // ignored, and its callbacks are then dropped.
    m_mouseTracking = false;
    m_moveCallback.Release();
    m_releaseCallback.Release();
}

}  // namespace Tessarin
