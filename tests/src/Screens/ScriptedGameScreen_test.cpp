#include "src/Screens/ScriptedGameScreen.h"

#include "src/Screens/Level/PlayField/GameObject.h"
#include "tests/src/Screens/LevelTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// A screen class that notes every event it receives.
const char* const kScreenScript = R"(
calls = calls or {}
screen_file_runs = (screen_file_runs or 0) + 1
watched = watched or setmetatable({}, { __mode = "v" })

CTestScreenClass = {}
CTestScreenClass.__index = CTestScreenClass

function CTestScreen(name, screen)
    table.insert(calls, "CTestScreen " .. name .. " " .. screen:GetName())
    local object = setmetatable({ screen = screen }, CTestScreenClass)
    watched[screen:GetName()] = object
    return object
end

local function Note(text) table.insert(calls, text) end

function CTestScreenClass:OnUpdate(dt) last_dt = dt end
function CTestScreenClass:OnObjectMouseEnter(o) Note("Enter " .. o:GetName()) end
function CTestScreenClass:OnObjectMouseLeave(o) Note("Leave " .. o:GetName()) end
function CTestScreenClass:OnObjectMouseDown(o) Note("Down " .. o:GetName()) end
function CTestScreenClass:OnObjectMouseUp(o) Note("Up " .. o:GetName()) end
function CTestScreenClass:OnGainFocus() Note("OnGainFocus") end
function CTestScreenClass:OnLostFocus() Note("OnLostFocus") end
function CTestScreenClass:OnButtonPress(b) Note("OnButtonPress " .. b) end
function CTestScreenClass:OnButtonDepress(b) Note("OnButtonDepress " .. b) end
function CTestScreenClass:OnButtonMouseEnter(b) Note("OnButtonMouseEnter " .. b) end
function CTestScreenClass:OnButtonMouseLeave(b) Note("OnButtonMouseLeave " .. b) end
function CTestScreenClass:OnListboxClicked(l, i) Note("OnListboxClicked " .. l .. " " .. i) end
function CTestScreenClass:OnBeforeDestroy() Note("OnBeforeDestroy") end
)";

class ScriptedGameScreenTest : public leveltest::LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        script = (folder / "screen.lua").string();
        std::ofstream(script) << kScreenScript;
        Run("screen_file_runs = 0");
    }
    void TearDown() override
    {
        Clear();
        animations.clear();
        LevelTest::TearDown();
    }

    CScriptedGameScreen* MakeScreen(const std::string& className = "CTestScreen")
    {
        CScriptedGameScreen* screen = new CScriptedGameScreen(script, className);
        Step(0.0f);
        return screen;
    }
    // A registered object showing object.png (32 x 32, centred on its
    // position, its top-left 8 x 8 texels transparent).
    CGameObject* Object(CScriptedGameScreen* screen, const std::string& name, float x, float y, float z,
                        const char* texture = "data/Textures/object.png")
    {
        animations.emplace_back(Tessarin::CreateAnimationByTextureName(texture));
        return dynamic_cast<CGameObject*>(
            screen->CreateObject(name, *animations.back(), x, y, z, 0.0f, 1.0f, 1.0f));
    }
    void MoveTo(int x, int y)
    {
        MouseMove(x, y);
        Step();
    }

    std::string script;
    std::vector<std::unique_ptr<Tessarin::CAnimation>> animations;
};

}  // namespace

// The file runs for every screen made from it, then the class function gets
// the class name and the screen; an undefined class leaves the screen
// without a script object, and it forwards nothing.
TEST_F(ScriptedGameScreenTest, RunsItsFileAndMakesItsScriptObject)
{
    CScriptedGameScreen* first = MakeScreen();
    CScriptedGameScreen* second = CreateScriptedScreen(script, "CTestScreen");
    Step(0.0f);
    EXPECT_EQ(2, Global<int>("screen_file_runs"));
    EXPECT_EQ((std::vector<std::string>{"CTestScreen CTestScreen CTestScreen", "CTestScreen CTestScreen CTestScreen"}),
              Calls());
    EXPECT_EQ("CTestScreen", first->GetName());
    EXPECT_EQ(script, second->GetScriptFileName());
    EXPECT_EQ("CTestScreen", second->GetScreenClassName());
    EXPECT_EQ(LUA_TTABLE, luabind::type(first->GetAssociatedLuaObject()));

    ClearCalls();
    CScriptedGameScreen* orphan = MakeScreen("CNoSuchClass");
    EXPECT_EQ(LUA_TNIL, luabind::type(orphan->GetAssociatedLuaObject()));
    orphan->ButtonPress("b");
    orphan->OnScreenActivated();
    Step();
    EXPECT_TRUE(Calls().empty());
}

