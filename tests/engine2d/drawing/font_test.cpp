// Font descriptions, measuring, alignment and word wrap.
#include <string>
#include <vector>

#include "engine2d/tarnFailure.h"
#include "engine2d/tarnFont.h"
#include "support/FakeTarn.h"

namespace {

// Captures what the drawing slot is asked to draw.
class CaptureFont : public tarnFont {
public:
    using tarnFont::tarnFont;
    void Render(float x, float y, int align, const char* string) override
    {
        calls.push_back({x, y, align, string});
    }
    struct Call {
        float x, y;
        int align;
        std::string text;
    };
    std::vector<Call> calls;
};

// Glyphs 10 pixels wide and 20 high for a to e and the blank; '?' is 4 wide.
const char kMono[] =
    "[TARNFONT]\n"
    "Char=\" \",0,0,10,20,0,0\n"
    "Char=\"a\",10,0,10,20,0,0\nChar=\"b\",20,0,10,20,0,0\nChar=\"c\",30,0,10,20,0,0\n"
    "Char=\"d\",40,0,10,20,0,0\nChar=\"e\",50,0,10,20,0,0\nChar=\"?\",60,0,4,20,0,0\n";

class FontTest : public DrawingTest {};

TEST_F(FontTest, DescriptionLinesToGlyphs)
{
    struct Case {
        const char* line;
        int code;  // -1: the line defines nothing
    } cases[] = {
        {"Char=\"A\",1,2,3,4,5,6", 0x41},
        {"Char=41,1,2,3,4,5,6", 0x41},
        {"Char = 0041 , 1 , 2 , 3 , 4 , 5 , 6", 0x41},
        {"Char=000000000041,1,2,3,4,5,6", 0x41},   // leading zeros are no overflow
        {"Char=FF,1,2,3,4,5,6", 0xFF},
        {"Char=ff,1,2,3,4,5,6", 0xFF},
        {"Char=\"\"\",1,2,3,4,5,6", 0x22},          // the quote itself
        {"Char=\"\xE9\",1,2,3,4,5,6", 0xE9},        // bytes above 0x7F
        {"Char=100,1,2,3,4,5,6", -1},
        {"Char=10000000041,1,2,3,4,5,6", -1},      // would wrap to 0x41 in 32 bits
        {"Char=,1,2,3,4,5,6", -1},
        {"Char=\"", -1},                           // a quote at the end of the line
        {"Char=\"A", -1},
        {"Char=41,1,2,3", -1},                     // incomplete numbers
        {"Char 41,1,2,3,4,5,6", -1},               // no '='
        {"Chars=\"A\",1,2,3,4,5,6", 0x41},         // any line beginning with Char
        {"char=41,1,2,3,4,5,6", -1},               // case matters
    };
    for (const Case& c : cases) {
        std::string text = std::string("[TARNFONT]\r\n") + c.line + "\r\n";
        tarnFont font("f.fnt", text.c_str(), 0);
        int defined = -1;
        for (int code = 0; code < 256; ++code)
            if (font.letters[code]) defined = code;
        EXPECT_EQ(defined, c.code) << c.line;
        if (defined >= 0) {
            float x, y, w, h;
            font.letters[defined]->GetTextureRect(&x, &y, &w, &h);
            EXPECT_EQ(x, 1); EXPECT_EQ(y, 2); EXPECT_EQ(w, 3); EXPECT_EQ(h, 4);
            EXPECT_EQ(font.pre[defined], 5);
            EXPECT_EQ(font.post[defined], 6);
            EXPECT_EQ(font.GetHeight(), 4);
        }
    }
    EXPECT_TRUE(fake().logLines.empty());
}

TEST_F(FontTest, WrongFirstLineLeavesTheFontEmpty)
{
    const char* texts[] = {"", "[TARNFONT] \nChar=41,1,2,3,4,5,6", " [TARNFONT]\nChar=41,1,2,3,4,5,6",
                           "[TARNFONT]x\nChar=41,1,2,3,4,5,6", "\n\n[tarnfont]\nChar=41,1,2,3,4,5,6"};
    for (const char* text : texts) {
        fake().logLines.clear();
        tarnFont font("data\\Fonts\\x.fnt", text, 0);
        EXPECT_EQ(font.letters[0x41], nullptr) << text;
        EXPECT_EQ(fake().Log(), "Font data\\Fonts\\x.fnt has incorrect format.\n") << text;
    }
    // Blank lines before and between lines vanish; a later line replaces a glyph.
    tarnFont font("x.fnt", "\r\n\r\n[TARNFONT]\r\n\r\n\nChar=41,1,2,3,4,5,6\n\nChar=41,7,8,9,10,0,0\n", 0);
    ASSERT_NE(font.letters[0x41], nullptr);
    EXPECT_EQ(font.letters[0x41]->GetWidth(), 9);
    EXPECT_EQ(font.GetHeight(), 10);
}

TEST_F(FontTest, BitmapIsLoadedBesideTheDescription)
{
    struct Case {
        const char* description;
        const char* image;
    } cases[] = {
        {"data\\Fonts\\big.fnt", "data\\Fonts\\font.png"},
        {"fonts/big.fnt", "fonts/font.png"},
        {"data\\Fonts/big.fnt", "data\\Fonts/font.png"},  // the later separator counts
        {"data/Fonts\\big.fnt", "data/Fonts\\font.png"},
        {"big.fnt", "font.png"},
    };
    for (const Case& c : cases) {
        fake().Reset();
        fake().AddImage(c.image, 100, 50);
        fake().AddFile(c.description, "[TARNFONT]\nBitmap = font.png\nChar=41,0,0,8,8,0,0\n");
        tarnFont font(c.description);
        ASSERT_NE(font.hTexture, 0u) << c.description;
        EXPECT_EQ(fake().textures[font.hTexture].name, c.image);
        EXPECT_EQ(font.letters[0x41]->GetTexture(), font.hTexture);
    }

    // An image that cannot be loaded ends the reading; glyphs before it stay.
    fake().Reset();
    tarnFont font("x.fnt", "[TARNFONT]\nChar=41,0,0,8,8,0,0\nBitmap=missing.png\nChar=42,0,0,8,8,0,0\n", 0);
    EXPECT_NE(font.letters[0x41], nullptr);
    EXPECT_EQ(font.letters[0x42], nullptr);
    EXPECT_EQ(fake().Log(), "Can't load resource: missing.png\n");

    // A font given its texture ignores Bitmap lines, and frees that texture.
    HTEXTURE given = fake().MakeTexture(64, 64, 64, 64);
    {
        tarnFont owned("x.fnt", "[TARNFONT]\nBitmap=font.png\nChar=41,0,0,8,8,0,0\n", given);
        EXPECT_EQ(owned.hTexture, given);
    }
    EXPECT_EQ(fake().textures.count(given), 0u);
    EXPECT_EQ(fake().textureLoads, 0);
}

// A font file that cannot make a whole font says what is wrong with it, once,
// naming the file (printable), in the engine's log and through the failure
// function; a whole font says nothing.
TEST_F(FontTest, DamagedFontFilesAreReported)
{
    static std::vector<std::string> reported;
    tarnSetFailureFunc([](const char* text) { reported.push_back(text); });
    const std::string good = "[TARNFONT]\nBitmap=f.png\nChar=41,0,0,8,8,0,0\n";
    struct Case {
        const char* what;
        std::string text;
        const char* report;  // after the file's name; null: nothing
    } cases[] = {
        {"whole", good, nullptr},
        {"whole, with CR LF line ends", "[TARNFONT]\r\nBitmap = f.png\r\n\r\nChar=\"A\",0,0,8,8,0,0\r\n", nullptr},
        {"wrong first line", "[TARNFONT\n" + good.substr(11), " has incorrect format."},
        {"picture missing", "[TARNFONT]\nChar=41,0,0,8,8,0,0\nBitmap=gone.png\nChar=42,0,0,8,8,0,0\n",
         " is damaged. Its picture gone.png cannot be loaded; reading stopped at line 3."},
        {"no picture named", "[TARNFONT]\nChar=41,0,0,8,8,0,0\n", " is damaged. It names no picture."},
        {"only the first line", "[TARNFONT]\n", " is damaged. It names no picture. It defines no characters."},
        {"lines that cannot be read", good + "Char=41,0,0\n\xFF\x01garbage\nChar=\"B\",1,1,8,8,0,0\n",
         " is damaged. 2 lines cannot be read (the first is line 4)."},
        {"one line that cannot be read", good + "Kerning=1\n", " is damaged. Line 4 cannot be read."},
        {"cut short", good + "Char=42,8,0", " is damaged. Line 4 cannot be read."},
        {"a zero byte", good + std::string("Char=42,8,0,8,8,0,0\n\0Char=43,0,0,1,1,0,0\n", 41),
         " is damaged. It holds a zero byte in line 5; what follows is not read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake().Reset();
        reported.clear();
        fake().AddImage("f.png", 16, 16);
        fake().AddFile("x\x01.fnt", c.text);
        tarnFont font("x\x01.fnt");
        if (!c.report) {
            EXPECT_EQ(fake().Log(), "");
            EXPECT_TRUE(reported.empty());
            continue;
        }
        const std::string report = std::string("Font x\\x01.fnt") + c.report;
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0], report);
        EXPECT_NE(fake().Log().find(report + "\n"), std::string::npos) << fake().Log();
    }
    tarnSetFailureFunc(nullptr);
}

