// Screens: fades driven by the frame time (in, out, to destruction, under a
// translucent parent), children stopped and resumed, the delegate told once
// of the finish and once of the destruction, the screen's timer, the
// animations it makes and the script vocabulary.
#include "Tessarin/Scene/ScreenEx.h"

#include "Tessarin/Scene/AnimEntity.h"
#include "Tessarin/Scene/Animation.h"
#include "Tessarin/Scene/MovieEntity.h"
#include "Tessarin/Scene/SpriteEntity.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <string>
#include <vector>

using Tessarin::CScreenEx;

namespace {

// Records each callback as "finish:" or "destroy:" plus the screen name, in the order heard, so a
// test can compare the whole sequence at once.
class RecordingDelegate : public Tessarin::CScreenExDelegate {
public:
    void ScreenDidFinish(CScreenEx* screen) override { heard.push_back("finish:" + screen->GetName()); }
    void ScreenDidDestroy(CScreenEx* screen) override { heard.push_back("destroy:" + screen->GetName()); }
    std::vector<std::string> heard;
};

class ScreenExTest : public scenetest::SceneTest {
protected:
    // A screen admitted to the entity manager.
    CScreenEx* Screen(const std::string& name)
    {
        CScreenEx* screen = new CScreenEx(name);
        // A zero-length frame lets the manager take in the new screen without advancing any fade
        // or timer.
        Step(0);
        return screen;
    }
};

}  // namespace

TEST_F(ScreenExTest, FadesByTheFrameTime)
{
    struct Case {
        const char* what;
        float parentOpacity, start, speed;
        bool fadeIn, destroy;
        // With a multiplier of 1, each 0.25 s step is expected to move the fade a quarter of the
        // way, so four updates end it. At a multiplier of 2, two updates are enough.
        int updates;       // until the fade has ended
        float end;         // own opacity at the end
    };
    const Case cases[] = {
        {"fade-in from transparent", 1.0f, 0.0f, 1.0f, true, false, 4, 1.0f},
        {"fade-in at full opacity ends at once", 1.0f, 1.0f, 1.0f, true, false, 1, 1.0f},
        {"fade-in under a translucent parent", 0.5f, 0.0f, 1.0f, true, false, 4, 1.0f},
        {"fade-out to hidden and paused", 1.0f, 1.0f, 1.0f, false, false, 4, 0.0f},
        {"fade-out under a translucent parent", 0.5f, 1.0f, 1.0f, false, false, 4, 0.0f},
        {"fade-out to destruction", 1.0f, 1.0f, 2.0f, false, true, 2, 0.0f},
    };
    for (const Case& c : cases) {
        // A fresh parent is made for each case. Its opacity lets the test check that a translucent
        // parent does not change the own opacity the fade ends at.
        EbrelFramework::CEntity parent;
        parent.SetOpacity(c.parentOpacity);
        CScreenEx* screen = Screen(c.what);
        screen->AttachTo(&parent);
        screen->SetOpacity(c.start);
        screen->SetFadeSpeedMultiplier(c.speed);
        if (c.fadeIn)
            screen->ScreenShow();
        else if (c.destroy)
            screen->ScreenDestroy();
        else
            screen->ScreenHide();
        // The loop runs one update fewer than the count, and each of these must leave the fade
        // running. For the case that ends at once, the count is 1, so the loop does nothing and
        // the single step below must end the fade.
        for (int i = 1; i < c.updates; ++i) {
            Step(0.25f);
            EXPECT_TRUE(screen->IsFadingIn() || screen->IsFadingOut()) << c.what << ", update " << i;
        }
        // The lifeline is taken before the last step because the screen pointer may not be used
        // after deletion. The shared_ptr keeps the flag readable.
        const std::shared_ptr<Tessarin::ScriptLifeline> life = screen->GetScriptLifeline();
        Step(0.25f);
        if (c.destroy) {
            EXPECT_TRUE(screen->IsDestroyed()) << c.what;
            // The destroyed screen is only deleted by a later frame, and only then is its lifeline
            // expected dead.
            Step(0);
            EXPECT_FALSE(life->alive) << c.what;
            continue;
        }
        EXPECT_FALSE(screen->IsFadingIn() || screen->IsFadingOut()) << c.what;
        EXPECT_EQ(c.end, screen->GetOpacity()) << c.what;
        EXPECT_EQ(!c.fadeIn, screen->IsHidden()) << c.what;
        EXPECT_EQ(!c.fadeIn, screen->IsPaused()) << c.what;
        screen->Destroy();
        Step(0);
    }
}

