/*
 * Exercises the engine singleton: its defaults and do-nothing hooks, and one TARN interface shared
 * between engines. On the start-up fixture's root and save folder, it covers the whole start: the
 * settings are copied into the save folder, then the interface, audio, resources and entities are
 * created in order and torn down in reverse. Further tests drive single frames to check the time
 * scale, the order in which entities, audio and the program update, the quit flag and the engine
 * cursor. They read both app.log and Log.html to see what each failure leaves there.
 */
#include "Tessarin/Core/Engine.h"

#include "StartupFixture.h"
#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Entities/Entity.h"
#include "Tessarin/Entities/EntityManager.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnStringTable.h"
#include "platform/d3d8/d3d8_device.h"
#include "platform/d3d8/d3d8_drawlog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

using EbrelFramework::CEngine;

TEST(CEngineTest, DefaultsAndSlots) {
    // No engine is alive when the test begins, so there is no instance.
    EXPECT_EQ(nullptr, CEngine::GetInstance());
    CEngine engine;
    EXPECT_EQ(&engine, CEngine::GetInstance());
    EXPECT_EQ(0, engine.GetIconResource());
    EXPECT_EQ("app.ini", engine.GetSettingsFile());
    EXPECT_EQ("app.log", engine.GetLogFile());
    EXPECT_EQ("", engine.GetResourceScript());
    EXPECT_EQ("Cursor", engine.GetCursor());
    EXPECT_EQ("Quelvane Application", engine.GetTitle());
    EXPECT_EQ("", engine.GetVersion());
    EXPECT_EQ("", engine.GetSaveFolder());
    EXPECT_FALSE(engine.IsQuit());
    EXPECT_TRUE(engine.IsEngineCursor());
    EXPECT_NE(nullptr, engine.GetTarn());
    EXPECT_EQ(300.0f, engine.GetFrameRate());
    EXPECT_EQ(800.0f, engine.GetWidth());
    EXPECT_EQ(600.0f, engine.GetHeight());
    EXPECT_EQ(0.0f, engine.GetMouseX());
    EXPECT_EQ(0.0f, engine.GetMouseY());
    EXPECT_EQ(1.0f, engine.GetTimeScale());
    EXPECT_EQ(0xFF000000u, engine.GetClearColor());
    EXPECT_EQ(nullptr, engine.GetResourceManager());
    EXPECT_EQ(nullptr, engine.GetEntityManager());
    EXPECT_EQ(nullptr, engine.GetAudioManager());

    // The base hooks do nothing and report false, except Exit, which allows the exit.
    EXPECT_FALSE(engine.Update(0.1f));
    EXPECT_FALSE(engine.Render());
    EXPECT_FALSE(engine.GfxRestored());
    EXPECT_FALSE(engine.FocusLost());
    EXPECT_FALSE(engine.FocusGain());
    EXPECT_TRUE(engine.Exit());

    // The string from GetSaveFolder is the caller's own, and changing it leaves the engine's
    // folder as set.
    engine.SetCursor("Hand");
    EXPECT_EQ("Hand", engine.GetCursor());
    engine.SetSaveFolder("C:\\Save\\");
    std::string folder = engine.GetSaveFolder();
    folder += "changed";
    EXPECT_EQ("C:\\Save\\", engine.GetSaveFolder());
}

TEST(CEngineTest, SecondEngineSharesTheInterfaceAndDestructionClearsTheInstance) {
    struct Derived : CEngine {
        // Refusing the exit tells this object apart once the second engine has taken the instance.
        bool Exit() override { return false; }
    };
    std::unique_ptr<CEngine> first(new Derived);
    std::unique_ptr<CEngine> second(new CEngine);
    // The newest engine becomes the instance, yet both engines get the same TARN interface.
    EXPECT_EQ(second.get(), CEngine::GetInstance());
    EXPECT_EQ(first->GetTarn(), second->GetTarn());
    EXPECT_EQ(first->GetTarn(), TARN_Impl::_Interface_Get());
    EXPECT_FALSE(first->Exit());

    // Each holds its own count: the interface lives until both are gone.
    second.reset();
    // Destroying the newer engine clears the instance even though the older one still lives.
    EXPECT_EQ(nullptr, CEngine::GetInstance());
    EXPECT_EQ(first->GetTarn(), TARN_Impl::_Interface_Get());
    // Deleting through the base runs the derived destructor chain.
    first.reset();
    // The interface goes only once the last engine holding it is destroyed.
    EXPECT_EQ(nullptr, TARN_Impl::_Interface_Get());
}

