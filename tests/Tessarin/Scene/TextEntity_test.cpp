// The text entity: word wrap and pages that fit their box, drawing by pixel
// (alignment, boxes, line spacing, clipping, opacity, literal text), the
// measures, the colours and highlight, and the script's vocabulary with its
// two kinds of ownership.
#include "Tessarin/Scene/TextEntity.h"

#include "Tessarin/Resources/Localization.h"
#include "engine2d/tarnFont.h"
#include "tests/Tessarin/GUI/WidgetTestSupport.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <luabind/luabind.hpp>

#include <limits>
#include <string>
#include <vector>

using Tessarin::CTextEntity;
using Pages = std::vector<std::string>;

namespace {

// Every glyph is a solid 10 x 10 box of the font's colour (no bitmap), the
// blank included, so a text of n characters is 10n wide and 10 high.
std::string FontFile()
{
    std::string text = "[TARNFONT]\n";
    for (char c : std::string("abcdefghxyz .!?%|"))
        text += std::string("Char=\"") + c + "\",0,0,10,10,0,0\n";
    return text;
}

class TextEntityTest : public scenetest::SceneTest {
protected:
    TextEntityTest() : SceneTest(200, 150) {}

    void SetUp() override
    {
        SceneTest::SetUp();
        font = File("text.fnt", FontFile());
    }

    // A text entity with the test font, handed to the manager and admitted.
    CTextEntity* Make(const std::string& text, float x = 100, float y = 75)
    {
        CTextEntity* entity = Tessarin::CreateTextEntityWOLocalization(font, text);
        EXPECT_NE(nullptr, entity);
        entity->SetXY(x, y);
        Step();
        return entity;
    }

    // Where the text's ink runs along a row and along a column.
    std::pair<int, int> Columns(int y) { return widgettest::InkSpan(200, [&](int x) { return Pixel(x, y); }); }
    std::pair<int, int> Rows(int x) { return widgettest::InkSpan(150, [&](int y) { return Pixel(x, y); }); }

