#include "src/Screens/Level/LevelScreen.h"

#include "Tessarin/Scene/AnimationEffector.h"
#include "Tessarin/Script/Console.h"
#include "src/Screens/Level/PlayField/GameObject.h"
#include "src/Screens/Level/PlayField/PlayField.h"
#include "src/Screens/ScriptedGameScreen.h"
#include "tests/src/Screens/LevelTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

using EbrelFramework::CAnimationEffector;

namespace {

const char* const kLevelFile = "data/Scripts/Levels/TestLevel.lua";

// Where the test level's objects are.
struct Spot {
    const char* name;
    int x, y;
};
const Spot kFeather1{"Feather1", 200, 300};
const Spot kFeather2{"Feather2", 330, 300};
const Spot kKey{"Key", 520, 320};
const Spot kChest{"Chest", 720, 330};

class LevelScreenTest : public leveltest::LevelTest {
protected:
    CLevelScreen* Load(const std::string& className = "CTestLevel")
    {
        Run("load_level('" + className + "', '" + kLevelFile + "')");
        CLevelScreen* level = dynamic_cast<CLevelScreen*>(CGameManager::GetInstance()->GetCurrentScreen());
        Step(0.0f);
        return level;
    }
    void Find(const Spot& spot) { Click(spot.x, spot.y); }
    bool Noted(const std::string& call)
    {
        const std::vector<std::string> calls = Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    int Count(const std::string& call)
    {
        const std::vector<std::string> calls = Calls();
        return int(std::count(calls.begin(), calls.end(), call));
    }
    // The position of the first of the calls in the list, -1 when absent.
    int At(const std::string& call)
    {
        const std::vector<std::string> calls = Calls();
        auto found = std::find(calls.begin(), calls.end(), call);
        return found == calls.end() ? -1 : int(found - calls.begin());
    }
    static CAnimationEffector* Effector(EbrelFramework::CEntity* object)
    {
        for (EbrelFramework::CEntity* child : object->GetChildren())
            if (auto* effector = dynamic_cast<CAnimationEffector*>(child))
                return effector;
        return nullptr;
    }
    int CountLog(const std::string& what)
    {
        const std::string text = LogText();
        int count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }
};

}  // namespace

// "load_level" builds the inventory, the panel, the script object and the
// task list in this order, saves the players, makes the level current and
// then calls "OnLoaded".
TEST_F(LevelScreenTest, LoadLevelBuildsTheLevelInOrder)
{
    std::filesystem::remove(folder / "users.xml");
    CLevelScreen* level = Load();
    ASSERT_NE(nullptr, level);
    EXPECT_EQ((std::vector<std::string>{"CInventory CInventory", "CPanel CPanel", "CTestLevel CTestLevel",
                                        "FillTaskList", "OnLoaded"}),
              Calls());
    EXPECT_TRUE(std::filesystem::exists(folder / "users.xml"));
    EXPECT_EQ("CTestLevel", level->GetName());
    ASSERT_TRUE(level->GetPlayField() && level->GetPanel() && level->GetInventory());
    EXPECT_EQ(kLevelFile, level->GetPlayField()->GetName());
    EXPECT_EQ(level, level->GetPlayField()->GetParent());
    EXPECT_EQ(level, level->GetPanel()->GetParent());
    EXPECT_EQ(level, level->GetInventory()->GetParent());
    EXPECT_EQ("CPanel", level->GetPanel()->GetScreenClassName());
    EXPECT_EQ("CInventory", level->GetInventory()->GetScreenClassName());
    EXPECT_TRUE(level->IsActiveScreen());
}

// The level's own task copies: names map to the task added last, only
// names present at AddTask count, "HasTask" compares singular keys, and
// what scripts get back are copies.
TEST_F(LevelScreenTest, KeepsItsOwnCopiesOfTheTasks)
{
    CLevelScreen* level = Load();
    ASSERT_NE(nullptr, level);
    EXPECT_EQ(2, level->GetNTasks());
    EXPECT_TRUE(level->IsTaskObject("Feather2"));
    EXPECT_TRUE(level->IsTaskObject("Key"));
    EXPECT_FALSE(level->IsTaskObject("Chest"));
    EXPECT_TRUE(level->HasTask("TASK_FEATHER"));
    EXPECT_FALSE(level->HasTask("TASK_FEATHERS"));
    EXPECT_FALSE(level->HasTask("task_feather"));

    Run(R"(
        local level = play_field:GetLevelScreen()
        local extra = CTask("TASK_KEY")
        extra:AddObject("Feather1")
        level:AddTask(extra)
        extra:AddObject("Chest")
        extra:OnObjectFound("Feather1")
        keys = {}
        for task in level:GetTasks() do
            table.insert(keys, task:GetTextSingular())
            task:OnObjectFound("Feather2")
        end
        feather1_task = level:GetTask("Feather1"):GetTextSingular()
        feather1_left = level:GetTask("Feather1"):GetNumberOfObjects()
        has_task = level:HasTask(CTask("TASK_KEY"))
        n_tasks = level:GetNTasks()
    )");
    EXPECT_EQ("TASK_KEY", Global<std::string>("feather1_task"));
    EXPECT_EQ(1, Global<int>("feather1_left"));
    EXPECT_TRUE(Global<bool>("has_task"));
    EXPECT_EQ(3, Global<int>("n_tasks"));
    EXPECT_FALSE(level->IsTaskObject("Chest"));
    ASSERT_NE(nullptr, level->FindTask("Feather2"));
    EXPECT_TRUE(level->FindTask("Feather2")->HasObject("Feather2"));
    EXPECT_EQ("TASK_FEATHER", level->FindTask("Feather2")->GetTextSingular());
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::object keys = luabind::globals(L)["keys"];
    std::vector<std::string> got;
    for (luabind::iterator i(keys), end; i != end; ++i)
        got.push_back(luabind::object_cast<std::string>(*i));
    EXPECT_EQ((std::vector<std::string>{"TASK_FEATHER", "TASK_KEY", "TASK_KEY"}), got);

    // A level without tasks.
    Clear();
    CLevelScreen* empty = new CLevelScreen("CNoSuchLevel", "data/Scripts/GameInit.lua");
    EXPECT_FALSE(empty->HasTaskObjects());
    EXPECT_EQ(0, empty->GetNTasks());
}

// A found object pulses, flies to its caption on the panel's layer and
// arrives after 1.85 s: the task is updated, the object fades out and goes
// back to the play field; "OnLastItemFound" comes at the last find and
// "OnAllItemsFound" once, after the last arrival.
TEST_F(LevelScreenTest, FoundObjectsFlyToThePanel)
{
    CLevelScreen* level = Load();
    ASSERT_NE(nullptr, level);
    CPlayField* field = level->GetPlayField();
    CGameObject* key = field->GetObject("Key");
    ASSERT_NE(nullptr, key);
    ClearCalls();

    Find(kKey);
    EXPECT_EQ((std::vector<std::string>{"OnObjectMouseEnter Key", "OnObjectMouseDown Key 1",
                                        "OnObjectMouseLeave Key", "OnObjectFound Key", "GetTaskTextPos TASK_KEY",
                                        "OnObjectMouseLeave Key", "OnObjectMouseUp nil 1"}),
              Calls());
    EXPECT_EQ(nullptr, key->GetParent());
    EXPECT_EQ(5.0f, key->GetLayer());
    EXPECT_EQ(215.0f, key->GetZ());
    EXPECT_EQ((std::vector<CGameObject*>{key}), level->GetObjectsInFlight());
    ASSERT_NE(nullptr, level->FindTask("Key"));
    EXPECT_EQ(0u, level->FindTask("Key")->GetNumberOfObjects());
    EXPECT_EQ(1u, level->FindTask("Key")->GetNumberOfObjectsWithFindAnimationPlaying());

    CAnimationEffector* flight = Effector(key);
    ASSERT_NE(nullptr, flight);
    const std::vector<CAnimationEffector::Key> pulse = flight->GetKeys(5);
    const std::vector<std::pair<float, float>> expected = {{0.0f, 1.0f}, {0.3f, 1.5f}, {0.6f, 1.0f},
                                                           {0.9f, 1.5f}, {1.1f, 1.0f}, {1.85f, 0.3f}};
    ASSERT_EQ(expected.size(), pulse.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].first, pulse[i].time);
        EXPECT_EQ(expected[i].second, pulse[i].value);
    }
    ASSERT_EQ(21u, flight->GetKeys(1).size());
    EXPECT_EQ(1.1f, flight->GetKeys(1).front().time);
    EXPECT_NEAR(1.85f, flight->GetKeys(2).back().time, 1e-5);
    EXPECT_EQ(float(kKey.x), flight->GetKeys(1).front().value);
    EXPECT_NEAR(700.0f, flight->GetKeys(1).back().value, 0.01);
    EXPECT_NEAR(744.0f, flight->GetKeys(2).back().value, 0.01);

    // The trail starts after 1.1 s, the arrival waits for 1.85 s.
    Advance(1.0f);
    EXPECT_FALSE(key->HasParticleSystem());
    Advance(0.2f);
    EXPECT_TRUE(key->HasParticleSystem());
    Advance(0.55f);
    EXPECT_FALSE(Noted("OnObjectReachPanel Key"));
    Advance(0.25f);
    const std::vector<std::string> arrived = Calls();
    EXPECT_EQ((std::vector<std::string>{"UpdateTaskCaption TASK_KEY 0 0", "OnObjectReachPanel Key"}),
              std::vector<std::string>(arrived.end() - 2, arrived.end()));
    EXPECT_NEAR(700.0f, key->GetX(), 0.01);
    EXPECT_NEAR(0.3f, key->GetScale(), 1e-5);
    EXPECT_EQ(field, key->GetParent());
    EXPECT_TRUE(level->GetObjectsInFlight().empty());
    EXPECT_FALSE(Noted("OnLastItemFound Key"));
    Advance(0.35f);
    EXPECT_EQ(0.0f, key->GetOpacity());
    EXPECT_FALSE(key->IsDestroyed());

    // The two feathers, found one frame apart: the last find calls
    // "OnLastItemFound" at once, the last arrival "OnAllItemsFound".
    ClearCalls();
    Find(kFeather1);
    EXPECT_FALSE(Noted("OnLastItemFound Feather1"));
    Find(kFeather2);
    EXPECT_LT(At("OnObjectFound Feather2"), At("OnLastItemFound Feather2"));
    EXPECT_TRUE(CallsStartingWith("UpdateTaskCaption").empty());
    Advance(2.0f);
    EXPECT_EQ(1, Count("OnAllItemsFound"));
    EXPECT_EQ(1, Count("OnLastItemFound Feather2"));
    EXPECT_LT(At("OnObjectReachPanel Feather2"), At("OnAllItemsFound"));
    EXPECT_LT(At("OnObjectReachPanel Feather1"), At("OnObjectReachPanel Feather2"));
    EXPECT_TRUE(Noted("UpdateTaskCaption TASK_FEATHER 0 1"));
    EXPECT_TRUE(Noted("UpdateTaskCaption TASK_FEATHER 0 0"));
    EXPECT_FALSE(level->HasTaskObjects());
}

