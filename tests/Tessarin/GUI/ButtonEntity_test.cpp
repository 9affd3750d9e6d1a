// The button: its looks under posted mouse moves and clicks, the listener's
// reports in order, the caption's highlight, pixel-exact and rectangle hit
// tests, stopping and going, and one owner for buttons made by scripts.
#include "Tessarin/GUI/ButtonEntity.h"

#include "Tessarin/GUI/ButtonListener.h"
#include "Tessarin/Scene/TextEntity.h"
#include "engine2d/tarnSprite.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <luabind/luabind.hpp>

#include <cmath>
#include <string>
#include <vector>

using Tessarin::CButtonEntity;
using Tessarin::CGUIControl;

namespace {

// Writes into the journal that the button's action writes into too.
class Listener : public EbrelFramework::CButtonListener {
public:
    explicit Listener(std::vector<std::string>* journal) : calls(*journal) {}
    void ButtonPressed(const std::string& b) override { calls.push_back("pressed " + b); }
    void ButtonReleased(const std::string& b) override { calls.push_back("released " + b); }
    void ButtonMouseEnter(const std::string& b) override { calls.push_back("enter " + b); }
    void ButtonMouseLeave(const std::string& b) override { calls.push_back("leave " + b); }
    std::vector<std::string>& calls;
};

class Action : public Tessarin::CGUIControlAction {
public:
    explicit Action(std::vector<std::string>* calls) : m_calls(calls) {}
    void Invoke(CGUIControl*) override { m_calls->push_back("action"); }

private:
    std::vector<std::string>* m_calls;
};

class ButtonTest : public scenetest::SceneTest {
protected:
    ButtonTest() : SceneTest(200, 150) {}

    // Three 20 x 20 sprites with their hot spots in the middle: up red, over
    // green, down blue. The over sprite has a transparent 4 x 4 hole at its
    // top-left corner.
    void SetUp() override
    {
        SceneTest::SetUp();
        auto solid = [](uint32_t argb) { return [argb](int, int) { return argb; }; };
        const std::string up = File("up.tga", scenetest::MakeTga(20, 20, solid(0xFFFF0000)));
        const std::string over = File("over.tga", scenetest::MakeTga(20, 20, [](int x, int y) {
            return x < 4 && y < 4 ? 0x0000FF00u : 0xFF00FF00u;
        }));
        const std::string down = File("down.tga", scenetest::MakeTga(20, 20, solid(0xFF0000FF)));
        std::string script;
        for (const auto& s : {std::make_pair("Up", up), std::make_pair("Over", over), std::make_pair("Down", down)})
            script += std::string("Texture T") + s.first + " { filename = \"" + s.second + "\" }\nSprite " + s.first +
                      " { texture = T" + s.first + " rect = 0, 0, 20, 20 hotspot = 10, 10 }\n";
        engine.GetResourceManager()->ChangeScript(File("buttons.res", script).c_str());
        ASSERT_NE(nullptr, engine.GetResourceManager()->GetSprite("Over"));
    }

    CButtonEntity* Make(EbrelFramework::CButtonListener* to)
    {
        CButtonEntity* button = Tessarin::CreateButton("Up", "Over", "Down", "ok", to);
        EXPECT_NE(nullptr, button);
        button->SetXY(100, 75);
        button->SetRect(0, 0, 20, 20);
        button->SetXY(100, 75);
        button->SetAction(new Action(&calls));
        Step();
        return button;
    }