// ---------------------------------------------------------------- start-up, frame and teardown


namespace {

namespace fs = std::filesystem;
using startup::ReadFile;
using startup::WriteFile;

// An engine whose fields are set as a game would set them before Init, and whose Update and Render
// hooks only record their calls.
class StartedEngine : public CEngine {
public:
    explicit StartedEngine(const std::string& saveFolder)
    {
        m_title = "Veilmark";
        m_version = "build 1";
        m_width = 640.0f;
        m_height = 480.0f;
        m_resourceScript = "data\\Resource\\main.res";
        m_saveFolder = saveFolder;
    }
    bool Update(float dt) override
    {
        updates.push_back(dt);
        if (onUpdate)
            onUpdate();
        // Quits after the quitAt-th update. With quitAt left at 0 this never matches, because the
        // count is already 1 or more here.
        if (int(updates.size()) == quitAt)
            m_quit = true;
        return false;
    }
    bool Render() override
    {
        ++renders;
        return false;
    }
    void SetWidth(float width) { m_width = width; }
    void SetPack(const std::string& pack) { m_resourcePack = pack; }

    std::vector<float> updates;
    std::function<void()> onUpdate;
    int renders = 0;
    int quitAt = 0;
};

// Records every time step the entity manager hands to it.
class DtEntity : public EbrelFramework::CEntity {
public:
    explicit DtEntity(std::vector<float>* seen) : seen(seen) {}
    void Update(float dt) override { seen->push_back(dt); }
    std::vector<float>* seen;
};

// Runs a test's callback at the moment the manager updates the entity.
class CallbackEntity : public EbrelFramework::CEntity {
public:
    explicit CallbackEntity(std::function<void()> onUpdate) : onUpdate(std::move(onUpdate)) {}
    void Update(float) override { onUpdate(); }
    std::function<void()> onUpdate;
};

class EngineStartTest : public startup::StartupTest {};

// What every started engine logs when it is destroyed, in this order: entities, audio, resources,
// then the interface.
const std::vector<std::string> kTeardownLines = {
    "----HINT: EntityManager is destroyed (0).",
    "----HINT: AudioManager is destroyed (0).",
    "----HINT: ResourceManager is destroyed.",
    "----HINT: TARN is destroyed.",
};

// Appends b to a copy of a.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(EngineStartTest, FirstStartCopiesTheSettingsAndLogsStartAndTeardown) {
    // The settings shipped at the fixture root, which the first start must copy.
    const std::string stored = ReadFile(root / "app.ini");
    {
        StartedEngine engine(SaveFolder());
        ASSERT_TRUE(engine.Init());
        // The copy lands inside the save folder, whose name has no separator
        // at its end, and the window's settings come from it.
        EXPECT_EQ(stored, ReadFile(SavePath("app.ini")));
        // A name made by pasting the folder and the file together without a separator must not
        // appear.
        EXPECT_FALSE(fs::exists(root / "saveapp.ini"));
        // Windowed mode, the hidden mouse and both volumes come from the copied settings.
        EXPECT_TRUE(engine.GetTarn()->System_GetStateBool(TARN_WINDOWED));
        EXPECT_TRUE(engine.GetTarn()->System_GetStateBool(TARN_HIDEMOUSE));
        EXPECT_EQ(0.5f, engine.GetAudioManager()->GetSoundVolume());
        EXPECT_EQ(0.25f, engine.GetAudioManager()->GetMusicVolume());
        EXPECT_NE(nullptr, engine.GetEntityManager());
        EXPECT_NE(nullptr, engine.GetResourceManager());
        // 300 matches the engine's default frame rate.
        EXPECT_EQ(300, engine.GetTarn()->System_GetStateInt(TARN_FPS));
        EXPECT_FALSE(engine.GetTarn()->System_GetStateBool(TARN_USESOUND));
    }
    // Creation order: the interface, the audio manager and its device, the resources with their
    // Init group, then the entities.
    const std::vector<std::string> start = {
        "Production name: Veilmark ( version: build 1 )",
        "----HINT: TARN is created.",
        "----HINT: AudioManager is created.",
        "----HINT: Audio device is created.",
        "----HINT: ResourceManager is created. Resource file: data\\Resource\\main.res",
        "----HINT: Init resource group is loaded.",
        "----HINT: EntityManager is created.",
    };
    EXPECT_EQ(Joined(start, kTeardownLines), CoreLogLines());

