/*
 * Drives the application class through a headless platform. The tests cover start-up desktop
 * checks that force full screen, Alt+Enter and focus changes, drawing of the root's children and
 * the custom cursor, input routing to hovered elements and mouse tracking, link files, the order
 * of teardown for scripts and entities, and the developer console. TestApp counts its updates and
 * renders and sets its quit flag after a chosen number of frames, so RunFrames runs the real loop
 * for a known count. Each test makes its application through Start; teardown destroys it and
 * reopens the script host that the application closes. The console tests reopen the script state
 * with the console bindings and script handlers before starting the application.
 */
#include "Tessarin/Core/Application.h"

#include "StartupFixture.h"
#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Core/RenderContext.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Resources/Localization.h"
#include "Tessarin/Resources/ResourceManager.h"
#include "Tessarin/Scene/MovieEntity.h"
#include "Tessarin/Script/Console.h"
#include "Tessarin/Script/ScriptHost.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnAnimation.h"
#include "engine2d/tarnFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

using Tessarin::CApplication;
using Tessarin::CCursor;
using Tessarin::CElement;
using Tessarin::CInputEvent;
using Tessarin::CPointer;
using Tessarin::Point;
using startup::WriteFile;

namespace {

// Records what the base application calls on it: messages as "caption|text", full-screen changes,
// updates, renders and its own left-button-down.
class TestApp : public CApplication {
public:
    explicit TestApp(const std::string& saveFolder)
    {
        m_title = "Veilmark";
        m_width = 1024.0f;
        m_height = 768.0f;
        m_saveFolder = saveFolder;
    }
    void DisplayMessage(const std::string& caption, const std::string& text) override
    {
        messages.push_back(caption + "|" + text);
    }
    void FullScreenChanged() override { ++modeChanges; }
    // The quit flag is set only after the base update, so the frame that reaches quitAt is still
    // updated and drawn.
    bool Update(float dt) override
    {
        ++updates;
        CApplication::Update(dt);
        if (updates == quitAt)
            m_quit = true;
        return false;
    }
    bool Render() override
    {
        ++renders;
        return CApplication::Render();
    }
    bool OnLeftButtonDown(CInputEvent*) override
    {
        // Reached when no element is hovered, which makes "app down" the mark of an event that
        // fell through to the application.
        journal.push_back("app down");
        return false;
    }

    // Runs the run loop for n more frames.
    void RunFrames(int n)
    {
        // The previous run left m_quit set; quitAt counts from the updates already done, so two
        // calls of RunFrames(1) run two frames in all.
        m_quit = false;
        quitAt = updates + n;
        Run();
    }
    TARN_Impl* Tarn() const { return m_tarn; }

    std::vector<std::string> messages;
    std::vector<std::string> journal;
    int modeChanges = 0;
    int updates = 0;
    int renders = 0;
    int quitAt = 0;
};

class AppTest : public startup::StartupTest {
protected:
    void TearDown() override
    {
        app.reset();
        // The application closed the scripts; the next test starts with open
        // ones, as the next program would.
        ScriptHost::Open();
        startup::StartupTest::TearDown();
    }
    // EXPECT instead of ASSERT lets a failed Initiate still return the application, so the test's
    // own checks run and report.
    TestApp& Start()
    {
        // No table of the game's own: the built-in texts of the keys the
        // application needs.
        Tessarin::CLocalization::GetInstance()->Load("no-such-table.csv");
        app.reset(new TestApp(SaveFolder()));
        EXPECT_TRUE(app->Initiate());
        return *app;
    }
    // A fresh desktop (and message-box and launch records); time still moves.
    static void ResetDesktop()
    {
        platform::headless::Reset();
        platform::SetManualClockAutoStep(1);
    }
    // Dispatches every queued window message, so a button press posted to the headless desktop is
    // known as held before the application asks.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    void AltEnter()
    {
        // Both keys are held for one frame and released during the next, as a single key press.
        platform::headless::KeyDown("Left Alt");
        platform::headless::KeyDown("Return");
        app->RunFrames(1);
        platform::headless::KeyUp("Return");
        platform::headless::KeyUp("Left Alt");
        app->RunFrames(1);
    }
    // Reads a pixel of the application's back buffer.
    uint32_t Pixel(int x, int y) { return startup::Pixel(app->Tarn(), x, y); }

