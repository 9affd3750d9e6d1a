// Colour tags of the formatted font: what they strip, what colour each glyph
// is drawn in, and where tagged lines start.
#include "Tessarin/Resources/FormatFont.h"

#include "tests/Tessarin/Resources/ResourcesTestSupport.h"

#include <memory>

using namespace restest;

namespace {

// Glyphs of a white image: a, b and c 8 pixels wide, the caret 6, '[' 5,
// ']' 3, 'x' 7 and '?' 4 (drawn for every byte without a glyph); all 8 high.
const char kFont[] =
    "[TARNFONT]\n"
    "Bitmap=glyphs.bmp\n"
    "Char=\"a\",0,0,8,8,0,0\n"
    "Char=\"b\",8,0,8,8,0,0\n"
    "Char=\"c\",16,0,8,8,0,0\n"
    "Char=\"^\",24,0,6,8,0,0\n"
    "Char=\"[\",30,0,5,8,0,0\n"
    "Char=\"]\",35,0,3,8,0,0\n"
    "Char=\"x\",38,0,7,8,0,0\n"
    "Char=\"?\",45,0,4,8,0,0\n";

class FormatFontTest : public ResourcesTest {
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        WriteFile(folder / "glyphs.bmp", SolidBmp(64, 8));
        WriteFile(folder / "tagged.fnt", kFont);
        font.reset(new CFormat_tarnFont(Path("tagged.fnt").c_str()));
        ASSERT_NE(font->letters[int('a')], nullptr);
    }
    void TearDown() override
    {
        font.reset();
        ResourcesTest::TearDown();
    }
    uint32_t ColorOf(char glyph) { return font->letters[static_cast<unsigned char>(glyph)]->GetColor(); }

    std::unique_ptr<CFormat_tarnFont> font;
};

