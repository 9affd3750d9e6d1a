#include "src/Base/DemoApp.h"

#include "Tessarin/Core/StartupFixture.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Scene/ParticleSystemEntity.h"
#include "Tessarin/Scene/ScreenEx.h"
#include "Tessarin/Script/Console.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class DemoAppTest : public startup::StartupTest {};

const std::vector<std::string> kTeardown = {
    "----HINT: EntityManager is destroyed (0).",
    "----HINT: AudioManager is destroyed (0).",
    "----HINT: ResourceManager is destroyed.",
    "----HINT: TARN is destroyed.",
};

std::vector<std::string> Tail(const std::vector<std::string>& lines, size_t n)
{
    return std::vector<std::string>(lines.end() - std::min(n, lines.size()), lines.end());
}

}  // namespace

namespace {

// The demonstration's script on the headless engine with the sample game's
// resource script, driven frame by frame. It runs before the application's
// test below, whose teardown closes the script state: a state opened after
// that has only the bindings registered since.
class DemoScriptTest : public scenetest::SceneTest {
protected:
    DemoScriptTest() : SceneTest(1024, 768) {}
    void SetUp() override
    {
        SceneTest::SetUp();
        engine.GetResourceManager()->ChangeScript("data\\Resource\\main.res");
        ScriptHost::GetInstance()->RunFile("data\\Scripts\\Demo.lua");
    }
    bool Dark(uint32_t pixel) { return ((pixel >> 16) & 0xFF) < 0x50 && ((pixel >> 8) & 0xFF) < 0x50; }
};

}  // namespace

TEST_F(DemoScriptTest, TheScriptBuildsTheSceneAndTheGemAnswersTheMouse)
{
    ASSERT_TRUE(scenetest::RunToEnd("assert(demo.screen and demo.gem and demo.fountain and demo.picture)"));
    MouseMove(10, 10);
    for (int i = 0; i < 20; ++i) {
        Step(0.1f);
        Draw();
    }
    EXPECT_EQ(std::string::npos, LogText().find("rror"));

    const Tessarin::CParticleSystemEntity* fountain = nullptr;
    for (EbrelFramework::CEntity* e : engine.Manager().GetEntities())
        if (auto* p = dynamic_cast<Tessarin::CParticleSystemEntity*>(e))
            fountain = fountain ? fountain : p;
    ASSERT_NE(nullptr, fountain);
    EXPECT_GT(fountain->GetParticleSystem()->GetParticlesAlive(), 0);
    // The gem of the row, the dial, the picture and the first blend sample.
    EXPECT_FALSE(Dark(Pixel(80, 120)));
    EXPECT_FALSE(Dark(Pixel(70, 240)));
    EXPECT_FALSE(Dark(Pixel(830, 230)));
    EXPECT_FALSE(Dark(Pixel(72, 530)));

    // The gem under the mouse lights up; a click stops the fountain.
    const uint32_t away = Pixel(512, 400);
    MouseMove(512, 400);
    Step();
    Draw();
    EXPECT_GT(Pixel(512, 400) & 0xFF, away & 0xFF);
    MouseButton(1, true, 512, 400);
    Step();
    MouseButton(1, false, 512, 400);
    Step();
    ASSERT_TRUE(scenetest::RunToEnd("assert(demo.fountainOn == false)"));
    Run("demo.screen:ScreenDestroy()");
    for (int i = 0; i < 12; ++i)
        Step(0.1f);
    EXPECT_TRUE(engine.Manager().GetEntities().empty());
}

// The options screen as a player uses it: opened by its button, a drag of
// the volume, a click on the check box, typing into the name, a click on a
// difficulty, and "Done"; each reports on the status line.
TEST_F(DemoScriptTest, TheOptionsScreenAnswersEveryWidget)
{
    ScriptHost::GetInstance()->RunFile("data\\Scripts\\Options.lua");
    ASSERT_TRUE(scenetest::RunToEnd("assert(options.screen and options.status)"));
    auto click = [&](int x, int y, int releaseX) {
        MouseMove(x, y);
        Step(0.1f);
        MouseButton(1, true, x, y);
        Step(0.1f);
        MouseMove(releaseX, y);
        Step(0.1f);
        MouseButton(1, false, releaseX, y);
        Step(0.1f);
    };
    Step(0.1f);
    Draw();
    const uint32_t closed = Pixel(512, 560);
    click(940, 36, 940);                 // "Options"
    for (int i = 0; i < 15; ++i)
        Step(0.1f);
    Draw();
    EXPECT_NE(closed, Pixel(512, 560)) << "the panel's \"Done\" shows";

    click(530, 274, 602);                // the volume dragged to the middle
    click(518, 324, 518);                // subtitles off
    tarn->Char = 'x';
    Step(0.1f);
    click(602, 490, 602);                // "Expert"
    click(512, 559, 512);                // "Done"
    ASSERT_TRUE(scenetest::RunToEnd(
        "assert(options.status:GetText() == 'volume 50%, subtitles off, Playerx, Expert', options.status:GetText())"))
        << LogText();
    EXPECT_EQ(std::string::npos, LogText().find("rror"));
}

// First of the application's tests: its state is the first one, which knows
// every script class.
TEST_F(DemoAppTest, TheGraveAccentOpensTheConsoleWhereATypedLineRunsAsLua) {
    std::filesystem::create_directory_symlink(std::filesystem::path(VEILMARK_SOURCE_DIR) / "data", root / "data");
    DemoApp app(SaveFolder());
    ASSERT_TRUE(app.Initiate());
    Tessarin::CConsole* console = Tessarin::CConsole::GetInstance();
    EXPECT_FALSE(console->IsVisible());
    // As on a desktop: the key, then the text it typed, if any.
    auto press = [](const char* key, const char* text = "") {
        platform::headless::KeyDown(key);
        if (*text) platform::headless::TypeText(text);
        platform::headless::KeyUp(key);
    };
    press("`", "`");
    app.Run();
    EXPECT_TRUE(console->IsVisible());

    press("1", "1");
    press("Space", " ");
    platform::headless::KeyDown("Left Shift");
    press("=", "+");
    platform::headless::KeyUp("Left Shift");
    press("Space", " ");
    press("2", "2");
    press("Return");
    press("`", "`");
    app.Run();
    ASSERT_FALSE(console->GetOutput().empty());
    EXPECT_EQ("3", console->GetOutput().front());
    EXPECT_FALSE(console->IsVisible());
}

TEST_F(DemoAppTest, EscapeOrTheCloseButtonEndTheProgramWithItsTeardown) {
    for (const char* how : {"escape", "close"}) {
        SCOPED_TRACE(how);
        {
            DemoApp app(SaveFolder());
            ASSERT_TRUE(app.Initiate());
            // What the demonstration's script built waits for its admission.
            const size_t built = app.GetEntityManager()->GetPending().size();
            // The line pattern and the developer console.
            EXPECT_EQ(2u, app.GetChildren().size());
            if (std::string(how) == "escape") {
                platform::headless::KeyDown("Escape");
            } else {
                platform::headless::Event close;
                close.type = platform::headless::Event::Close;
                platform::headless::PostEvent(close);
            }
            app.Run();
            EXPECT_TRUE(app.IsQuit());
            EXPECT_EQ(built, app.GetEntityManager()->GetEntities().size());
        }
        EXPECT_EQ(kTeardown, Tail(CoreLogLines(), kTeardown.size()));
        // The window mode is written back to the player's settings.
        EXPECT_NE(std::string::npos, startup::ReadFile(SavePath("app.ini")).find("Windowed=1"));
    }
}