// The same seed flies the same curve.
TEST_F(LevelScreenTest, TheCurveFollowsTheRandomGenerator)
{
    std::vector<std::vector<CAnimationEffector::Key>> runs;
    for (int run = 0; run < 2; ++run) {
        CLevelScreen* level = Load();
        ASSERT_NE(nullptr, level);
        CGameObject* key = level->GetPlayField()->GetObject("Key");
        tarn->Random_Seed(1234);
        Find(kKey);
        ASSERT_NE(nullptr, Effector(key));
        std::vector<CAnimationEffector::Key> keys = Effector(key)->GetKeys(1);
        const std::vector<CAnimationEffector::Key>& y = Effector(key)->GetKeys(2);
        keys.insert(keys.end(), y.begin(), y.end());
        runs.push_back(keys);
        Clear();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i].time, runs[1][i].time);
        EXPECT_EQ(runs[0][i].value, runs[1][i].value);
    }
}

// The curve from the object to its caption, every key of it: the three
// draws of the random generator in their order (the target's control point
// first, then the start's y and x), and the lift of the target's control
// point above the target.
TEST_F(LevelScreenTest, TheCurveIsDrawnInItsOrderAndLiftedAboveTheTarget)
{
    CLevelScreen* level = Load();
    ASSERT_NE(nullptr, level);
    CGameObject* key = level->GetPlayField()->GetObject("Key");
    ASSERT_NE(nullptr, key);
    tarn->Random_Seed(4321);
    const float r1 = tarn->Random_Float(-256.0f, 256.0f);
    const float r2 = tarn->Random_Float(-256.0f, 256.0f);
    const float r3 = tarn->Random_Float(-256.0f, 256.0f);
    ASSERT_TRUE(r1 != r2 && r2 != r3 && r1 != r3);
    tarn->Random_Seed(4321);
    Run("play_field:OnObjectFound(play_field:GetObject('Key'))");
    ASSERT_NE(nullptr, Effector(key));

    CAnimationEffector expected;
    MakePositionKeysBySpline(&expected, tarnVector(float(kKey.x), float(kKey.y)),
                             tarnVector(float(kKey.x) + r3, float(kKey.y) + r2), tarnVector(700.0f, 744.0f),
                             tarnVector(700.0f + r1, 744.0f - 200.0f), 20, 0.75f, 1.1f);
    for (int channel : {1, 2}) {
        SCOPED_TRACE(channel);
        const std::vector<CAnimationEffector::Key> want = expected.GetKeys(channel);
        const std::vector<CAnimationEffector::Key> got = Effector(key)->GetKeys(channel);
        ASSERT_EQ(21u, got.size());
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(want[i].time, got[i].time) << i;
            EXPECT_EQ(want[i].value, got[i].value) << i;
        }
    }
}

