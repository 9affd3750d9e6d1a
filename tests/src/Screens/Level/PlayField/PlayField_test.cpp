#include "src/Screens/Level/PlayField/PlayField.h"

#include "src/Base/GameManager/GameManager.h"
#include "src/Screens/Level/LevelScreen.h"
#include "src/Screens/Level/PlayField/Factory.h"
#include "src/Screens/Level/PlayField/GameObject.h"
#include "src/Screens/ScriptedGameScreen.h"

#include "Tessarin/Core/Application.h"
#include "Tessarin/Scene/Animation.h"
#include "Tessarin/Scene/AnimationEffector.h"
#include "Tessarin/Scene/MovieEntity.h"
#include "Tessarin/Scene/MusicEntity.h"
#include "Tessarin/Scene/SoundEntity.h"
#include "Tessarin/Script/Console.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"
#include "tests/src/Screens/LevelTestSupport.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using EbrelFramework::CEntity;

namespace {

namespace fs = std::filesystem;

const std::string kLevelScript = std::string(VEILMARK_FIXTURES) + "/playfield/FieldLevel.lua";

// The screen tests' application (the headless engine, an entity manager and
// the game's object factory, without start-up), which can also be closed but
// for the scripts: one serves the whole program and is never deleted, since
// its destructor would close the script host, whose bindings the later tests
// go on using.
class FieldApp : public leveltest::LevelApp {
public:
    // What the destructor would do but closing the scripts.
    void Close()
    {
        delete m_entityManager;
        m_entityManager = nullptr;
        if (started)
            GetTarn()->System_Shutdown();
    }
};

// Sound, music, movie and plain entities that note Stop and Go.
std::vector<std::string> g_pauses;

template <class Base>
class Noting : public Base {
public:
    template <class... Args>
    explicit Noting(const std::string& tag, Args... args) : Base(args...), m_tag(tag)
    {
    }
    void Stop() override
    {
        g_pauses.push_back("Stop " + m_tag);
        Base::Stop();
    }
    void Go() override
    {
        g_pauses.push_back("Go " + m_tag);
        Base::Go();
    }

private:
    std::string m_tag;
};

class PlayFieldTest : public ::testing::Test {
public:
    // The scratch folder is both the current folder (scripts are run from
    // there) and the program folder (resources are loaded from there): its
    // data/ links to the shared test level's parts.
    static void SetUpTestSuite()
    {
        if (app)
            return;
        app = new FieldApp();
        fs::remove_all(Scratch());
        fs::create_directories(Scratch() / "data");
        const fs::path fixture = fs::path(VEILMARK_FIXTURES) / "levels" / "data";
        for (const char* part : {"Scripts", "Textures", "ParticleSystem", "Text"})
            fs::create_directory_symlink(fixture / part, Scratch() / "data" / part);
        // 20 x 20 textures: all opaque, and opaque only in the left half.
        Write(Scratch() / "solid.tga", scenetest::MakeTga(20, 20, [](int, int) { return 0xFF808080u; }));
        Write(Scratch() / "half.tga",
              scenetest::MakeTga(20, 20, [](int x, int) { return x < 10 ? 0xFF808080u : 0x00000000u; }));
        home = fs::current_path();
        fs::current_path(Scratch());
        const std::string folder = Scratch().string() + "/";
        std::snprintf(app->GetTarn()->szAppPath, sizeof(app->GetTarn()->szAppPath), "%s", folder.c_str());
        CGameManager::GetInstance()->SetUsersFile((Scratch() / "users.xml").string());
    }
    // After the last suite (see Closing below).
    static void Close()
    {
        if (!app)
            return;
        app->Close();
        fs::current_path(home);
        fs::remove_all(Scratch());
    }

