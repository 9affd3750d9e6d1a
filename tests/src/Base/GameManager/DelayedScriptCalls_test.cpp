// Delayed script calls on a screen's timer and on the game manager's global
// script timer: timing, pausing, clearing, an owner destroyed before the
// call is due, a call that raises, and "Timer" with no screen to take.
//
// Each test runs in a child process of its own: the calls reach the
// program's game manager, which a first use makes for the rest of the
// process, and the other tests of this program need it not made yet.
#include "src/Base/GameManager/GameManager.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Core/Timer/Timer.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Scene/ScreenEx.h"
#include "Tessarin/Script/ScriptHost.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using scenetest::RunToEnd;

std::string Calls()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    ScriptHost::GetInstance()->RunString("calls_text = table.concat(calls, ',')");
    lua_getglobal(L, "calls_text");
    const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
    lua_pop(L, 1);
    return text;
}

EntityManager& Entities()
{
    return *EbrelFramework::CEngine::GetInstance()->GetEntityManager();
}

// One frame of the entities and of the global timer as the game runs it.
void Frame(float dt)
{
    Entities().Update(dt);
    Tessarin::Timer& global = CGameManager::GetInstance()->GetGlobalTimer();
    if (!global.IsPaused())
        global.Update(dt);
}

void Frames(int count, float dt)
{
    for (int i = 0; i < count; ++i)
        Frame(dt);
}

// Runs the body in a child process and passes when it ends without a
// failed expectation.
#define IN_CHILD(body)                                                                   \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                      \
    EXPECT_EXIT(                                                                         \
        {                                                                                \
            body;                                                                        \
            std::exit(::testing::Test::HasFailure() ? 1 : 0);                            \
        },                                                                               \
        ::testing::ExitedWithCode(0), "")

const char* const kSetUp =
    "calls = {}\n"
    "function Note() table.insert(calls, 'note') end\n"
    "function Raise() table.insert(calls, 'raise') error('raised on purpose') end\n";

TEST(DelayedScriptCallsDeathTest, ScreenTimerCallsWhileTheScreenUpdatesAndNeverAfterItIsDestroyed)
{
    IN_CHILD({
        ASSERT_TRUE(RunToEnd(kSetUp));
        CGameManager* manager = CGameManager::GetInstance();
        Tessarin::CScreenEx* screen = Tessarin::CreateScreen();
        manager->SetCurrentScreen(screen);
        Frame(0.0f);

        // Delay 1.0 with frames of 0.5: the third update makes the call.
        ASSERT_TRUE(RunToEnd("Timer('Note', 1.0, nil)"));
        Frame(0.5f);
        Frame(0.5f);
        EXPECT_EQ("", Calls());
        Frame(0.5f);
        EXPECT_EQ("note", Calls());
        Frames(5, 0.5f);
        EXPECT_EQ("note", Calls()) << "one call only";

        // A paused screen holds its calls back.
        ASSERT_TRUE(RunToEnd("TimerDoString('table.insert(calls, \"text\")', 0.5, nil)"));
        screen->Stop();
        Frames(4, 0.5f);
        EXPECT_EQ("note", Calls());
        screen->Go();
        Frames(2, 0.5f);
        EXPECT_EQ("note,text", Calls());

        // A call that raises is reported and removed; the next still runs.
        ASSERT_TRUE(RunToEnd("Timer('Raise', 0, nil) Timer('Note', 0, nil)"));
        Frames(3, 0.5f);
        EXPECT_EQ("note,text,raise,note", Calls());
        EXPECT_EQ(0u, screen->GetTimer().GetActionCount());

        // Destroyed before its calls are due, the screen makes none of them,
        // neither while it fades out nor after.
        ASSERT_TRUE(RunToEnd("Timer('Note', 0.5, nil)\n"
                        "TimerDoString('table.insert(calls, \"late\")', 1.0, GM:GetCurrentScreen():GetTimer())"));
        screen->ScreenDestroy();
        Frames(20, 0.5f);
        EXPECT_EQ("note,text,raise,note", Calls());
    });
}

