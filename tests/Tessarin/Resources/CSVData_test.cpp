// The CSV reader: cells, quotes, separators, line breaks and the escape for a
// line feed.
#include "Tessarin/Resources/CSVData.h"

#include "tests/Tessarin/Resources/ResourcesTestSupport.h"

#include <vector>

using namespace restest;

namespace {

typedef std::vector<std::vector<std::string>> Rows;

Rows RowsOf(const CCSVData& csv)
{
    Rows rows(csv.GetRowCount());
    for (unsigned r = 0; r < rows.size(); ++r)
        for (unsigned c = 0; csv.HasCell(r, c); ++c)
            rows[r].push_back(csv.GetCell(r, c));
    return rows;
}

TEST(CSVDataTest, LinesToCells)
{
    struct Case {
        const char* text;
        Rows rows;
    } cases[] = {
        {"key;text", {{"key", "text"}}},
        {"key;", {{"key", ""}}},
        {"\n", {{""}}},
        {"", {}},
        {"a;b\n\nc", {{"a", "b"}, {""}, {"c"}}},
        {"a;b\r\nc;d\r\n", {{"a", "b"}, {"c", "d"}}},       // CR LF is the line break
        {"a;b\nc;d", {{"a", "b"}, {"c", "d"}}},             // the last line without a break
        {"\"open\r\nnext", {{"open"}, {"next"}}},           // the CR is no part of an open quote
        {"a;b\rjunk;x", {{"a", "b"}}},                      // a lone CR ends the row
        {"\"a;b\";c", {{"a;b", "c"}}},
        {"\"say \"\"hi\"\"\";x", {{"say \"hi\"", "x"}}},
        {"\"q\"tail;x", {{"qtail", "x"}}},                  // after the closing quote, same cell
        {"ab\"c\";d", {{"ab\"c\"", "d"}}},                  // a quote inside a cell is a character
        {"\"open;to the end", {{"open;to the end"}}},
        {"\"\";x", {{"", "x"}}},
        {"\"a\rb\";c", {{"a\rb", "c"}}},                    // inside quotes a CR is kept
        {"line\\none", {{"line\none"}}},
        {"\\t\\n", {{"\\t\n"}}},
        {"\\\\n", {{"\\\n"}}},
        {"\\n\\n\\", {{"\n\n\\"}}},
        {"\xE9t\xE9;\x80\xFF", {{"\xE9t\xE9", "\x80\xFF"}}},
    };
    for (const Case& c : cases) {
        CCSVData csv;
        csv.Parse(c.text);
        EXPECT_EQ(c.rows, RowsOf(csv)) << c.text;
    }

    CCSVData csv;
    csv.Parse(std::string("a\0b;c\nx;y;z", 11));
    EXPECT_EQ((Rows{{"a"}, {"x", "y", "z"}}), RowsOf(csv)) << "a NUL inside a line";
    EXPECT_EQ(3u, csv.GetMaxColumnCount());
    EXPECT_EQ("", csv.GetCell(0, 1));
    EXPECT_EQ("", csv.GetCell(7, 0));
    csv.Clear();
    EXPECT_EQ(0u, csv.GetRowCount());
    EXPECT_EQ(0u, csv.GetMaxColumnCount());
}

TEST(CSVDataTest, LoadReadsTheFileAndFailsOnlyWhenItCannotBeOpened)
{
    const fs::path dir = fs::temp_directory_path() / "veilmark_csvdata";
    fs::remove_all(dir);
    WriteFile(dir / "Table.csv", "k1;v1\r\nk2;\"v;2\"");

    CCSVData csv;
    ASSERT_TRUE(csv.Load((dir / "table.CSV").string()));  // found ignoring case
    EXPECT_EQ((Rows{{"k1", "v1"}, {"k2", "v;2"}}), RowsOf(csv));

    EXPECT_FALSE(csv.Load((dir / "none.csv").string()));
    EXPECT_EQ(0u, csv.GetRowCount()) << "rows of the earlier file kept";
    fs::remove_all(dir);
}

}  // namespace