TEST_F(FontTest, WidthsWithSpacingTrackingScaleAndMissingGlyphs)
{
    tarnFont font("x.fnt",
                  "[TARNFONT]\nChar=\"a\",0,0,10,20,1,2\nChar=\"b\",0,0,20,20,0,0\nChar=\"?\",0,0,5,20,0,0\n"
                  "Char=B0,0,0,7,20,0,0\n",
                  0);
    struct Case {
        const char* text;
        bool multiline;
        float width;
    } cases[] = {
        {"", true, 0},
        {"ab", false, 33},
        {"a\nbbb", false, 13},           // only the first line
        {"a\nbbb", true, 60},            // the widest line
        {"ab\ncde", true, 33},           // c, d, e draw as '?', 5 each
        {"ab\r\n\r\nbbb", true, 60},     // CR counts as '?' on its own line
        {"\xB0\xA1", true, 12},          // 0xB0 has a glyph, 0xA1 draws as '?'
    };
    for (const Case& c : cases) EXPECT_EQ(font.CalcStringWidth(c.text, c.multiline), c.width) << c.text;

    font.SetTracking(1);
    font.SetScale(2);
    font.SetProportion(1.5f);
    EXPECT_EQ(font.GetStringWidth("ab", false), (13 + 1 + 20 + 1) * 3.0f);

    tarnFont noQuestionMark("y.fnt", "[TARNFONT]\nChar=\"a\",0,0,10,20,0,0\n", 0);
    EXPECT_EQ(noQuestionMark.CalcStringWidth("azz", true), 10);
}