    std::unique_ptr<TestApp> app;
};

// Records the responder calls it gets; handles left-button-down when asked.
class Probe : public CElement {
public:
    Probe(const std::string& name, std::vector<std::string>* journal, float x, float y, float size,
          bool handles = false)
        : name(name), journal(journal), x(x), y(y), size(size), handles(handles)
    {
    }
    // A half-open square from (x, y) to (x + size, y + size); with size 0 it never hits, so
    // handler and after are reached only as next responders.
    bool HitTest(float px, float py) override { return px >= x && py >= y && px < x + size && py < y + size; }
    bool OnMouseEnter(CInputEvent*) override { return Note("enter"); }
    bool OnMouseLeave(CInputEvent*) override { return Note("leave"); }
    // The call is noted first; the return stops the responder chain only for a probe built with
    // handles = true.
    bool OnLeftButtonDown(CInputEvent*) override { return Note("down") || handles; }
    bool Note(const char* what)
    {
        journal->push_back(name + " " + what);
        return false;
    }
    std::string name;
    std::vector<std::string>* journal;
    float x, y, size;
    bool handles;
};

// Notes that it was drawn.
class DrawProbe : public CElement {
public:
    DrawProbe(const std::string& name, std::vector<std::string>* journal) : name(name), journal(journal) {}
    void Render(int) override { journal->push_back(name); }
    std::string name;
    std::vector<std::string>* journal;
};

const char kForcing[] =
    "Your screen resolution is not supported for windowed game mode.\nGame will be automatically switched to full screen.";

// Notes the callback's name and the point, truncated to whole numbers.
class PointRecorder : public Tessarin::CInvocationArg<Point> {
public:
    PointRecorder(const std::string& name, std::vector<std::string>* journal) : name(name), journal(journal) {}
    void Invoke(Point p) override
    {
        journal->push_back(name + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
    std::string name;
    std::vector<std::string>* journal;
};

// What a collected script object finds of the engine.
int g_collected = 0;
bool g_engineWhole = false;
// Runs as a __gc handler; it records whether the engine, its entity and audio managers and the
// render context still exist at the moment of collection.
int CollectProbe(lua_State*)
{
    ++g_collected;
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    g_engineWhole = engine && engine->GetEntityManager() && engine->GetAudioManager() &&
                    Tessarin::CRenderContext::GetInstance();
    return 0;
}

// What the script function called by a deleted entity saw.
int g_scriptSawGone = 0;
int NoteGone(lua_State* L)
{
    // Keeps the first script argument so the test can see what the script passed.
    g_scriptSawGone = int(lua_tointeger(L, 1));
    return 0;
}

// Calls a script function from its destructor, as screens do.
class CallsScriptWhenDeleted : public EbrelFramework::CEntity {
public:
    // Calls the script function during deletion, so the script state must still be open when
    // entities are destroyed.
    ~CallsScriptWhenDeleted() override { ScriptHost::GetInstance()->CallFunction("OnEntityGone"); }
};

class MovieProbe : public EbrelFramework::CMovieEntity {
public:
    // Starts as playing so focus loss has a movie to pause; Stop and Go are counted and still
    // passed to the base class.
    MovieProbe() { m_moviePlaying = true; }
    void Stop() override
    {
        ++stops;
        CMovieEntity::Stop();
    }
    void Go() override
    {
        ++goes;
        CMovieEntity::Go();
    }
    int stops = 0;
    int goes = 0;
};

}  // namespace

// The game is 1024 x 768: full screen is forced unless the desktop is wider and also taller, so
// 1280 x 768 is forced while 1280 x 800 is not.
TEST_F(AppTest, FullScreenIsForcedUnlessTheDesktopIsLargerBothWays) {
    struct Case {
        int width, height;
        bool forced;
    };
    // 1024 x 768 game: an equal side forces it, and so does a desktop that is
    // taller but not wider.
    const Case cases[] = {{800, 600, true},   {1024, 768, true},   {1280, 768, true},  {1024, 1024, true},
                          {1000, 1280, true}, {1280, 800, false}, {1280, 1024, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ResetDesktop();
        platform::headless::SetDesktopSize(c.width, c.height);
        Start();
        EXPECT_EQ(c.forced, app->IsFullScreenForced());
        // The stored settings ask for a window: a forced start says so once
        // and switches to full screen.
        EXPECT_EQ(c.forced, app->IsFullScreen());
        const auto& boxes = platform::headless::MessageBoxes();
        ASSERT_EQ(c.forced ? 1u : 0u, boxes.size());
        if (c.forced) {
            EXPECT_EQ(kForcing, boxes[0].text);
            EXPECT_EQ("Warning!", boxes[0].caption);
            EXPECT_EQ(unsigned(MB_ICONEXCLAMATION), boxes[0].type);
        }
        EXPECT_EQ(0, app->Tarn()->System_GetStateInt(TARN_FPS));
        EXPECT_NE(nullptr, Tessarin::CRenderContext::GetInstance());
        // The render context instance lives only as long as the application.
        app.reset();
        EXPECT_EQ(nullptr, Tessarin::CRenderContext::GetInstance());
    }
}

// The default desktop does not force full screen; shrinking it to the game's size and regaining
// focus reads the size again, forces full screen and shows one warning box.
TEST_F(AppTest, FocusGainChecksTheDesktopAgain) {
    Start();
    ASSERT_FALSE(app->IsFullScreenForced());
    platform::headless::SetDesktopSize(1024, 768);
    app->FocusGain();
    EXPECT_EQ(1024, app->GetDesktopWidth());
    EXPECT_TRUE(app->IsFullScreenForced());
    EXPECT_TRUE(app->IsFullScreen());
    ASSERT_EQ(1u, platform::headless::MessageBoxes().size());
    EXPECT_EQ(kForcing, platform::headless::MessageBoxes()[0].text);
}

// A desktop equal to the game forces full screen, so Alt+Enter is refused through DisplayMessage
// rather than a message box, and no mode change is counted.
TEST_F(AppTest, AltEnterSwitchesUnlessWindowedIsForbidden) {
    platform::headless::SetDesktopSize(1024, 768);
    Start();
    ASSERT_TRUE(app->IsFullScreen());
    AltEnter();
    EXPECT_TRUE(app->IsFullScreen());
    EXPECT_EQ(0, app->modeChanges);
    const std::string refusal =
        "Warning!|The game cannot be switched to windowed mode\nbecause your screen resolution is not supported.";
    EXPECT_EQ(std::vector<std::string>{refusal}, app->messages);
    // With its second argument true the refused request adds no message; with false it adds the
    // same refusal again.
    app->SetFullScreen(false, true);
    EXPECT_EQ(1u, app->messages.size());
    app->SetFullScreen(false, false);
    EXPECT_EQ(2u, app->messages.size());
    EXPECT_TRUE(app->IsFullScreen());

    app.reset();
    ResetDesktop();
    // On the default desktop the start is windowed, and each Alt+Enter switches the mode and calls
    // FullScreenChanged once.
    Start();
    ASSERT_FALSE(app->IsFullScreen());
    AltEnter();
    EXPECT_TRUE(app->IsFullScreen());
    EXPECT_EQ(1, app->modeChanges);
    AltEnter();
    EXPECT_FALSE(app->IsFullScreen());
    EXPECT_EQ(2, app->modeChanges);
    // Switching through the state tells nobody.
    app->SetFullScreen(true, false);
    EXPECT_TRUE(app->IsFullScreen());
    EXPECT_EQ(2, app->modeChanges);
    EXPECT_TRUE(app->messages.empty());
}

// The root's children are drawn in z-order: a child given a lower z-order
// after the last sort is drawn before the others at the next drawing.
TEST_F(AppTest, TheRootsChildrenAreSortedByZOrderBeforeTheyAreDrawn) {
    Start();
    std::vector<std::string> drawn;
    CPointer<DrawProbe> first(new DrawProbe("first", &drawn));
    CPointer<DrawProbe> second(new DrawProbe("second", &drawn));
    app->AddChild(first.Get());
    app->AddChild(second.Get());
    app->Render();
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), drawn);