// Another screen over the level stops the field, tells the panel and the
// inventory, and holds a flight in mid-air with its arrival; on top again
// the level goes on where it stopped, without "OnGainFocus" for its two
// scripted screens.
TEST_F(LevelScreenTest, ADeactivatedLevelHoldsItsFlights)
{
    CLevelScreen* level = Load();
    ASSERT_NE(nullptr, level);
    CGameObject* key = level->GetPlayField()->GetObject("Key");
    Find(kKey);
    Advance(1.3f);
    const float x = key->GetX();
    ClearCalls();

    Tessarin::CScreenEx* cover = new Tessarin::CScreenEx("cover");
    app->Manager().PushScreen(cover);
    EXPECT_EQ((std::vector<std::string>{"Panel OnLostFocus", "Inventory OnLostFocus"}), Calls());
    EXPECT_TRUE(level->GetPlayField()->IsPaused());
    EXPECT_TRUE(level->GetPanel()->IsPaused());
    EXPECT_TRUE(level->GetInventory()->IsPaused());
    EXPECT_TRUE(key->IsPaused());
    EXPECT_TRUE(level->GetTimer().IsPaused());
    Advance(3.0f);
    EXPECT_EQ(x, key->GetX());
    EXPECT_FALSE(Noted("OnObjectReachPanel Key"));

    app->Manager().RemoveScreen(cover);
    EXPECT_FALSE(level->GetPlayField()->IsPaused());
    EXPECT_FALSE(level->GetPanel()->IsPaused());
    EXPECT_FALSE(level->GetInventory()->IsPaused());
    EXPECT_FALSE(key->IsPaused());
    EXPECT_FALSE(Noted("Panel OnGainFocus"));
    Advance(0.4f);
    EXPECT_FALSE(Noted("OnObjectReachPanel Key"));
    Advance(0.3f);
    EXPECT_TRUE(Noted("OnObjectReachPanel Key"));
}