TEST_F(ScreenExTest, AFadeWithoutSpeedNeverEnds)
{
    CScreenEx* screen = Screen("still");
    // The multiplier is negative.
    screen->SetFadeSpeedMultiplier(-1.0f);
    screen->SetOpacity(0.5f);
    screen->ScreenShow();
    for (int i = 0; i < 10; ++i)
        Step(0.25f);
    EXPECT_TRUE(screen->IsFadingIn());
    // The screen is still fading in and reads 0 after ten steps, despite the 0.5 set before
    // showing it.
    EXPECT_EQ(0.0f, screen->GetOpacity());
    screen->Destroy();
    Step(0);
}

// Hiding stops every child at once; Stop and Go of the screen reach only its
// movie children, the rest are held back through the screen.
TEST_F(ScreenExTest, ChildrenStoppedAndResumed)
{
    CScreenEx* screen = Screen("menu");
    EbrelFramework::CMovieEntity* movie = new EbrelFramework::CMovieEntity;
    Tessarin::CSpriteExEntity* sprite = new Tessarin::CSpriteExEntity;
    screen->AttachElement(movie);
    screen->AttachElement(sprite);
    // A zero-length frame takes in the two children.
    Step(0);

    screen->Stop();
    EXPECT_TRUE(movie->IsPaused());
    // The movie is stopped itself: the screen going on alone leaves it.
    screen->EbrelFramework::CEntity::Go();
    EXPECT_TRUE(movie->IsPaused());
    // The sprite was never stopped itself. It reports paused only through a stopped screen, so the
    // base Go alone already frees it.
    EXPECT_FALSE(sprite->IsPaused());
    screen->Stop();
    screen->Go();
    EXPECT_FALSE(movie->IsPaused());
    screen->Stop();
    EXPECT_TRUE(sprite->IsPaused());  // through the screen
    screen->Go();
    EXPECT_FALSE(sprite->IsPaused());

    // Hiding pauses the children at once.
    screen->ScreenHide();
    EXPECT_TRUE(sprite->IsPaused());
    EXPECT_TRUE(movie->IsPaused());
    EXPECT_FALSE(screen->IsPaused());  // only when the fade ends
    for (int i = 0; i < 4; ++i)
        Step(0.25f);
    EXPECT_TRUE(screen->IsPaused());
    EXPECT_TRUE(screen->IsHidden());
    // Showing resumes the children and unhides the screen straight away.
    screen->ScreenShow();
    EXPECT_FALSE(sprite->IsPaused());
    EXPECT_FALSE(movie->IsPaused());
    EXPECT_FALSE(screen->IsHidden());
    screen->Destroy();
    Step(0);
}

// The screen on top of the entity manager's stack is the active one.
TEST_F(ScreenExTest, OnlyTheTopScreenIsActive)
{
    CScreenEx* below = Screen("below");
    CScreenEx* above = Screen("above");
    // Being known to the manager is not enough to be active; the screen has to be pushed onto the
    // stack.
    EXPECT_FALSE(below->IsActiveScreen());
    engine.Manager().PushScreen(below);
    EXPECT_TRUE(below->IsActiveScreen());
    engine.Manager().PushScreen(above);
    EXPECT_FALSE(below->IsActiveScreen());
    EXPECT_TRUE(above->IsActiveScreen());
    // Removing the top screen makes the one below it active again.
    engine.Manager().RemoveScreen(above);
    EXPECT_TRUE(below->IsActiveScreen());
    EXPECT_FALSE(above->IsActiveScreen());
    engine.Manager().RemoveScreen(below);
    below->Destroy();
    above->Destroy();
    Step(0);
}