    std::vector<std::string> calls;
};

TEST_F(ButtonTest, LooksAndReportsThroughAClick)
{
    Listener listener(&calls);
    CButtonEntity* button = Make(&listener);
    Tessarin::CTextEntity* caption = button->GetCaption();
    caption->SetColor("FF808080");
    caption->SetHighlightColor("FFFFFF00");
    Draw();
    EXPECT_EQ(0xFF0000u, Pixel(100, 75)) << "up";

    At(100, 75);   // the centre point: the caption does not take it
    EXPECT_TRUE(button->IsMouseOver());
    EXPECT_EQ(0xFFFFFF00u, caption->GetCurrentColor());
    Draw();
    EXPECT_EQ(0x00FF00u, Pixel(100, 75)) << "over";

    Button(true, 100, 75);
    Draw();
    EXPECT_EQ(0x0000FFu, Pixel(100, 75)) << "down";
    Button(false, 100, 75);
    At(150, 120);
    EXPECT_EQ(0xFF808080u, caption->GetCurrentColor());
    EXPECT_EQ((std::vector<std::string>{"enter ok", "pressed ok", "released ok", "action", "leave ok"}), listener.calls);

    // Pressed, dragged off and released: no action.
    calls.clear();
    At(100, 75);
    Button(true, 100, 75);
    At(150, 120);
    Button(false, 150, 120);
    EXPECT_EQ((std::vector<std::string>{"enter ok", "pressed ok", "leave ok", "released ok"}), calls);
}

TEST_F(ButtonTest, ADisabledButtonIsGreyAndStillReports)
{
    Listener listener(&calls);
    CButtonEntity* button = Make(&listener);
    button->SetEnabled(false);
    Draw();
    EXPECT_EQ(0x0000A5u, Pixel(100, 75)) << "the down sprite in grey";
    At(100, 75);
    Button(true, 100, 75);
    Button(false, 100, 75);
    EXPECT_EQ((std::vector<std::string>{"enter ok", "pressed ok", "released ok"}), calls) << "no action";

    // Half opacity halves the alpha of what is drawn.
    button->SetEnabled(true);
    button->SetOpacity(0.5f);
    At(10, 10);
    Draw();
    EXPECT_EQ(0x7F0000u, Pixel(100, 75));
    EXPECT_EQ(0xFFFFFFFFu, button->GetSpriteUp()->GetColor(0)) << "the colour is put back";
}

// Pixels of the over sprite, the rectangle, or either.
TEST_F(ButtonTest, HitTests)
{
    CButtonEntity* button = Make(nullptr);
    button->SetRect(95, 70, 10, 10);   // the middle only
    const struct {
        const char* what;
        bool rectAndTexture, rectOnly;
        bool hole, opaqueOutsideRect, insideRect, outside;
    } cases[] = {
        {"pixels", false, false, false, true, true, false},
        {"rectangle or pixels", true, false, false, true, true, false},
        {"rectangle only", false, true, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        button->UseRectAndTextureTestpoint(c.rectAndTexture);
        button->UseRectTestpointOnly(c.rectOnly);
        EXPECT_EQ(c.hole, button->HitTest(91, 66));
        EXPECT_EQ(c.opaqueOutsideRect, button->HitTest(108, 83));
        EXPECT_EQ(c.insideRect, button->HitTest(100, 75));
        EXPECT_EQ(c.outside, button->HitTest(110, 75)) << "the right edge is outside the sprite";
    }
    button->UseRectAndTextureTestpoint(false);
    button->UseRectTestpointOnly(false);
    EXPECT_TRUE(button->HitTest(90, 79)) << "the left edge is inside";

    // Scaled by 2 and turned a quarter: screen offsets become sprite offsets.
    button->EbrelFramework::CEntity::SetScale(2.0f);
    EXPECT_TRUE(button->HitTest(119, 75));
    EXPECT_FALSE(button->HitTest(121, 75));
    button->SetAngle(static_cast<float>(M_PI / 2));
    EXPECT_FALSE(button->HitTest(116, 59)) << "the hole, turned to the top-right";
    EXPECT_TRUE(button->HitTest(84, 66));
    button->SetAngle(0.0f);

    // Nearly transparent or hidden: no hit.
    button->SetOpacity(0.0009f);
    EXPECT_FALSE(button->HitTest(100, 75));
    button->SetOpacity(1.0f);
    button->Hide();
    EXPECT_FALSE(button->HitTest(100, 75));
}

// Sprites whose picture could not be loaded (the file missing or damaged)
// are drawn as plain rectangles: the button takes a press anywhere on that
// rectangle, as its scale places it, and still does its action.
TEST_F(ButtonTest, AButtonWithoutAPictureTakesPressesOnItsWholeRectangle)
{
    for (const std::string& file : {std::string("no-such-picture.png"), File("damaged.png", "\x89PNG\r\n\x1a\n")}) {
        SCOPED_TRACE(file);
        std::string script;
        for (const char* name : {"Up", "Over", "Down"})
            script += std::string("Sprite ") + name + " { texture = \"" + file + "\" rect = 0, 0, 20, 20 hotspot = 10, 10 }\n";
        engine.GetResourceManager()->ChangeScript(File("broken.res", script).c_str());
        ASSERT_EQ(0u, engine.GetResourceManager()->GetSprite("Over")->GetTexture());
        calls.clear();
        CButtonEntity* button = Make(nullptr);
        for (const auto& p : {std::make_pair(100.0f, true), std::make_pair(90.0f, true), std::make_pair(109.9f, true),
                              std::make_pair(110.0f, false), std::make_pair(89.9f, false)})
            EXPECT_EQ(p.second, button->HitTest(p.first, 75)) << p.first;
        At(91, 66);
        Button(true, 91, 66);
        Button(false, 91, 66);
        EXPECT_EQ(std::vector<std::string>{"action"}, calls);
        button->EbrelFramework::CEntity::SetScale(2.0f);
        EXPECT_TRUE(button->HitTest(119, 75));
        EXPECT_FALSE(button->HitTest(121, 75));
        button->Destroy();
        Step();
    }
}

TEST_F(ButtonTest, StopGoHandlersAndHiding)
{
    Listener listener(&calls);
    CButtonEntity* button = Make(&listener);
    Run(R"(
        heard = {}
        function Entered() heard[#heard + 1] = "entered" end
        function Left() heard[#heard + 1] = "left" end
    )");
    button->SetEventHandlerOnEnter("Entered");
    button->SetEventHandlerOnLeave("Left");

    // Not under the mouse: the listener hears the leave, the handler not.
    button->Stop();
    EXPECT_EQ((std::vector<std::string>{"leave ok"}), calls);
    MouseMove(100, 75);
    Step();
    EXPECT_FALSE(button->IsMouseOver()) << "paused";
    button->SetPressed(true);
    button->Go();
    EXPECT_TRUE(button->IsMouseOver());
    EXPECT_FALSE(button->IsPressed());
    button->Stop();
    EXPECT_FALSE(button->IsMouseOver());
    lua_State* L = ScriptHost::GetInstance()->GetState();
    Run("count = #heard");
    EXPECT_EQ(2, luabind::object_cast<int>(luabind::globals(L)["count"]));
    button->Go();
    calls.clear();

    // Hidden with DisableIfHidden: no key equivalent either.
    button->SetKeyEquivalent(VK_RETURN);
    button->DisableIfHidden(true);
    button->Hide();
    platform::headless::KeyDown("Return");
    Step();
    platform::headless::KeyUp("Return");
    Step();
    EXPECT_TRUE(calls.empty());
    button->Show();
    platform::headless::KeyDown("Return");
    Step();
    // The key first; then the mouse step finds the control's own over flag
    // off (Go set only the look) and tells the listener once more.
    EXPECT_EQ((std::vector<std::string>{"action", "enter ok"}), calls);
}

TEST_F(ButtonTest, TheOverSpriteIsScaled)
{
    CButtonEntity* button = Make(nullptr);
    button->SetMouseOverScale(2.0f);
    At(100, 75);
    Draw();
    EXPECT_EQ(0x00FF00u, Pixel(81, 75));
    EXPECT_EQ(0x000000u, Pixel(79, 75));
}

// The script constructor's button is the entity manager's: collecting its
// value deletes nothing, and once the manager deletes it the value is an
// error, never freed memory. Creation refuses undeclared sprites.
TEST_F(ButtonTest, ScriptsMakeButtonsWithOneOwner)
{
    const size_t controls = CGUIControl::GetControls().size();
    Run(R"(
        made = CButtonEntity("Up", "Over", "Down", "made", nil)
        made:SetTitle("Go")
        made:SetMouseOverScale(1.5)
        made:SetSpriteUp("Over")
        made:SetSpriteOver(made:GetSpriteDown())
        made:UseRectAndTextureTestpoint(false)
        made:UseRectTestpointOnly(false)
        made:DisableIfHidden(false)
        made:SetPressed(false)
        made:SetEventHandlerOnEnter("Entered", made)
        made:SetEventHandlerOnLeave("Left")
        made:GetCaption():SetColor("FF00FF00")
        results = { made:GetTitle(), made:GetName(), made:IsMouseOver(), made:GetSpriteUp() ~= nil,
                    tostring(CreateButton("Up", "Nowhere", "Down", "bad", nil)),
                    CreateButton(made:GetSpriteUp(), made:GetSpriteOver(), made:GetSpriteDown(), "copy", nil):GetName() }
    )");
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::object results = luabind::globals(L)["results"];
    ASSERT_EQ(LUA_TTABLE, luabind::type(results)) << LogText();
    EXPECT_EQ("Go", luabind::object_cast<std::string>(results[1]));
    EXPECT_EQ("made", luabind::object_cast<std::string>(results[2]));
    EXPECT_FALSE(luabind::object_cast<bool>(results[3]));
    EXPECT_TRUE(luabind::object_cast<bool>(results[4]));
    EXPECT_EQ("nil", luabind::object_cast<std::string>(results[5]));
    EXPECT_EQ("copy", luabind::object_cast<std::string>(results[6]));
    EXPECT_NE(std::string::npos, LogText().find("Nowhere"));
    // Two buttons, each with its caption.
    EXPECT_EQ(controls + 4, CGUIControl::GetControls().size());

    Run("kept = made made = nil results = nil collectgarbage('collect')");
    Step();
    EXPECT_EQ(controls + 4, CGUIControl::GetControls().size()) << "the manager still has it";
    Run("kept:Destroy()");
    Step();
    EXPECT_EQ(controls + 2, CGUIControl::GetControls().size());
    Run("kept:SetTitle('gone')");
    EXPECT_NE(std::string::npos, LogText().find("attempt to use a deleted"));
}

// A sprite a script got from a button is the button's copy: once the button
// replaced that copy or was deleted, using it is a script error.
TEST_F(ButtonTest, KeptButtonSpritesEndWithTheButtonsCopies)
{
    Run(R"(
        made = CButtonEntity("Up", "Over", "Down", "made", nil)
        up, over, down = made:GetSpriteUp(), made:GetSpriteOver(), made:GetSpriteDown()
        made:SetSpriteUp("Down")
        usable = { pcall(function() return up:GetColor(0) end), pcall(function() return over:GetColor(0) end) }
        made:Destroy()
    )");
    Step();  // admitted, destroyed
    Step();  // deleted
    Run("usable[3] = pcall(function() return down:GetColor(0) end)");
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::object usable = luabind::globals(L)["usable"];
    ASSERT_EQ(LUA_TTABLE, luabind::type(usable)) << LogText();
    EXPECT_FALSE(luabind::object_cast<bool>(usable[1])) << "replaced";
    EXPECT_TRUE(luabind::object_cast<bool>(usable[2])) << "still the button's";
    EXPECT_FALSE(luabind::object_cast<bool>(usable[3])) << "the button was deleted";
}

// A script's screen listens to its buttons: the mouse entering one reaches
// the script function the screen calls for it.
TEST_F(ButtonTest, AScriptScreenHearsItsButtons)
{
    Run(R"(
        entered = ""
        function ScreenButtonMouseEnter(name) entered = name end
        screen = CreateScreen()
        button = CreateButton("Up", "Over", "Down", "start", screen)
        button:SetXY(100, 75)
    )");
    Step();
    MouseMove(100, 75);
    Step();
    Step();
    lua_State* L = ScriptHost::GetInstance()->GetState();
    EXPECT_EQ("start", luabind::object_cast<std::string>(luabind::globals(L)["entered"])) << LogText();
}

}  // namespace
