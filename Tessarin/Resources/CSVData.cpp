/*
 * Reads a whole file into memory and turns it into rows of text cells. Load opens the resolved
 * path and hands the bytes to Parse. Parse cuts them into lines, gives each line to ParseLine for
 * separators and quotes, then turns every backslash-n pair into a line feed. Every cell read goes
 * through HasCell's bounds check.
 */
#include "Tessarin/Resources/CSVData.h"

#include "platform/common/paths.h"

#include <fstream>
#include <iterator>

CCSVData::CCSVData() : m_separator(';'), m_quote('"') {}

CCSVData::~CCSVData() {}

bool CCSVData::Load(const std::string& path)
{
    Clear();
    std::ifstream in(platform::ResolvePath(path), std::ios::binary);
    if (!in)
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Parse(text);
    return true;
}

void CCSVData::Parse(const std::string& text)
{
    m_rows.clear();
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        // The next line starts past the line feed; this is taken before end is pulled back over a
        // carriage return, so a text ending in a line feed adds no empty last row.
        const std::string::size_type next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        else if (end > start && text[end - 1] == '\r')
            --end;  // a CR LF line break
        m_rows.push_back(ParseLine(text.substr(start, end - start)));
        start = next;
    }

    for (Row& row : m_rows) {
        for (std::string& cell : row) {
            // Advancing at by one skips the new line feed, so "a\\nb" becomes a, line feed, b, and
            // replaced text is never scanned again.
            for (std::string::size_type at = 0; (at = cell.find("\\n", at)) != std::string::npos;)
                cell.replace(at++, 2, "\n");
        }
    }
}

CCSVData::Row CCSVData::ParseLine(const std::string& line) const
{
    Row row;
    std::string cell;
    bool quoted = false;
    for (std::string::size_type i = 0; i < line.size() && line[i] != '\0'; ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != m_quote) {
                cell += c;
            } else if (i + 1 < line.size() && line[i + 1] == m_quote) {
                cell += m_quote;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == m_quote && cell.empty()) {
            // A quote opens quoting only while the cell is still empty; a quote after other bytes
            // is kept as an ordinary byte.
            quoted = true;
        } else if (c == m_separator) {
            row.push_back(cell);
            cell.clear();
        } else if (c == '\r' || c == '\n') {
            break;  // the rest of the line is ignored
        } else {
            cell += c;
        }
    }
    // The last cell is always added, so an empty line gives one row with one empty cell.
    row.push_back(cell);
    return row;
}

void CCSVData::Clear()
{
    m_rows.clear();
}

std::string CCSVData::GetCell(unsigned row, unsigned column) const
{
    return HasCell(row, column) ? m_rows[row][column] : std::string();
}

bool CCSVData::HasCell(unsigned row, unsigned column) const
{
    return row < m_rows.size() && column < m_rows[row].size();
}

unsigned CCSVData::GetRowCount() const
{
    return static_cast<unsigned>(m_rows.size());
}

unsigned CCSVData::GetMaxColumnCount() const
{
    size_t widest = 0;
    for (const Row& row : m_rows)
        widest = row.size() > widest ? row.size() : widest;
    return static_cast<unsigned>(widest);
}
