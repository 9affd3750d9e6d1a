#include "Tessarin/Scene/ScreenController.h"

#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <string>
#include <vector>

using Tessarin::CScreenController;
using Tessarin::CScreenEx;

namespace {

class ScreenControllerTest : public scenetest::SceneTest {
protected:
    // A screen admitted to the entity manager.
    CScreenEx* Screen(const std::string& name)
    {
        CScreenEx* screen = new CScreenEx(name);
        Step(0);
        return screen;
    }
    void Delete(CScreenEx* screen)
    {
        screen->Destroy();
        Step(0);
    }
    std::string History() const
    {
        std::string names;
        for (CScreenEx* screen : controller.GetHistory())
            names += screen->GetName();
        return names;
    }
    EbrelFramework::CEntity* Top() const
    {
        const auto& stack = const_cast<scenetest::SceneEngine&>(engine).Manager().GetScreenStack();
        return stack.empty() ? nullptr : stack.back();
    }
    size_t StackSize() { return engine.Manager().GetScreenStack().size(); }

    CScreenController controller;
};

}  // namespace

TEST_F(ScreenControllerTest, KeepsAHistoryAndFallsBackWhenTheCurrentScreenGoes)
{
    CScreenEx* a = Screen("A");
    CScreenEx* b = Screen("B");
    controller.SetCurrentScreen(a);
    controller.SetCurrentScreen(b);
    controller.SetCurrentScreen(a);
    EXPECT_EQ("ABA", History());
    EXPECT_EQ(a, Top());
    EXPECT_EQ(1u, StackSize());
    EXPECT_EQ(&controller, b->GetDelegate());
    // The current screen again: nothing changes.
    controller.SetCurrentScreen(a);
    EXPECT_EQ("ABA", History());
    EXPECT_EQ(1u, StackSize());

    // Destroying the current A takes both its entries and falls back to B.
    Delete(a);
    EXPECT_EQ("B", History());
    EXPECT_EQ(b, controller.GetCurrentScreen());
    EXPECT_EQ(b, Top());

    // A screen of the history that is not current goes quietly.
    CScreenEx* c = Screen("C");
    controller.SetCurrentScreen(c);
    Delete(b);
    EXPECT_EQ("C", History());
    EXPECT_EQ(c, controller.GetCurrentScreen());
    EXPECT_EQ(c, Top());

    // The only screen goes: none is current.
    Delete(c);
    EXPECT_EQ("", History());
    EXPECT_EQ(nullptr, controller.GetCurrentScreen());

    // Null takes the current screen off the stack and leaves none current.
    CScreenEx* d = Screen("D");
    controller.SetCurrentScreen(d);
    controller.SetCurrentScreen(nullptr);
    EXPECT_EQ(nullptr, controller.GetCurrentScreen());
    EXPECT_EQ(0u, StackSize());
    EXPECT_EQ("D", History());
}

TEST_F(ScreenControllerTest, FinishedScreensReachTheScriptFunctionAndReleasedOnesNothing)
{
    CScreenEx* a = Screen("A");
    CScreenEx* b = Screen("B");
    controller.SetCurrentScreen(a);
    controller.SetCurrentScreen(b);
    ASSERT_TRUE(scenetest::RunToEnd("finished_names = ''\n"
                                    "function ScreenDidFinish(s) finished_names = finished_names .. s:GetName() end"));
    a->Finish();
    // Switched off or failing: nothing reaches the program. Switched off is
    // no call at all, so no script error either.
    ASSERT_TRUE(scenetest::RunToEnd("ScreenDidFinish = false"));
    b->Finish();
    EXPECT_EQ(std::string::npos, LogText().find("Lua error")) << LogText();
    ASSERT_TRUE(scenetest::RunToEnd("function ScreenDidFinish(s) error('refused') end"));
    CScreenEx* c = Screen("C");
    controller.SetCurrentScreen(c);
    c->Finish();
    lua_State* L = ScriptHost::GetInstance()->GetState();
    EXPECT_EQ("A", luabind::object_cast<std::string>(luabind::globals(L)["finished_names"]));

    // Released: the screens report to no one, and the controller keeps no
    // pointer it would no longer hear about.
    controller.ReleaseScreens();
    EXPECT_EQ(nullptr, a->GetDelegate());
    EXPECT_EQ(nullptr, c->GetDelegate());
    EXPECT_EQ("", History());
    EXPECT_EQ(nullptr, controller.GetCurrentScreen());
    Delete(c);
    Delete(a);
    EXPECT_EQ(nullptr, controller.GetCurrentScreen());
}

// A screen deleted before it finished reports the finish from its
// destructor: the script gets a screen it can use during the call, and a
// value it keeps is dead afterwards.
TEST_F(ScreenControllerTest, AScreenDeletedUnfinishedReachesTheScriptUsable)
{
    CScreenEx* a = Screen("A");
    controller.SetCurrentScreen(a);
    ASSERT_TRUE(scenetest::RunToEnd("function ScreenDidFinish(s) heard = s:GetName() kept = s end"));
    Delete(a);
    ASSERT_TRUE(scenetest::RunToEnd("kept_usable = pcall(function() return kept:GetName() end)\n"
                                    "ScreenDidFinish = nil kept = nil"));
    lua_State* L = ScriptHost::GetInstance()->GetState();
    EXPECT_EQ("A", luabind::object_cast<std::string>(luabind::globals(L)["heard"]));
    EXPECT_FALSE(luabind::object_cast<bool>(luabind::globals(L)["kept_usable"]));
}

TEST_F(ScreenControllerTest, ScriptsSetAndReadTheCurrentScreen)
{
    ScriptHost::GetInstance()->SetGlobal("Controller", &controller);
    ASSERT_TRUE(scenetest::RunToEnd("local s = CreateScreen()\n"
                                    "Controller:SetCurrentScreen(s)\n"
                                    "same = Controller:GetCurrentScreen() == s\n"
                                    "Controller:SetCurrentScreen(nil)\n"
                                    "none = Controller:GetCurrentScreen() == nil"));
    lua_State* L = ScriptHost::GetInstance()->GetState();
    EXPECT_TRUE(luabind::object_cast<bool>(luabind::globals(L)["same"]));
    EXPECT_TRUE(luabind::object_cast<bool>(luabind::globals(L)["none"]));
    ASSERT_EQ(1u, controller.GetHistory().size());
    ScriptHost::GetInstance()->SetGlobal<CScreenController>("Controller", nullptr);
}
