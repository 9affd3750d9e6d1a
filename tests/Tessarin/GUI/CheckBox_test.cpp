// The check box: a click released over it toggles it and runs the action;
// releases elsewhere, covered releases and key equivalents do not toggle;
// the on picture fades with the screen, the off picture does not.
#include "Tessarin/GUI/CheckBox.h"

#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <luabind/luabind.hpp>

#include <string>
#include <vector>

using Tessarin::CCheckBox;
using Tessarin::CGUIControl;

namespace {

// Records the check box's state each time the action runs, so the test can see the state the
// action observed. It casts the control to CCheckBox, which holds because it is only attached to
// boxes made by Make.
class StateAction : public Tessarin::CGUIControlAction {
public:
    explicit StateAction(std::vector<int>* states) : m_states(states) {}
    void Invoke(CGUIControl* control) override { m_states->push_back(static_cast<CCheckBox*>(control)->GetState()); }

private:
    std::vector<int>* m_states;
};

class CheckBoxTest : public scenetest::SceneTest {
protected:
    // Each test draws into a 200 x 150 scene.
    CheckBoxTest() : SceneTest(200, 150) {}

    // 20 x 20 around (50, 50).
    CCheckBox* Make()
    {
        CCheckBox* box = Tessarin::CreateCheckBox();
        // The rectangle is centred on the position, so the box covers 40 to 60 on both axes.
        box->SetRect(0, 0, 20, 20);
        box->SetXY(50, 50);
        box->SetAction(new StateAction(&reports));
        // One frame admits the new box before any input reaches it.
        Step();
        return box;
    }
    // Steps after every move and button change, so each event lands in its own frame.
    void Press(int x, int y, int releaseX, int releaseY)
    {
        MouseMove(x, y);
        Step();
        MouseButton(1, true, x, y);
        Step();
        MouseMove(releaseX, releaseY);
        Step();
        MouseButton(1, false, releaseX, releaseY);
        Step();
    }

    std::vector<int> reports;
};

TEST_F(CheckBoxTest, ClicksToggleOnlyWhenPressedAndReleasedOverIt)
{
    CCheckBox* box = Make();
    const struct {
        const char* what;
        int px, py, rx, ry;
        int state;
        size_t reports;
    } cases[] = {
        {"click", 50, 50, 55, 45, 1, 1},
        {"click again", 50, 50, 50, 50, 0, 2},
        {"released outside", 50, 50, 100, 100, 0, 2},
        {"pressed elsewhere, released over it", 100, 100, 50, 50, 0, 2},
    };
    // Cases run in order on the same box, so each expected state and report count includes the
    // cases before it.
    for (const auto& c : cases) {
        Press(c.px, c.py, c.rx, c.ry);
        EXPECT_EQ(c.state, box->GetState()) << c.what;
        EXPECT_EQ(c.reports, reports.size()) << c.what;
    }
    // The first click toggles to 1 and the second back to 0, and the action records the state
    // after each toggle.
    EXPECT_EQ((std::vector<int>{1, 0}), reports) << "the action sees the new state";

    // A key equivalent runs the action without toggling.
    box->SetKeyEquivalent(VK_SPACE);
    platform::headless::KeyDown("Space");
    Step();
    platform::headless::KeyUp("Space");
    Step();
    EXPECT_EQ(0, box->GetState());
    EXPECT_EQ(3u, reports.size());
}

TEST_F(CheckBoxTest, ACoveredReleaseNeitherTogglesNorActs)
{
    CCheckBox* box = Make();
    // The 10 x 10 cover at (55, 55) spans 50..60. It sits at layer -1 during the press, so the box
    // gets the press, then rises to layer 1 before the release.
    CGUIControl* cover = new CGUIControl();
    cover->SetRect(0, 0, 10, 10);
    cover->SetXY(55, 55);
    engine.Manager().AddEntity(cover);
    cover->SetLayer(-1);
    Step();
    MouseMove(50, 50);
    Step();
    MouseButton(1, true, 50, 50);
    Step();
    cover->SetLayer(1);
    MouseMove(55, 55);
    Step();
    MouseButton(1, false, 55, 55);
    Step();
    EXPECT_EQ(0, box->GetState());
    EXPECT_TRUE(reports.empty());
}

TEST_F(CheckBoxTest, TheOnPictureFadesTheOffPictureDoesNot)
{
    CCheckBox* box = Make();
    box->SetOnTexture(File("on.tga", scenetest::MakeTga(4, 4, [](int, int) { return 0xFFFF0000u; })));
    box->SetOffTexture(File("off.tga", scenetest::MakeTga(4, 4, [](int, int) { return 0xFF00FF00u; })));
    box->SetOpacity(0.5f);
    // The box starts off, so the unfaded green off picture shows.
    Draw();
    EXPECT_EQ(0x00FF00u, Pixel(50, 50));
    box->SetState(7);   // any non-zero state is on
    Draw();
    // The red 0xFF channel at opacity 0.5 gives 0x7F.
    EXPECT_EQ(0x7F0000u, Pixel(50, 50));
    EXPECT_EQ(0x7F0000u, Pixel(40, 40)) << "stretched over the rectangle";
    EXPECT_EQ(0x000000u, Pixel(39, 39));

    // On without an on picture shows the off picture.
    box->SetOnTexture("no such texture.png");
    Draw();
    EXPECT_EQ(0x00FF00u, Pixel(50, 50));
}

TEST_F(CheckBoxTest, ScriptsDriveACheckBox)
{
    Run(R"(
        box = CreateCheckBox()
        box:SetState(1)
        box:SetOnTexture("none.png")
        box:SetOffTexture("none.png")
        state = box:GetState()
        box = nil collectgarbage('collect')
    )");
    lua_State* L = ScriptHost::GetInstance()->GetState();
    EXPECT_EQ(1, luabind::object_cast<int>(luabind::globals(L)["state"])) << LogText();
    // A script that frees its box value and runs garbage collection must log no Lua error.
    EXPECT_EQ(std::string::npos, LogText().find("Lua error"));
}

}  // namespace
