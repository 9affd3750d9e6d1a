// The game's script vocabulary as scripts call it: every name is there,
// overloads are told apart by their arguments, vectors and rectangles,
// fix_angle, the lists' index checks, the music end callbacks in all three
// forms, the music duration, precaching, shared font settings, the texture
// fallback of CreateAnimation and the log rows.
#include "src/Base/GameManager/GameManager.h"

#include "Tessarin/Resources/ResourceManager.h"
#include "Tessarin/Saving/Player.h"
#include "Tessarin/System/GameLog.h"
#include "Tessarin/Scene/Animation.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnResourceManager.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"
#include "tests/Tessarin/Scene/SoundTestSupport.h"
#include "tests/platform/d3dx8/image_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using scenetest::RunToEnd;

float FixAngleOf(const std::string& expression)
{
    ScriptHost::GetInstance()->RunString("result = fix_angle(" + expression + ")");
    lua_State* L = ScriptHost::GetInstance()->GetState();
    lua_getglobal(L, "result");
    const float value = lua_isnumber(L, -1) ? float(lua_tonumber(L, -1)) : -1.0f;
    lua_pop(L, 1);
    return value;
}

std::string GlobalString(const char* name)
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    lua_getglobal(L, name);
    const std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<not a string>";
    lua_pop(L, 1);
    return value;
}

// The engine as start-up leaves it for the vocabulary: the engine interface
// started headless, entities, a resource-script manager and audio on the
// headless mixer. Made only when the program has no engine object of its
// own already (this program starts one application for all its tests).
class VocabularyEngine : public soundtest::AudioEngineOn<entitytest::StartedEngine> {
public:
    VocabularyEngine() { m_resourceManager = new tarnResourceManager(); }
    ~VocabularyEngine() override
    {
        delete m_resourceManager;
        m_resourceManager = nullptr;
    }
};

// The engine the tests use, theirs or the program's, and the frames that
// move its clock, entities and tracks together.
class TestEngine {
public:
    TestEngine()
    {
        if (!EbrelFramework::CEngine::GetInstance())
            m_own.reset(new VocabularyEngine());
        m_engine = EbrelFramework::CEngine::GetInstance();
        started = m_own ? m_own->started : m_engine != nullptr;
        deviceOpen = m_engine && m_engine->GetAudioManager() && m_engine->GetAudioManager()->GetDevice();
    }
    EntityManager& Manager() { return *m_engine->GetEntityManager(); }
    AudioManager& Audio() { return *m_engine->GetAudioManager(); }
    EbrelFramework::CEngine& Engine() { return *m_engine; }
    void Frames(int count, uint32_t ms)
    {
        for (int i = 0; i < count; ++i) {
            platform::AdvanceManualClock(ms);
            Manager().Update(float(ms) / 1000.0f);
            Audio().Update(float(ms) / 1000.0f);
        }
    }

    bool started = false;
    bool deviceOpen = false;

private:
    std::unique_ptr<VocabularyEngine> m_own;
    EbrelFramework::CEngine* m_engine = nullptr;
};