// Every event of the screen reaches its script object with its arguments.
TEST_F(ScriptedGameScreenTest, ForwardsEveryEvent)
{
    CScriptedGameScreen* screen = MakeScreen();
    ClearCalls();
    struct Case {
        std::function<void()> action;
        std::string call;
    };
    const std::vector<Case> cases = {
        {[&] { app->Manager().PushScreen(screen); }, "OnGainFocus"},
        {[&] { app->Manager().RemoveScreen(screen); }, "OnLostFocus"},
        {[&] { screen->ButtonPressed("ok"); }, "OnButtonPress ok"},
        {[&] { screen->ButtonPress("menu"); }, "OnButtonPress menu"},
        {[&] { screen->ButtonReleased("ok"); }, "OnButtonDepress ok"},
        {[&] { screen->ButtonMouseEnter("ok"); }, "OnButtonMouseEnter ok"},
        {[&] { screen->ButtonMouseLeave("ok"); }, "OnButtonMouseLeave ok"},
        {[&] { screen->ListboxItemSelected("players", "Ann"); }, "OnListboxClicked players Ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ClearCalls();
        c.action();
        EXPECT_EQ(std::vector<std::string>{c.call}, Calls());
    }
    Step(0.25f);
    EXPECT_FLOAT_EQ(0.25f, Global<float>("last_dt"));
}

// The object under the mouse: tested only when the mouse moves; the greatest
// screen z wins and the first registered among equals; hidden, transparent
// and ignored objects and transparent texels never hit; leaving comes
// before entering; the button goes to the object under the mouse only.
TEST_F(ScriptedGameScreenTest, FollowsTheObjectUnderTheMouse)
{
    // The mouse resting at (0, 0) from the start is never tested.
    MoveTo(0, 0);
    CScriptedGameScreen* screen = MakeScreen();
    Object(screen, "Corner", 5, 5, 1, "data/Textures/key.png");
    Step();
    Step();
    EXPECT_EQ(nullptr, screen->GetObjectUnderMouse());
    CGameObject* a = Object(screen, "A", 100, 100, 1);  // 84..115
    CGameObject* b = Object(screen, "B", 120, 100, 1);  // 104..135
    ClearCalls();

    MoveTo(110, 100);
    EXPECT_EQ(a, screen->GetObjectUnderMouse());
    b->SetZ(2);
    Step();
    EXPECT_EQ(a, screen->GetObjectUnderMouse());
    MoveTo(111, 100);
    EXPECT_EQ(b, screen->GetObjectUnderMouse());
    MoveTo(86, 86);  // A's transparent corner only
    EXPECT_EQ(nullptr, screen->GetObjectUnderMouse());
    EXPECT_EQ((std::vector<std::string>{"Enter A", "Leave A", "Enter B", "Leave B"}), Calls());

    // Each condition keeps A from being under the mouse.
    const std::vector<std::pair<std::string, std::function<void(bool)>>> conditions = {
        {"hidden", [&](bool on) { on ? a->Hide() : a->Show(); }},
        {"transparent", [&](bool on) { a->SetOpacity(on ? 0.0f : 1.0f); }},
        {"screen transparent", [&](bool on) { screen->SetOpacity(on ? 0.0f : 1.0f); }},
    };
    for (const auto& condition : conditions) {
        SCOPED_TRACE(condition.first);
        condition.second(true);
        MoveTo(95, 100);
        EXPECT_EQ(nullptr, screen->GetObjectUnderMouse());
        condition.second(false);
        MoveTo(96, 100);
        EXPECT_EQ(a, screen->GetObjectUnderMouse());
        MoveTo(1, 1);
    }
    screen->IgnoreOnTestPoint("A");
    MoveTo(95, 100);
    EXPECT_EQ(nullptr, screen->GetObjectUnderMouse());

    ClearCalls();
    MoveTo(120, 100);
    MouseButton(1, true, 120, 100);
    Step();
    MouseButton(1, false, 120, 100);
    Step();
    MoveTo(300, 300);
    MouseButton(1, true, 300, 300);
    MouseButton(1, false, 300, 300);
    Step();
    EXPECT_EQ((std::vector<std::string>{"Enter B", "Down B", "Up B", "Leave B"}), Calls());
}

// An object that a script destroys while it is under the mouse is forgotten
// at once: it is no longer reported, and no leave call reaches the script
// with it, before or after the entity manager deletes it.
TEST_F(ScriptedGameScreenTest, ForgetsAnObjectDestroyedUnderTheMouse)
{
    CScriptedGameScreen* screen = MakeScreen();
    Object(screen, "A", 100, 100, 1);
    MoveTo(100, 100);
    ASSERT_NE(nullptr, screen->GetObjectUnderMouse());
    Run("watched.CTestScreen.screen:GetObject('A'):Destroy()");
    EXPECT_EQ(nullptr, screen->GetObjectUnderMouse());
    Step();
    Step();
    MoveTo(101, 100);
    MouseButton(1, true, 101, 100);
    Step();
    EXPECT_EQ(nullptr, screen->GetObjectUnderMouse());
    EXPECT_EQ((std::vector<std::string>{"Enter A"}), CallsStartingWith("Enter") );
    EXPECT_TRUE(CallsStartingWith("Leave").empty());
    EXPECT_TRUE(CallsStartingWith("Down").empty());
}

// The object each mouse call hands over is a value that knows its entity:
// a script that keeps it and uses it after the entity was deleted gets a
// script error, not freed memory.
TEST_F(ScriptedGameScreenTest, KeptObjectsOfTheMouseCallsDieWithTheirEntities)
{
    struct Case {
        const char* method;
        std::function<void()> reach;  // from the mouse resting at (1, 1)
    };
    const std::vector<Case> cases = {
        {"OnObjectMouseEnter", [&] { MoveTo(100, 100); }},
        {"OnObjectMouseLeave", [&] { MoveTo(100, 100); MoveTo(300, 300); }},
        {"OnObjectMouseDown", [&] { MoveTo(100, 100); MouseButton(1, true, 100, 100); Step(); }},
        {"OnObjectMouseUp",
         [&] {
             MoveTo(100, 100);
             MouseButton(1, true, 100, 100);
             Step();
             MouseButton(1, false, 100, 100);
             Step();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        MoveTo(1, 1);
        CScriptedGameScreen* screen = MakeScreen();
        CGameObject* object = Object(screen, "A", 100, 100, 1);
        Run(std::string("kept = nil function CTestScreenClass:") + c.method + "(o) kept = o end");
        c.reach();
        Run("kept_name = kept and kept:GetName()");
        ASSERT_EQ("A", Global<std::string>("kept_name"));

        object->Destroy();
        Step();
        Step();
        Run("collectgarbage('collect') ok, message = pcall(function() return kept:GetName() end)");
        EXPECT_FALSE(Global<bool>("ok"));
        EXPECT_NE(std::string::npos, Global<std::string>("message").find("attempt to use a deleted entity"));
        Run(std::string("kept = nil CTestScreenClass.") + c.method + " = nil");
        Clear();
        animations.clear();
    }
}

// Destruction tells the script first and then collects the script object.
TEST_F(ScriptedGameScreenTest, DestructionCollectsTheScriptObject)
{
    CScriptedGameScreen* screen = MakeScreen();
    Run("weak_has_screen = watched.CTestScreen ~= nil");
    EXPECT_TRUE(Global<bool>("weak_has_screen"));
    ClearCalls();
    screen->Destroy();
    Step(0.0f);
    EXPECT_EQ(std::vector<std::string>{"OnBeforeDestroy"}, Calls());
    Run("weak_has_screen = watched.CTestScreen ~= nil");
    EXPECT_FALSE(Global<bool>("weak_has_screen"));
}