    std::string html = ReadFile(SavePath("Log.html"));
    const std::string pathRow = "Executable file path: ";
    const size_t at = html.find(pathRow);
    ASSERT_NE(std::string::npos, at);
    // Replaces the executable path, which differs from machine to machine, with EXE up to the tab
    // after it, so the page can be compared with the stored fixture.
    html.replace(at + pathRow.size(), html.find('\t', at) - at - pathRow.size(), "EXE");
    EXPECT_EQ(ReadFile(VEILMARK_FIXTURES "/Tessarin/Core/first_start_log.html"), html);
}

// The first start's copy of the settings goes through a temporary file of
// its own: a link at the temporary's name is removed, never written through,
// and the copy is a file of its own, not the link.
TEST_F(EngineStartTest, TheFirstStartsCopyNeverWritesThroughALinkAtItsTemporaryName) {
    const std::string stored = ReadFile(root / "app.ini");
    WriteFile(root / "elsewhere.ini", "someone else's");
    // A link at the temporary file's name that points to a file outside the save folder.
    fs::create_symlink(root / "elsewhere.ini", SavePath("app.ini.copy~"));
    {
        StartedEngine engine(SaveFolder());
        ASSERT_TRUE(engine.Init());
    }
    EXPECT_EQ("someone else's", ReadFile(root / "elsewhere.ini"));
    // symlink_status looks at the link itself, so this proves the link was removed and not just
    // its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(SavePath("app.ini.copy~"))));
    // The copy itself is a plain file, not a link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(SavePath("app.ini"))));
    EXPECT_EQ(stored, ReadFile(SavePath("app.ini")));
}

// A first copy of the settings that fails, with a folder or a named pipe in
// the place of its temporary file, is told with a Warning row that names
// both files and why; the start goes on, on the default settings, waits on
// nothing, and what is in the way stays as it was. Once the save folder
// has its copy, nothing is tried nor told.
TEST_F(EngineStartTest, AFailedFirstCopyOfTheSettingsIsToldAndTheStartGoesOn) {
    // Runs once with a folder and once with a named pipe in the place of the temporary file.
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a folder");
        const fs::path temporary = SavePath("app.ini.copy~");
        // Opening a named pipe for writing blocks until a reader comes, so the start must not open
        // it that way.
        if (pipe)
            ASSERT_EQ(0, mkfifo(temporary.c_str(), 0600));
        else
            fs::create_directories(temporary / "kept");
        {
            StartedEngine engine(SaveFolder());
            ASSERT_TRUE(engine.Init());
            // No copy is left behind, and the window falls back to the defaults, which are not
            // windowed.
            EXPECT_FALSE(fs::exists(SavePath("app.ini")));
            EXPECT_FALSE(engine.GetTarn()->System_GetStateBool(TARN_WINDOWED)) << "the default settings";
        }
        // The expected Warning row names the source, the target and the reason, once per failed
        // start.
        const std::string row = "Warning: Unable to copy the settings \"app.ini\" to \"" + SavePath("app.ini").string() +
                                "\" (error 5, access denied, or what is in the way of the copy is no file): the game "
                                "starts on the default settings.";
        const std::vector<std::string> rows = LogRows();
        EXPECT_EQ(1, std::count(rows.begin(), rows.end(), row)) << ReadFile(SavePath("Log.html"));
        // Whatever was in the way stays in place: the pipe remains a pipe and the folder keeps its
        // contents.
        EXPECT_EQ(pipe, fs::is_fifo(fs::symlink_status(temporary)));
        EXPECT_EQ(!pipe, fs::is_directory(fs::symlink_status(temporary / "kept")));

        // A later start, whose copy is there already, copies nothing and
        // has nothing to tell.
        fs::remove(SavePath("Log.html"));
        // With a copy already in place, the next start never touches the temporary name.
        WriteFile(SavePath("app.ini"), "[SYSTEM]\r\nWindowed=1\r\n");
        {
            StartedEngine engine(SaveFolder());
            ASSERT_TRUE(engine.Init());
        }
        EXPECT_EQ(std::string::npos, ReadFile(SavePath("Log.html")).find("Unable to copy"));
        // Clears the save folder so that the second pass starts as the first did.
        fs::remove_all(temporary);
        fs::remove(SavePath("app.ini"));
        fs::remove(SavePath("Log.html"));
    }
}