    std::string font;
};

// Lines of 10-pixel glyphs in a box; a word fits behind a line while the
// line, a blank and the word measure strictly less than the width.
TEST_F(TextEntityTest, WrapIntoPagesTable)
{
    CTextEntity* entity = Make("");
    CTextEntity* fontless = new CTextEntity("fontless");
    const struct {
        const char* what;
        CTextEntity* who;
        const char* text;
        float width, height;
        Pages pages;
    } cases[] = {
        {"short", entity, "ab cd", 100, 100, {"ab cd"}},
        {"narrower than the width fits", entity, "ab cd", 51, 10, {"ab cd"}},
        {"exactly the width does not fit", entity, "ab cd", 50, 10, {"ab", "cd"}},
        {"a page ends before the box would overflow", entity, "ab cd ef", 50, 25, {"ab cd", "ef"}},
        {"a word wider than the box has its own line", entity, "ab abcdefgh cd", 50, 10, {"ab", "abcdefgh", "cd"}},
        {"only an over-wide word", entity, "abcdefgh", 20, 100, {"abcdefgh"}},
        {"no words", entity, "", 100, 100, {}},
        {"blanks only", entity, "   ", 100, 100, {}},
        {"a line feed stays inside its word", entity, "ab\ncd ef", 100, 100, {"ab\ncd ef"}},
        {"line feeds break no page", entity, "ab\ncd\n\nef", 100, 20, {"ab\ncd\n\nef"}},
        {"a word with line feeds is one line of a page", entity, "ab cd\nef gh", 50, 10, {"ab", "cd\nef", "gh"}},
        {"zero height: a line a page", entity, "ab cd", 50, 0, {"ab", "cd"}},
        {"no font: nothing measures", fontless, "ab cd ef", 50, 10, {"ab cd ef"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.pages, c.who->WrapIntoPages(c.text, c.width, c.height));
    }
    // A text scale of 0 makes lines of no height and no width: one page.
    entity->SetScale(0.0f);
    EXPECT_EQ((Pages{"ab cd ef"}), entity->WrapIntoPages("ab cd ef", 50, 10));
    delete fontless;
}

// Pages of whole sentences where they fit; a sentence that needs several
// pages gives them at once and carries its last one on. Every page fits the
// box, and the pages hold every word once, in order.
TEST_F(TextEntityTest, ExplodeTextFillsPagesWithSentences)
{
    CTextEntity* entity = Make("");
    const struct {
        const char* what;
        const char* text;
        float width, height;
        Pages pages;
    } cases[] = {
        {"empty", "", 100, 100, {}},
        {"sentences share a page", "ab. cd! ef?", 100, 100, {"ab. cd! ef?"}},
        {"a sentence moves to the next page whole", "ab cd. ef gh.", 70, 10, {"ab cd.", "ef gh."}},
        {"an ellipsis stays whole", "ab... cd.", 60, 10, {"ab...", "cd."}},
        // "x ab.." would fit a line, "x ab..." does not: the ellipsis ends
        // one sentence and moves to the next page with its word.
        {"a page never ends inside an ellipsis", "x ab... cd.", 65, 10, {"x", "ab...", "cd."}},
        {"a long sentence gives all its pages", "ab cd ef gh. xy.", 50, 10, {"ab", "cd", "ef", "gh.", "xy."}},
        {"its last page is filled up", "ab cd ef gh ab cd. ef.", 80, 20, {"ab cd ef gh", "ab cd. ef."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Pages pages = entity->ExplodeText(c.text, c.width, c.height);
        EXPECT_EQ(c.pages, pages);
        for (const std::string& page : pages)
            EXPECT_EQ(1u, entity->WrapIntoPages(page, c.width, c.height).size()) << page;
    }
}

TEST_F(TextEntityTest, PointModeAlignment)
{
    CTextEntity* entity = Make("ab");
    const struct {
        int alignment;
        std::pair<int, int> columns, rows;
    } cases[] = {
        {TARNTEXT_CENTER, {90, 109}, {70, 79}},
        {TARNTEXT_LEFT, {100, 119}, {70, 79}},
        {TARNTEXT_RIGHT, {80, 99}, {70, 79}},
        {TARNTEXT_CENTER | TARNTEXT_BOTTOM, {90, 109}, {70, 79}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        entity->SetTextAlignment(c.alignment);
        Draw();
        EXPECT_EQ(c.columns, Columns(75));
        EXPECT_EQ(c.rows, Rows(c.columns.first));
    }

    // Three lines, middle alignment: raised by one and a half lines.
    entity->SetText("ab\nab\nab");
    entity->SetTextAlignment(TARNTEXT_CENTER | TARNTEXT_MIDDLE);
    Draw();
    EXPECT_EQ(std::make_pair(60, 89), Rows(95));
    entity->SetTextAlignment(TARNTEXT_CENTER | TARNTEXT_TOP);
    Draw();
    EXPECT_EQ(std::make_pair(70, 99), Rows(95));

    // Turned a quarter turn, the text turns about its position by minus the
    // angle: the line runs down the screen from it.
    entity->SetText("ab");
    entity->SetTextAlignment(TARNTEXT_LEFT);
    entity->SetAngle(1.5707963f);
    Draw();
    EXPECT_EQ(std::make_pair(75, 94), Rows(100));
    EXPECT_EQ(std::make_pair(-1, -1), Rows(100 - 20));
}

// Huge, infinite or not-a-number scale, tracking or spacing from a script
// draws (nothing sensible, but nothing undefined either) in point and box
// mode, centred and middle-aligned, where the pen positions are truncated.
TEST_F(TextEntityTest, HostileScaleTrackingAndSpacingDrawWithoutUndefinedConversions)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {1e9f, -1e9f, inf, -inf, std::numeric_limits<float>::quiet_NaN()};
    const struct {
        const char* name;
        void (CTextEntity::*set)(float);
    } setters[] = {
        {"SetScale", &CTextEntity::SetScale}, {"SetTracking", &CTextEntity::SetTracking},
        {"SetSpacing", &CTextEntity::SetSpacing}};
    for (const auto& setter : setters) {
        for (float value : values) {
            SCOPED_TRACE(std::string(setter.name) + " " + std::to_string(value));
            CTextEntity* entity = Make("ab\ncd ef");
            entity->SetTextAlignment(TARNTEXT_CENTER | TARNTEXT_MIDDLE);
            (entity->*setter.set)(value);
            Draw();
            entity->SetBorderSize(40, 40);
            Draw();
            (void)entity->GetWidth("ab cd");
            (void)entity->ExplodeText("ab. cd ef.", 40, 40);
            entity->Destroy();
        }
    }
}

TEST_F(TextEntityTest, BoxModeWrapsInsideTheBox)
{
    CTextEntity* entity = Make("ab cd");
    entity->SetBorderSize(40, 40);
    entity->SetTextAlignment(TARNTEXT_CENTER);
    Draw();
    // Centred: the box runs from 80 to 120, two lines from y 70.
    EXPECT_EQ(std::make_pair(90, 109), Columns(75));
    EXPECT_EQ(std::make_pair(70, 89), Rows(95));

    // Left alignment: the box starts at the entity's x.
    entity->SetTextAlignment(TARNTEXT_LEFT);
    Draw();
    EXPECT_EQ(std::make_pair(100, 119), Columns(75));

    // A word wider than the box still ends: it stands on its own line.
    entity->SetText("abcdefgh ab");
    Draw();
    EXPECT_EQ(std::make_pair(100, 179), Columns(75));
    EXPECT_EQ(std::make_pair(100, 119), Columns(85));
}

// In box mode the first line's top is half a line above the entity's y,
// truncated toward zero to a whole row.
TEST_F(TextEntityTest, BoxModeTopIsAWholeRow)
{
    CTextEntity* entity = Make("ab");
    entity->SetBorderSize(40, 40);
    entity->SetTextAlignment(TARNTEXT_LEFT);
    const struct {
        float y;
        std::pair<int, int> rows;
    } cases[] = {
        {75.5f, {70, 79}},  // 70.5 drawn from row 70, not 71
        {3.5f, {0, 8}},     // -1.5 drawn from row -1, not -2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        entity->SetXY(100, c.y);
        Draw();
        EXPECT_EQ(c.rows, Rows(105));
    }
}

// The spacing override sets the distance of the lines while the entity
// draws, in both modes; the shared font keeps its own spacing.
TEST_F(TextEntityTest, SpacingOverrideSpreadsTheDrawnLines)
{
    CTextEntity* entity = Make("ab\nab");
    entity->SetTextAlignment(TARNTEXT_LEFT);
    const struct {
        const char* what;
        float border, spacing;
        std::pair<int, int> rows;
    } cases[] = {
        {"point, the font's spacing", -1, 1, {70, 89}},
        {"point, doubled", -1, 2, {70, 99}},
        {"box, doubled", 40, 2, {70, 99}},
        {"box, halved", 40, 0.5f, {70, 84}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        entity->SetBorderSize(c.border, c.border);
        entity->SetSpacing(c.spacing);
        Draw();
        EXPECT_EQ(c.rows, Rows(105));
        EXPECT_EQ(1.0f, entity->GetFont()->fSpacing);
    }
}

TEST_F(TextEntityTest, ClippingOpacityAndLiteralText)
{
    CTextEntity* entity = Make("ab");
    // Relative to the parent's screen position, as it stands when set.
    EbrelFramework::CEntity* parent = new EbrelFramework::CEntity();
    engine.Manager().AddEntity(parent);
    parent->SetXY(50, 0);
    entity->AttachTo(parent);
    entity->SetXY(50, 75);
    entity->EnableClipping(45, 0, 50, 150);
    Draw();
    EXPECT_EQ(std::make_pair(95, 109), Columns(75));

    entity->ResetClippingRect();
    entity->SetColor("0xFF00FF00");
    tarnFont* drawn = entity->GetFont();
    const uint32_t fontColour = drawn->dwCol;
    parent->SetOpacity(0.5f);
    Draw();
    EXPECT_EQ(0x007F00u, Pixel(100, 75));
    EXPECT_EQ(fontColour, drawn->dwCol);
    EXPECT_EQ(1.0f, drawn->fScale);

    // A text that looks like a format is drawn as it stands.
    entity->SetText("%s%%");
    parent->SetOpacity(1.0f);
    Draw();
    EXPECT_EQ(std::make_pair(80, 119), Columns(75));
}

TEST_F(TextEntityTest, MeasuresAndTheirScales)
{
    CTextEntity* entity = Make("ab\nabc");
    EXPECT_EQ(10.0f, entity->GetHeight());
    EXPECT_EQ(30.0f, entity->GetWidth());
    entity->SetScale(2.0f);
    EXPECT_EQ(10.0f, entity->GetHeight()) << "the text scale does not enter";
    EXPECT_EQ(60.0f, entity->GetWidth());
    entity->SetScale(1.0f);
    entity->EbrelFramework::CEntity::SetScale(2.0f);
    EXPECT_EQ(20.0f, entity->GetHeight());
    EXPECT_EQ(80.0f, entity->GetWidth("ab")) << "the screen scale enters twice";
    entity->SetTracking(5.0f);
    EXPECT_EQ(80.0f, entity->GetWidth("ab")) << "the tracking override does not enter";
    EXPECT_EQ(120.0f, entity->GetWidth("ab\nabc")) << "the widest line";
    entity->SetBorderSize(33, 12);
    EXPECT_EQ(33.0f, entity->GetWidth()) << "a box gives its own width, unscaled";

    // Without a font: nothing to measure, nothing drawn.
    CTextEntity fontless("fontless");
    fontless.SetText("ab");
    EXPECT_EQ(0.0f, fontless.GetHeight());
    EXPECT_EQ(0.0f, fontless.GetWidth());
    EXPECT_EQ(0.0f, fontless.GetWidth("ab"));
    EXPECT_EQ(0.0f, fontless.GetSpacing());
    fontless.Render();
}

TEST_F(TextEntityTest, HighlightWhileTheMouseIsOver)
{
    CTextEntity* entity = Make("ab");
    entity->SetRect(90, 70, 20, 10);
    entity->SetColor("0xFF00FF00");
    entity->SetHighlightColor("0xFFFF0000");
    EXPECT_EQ(0xFF00FF00u, entity->GetCurrentColor()) << "the highlight waits for the mouse";
    MouseMove(100, 75);
    Step();
    EXPECT_EQ(0xFFFF0000u, entity->GetCurrentColor());
    Draw();
    EXPECT_EQ(0xFF0000u, Pixel(100, 75));
    MouseMove(10, 10);
    Step();
    EXPECT_EQ(0xFF00FF00u, entity->GetCurrentColor());

    // Paused, the colour stays.
    entity->Stop();
    entity->OnMouseOver(true);
    EXPECT_EQ(0xFF00FF00u, entity->GetCurrentColor());
}

// The script's "SetFont" takes the normal, the highlight and the current
// colour from the font; the program's form only the normal colour.
TEST_F(TextEntityTest, TheScriptsSetFontTakesEveryColourFromTheFont)
{
    CTextEntity* entity = Make("ab");
    tarnFont* shared = entity->GetFont();
    const uint32_t fontColour = shared->dwCol;
    shared->SetColor(0xFF3060A0);
    luabind::globals(ScriptHost::GetInstance()->GetState())["FONT"] = font;
    ScriptHost::GetInstance()->SetGlobal("text", entity);
    const struct {
        const char* what;
        bool script;
        uint32_t highlight, current;
    } cases[] = {
        {"the script's form", true, 0xFF3060A0, 0xFF3060A0},
        {"the program's form", false, 0xFFFF0000, 0xFF00FF00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        entity->SetColor("FF00FF00");
        entity->SetHighlightColor("FFFF0000");
        if (c.script)
            ASSERT_TRUE(scenetest::RunToEnd("text:SetFont(FONT)"));
        else
            entity->SetFont(font, false);
        EXPECT_EQ(0xFF3060A0u, entity->GetNormalColor());
        EXPECT_EQ(c.current, entity->GetCurrentColor());
        entity->OnMouseOver(true);
        EXPECT_EQ(c.highlight, entity->GetCurrentColor());
        entity->OnMouseOver(false);
        EXPECT_EQ(0xFF3060A0u, entity->GetCurrentColor());
    }
    Run("text = nil");
    shared->SetColor(fontColour);
}

// Script-made text entities belong to their script value; those of the
// creation functions to the entity manager. A missing font file makes none.
TEST_F(TextEntityTest, ScriptsMakeAndMeasureTexts)
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::globals(L)["FONT"] = font;
    Tessarin::CLocalization::GetInstance()->SetString("GREETING", "ab");
    const size_t controls = Tessarin::CGUIControl::GetControls().size();
    Run(R"(
        own = CTextEntity("own")
        own:SetFont(FONT)
        own:SetText("ab cd")
        own:SetColor("0xFF102030")
        own:SetHighlightColor("FF405060")
        own:SetTracking(0) own:SetSpacing(1.5) own:SetScale(1)
        own:SetTextAlignment(2)
        own:SetBorderSize(-1, -1)
        own:EnableClipping(0, 0, 10, 10)
        own:SetVisible(true)
        pages = own:ExplodeText("ab cd. ef.", 70, 10)
        made = CreateTextEntity(FONT, "GREETING")
        literal = CreateTextEntityWOLocalization(FONT, "GREETING")
        missing = CreateTextEntityWOLocalization("no such font.fnt", "x")
        results = { own:GetText(), own:GetWidth(), own:GetWidth("abc"), own:GetHeight(),
                    own:GetSpacing(), pages:size(), made:GetText(), literal:GetText(),
                    tostring(missing) }
    )");
    luabind::object results = luabind::globals(L)["results"];
    ASSERT_EQ(LUA_TTABLE, luabind::type(results)) << LogText();
    EXPECT_EQ("ab cd", luabind::object_cast<std::string>(results[1]));
    EXPECT_EQ(50.0f, luabind::object_cast<float>(results[2]));
    EXPECT_EQ(30.0f, luabind::object_cast<float>(results[3]));
    EXPECT_EQ(10.0f, luabind::object_cast<float>(results[4]));
    EXPECT_EQ(1.5f, luabind::object_cast<float>(results[5]));
    EXPECT_EQ(2, luabind::object_cast<int>(results[6]));
    EXPECT_EQ("ab", luabind::object_cast<std::string>(results[7]));
    EXPECT_EQ("GREETING", luabind::object_cast<std::string>(results[8]));
    EXPECT_EQ("nil", luabind::object_cast<std::string>(results[9]));
    EXPECT_NE(std::string::npos, LogText().find("no such font.fnt"));
    EXPECT_EQ(controls + 3, Tessarin::CGUIControl::GetControls().size());

    // The script's own entity goes with its value; the made ones stay.
    Run("own = nil made = nil literal = nil results = nil collectgarbage('collect')");
    EXPECT_EQ(controls + 2, Tessarin::CGUIControl::GetControls().size());
    EXPECT_EQ(std::string::npos, LogText().find("Lua error"));
}

}  // namespace