    drawn.clear();
    second->SetZOrder(-1);
    app->Render();
    EXPECT_EQ((std::vector<std::string>{"second", "first"}), drawn);
}

// Two frames: both are updated and drawn, and afterwards no run loop is left running or nested.
TEST_F(AppTest, TheQuitFrameIsUpdatedAndDrawnAndTheNextStepEndsTheLoop) {
    Start();
    app->RunFrames(2);
    EXPECT_EQ(2, app->updates);
    EXPECT_EQ(2, app->renders);
    EXPECT_EQ(0u, Tessarin::CRunLoop::GetDepth());
    EXPECT_FALSE(app->GetRunLoop()->IsRunning());
}

TEST_F(AppTest, CursorModesSetTheSystemCursorAndDrawTheCustomOne) {
    Start();
    // Turned off so the modes set below stay as set while frames run; otherwise the cursor's place
    // relative to the window changes the mode, as the next test shows.
    app->SetTrackMouseNotOverWindow(false);
    TARN_Impl* tarn = app->Tarn();
    // An 8 x 8 red animation with its hot spot at the top left.
    const HTEXTURE texture = tarn->Texture_Create(8, 8);
    uint32_t* pixels = tarn->Texture_Lock(texture, false);
    for (int i = 0; i < 64; ++i)
        pixels[i] = 0xFFFF0000u;
    tarn->Texture_Unlock(texture);
    // One 8 x 8 frame with its hot spot at the top left, drawn from (100, 200) to (108, 208) at
    // the mouse, so (103, 203) lies inside it.
    tarnAnimation animation(texture, 1, 1.0f, 0, 0, 8, 8);
    boost::shared_ptr<CCursor> cursor(new CCursor);
    cursor->animation = &animation;
    cursor->handle = LoadCursorA(nullptr, IDC_CROSS);
    app->SetCursor(cursor);
    EXPECT_EQ(cursor.get(), app->GetCursor());
    tarn->Xpos = 100.0f;
    tarn->Ypos = 200.0f;

    struct Case {
        Tessarin::ECursorDisplayMode mode;
        bool besideArrow;
        bool hideMouse;
        HCURSOR system;
        uint32_t atMouse, besideIt;
    };
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // Custom hides the system cursor and draws the animation at the mouse; hidden shows neither;
    // arrow and windows show a system cursor only; arrow-icon draws the animation beside the arrow
    // when besideArrow is set. The last two cases check that switching back to arrow-icon without
    // besideArrow draws nothing.
    const Case cases[] = {
        {Tessarin::CURSOR_CUSTOM, false, true, arrow, 0xFF0000, 0},
        {Tessarin::CURSOR_HIDDEN, false, true, nullptr, 0, 0},
        {Tessarin::CURSOR_ARROW, false, false, arrow, 0, 0},
        {Tessarin::CURSOR_WINDOWS, false, false, cursor->handle, 0, 0},
        {Tessarin::CURSOR_ARROW_ICON, true, false, arrow, 0, 0xFF0000},
        {Tessarin::CURSOR_WINDOWS, false, false, cursor->handle, 0, 0},
        {Tessarin::CURSOR_ARROW_ICON, false, false, arrow, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        cursor->besideArrow = c.besideArrow;
        app->SetCursorMode(c.mode);
        EXPECT_EQ(c.mode, app->GetCursorMode());
        EXPECT_EQ(c.hideMouse, tarn->System_GetStateBool(TARN_HIDEMOUSE));
        EXPECT_EQ(c.system, tarn->hCursor);
        // A frame and a drawing after each change, so the pixels show the new mode.
        app->Frame();
        app->RenderFrame();
        EXPECT_EQ(c.atMouse, Pixel(103, 203));
        // At 70 % beside the arrow: (120, 215) to (125.6, 220.6).
        EXPECT_EQ(c.besideIt, Pixel(122, 217));
        EXPECT_EQ(0u, Pixel(127, 222));
    }

    // The current mode changes nothing; an unknown mode is kept and draws
    // nothing.
    tarn->hCursor = nullptr;
    app->SetCursorMode(Tessarin::CURSOR_ARROW_ICON);
    EXPECT_EQ(nullptr, tarn->hCursor);
    app->SetCursorMode(Tessarin::ECursorDisplayMode(7));
    EXPECT_EQ(7, int(app->GetCursorMode()));
    app->Frame();
    app->RenderFrame();
    EXPECT_EQ(0u, Pixel(103, 203));
    EXPECT_EQ(0u, Pixel(122, 217));

    // After the focus is lost the custom cursor is not drawn until it returns.
    app->SetCursorMode(Tessarin::CURSOR_CUSTOM);
    app->FocusLost();
    app->Frame();
    app->RenderFrame();
    EXPECT_EQ(0u, Pixel(103, 203));
    app->FocusGain();
    app->Frame();
    app->RenderFrame();
    EXPECT_EQ(0xFF0000u, Pixel(103, 203));

    // The application drops its cursor before the animation it points to, a local object, goes
    // away.
    app->SetCursor(boost::shared_ptr<CCursor>());
    tarn->Texture_Free(texture);
}

TEST_F(AppTest, TheCursorOutsideTheWindowIsHiddenAndOverTheFrameAnArrow) {
    Start();
    TARN_Impl* tarn = app->Tarn();
    app->SetCursorMode(Tessarin::CURSOR_CUSTOM);
    RECT window;
    ASSERT_TRUE(GetWindowRect(tarn->System_GetStateHwnd(TARN_HWND), &window));

    // Over the client area, but not over the window (another one is on top):
    // the cursor is hidden.
    platform::headless::SetDesktopCursor((window.left + window.right) / 2, (window.top + window.bottom) / 2);
    // Over the client area with bMouseOver false: the mode becomes hidden and the system cursor is
    // removed.
    tarn->bMouseOver = false;
    app->Update(0.0f);
    EXPECT_EQ(Tessarin::CURSOR_HIDDEN, app->GetCursorMode());
    EXPECT_TRUE(tarn->System_GetStateBool(TARN_HIDEMOUSE));
    EXPECT_EQ(nullptr, tarn->hCursor);

    // Over the title bar: the arrow, while the mode stays hidden.
    platform::headless::SetDesktopCursor(window.left + 40, window.top + 5);
    app->Update(0.0f);
    EXPECT_EQ(Tessarin::CURSOR_HIDDEN, app->GetCursorMode());
    EXPECT_FALSE(tarn->System_GetStateBool(TARN_HIDEMOUSE));
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), tarn->hCursor);

