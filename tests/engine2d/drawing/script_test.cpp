// Resource script: tokenizer, values and grammar with its messages.
#include <memory>
#include <string>
#include <vector>

#include "engine2d/tarnAnimation.h"
#include "engine2d/tarnFailure.h"
#include "engine2d/tarnResourceManager.h"
#include "engine2d/tarnResourceScript.h"
#include "engine2d/tarnSprite.h"
#include "support/FakeTarn.h"

namespace {

// One token as the test sees it. The fields are compared one by one, so two whole token sequences
// can be compared with EXPECT_EQ.
struct Token {
    int kind;
    std::string text;
    int line;
    bool operator==(const Token& o) const { return kind == o.kind && text == o.text && line == o.line; }
};

// Lets gtest print mismatched tokens as {kind, "text", line} in its failure messages.
std::ostream& operator<<(std::ostream& os, const Token& t)
{
    return os << "{" << t.kind << ", \"" << t.text << "\", line " << t.line << "}";
}

class ScriptTest : public DrawingTest {
protected:
    // Tokenizes the text and collects every token up to TTEND, which is not included. An empty or
    // comment-only text gives an empty vector. GetLine is read right after each token, so a quoted
    // token cut by a line end already reports the next line, as "broken" does in the table.
    std::vector<Token> Tokens(const std::string& text)
    {
        RScriptParser sp("t.res", text.c_str());
        std::vector<Token> out;
        while (sp.GetToken() != TTEND) out.push_back({sp.GetTokenType(), sp.GetTokenText(), sp.GetLine()});
        return out;
    }
    // Loads a script from memory into a new manager (other files may be added first).
    tarnResourceManager* Load(const std::string& text)
    {
        // The manager's constructor reads and parses main.res from the fake file system. Any file
        // the script includes must be added before this call. The caller owns the returned
        // manager.
        fake().AddFile("main.res", text);
        return new tarnResourceManager("main.res");
    }
};

// The table maps a script text to the whole token sequence it should yield, each with its kind,
// text and line. Unquoted words split where a keyword ends ("textures.png" gives TTPAR_TEXTURE
// "texture" and then "s.png"). They also split where digits follow letters ("1e5" gives "1e" and
// then "5"). A ';' inside a word is kept ("abc;def"), but after a space it starts a comment that
// runs to the line end. A quoted text cut by a line end stops there, so a later quote can open a
// second, cut text ("also").
TEST_F(ScriptTest, TokenizerTable)
{
    struct Case {
        const char* text;
        std::vector<Token> tokens;
    } cases[] = {
        {"80FF0000", {{TTSTRING, "80FF", 1}, {TTNUMBER, "0000", 1}}},
        {"FFFFFFFF A0FF0000", {{TTSTRING, "FFFFFFFF", 1}, {TTSTRING, "A0FF0000", 1}}},
        {"textures.png", {{TTPAR_TEXTURE, "texture", 1}, {TTSTRING, "s.png", 1}}},
        {"Fonts/a", {{TTRES_FONT, "Font", 1}, {TTSTRING, "s/a", 1}}},
        {"-1.5 .5 1-2", {{TTNUMBER, "-1.5", 1}, {TTNUMBER, ".5", 1}, {TTNUMBER, "1-2", 1}}},
        {"1e5", {{TTSTRING, "1e", 1}, {TTNUMBER, "5", 1}}},
        {"abc;def x", {{TTSTRING, "abc;def", 1}, {TTSTRING, "x", 1}}},
        {"a,b=c{d}e:f", {{TTSTRING, "a", 1}, {TTSEPARATOR, ",", 1}, {TTSTRING, "b", 1}, {TTEQUALS, "=", 1},
                         {TTSTRING, "c", 1}, {TTOPENBLOCK, "{", 1}, {TTSTRING, "d", 1}, {TTCLOSEBLOCK, "}", 1},
                         {TTSTRING, "e", 1}, {TTBASED, ":", 1}, {TTSTRING, "f", 1}}},
        {"true falsehood", {{TTBOOL, "true", 1}, {TTBOOL, "false", 1}, {TTSTRING, "hood", 1}}},
        {"\"a, b = {c}\" ; comment } {\r\n\tnext", {{TTSTRING, "a, b = {c}", 1}, {TTSTRING, "next", 2}}},
        {"; only a comment\n\n;another\nInclude", {{TTRES_INCLUDE, "Include", 4}}},
        {"\"broken\nnext \"also\rcut\" x", {{TTSTRING, "broken", 2}, {TTSTRING, "next", 2},
                                             {TTSTRING, "also", 2}, {TTSTRING, "cut\"", 2}, {TTSTRING, "x", 2}}},
        {"ALPHABLEND ALPHA RECT COLORMULx", {{TTCON_ALPHABLND, "ALPHABLEND", 1}, {TTCON_ALPHA, "ALPHA", 1},
                                             {TTCON_RECT, "RECT", 1}, {TTCON_COLORMUL, "COLORMUL", 1},
                                             {TTSTRING, "x", 1}}},
    };
    // Whole sequences are compared, so an extra, missing or merged token fails the case. The
    // source text is printed for context.
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;

    // A long token (a file name may be a long path) is kept whole, quoted or not.
    std::string longWord(300, 'w');
    // Each word is 300 characters. A size of 3 shows that neither the quoted nor the unquoted copy
    // was split into extra tokens.
    std::vector<Token> t = Tokens("\"" + longWord + "\" " + longWord + " end");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, longWord);
    EXPECT_EQ(t[1].text, longWord);
    EXPECT_EQ(t[2].text, "end");
}