// A screen on its way out (fading out to be destroyed) makes no call that
// falls due during its fade, whether the timer was named (the game's own
// form, "screen:GetTimer()") or taken as the current screen's; the same
// call on a screen that stays is made at that moment.
TEST(DelayedScriptCallsDeathTest, NoCallFallsDueWhileItsScreenFadesOutToGo)
{
    struct Case {
        const char* schedule;
        bool leaves;
        const char* expected;
    };
    const Case cases[] = {
        {"Timer('Note', 0.25, GM:GetCurrentScreen():GetTimer())", false, "note"},
        {"Timer('Note', 0.25, GM:GetCurrentScreen():GetTimer())", true, ""},
        {"Timer('Note', 0.25, nil)", true, ""},
        {"TimerDoString('Note()', 0.25, GM:GetCurrentScreen():GetTimer())", true, ""},
    };
    IN_CHILD({
        ASSERT_TRUE(RunToEnd(kSetUp));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.schedule);
            ASSERT_TRUE(RunToEnd("calls = {}"));
            Tessarin::CScreenEx* screen = Tessarin::CreateScreen();
            CGameManager::GetInstance()->SetCurrentScreen(screen);
            Frame(0.0f);
            ASSERT_TRUE(RunToEnd(c.schedule));
            if (c.leaves)
                screen->ScreenDestroy();
            // Due in the fourth frame, while the one-second fade runs.
            Frames(5, 0.1f);
            EXPECT_FALSE(screen->IsDestroyed());
            EXPECT_EQ(0u, screen->GetTimer().GetActionCount());
            EXPECT_EQ(c.expected, Calls());
            Frames(20, 0.1f);
            EXPECT_EQ(c.expected, Calls());
            if (!c.leaves)
                screen->Destroy();
            Frame(0.0f);
        }
    });
}

TEST(DelayedScriptCallsDeathTest, WithoutACurrentScreenNilIsAScriptError)
{
    IN_CHILD({
        ASSERT_TRUE(RunToEnd(kSetUp));
        ASSERT_EQ(nullptr, CGameManager::GetInstance()->GetCurrentScreen());
        EXPECT_TRUE(RunToEnd("assert(not pcall(Timer, 'Note', 1.0, nil))\n"
                        "assert(not pcall(TimerDoString, 'x = 1', 1.0, nil))\n"
                        "assert(not pcall(Timer, 'Note', 1.0))"));
        // "Timer" is the function now; a timer from a screen keeps its class.
        Tessarin::CScreenEx* screen = Tessarin::CreateScreen();
        CGameManager::GetInstance()->SetCurrentScreen(screen);
        EXPECT_TRUE(RunToEnd("assert(type(Timer) == 'function')\n"
                        "local t = GM:GetCurrentScreen():GetTimer()\n"
                        "Timer('Note', 5, t)\n"
                        "t:Clear()"));
        Frames(20, 0.5f);
        EXPECT_EQ("", Calls());
    });
}

TEST(DelayedScriptCallsDeathTest, GlobalTimerPausedContinuedAndCleared)
{
    IN_CHILD({
        ASSERT_TRUE(RunToEnd(kSetUp));
        Tessarin::Timer& global = CGameManager::GetInstance()->GetGlobalTimer();

        ASSERT_TRUE(RunToEnd("text = 'table.insert(calls, \"global\")'\n"
                        "GTimerDoString(text, 1.0)\n"
                        "text = 'table.insert(calls, \"changed\")'\n"
                        "GTimerPause()\n"
                        "assert(GTimerPaused())"));
        Frames(10, 0.5f);
        EXPECT_EQ("", Calls());
        ASSERT_TRUE(RunToEnd("GTimerContinue() assert(not GTimerPaused())"));
        Frames(2, 0.5f);
        EXPECT_EQ("", Calls());
        Frame(0.5f);
        EXPECT_EQ("global", Calls());

        // Across screen changes: a new current screen does not touch it.
        ASSERT_TRUE(RunToEnd("GTimerDoString('table.insert(calls, \"across\")', 0.5)"));
        CGameManager::GetInstance()->SetCurrentScreen(Tessarin::CreateScreen());
        Frames(2, 0.5f);
        EXPECT_EQ("global,across", Calls());

        // Cleared while paused: paused and empty.
        ASSERT_TRUE(RunToEnd("GTimerDoString('table.insert(calls, \"cleared\")', 0.5)\n"
                        "GTimerPause() GTimerClear()\n"
                        "assert(GTimerPaused())"));
        EXPECT_EQ(0u, global.GetActionCount());
        ASSERT_TRUE(RunToEnd("GTimerContinue()"));
        Frames(4, 0.5f);
        EXPECT_EQ("global,across", Calls());

        // A text that raises is reported and removed.
        ASSERT_TRUE(RunToEnd("GTimerDoString('error(\"raised on purpose\")', 0)"));
        Frames(2, 0.5f);
        EXPECT_EQ(0u, global.GetActionCount());
    });
}

}  // namespace
