// The slider: values from presses and drags along the track, continuous and
// final reports, a track with no room for its knob, the digit strip and the
// fill drawn up to the knob.
#include "Tessarin/GUI/Slider.h"

#include "Tessarin/Scene/Animation.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <luabind/luabind.hpp>

#include <string>
#include <vector>

using Tessarin::CGUIControl;
using Tessarin::CSlider;

namespace {

// Records the slider's value at every action.
class ValueAction : public Tessarin::CGUIControlAction {
public:
    explicit ValueAction(std::vector<float>* values) : m_values(values) {}
    void Invoke(CGUIControl* control) override { m_values->push_back(static_cast<CSlider*>(control)->GetValue()); }

private:
    std::vector<float>* m_values;
};

class SliderTest : public scenetest::SceneTest {
protected:
    SliderTest() : SceneTest(480, 160) {}

    // The track runs from x 100 to 300 at y 70 to 90; knob 20 wide.
    CSlider* Make()
    {
        CSlider* slider = Tessarin::CreateSlider();
        slider->SetXY(200, 80);
        slider->SetRect(100, 70, 200, 20);
        slider->SetKnobSize(20);
        slider->SetAction(new ValueAction(&reports));
        Step();
        return slider;
    }
    std::string Texture(const std::string& name, int w, int h, uint32_t argb)
    {
        return File(name, scenetest::MakeTga(w, h, [argb](int, int) { return argb; }));
    }

    std::vector<float> reports;
};

TEST_F(SliderTest, DraggingMapsTheMouseOntoTheTrack)
{
    CSlider* slider = Make();
    EXPECT_EQ(110.0f, slider->GetKnobX());
    slider->SetValue(1.0f);
    EXPECT_EQ(290.0f, slider->GetKnobX());
    slider->SetValue(0.0f);

    At(150, 80);
    Button(true, 150, 80);
    EXPECT_TRUE(slider->IsDragging());
    const struct {
        int x;
        float value;
    } cases[] = {{200, 0.5f}, {50, 0.0f}, {400, 1.0f}, {110, 0.0f}, {290, 1.0f}, {155, 0.25f}};
    for (const auto& c : cases) {
        At(c.x, 120);   // off the track: the drag goes on
        EXPECT_EQ(c.value, slider->GetValue()) << c.x;
    }
    // Released anywhere, it ends the drag with one more report.
    reports.clear();
    Button(false, 155, 150);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ((std::vector<float>{0.25f, 0.25f}), reports) << "the last drag frame, then the release";
}

TEST_F(SliderTest, ContinuousReportsEveryFrameOthersOnlyTheRelease)
{
    CSlider* slider = Make();
    At(200, 80);
    Button(true, 200, 80);   // the press frame: the drag starts
    At(200, 80);
    At(200, 80);             // held still: reported all the same
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f}), reports);
    Button(false, 200, 80);
    EXPECT_EQ(4u, reports.size());

    reports.clear();
    slider->SetContinuous(false);
    Button(true, 200, 80);
    At(290, 80);
    EXPECT_EQ(0.5f, slider->GetValue()) << "kept during the drag";
    EXPECT_EQ(1.0f, slider->GetShownValue());
    EXPECT_EQ(290.0f, slider->GetKnobX());
    EXPECT_TRUE(reports.empty());
    Button(false, 290, 80);
    EXPECT_EQ((std::vector<float>{1.0f}), reports);
}

// A track no wider than the knob gives the knob no room: the value stays
// and no movement is reported (the release still reports the value).
TEST_F(SliderTest, ATrackWithoutRoomKeepsTheValue)
{
    for (float width : {20.0f, 10.0f}) {
        CSlider* slider = Make();
        slider->SetRect(100, 70, width, 20);
        slider->SetValue(0.3f);
        reports.clear();
        At(105, 80);
        Button(true, 105, 80);
        At(300, 80);
        At(50, 80);
        EXPECT_EQ(0.3f, slider->GetValue()) << width;
        EXPECT_TRUE(reports.empty());
        Button(false, 50, 80);
        EXPECT_EQ((std::vector<float>{0.3f}), reports);
        slider->Destroy();
        Step();
    }
}

TEST_F(SliderTest, DigitsFillAndKnobAsDrawn)
{
    CSlider* slider = Make();
    slider->SetBackgroundTexture(Texture("back.tga", 8, 8, 0xFF0000FF));
    slider->SetFillTexture(Texture("fill.tga", 200, 20, 0xFFFF0000));
    slider->SetKnobTexture(Texture("knob.tga", 4, 4, 0xFF00FF00));
    slider->SetNumbersTexture(Texture("digits.tga", 100, 10, 0xFFFFFFFF), 10, 10);
    ASSERT_NE(nullptr, slider->GetNumbersAnimation());
    EXPECT_EQ(10, slider->GetNumbersAnimation()->GetFrames());

    const struct {
        float value;
        int frame;
    } digits[] = {{0.0f, 0}, {-1.0f, 0}, {0.05f, 1}, {0.5f, 5}, {0.9f, 9}, {1.0f, 9}, {1.5f, 9}};
    for (const auto& d : digits) {
        slider->SetValue(d.value);
        Draw();
        EXPECT_EQ(d.frame, slider->GetNumbersAnimation()->GetFrame()) << d.value;
    }

    slider->SetNumbersTexture("", 10, 10);
    EXPECT_EQ(nullptr, slider->GetNumbersAnimation());
    slider->SetValue(0.5f);   // knob centre at x 200
    Draw();
    EXPECT_EQ(0xFF0000u, Pixel(150, 75)) << "fill left of the knob";
    EXPECT_EQ(0x0000FFu, Pixel(250, 75)) << "background right of the knob";
    EXPECT_EQ(0x00FF00u, Pixel(200, 80)) << "the knob";
    EXPECT_EQ(0x000000u, Pixel(200, 100)) << "the clip was reset";

    // Half opacity fades the fill and the knob, not the background.
    slider->SetOpacity(0.5f);
    Draw();
    EXPECT_EQ(0x7F0080u, Pixel(150, 75)) << "half the fill over the background";
    EXPECT_EQ(0x0000FFu, Pixel(250, 75));
    EXPECT_EQ(0x007F80u, Pixel(200, 80));

    // The value 1.5 draws the knob beyond the track's end.
    slider->SetValue(1.5f);
    EXPECT_EQ(380.0f, slider->GetKnobX());
}

TEST_F(SliderTest, ScriptsDriveASlider)
{
    Run(R"(
        slider = CreateSlider()
        slider:SetRect(100, 70, 200, 20)
        slider:SetKnobSize(20)
        slider:SetContinuous(false)
        slider:SetValue(0.75)
        slider:SetBackgroundTexture("none.png")
        slider:SetNumbersTexture("none.png", 10, 10)
        results = { slider:GetValue(), slider:GetKnobSize(), slider:IsContinuous(), slider:IsDragging(),
                    slider:GetNumbersAnimation() == nil }
    )");
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::object results = luabind::globals(L)["results"];
    ASSERT_EQ(LUA_TTABLE, luabind::type(results)) << LogText();
    EXPECT_EQ(0.75f, luabind::object_cast<float>(results[1]));
    EXPECT_EQ(20, luabind::object_cast<int>(results[2]));
    EXPECT_FALSE(luabind::object_cast<bool>(results[3]));
    EXPECT_FALSE(luabind::object_cast<bool>(results[4]));
    EXPECT_TRUE(luabind::object_cast<bool>(results[5]));
    EXPECT_EQ(std::string::npos, LogText().find("Lua error"));
    Run("slider = nil collectgarbage('collect')");
}

}  // namespace