TEST_F(ScriptTest, PuttingBackReadsTheSameTokenAgain)
{
    // The second quoted text is cut by a line end, so reading it consumes that line end.
    RScriptParser sp("t.res", "\"two words\"\n\"cut\nnext");
    sp.GetToken();
    sp.PutBack();
    EXPECT_EQ(sp.GetToken(), TTSTRING);
    EXPECT_STREQ(sp.GetTokenText(), "two words");
    sp.GetToken();
    // After "cut" is read, its line end has already been counted, so the line is 3, not 2.
    EXPECT_EQ(sp.GetLine(), 3);
    // Putting the token back and reading it again must not count the same line end twice, so the
    // line stays 3.
    sp.PutBack();
    sp.GetToken();
    EXPECT_STREQ(sp.GetTokenText(), "cut");
    EXPECT_EQ(sp.GetLine(), 3);
    sp.GetToken();
    EXPECT_STREQ(sp.GetTokenText(), "next");
    EXPECT_EQ(sp.GetLine(), 3);
}

TEST_F(ScriptTest, TokenValues)
{
    // TokenInt and TokenFloat read the leading number, so "-1.5" gives -1 and "80FF0000" gives 80.
    // Text that does not start with a number ("x1") gives 0. "99999999999" clamps to 2147483647 as
    // an int. "tx" also reads as true, so TokenBool does not require the whole word "true".
    struct Case {
        const char* text;
        int i;
        float f;
        bool b;
        uint32_t hex;
    } cases[] = {
        {"12", 12, 12.0f, false, 0x12},
        {"-1.5", -1, -1.5f, false, 0},
        {"\"80FF0000\"", 80, 80.0f, false, 0x80FF0000},
        {"\"1FFFFFFFF\"", 1, 1.0f, false, 0xFFFFFFFF},  // only the last eight digits count
        {"\"x1\"", 0, 0.0f, false, 0},
        {"true", 0, 0.0f, true, 0},
        {"True", 0, 0.0f, true, 0},
        {"tx", 0, 0.0f, true, 0},
        {"99999999999", 2147483647, 1e11f, false, 0x99999999},
    };
    for (const Case& c : cases) {
        RScriptParser sp("t.res", c.text);
        sp.GetToken();
        EXPECT_EQ(sp.TokenInt(), c.i) << c.text;
        EXPECT_EQ(sp.TokenFloat(), c.f) << c.text;
        EXPECT_EQ(sp.TokenBool(), c.b) << c.text;
        // TokenHex is checked only when a hex value is expected or the text starts with 'x'. Cases
        // such as "-1.5" or "true" leave it unchecked.
        if (c.hex || sp.GetTokenText()[0] == 'x') {
            EXPECT_EQ(sp.TokenHex(), c.hex) << c.text;
        }
    }
}