// A button of the level reaches "OnButtonPress"; the mouse over it nothing.
TEST_F(LevelScreenTest, ButtonsReachTheLevelScript)
{
    CLevelScreen* level = Load();
    ASSERT_NE(nullptr, level);
    ClearCalls();
    Run("ScreenButtonMouseEnter = function(b) table.insert(calls, 'global enter ' .. b) end");
    level->ButtonMouseEnter("hint");
    level->ButtonPressed("hint");
    level->ButtonReleased("hint");
    level->ButtonMouseLeave("hint");
    EXPECT_EQ(std::vector<std::string>{"OnButtonPress hint"}, Calls());
    Run("ScreenButtonMouseEnter = nil");
}

// DestroySelf takes the level down with its flights and trails; the entity
// manager then deletes it and "OnDestroy" is called once. A flight whose
// object or level went meanwhile does nothing more.
TEST_F(LevelScreenTest, DestroySelfTakesTheFlightsAlong)
{
    CLevelScreen* level = Load();
    ASSERT_NE(nullptr, level);
    CGameObject* feather = level->GetPlayField()->GetObject("Feather1");
    CGameObject* key = level->GetPlayField()->GetObject("Key");
    feather->AddParticleSystem("data/ParticleSystem/ObjectMoveTail.psi", "", true);
    Find(kKey);
    Advance(1.2f);
    ASSERT_TRUE(key->HasParticleSystem());
    ClearCalls();
    Run("play_field:GetLevelScreen():DestroySelf()");
    EXPECT_TRUE(level->IsDestroyed());
    EXPECT_TRUE(key->IsDestroyed());
    EXPECT_FALSE(key->HasParticleSystem());
    EXPECT_FALSE(feather->HasParticleSystem());
    Step();
    Advance(1.0f);
    EXPECT_EQ(1, Count("OnDestroy"));
    EXPECT_TRUE(CallsStartingWith("OnObjectReachPanel").empty());
    EXPECT_EQ(nullptr, CGameManager::GetInstance()->GetCurrentScreen());
}