TEST_F(FontTest, GlyphNumbersAreHeldToSaneBoundsWhenRead)
{
    tarnFont font("huge.fnt",
                  "[TARNFONT]\n"
                  "Char=\"a\",-2147483648,2147483647,2147483647,2147483647,2147483647,-2147483648\n"
                  "Char=\"b\",-7,9,16384,-16384,-1,2\n",
                  0);
    struct Case {
        unsigned char code;
        float x, y, w, h, pre, post;
    } cases[] = {
        {'a', -16384, 16384, 16384, 16384, 16384, -16384},
        {'b', -7, 9, 16384, -16384, -1, 2},  // within the bounds: as written
    };
    for (const Case& c : cases) {
        ASSERT_NE(font.letters[c.code], nullptr);
        float x, y, w, h;
        font.letters[c.code]->GetTextureRect(&x, &y, &w, &h);
        EXPECT_EQ(x, c.x) << c.code;
        EXPECT_EQ(y, c.y) << c.code;
        EXPECT_EQ(w, c.w) << c.code;
        EXPECT_EQ(h, c.h) << c.code;
        EXPECT_EQ(font.pre[c.code], c.pre) << c.code;
        EXPECT_EQ(font.post[c.code], c.post) << c.code;
    }
    EXPECT_EQ(font.GetHeight(), 16384);

    // A whole buffer of the widest glyphs is measured, aligned and laid out in a
    // box with every truncation inside the int range.
    std::string text(tarnFont::FormatBufferSize - 1, 'a');
    for (size_t i = 100; i < text.size(); i += 100) text[i] = '\n';
    EXPECT_EQ(font.CalcStringWidth(text.c_str(), true), 100 * 16384.0f);
    font.Render(0, 0, TARNTEXT_CENTER, text.c_str());
    font.printfb(0, 0, 10, 10, TARNTEXT_CENTER | TARNTEXT_MIDDLE, "%s", text.c_str());
    font.printfb(0, 0, 10, 10, TARNTEXT_RIGHT | TARNTEXT_BOTTOM, "%s", std::string(2000, 'a').c_str());
    EXPECT_FALSE(fake().quads.empty());
}