    // Once the mouse is back over the window the custom mode returns, so the hidden mode lasted
    // only while the mouse was away.
    tarn->bMouseOver = true;
    app->Update(0.0f);
    EXPECT_EQ(Tessarin::CURSOR_CUSTOM, app->GetCursorMode());
    EXPECT_TRUE(tarn->System_GetStateBool(TARN_HIDEMOUSE));
}

// Music and a movie under a running entity are paused on focus loss; a movie under a stopped
// entity and one attached to nothing are not touched, and focus gain resumes only what was paused.
TEST_F(AppTest, FocusLossPausesTheMusicAndRunningMoviesAndFocusGainResumesThem) {
    Start();
    AudioManager* audio = app->GetAudioManager();
    ASSERT_TRUE(audio->LoadMusic("Tune", VEILMARK_FIXTURES "/audio/tone.ogg", 1.0f));
    audio->PlayMusic("Tune", false);
    const auto music = audio->FindMusic("Tune");
    ASSERT_TRUE(music->GetStream()->isPlaying());

    EntityManager* manager = app->GetEntityManager();
    auto* running = new EbrelFramework::CEntity;
    auto* paused = new EbrelFramework::CEntity;
    auto* underRunning = new MovieProbe;
    auto* underPaused = new MovieProbe;
    auto* orphan = new MovieProbe;
    for (EbrelFramework::CEntity* e : std::vector<EbrelFramework::CEntity*>{running, paused, underRunning, underPaused, orphan})
        manager->AddEntity(e);
    underRunning->AttachTo(running);
    underPaused->AttachTo(paused);
    paused->Stop();
    app->Frame();  // admits them

    app->FocusLost();
    EXPECT_TRUE(music->IsPaused());
    EXPECT_FALSE(music->GetStream()->isPlaying());
    EXPECT_EQ(1, underRunning->stops);
    EXPECT_EQ(0, underPaused->stops);
    EXPECT_EQ(0, orphan->stops);

    app->FocusGain();
    EXPECT_FALSE(music->IsPaused());
    EXPECT_TRUE(music->GetStream()->isPlaying());
    EXPECT_EQ(1, underRunning->goes);
    EXPECT_FALSE(underRunning->IsPaused());
    EXPECT_EQ(0, underPaused->goes);
    EXPECT_EQ(0, orphan->goes);
}