// A copy already in the save folder is read as it stands and is not replaced by the shipped
// settings.
TEST_F(EngineStartTest, ALaterStartKeepsAndReadsTheCopyInTheSaveFolder) {
    struct Case {
        const char* copy;
        bool windowed, hideMouse;
    };
    // Any nonzero Windowed counts as windowed. SysCursor=2 leaves the system cursor showing;
    // without it the mouse is hidden.
    const Case cases[] = {
        {"[SYSTEM]\r\nWindowed=7\r\nSysCursor=2\r\n", true, false},
        {"[SYSTEM]\r\nWindowed=0\r\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        WriteFile(SavePath("app.ini"), c.copy);
        // A save folder given with a trailing slash finds the same copy.
        StartedEngine engine(SaveFolder() + "/");
        ASSERT_TRUE(engine.Init());
        EXPECT_EQ(c.copy, ReadFile(SavePath("app.ini")));
        EXPECT_EQ(c.windowed, engine.GetTarn()->System_GetStateBool(TARN_WINDOWED));
        EXPECT_EQ(c.hideMouse, engine.GetTarn()->System_GetStateBool(TARN_HIDEMOUSE));
        // Volumes the copy does not hold take their defaults.
        EXPECT_EQ(1.0f, engine.GetAudioManager()->GetSoundVolume());
        EXPECT_EQ(0.8f, engine.GetAudioManager()->GetMusicVolume());
    }
}

TEST_F(EngineStartTest, WithoutAnAudioDeviceTheStartWarnsOnceAndGoesOnSilent) {
    // Makes the headless mixer report that no device is available, for this test.
    platform::mixer::SetHeadlessDeviceAvailable(false);
    {
        StartedEngine engine(SaveFolder());
        ASSERT_TRUE(engine.Init());
        // The warning reaches the user as exactly one ownerless box with an OK button.
        ASSERT_EQ(1u, platform::headless::MessageBoxes().size());
        const auto& box = platform::headless::MessageBoxes()[0];
        EXPECT_EQ("Sound Card not detected. The game will continue without audio.", box.text);
        EXPECT_EQ("Warning", box.caption);
        EXPECT_EQ(nullptr, box.owner);
        EXPECT_EQ(unsigned(MB_OK), box.type);
        // The settings' volumes are not read.
        EXPECT_EQ(1.0f, engine.GetAudioManager()->GetSoundVolume());
        EXPECT_EQ(0.8f, engine.GetAudioManager()->GetMusicVolume());
    }
    const std::vector<std::string> lines = CoreLogLines();
    ASSERT_GE(lines.size(), 4u);
    // Indexes 2 and 3 follow the production name and TARN lines, so the failed device line takes
    // the place of the created-device line.
    EXPECT_EQ("----HINT: AudioManager is created.", lines[2]);
    EXPECT_EQ("-WARNING: Audio device is NOT created.", lines[3]);
    const std::vector<std::string> rows = LogRows();
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "Warning: Audio device is NOT created."));
}