    void SetUp() override
    {
        ASSERT_TRUE(app->started);
        log = std::make_unique<scenetest::LogCapture>();
        g_pauses.clear();
        CPlayField::SetTrackObjectUnderMouse(false);
        level = Load("CFieldLevel");
        ASSERT_TRUE(level);
        field = level->GetPlayField();
        ASSERT_TRUE(field);
        MoveTo(0, 0);
        Step();  // admitted
        Run("calls = {} HOOK = {} HINT_EXTRA = {}");
    }

    void TearDown() override
    {
        for (CEntity* e : app->Manager().GetEntities())
            e->Destroy();
        for (CEntity* e : app->Manager().GetPending())
            e->Destroy();
        Step();
        Step();
        log.reset();
    }

    static fs::path Scratch() { return fs::temp_directory_path() / "veilmark_playfield"; }
    static void Write(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    CLevelScreen* Load(const std::string& cls)
    {
        Run("load_level('" + cls + "', '" + kLevelScript + "')");
        for (CEntity* e : app->Manager().GetPending())
            if (CLevelScreen* made = dynamic_cast<CLevelScreen*>(e))
                if (!made->IsDestroyed() && made != level)
                    return made;
        return nullptr;
    }

    static void Run(const std::string& code) { EXPECT_TRUE(scenetest::RunToEnd(code)) << code; }

    // An object of the field from one of the textures, hot spot in the middle.
    CGameObject* Make(const std::string& name, float x, float y, float z, const std::string& texture = "solid")
    {
        std::unique_ptr<Tessarin::CAnimation> animation(
            Tessarin::CreateAnimationByTextureName((Scratch() / (texture + ".tga")).string()));
        return field->CreateObject(name, *animation, x, y, z, 0.0f, 1.0f, 1.0f);
    }

    void Step()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        float x = 0, y = 0;
        app->GetTarn()->Input_GetMousePos(&x, &y);
        app->SetMousePos(x, y);
        app->Manager().Update(0.125f);
        app->GetTarn()->_ClearQueue();
    }
    void MoveTo(int x, int y) { platform::headless::MouseMove(x, y); }
    void At(int x, int y)
    {
        MoveTo(x, y);
        Step();
    }
    // A press and a release within one frame (SDL numbering: 1 left, 3 right).
    void Click(int sdlButton, int x, int y)
    {
        platform::headless::MouseButton(sdlButton, true, x, y);
        platform::headless::MouseButton(sdlButton, false, x, y);
        Step();
    }

    // The level script's notes, in order; without the three that come every
    // frame unless asked for.
    std::vector<std::string> Calls(bool everyFrame = false) { return Calls(everyFrame, ""); }
    // Only the notes that begin with one of the prefixes (a blank-separated
    // list).
    std::vector<std::string> Only(const std::string& prefixes) { return Calls(false, " " + prefixes + " "); }
    std::vector<std::string> Calls(bool everyFrame, const std::string& prefixes)
    {
        std::vector<std::string> out;
        lua_State* L = ScriptHost::GetInstance()->GetState();
        luabind::object calls = luabind::globals(L)["calls"];
        for (luabind::iterator i(calls), end; i != end; ++i) {
            const std::string text = luabind::object_cast<std::string>(*i);
            const bool frame = text.rfind("OnMouseMove", 0) == 0 || text.rfind("OnUpdate", 0) == 0;
            const std::string first = " " + text.substr(0, text.find(' ')) + " ";
            if ((everyFrame || !frame) && (prefixes.empty() || prefixes.find(first) != std::string::npos))
                out.push_back(text);
        }
        Run("calls = {}");
        return out;
    }

