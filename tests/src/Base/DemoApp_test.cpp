#include "src/Base/DemoApp.h"

#include "Tessarin/Core/StartupFixture.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Scene/MovieEntity.h"
#include "Tessarin/Scene/ParticleSystemEntity.h"
#include "Tessarin/Scene/ScreenController.h"
#include "Tessarin/Scene/ScreenEx.h"
#include "Tessarin/Script/Console.h"
#include "engine2d/TARN_Impl.h"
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
        ScriptHost::GetInstance()->SetGlobal("Controller", &controller);
        ScriptHost::GetInstance()->RunFile("data\\Scripts\\Demo.lua");
    }
    bool Dark(uint32_t pixel) { return ((pixel >> 16) & 0xFF) < 0x50 && ((pixel >> 8) & 0xFF) < 0x50; }

    // The program's screen controller, as the scripts reach it.
    Tessarin::CScreenController controller;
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
// the volume, a click on the check box and typing into the name each report
// on the status line at once, a click lights a difficulty, and "Done" keeps
// what they hold for the next opening.
TEST_F(DemoScriptTest, TheOptionsScreenAnswersEveryWidget)
{
    ScriptHost::GetInstance()->RunFile("data\\Scripts\\Options.lua");
    ASSERT_TRUE(scenetest::RunToEnd("assert(options.open and not options.screen)"));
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
    auto status = [&](const std::string& expected) {
        return scenetest::RunToEnd("assert(options.status:GetText() == '" + expected +
                                   "', options.status:GetText())");
    };
    Step(0.1f);
    Draw();
    const uint32_t closed = Pixel(512, 560);
    click(940, 36, 940);                 // "Options"
    for (int i = 0; i < 15; ++i)
        Step(0.1f);
    Draw();
    EXPECT_NE(closed, Pixel(512, 560)) << "the panel's \"Done\" shows";
    EXPECT_EQ("options", controller.GetCurrentScreen()->GetName());
    EXPECT_TRUE(status("volume 80%, subtitles on, name Player")) << LogText();

    click(530, 274, 602);                // the volume dragged to the middle
    EXPECT_TRUE(status("volume 50%, subtitles on, name Player"));
    click(518, 324, 518);                // subtitles off
    EXPECT_TRUE(status("volume 50%, subtitles off, name Player"));
    tarn->Char = 'x';
    Step(0.1f);
    EXPECT_TRUE(status("volume 50%, subtitles off, name Playerx"));
    click(602, 490, 602);                // "Expert"
    ASSERT_TRUE(scenetest::RunToEnd("assert(options.difficulty:GetSelectedName() == 'Expert')"));

    click(512, 559, 512);                // "Done"
    for (int i = 0; i < 5; ++i)
        Step(0.1f);
    EXPECT_EQ("demo", controller.GetCurrentScreen()->GetName());
    click(940, 36, 940);                 // "Options" once more
    EXPECT_TRUE(status("volume 50%, subtitles off, name Playerx"));
    EXPECT_TRUE(scenetest::RunToEnd("assert(options.difficulty:GetSelectedName() == 'Expert')"));
    EXPECT_EQ(std::string::npos, LogText().find("rror")) << LogText();
}

// First of the application's tests: its state is the first one, which knows
// every script class (a state opened after the program closed that one has
// none), so the player's whole session is one test: the screens switched
// with the mouse through the screen controller, the options answering, and
// the developer console.
TEST_F(DemoAppTest, APlayerSwitchesScreensSetsOptionsAndRunsLuaOnTheConsole) {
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
    // The first run draws a few frames and asks the program to end; every
    // later run is one frame of a tenth of a second.
    app.Run();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            platform::AdvanceManualClock(100);
            app.Run();
        }
    };
    auto click = [&](int x, int y, int releaseX) {
        platform::headless::MouseMove(x, y);
        frames(1);
        platform::headless::MouseButton(1, true, x, y);
        frames(1);
        platform::headless::MouseMove(releaseX, y);
        frames(1);
        platform::headless::MouseButton(1, false, releaseX, y);
        frames(1);
    };
    auto current = [&]() -> std::string {
        EbrelFramework::CEntity* top = app.GetEntityManager()->GetTopScreen();
        return top ? top->GetName() : "(none)";
    };
    auto status = [](const std::string& expected) {
        return scenetest::RunToEnd("assert(options.status:GetText() == '" + expected + "', options.status:GetText())");
    };
    auto movie = [&]() {
        EbrelFramework::CMovieEntity* found = nullptr;
        for (EbrelFramework::CEntity* e : app.GetEntityManager()->GetEntities())
            if (auto* m = dynamic_cast<EbrelFramework::CMovieEntity*>(e))
                found = m;
        return found;
    };
    auto pixel = [](int x, int y) { return startup::Pixel(TARN_Impl::_Interface_Get(), x, y); };

    frames(12);
    EXPECT_EQ("demo", current());
    ASSERT_NE(nullptr, movie());
    EXPECT_TRUE(movie()->IsMoviePlaying());
    EXPECT_FALSE(movie()->IsPaused());
    const uint32_t onDemo = pixel(512, 560);

    // "Options": the options screen becomes current, the demonstration fades
    // out and its movie stops.
    click(940, 36, 940);
    frames(12);
    EXPECT_EQ("options", current());
    EXPECT_NE(onDemo, pixel(512, 560)) << "the panel's \"Done\" shows";
    EXPECT_TRUE(movie()->IsPaused());
    EXPECT_TRUE(status("volume 80%, subtitles on, name Player"));

    click(530, 274, 602);                // the volume dragged to the middle
    click(518, 324, 518);                // subtitles off
    press("X", "x");
    frames(1);
    EXPECT_TRUE(status("volume 50%, subtitles off, name Playerx"));
    click(602, 490, 602);                // "Expert"
    EXPECT_TRUE(scenetest::RunToEnd("assert(options.difficulty:GetSelectedName() == 'Expert')"));

    // "Done": the options screen fades out and goes; the controller falls
    // back to the demonstration, whose movie plays on.
    click(512, 559, 512);
    frames(12);
    EXPECT_EQ("demo", current());
    EXPECT_EQ(1u, app.GetEntityManager()->GetScreenStack().size());
    EXPECT_FALSE(movie()->IsPaused());
    EXPECT_TRUE(scenetest::RunToEnd("assert(options.screen == nil)"));
    ASSERT_FALSE(console->IsVisible()) << "no script error";

    press("`", "`");
    frames(1);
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
    frames(1);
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

