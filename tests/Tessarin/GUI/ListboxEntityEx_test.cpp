// The list box that scripts create: rows drawn with cached font files, the
// selected row's font and sprite over or under its text, the fonts' own
// colours kept, and the whole vocabulary reached from a script.
#include "Tessarin/GUI/ListboxEntityEx.h"

#include "Tessarin/Resources/ResourceManager.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnSprite.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <luabind/luabind.hpp>

#include <string>

using Tessarin::CListboxEntityEx;

namespace {

// Glyphs without a bitmap draw as solid boxes of the font's colour: every
// letter 8 x 10.
const char kFont[] = "[TARNFONT]\nChar=\"a\",0,0,8,10,0,0\nChar=\"b\",0,0,8,10,0,0\nChar=\"c\",0,0,8,10,0,0\n";

class ListboxExTest : public scenetest::SceneTest {
protected:
    ListboxExTest() : SceneTest(200, 150) {}

    void SetUp() override
    {
        SceneTest::SetUp();
        font = File("rows.fnt", kFont);
        selectFont = File("selected.fnt", kFont);
        // A red 16 x 4 bar with its hot spot in the middle.
        redTexture = tarn->Texture_Load(File("red.tga", scenetest::MakeTga(16, 4, [](int, int) { return 0xFFFF0000u; })).c_str());
        ASSERT_NE(0u, redTexture);
    }
    void TearDown() override
    {
        tarn->Texture_Free(redTexture);
        SceneTest::TearDown();
    }

    // Centred on (100, 75), 100 x 60: rows from y 45, 20 high, so two rows
    // are shown of the three items "a", "b", "c".
    CListboxEntityEx* Make()
    {
        CListboxEntityEx* box = Tessarin::CreateListBoxEntityEx("list", nullptr);
        box->SetXY(100, 75);
        box->SetRectSize(100, 60);
        box->SetLineHeight(20);
        box->SetFont(font);
        for (const char* item : {"a", "b", "c"})
            box->AddItem(item, 0);
        return box;
    }

    tarnFont* Font(const std::string& file)
    {
        Tessarin::CResourceManager::FontHandle handle;
        Tessarin::CResourceManager::GetInstance()->GetFont(handle, file, false, false);
        return handle.Get();
    }