    static FieldApp* app;
    static fs::path home;
    std::unique_ptr<scenetest::LogCapture> log;
    CLevelScreen* level = nullptr;
    CPlayField* field = nullptr;
};

FieldApp* PlayFieldTest::app = nullptr;
fs::path PlayFieldTest::home;

// Shuts the engine interface down once every suite has run.
class Closing : public ::testing::Environment {
public:
    void TearDown() override { PlayFieldTest::Close(); }
};
::testing::Environment* const s_closing = ::testing::AddGlobalTestEnvironment(new Closing);

typedef std::vector<std::string> Lines;

// --- Objects and the object under the mouse ----------------------------------

TEST_F(PlayFieldTest, EveryUpdateTestsTheMouseThenReportsCursorAndUpdate)
{
    EXPECT_EQ(nullptr, field->FindObjectByPos(tarnVector(10, 20)));
    EXPECT_EQ(-1.0f, field->GetMaxObjectZ());
    Run("calls = {}");
    MoveTo(10, 20);
    Step();
    Step();  // the mouse standing still is still reported
    EXPECT_EQ(Lines({"OnMouseMove 0 0 10 20", "OnUpdateCursorOverObject nil", "OnUpdate 0.125",
                     "OnMouseMove 10 20 10 20", "OnUpdateCursorOverObject nil", "OnUpdate 0.125"}),
              Calls(true));
}

TEST_F(PlayFieldTest, CreatesObjectsOnceByNameRegisteredAndAttachedToTheField)
{
    CGameObject* key = Make("Key", 100, 100, 3);
    ASSERT_TRUE(key);
    EXPECT_EQ(field, key->GetParent());
    EXPECT_EQ(key, level->GetObject("Key"));
    EXPECT_TRUE(field->HasObject("Key"));
    EXPECT_EQ(key, field->GetObject("Key"));
    EXPECT_EQ(nullptr, field->GetObject("Lamp"));
    EXPECT_FALSE(field->HasObject("Lamp"));

    std::unique_ptr<Tessarin::CAnimation> other(
        Tessarin::CreateAnimationByTextureName((Scratch() / "half.tga").string()));
    EXPECT_EQ(key, field->CreateObject("Key", *other, 7, 8, 9, 90, 2, 2));
    EXPECT_EQ(100.0f, key->GetX());
    EXPECT_EQ(3.0f, key->GetZ());
    EXPECT_EQ(1.0f, key->GetScaleX());
    EXPECT_EQ(1, log->Count("Trying to create object with dublicating name, \t\t\t\t\t"
                            "reference to existing object returned instead - Key"));

    CGameObject* turned = field->CreateObject("Turned", *other, 0, 0, 0, 90, 1, 1);
    EXPECT_FLOAT_EQ(float(M_PI / 2), turned->GetAngle());
    EXPECT_EQ(3.0f, field->GetMaxObjectZ());

    field->DeleteObject("Lamp");  // an unknown name does nothing
    field->RemoveObject("Lamp");
    EXPECT_FALSE(field->HasObject("Lamp"));
    EXPECT_EQ(2u, field->GetObjects().size());
}

TEST_F(PlayFieldTest, TheTopmostVisibleOpaqueNotIgnoredObjectIsFound)
{
    CGameObject* a = Make("A", 100, 100, 10);
    CGameObject* b = Make("B", 110, 100, 10);
    CGameObject* half = Make("Half", 300, 100, 20, "half");
    CGameObject* under = Make("Under", 300, 100, 1);
    const tarnVector overlap(105, 100), left(295, 100), right(305, 100);

    struct Case {
        const char* what;
        std::function<void()> change;
        tarnVector at;
        CGameObject* expected;
    };
    const std::vector<Case> cases = {
        {"equal z: the first created", [] {}, overlap, a},
        {"a higher z wins", [&] { b->SetZ(10.001f); }, overlap, b},
        {"an opaque texel of the top object", [] {}, left, half},
        {"a transparent texel lets the one beneath be found", [] {}, right, under},
        {"hidden", [&] { half->SetVisible(false); }, left, under},
        {"shown again", [&] { half->SetVisible(true); }, left, half},
        {"opacity 0", [&] { half->SetOpacity(0.0f); }, left, under},
        {"opacity back", [&] { half->SetOpacity(1.0f); }, left, half},
        {"ignored", [&] { field->IgnoreOnTestPoint("Half"); }, left, under},
        {"not ignored", [&] { field->DoNotIgnoreOnTestPoint("Half"); }, left, half},
        {"nothing there", [] {}, tarnVector(600, 600), nullptr},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(c.expected, field->FindObjectByPos(c.at)) << c.what;
    }
}

TEST_F(PlayFieldTest, EnterAndLeaveAreReportedInOrderWithTheObjectAlreadyChanged)
{
    Make("A", 100, 100, 1);
    Make("B", 120, 100, 1);  // touches A: one step goes from A straight onto B
    At(100, 100);
    EXPECT_EQ(Lines({"OnMouseMove 0 0 100 100", "OnObjectMouseEnter A", "OnUpdateCursorOverObject A", "OnUpdate 0.125"}),
              Calls(true));
    // With tracking on, each change is also printed on the console.
    Run("CPlayField.SetTrackObjectUnderMouse(true)");
    EXPECT_TRUE(CPlayField::GetTrackObjectUnderMouse());
    At(125, 100);
    EXPECT_EQ(Lines({"OnObjectMouseLeave A", "OnObjectMouseEnter B"}), Calls());
    // The console keeps its newest line first.
    const std::deque<std::string>& console = Tessarin::CConsole::GetInstance()->GetOutput();
    const auto left = std::find(console.rbegin(), console.rend(), "OnObjectMouseLeave: A z = 1");
    EXPECT_NE(console.rend(), left);
    EXPECT_NE(console.rend(), std::find(left, console.rend(), "Obj under mouse: B z = 1"));
    CPlayField::SetTrackObjectUnderMouse(false);
    At(126, 100);
    EXPECT_EQ(Lines(), Calls());
    At(300, 300);
    EXPECT_EQ(Lines({"OnObjectMouseLeave B"}), Calls());

    // An ignored task's objects are never under the mouse.
    Run("task = CTask('') task:AddObject('A') play_field:IgnoreTaskObjectsOnTestPoint(task)");
    EXPECT_TRUE(field->IsIgnoredOnTestPoint("A"));
    At(100, 100);
    EXPECT_EQ(Lines(), Calls());
    Run("play_field:DoNotIgnoreTaskObjectsOnTestPoint(task)");
    Step();
    EXPECT_EQ(Lines({"OnObjectMouseEnter A"}), Calls());

    // Deleting it: it leaves before it goes, and the next test starts from none.
    field->DeleteObject("A");
    EXPECT_EQ(Lines({"OnObjectMouseLeave A"}), Calls());
    At(300, 300);
    EXPECT_EQ(Lines(), Calls());
}

TEST_F(PlayFieldTest, PanelAndInventoryObjectsCoverTheField)
{
    // The panel's bar covers the bottom (y 736 to 768); the inventory holds
    // the "Crowbar" at (980, 700); a "Rope" is added beside it.
    Make("Low", 512, 730, 100);
    Make("UnderCrowbar", 980, 700, 100);
    Make("UnderRope", 900, 700, 100);
    std::unique_ptr<Tessarin::CAnimation> rope(
        Tessarin::CreateAnimationByTextureName((Scratch() / "solid.tga").string()));
    level->GetInventory()->CreateObject("Rope", *rope, 900, 700, 1, 0, 1, 1);

    At(512, 725);
    EXPECT_EQ(Lines({"OnObjectMouseEnter Low"}), Calls());
    // The panel finds its bar in its own update, after the field's.
    At(512, 738);
    Step();
    EXPECT_EQ(Lines({"OnObjectMouseLeave Low"}), Calls());

    struct Case {
        const char* tool;
        int x;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"", 980, "nil"},         // no tool: any inventory object covers
        {"", 900, "nil"},
        {"Crowbar", 980, "nil"},  // the tool itself covers
        {"Crowbar", 900, "UnderRope"},  // another inventory object does not
    };
    for (const Case& c : cases) {
        if (field->GetTool() != c.tool)
            field->SetTool(c.tool);
        At(c.x, 700);
        Step();
        Run("last_cursor = nil HOOK.OnUpdateCursorOverObject = function(o) last_cursor = o and o:GetName() or 'nil' end");
        Step();
        lua_State* L = ScriptHost::GetInstance()->GetState();
        EXPECT_EQ(c.expected, luabind::object_cast<std::string>(luabind::globals(L)["last_cursor"]))
            << c.tool << " at " << c.x;
        Run("HOOK.OnUpdateCursorOverObject = nil");
    }
}

