// The credits roll: its layout measured at scale 1, scrolling, starting over
// and stopping, colours and opacity on screen, the shared font left as it was
// found, and what it does without its font or logos.
#include "src/Base/CreditsText.h"

#include "Tessarin/Resources/ResourceManager.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnResourceManager.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Every printable byte is a solid 10 x 10 box of the font's colour, 11
// pixels of spacing after it, so that at the roll's tracking glyphs never
// overlap.
std::string BoxFont()
{
    std::string text = "[TARNFONT]\n";
    char line[64];
    for (int c = 32; c < 127; ++c) {
        std::snprintf(line, sizeof line, "Char=%02X,0,0,10,10,0,11\n", c);
        text += line;
    }
    return text;
}

// A roll that reads its font from the test's folder: the cache keeps every
// font it loaded for the rest of the process under its file name.
class TestRoll : public CCreditsText {
public:
    explicit TestRoll(const std::string& font) { m_fontFile = font; }
};

class CreditsTextTest : public scenetest::SceneTest {
protected:
    CreditsTextTest() : SceneTest(200, 150) {}

    void SetUp() override
    {
        SceneTest::SetUp();
        font = (folder / "comics.fnt").string();
    }

    // The roll's font and both logos (white 16 x 16 squares) in the folder
    // the roll reads them from.
    void WriteAssets(bool font = true, bool logos = true)
    {
        if (font)
            File("comics.fnt", BoxFont());
        if (logos) {
            const std::string logo = File("logo.tga", scenetest::MakeTga(16, 16, [](int, int) { return 0xFFFFFFFFu; }));
            const std::string script =
                File("credits.res", "Texture Logo { filename = \"" + logo + "\" }\n"
                                    "Sprite QuelvaneLogoMini { texture = Logo rect = 0, 0, 16, 16 hotspot = 8, 8 }\n"
                                    "Sprite GameLogoMini { texture = Logo rect = 0, 0, 16, 16 hotspot = 8, 8 }\n");
            engine.GetResourceManager()->ChangeScript(script.c_str());
        }
    }

    CCreditsText* Roll(float x, float y, float w, float h)
    {
        CCreditsText* roll = new TestRoll(font);
        roll->SetRect(x, y, w, h);
        Step(0.0f);
        return roll;
    }

    std::string font;
};

// Scale 1: the closing block lies 2550 below the top and the roll measures
// 2670. A cyclic roll starts over at the bottom once its top is below
// -2670; one that is not stops where it is and stays registered.
TEST_F(CreditsTextTest, LayoutRestartAndStop)
{
    WriteAssets();
    CCreditsText* roll = Roll(0, 0, 800, 600);
    EXPECT_EQ(600.0f, roll->GetRollTop());
    EXPECT_EQ(-1.0f, roll->GetRollHeight());
    for (int i = 0; i < 20; ++i)
        Step(1.0f);
    EXPECT_FLOAT_EQ(0.0f, roll->GetRollTop()) << "default speed 30: the top reaches y 0 after 20 s";

    Draw();
    EXPECT_FLOAT_EQ(2670.0f, roll->GetRollHeight());

    roll->SetSpeed(1000.0f);
    Step(2.67f);
    EXPECT_FLOAT_EQ(-2670.0f, roll->GetRollTop()) << "exactly at the end is not past it";
    Step(0.001f);
    EXPECT_EQ(600.0f, roll->GetRollTop()) << "cyclic: back to the bottom";

    roll->SetCyclic(false);
    Step(3.3f);
    EXPECT_TRUE(roll->IsPaused());
    const float stopped = roll->GetRollTop();
    EXPECT_LT(stopped, -2670.0f);
    Step(1.0f);
    EXPECT_EQ(stopped, roll->GetRollTop());
    EXPECT_TRUE(roll->IsInRenderList());

    // A new rectangle moves the roll back to its bottom.
    roll->SetRect(0, 100, 800, 50);
    EXPECT_EQ(150.0f, roll->GetRollTop());
}

// At scale 2 every step of the layout doubles except the first heading's
// 280 below the top: the first logo lies 160 below it, and the roll
// measures 280 + 2390 x 2.
TEST_F(CreditsTextTest, LayoutAtScaleTwo)
{
    WriteAssets();
    CCreditsText* roll = Roll(0, 0, 200, 150);
    roll->SetScale(2.0f);
    roll->SetColorGroup(0xFF0000);
    roll->SetSpeed(0.0f);
    Draw();
    EXPECT_FLOAT_EQ(5060.0f, roll->GetRollHeight());

    // Top at -150: the maker's logo (32 x 32) over rows -6..25, the first
    // heading's glyphs (20 high) over rows 130..149.
    roll->SetSpeed(300.0f);
    Step(1.0f);
    Draw();
    auto rowHas = [&](int y, uint32_t colour) {
        for (int x = 0; x < 200; ++x)
            if (Pixel(x, y) == colour)
                return true;
        return false;
    };
    EXPECT_TRUE(rowHas(140, 0xFF0000u)) << "the first heading 280 below the top";
    EXPECT_FALSE(rowHas(127, 0xFF0000u));
    EXPECT_EQ(0xFFFFFFu, Pixel(100, 20)) << "the maker's logo 160 below the top";
    EXPECT_EQ(0u, Pixel(100, 30));
}