// The graphics device giving up OpenGL for the software device: the game log
// warns, and "app.log", which named OpenGL at start, names the device that
// draws from then on.
TEST_F(EngineStartTest, AnOpenGLFailureNamesTheSoftwareDeviceInBothLogs) {
    {
        StartedEngine engine(SaveFolder());
        ASSERT_TRUE(engine.Init());
        // Reports an OpenGL failure while the engine runs, so the switch to software comes after
        // the start was logged.
        platform::d3d8::OpenGLFailed("OpenGL device: presenting failed");
    }
    // Clears the forced OpenGL state for the tests that follow.
    platform::d3d8::ForceOpenGLFault(platform::d3d8::OpenGLFault::None);
    const std::string said = "OpenGL device: presenting failed; drawing in software from now on";
    const std::string log = ReadFile(SavePath("app.log"));
    const size_t at = log.find("-WARNING: " + said);
    ASSERT_NE(std::string::npos, at) << log;
    // Searched from the warning onward, so these are the driver lines written at the switch, not
    // those written at the start.
    EXPECT_NE(std::string::npos, log.find("D3D Driver: veilmark_sw", at)) << log;
    EXPECT_NE(std::string::npos,
              log.find("Description: Veilmark software rasterizer (OpenGL device: presenting failed)", at))
        << log;
    const std::vector<std::string> rows = LogRows();
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "Warning: " + said));
}

// A file the engine layer cannot load reaches "Log.html" as one Error row
// naming it and what is wrong, made safe for the page (its bytes printable,
// mark-up as entities); asked for again, it adds no second row. Before the
// start (the game's texts load first) the row lands there as well.
TEST_F(EngineStartTest, LoaderFailuresReachTheGameLogOnceAndEscaped) {
    // Angle brackets in the file name must reach Log.html as entities.
    const std::string table = (root / "Strings<b>.txt").string();
    // The first entry's text has no closing quote; the second holds mark-up and a control byte.
    WriteFile(table, "[TARNSTRINGTABLE]\nA = \"x\nB = \"<i>\x01\"\n");
    const std::string picture = (root / "noise.png").string();
    // 4000 bytes that no image loader can read, next to a picture that does not exist.
    WriteFile(picture, std::string(4000, '\x9C'));
    const std::string missing = (root / "gone.png").string();
    {
        StartedEngine engine(SaveFolder());
        { tarnStringTable texts(table.c_str()); }
        ASSERT_TRUE(engine.Init());
        // Three attempts for each file, yet one row per file, which makes three rows counting the
        // table's.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(0u, engine.GetTarn()->Texture_Load(picture.c_str()));
            EXPECT_EQ(0u, engine.GetTarn()->Texture_Load(missing.c_str()));
        }
    }
    std::vector<std::string> errors;
    for (const std::string& row : LogRows())
        if (row.rfind("Error: ", 0) == 0)
            errors.push_back(row);
    ASSERT_EQ(3u, errors.size()) << ReadFile(SavePath("Log.html"));
    EXPECT_EQ("Error: String table " + (root / "Strings&lt;b&gt;.txt").string() +
                  " has incorrect format. Line 2: the text of &quot;A&quot; has no closing double quote; it is ended "
                  "with line 2, and line 3 is read as the next entry.",
              errors[0]);
    // The texture row carries a result code that varies, so only its start and its file-name line
    // are checked.
    EXPECT_EQ(0u, errors[1].find("Error: Can't create texture, HRESULT1 = ")) << errors[1];
    EXPECT_NE(std::string::npos, errors[1].find("<br />\r\nFileName: " + picture)) << errors[1];
    EXPECT_EQ("Error: Can't load resource: " + missing, errors[2]);

    const std::string log = ReadFile(SavePath("app.log"));
    size_t count = 0;
    for (size_t at = log.find("Can't "); at != std::string::npos; at = log.find("Can't ", at + 1))
        ++count;
    // app.log also holds each of the two texture failures just once; the table's row contains no
    // "Can't".
    EXPECT_EQ(2u, count) << log;
}