TEST_F(PlayFieldTest, StopAndGoReachOnlySoundAndMovieDescendants)
{
    CGameObject* a = Make("A", 100, 100, 1);
    auto* sound = new Noting<Tessarin::CSoundEntity>("grandchild sound", std::string("Click"));
    auto* music = new Noting<Tessarin::CMusicEntity>("music", std::string("Theme"));
    auto* movie = new Noting<EbrelFramework::CMovieEntity>("movie");
    auto* plain = new Noting<CEntity>("plain");
    for (CEntity* e : std::vector<CEntity*>{sound, music, movie, plain})
        app->Manager().AddEntity(e);
    sound->AttachTo(a);
    music->AttachTo(field);
    movie->AttachTo(field);
    plain->AttachTo(field);

    field->Stop();
    EXPECT_TRUE(field->IsPaused());
    EXPECT_TRUE(a->IsPaused());  // through its parent
    EXPECT_EQ(Lines({"Stop grandchild sound", "Stop movie"}), g_pauses);
    Run("calls = {}");
    Step();
    EXPECT_EQ(Lines(), Calls(true));  // no update while paused
    g_pauses.clear();
    field->Go();
    EXPECT_FALSE(field->IsPaused());
    EXPECT_EQ(Lines({"Go grandchild sound", "Go movie"}), g_pauses);
}