// What the game log gains while the test runs.
class LogRows {
public:
    LogRows() : m_before(Text()) {}
    int Count(const std::string& what) const { return Occurrences(Text(), what) - Occurrences(m_before, what); }

private:
    static int Occurrences(const std::string& text, const std::string& what)
    {
        int count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }
    static std::string Text()
    {
        std::string path = GameLog::GetInstance()->GetPath();
        if (path.empty())
            path = EbrelFramework::CEngine::GetInstance()->GetSavePath("Log.html");
        std::replace(path.begin(), path.end(), '\\', '/');  // the save path in Windows form
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string m_before;
};

class GameBindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.started);
        folder = fs::temp_directory_path() /
                 ("veilmark_voc_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string File(const std::string& name, const std::string& bytes)
    {
        const fs::path path = folder / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    static std::string Tga()
    {
        return scenetest::MakeTga(4, 4, [](int, int) { return 0xFF00FF00u; });
    }

    TestEngine engine;
    fs::path folder;
};

TEST_F(GameBindingsTest, EveryNameIsBound)
{
    const char* functions[] = {
        "LoadSound", "LoadMusic", "PlaySound", "PlayMusic", "StopMusic", "SetMusicFadeRate",
        "GetCurrentMusicTrackName", "GetCurrentMusicTrackDuration", "SetFocusTo", "ReleaseFocus",
        "Input_GetKeyState", "GetMousePos", "GetRandomFloat", "MakePositionKeysBySpline", "fix_angle",
        "GetString", "ExplodeString", "ParseDirectory", "IsFileExists", "ExtractFilePath", "ExtractFileName",
        "ExtractFileExtention", "ParseToolsDirectory", "PreCacheFont", "PreCacheTexture", "PreCacheDirectory",
        "SetFontSettings", "GetAnimation", "CreateAnimation", "Log", "LogInt", "LogFloat", "PrintEntityList",
        "GetEngine", "IsDebugMode", "IsBuildForCustomerMode"};
    for (const char* name : functions)
        EXPECT_TRUE(RunToEnd(std::string("assert(type(") + name + ") == 'function')")) << name;
    for (const char* name : {"ToolInfo", "Rect", "Vector", "Engine", "vector_tool_info", "vector_string",
                             "vector_players", "CGameManager", "SpriteEntity", "CreditsText"})
        EXPECT_TRUE(RunToEnd(std::string("assert(") + name + ")")) << name;
    EXPECT_TRUE(RunToEnd("assert(IsDebugMode() == false and IsBuildForCustomerMode() == true)"));
    const std::string cursor = engine.Engine().GetCursor();
    EXPECT_TRUE(RunToEnd("GetEngine():SetCursor('Pointer') assert(GetEngine():GetCursor() == 'Pointer')"));
    EXPECT_EQ("Pointer", engine.Engine().GetCursor());
    engine.Engine().SetCursor(cursor);
}

// A call that fits no overload is a script error, and so is a missing
// argument: nothing has defaults.
TEST_F(GameBindingsTest, CallsThatFitNoOverloadAreScriptErrors)
{
    const char* calls[] = {
        "PlayMusic('x')",
        "PlayMusic('x', true, 'f', {}, 1)",
        "SetFontSettings('f.fnt', 1)",
        "ParseToolsDirectory('a', 'b')",
        "fix_angle()",
        "Vector(1, 2):Angle()",
    };
    for (const char* call : calls)
        EXPECT_TRUE(RunToEnd(std::string("assert(not pcall(function() ") + call + " end))")) << call;
}

// Operators work on single-precision components; equality is exact, so it
// never holds for NaN, and numbers that round to the same float are equal.
TEST_F(GameBindingsTest, VectorsAndRectangles)
{
    const char* checks[] = {
        "Vector(1, 2) == Vector(1, 2)",
        "Vector(1, 2) ~= Vector(1, 2.5)",
        "Vector(1, 2) == Vector(1, 2 + 1e-9)",
        "Vector(0/0, 2) ~= Vector(0/0, 2)",
        "(-Vector(1, -2)) == Vector(-1, 2)",
        "Vector(1, 2) + Vector(3, 4) == Vector(4, 6)",
        "Vector(1, 2) - Vector(3, 5) == Vector(-2, -3)",
        "Vector(1, 2) * 3 == Vector(3, 6)",
        "Vector(3, 6) / 3 == Vector(1, 2)",
        "Vector(3, 4):Length() == 5",
        "Vector().x == 0 and Vector().y == 0",
        "math.abs(Vector(0, 2):Angle(nil) - math.pi / 2) < 1e-6",
        "math.abs(Vector(1, 0):Angle(Vector(0, 3)) - math.pi / 2) < 1e-6",
        "Rect().x1 == 0 and Rect().y1 == 0 and Rect().x2 == 0 and Rect().y2 == 0",
        "Rect(1, 2, 3, 4).x2 == 3",
    };
    for (const char* check : checks)
        EXPECT_TRUE(RunToEnd(std::string("assert(") + check + ")")) << check;
    // Rotate turns the vector in place and gives that same value back.
    EXPECT_TRUE(RunToEnd("v = Vector(1, 0)\n"
                         "r = v:Rotate(math.pi / 2)\n"
                         "assert(rawequal(r, v))\n"
                         "assert(math.abs(v.x) < 1e-6 and math.abs(v.y - 1) < 1e-6)\n"
                         "w = Vector(2, 0):Rotate(math.pi)\n"
                         "collectgarbage()\n"
                         "assert(math.abs(w.x + 2) < 1e-6)"));
}

// The folded angle is the result; 2π is its single-precision value.
TEST_F(GameBindingsTest, FixAngleGivesTheFoldedAngle)
{
    const double twoPi = 6.2831854820251465;
    const struct {
        const char* angle;
        float expected;
    } cases[] = {
        {"1", 1.0f},
        {"0", 0.0f},
        {"-0.5", float(-0.5f + twoPi)},
        {"7", float(7.0f - twoPi)},
        {"6.2831854820251465", 0.0f},
        {"-6.2831854820251465 * 2 - 1", float(twoPi - 1.0)},
        {"-1e-9", 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, FixAngleOf(c.angle), 2e-6) << c.angle;
    // Angles so large that adding 2π changes nothing still come back folded.
    for (const char* huge : {"1e20", "-1e20", "3e38"}) {
        const float folded = FixAngleOf(huge);
        EXPECT_TRUE(folded >= 0.0f && folded < twoPi) << huge << " -> " << folded;
    }
    EXPECT_TRUE(std::isinf(FixAngleOf("math.huge")));
    EXPECT_TRUE(RunToEnd("local a = fix_angle(0/0) assert(a ~= a)"));
}

// "get" and "erase" outside 0 .. size - 1 raise a script error and leave the
// list alone.
TEST_F(GameBindingsTest, ListIndexesOutsideTheListAreScriptErrors)
{
    EXPECT_TRUE(RunToEnd("list = ExplodeString(',', 'a,b,c')\n"
                         "assert(list:size() == 3 and list:get(2) == 'c')\n"
                         "for _, i in ipairs({-1, 3, 1e12}) do\n"
                         "  assert(not pcall(function() return list:get(i) end))\n"
                         "  assert(not pcall(function() list:erase(i) end))\n"
                         "end\n"
                         "assert(list:size() == 3)\n"
                         "list:erase(0)\n"
                         "assert(list:size() == 2 and list:get(0) == 'b')"));
    File("Tools/Lamp/LampInvIcon.png", Tga());
    File("Tools/Lamp/LampWndIcon.png", Tga());
    ASSERT_TRUE(RunToEnd("tools = ParseToolsDirectory([[" + (folder / "Tools").string() + "]])\n"
                         "assert(tools:size() == 1)\n"
                         "local t = tools:get(0)\n"
                         "assert(t.toolName == 'Lamp')\n"
                         "assert(not pcall(function() t.toolName = 'x' end))\n"
                         "for _, i in ipairs({-1, 1}) do\n"
                         "  assert(not pcall(function() return tools:get(i) end))\n"
                         "end"));
}

// The three forms of "PlayMusic": repeating without end, the global function
// at the end, the value's method with the value itself at the end.
TEST_F(GameBindingsTest, MusicEndCallbacksInAllThreeForms)
{
    ASSERT_TRUE(engine.deviceOpen);
    const std::string oneSecond = soundtest::AudioFixture("tone_22050_mono.ogg");
    ASSERT_TRUE(RunToEnd("LoadMusic('A', [[" + oneSecond + "]])\n"
                         "LoadMusic('B', [[" + oneSecond + "]])\n"
                         "LoadMusic('C', [[" + oneSecond + "]])\n"
                         "ended = {}\n"
                         "function OnGlobalEnd() table.insert(ended, 'global') end\n"
                         "holder = { name = 'holder' }\n"
                         "function holder:OnEnd() table.insert(ended, self.name) end"));

    ASSERT_TRUE(RunToEnd("PlayMusic('A', false)"));
    engine.Frames(25, 100);
    ASSERT_TRUE(RunToEnd("assert(#ended == 0 and GetCurrentMusicTrackName() == 'A')"));

    ASSERT_TRUE(RunToEnd("PlayMusic('B', false, 'OnGlobalEnd')"));
    engine.Frames(15, 100);
    ASSERT_TRUE(RunToEnd("PlayMusic('C', false, 'OnEnd', holder)"));
    engine.Frames(15, 100);
    EXPECT_TRUE(RunToEnd("assert(#ended == 2, #ended)\n"
                         "assert(ended[1] == 'global' and ended[2] == 'holder')"));
}

// A track still playing when the scripts close keeps a method call for its
// end: the call is never made, and what it holds goes with the track. Run
// in a child process of its own (closing the scripts is for the end of a
// program), whose leak check at exit fails it for a single lost byte.
TEST_F(GameBindingsTest, AnEndCallLeftWhenTheScriptsCloseIsFreed)
{
    ASSERT_TRUE(engine.deviceOpen);
    const std::string oneSecond = soundtest::AudioFixture("tone_22050_mono.ogg");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool played = RunToEnd("LoadMusic('Last', [[" + oneSecond + "]])\n"
                                         "holder = {}\n"
                                         "function holder:OnEnd() error('called after the end') end\n"
                                         "PlayMusic('Last', false, 'OnEnd', holder)");
            engine.Frames(2, 100);
            ScriptHost::Close();
            engine.Audio().StopMusic("Last");
            std::exit(played ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The duration counts the stream's frames at 44100 a second: one second at
// 22050 Hz reads 0.5. Without a current track it is 0; a second load of a
// name keeps the first track.
TEST_F(GameBindingsTest, MusicDurationAndLoadingTwice)
{
    ASSERT_TRUE(engine.deviceOpen);
    EXPECT_TRUE(RunToEnd("StopMusic(GetCurrentMusicTrackName(), true)\n"
                         "assert(GetCurrentMusicTrackName() == '' and GetCurrentMusicTrackDuration() == 0)"));
    const std::string oneSecond = soundtest::AudioFixture("tone_22050_mono.ogg");
    const std::string other = soundtest::AudioFixture("tone_44100_stereo.ogg");
    ASSERT_TRUE(RunToEnd("LoadMusic('Theme', [[" + oneSecond + "]])\n"
                         "LoadMusic('Theme', [[" + other + "]])\n"
                         "PlayMusic('Theme', false)\n"
                         "duration = GetCurrentMusicTrackDuration()"));
    lua_State* L = ScriptHost::GetInstance()->GetState();
    lua_getglobal(L, "duration");
    EXPECT_FLOAT_EQ(0.5f, float(lua_tonumber(L, -1)));
    lua_pop(L, 1);

    ASSERT_TRUE(RunToEnd("LoadSound('Click', [[" + oneSecond + "]])\n"
                         "LoadSound('Click', [[" + other + "]])"));
    ASSERT_TRUE(engine.Audio().FindSound("Click"));
    EXPECT_EQ(22050, engine.Audio().FindSound("Click")->GetStream()->getLength());

    // A fade-out keeps the fading flag set; the immediate stop clears it.
    ASSERT_TRUE(RunToEnd("StopMusic('Theme', true)"));
    EXPECT_TRUE(engine.Audio().FindMusic("Theme")->IsFading());
    ASSERT_TRUE(RunToEnd("StopMusic('Theme', false) SetMusicFadeRate('Theme', 0.001)"));
    EXPECT_FALSE(engine.Audio().FindMusic("Theme")->IsFading());
    EXPECT_FLOAT_EQ(0.01f, engine.Audio().FindMusic("Theme")->GetFadingRate());
}

// PreCacheTexture tells whether a texture was loaded; PreCacheDirectory
// keeps every file of the folder, a text file too, and stops with a script
// error on a folder that cannot be listed.
TEST_F(GameBindingsTest, Precaching)
{
    const std::string good = File("Pre/good.tga", Tga());
    File("Pre/notes.txt", Tga());  // an image in a text file's name
    File("Pre/Sub/inner.tga", Tga());
    EXPECT_TRUE(RunToEnd("assert(PreCacheTexture([[" + good + "]]) == true)\n"
                         "assert(PreCacheTexture([[" + (folder / "missing.png").string() + "]]) == false)\n"
                         "assert(PreCacheTexture([[" + File("broken.png", "not an image") + "]]) == false)"));
    EXPECT_TRUE(RunToEnd("PreCacheDirectory([[" + (folder / "Pre").string() + "]])"));
    // Kept by the cache: still there after the files are gone.
    fs::remove_all(folder / "Pre");
    Tessarin::CResourceManager* cache = Tessarin::CResourceManager::GetInstance();
    Tessarin::CResourceManager::TextureHandle handle;
    EXPECT_NE(0u, cache->GetTexture(handle, (folder / "Pre" / "notes.txt").string(), false).Get());
    EXPECT_EQ(0u, cache->GetTexture(handle, (folder / "Pre" / "Sub" / "inner.tga").string(), false).Get());
    EXPECT_TRUE(RunToEnd("assert(not pcall(PreCacheDirectory, [[" + (folder / "nowhere").string() + "]]))"));
}

// Font settings hold for every user of the font file; the short form sets
// the colour white. A font that cannot be loaded changes nothing.
TEST_F(GameBindingsTest, FontSettingsAreSharedByEveryUser)
{
    const std::string file = File("shared.fnt", "[TARNFONT]\nChar=41,0,0,10,10,0,0\n");
    Tessarin::CResourceManager::FontHandle user;
    Tessarin::CResourceManager::GetInstance()->GetFont(user, file, false, false);
    ASSERT_NE(nullptr, user.Get());
    ASSERT_TRUE(RunToEnd("SetFontSettings([[" + file + "]], 2.5, 1.5, '0x80FF0000')\n"
                         "PreCacheFont([[" + file + "]])"));
    EXPECT_EQ(2.5f, user.Get()->GetTracking());
    EXPECT_EQ(1.5f, user.Get()->GetSpacing());
    ASSERT_TRUE(RunToEnd("SetFontSettings([[" + file + "]], -1, 1)"));
    EXPECT_EQ(-1.0f, user.Get()->GetTracking());
    EXPECT_TRUE(RunToEnd("SetFontSettings([[" + (folder / "none.fnt").string() + "]], 1, 1, '0xFFFFFFFF')"));
}

// CreateAnimation takes the ".dds" of a ".png" that cannot be loaded; the
// animation belongs to the script value and goes with it.
TEST_F(GameBindingsTest, CreateAnimationFallsBackToDds)
{
    File("Anim/pic.png", "not an image");
    d3dxtest::Bytes dds = d3dxtest::DdsHeader(2, 2, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    for (int i = 0; i < 4; ++i)
        for (uint8_t b : {0x00, 0xFF, 0x00, 0xFF})
            dds.push_back(b);
    File("Anim/pic.dds", std::string(dds.begin(), dds.end()));
    File("Anim/plain.png", "not an image either");
    ASSERT_TRUE(RunToEnd("a = CreateAnimation([[" + (folder / "Anim" / "pic.png").string() + "]], 0, 0, 2, 2, 1, 0)\n"
                         "b = CreateAnimation([[" + (folder / "Anim" / "plain.png").string() +
                         "]], 0, 0, 2, 2, 1, 0)\n"
                         "assert(a:GetWidth() == 2)"));
    luabind::object a = luabind::globals(ScriptHost::GetInstance()->GetState())["a"];
    luabind::object b = luabind::globals(ScriptHost::GetInstance()->GetState())["b"];
    EXPECT_NE(0u, luabind::object_cast<Tessarin::CAnimation*>(a)->GetTextureHandle().Get());
    EXPECT_EQ(0u, luabind::object_cast<Tessarin::CAnimation*>(b)->GetTextureHandle().Get());
    a = luabind::object();
    b = luabind::object();
    ASSERT_TRUE(RunToEnd("a = nil b = nil collectgarbage()"));  // no leak under the sanitizer
}

TEST_F(GameBindingsTest, LogRowsAndStrings)
{
    LogRows log;
    ASSERT_TRUE(RunToEnd("Log('hello') LogInt(-42) LogFloat(1.5)\n"
                         "missing = GetString('NO_SUCH_KEY')"));
    EXPECT_EQ(1, log.Count("Lua: hello"));
    EXPECT_EQ(1, log.Count("Lua: -42"));
    EXPECT_EQ(1, log.Count("Lua: 1.5"));
    EXPECT_EQ("$ NO STRING $NO_SUCH_KEY", GlobalString("missing"));

    auto* entity = new EbrelFramework::CEntity();
    entity->SetName("Lantern");
    engine.Manager().AddEntity(entity);
    engine.Manager().Update(0.0f);
    ASSERT_TRUE(RunToEnd("PrintEntityList()"));
    EXPECT_EQ(1, log.Count("Entity list:"));
    EXPECT_EQ(1, log.Count("Lantern"));
}

// "GM": players found ignoring case (the earlier of two such records),
// volumes applied clamped but stored as given, the list itself and its index
// checks. The manager here is the test's own, published as "GM".
TEST_F(GameBindingsTest, GameManagerMembers)
{
    auto manager = std::make_unique<CGameManager>();
    ASSERT_TRUE(RunToEnd("assert(GM:GetMusicVolume() == 0.5 and GM:GetSoundVolume() == 0.5)\n"
                         "assert(GM:GetFullScreen() and GM:GetShowCustomCursor())\n"
                         "assert(GM:AddPlayer('anna') and GM:GetProfilesCount() == 1)\n"
                         "assert(GM:SetCurrPlayer('anna'))\n"
                         "assert(GM:IsDebugTasksMode() == false)"));
    // A second record whose name differs only in case, behind the first.
    Tessarin::SPlayer* second = new Tessarin::SPlayer("Anna", (folder / "Anna_state.xml").string());
    manager->GetPlayers().push_back(second);
    EXPECT_TRUE(RunToEnd("assert(GM:GetPlayer('ANNA').name == 'anna')\n"
                         "assert(GM:GetPlayer('nobody') == nil)\n"
                         "local list = GM:GetPlayers()\n"
                         "assert(list:size() == 2 and list:get(1).name == 'Anna')\n"
                         "assert(not pcall(function() return list:get(2) end))\n"
                         "assert(not pcall(function() return list:get(-1) end))\n"
                         "assert(vector_players():size() == 0)"));
    manager->GetPlayers().pop_back();
    delete second;

    ASSERT_TRUE(RunToEnd("GM:SetMusicVolume(1.7) GM:SetSoundVolume(-0.5)"));
    EXPECT_FLOAT_EQ(1.0f, engine.Audio().GetMusicVolume());
    EXPECT_FLOAT_EQ(0.0f, engine.Audio().GetSoundVolume());
    EXPECT_TRUE(RunToEnd("assert(math.abs(GM:GetMusicVolume() - 1.7) < 1e-6)\n"
                         "assert(GM:GetSoundVolume() == -0.5)\n"
                         "GM.last_players_load_result_ = 'seen'\n"
                         "assert(GM.last_players_load_result_ == 'seen')"));
    EXPECT_EQ("seen", manager->last_players_load_result_);
    ASSERT_TRUE(RunToEnd("GM:SetMusicVolume(0.8) GM:SetSoundVolume(1) GM = nil"));
}

}  // namespace