TEST_F(EngineStartTest, AFailedEngineStartStillTearsDownInOrder) {
    {
        StartedEngine engine(SaveFolder());
        engine.SetWidth(0.0f);  // no window of no width
        // Init reports the failure and never creates the entity manager.
        EXPECT_FALSE(engine.Init());
        EXPECT_EQ(nullptr, engine.GetEntityManager());
    }
    // Teardown still runs for what was built, with no resource manager line since none was made.
    const std::vector<std::string> lines = {
        "Production name: Veilmark ( version: build 1 )",
        "ERORR: Error TARN creating.",
        "----HINT: EntityManager is destroyed (0).",
        "----HINT: AudioManager is destroyed (0).",
        "----HINT: TARN is destroyed.",
    };
    EXPECT_EQ(lines, CoreLogLines());
    const std::vector<std::string> rows = {
        "Info: Executable file path: EXE",
        "Info: Production name: Veilmark ( version: build 1 )",
        "Error: Error TARN creating.",
        "Info: EntityManager is destroyed: 0",
        "Info: AudioManager is destroyed: 0",
        "Info: TARN is destroyed.",
    };
    EXPECT_EQ(rows, LogRows());
}

TEST_F(EngineStartTest, APackThatCannotBeAttachedFailsTheStart) {
    {
        StartedEngine engine(SaveFolder());
        // A pack name that does not exist.
        engine.SetPack("no_such_pack.pak");
        EXPECT_FALSE(engine.Init());
        EXPECT_EQ(nullptr, engine.GetEntityManager());
    }
    const std::vector<std::string> lines = CoreLogLines();
    const auto failed = std::find(lines.begin(), lines.end(), "ERORR: Error ResPack attaching.");
    ASSERT_NE(lines.end(), failed);
    // The start stops at the pack: no entity manager is made after it.
    EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), "----HINT: EntityManager is created."));
    const std::vector<std::string> rows = LogRows();
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "Error: Error ResPack attaching."));
}

TEST_F(EngineStartTest, TheTeardownCountsTheEntitiesLeftOnceTheManagerIsGone) {
    {
        std::vector<float> seen;
        StartedEngine engine(SaveFolder());
        ASSERT_TRUE(engine.Init());
        engine.GetEntityManager()->AddEntity(new DtEntity(&seen));
        engine.Frame();  // one admitted, one still waiting
        engine.GetEntityManager()->AddEntity(new DtEntity(&seen));
    }
    const std::vector<std::string> lines = CoreLogLines();
    // The logged count is taken once the manager is destroyed, so it is 0 even though entities
    // were added.
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "----HINT: EntityManager is destroyed (0)."));
    const std::vector<std::string> rows = LogRows();
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "Info: EntityManager is destroyed: 0"));
}

TEST_F(EngineStartTest, TheTimeScaleReachesEntitiesAudioAndUpdate) {
    StartedEngine engine(SaveFolder());
    ASSERT_TRUE(engine.Init());
    std::vector<float> entityDts;
    engine.GetEntityManager()->AddEntity(new DtEntity(&entityDts));
    AudioManager* audio = engine.GetAudioManager();
    ASSERT_TRUE(audio->LoadMusic("Tune", VEILMARK_FIXTURES "/audio/tone.ogg", 1.0f));
    audio->PlayMusic("Tune", true);
    const auto music = audio->FindMusic("Tune");

    // With a scale of 0.5, a raw step of 0.04 becomes 0.02 for every consumer.
    engine.SetTimeScale(0.5f);
    engine.GetTarn()->fDeltaTime = 0.04f;
    engine.Frame();  // admits the entity
    const float level = music->GetFadeLevel();
    engine.Frame();
    // The program sees both frames; the entity, admitted in the first frame, sees only the second.
    EXPECT_EQ((std::vector<float>{0.02f, 0.02f}), engine.updates);
    EXPECT_EQ(std::vector<float>{0.02f}, entityDts);
    // The music fade moved by its speed times the scaled step.
    EXPECT_FLOAT_EQ(level + audio->GetFadeSpeed() * 0.02f, music->GetFadeLevel());
}

