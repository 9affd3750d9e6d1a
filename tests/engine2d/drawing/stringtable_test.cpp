// String-table files.
#include <string>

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
    EXPECT_EQ(Value(t, "esc"), "a\nb \"q\" back\\slash x");
    EXPECT_EQ(Value(t, "joined"), "first second third");
    EXPECT_EQ(Value(t, "dup"), "new");
    EXPECT_EQ(Value(t, "after"), "text after a quote is the next name");
    EXPECT_EQ(Value(t, "comment"), "<none>");
    EXPECT_EQ(Value(t, "high"), "caf\xE9");
    EXPECT_EQ(Value(t, "DUP"), "<none>");
    EXPECT_TRUE(fake().logLines.empty());

    t.SetString("dup", "newest");
    EXPECT_EQ(Value(t, "dup"), "newest");
}

TEST_F(StringTableTest, MalformedFiles)
{
    struct Case {
        const char* what;
        std::string text;
        const char* name;  // an entry to look up
        const char* value;
        bool logged;
    } cases[] = {
        {"header only", "[TARNSTRINGTABLE]", "x", "<none>", false},
        {"bracket missing", "[TARNSTRINGTABLE\nx=\"1\"", "x", "<none>", true},
        {"header cut short", "[TARNSTRING", "x", "<none>", true},
        {"lower case", "[tarnstringtable]\nx=\"1\"", "x", "<none>", true},
        {"entry right after the header", "[TARNSTRINGTABLE]x=\"1\"", "x", "1", false},
        {"no '=': entries so far stay", "[TARNSTRINGTABLE]\na=\"1\"\nb \"2\"\nc=\"3\"", "a", "1", true},
        {"no quote", "[TARNSTRINGTABLE]\na=1\n", "a", "<none>", true},
        {"name at the end", "[TARNSTRINGTABLE]\na=\"1\"\nlonely", "a", "1", false},
        {"'=' at the end", "[TARNSTRINGTABLE]\na =  ", "a", "<none>", true},
        {"value runs to the end", "[TARNSTRINGTABLE]\na=\"open", "a", "open", false},
        {"backslash at the end", "[TARNSTRINGTABLE]\na=\"x\\", "a", "x", false},
        {"a zero byte ends the text", std::string("[TARNSTRINGTABLE]\na=\"1\"\0b=\"2\"", 30), "b", "<none>",
         false},
    };
    for (const Case& c : cases) {
        fake().Reset();
        fake().AddFile("s.txt", c.text);
        tarnStringTable t("s.txt");
        EXPECT_EQ(Value(t, c.name), c.value) << c.what;
        EXPECT_EQ(fake().Log(), c.logged ? "String table s.txt has incorrect format.\n" : "") << c.what;
    }

    // A missing file: the loader's message only.
    fake().Reset();
    tarnStringTable missing("nowhere.txt");
    EXPECT_EQ(fake().Log(), "Can't load resource: nowhere.txt\n");
}

TEST_F(StringTableTest, LongNamesAndValuesAreCut)
{
    std::string name65(65, 'n');
    std::string value(9000, 'v');
    fake().AddFile("l.txt", "[TARNSTRINGTABLE]\n" + name65 + "x = \"" + value + "\"\nnext=\"ok\"");
    tarnStringTable t("l.txt");
    EXPECT_EQ(Value(t, name65.substr(0, 64).c_str()), std::string(8191, 'v'));
    EXPECT_EQ(Value(t, "next"), "ok");

    t.SetString(std::string(200, 'k').c_str(), "long name");
    EXPECT_EQ(Value(t, std::string(64, 'k').c_str()), "long name");
}

}  // namespace