// --- Clicks ------------------------------------------------------------------

TEST_F(PlayFieldTest, ButtonsBecomeLevelScriptCalls)
{
    Make("A", 100, 100, 1);
    struct Case {
        const char* tool;
        bool paused;
        int sdlButton;
        int x;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"", false, 1, 100, {"OnObjectMouseDown A 1", "OnObjectMouseUp A 1"}},
        {"", false, 3, 100, {"OnObjectMouseDown A 2", "OnObjectMouseUp A 2"}},
        {"", false, 1, 400, {"OnToolApply ", "OnObjectMouseUp nil 1"}},
        {"", true, 1, 100, {"OnObjectMouseUp A 1"}},
        {"Crowbar", false, 1, 100, {"OnToolApply Crowbar A", "OnObjectMouseUp A 1"}},
        {"Crowbar", false, 3, 100, {"OnToolApply Crowbar A", "OnObjectMouseUp A 2"}},
        {"Crowbar", false, 3, 400, {"OnToolApply ", "OnObjectMouseUp nil 2"}},
        {"Crowbar", true, 1, 100, {"OnToolApply Crowbar A", "OnObjectMouseUp A 1"}},
    };
    for (const Case& c : cases) {
        if (field->GetTool() != c.tool)
            field->SetTool(c.tool);
        At(c.x, 100);
        // A field that pauses in its own update still hears the buttons.
        Run(c.paused ? "HOOK.OnUpdate = function() play_field:Stop() end" : "HOOK.OnUpdate = nil");
        Calls();
        Click(c.sdlButton, c.x, 100);
        EXPECT_EQ(c.expected, Calls()) << c.tool << " paused " << c.paused << " button " << c.sdlButton << " at "
                                       << c.x;
        Run("HOOK.OnUpdate = nil");
        field->Go();
    }
}

// --- Tools -------------------------------------------------------------------

