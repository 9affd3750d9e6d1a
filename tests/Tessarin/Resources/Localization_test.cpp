// The localisation table read as CSV or as a string table, its missing-key
// text and the built-in texts of the engine's own keys.
#include "Tessarin/Resources/Localization.h"

#include "tests/Tessarin/Resources/ResourcesTestSupport.h"

using namespace restest;
using Tessarin::CLocalization;

namespace {

// Adds nothing to ResourcesTest, so each test still gets its own scratch folder, game log and
// software-device engine.
class LocalizationTest : public ResourcesTest {};

TEST_F(LocalizationTest, CsvTable)
{
    // The CR LF rows each test one rule that the cases below check. A '#' row is skipped, and so
    // is a row with an empty key. A key alone maps to empty text, and a repeated key takes the
    // later row's second cell. A quoted cell keeps its ';', backslash-n becomes a line feed, bytes
    // above 0x7F pass through unchanged, and the last row is read without a line break.
    WriteFile(folder / "Strings.CSV",
              "# a comment row;ignored\r\n"
              "HELLO;Hello, \"world\"\r\n"
              "QUOTED;\"one; two\"\r\n"
              ";no key\r\n"
              "LINES;first\\nsecond\r\n"
              "ALONE\r\n"
              "HELLO;Hello again;extra cell\r\n"
              "WARNING;Achtung!\r\n"
              "ACCENT;caf\xE9 \x80\r\n"
              "LAST;no line break");
    CLocalization table;
    // The upper-case .CSV extension still selects the CSV reader.
    table.Load(Path("Strings.CSV"));
    // A missing key yields "$ NO STRING $" followed by the key, so the empty key yields the bare
    // prefix; "hello" shows that lookups are case-sensitive.
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"HELLO", "Hello again"},
        {"QUOTED", "one; two"},
        {"LINES", "first\nsecond"},
        {"ALONE", ""},
        {"WARNING", "Achtung!"},  // the file's own text wins over the built-in one
        {"ACCENT", "caf\xE9 \x80"},
        {"LAST", "no line break"},
        {"NO_SOUND_CARD", "Sound card not detected. The game will continue without audio."},
        {"FORCING_FULLSCREEN",
         "Your screen resolution is not supported for windowed game mode.\n"
         "Game will be automatically switched to full screen."},
        {"CANNOT_SWITCH_WINDOWED",
         "The game cannot be switched to windowed mode\nbecause your screen resolution is not supported."},
        {"hello", "$ NO STRING $hello"},
        {"# a comment row", "$ NO STRING $# a comment row"},
        {"", "$ NO STRING $"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, table.GetString(c.key)) << c.key;
    // A key counts as present even when its text is empty.
    EXPECT_TRUE(table.HasString("ALONE"));
    EXPECT_FALSE(table.HasString("hello"));

    // SetString overwrites an existing key and returns true.
    EXPECT_TRUE(table.SetString("HELLO", "replaced"));
    EXPECT_EQ("replaced", table.GetString("HELLO"));
    EXPECT_FALSE(table.LoadCSV(Path("none.csv")));
}

TEST_F(LocalizationTest, StringTableByAnyOtherExtension)
{
    const char* const text =
        "[TARNSTRINGTABLE]\n"
        "TITLE = \"Veilmark\"\n"
        "WARNING = \"Careful!\"\n"
        "ACCENT = \"na\xEFve\"\n";
    for (const char* name : {"Strings.txt", "Strings"}) {
        WriteFile(folder / name, text);
        CLocalization table;
        table.Load(Path(name));
        EXPECT_EQ("Veilmark", table.GetString("TITLE")) << name;
        EXPECT_EQ("Careful!", table.GetString("WARNING")) << name;
        EXPECT_EQ("na\xEFve", table.GetString("ACCENT")) << name;
        EXPECT_EQ("Sound card not detected. The game will continue without audio.",
                  table.GetString("NO_SOUND_CARD"));
        EXPECT_EQ("$ NO STRING $title", table.GetString("title"));
        table.SetString("TITLE", "Newer");
        EXPECT_EQ("Newer", table.GetString("TITLE"));
    }

    // A file that cannot be read still gives the built-in texts, and a new
    // load forgets the old table.
    CLocalization table;
    table.Load(Path("Strings.txt"));
    // Loading absent.txt after Strings.txt drops TITLE, and WARNING falls back to its built-in
    // "Warning!".
    table.Load(Path("absent.txt"));
    EXPECT_EQ("$ NO STRING $TITLE", table.GetString("TITLE"));
    EXPECT_EQ("Warning!", table.GetString("WARNING"));
}

TEST_F(LocalizationTest, EveryKeyIsMissingBeforeLoad)
{
    CLocalization table;
    // Before any Load even the built-in keys are missing, so the built-in texts come only with a
    // load.
    EXPECT_EQ("$ NO STRING $WARNING", table.GetString("WARNING"));
    EXPECT_FALSE(table.HasString("WARNING"));
    EXPECT_EQ(CLocalization::GetInstance(), CLocalization::GetInstance());
}

}  // namespace