TEST_F(ScriptTest, DeclarationsBasesAndDefaults)
{
    std::unique_ptr<tarnResourceManager> rm(Load(
        "Sprite Base { texture = Sheet rect = 1, 2, 3, 4 hotspot = 5, 6 blendmode = COLORADD, ZWRITE\n"
        "  color = \"80FF0000\" zorder = 0.25 flip = true, false resgroup = 3 }\n"
        "Sprite Child : Base { texture = \"Other\" rect = 10, 20, 30, 40 hotspot = 7, 8 }\n"
        "Sprite Plain { }\n"
        "Animation Walk : Nothing { frames = 8 fps = 6.5 mode = REVERSE, PINGPONG, NOLOOP }\n"
        "Font F { filename = \"f.fnt\" scale = 2 proportion = 0.5 rotation = 1 tracking = 3 spacing = 1.5 mipmap = true }\n"
        "Target T { size = 64, 32 zbuffer = true }\n"
        "Music M { amplify = 70 }\n"
        "Distortion D { mesh = 8, 4 rect = 0, 0, 64, 32 }\n"
        "Particle P { filename = \"p.psi\" sprite = Base }\n"
        "Texture Base { filename = \"base.png\" }\n"));

    // Descriptors are stored under their kind, so each one is cast to the concrete record for that
    // kind.
    RSprite* base = static_cast<RSprite*>(FindResourceDescriptor(rm.get(), RES_SPRITE, "Base"));
    RSprite* child = static_cast<RSprite*>(FindResourceDescriptor(rm.get(), RES_SPRITE, "Child"));
    RSprite* plain = static_cast<RSprite*>(FindResourceDescriptor(rm.get(), RES_SPRITE, "Plain"));
    ASSERT_TRUE(base && child && plain);
    EXPECT_EQ(base->texname, "Sheet");
    // ALPHABLEND is not named in the script but is still set. Naming COLORADD and ZWRITE changes
    // only those bits of the starting blend value.
    EXPECT_EQ(base->blend, TARN_BLEND_COLORADD | TARN_BLEND_ALPHABLEND | TARN_BLEND_ZWRITE);
    EXPECT_EQ(base->color, 0x80FF0000u);
    EXPECT_TRUE(base->bXFlip);
    EXPECT_FALSE(base->bYFlip);

    // The child takes the base's blend, colour, depth, flips and group, with its own picture.
    EXPECT_EQ(child->texname, "Other");
    // The child replaces the base's texture, rectangle and hot spot with its own values and
    // inherits everything else.
    EXPECT_EQ(child->tx, 10); EXPECT_EQ(child->ty, 20); EXPECT_EQ(child->w, 30); EXPECT_EQ(child->h, 40);
    EXPECT_EQ(child->hotx, 7); EXPECT_EQ(child->hoty, 8);
    EXPECT_EQ(child->blend, base->blend);
    EXPECT_EQ(child->color, base->color);
    EXPECT_EQ(child->z, 0.25f);
    EXPECT_TRUE(child->bXFlip);
    EXPECT_EQ(child->resgroup, 3);
    EXPECT_EQ(child->handle, 0u);

    // An empty block leaves every default in place: no texture name, TARN_BLEND_DEFAULT, opaque
    // white, depth 0.5 and group 0.
    EXPECT_EQ(plain->texname, "");
    EXPECT_EQ(plain->blend, TARN_BLEND_DEFAULT);
    EXPECT_EQ(plain->color, 0xFFFFFFFFu);
    EXPECT_EQ(plain->z, 0.5f);
    EXPECT_EQ(plain->resgroup, 0);

    RAnimation* walk = static_cast<RAnimation*>(FindResourceDescriptor(rm.get(), RES_ANIMATION, "Walk"));
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->frames, 8);
    EXPECT_EQ(walk->fps, 6.5f);
    // REVERSE and PINGPONG are set, and NOLOOP leaves TARNANIM_LOOP out.
    EXPECT_EQ(walk->mode, TARNANIM_REV | TARNANIM_PINGPONG);

    RFont* font = static_cast<RFont*>(FindResourceDescriptor(rm.get(), RES_FONT, "F"));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->filename, "f.fnt");
    EXPECT_TRUE(font->mipmap);
    EXPECT_EQ(font->scale, 2); EXPECT_EQ(font->proportion, 0.5f); EXPECT_EQ(font->rotation, 1);
    EXPECT_EQ(font->tracking, 3); EXPECT_EQ(font->spacing, 1.5f);

    RTarget* target = static_cast<RTarget*>(FindResourceDescriptor(rm.get(), RES_TARGET, "T"));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->width, 64); EXPECT_EQ(target->height, 32); EXPECT_TRUE(target->zbuffer);
    EXPECT_EQ(static_cast<RMusic*>(FindResourceDescriptor(rm.get(), RES_MUSIC, "M"))->amplify, 70);
    RDistort* mesh = static_cast<RDistort*>(FindResourceDescriptor(rm.get(), RES_DISTORT, "D"));
    EXPECT_EQ(mesh->cols, 8); EXPECT_EQ(mesh->rows, 4);
    EXPECT_EQ(static_cast<RParticle*>(FindResourceDescriptor(rm.get(), RES_PARTICLE, "P"))->spritename, "Base");
    // A texture may share a sprite's name.
    EXPECT_NE(FindResourceDescriptor(rm.get(), RES_TEXTURE, "Base"), nullptr);

    // The undefined base is the only problem. Each message has the form "file, line N: text".
    EXPECT_EQ(fake().Log(), "main.res, line 5: Base resource 'Nothing' is not defined.\n");
}