TEST_F(PlayFieldTest, TakingAndPuttingBackAToolMovesItsLayer)
{
    CEntity* crowbar = level->GetInventory()->GetObject("Crowbar");
    ASSERT_TRUE(crowbar);
    const float layer = crowbar->GetLayer();
    auto* clip = dynamic_cast<Tessarin::CRenderClipper*>(crowbar);

    field->SetTool("Crowbar");
    EXPECT_EQ("Crowbar", field->GetTool());
    EXPECT_EQ(layer + 1.0f, crowbar->GetLayer());
    EXPECT_EQ(field, crowbar->GetParent());
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->IsClippingEnabled());
    EXPECT_EQ(1024.0f, clip->GetClippingRect().x2);
    EXPECT_EQ(768.0f, clip->GetClippingRect().y2);
    EXPECT_EQ(Lines({"GetToolObject Crowbar", "GetToolObject Crowbar", "OnSetTool Crowbar"}), Calls());

    field->SetTool("");
    EXPECT_EQ("", field->GetTool());
    EXPECT_EQ(layer, crowbar->GetLayer());
    EXPECT_EQ(field, crowbar->GetParent());  // put back, but attached nowhere else
    EXPECT_EQ(Lines({"GetToolObject Crowbar"}), Calls());

    // A name the inventory has no object for: skipped with a Warning row.
    field->SetTool("Ladder");
    EXPECT_EQ("Ladder", field->GetTool());
    EXPECT_EQ(Lines({"GetToolObject Ladder", "GetToolObject Ladder", "OnSetTool Ladder"}), Calls());
    EXPECT_EQ(2, log->Count("gave no object for the tool \"Ladder\""));
}

TEST_F(PlayFieldTest, AFoundToolGoesToTheInventoryAndTheLevelScript)
{
    CGameObject* a = Make("A", 100, 100, 1);
    field->OnToolFound("Wrench", a, nullptr);
    EXPECT_EQ(Lines({"AddTool Wrench", "OnToolFound A"}), Calls());
}

TEST_F(PlayFieldTest, AToolFoundBeforeTheLevelScriptExistsIsToldAtTheNextTimerAdvance)
{
    // "CEarlyLevel" finds a tool in its constructor, before the level screen
    // keeps its script object; EARLY_DELETE also deletes the object then.
    // The last case takes the level screen away from under its field.
    enum Gone { kNothing, kObject, kLevel };
    for (Gone gone : {kNothing, kObject, kLevel}) {
        Run(std::string("EARLY_DELETE = ") + (gone == kObject ? "true" : "false"));
        CLevelScreen* early = Load("CEarlyLevel");
        ASSERT_TRUE(early);
        CPlayField* earlyField = early->GetPlayField();
        EXPECT_EQ(Lines({"AddTool Wrench"}), Only("AddTool OnToolFound"));
        Step();  // admitted
        if (gone == kLevel) {
            earlyField->Detach();
            early->Destroy();
            Step();  // the level screen is deleted, its field lives on
            EXPECT_EQ(nullptr, earlyField->GetLevelScreen());
        }
        Step();
        EXPECT_EQ(gone == kNothing ? Lines({"OnToolFound Early"}) : Lines(), Only("AddTool OnToolFound")) << gone;
        if (gone == kLevel)
            earlyField->Destroy();
        else
            early->DestroySelf();
        Step();
    }
}

// --- Found objects -----------------------------------------------------------