// A frame updates the entities, then the audio, then the program's own
// Update: the entity sees the music's fade level before the audio step moves
// it, the program's Update after.
TEST_F(EngineStartTest, AFrameUpdatesTheEntitiesThenTheAudioThenTheProgram) {
    StartedEngine engine(SaveFolder());
    ASSERT_TRUE(engine.Init());
    AudioManager* audio = engine.GetAudioManager();
    ASSERT_TRUE(audio->LoadMusic("Tune", VEILMARK_FIXTURES "/audio/tone.ogg", 1.0f));
    audio->PlayMusic("Tune", true);
    const auto music = audio->FindMusic("Tune");
    std::vector<std::pair<std::string, float>> seen;
    engine.GetEntityManager()->AddEntity(
        new CallbackEntity([&] { seen.emplace_back("entity", music->GetFadeLevel()); }));
    engine.onUpdate = [&] { seen.emplace_back("program", music->GetFadeLevel()); };
    engine.GetTarn()->fDeltaTime = 0.01f;
    engine.Frame();  // admits the entity
    seen.clear();

    // The level before the second frame, which the entity must see unchanged.
    const float before = music->GetFadeLevel();
    engine.Frame();
    const float after = music->GetFadeLevel();
    // The fade is rising, so before and after are distinct values and the order can be told.
    ASSERT_LT(before, after);
    EXPECT_EQ((std::vector<std::pair<std::string, float>>{{"entity", before}, {"program", after}}), seen);
}

TEST_F(EngineStartTest, TheFrameThatFindsTheQuitFlagEndsTheLoopUndrawn) {
    StartedEngine engine(SaveFolder());
    ASSERT_TRUE(engine.Init());
    // The third update sets the quit flag.
    engine.quitAt = 3;
    engine.Run();
    EXPECT_EQ(3u, engine.updates.size());
    // The frame that found the flag draws nothing, so only the first two frames are rendered.
    EXPECT_EQ(2, engine.renders);
}

TEST_F(EngineStartTest, TheEngineCursorSpriteShowsOverTheWindowInPlaceOfTheSystemCursor) {
    StartedEngine engine(SaveFolder());
    ASSERT_TRUE(engine.Init());
    TARN_Impl* tarn = engine.GetTarn();
    // Puts the mouse at (100, 100), where the cursor sprite would cover the pixel that is read.
    tarn->Xpos = 100.0f;
    tarn->Ypos = 100.0f;
    struct Case {
        bool hideMouse, over, on;
        const char* sprite;
        bool drawn;
    };
    // The sprite is drawn only with the system cursor hidden, the mouse over the window, the
    // engine cursor on and a sprite of that name; each other case lacks one of these.
    const Case cases[] = {
        {true, true, true, "QuelvaneLogoMini", true},   {false, true, true, "QuelvaneLogoMini", false},
        {true, false, true, "QuelvaneLogoMini", false}, {true, true, false, "QuelvaneLogoMini", false},
        {true, true, true, "NoSuchSprite", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sprite) + (c.hideMouse ? " hidden" : "") + (c.over ? " over" : "") +
                     (c.on ? " on" : ""));
        tarn->System_SetStateBool(TARN_HIDEMOUSE, c.hideMouse);
        tarn->bMouseOver = c.over;
        engine.SetEngineCursor(c.on);
        engine.SetCursor(c.sprite);
        engine.Frame();
        // Frame updates and RenderFrame draws, so the pixel is read after both.
        engine.RenderFrame();
        // The logo is centred on its hot spot, at the mouse.
        EXPECT_EQ(c.drawn, startup::Pixel(tarn, 100, 100) != 0u);
    }
}