TEST_F(AppTest, InputEventsReachTheHoveredElementAndItsResponders) {
    Start();
    TARN_Impl* tarn = app->Tarn();
    std::vector<std::string>& journal = app->journal;
    CPointer<Probe> element(new Probe("element", &journal, 0, 0, 50));
    Probe handler("handler", &journal, 0, 0, 0, true);
    Probe after("after", &journal, 0, 0, 0);
    element->SetNextResponder(&handler);
    handler.SetNextResponder(&after);
    app->AddChild(element.Get());

    // Builds an engine input event at the engine's current mouse position and hands it to the
    // application as the run loop would.
    auto send = [&](int type, int key) {
        tarnInputEvent source = {type, key, 0, 0, 0, tarn->Xpos, tarn->Ypos};
        CPointer<CInputEvent> event(CInputEvent::FromEngineEvent(source));
        app->HandleInputEvent(app->GetRunLoop(), event.Get());
    };
    // Trace: the move to (10, 10) enters the 50-point element; the left press reaches it and then
    // the handler, which ends the chain before "after"; the move to x = 300 leaves it, and the
    // press there has no hovered element and reaches the application.
    tarn->Xpos = tarn->Ypos = 10.0f;
    send(TARNINPUT_MOUSEMOVE, 0);
    send(TARNINPUT_MBUTTONDOWN, TARNK_LBUTTON);
    send(TARNINPUT_MBUTTONDOWN, TARNK_MBUTTON);  // no kind here: ignored
    send(TARNINPUT_MOUSEMOVE, 0);                // still over the same element
    tarn->Xpos = 300.0f;
    send(TARNINPUT_MOUSEMOVE, 0);
    send(TARNINPUT_MBUTTONDOWN, TARNK_LBUTTON);
    EXPECT_EQ((std::vector<std::string>{"element enter", "element down", "handler down", "element leave",
                                        "app down"}),
              journal);
    EXPECT_EQ(nullptr, app->GetHoveredElement());

    // Tracking: every event goes to the callbacks while the left button is
    // held, and a release or a button no longer held ends it.
    journal.clear();
    CPointer<Tessarin::CInvocationArg<Point>> move(new PointRecorder("move", &journal));
    CPointer<Tessarin::CInvocationArg<Point>> release(new PointRecorder("release", &journal));
    // The left button is held on the desktop before tracking starts, because tracking ends on any
    // event once the button is no longer held.
    platform::headless::MouseButton(1, true, 300, 10);
    Pump();
    app->TrackMouse(move, release);
    app->TrackMouse(release, release);  // ignored while tracking
    // While tracking, the press and the move are both passed to the move callback, and the release
    // ends tracking through the release callback.
    send(TARNINPUT_MBUTTONDOWN, TARNK_LBUTTON);
    tarn->Xpos = 310.0f;
    send(TARNINPUT_MOUSEMOVE, 0);
    send(TARNINPUT_MBUTTONUP, TARNK_LBUTTON);
    EXPECT_FALSE(app->IsTrackingMouse());
    app->TrackMouse(move, release);
    // The button is released on the desktop without an up event: the next move is still reported,
    // then tracking ends with a release at the same point.
    platform::headless::MouseButton(1, false, 310, 10);
    Pump();
    send(TARNINPUT_MOUSEMOVE, 0);
    EXPECT_FALSE(app->IsTrackingMouse());
    EXPECT_EQ((std::vector<std::string>{"move 300,10", "move 310,10", "release 310,10", "move 310,10",
                                        "release 310,10"}),
              journal);
    // A count of one means the application holds no references to the callback once tracking ends.
    EXPECT_EQ(1, move->GetRefCount());
}

// Only a first line that starts with an http or https address is opened; other schemes, text
// before the address and an empty first line open nothing, and so does a missing file.
TEST_F(AppTest, LinkFilesOpenTheirFirstLineAsAWebAddress) {
    Start();
    struct Case {
        const char* content;
        const char* opened;  // null: nothing is opened
    };
    const Case cases[] = {
        {"https://example.org/veilmark\r\nsecond line\r\n", "https://example.org/veilmark"},
        {"http://example.org/a", "http://example.org/a"},
        {"file:///etc/passwd\n", nullptr},
        {"--help https://example.org\n", nullptr},
        {"\nhttps://example.org/later\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        ResetDesktop();
        WriteFile(root / "link.txt", c.content);
        app->OpenUrlFromFile((root / "link.txt").string());
        const auto& launches = platform::headless::Launches();
        if (c.opened) {
            ASSERT_EQ(1u, launches.size());
            EXPECT_EQ((std::vector<std::string>{"xdg-open", c.opened}), launches[0].argv);
        } else {
            EXPECT_TRUE(launches.empty());
        }
    }
    ResetDesktop();
    app->OpenUrlFromFile((root / "missing.txt").string());
    EXPECT_TRUE(platform::headless::Launches().empty());
}

TEST_F(AppTest, ObjectsTheScriptsOwnGoWhileTheEngineIsStillWhole) {
    Start();
    lua_State* L = ScriptHost::GetInstance()->GetState();
    // A one-byte userdata whose metatable's __gc is CollectProbe, kept alive as a global so that
    // only closing the script state collects it.
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, CollectProbe);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "probe");
    g_collected = 0;
    app.reset();
    EXPECT_EQ(1, g_collected);
    EXPECT_TRUE(g_engineWhole);
}