TEST_F(PlayFieldTest, AFoundObjectLeavesTheFieldAndIsToldLeaveOncePerRole)
{
    Make("Key", 100, 100, 1);
    Make("Cup", 300, 100, 1);
    Run("task = CTask('', '') task:AddObject('Key') task:AddObject('Cup') play_field:GetLevelScreen():AddTask(task)");
    At(100, 100);
    Calls();

    CGameObject* key = field->GetObject("Key");
    field->OnObjectFound(key);
    EXPECT_EQ(Lines({"OnObjectMouseLeave Key", "OnObjectFound Key", "OnObjectMouseLeave Key"}),
              Only("OnObjectMouseLeave OnObjectFound"));
    EXPECT_FALSE(field->HasObject("Key"));
    EXPECT_FALSE(key->IsDestroyed());
    EXPECT_NE(field, key->GetParent());

    field->OnObjectFound(field->GetObject("Cup"));
    EXPECT_EQ(Lines({"OnObjectMouseLeave Cup", "OnObjectFound Cup"}), Only("OnObjectMouseLeave OnObjectFound"));
}

// A level whose "OnObjectFound" finds the same object again: the inner call
// finds it and takes it out of the field, and the outer one, back from the
// script, sees it gone and stops there. One flight, one arrival.
TEST_F(PlayFieldTest, FoundAgainFromItsOwnOnObjectFoundTheObjectFliesOnce)
{
    Make("Key", 100, 100, 1);
    Run("task = CTask('', '') task:AddObject('Key') play_field:GetLevelScreen():AddTask(task)"
        " again = false HOOK.OnObjectFound = function(object)"
        " if not again then again = true play_field:OnObjectFound(object) end end");
    Calls();

    CGameObject* key = field->GetObject("Key");
    field->OnObjectFound(key);
    EXPECT_FALSE(field->HasObject("Key"));
    int flights = 0;
    for (CEntity* child : key->GetChildren())
        flights += dynamic_cast<EbrelFramework::CAnimationEffector*>(child) != nullptr;
    EXPECT_EQ(1, flights);
    for (int i = 0; i < 24; ++i)  // 3 s: past the arrival at 1.85 s
        Step();
    EXPECT_EQ(Lines({"OnObjectFound Key", "OnObjectFound Key", "OnLastItemFound Key", "OnObjectReachPanel Key",
                     "OnAllItemsFound"}),
              Only("OnObjectFound OnLastItemFound OnObjectReachPanel OnAllItemsFound"));
    Run("HOOK = {} again = nil");
}

// --- Hints -------------------------------------------------------------------

class HintTest : public PlayFieldTest {
protected:
    void SetUp() override
    {
        PlayFieldTest::SetUp();
        Make("K1", 100, 100, 7);
        Make("K2", 300, 200, 2);
        Make("Chest", 500, 300, 4);
        Run("task = CTask('', '') task:AddObject('K1') task:AddObject('K2') play_field:GetLevelScreen():AddTask(task)");
        Calls();
        // The draws of every run are the same whatever ran before; with
        // this seed a plain draw would give the same object twice in a row
        // within the first hints, which the hints must not.
        app->GetTarn()->Random_Seed(kHintSeed);
    }
    static const int kHintSeed = 7;
    // The objects hinted by n hints in a row ("-" when none was given).
    Lines Hints(int n)
    {
        Lines out;
        for (int i = 0; i < n; ++i) {
            const bool given = field->Hint();
            const Lines calls = Calls();
            if (!given) {
                EXPECT_EQ(Lines(), calls);
                out.push_back("-");
                continue;
            }
            EXPECT_EQ(1u, calls.size());
            out.push_back(calls.empty() ? "?" : calls[0]);
        }
        return out;
    }
};

TEST_F(HintTest, TwoCandidatesAlternateAndTheCompositionPlaysAboveTheObject)
{
    const Lines hints = Hints(4);
    const std::string k1 = "PlayHintComposition 100 100 57", k2 = "PlayHintComposition 300 200 52";
    ASSERT_TRUE(hints[0] == k1 || hints[0] == k2) << hints[0];
    for (size_t i = 1; i < hints.size(); ++i)
        EXPECT_NE(hints[i - 1], hints[i]) << i;
    // Each hint writes a Debug row for every candidate.
    EXPECT_EQ(4, log->Count("obj->GetName() = K1"));
    EXPECT_EQ(4, log->Count("obj->GetName() = K2"));
}