TEST_F(FontTest, DrawingPlacesGlyphsAlongThePenWithAlignment)
{
    tarnFont font("x.fnt", kMono, 0);
    struct Case {
        const char* text;
        int align;
        std::vector<std::pair<float, float>> pens;  // top-left corner of each glyph
    } cases[] = {
        {"ab", TARNTEXT_LEFT, {{100, 50}, {110, 50}}},
        {"ab", TARNTEXT_RIGHT, {{80, 50}, {90, 50}}},
        {"abc", TARNTEXT_CENTER | TARNTEXT_BOTTOM, {{85, 50}, {95, 50}, {105, 50}}},  // int(30 / 2)
        {"a\nbcd", TARNTEXT_RIGHT, {{90, 50}, {70, 70}, {80, 70}, {90, 70}}},
        {"a\xB0", TARNTEXT_LEFT, {{100, 50}, {110, 50}}},  // 0xB0 draws as '?'
    };
    for (const Case& c : cases) {
        fake().quads.clear();
        font.Render(100, 50, c.align, c.text);
        ASSERT_EQ(fake().quads.size(), c.pens.size()) << c.text;
        for (size_t i = 0; i < c.pens.size(); ++i) {
            EXPECT_EQ(fake().quads[i].v[0].x, c.pens[i].first) << c.text << " glyph " << i;
            EXPECT_EQ(fake().quads[i].v[0].y, c.pens[i].second) << c.text << " glyph " << i;
        }
    }

    // Alignment measures with the font's own width, whatever the measuring
    // slot of a derived font answers.
    struct OtherMeasure : tarnFont {
        using tarnFont::tarnFont;
        float GetStringWidth(const char*, bool) override { return 1000; }
    } other("z.fnt", kMono, 0);
    fake().quads.clear();
    other.Render(100, 50, TARNTEXT_RIGHT, "ab");
    ASSERT_EQ(fake().quads.size(), 2u);
    EXPECT_EQ(fake().quads[0].v[0].x, 80);

    // Centre alignment of a text 101 pixels wide starts the pen 50 to the left.
    tarnFont odd("y.fnt", "[TARNFONT]\nChar=\"a\",0,0,101,10,0,0\n", 0);
    fake().quads.clear();
    odd.Render(200, 0, TARNTEXT_CENTER, "a");
    EXPECT_EQ(fake().quads[0].v[0].x, 150);

    // Line height is truncated after scaling and spacing.
    font.SetSpacing(1.3f);
    fake().quads.clear();
    font.Render(0, 0, TARNTEXT_LEFT, "a\na");
    EXPECT_EQ(fake().quads[1].v[0].y, 26);
}