// Names and file names are kept whole, however long: two long paths that
// differ only past their first few hundred characters name two files, and a
// file is found under its whole name. A short name beside them is unchanged.
TEST_F(ScriptTest, LongNamesAndFileNamesAreKeptWhole)
{
    // The folder part is 303 characters, so the two file paths agree on all of it and differ only
    // after it.
    const std::string folder = "C:\\" + std::string(300, 'f') + "\\";
    const std::string first = folder + "first.png", second = folder + "second.png";
    // The two texture names share this 300-character prefix and differ only in their last
    // character.
    const std::string longName(300, 'N');
    fake().AddImage(first, 10, 10);
    fake().AddImage(second, 20, 20);
    fake().AddImage("short.png", 30, 30);
    // Sprite S names the second file by its path rather than through a texture resource.
    std::unique_ptr<tarnResourceManager> rm(Load("Texture " + longName + "1 { filename = \"" + first + "\" }\n" +
                                                 "Texture " + longName + "2 { filename = \"" + second + "\" }\n" +
                                                 "Sprite S { texture = \"" + second + "\" rect = 0, 0, 4, 4 }\n" +
                                                 "Texture Short { filename = \"short.png\" }\n"));
    // An empty log shows that no name was merged with another or reported as a duplicate.
    EXPECT_TRUE(fake().logLines.empty()) << fake().Log();

    struct Case {
        std::string name, file;
        int width;
    } cases[] = {{longName + "1", first, 10}, {longName + "2", second, 20}, {"Short", "short.png", 30}};
    for (const Case& c : cases) {
        RTexture* texture = static_cast<RTexture*>(FindResourceDescriptor(rm.get(), RES_TEXTURE, c.name.c_str()));
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->filename, c.file);
        // GetTexture loads by resource name. The fake's width (10, 20 or 30) identifies which file
        // was actually opened.
        EXPECT_EQ(fake().Texture_GetWidth(rm->GetTexture(c.name.c_str()), true), c.width) << c.file;
    }
    // Lookup needs the exact name: the shared prefix alone matches neither texture.
    EXPECT_EQ(FindResourceDescriptor(rm.get(), RES_TEXTURE, longName.c_str()), nullptr) << "no prefix matches";

    // A file name asked for directly is registered under the whole name.
    tarnSprite* sprite = rm->GetSprite("S");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(fake().Texture_GetWidth(sprite->GetTexture(), true), 20);
    // Asking for the path returns the same handle the sprite received, while the first path gives
    // a different handle.
    EXPECT_EQ(rm->GetTexture(second.c_str()), sprite->GetTexture());
    EXPECT_NE(rm->GetTexture(first.c_str()), sprite->GetTexture());
}