// An entity whose destructor calls a script function: during teardown the entities go while the
// game's script state is still open, so the call sees marker = 41 and passes 42.
TEST_F(AppTest, EntitiesGoWhileTheGameScriptsRunAndTheClosedScriptsRefuseCalls) {
    Start();
    lua_State* L = ScriptHost::GetInstance()->GetState();
    lua_register(L, "NoteGone", NoteGone);
    ScriptHost::GetInstance()->RunString("marker = 41 function OnEntityGone() NoteGone(marker + 1) end");
    ASSERT_TRUE(app->GetEntityManager()->AddEntity(new CallsScriptWhenDeleted));
    app->RunFrames(1);
    g_scriptSawGone = 0;
    app.reset();
    // The destructor's call ran in the game's state, which knew "marker".
    EXPECT_EQ(42, g_scriptSawGone);

    // Closed for good: a call is reported and opens no new state.
    ScriptHost::GetInstance()->CallFunction("OnEntityGone");
    // After teardown the host stays closed: the call logs an error row and does not open a new
    // state.
    EXPECT_FALSE(ScriptHost::IsOpen());
    const std::vector<std::string> rows = LogRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ("Error: ScriptHost: the scripts are closed; the function \"OnEntityGone\" was not run.", rows.back());
}

// ---------------------------------------------------------------- the developer console

namespace {

// Closing the window asks the program to end, as the game does.
class ConsoleApp : public TestApp {
public:
    using TestApp::TestApp;
    // Closing the window sets the quit flag, which ends the run loop and any console wait.
    bool Exit() override
    {
        m_quit = true;
        return false;
    }
};

class ConsoleInAppTest : public AppTest {
protected:
    void SetUp() override
    {
        // The console tests begin from a newly opened script state with the console class
        // registered and script functions that record each command in console_seen and answer it.
        AppTest::SetUp();
        // A fresh script state with the console's class (an application
        // closes the state when it goes), and the scripts' side of the
        // console: commands are recorded and answered.
        ScriptHost::Close();
        ScriptHost::Open();
        RegisterBinding(BindingOrder::Console, &RegisterConsoleBindings);
        host = ScriptHost::GetInstance();
        host->RunString("console_seen = {}\n"
                        "function RegisterConsoleCommands() Console:RegisterCommand('say') end\n"
                        "function ProcessConsoleCommand(console, command)\n"
                        "  table.insert(console_seen, command) return 'ran ' .. command end");
    }
    // Same as Start, with ConsoleApp so that closing the window quits.
    ConsoleApp& StartConsoleApp()
    {
        Tessarin::CLocalization::GetInstance()->Load("no-such-table.csv");
        ConsoleApp* made = new ConsoleApp(SaveFolder());
        app.reset(made);
        EXPECT_TRUE(made->Initiate());
        return *made;
    }
    // Reads the script table console_seen, in order, as the commands the scripts received.
    std::vector<std::string> Seen()
    {
        std::vector<std::string> seen;
        luabind::object list = luabind::globals(host->GetState())["console_seen"];
        for (luabind::iterator it(list), end; it != end; ++it)
            seen.push_back(luabind::object_cast<std::string>(*it));
        return seen;
    }
    std::string Global(const char* name)
    {
        luabind::object value = luabind::globals(host->GetState())[name];
        return luabind::type(value) == LUA_TSTRING ? luabind::object_cast<std::string>(value) : "";
    }
    // Posts the keys of a text of lower-case letters, digits and blanks.
    static void PostKeys(const std::string& text)
    {
        // Letters become upper-case key names and a blank becomes "Space"; each character is a key
        // down, its typed text and a key up.
        for (char ch : text) {
            const std::string name = ch == ' ' ? "Space" : std::string(1, char(std::toupper(ch)));
            // As on a desktop: the key, then the text it typed.
            platform::headless::KeyDown(name.c_str());
            platform::headless::TypeText(std::string(1, ch));
            platform::headless::KeyUp(name.c_str());
        }
    }
    static void PostKey(const char* name)
    {
        platform::headless::KeyDown(name);
        platform::headless::KeyUp(name);
    }
    static tarnInputEvent CtrlKey(int key)
    {
        // A key-down with only the Ctrl flag set and every other field zero.
        tarnInputEvent event = {};
        event.type = TARNINPUT_KEYDOWN;
        event.key = key;
        event.flags = TARNINPUT_CTRL;
        return event;
    }

    ScriptHost* host = nullptr;
};

// Draws texts with "SystemFont" where it is told, as the console draws its
// output lines; the font is left as it was.
class TextProbe : public CElement {
public:
    struct Text {
        float x, y;
        std::string text;
    };
    // The console's way of drawing output lines, done by hand, so its pixels serve as the expected
    // picture.
    void Render(int) override
    {
        Tessarin::CResourceManager::FontHandle handle;
        Tessarin::CResourceManager::GetInstance()->GetFont(handle, "SystemFont", true, false);
        tarnFont* font = handle.Get();
        const float oldScale = font->GetScale();
        const uint32_t oldColor = font->dwCol;
        font->SetScale(scale);
        font->SetColor(color);
        for (const Text& t : texts)
            font->printf(t.x, t.y, TARNTEXT_LEFT, "%s", t.text.c_str());
        font->SetScale(oldScale);
        font->SetColor(oldColor);
    }
    float scale = 1.0f;
    uint32_t color = 0xFFFFFFFF;
    std::vector<Text> texts;
};

// The back buffer's colours, row after row.
std::vector<uint32_t> BackBuffer(TARN_Impl* tarn)
{
    std::vector<uint32_t> pixels;
    IDirect3DSurface8* surf = nullptr;
    tarn->pD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surf);
    if (!surf)
        return pixels;
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT lr;
    if (SUCCEEDED(surf->GetDesc(&desc)) && SUCCEEDED(surf->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
        for (UINT y = 0; y < desc.Height; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(lr.pBits) + y * lr.Pitch);
            for (UINT x = 0; x < desc.Width; ++x)
                pixels.push_back(row[x] & 0xFFFFFF);
        }
        surf->UnlockRect();
    }
    surf->Release();
    return pixels;
}