TEST_F(FontTest, SettersReachEveryGlyphAndNothingElse)
{
    tarnFont font("x.fnt", kMono, 0);
    font.SetZ(0.25f);
    font.SetColor(0x80FF0000);
    font.SetBlendMode(TARN_BLEND_COLORADD);
    fake().quads.clear();
    font.Render(0, 0, TARNTEXT_LEFT, "abe");
    for (const tarnQuad& q : fake().quads) {
        for (const tarnVertex& v : q.v) {
            EXPECT_EQ(v.z, 0.25f);
            EXPECT_EQ(v.col, 0x80FF0000u);
        }
        EXPECT_EQ(q.blend, TARN_BLEND_COLORADD);
    }
    EXPECT_EQ(font.fZ, 0.25f);
    EXPECT_EQ(font.GetScale(), 1.0f);
}

TEST_F(FontTest, WordWrapInABoxAndItsAnchors)
{
    CaptureFont font("x.fnt", kMono, 0);
    struct Case {
        const char* text;
        float w, h;
        int align;
        const char* drawn;
        float x, y;
    } cases[] = {
        {"aa bb cc", 100, 100, TARNTEXT_LEFT, "aa bb cc", 10, 20},
        {"aa bb cc", 55, 100, TARNTEXT_LEFT, "aa bb\ncc", 10, 20},
        {"aa bb cc", 25, 100, TARNTEXT_LEFT, "aa\nbb\ncc", 10, 20},
        // Words wider than the box keep a line of their own: 4 lines.
        {"aaa bb ccccc d", 35, 100, TARNTEXT_BOTTOM, "aaa\nbb\nccccc\nd", 10, 20 + 100 - 80},
        {"aaaaaa", 35, 100, TARNTEXT_BOTTOM, "aaaaaa", 10, 20 + 100 - 20},
        // A long word starting a line ends it, with one line more for what follows.
        {"aaaaaa bb", 35, 100, TARNTEXT_BOTTOM, "aaaaaa\nbb", 10, 20 + 100 - 40},
        {"a\naaaaaa b", 35, 100, TARNTEXT_BOTTOM, "a\naaaaaa\nb", 10, 20 + 100 - 60},
        {"aa\nbb", 100, 100, TARNTEXT_RIGHT | TARNTEXT_MIDDLE, "aa\nbb", 10 + 100, 20 + 30},
        {"a b", 100, 51, TARNTEXT_CENTER | TARNTEXT_MIDDLE, "a b", 10 + 50, 20 + 15},
    };
    for (const Case& c : cases) {
        font.calls.clear();
        font.printfb(10, 20, c.w, c.h, c.align, "%s", c.text);
        ASSERT_EQ(font.calls.size(), 1u);
        EXPECT_EQ(font.calls[0].text, c.drawn) << c.text;
        EXPECT_EQ(font.calls[0].x, c.x) << c.text;
        EXPECT_EQ(font.calls[0].y, c.y) << c.text;
        EXPECT_EQ(font.calls[0].align, c.align) << c.text;
    }
}

TEST_F(FontTest, FormattedTextIsCutToTheSharedBuffer)
{
    CaptureFont font("x.fnt", kMono, 0);
    std::string longText(3000, 'a');
    font.printf(1, 2, TARNTEXT_RIGHT, "%s%d", longText.c_str(), 7);
    ASSERT_EQ(font.calls.size(), 1u);
    EXPECT_EQ(font.calls[0].text, std::string(2047, 'a'));
    EXPECT_EQ(font.calls[0].align, TARNTEXT_RIGHT);
    font.printfb(0, 0, 10000, 100, TARNTEXT_LEFT, "%s", longText.c_str());
    EXPECT_EQ(font.calls[1].text.size(), 2047u);
}

TEST_F(FontTest, BuiltInFontHasAGlyphForEveryCodeFromTheBlankOn)
{
    HTEXTURE tex = fake().MakeTexture(512, 512, 512, 512);
    tarnFont font(tex);
    for (int code = 0; code < 256; ++code) EXPECT_EQ(font.letters[code] != nullptr, code >= 0x20) << code;
    EXPECT_EQ(font.GetHeight(), 32);
    EXPECT_EQ(font.pre[0x41], -1);
    EXPECT_EQ(font.post[0xFF], -1);
    EXPECT_TRUE(fake().logLines.empty());
}

}  // namespace