TEST_F(ScreenExTest, TheDelegateHearsTheFinishOnceThenTheDestruction)
{
    RecordingDelegate delegate;
    CScreenEx* a = Screen("a");
    a->SetDelegate(&delegate);
    a->Finish();
    // A second Finish is not reported again.
    a->Finish();
    a->ScreenDestroy();
    CScreenEx* b = Screen("b");
    b->SetDelegate(&delegate);
    b->ScreenDestroy();  // reports the finish at once
    CScreenEx* c = Screen("c");
    c->SetDelegate(&delegate);
    c->Destroy();  // finished only by its destructor
    for (int i = 0; i < 6; ++i)
        Step(0.25f);
    // Screen c is deleted at the first step, so its destructor reports the finish and then the
    // destruction. Screens a and b are destroyed only when their fade-outs end, in the order those
    // fades began.
    const std::vector<std::string> expected = {"finish:a", "finish:b", "finish:c", "destroy:c",
                                               "destroy:a", "destroy:b"};
    EXPECT_EQ(expected, delegate.heard);
}

// The screen's timer runs in the screen's update, unless it is paused.
TEST_F(ScreenExTest, TimerRunsWithTheScreen)
{
    CScreenEx* screen = Screen("timed");
    int calls = 0;
    screen->GetTimer().Add([&] { ++calls; }, 0.0f, "test", false, 0.0f, -1.0f, false);
    // While the timer is paused, a step does not run the callback; once unpaused, a single 0.1 s
    // step runs it once.
    screen->GetTimer().SetPaused(true);
    Step(0.1f);
    EXPECT_EQ(0, calls);
    screen->GetTimer().SetPaused(false);
    Step(0.1f);
    EXPECT_EQ(1, calls);
    screen->Destroy();
    Step(0);
}

// An animation made for the screen lives on, texture and all, with an
// entity that outlives the screen.
TEST_F(ScreenExTest, AnimationsKeepTheirTexturesPastTheScreen)
{
    // An all-white 8 by 8 image, named by the resource script as texture Pic and used by animation
    // Blink with 2 frames.
    const std::string image = File("pic.tga", scenetest::MakeTga(8, 8, [](int, int) { return 0xFFFFFFFFu; }));
    const std::string res = File("s.res", "Texture Pic { filename = \"" + image + "\" }\n"
                                          "Animation Blink { texture = Pic rect = 0, 0, 4, 4 frames = 2 fps = 5 }\n");
    engine.GetResourceManager()->ChangeScript(res.c_str());
    CScreenEx* screen = Screen("pictures");
    Tessarin::CAnimExEntity* kept = screen->CreateAnimation(image);
    screen->CreateAnimation(image);
    Tessarin::CAnimExEntity* copy = screen->CreateAnimationByRef("Blink");
    // The test expects only the two animations made from the file in this list, not the copy made
    // by name.
    EXPECT_EQ(2u, screen->GetAnimations().size());
    EXPECT_EQ(screen, kept->GetParent());
    EXPECT_TRUE(copy->OwnsAnimation());
    // The copy is a separate animation from the resource manager's, with the same frame count.
    EXPECT_NE(engine.GetResourceManager()->GetAnimation("Blink"), copy->GetAnimation());
    EXPECT_EQ(2, copy->GetAnimation()->GetFrames());

    // Detached from the screen, the kept entity is not destroyed along with it.
    kept->Detach();
    kept->SetXY(4, 4);
    screen->Destroy();
    Step(0);
    Step(0);
    const HTEXTURE texture = kept->GetAnimation()->GetTexture();
    EXPECT_EQ(8, tarn->Texture_GetWidth(texture, true));
    Draw();
    EXPECT_EQ(0xFFFFFFu, Pixel(4, 4));
    kept->Destroy();
    Step(0);
    // Once its last entity is deleted, the texture reports width 0.
    EXPECT_EQ(0, tarn->Texture_GetWidth(texture, true));
}