// console_after is set before and after the wait, so its value tells whether BlockExecution
// returned.
const char kWait[] = "function console_wait()\n  console_after = 'no'\n  Console:BlockExecution()\n"
                     "  console_after = 'yes'\nend";

}  // namespace

// Replacing RegisterConsoleCommands with one that fails after registering shows both effects: the
// command is kept and the error is printed on the new console.
TEST_F(ConsoleInAppTest, TheConsoleJoinsTheTreeAndWritesItsHistoryInTheSaveFolder)
{
    // A script error while the console is being made lands on that console.
    host->RunString("function RegisterConsoleCommands() Console:RegisterCommand('say') error('in registration') end");
    ConsoleApp& a = StartConsoleApp();
    Tessarin::CConsole* made = Tessarin::CConsole::GetInstance();
    EXPECT_EQ(made, Tessarin::CConsole::GetInstance());
    EXPECT_EQ("app_console", made->GetName());
    EXPECT_EQ(1000, made->GetZOrder());
    EXPECT_EQ((std::vector<std::string>{"say"}), made->GetCommands());
    ASSERT_EQ(1u, made->GetOutput().size());
    EXPECT_NE(std::string::npos, made->GetOutput().front().find("in registration"));
    // The console is the application's only child, named "app_console" with z-order 1000, and its
    // history lives in the save folder.
    ASSERT_EQ(1u, a.GetChildren().size());
    EXPECT_EQ(made, a.GetChildren().front().Get());
    EXPECT_EQ(SaveFolder() + "\\ConsoleHistory.txt", made->GetHistoryPath());

    made->ProcessCommand("say bye");
    app.reset();
    // Destroying the application writes the history: "1" and then the command, each followed by CR
    // LF.
    EXPECT_EQ("1\r\nsay bye\r\n", startup::ReadFile(SavePath("ConsoleHistory.txt")));
}

TEST_F(ConsoleInAppTest, TypedKeysReachTheShownConsoleAndThePanelIsDrawn)
{
    ConsoleApp& a = StartConsoleApp();
    Tessarin::CConsole* c = Tessarin::CConsole::GetInstance();
    EXPECT_FALSE(c->IsVisible());
    EXPECT_TRUE(c->IsPaused());
    PostKeys("say 42");
    a.RunFrames(1);
    EXPECT_EQ("", c->GetInput()) << "a paused console takes no keys";

    c->ShowConsole();
    PostKeys("say 42");
    PostKey("Return");
    PostKeys("load");
    a.RunFrames(1);
    EXPECT_EQ((std::vector<std::string>{"say 42"}), Seen());
    EXPECT_EQ("load", c->GetInput());

    // Ctrl+Down and Ctrl+Up change the height by a font line; it stops at 0.
    c->HandleKey(CtrlKey(VK_DOWN));
    const unsigned line = c->GetHeight() - 100;
    ASSERT_GT(line, 0u);
    c->SetHeight(2);
    c->HandleKey(CtrlKey(VK_UP));
    EXPECT_EQ(0u, c->GetHeight());
    c->SetHeight(100);

    // The translucent panel covers the output area and one line, the whole
    // width; the hidden console is not drawn.
    a.RunFrames(1);
    // With height 100, the panel ends one font line below 100, so the pixel just above that edge
    // is covered and the one just below is not.
    const int bottom = int(100 + line);
    EXPECT_NE(0u, Pixel(1000, 2));
    EXPECT_NE(0u, Pixel(1000, bottom - 1));
    EXPECT_EQ(0u, Pixel(1000, bottom + 1));
    c->SetVisible(false);
    a.RunFrames(1);
    EXPECT_EQ(0u, Pixel(1000, 2));
}

TEST_F(ConsoleInAppTest, BlockedScriptWaitsForTheAnswerYOrTheEnd)
{
    ConsoleApp& a = StartConsoleApp();
    Tessarin::CConsole* c = Tessarin::CConsole::GetInstance();
    host->RunString(kWait);
    // Anything but "y" is ignored, and "y" releases the script.
    PostKeys("say");
    PostKey("Return");
    PostKeys("y");
    PostKey("Return");
    const tarnCallback frame = a.Tarn()->System_GetStateFunc(TARN_FRAMEFUNC);
    host->CallFunction("console_wait");
    EXPECT_EQ("yes", Global("console_after"));
    EXPECT_FALSE(a.Tarn()->Input_RawKeyDown(VK_RETURN)) << "the answer is left for a frame to come";
    EXPECT_FALSE(c->IsBlocked());
    EXPECT_TRUE(c->IsVisible());
    // Neither the ignored line nor the answer reached the scripts or the history, and the
    // program's frame function is restored after the wait.
    EXPECT_TRUE(Seen().empty());
    EXPECT_TRUE(c->GetHistory().empty());
    EXPECT_EQ(frame, a.Tarn()->System_GetStateFunc(TARN_FRAMEFUNC));
    // A chunk run from a text is named by the text itself.
    EXPECT_EQ("Script execution blocked at " + std::string(kWait) + " line: 3. Continue?", c->GetOutput().front());

    // "y" while nothing waits is an ordinary command.
    c->ProcessCommand("y");
    EXPECT_EQ((std::vector<std::string>{"y"}), Seen());

    // Closing the window ends the wait too.
    platform::headless::Event close;
    close.type = platform::headless::Event::Close;
    platform::headless::PostEvent(close);
    host->CallFunction("console_wait");
    EXPECT_EQ("yes", Global("console_after"));
    // The close event posted before the wait ends it through ConsoleApp::Exit.
    EXPECT_TRUE(a.IsQuit());
    EXPECT_FALSE(c->IsBlocked());
    EXPECT_EQ(frame, a.Tarn()->System_GetStateFunc(TARN_FRAMEFUNC));
}