TEST_F(FormatFontTest, StripTagsRemovesExactlyTheTags)
{
    struct Case {
        const char* text;
        const char* plain;
    } cases[] = {
        {"^1ab^0a", "aba"},
        {"^[color:RGB:255, 128, 0]a", "a"},
        {"^[color:RGB:ff, 80, 0]a", "a"},
        {"^[color:RGB:10,2f,30]a", "a"},
        {"^[color:RGB: 1,\t2,\n3 junk]a", "a"},              // text up to ']' belongs to the tag
        {"^[color:RGB:1 ,2,3]a", "^[color:RGB:1 ,2,3]a"},   // no blank before a comma
        {"^[color:RGB:1,2,3^[color:RGB:4,5,6]]a", "]a"},     // a tag inside a tag ends at the first ']'
        {"^[color:RGB:99999999999999999999999,0,0]a", "a"},  // a long digit run is still one number
        {"^[color:RGB:1, 2]a", "^[color:RGB:1, 2]a"},        // two numbers: no tag
        {"^[color:RGB:1,2,3 a", "^[color:RGB:1,2,3 a"},      // never closes: plain text
        {"^[color:RGB:1,2,3", "^[color:RGB:1,2,3"},
        {"^[nonsense]a", "^[nonsense]a"},
        {"^[", "^["},
        {"^xa", "xa"},   // a caret before another byte is dropped alone
        {"^^1a", "a"},
        {"a^", "a"},     // a caret at the end
        {"a^1", "a"},    // a colour code at the end
        {"a^[color:RGB:1,2,3]", "a"},
        {"\xE9^7\xE9", "\xE9\xE9"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.plain, font->StripTags(c.text)) << c.text;
}

TEST_F(FormatFontTest, TagsColourTheGlyphsAfterThem)
{
    struct Case {
        uint32_t fontColor;
        const char* text;
        uint32_t a, b;  // the colours a and b are drawn in
    } cases[] = {
        {0x80FFFFFF, "^1a^0b", 0x80FF0000, 0x80FFFFFF},
        {0x80FFFFFF, "^2a^3b", 0x8000FF00, 0x80FFFF00},
        {0x80FFFFFF, "^4a^5b", 0x800000FF, 0x8000FFFF},
        {0x80FFFFFF, "^6a^7b", 0x80FF00FF, 0x80FFFFFF},
        {0x80FFFFFF, "^8ab", 0x80000000, 0x80000000},
        {0x80FFFFFF, "^[color:RGB:255, 128, 0]a^[color:RGB:ff, 80, 0]b", 0x80FF8000, 0x80FF8000},
        {0x80FFFFFF, "^[color:RGB:10, 20, 30]a^[color:RGB:10, 2f, 30]b", 0x800A141E, 0x80102F30},
        {0x80FFFFFF, "^1^[color:RGB:0,0,255]ab", 0x800000FF, 0x800000FF},
        {0x80FFFFFF, "^[color:RGB:0x10,0X20,0]a", 0x80102000, 0},  // not decimal: hexadecimal
        {0xFF000000, "^[color:RGB:256,0,0]a", 0x00000000, 0},      // the sum wraps into the alpha
        // An overlong run is clamped to the largest int: 0x7FFFFFFF * 65536
        // wraps to 0xFFFF0000 in 32 bits.
        {0x80FFFFFF, "^[color:RGB:99999999999999999999999,0,0]a", 0x7FFF0000, 0},
        {0x80FFFFFF, "^[color:RGB:1,2,3 a", 0x80FFFFFF, 0},        // unclosed: no colour change
        {0x80FFFFFF, "a^1", 0x80FFFFFF, 0},
    };
    for (const Case& c : cases) {
        font->SetColor(c.fontColor);
        font->letters[int('a')]->SetColor(0x12345678);
        font->letters[int('b')]->SetColor(0x12345678);
        font->Render(0, 0, TARNTEXT_LEFT, c.text);
        EXPECT_EQ(c.a, ColorOf('a')) << c.text;
        if (c.b) {
            EXPECT_EQ(c.b, ColorOf('b')) << c.text;
        }
        EXPECT_EQ(c.fontColor, font->dwCol) << "the font's own colour changed: " << c.text;
    }
}

TEST_F(FormatFontTest, WidthsAndAlignmentCountTheVisibleCharactersOnly)
{
    EXPECT_EQ(font->GetStringWidth("aba"), font->GetStringWidth("^1ab^0a"));
    EXPECT_EQ(8.0f * 3, font->GetStringWidth("^[color:RGB:1,2,3]abc"));
    EXPECT_EQ(6.0f + 5 + 8, font->GetStringWidth("^[a"));  // caret, '[' and a are drawn
    EXPECT_EQ(16.0f, font->GetStringWidth("^1ab\n^2a", true));
    EXPECT_EQ(16.0f, font->GetStringWidth("^1ab\n^2abc", false));

    // Centred at 32, the visible 16 pixels of "ab" cover 24..39 on both
    // lines; measuring with the tags would move them left.
    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->Gfx_Clear(0xFF000000);
    font->SetColor(0xFFFFFFFF);
    font->Render(32, 0, TARNTEXT_CENTER, "^1ab\n^[color:RGB:0,0,255]ab");
    engine->Gfx_EndScene();
    EXPECT_EQ(0x000000u, Pixel(23, 4));
    EXPECT_EQ(0xFF0000u, Pixel(24, 4));
    EXPECT_EQ(0xFF0000u, Pixel(39, 4));
    EXPECT_EQ(0x000000u, Pixel(40, 4));
    EXPECT_EQ(0x000000u, Pixel(23, 12));
    EXPECT_EQ(0x0000FFu, Pixel(24, 12));
    EXPECT_EQ(0x0000FFu, Pixel(39, 12));
    EXPECT_EQ(0x000000u, Pixel(40, 12));

    // Right alignment ends the visible text at x.
    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->Gfx_Clear(0xFF000000);
    font->Render(48, 20, TARNTEXT_RIGHT, "^2a^[color:RGB:255,0,0]b");
    engine->Gfx_EndScene();
    EXPECT_EQ(0x000000u, Pixel(31, 24));
    EXPECT_EQ(0x00FF00u, Pixel(32, 24));
    EXPECT_EQ(0xFF0000u, Pixel(47, 24));
    EXPECT_EQ(0x000000u, Pixel(48, 24));

    // A byte without a glyph is drawn as '?' in the current colour and
    // advances by the 4 pixels of '?', so 'a' covers 4..11.
    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->Gfx_Clear(0xFF000000);
    font->Render(0, 30, TARNTEXT_LEFT, "^1\xE9^2a");
    engine->Gfx_EndScene();
    EXPECT_EQ(0xFF0000u, Pixel(3, 34));
    EXPECT_EQ(0x00FF00u, Pixel(4, 34));
    EXPECT_EQ(0x00FF00u, Pixel(11, 34));
    EXPECT_EQ(0x000000u, Pixel(12, 34));
}

}  // namespace