TEST_F(ScreenExTest, ScriptsBuildScreens)
{
    const std::string image = File("pic.tga", scenetest::MakeTga(8, 8, [](int, int) { return 0xFF00FF00u; }));
    ASSERT_TRUE(scenetest::RunToEnd("image = [[" + image + "]]\n" + R"(
        entered = {}
        function ScreenButtonMouseEnter(name) entered[#entered + 1] = "in:" .. name end
        function ScreenButtonMouseLeave(name) error("a failing handler goes no further") end
        s = CreateScreen()
        s:SetName("title")
        s:SetFadeSpeedMultiplier(2)
        assert(s:GetFadeSpeedMultiplier() == 2)
        assert(not s:IsDestroy())
        local a = s:CreateAnimation(image)
        a:SetXY(10, 10)
        s:CreateAnimationByRef("NoSuchAnimation")
        local sprite = Sprite()                 -- the script's, until attached
        sprite:SetSprite(image)
        s:AttachElement(sprite)                 -- now the manager's
        sprite = nil
        collectgarbage()
        s:GetTimer():Clear()
        s:ButtonPress("play")
        s:ScreenHide()
        s:ScreenShow()
        s:Hide()
        s:Show()
        s:Finish()
    )"));
    // A screen made by the script has not been through a frame yet, so it is still in the
    // manager's pending list.
    CScreenEx* screen = nullptr;
    for (EbrelFramework::CEntity* e : engine.Manager().GetPending())
        if (e->GetName() == "title")
            screen = dynamic_cast<CScreenEx*>(e);
    ASSERT_NE(nullptr, screen);
    screen->ButtonMouseEnter("play");
    // The leave handler raises an error, and the test expects the run to carry on regardless.
    screen->ButtonMouseLeave("play");
    Step(0.5f);
    Draw();
    // The green animation the script placed at (10, 10) draws there.
    EXPECT_EQ(0x00FF00u, Pixel(10, 10));
    EXPECT_EQ(3u, screen->GetChildren().size());  // two animation entities and the sprite
    lua_State* L = ScriptHost::GetInstance()->GetState();
    EXPECT_EQ("in:play", luabind::object_cast<std::string>(luabind::globals(L)["entered"][1]));
    Run("s:ScreenDestroy()");
    // With a multiplier of 2, the three 0.25 s steps outlast the fade-out, so the screen is
    // deleted and the script's value raises an error mentioning "deleted".
    for (int i = 0; i < 3; ++i)
        Step(0.25f);
    EXPECT_TRUE(scenetest::RunToEnd("local ok, message = pcall(function() s:GetName() end)\n"
                                    "assert(not ok and message:find('deleted'))"));
}

// A screen never takes the mouse itself, but given a rectangle it shields
// the controls below it.
TEST_F(ScreenExTest, AScreenWithARectangleShieldsTheControlsBelow)
{
    CScreenEx* dialog = Screen("dialog");
    dialog->SetLayer(1);
    // The dialog is on layer 1 and its rectangle covers the whole 64 by 48 back buffer, including
    // the control below at (15, 15).
    dialog->SetRect(0, 0, 64, 48);
    Tessarin::CGUIControl* below = new Tessarin::CGUIControl;
    below->SetRect(10, 10, 20, 20);
    engine.Manager().AddEntity(below);
    MouseMove(15, 15);
    Step();
    Step();
    EXPECT_FALSE(below->IsOver());
    EXPECT_FALSE(dialog->IsOver());
    dialog->ScreenHide();  // a hidden screen shields nothing
    // Ten 0.25 s steps outlast the fade-out, after which the control below sees the mouse.
    for (int i = 0; i < 10; ++i)
        Step(0.25f);
    EXPECT_TRUE(below->IsOver());
    below->Destroy();
    dialog->Destroy();
    Step();
}