// A level taken down with DestroySelf finishes only when it is deleted: after
// "OnDestroy" the script function "ScreenDidFinish" gets the screen that is
// left, usable during the call, without a "deleted entity" error row. Values
// of the level made before are dead by then (its level part is gone), and so
// is the one the script keeps.
TEST_F(LevelScreenTest, ADestroyedLevelReportsItsFinishUsable)
{
    ASSERT_NE(nullptr, Load());
    Run("level = play_field:GetLevelScreen()\n"
        "function ScreenDidFinish(s)\n"
        "  table.insert(calls, 'ScreenDidFinish ' .. s:GetName())\n"
        "  level_usable = pcall(function() return level:GetNTasks() end)\n"
        "  kept = s\n"
        "end");
    ClearCalls();
    const int deleted = CountLog("deleted entity");
    Run("level:DestroySelf()");
    Step();
    ASSERT_NE(-1, At("OnDestroy"));
    EXPECT_LT(At("OnDestroy"), At("ScreenDidFinish CTestLevel"));
    EXPECT_FALSE(Global<bool>("level_usable"));
    Run("kept_usable = pcall(function() return kept:GetName() end)");
    EXPECT_FALSE(Global<bool>("kept_usable"));
    EXPECT_EQ(deleted, CountLog("deleted entity"));
    Run("ScreenDidFinish = nil level = nil kept = nil");
}

// An object that a script destroys in flight is forgotten: no trail, no
// "OnObjectReachPanel", and the other flights go on to "OnAllItemsFound".
TEST_F(LevelScreenTest, AnObjectDestroyedInFlightIsForgotten)
{
    CLevelScreen* level = Load();
    ASSERT_NE(nullptr, level);
    Run("flying = play_field:GetObject('Key')");
    Find(kKey);
    Find(kFeather1);
    Find(kFeather2);
    Run("flying:Destroy()");
    Step();
    Advance(2.5f);
    EXPECT_FALSE(Noted("OnObjectReachPanel Key"));
    EXPECT_TRUE(Noted("OnObjectReachPanel Feather2"));
    EXPECT_EQ(2u, CallsStartingWith("OnObjectReachPanel").size());
    EXPECT_EQ(1, Count("OnAllItemsFound"));
    EXPECT_TRUE(level->GetObjectsInFlight().empty());
}