// Never drawn, the roll never measures itself and scrolls on for ever.
TEST_F(CreditsTextTest, UndrawnRollScrollsOn)
{
    WriteAssets();
    for (bool cyclic : {true, false}) {
        CCreditsText* roll = Roll(0, 0, 800, 600);
        roll->Hide();
        roll->SetCyclic(cyclic);
        roll->SetSpeed(1000.0f);
        Draw();
        Step(10.0f);
        EXPECT_FLOAT_EQ(600.0f - 10000.0f, roll->GetRollTop());
        EXPECT_FALSE(roll->IsPaused());
        roll->Destroy();
    }
}

// The heading colour's alpha is ignored: the roll's own opacity sets it. A
// render leaves the shared font at scale 1 and the tracking and colour it
// found (other users of the font draw with its colour).
TEST_F(CreditsTextTest, HeadingsAtTheRollsOpacityAndFontRestored)
{
    WriteAssets();
    Tessarin::CResourceManager::FontHandle handle;
    Tessarin::CResourceManager::GetInstance()->GetFont(handle, font, true, false);
    ASSERT_NE(nullptr, handle.Get());
    handle.Get()->SetTracking(2.0f);
    handle.Get()->SetScale(3.0f);
    handle.Get()->SetColor(0xFF336699);

    // Top at -200: the first heading's rows are 80..89, the logos above.
    CCreditsText* roll = Roll(0, 0, 200, 150);
    roll->SetColorGroup(0x00FF0000);
    roll->SetColorName(0x000000FF);
    roll->SetSpeed(350.0f);
    Step(1.0f);
    Draw();
    EXPECT_EQ(0xFF0000u, Pixel(100, 85));
    EXPECT_EQ(0x0000FFu, Pixel(100, 140)) << "first name 55 below its heading";
    EXPECT_EQ(0xFFFFFFu, Pixel(100, 40)) << "the game's logo 240 below the top";
    EXPECT_EQ(0u, Pixel(100, 100));
    EXPECT_EQ(1.0f, handle.Get()->GetScale());
    EXPECT_EQ(2.0f, handle.Get()->GetTracking());
    EXPECT_EQ(0xFF336699u, handle.Get()->dwCol);

    roll->SetOpacity(0.5f);
    Draw();
    uint32_t brightest = 0;
    for (int x = 90; x <= 110; ++x)
        brightest = std::max(brightest, Pixel(x, 85));
    EXPECT_NEAR(127, int(brightest >> 16), 1) << "alpha 127";
    EXPECT_EQ(0u, brightest & 0xFFFF);

    // Clipped to the rectangle: with its bottom at 120 and the top at -230,
    // the first name (rows 105..114) shows and the second (145..154) not.
    roll->SetOpacity(1.0f);
    roll->SetRect(0, 0, 200, 120);
    Step(1.0f);
    Draw();
    EXPECT_EQ(0x0000FFu, Pixel(100, 110));
    EXPECT_EQ(0u, Pixel(100, 148));
}

// Without its font the roll draws no text but still measures and cycles;
// without a logo it draws the rest. Each missing piece is logged once.
TEST_F(CreditsTextTest, MissingFontAndLogosAreSaidOnce)
{
    WriteAssets(false, false);
    CCreditsText* roll = Roll(0, 0, 200, 150);
    roll->SetSpeed(0.0f);
    Draw();
    Draw();
    EXPECT_FLOAT_EQ(2670.0f, roll->GetRollHeight());
    for (int y = 0; y < 150; y += 5)
        ASSERT_EQ(0u, Pixel(100, y)) << y;
    const std::string log = LogText();
    for (const std::string& name : {font, std::string("QuelvaneLogoMini"), std::string("GameLogoMini")}) {
        const std::string line = "\"" + name + "\" cannot be loaded";
        const size_t first = log.find(line);
        EXPECT_NE(std::string::npos, first) << name;
        EXPECT_EQ(std::string::npos, log.find(line, first + 1)) << name;
    }
}

// Scripts make, place and colour a roll; it belongs to the entity manager.
TEST_F(CreditsTextTest, ScriptVocabulary)
{
    WriteAssets();
    ASSERT_TRUE(scenetest::RunToEnd(
        "roll = CreateCreditsText()\n"
        "roll:SetRect(0, 0, 200, 150)\n"
        "roll:SetCyclic(false)\n"
        "roll:SetSpeed(10)\n"
        "roll:SetColorGroup(0xFF00FF00)\n"
        "roll:SetColorName(0x00112233)\n"
        "roll:SetOpacity(0.5)\n"));
    Step(0.0f);
    const auto& entities = engine.Manager().GetEntities();
    ASSERT_EQ(1u, entities.size());
    auto* roll = dynamic_cast<CCreditsText*>(entities[0]);
    ASSERT_NE(nullptr, roll);
    EXPECT_FALSE(roll->IsCyclic());
    EXPECT_EQ(10.0f, roll->GetSpeed());
    EXPECT_EQ(150.0f, roll->GetRollTop());
    EXPECT_TRUE(roll->IsClippingEnabled());
    ASSERT_TRUE(scenetest::RunToEnd("roll:Destroy() roll = nil collectgarbage()"));
    Step(0.0f);
    EXPECT_TRUE(engine.Manager().GetEntities().empty());
}

}  // namespace