    std::string font, selectFont;
    HTEXTURE redTexture = 0;
};

TEST_F(ListboxExTest, FontNamesFollowTheLastSetter)
{
    CListboxEntityEx* box = Make();
    box->SetSelectFont(selectFont);
    box->SetFont(font);
    EXPECT_EQ(font, box->GetFontName());
    EXPECT_EQ(font, box->GetSelectFontName());
    box->SetSelectFont(selectFont);
    EXPECT_EQ(font, box->GetFontName());
    EXPECT_EQ(selectFont, box->GetSelectFontName());

    // A file that is not there is refused and logged; the names stay.
    box->SetFont((folder / "none.fnt").string());
    box->SetSelectFont((folder / "none.fnt").string());
    EXPECT_EQ(font, box->GetFontName());
    EXPECT_EQ(selectFont, box->GetSelectFontName());
    EXPECT_NE(std::string::npos, LogText().find("none.fnt"));
}

// The selected row's text lies under the sprite unless the sprite is asked
// to go under the text; rows end strictly inside the height.
TEST_F(ListboxExTest, RowsAndTheSelectionSpriteInTheirOrder)
{
    CListboxEntityEx* box = Make();
    tarnSprite bar(redTexture, 0, 0, 16, 4);
    bar.SetHotSpot(8, 2);
    box->SetSelectSprite(&bar);
    box->SetSelectedPos(1);
    Step();

    Draw();
    EXPECT_EQ(0xFFFFFFu, Pixel(100, 50)) << "row 0";
    EXPECT_EQ(0xFFFFFFu, Pixel(100, 68)) << "row 1, above the bar";
    EXPECT_EQ(0xFF0000u, Pixel(100, 74)) << "the bar over the selected text";
    EXPECT_EQ(0xFF0000u, Pixel(93, 76)) << "the bar beside the text";
    EXPECT_EQ(0x000000u, Pixel(100, 90)) << "row 2 would end on the bottom edge";

    box->SetDisplaySelectionUnderText(true);
    Draw();
    EXPECT_EQ(0xFFFFFFu, Pixel(100, 74)) << "the text over the bar";
    EXPECT_EQ(0xFF0000u, Pixel(93, 76));

    // Without a sprite the row is marked only by its font.
    box->SetSelectSprite(nullptr);
    Draw();
    EXPECT_EQ(0x000000u, Pixel(93, 76));
}

TEST_F(ListboxExTest, OpacityScalesTheRowsAndTheFontsKeepTheirColours)
{
    CListboxEntityEx* box = Make();
    box->SetSelectFont(selectFont);
    box->SetSelectedPos(0);
    Font(font)->SetColor(0xFF00FF00);
    Font(selectFont)->SetColor(0xFF0000FF);
    box->SetOpacity(0.5f);
    Step();
    Draw();
    EXPECT_EQ(0x7F7F7Fu, Pixel(100, 50)) << "selected row, alpha 127";
    EXPECT_EQ(0x7F7F7Fu, Pixel(100, 70)) << "plain row, alpha 127";
    EXPECT_EQ(0xFF00FF00u, Font(font)->dwCol);
    EXPECT_EQ(0xFF0000FFu, Font(selectFont)->dwCol);
}

// A list box that was never given a rectangle has no height and no rows;
// one without items or without a usable line height draws nothing either.
TEST_F(ListboxExTest, NothingToDraw)
{
    CListboxEntityEx* box = Tessarin::CreateListBoxEntityEx("bare", nullptr);
    box->SetXY(100, 75);
    box->SetFont(font);
    box->AddItem("a", 0);
    Step();
    Draw();
    EXPECT_EQ(0x000000u, Pixel(100, 75));
    box->SetRectSize(100, 60);
    box->SetLineHeight(0);
    Draw();
    EXPECT_EQ(0x000000u, Pixel(100, 50));
    box->SetLineHeight(20);
    box->RemoveAllItems();
    Draw();
    EXPECT_EQ(0x000000u, Pixel(100, 50));
    EXPECT_EQ("", box->GetSelectedName());
}

// Everything a script author does with a list box, and a click on it; the
// list box is the entity manager's, the script's value only borrows it.
TEST_F(ListboxExTest, ScriptsBuildAndReadAListBox)
{
    luabind::globals(ScriptHost::GetInstance()->GetState())["FONT"] = font;
    Run(R"(
        box = CreateListBoxEntityEx("options", nil)
        box:SetXY(100, 75)
        box:SetRectSize(100, 60)
        box:SetFont(FONT)
        box:SetSelectFont(FONT)
        box:SetLineHeight(20)
        box:AddItem("a", 1)
        box:AddItem("b", 2)
        box:AddItem("c", 3)
        box:SetSelectedPos(2)
        box:SetDisplaySelectionUnderText(true)
        results = { box:GetSelectedName(), tostring(box:GetLineHeight()) }
        box:RemoveAllItems()
        results[3] = box:GetSelectedName()
        box:AddItem("a", 1)
        box:AddItem("b", 2)
    )");
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::object results = luabind::globals(L)["results"];
    ASSERT_EQ(LUA_TTABLE, luabind::type(results)) << LogText();
    EXPECT_EQ("c", luabind::object_cast<std::string>(results[1]));
    EXPECT_EQ("20", luabind::object_cast<std::string>(results[2]));
    EXPECT_EQ("", luabind::object_cast<std::string>(results[3]));

    Step();
    MouseMove(100, 70);
    Step();
    MouseButton(1, true, 100, 70);
    Step();
    Run("picked = box:GetSelectedName()");
    EXPECT_EQ("b", luabind::object_cast<std::string>(luabind::globals(L)["picked"]));

    // Collecting the script's value leaves the list box to the manager.
    Run("box = nil collectgarbage('collect')");
    EXPECT_EQ(1u, EbrelFramework::CGUIEntity::GetGUIEntities().size());
    EXPECT_EQ(std::string::npos, LogText().find("Lua error"));
}

}  // namespace