// An object destroyed in flight that was the last one flying still
// arrives for its task, whether a script destroys it in mid-air or the
// panel's caption update does as it arrives: the caption is updated once
// and "OnAllItemsFound" comes, once, so the level can end;
// "OnObjectReachPanel" is not called with it.
TEST_F(LevelScreenTest, TheLastObjectDestroyedInFlightStillEndsTheLevel)
{
    struct Case {
        const char* what;
        const char* beforeFind;  // run before the key is found
        const char* midFlight;   // run 0.5 s into its flight
    };
    const std::vector<Case> cases = {
        {"in mid-air", "", "flying:Destroy() flying = nil"},
        {"by the caption update at its arrival",
         "local update = CPanelClass.UpdateTaskCaption "
         "function CPanelClass:UpdateTaskCaption(task) update(self, task) "
         "if flying then flying:Destroy() flying = nil end end",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLevelScreen* level = Load();
        ASSERT_NE(nullptr, level);
        ClearCalls();
        Find(kFeather1);
        Find(kFeather2);
        Advance(2.0f);
        ASSERT_EQ(2u, CallsStartingWith("OnObjectReachPanel").size());
        Run("flying = play_field:GetObject('Key')");
        Run(c.beforeFind);
        Find(kKey);
        ClearCalls();
        Advance(0.5f);
        Run(c.midFlight);
        Advance(2.0f);
        EXPECT_EQ(std::vector<std::string>{"UpdateTaskCaption TASK_KEY 0 0"}, CallsStartingWith("UpdateTaskCaption"));
        EXPECT_TRUE(CallsStartingWith("OnObjectReachPanel").empty());
        EXPECT_EQ(1, Count("OnAllItemsFound"));
        EXPECT_TRUE(level->GetObjectsInFlight().empty());
        ASSERT_NE(nullptr, level->FindTask("Key"));
        EXPECT_EQ(0u, level->FindTask("Key")->GetNumberOfObjectsWithFindAnimationPlaying());
        Run("flying = nil collectgarbage('collect')");
        Clear();
        Run("dofile('data/Scripts/Screens/Panel.lua')");
    }
}

// The found operation takes only an object of the play field: called again
// for an object that is flying, or that has arrived, it is refused with a
// Warning row, and neither the script calls nor the flight come again.
TEST_F(LevelScreenTest, AnObjectThatLeftTheFieldIsNotFoundAgain)
{
    CLevelScreen* level = Load();
    ASSERT_NE(nullptr, level);
    CGameObject* key = level->GetPlayField()->GetObject("Key");
    Run("found = play_field:GetObject('Key')");
    Find(kFeather1);
    Find(kFeather2);
    Find(kKey);
    Run("play_field:OnObjectFound(found)");  // in flight
    Advance(2.5f);
    Run("play_field:OnObjectFound(found)");  // arrived
    Advance(2.5f);
    EXPECT_EQ(2, CountLog("\"Key\" is not in the play field; refused"));
    EXPECT_EQ(1, Count("OnObjectFound Key"));
    EXPECT_EQ(1, Count("OnLastItemFound Key"));
    EXPECT_EQ(1, Count("OnAllItemsFound"));
    EXPECT_EQ(1, Count("OnObjectReachPanel Key"));
    int flights = 0;
    for (EbrelFramework::CEntity* child : key->GetChildren())
        flights += dynamic_cast<CAnimationEffector*>(child) != nullptr;
    EXPECT_EQ(1, flights);
    Run("found = nil");
}

// The panel's script may take away, while it is asked for the caption's
// place, the found object, the whole level or the object's effectors: the
// new flight effector is the entity manager's all the same (it is neither
// refused nor lost), and a level still standing goes on to its end.
TEST_F(LevelScreenTest, APanelThatTakesTheFlightAwayLeavesNoEffectorWithoutOwner)
{
    struct Case {
        const char* what;
        const char* action;
        bool levelStays;
    };
    const std::vector<Case> cases = {
        {"the object", "found:Destroy()", true},
        {"the level", "play_field:GetLevelScreen():DestroySelf()", false},
        {"the effectors", "found:DestroyEffectors()", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLevelScreen* level = Load();
        ASSERT_NE(nullptr, level);
        Find(kFeather1);
        Find(kFeather2);
        Run(std::string("found = play_field:GetObject('Key') local asked = CPanelClass.GetTaskTextPos "
                        "function CPanelClass:GetTaskTextPos(key) ") +
            c.action + " CPanelClass.GetTaskTextPos = asked return asked(self, key) end");
        const int refused = CountLog("is destroyed; refused");
        ClearCalls();
        Find(kKey);
        Advance(2.5f);
        EXPECT_EQ(refused, CountLog("is destroyed; refused"));
        if (c.levelStays) {
            EXPECT_EQ(1, Count("OnAllItemsFound"));
            EXPECT_TRUE(level->GetObjectsInFlight().empty());
        } else {
            EXPECT_EQ(nullptr, CGameManager::GetInstance()->GetCurrentScreen());
            EXPECT_EQ(0, Count("OnLastItemFound Key"));
        }
        Run("found = nil collectgarbage('collect')");
        Clear();
        Run("dofile('data/Scripts/Screens/Panel.lua')");
    }
}

// The objects the level's own calls hand to scripts know their entities:
// the arrived object of "OnObjectReachPanel", and the objects under the
// mouse of the panel and of the inventory. Kept and used after the entity
// was deleted, each gives a script error, not freed memory.
TEST_F(LevelScreenTest, KeptObjectsOfTheLevelsCallsDieWithTheirEntities)
{
    CLevelScreen* level = Load();
    ASSERT_NE(nullptr, level);
    Run("local reached = CTestLevelClass.OnObjectReachPanel "
        "function CTestLevelClass:OnObjectReachPanel(o) kept_arrived = o reached(self, o) end "
        "function CPanelClass:OnObjectMouseEnter(o) kept_panel = o end "
        "function CInventoryClass:OnObjectMouseEnter(o) kept_inventory = o end");
    Find(kKey);
    Advance(2.0f);
    MouseMove(512, 752);
    Step();
    MouseMove(980, 700);
    Step();
    Run("names = kept_arrived:GetName() .. ' ' .. kept_panel:GetName() .. ' ' .. kept_inventory:GetName()");
    EXPECT_EQ("Key panel_bottom Crowbar", Global<std::string>("names"));

    level->GetPanel()->DeleteObject("panel_bottom");
    level->GetInventory()->DeleteObject("Crowbar");
    Run("kept_arrived:Destroy()");
    Step();
    Step();
    for (const char* kept : {"kept_arrived", "kept_panel", "kept_inventory"}) {
        SCOPED_TRACE(kept);
        Run(std::string("collectgarbage('collect') ok, message = pcall(function() return ") + kept +
            ":GetName() end)");
        EXPECT_FALSE(Global<bool>("ok"));
        EXPECT_NE(std::string::npos, Global<std::string>("message").find("attempt to use a deleted entity"));
    }
    Run("kept_arrived = nil kept_panel = nil kept_inventory = nil "
        "CPanelClass.OnObjectMouseEnter = nil CInventoryClass.OnObjectMouseEnter = nil "
        "dofile('data/Scripts/Levels/TestLevel.lua')");
}

// What the found operation meets that it should not: an object of no task,
// a panel without "panel_bottom", a caption position that the panel does
// not give. The object flies all the same (to (0, 0) without a position),
// keeps its layer without "panel_bottom", and a Warning row says why.
TEST_F(LevelScreenTest, FlightsSurviveMissingTasksAndPanelParts)
{
    struct Case {
        const char* what;
        const char* setup;
        Spot spot;
        const char* warning;
        float layer, toX, toY;
    };
    const std::vector<Case> cases = {
        {"no task", "play_field:OnObjectFound(play_field:GetObject('Chest'))", kChest, "belongs to no task", 5, 0, 0},
        {"no panel_bottom", "play_field:GetLevelScreen():GetPanel():DeleteObject('panel_bottom')", kKey,
         "has no \"panel_bottom\"", 0, 700, 744},
        {"no position", "PANEL_CAPTIONS.TASK_KEY = nil", kKey, "no caption position for \"TASK_KEY\"", 5, 0, 0},
        {"position raises", "function CPanelClass:GetTaskTextPos() error('no captions') end", kKey,
         "no caption position for \"TASK_KEY\"", 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLevelScreen* level = Load();
        ASSERT_NE(nullptr, level);
        CGameObject* object = level->GetPlayField()->GetObject(c.spot.name);
        ASSERT_NE(nullptr, object);
        const int warnings = CountLog(c.warning);
        Run(c.setup);
        if (!object->IsDestroyed() && object->GetParent())
            Find(c.spot);
        ASSERT_NE(nullptr, Effector(object));
        EXPECT_EQ(warnings + 1, CountLog(c.warning));
        EXPECT_EQ(c.layer, object->GetLayer());
        EXPECT_NEAR(c.toX, Effector(object)->GetKeys(1).back().value, 0.01);
        EXPECT_NEAR(c.toY, Effector(object)->GetKeys(2).back().value, 0.01);
        Advance(2.0f);
        EXPECT_TRUE(level->GetObjectsInFlight().empty());
        Clear();
        Run("dofile('data/Scripts/Screens/Panel.lua')");
    }
    // GetTask of a name of no task answers an empty task.
    Load();
    Run("t = play_field:GetLevelScreen():GetTask('Nothing') n = t:GetNumberOfObjects() k = t:GetTextSingular()");
    EXPECT_EQ(0, Global<int>("n"));
    EXPECT_EQ("", Global<std::string>("k"));
    EXPECT_EQ(1, CountLog("\"Nothing\" belongs to no task"));
}

// A level script whose every callback raises, played to its end: each error
// reaches "Log.html" and the console, and the level goes on to the next
// callback.
TEST_F(LevelScreenTest, RaisingLevelCallbacksLeaveTheLevelRunning)
{
    Run(R"(LEVEL_RAISES = { OnLoaded = true, OnButtonPress = true, OnLastItemFound = true,
                            OnObjectReachPanel = true, OnAllItemsFound = true, OnDestroy = true })");
    CLevelScreen* level = Load();
    ASSERT_NE(nullptr, level);
    EXPECT_EQ(level, CGameManager::GetInstance()->GetCurrentScreen());
    level->ButtonPressed("hint");
    Find(kKey);
    Find(kFeather1);
    Find(kFeather2);
    // The raising "OnLastItemFound" did not keep the field from letting go.
    EXPECT_FALSE(level->GetPlayField()->HasObject("Feather2"));
    EXPECT_EQ(3u, level->GetObjectsInFlight().size());
    Advance(2.0f);
    EXPECT_EQ(1, Count("OnAllItemsFound"));
    level->DestroySelf();
    Step();
    EXPECT_TRUE(Noted("OnDestroy"));
    for (const char* method : {"OnLoaded", "OnButtonPress", "OnLastItemFound", "OnAllItemsFound", "OnDestroy"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(1, CountLog(std::string(method) + " raised"));
    }
    EXPECT_EQ(3, CountLog("OnObjectReachPanel raised"));
    const std::deque<std::string>& console = Tessarin::CConsole::GetInstance()->GetOutput();
    EXPECT_NE(console.end(), std::find_if(console.begin(), console.end(), [](const std::string& line) {
                  return line.find("OnDestroy raised") != std::string::npos;
              }));
}

// A level whose script makes no level object (its class undefined, or its
// construction raising) cannot be played: "load_level" answers false, the
// level never becomes current and goes at the next update, and "Log.html"
// says why. A level screen made without one all the same reports every call
// it would make, and takes button presses.
TEST_F(LevelScreenTest, ALevelWithoutScriptObjectIsNotOpenedAndReportsItsCalls)
{
    Run("function CRaisingLevel(name) error('CRaisingLevel raised') end");
    for (const char* className : {"CNoSuchLevel", "CRaisingLevel"}) {
        SCOPED_TRACE(className);
        Clear();
        Tessarin::CScreenEntity* before = CGameManager::GetInstance()->GetCurrentScreen();
        Run(std::string("opened = load_level('") + className + "', '" + kLevelFile + "')");
        EXPECT_FALSE(Global<bool>("opened"));
        EXPECT_EQ(before, CGameManager::GetInstance()->GetCurrentScreen());
        EXPECT_EQ(1, CountLog(std::string("The level ") + className + " of " + kLevelFile +
                              " could not be set up: its script made no level object."));
        Step();
        Step();
        for (EbrelFramework::CEntity* e : app->Manager().GetEntities())
            EXPECT_EQ(nullptr, dynamic_cast<CLevelScreen*>(e));
    }
    EXPECT_EQ(1, CountLog("CRaisingLevel raised"));
    EXPECT_EQ(0, CountLog("no script object for OnLoaded"));

    CLevelScreen* level = new CLevelScreen("CNoSuchLevel", kLevelFile);
    EXPECT_EQ(LUA_TNIL, luabind::type(level->GetScriptObject()));
    level->ButtonPressed("hint");
    level->DestroySelf();
    Step();
    Step();
    EXPECT_EQ(1, CountLog("no script object for OnButtonPress"));
    EXPECT_EQ(3, CountLog("no script object for OnDestroy")) << "the two levels not opened, and this one";
}

// A snapshot of the test level in mid-flight, saved under the build tree.
TEST_F(LevelScreenTest, SnapshotOfALevelWithAFlight)
{
    CLevelScreen* level = Load();
    ASSERT_NE(nullptr, level);
    tarn->Random_Seed(7);
    Find(kKey);
    Advance(1.45f);
    Draw();
    const std::filesystem::path shots = std::filesystem::path(VEILMARK_BIN_DIR) / ".." / "snapshots";
    std::filesystem::create_directories(shots);
    SavePng(shots / "level_flight.png");
    EXPECT_EQ(0xD04040u, Pixel(kFeather1.x, kFeather1.y));
    EXPECT_EQ(0xD04040u, Pixel(kFeather2.x, kFeather2.y));
    EXPECT_EQ(0x805020u, Pixel(kChest.x, kChest.y));
    EXPECT_EQ(0x406080u, Pixel(512, 752));
    EXPECT_EQ(0x808080u, Pixel(980, 700));
    EXPECT_EQ(0x202020u, Pixel(kKey.x, kKey.y));
    // The key is on its way, drawn at its flight position.
    CGameObject* key = level->GetObjectsInFlight().at(0);
    EXPECT_EQ(0xE0C040u, Pixel(int(key->GetScrX()), int(key->GetScrY())));
}

// A level screen that a script constructs belongs to the entity manager:
// collecting the script's value deletes nothing, and the value used after
// the manager deleted the screen is a script error.
TEST_F(LevelScreenTest, AScriptMadeLevelBelongsToTheEntityManager)
{
    Run(std::string("made = CLevelScreen('CTestLevel', '") + kLevelFile + "')");
    CLevelScreen* level = Global<CLevelScreen*>("made");
    ASSERT_NE(nullptr, level);
    EXPECT_EQ(Tessarin::CScriptTracked::Ownership::Manager, level->GetOwnership());
    const std::shared_ptr<Tessarin::ScriptLifeline> life = level->GetScriptLifeline();
    Run("made = nil collectgarbage('collect')");
    Step();
    EXPECT_TRUE(life->alive);
    Run("made = play_field:GetLevelScreen()");
    level->DestroySelf();
    Step();
    EXPECT_FALSE(life->alive);
    Run("ok, message = pcall(function() return made:GetNTasks() end)");
    EXPECT_FALSE(Global<bool>("ok"));
    EXPECT_NE(std::string::npos, Global<std::string>("message").find("deleted"));
}