TEST_F(ScriptTest, ErrorsAreLoggedWithTheirLineAndParsingGoesOn)
{
    // Each script line is numbered in its comment so it can be matched to the expected messages
    // below. After every error the parser resumes and the remaining declarations are still read.
    std::unique_ptr<tarnResourceManager> rm(Load(
        "Sprite A { rect = 1, 2, 3, 4 }\n"                               // 1
        "Sprite A { rect = 9, 9, 9, 9 }\n"                               // 2: duplicate, skipped whole
        "Texture A { filename = \"a.png\" }\n"                           // 3: another kind: fine
        "Sprite B rect\n"                                                // 4: no brace
        "Sprite C { frames = 3 blendmode = COLORADD, WHATEVER, ALPHAADD\n"  // 5
        "  ; a comment inside a block\n"                                 // 6
        "  nonsense 12 color = \"FF00FF00\"\n"                           // 7
        "Sprite D { texture = textures.png }\n"                          // 8: missing brace above
        "stray\n"                                                        // 9
        "Animation E { mode = LOOP, FORWARD, COLORADD }\n"               // 10
        "Sprite G\n"                                                     // 11: no brace before
        "Sprite F {"));                                                  // 12: ends inside a block
    EXPECT_EQ(fake().Log(),
              "main.res, line 2: Resource 'A' of the same type already has been defined.\n"
              "main.res, line 4: Illegal resource syntax, 'rect' found; '{' expected.\n"
              "main.res, line 5: Unsupported resource parameter 'frames'.\n"
              "main.res, line 5: Unsupported value 'WHATEVER'.\n"
              "main.res, line 7: Unsupported resource parameter 'nonsense'.\n"
              "main.res, line 8: '}' missed, 'Sprite' encountered.\n"
              "main.res, line 8: Unsupported resource parameter 's.png'.\n"
              "main.res, line 9: Unrecognized resource specificator 'stray'.\n"
              "main.res, line 10: Unsupported value 'COLORADD'.\n"
              "main.res, line 12: Illegal resource syntax, 'Sprite' found; '{' expected.\n"
              "main.res, line 12: '}' missed, '<EOF>' encountered.\n");
    // The manager counts them: the script was not read cleanly.
    EXPECT_EQ(11, rm->GetScriptProblems());

    RSprite* a = static_cast<RSprite*>(FindResourceDescriptor(rm.get(), RES_SPRITE, "A"));
    EXPECT_EQ(a->tx, 1);
    // A declaration without '{' creates no descriptor.
    EXPECT_EQ(FindResourceDescriptor(rm.get(), RES_SPRITE, "B"), nullptr);
    RSprite* c = static_cast<RSprite*>(FindResourceDescriptor(rm.get(), RES_SPRITE, "C"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->blend, TARN_BLEND_COLORADD);  // only the named bits changed
    EXPECT_EQ(c->color, 0xFF00FF00u);
    RSprite* d = static_cast<RSprite*>(FindResourceDescriptor(rm.get(), RES_SPRITE, "D"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->texname, "texture");  // the keyword became the value token
    // LOOP and FORWARD are kept, while COLORADD, which is a blend value, is rejected for an
    // animation mode.
    EXPECT_EQ(static_cast<RAnimation*>(FindResourceDescriptor(rm.get(), RES_ANIMATION, "E"))->mode,
              TARNANIM_LOOP);
    // F is created even though its block runs to end of file.
    EXPECT_NE(FindResourceDescriptor(rm.get(), RES_SPRITE, "F"), nullptr);
}

// A damaged script never puts its raw bytes into a log: names and tokens are
// made printable. Its problems, with those of the scripts it includes, end
// in one report through the failure function; a script full of them logs
// only the first fifty one by one.
TEST_F(ScriptTest, ProblemsAreLoggedPrintableAndReportedOnceAtTheEnd)
{
    // A captureless lambda is needed to convert to the failure function pointer. The vector is
    // therefore static and cleared at the start of each run.
    static std::vector<std::string> reported;
    reported.clear();
    tarnSetFailureFunc([](const char* text) { reported.push_back(text); });

    // Both the file name and its content hold control bytes.
    fake().AddFile("in\x1b[2J.res", "bogus\x07\n");
    std::unique_ptr<tarnResourceManager> rm(Load("Sprite S { zz\x01\x02 = 1 }\nInclude \"in\x1b[2J.res\"\n"));
    // Bytes that cannot be printed appear as \x followed by two upper-case hex digits, both in
    // file names and in tokens.
    const std::string lines =
        "main.res, line 1: Unsupported resource parameter 'zz\\x01\\x02'.\n"
        "in\\x1B[2J.res, line 1: Unrecognized resource specificator 'bogus\\x07'.\n";
    EXPECT_EQ(fake().Log(), lines);
    ASSERT_EQ(reported.size(), 1u);
    // Problems in the included script are counted in main.res's single report. The report is a
    // header with the total, followed by the log lines joined without a final newline.
    EXPECT_EQ(reported[0], "Resource script main.res has 2 problems:\n" + lines.substr(0, lines.size() - 1));

    // A whole script says nothing.
    fake().Reset();
    reported.clear();
    rm.reset(Load("Sprite S { rect = 1, 2, 3, 4 }\n"));
    EXPECT_EQ(fake().Log(), "");
    EXPECT_TRUE(reported.empty());

    // Random bytes: a problem in nearly every token.
    fake().Reset();
    reported.clear();
    std::string junk;
    // Each of the 300 declarations lacks its '{', giving one problem per line.
    for (int i = 0; i < 300; ++i) junk += "Sprite s" + std::to_string(i) + " \x01\n";
    rm.reset(Load(junk));
    // Fifty problems are logged one by one, followed by a single notice: 51 lines in all.
    EXPECT_EQ(fake().logLines.size(), 51u);
    EXPECT_EQ(fake().logLines.back(), "More problems of the resource script follow; they are not listed.");
    ASSERT_EQ(reported.size(), 1u);
    // The report gives the full count of 300 but spells out only ten of them, since 300 − 290 =
    // 10.
    EXPECT_EQ(reported[0].find("Resource script main.res has 300 problems:\n"), 0u) << reported[0];
    EXPECT_NE(reported[0].find("\n... and 290 more."), std::string::npos) << reported[0];
    // The raw \x01 byte never reaches the report.
    EXPECT_EQ(reported[0].find('\x01'), std::string::npos);
    // Clearing the failure function keeps this test's lambda out of later tests.
    tarnSetFailureFunc(nullptr);
}

TEST_F(ScriptTest, DuplicateIsSkippedFromAfterItsName)
{
    // An unquoted name beginning with a keyword reads as that keyword; skipping
    // the duplicate must not take it for the next declaration.
    std::unique_ptr<tarnResourceManager> rm(Load(
        "Sprite Font { rect = 1, 2, 3, 4 }\n"
        "Sprite Font { rect = 5, 6, 7, 8 }\n"
        "Texture T { filename = \"t.png\" }\n"));
    // The duplicate is skipped from just after its name. "Font" in its name is not read again as a
    // new Font declaration.
    EXPECT_EQ(fake().Log(), "main.res, line 2: Resource 'Font' of the same type already has been defined.\n");
    RSprite* font = static_cast<RSprite*>(FindResourceDescriptor(rm.get(), RES_SPRITE, "Font"));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->tx, 1);
    // No Font resource exists, so neither the name nor the skipped block defined one.
    EXPECT_EQ(rm->res[RES_FONT], nullptr);
    // Parsing resumes normally after the skipped block.
    EXPECT_NE(FindResourceDescriptor(rm.get(), RES_TEXTURE, "T"), nullptr);
}

TEST_F(ScriptTest, UnquotedColourWithALetterInsideIsSplit)
{
    // Unquoted, 80FF0000 splits into the string "80FF" and the number "0000". The colour takes
    // only 0x80FF, and "0000" is then read as a parameter name.
    std::unique_ptr<tarnResourceManager> rm(Load("Sprite S { color = 80FF0000 }"));
    RSprite* s = static_cast<RSprite*>(FindResourceDescriptor(rm.get(), RES_SPRITE, "S"));
    EXPECT_EQ(s->color, 0x000080FFu);
    EXPECT_EQ(fake().Log(), "main.res, line 1: Unsupported resource parameter '0000'.\n");
}

TEST_F(ScriptTest, IncludesAreReadOnceAndReportedThroughTheIncluder)
{
    // a.res includes main.res back and then b.res. b.res includes a.res again, unquoted, two lines
    // below its texture.
    fake().AddFile("a.res", "Texture TA { filename = \"a.png\" }\nInclude \"main.res\"\nInclude \"b.res\"");
    fake().AddFile("b.res", "\n\nTexture TB { filename = \"b.png\" }\nInclude a.res");
    std::unique_ptr<tarnResourceManager> rm(Load(
        "Include \"a.res\"\n"
        "Include \"b.res\"\n"
        "Include \"gone.res\"\n"
        "Texture TM { filename = \"m.png\" }"));
    EXPECT_EQ(fake().Log(),
              "a.res, line 2: Script 'main.res' already has been parsed.\n"
              "b.res, line 4: Script 'a.res' already has been parsed.\n"
              "main.res, line 2: Script 'b.res' already has been parsed.\n"
              "Can't load resource: gone.res\n"
              "main.res, line 3: Script 'gone.res' not found.\n");
    // Five lines are logged but four problems are counted: the loader's "Can't load resource" line
    // is not one of them.
    EXPECT_EQ(4, rm->GetScriptProblems()) << "the includer's messages count for the script loaded";
    for (const char* name : {"TA", "TB", "TM"}) EXPECT_NE(FindResourceDescriptor(rm.get(), RES_TEXTURE, name), nullptr);
    // The records of the scripts are dropped after the load, so it can be repeated.
    EXPECT_EQ(rm->res[RES_SCRIPT], nullptr);
    fake().logLines.clear();
    // Loading again through a different entry script defines the same three textures without any
    // duplicate-definition message.
    rm->ChangeScript("b.res");  // which includes a.res, which includes main.res
    for (const char* name : {"TA", "TB", "TM"}) EXPECT_NE(FindResourceDescriptor(rm.get(), RES_TEXTURE, name), nullptr);
    EXPECT_EQ(fake().Log().find("of the same type"), std::string::npos);

    fake().logLines.clear();
    rm->ChangeScript("absent.res");
    // With no script open, the not-found message has no file and line prefix.
    EXPECT_EQ(fake().Log(), "Can't load resource: absent.res\nScript 'absent.res' not found.\n");
    EXPECT_EQ(1, rm->GetScriptProblems());
    // Each load counts afresh.
    fake().AddFile("clean.res", "Texture TC { filename = \"c.png\" }");
    rm->ChangeScript("clean.res");
    EXPECT_EQ(0, rm->GetScriptProblems());

    // A long name counts as read as well: no endless include.
    std::string longName(200, 'L');
    // The file's 200-character name includes itself. Exactly one "already parsed" message shows
    // that the whole name was recorded and the recursion stopped.
    fake().AddFile(longName, "Include \"" + longName + "\"");
    fake().logLines.clear();
    rm->ChangeScript(longName.c_str());
    ASSERT_EQ(fake().logLines.size(), 1u);
    EXPECT_NE(fake().logLines[0].find("already has been parsed."), std::string::npos);
}

}  // namespace