// The output lines go up from the prompt, newest first, 0.7 of a font line
// apart, from the console's position; drawing leaves the shared font's scale
// and colour as they were.
TEST_F(ConsoleInAppTest, OutputLinesAreDrawnUpwardsFromThePromptAndTheFontIsLeftAsItWas)
{
    ConsoleApp& a = StartConsoleApp();
    Tessarin::CConsole* c = Tessarin::CConsole::GetInstance();
    Tessarin::CResourceManager::FontHandle handle;
    Tessarin::CResourceManager::GetInstance()->GetFont(handle, "SystemFont", true, false);
    tarnFont* font = handle.Get();
    ASSERT_NE(nullptr, font);
    const float h = font->GetHeight();
    // Unusual scale and colour set on the shared font beforehand show whether drawing the console
    // restores them.
    font->SetScale(1.25f);
    font->SetColor(0xFF102030);

    const std::vector<std::string> lines = {"oldest", "a longer line in the middle", "newest"};
    for (const std::string& line : lines)
        c->Print(line);
    c->SetPosition(30, 40);
    c->SetHeight(150);
    c->SetVisible(true);
    a.RunFrames(1);
    EXPECT_EQ(1.25f, font->GetScale());
    EXPECT_EQ(0xFF102030u, font->dwCol);
    const std::vector<uint32_t> drawn = BackBuffer(a.Tarn());

    // The same lines where they belong, drawn over the panel of a console
    // that has printed nothing.
    c->SetVisible(false);
    // An empty console with the same place and height draws the panel alone; the text probe at
    // z-order 1 draws the lines above it.
    CPointer<Tessarin::CConsole> empty(new Tessarin::CConsole("empty"));
    empty->SetPosition(30, 40);
    empty->SetHeight(150);
    a.AddChild(empty.Get());
    CPointer<TextProbe> expected(new TextProbe);
    expected->SetZOrder(1);
    expected->scale = 0.7f;
    expected->color = 0xFF00CC00;
    // Lines start at x 40 with the console at 30; the prompt is at 40 + 150 = 190, and the i-th
    // newest line is at 190 - 0.7 · h · i.
    const float prompt = 40.0f + 150.0f;
    for (size_t i = 1; i <= lines.size(); ++i)
        expected->texts.push_back({40.0f, prompt - h * 0.7f * float(i), lines[lines.size() - i]});
    a.AddChild(expected.Get());
    a.RunFrames(1);
    const std::vector<uint32_t> reference = BackBuffer(a.Tarn());
    ASSERT_EQ(reference.size(), drawn.size());
    size_t differing = 0;
    for (size_t i = 0; i < reference.size(); ++i)
        differing += reference[i] != drawn[i];
    // No differing pixel means the console drew the same lines, in the same place, at the same
    // scale and colour.
    EXPECT_EQ(0u, differing);
    // The lines themselves are there, green.
    EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), 0x00CC00u));
}

// A script that asks to wait while a wait is on (here the completion script,
// which Tab runs during the wait) goes on at once: the one answer "y" ends
// the first wait and the program's frames come back.
TEST_F(ConsoleInAppTest, AWaitAskedForDuringAWaitGoesOnAtOnce)
{
    ConsoleApp& a = StartConsoleApp();
    Tessarin::CConsole* c = Tessarin::CConsole::GetInstance();
    host->RunString(kWait);
    // The completion script, run by Tab during the outer wait, asks for a wait itself; it must
    // return at once, setting inner_after.
    host->RunString("function GetAutocompletion() Console:BlockExecution() inner_after = 'yes' return '' end");
    PostKeys("x");
    PostKey("Tab");
    PostKeys("y");
    PostKey("Return");
    const tarnCallback frame = a.Tarn()->System_GetStateFunc(TARN_FRAMEFUNC);
    host->CallFunction("console_wait");
    EXPECT_EQ("yes", Global("inner_after"));
    EXPECT_EQ("yes", Global("console_after"));
    EXPECT_FALSE(c->IsBlocked());
    ASSERT_EQ(frame, a.Tarn()->System_GetStateFunc(TARN_FRAMEFUNC));
    // rfind with position 0 tests for a line starting with the prefix; one such line shows the
    // inner request announced no wait of its own.
    size_t waits = 0;
    for (const std::string& line : c->GetOutput())
        waits += line.rfind("Script execution blocked at ", 0) == 0;
    EXPECT_EQ(1u, waits);
    // After the wait the run loop runs and updates frames as before.
    const int updates = a.updates;
    a.RunFrames(1);
    EXPECT_EQ(updates + 1, a.updates);
}