TEST_F(HintTest, CandidatesAndExtraNames)
{
    struct Case {
        const char* what;
        const char* setup;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"one candidate is hinted again and again", "play_field:IgnoreOnTestPoint('K2')",
         {"PlayHintComposition 100 100 57", "PlayHintComposition 100 100 57"}},
        {"an extra name drops that candidate", "HINT_EXTRA = {'K1'}",
         {"PlayHintComposition 300 200 52", "PlayHintComposition 300 200 52"}},
        {"no candidates: the extra names' objects", "HINT_EXTRA = {'Chest'} "
         "play_field:GetObject('K1'):SetVisible(false) play_field:GetObject('K2'):SetOpacity(0)",
         {"PlayHintComposition 500 300 54", "PlayHintComposition 500 300 54"}},
        {"none at all: nothing happens", "play_field:GetObject('K1'):SetVisible(false) "
         "play_field:IgnoreOnTestPoint('K2')", {"-", "-"}},
        {"an extra name of no object is skipped", "HINT_EXTRA = {'Ghost'} "
         "play_field:GetObject('K1'):SetVisible(false) play_field:IgnoreOnTestPoint('K2')", {"-", "-"}},
    };
    for (const Case& c : cases) {
        Run(std::string("HINT_EXTRA = {} play_field:GetObject('K1'):SetVisible(true) "
                        "play_field:GetObject('K2'):SetOpacity(1) play_field:DoNotIgnoreOnTestPoint('K2') ") +
            c.setup);
        EXPECT_EQ(c.expected, Hints(2)) << c.what;
    }
    EXPECT_EQ(2, log->Count("\"Ghost\""));
}

// --- Objects that scripts destroy behind the field's back --------------------

TEST_F(PlayFieldTest, AnObjectDestroyedByAScriptIsForgotten)
{
    Make("Key", 100, 100, 1);
    Make("Parent", 300, 100, 1);
    Make("Child", 300, 100, 2);
    Run("task = CTask('', '') task:AddObject('Key') task:AddObject('Child') play_field:GetLevelScreen():AddTask(task)"
        " play_field:GetObject('Child'):AttachTo(play_field:GetObject('Parent'))");
    At(100, 100);
    ASSERT_TRUE(field->Hint());
    ASSERT_TRUE(field->Hint());  // both were hinted last once
    Calls();

    // The object under the mouse and hinted, destroyed itself; another
    // through its parent, which the field deletes.
    Run("play_field:GetObject('Key'):Destroy() play_field:DeleteObject('Parent')");
    EXPECT_FALSE(field->HasObject("Key"));
    EXPECT_FALSE(field->HasObject("Child"));
    Step();  // deleted
    Step();
    At(300, 100);
    EXPECT_FALSE(field->Hint());
    EXPECT_EQ(Lines(), Calls());
    EXPECT_TRUE(field->GetObjects().empty());
    EXPECT_EQ(nullptr, field->FindObjectByPos(tarnVector(100, 100)));
    CGameObject* again = Make("Key", 100, 100, 1);
    EXPECT_EQ(field, again->GetParent());
}

TEST_F(PlayFieldTest, TheGlobalNamesTheNewestFieldAndNeverAFreedOne)
{
    CLevelScreen* second = Load("CFieldLevel");
    ASSERT_TRUE(second);
    Run("newest = play_field:GetLevelScreen()");
    lua_State* L = ScriptHost::GetInstance()->GetState();
    EXPECT_EQ(second, luabind::object_cast<CLevelScreen*>(luabind::globals(L)["newest"]));

    second->DestroySelf();
    Step();
    Step();
    EXPECT_FALSE(scenetest::RunToEnd("play_field:HasObject('Key')"));
    EXPECT_EQ(1, log->Count("attempt to use a deleted entity"));
}

}  // namespace
