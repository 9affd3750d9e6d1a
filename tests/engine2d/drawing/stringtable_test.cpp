// String-table files.
#include <string>
#include <utility>
#include <vector>

#include "engine2d/tarnFailure.h"
#include "engine2d/tarnStringTable.h"
#include "support/FakeTarn.h"

namespace {

class StringTableTest : public DrawingTest {
protected:
    std::string Value(const tarnStringTable& t, const char* name)
    {
        const char* v = t.GetString(name);
        return v ? v : "<none>";
    }
};

TEST_F(StringTableTest, EntriesEscapesLineJoinsAndComments)
{
    fake().AddFile("t.txt",
                   "[TARNSTRINGTABLE]\r\n"
                   "; a comment line\r\n"
                   "esc = \"a\\nb \\\"q\\\" back\\\\slash \\x\"\r\n"
                   "joined=\"first   \r\n   second\r\n\r\nthird\"\r\n"
                   "dup = \"old\"\n"
                   "dup = \"new\" after = \"text after a quote is the next name\"\n"
                   "  ;comment = \"not read\"\n"
                   "high=\"caf\xE9\"\n");
    tarnStringTable t("t.txt");
    // An unknown escape such as \x keeps only the character after the backslash.
    EXPECT_EQ(Value(t, "esc"), "a\nb \"q\" back\\slash x");
    // Each run of spaces and line ends inside a text, blank lines included, becomes one space.
    EXPECT_EQ(Value(t, "joined"), "first second third");
    // The later definition replaces the earlier one.
    EXPECT_EQ(Value(t, "dup"), "new");
    EXPECT_EQ(Value(t, "after"), "text after a quote is the next name");
    EXPECT_EQ(Value(t, "comment"), "<none>");
    EXPECT_EQ(Value(t, "high"), "caf\xE9");
    // Names are case-sensitive.
    EXPECT_EQ(Value(t, "DUP"), "<none>");
    EXPECT_TRUE(fake().logLines.empty());

    t.SetString("dup", "newest");
    EXPECT_EQ(Value(t, "dup"), "newest");
}

TEST_F(StringTableTest, MalformedFiles)
{
    // Every format message starts with this sentence, and details of the fault follow it.
    const std::string incorrect = "String table s.txt has incorrect format.";
    struct Case {
        const char* what;
        std::string text;
        const char* name;  // an entry to look up
        const char* value;
        std::string log;   // what is wrong, after the first sentence; "-": nothing logged
    } cases[] = {
        {"header only", "[TARNSTRINGTABLE]", "x", "<none>", "-"},
        {"bracket missing", "[TARNSTRINGTABLE\nx=\"1\"", "x", "<none>", ""},
        {"header cut short", "[TARNSTRING", "x", "<none>", ""},
        {"lower case", "[tarnstringtable]\nx=\"1\"", "x", "<none>", ""},
        {"entry right after the header", "[TARNSTRINGTABLE]x=\"1\"", "x", "1", "-"},
        {"no '=': entries so far stay", "[TARNSTRINGTABLE]\na=\"1\"\nb \"2\"\nc=\"3\"", "a", "1",
         " Line 3: the name \"b\" is not followed by '='; the line is skipped."},
        {"no quote", "[TARNSTRINGTABLE]\na=1\n", "a", "<none>",
         " Line 2: the text of \"a\" does not begin with a double quote; the line is skipped."},
        {"name at the end", "[TARNSTRINGTABLE]\na=\"1\"\nlonely", "a", "1", "-"},
        {"'=' at the end", "[TARNSTRINGTABLE]\na =  ", "a", "<none>",
         " Line 2: the text of \"a\" does not begin with a double quote; the line is skipped."},
        {"value runs to the end", "[TARNSTRINGTABLE]\na=\"open", "a", "open",
         " Line 2: the text of \"a\" has no closing double quote; it runs to the end of the file."},
        {"backslash at the end", "[TARNSTRINGTABLE]\na=\"x\\", "a", "x",
         " Line 2: the text of \"a\" has no closing double quote; it runs to the end of the file."},
        {"a zero byte ends the text", std::string("[TARNSTRINGTABLE]\na=\"1\"\0b=\"2\"", 30), "b", "<none>",
         " Line 2: the file holds a zero byte; what follows it is not read."},
    };
    for (const Case& c : cases) {
        fake().Reset();
        fake().AddFile("s.txt", c.text);
        tarnStringTable t("s.txt");
        EXPECT_EQ(Value(t, c.name), c.value) << c.what;
        // A header fault logs the sentence alone. A fault in the body adds "Line N:" details on
        // the same log line.
        EXPECT_EQ(fake().Log(), c.log == "-" ? "" : incorrect + c.log + "\n") << c.what;
    }

    // A missing file: the loader's message only.
    fake().Reset();
    // When the file cannot be loaded, no format message is added.
    tarnStringTable missing("nowhere.txt");
    EXPECT_EQ(fake().Log(), "Can't load resource: nowhere.txt\n");
}

// A damaged table loses only what is damaged: a text whose closing quote is
// missing took the next entry's opening quote as its own, so it is ended
// with the line before that entry, which is read again; a broken line is
// skipped. The fault is reported once, with its line, through the failure
// function too; names from the file reach the log printable.
TEST_F(StringTableTest, TextsAfterAFaultAreStillRead)
{
    static std::vector<std::string> reported;
    reported.clear();
    tarnSetFailureFunc([](const char* text) { reported.push_back(text); });
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<const char*, const char*>> values;  // name, value ("<none>": absent)
        const char* log;  // after "String table s.txt has incorrect format."
    } cases[] = {
        {"closing quote missing",
         "[TARNSTRINGTABLE]\r\nA = \"first\r\nB = \"second\"\r\nC = \"third\"\r\n",
         {{"A", "first"}, {"B", "second"}, {"C", "third"}},
         " Line 2: the text of \"A\" has no closing double quote; it is ended with line 2, and line 3 is read as the "
         "next entry."},
        {"closing quote missing in a text over two lines",
         "[TARNSTRINGTABLE]\nA = \"one\n  two\nB = \"Hello world\"\n; comment\nC = \"x = y\"\n",
         {{"A", "one two"}, {"B", "Hello world"}, {"C", "x = y"}},
         " Line 2: the text of \"A\" has no closing double quote; it is ended with line 3, and line 4 is read as the "
         "next entry."},
        {"closing quote missing before the last line, which has no line end",
         "[TARNSTRINGTABLE]\nA = \"first\nB = \"last\"",
         {{"A", "first"}, {"B", "last"}},
         " Line 2: the text of \"A\" has no closing double quote; it is ended with line 2, and line 3 is read as the "
         "next entry."},
        {"two faults",
         "[TARNSTRINGTABLE]\nA = \"a\nB = \"b\"\nbroken line\nC = \"c\nD = \"d\"\n",
         {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}, {"broken", "<none>"}},
         " Line 2: the text of \"A\" has no closing double quote; it is ended with line 2, and line 3 is read as the "
         "next entry. Line 4: the name \"broken\" is not followed by '='; the line is skipped. Line 5: the text of "
         "\"C\" has no closing double quote; it is ended with line 5, and line 6 is read as the next entry."},
        {"a text over two lines is no fault of a later broken line",
         "[TARNSTRINGTABLE]\nA = \"one\ntwo\"\nbad\nB = \"b\"\n",
         {{"A", "one two"}, {"B", "b"}},
         " Line 4: the name \"bad\" is not followed by '='; the line is skipped."},
        {"bytes of the file are made printable",
         "[TARNSTRINGTABLE]\n<b>\x01\x7F\x81=\n",
         {},
         " Line 2: the text of \"<b>\\x01\\x7F\\x81\" does not begin with a double quote; the line is skipped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake().Reset();
        reported.clear();
        fake().AddFile("s.txt", c.text);
        tarnStringTable t("s.txt");
        for (const auto& value : c.values)
            EXPECT_EQ(Value(t, value.first), value.second) << value.first;
        // The same text goes to the log and, exactly once per load, to the failure function.
        const std::string report = std::string("String table s.txt has incorrect format.") + c.log;
        EXPECT_EQ(fake().Log(), report + "\n");
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0], report);
    }

    // Many faults: the first ten are listed, the rest counted.
    fake().Reset();
    reported.clear();
    std::string many = "[TARNSTRINGTABLE]\n";
    for (int i = 0; i < 25; ++i) many += "junk\n";
    fake().AddFile("s.txt", many + "ok = \"yes\"\n");
    tarnStringTable t("s.txt");
    // The entry after all the faults is still read.
    EXPECT_EQ(Value(t, "ok"), "yes");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("Line 11: "), std::string::npos) << reported[0];
    EXPECT_EQ(reported[0].find("Line 12: "), std::string::npos) << reported[0];
    EXPECT_NE(reported[0].find(" And 15 more."), std::string::npos) << reported[0];
    // Clearing the failure function keeps this test's lambda out of later tests.
    tarnSetFailureFunc(nullptr);
}

TEST_F(StringTableTest, LongNamesAndValuesAreCut)
{
    std::string name65(65, 'n');
    std::string value(9000, 'v');
    // The name is 66 characters long (65 'n' and an 'x'), and the value is 9000 characters.
    fake().AddFile("l.txt", "[TARNSTRINGTABLE]\n" + name65 + "x = \"" + value + "\"\nnext=\"ok\"");
    tarnStringTable t("l.txt");
    // The stored name is cut to its first 64 characters and the value to 8191, and the next entry
    // is still read.
    EXPECT_EQ(Value(t, name65.substr(0, 64).c_str()), std::string(8191, 'v'));
    EXPECT_EQ(Value(t, "next"), "ok");

    // SetString cuts names to 64 characters the same way.
    t.SetString(std::string(200, 'k').c_str(), "long name");
    EXPECT_EQ(Value(t, std::string(64, 'k').c_str()), "long name");
}

}  // namespace
