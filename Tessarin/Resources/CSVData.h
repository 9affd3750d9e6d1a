// A small CSV reader: a file becomes rows of text cells. Cells are separated
// by ';'; a cell that begins with '"' is quoted up to the next lone '"' (a
// doubled quote inside stands for one, and separators and carriage returns
// inside are part of the cell; a line feed ends the row even inside quotes);
// a backslash followed by 'n' in any cell reads as a line feed. Every line is
// one row, empty lines included; a carriage return before a line feed
// belongs to the line break, and a last line without a line break is read
// like the others. Bytes are kept as they are (Windows-1252 texts pass
// through unchanged).
#pragma once

#include <string>
#include <vector>

class CCSVData {
public:
    typedef std::vector<std::string> Row;

    CCSVData();
    virtual ~CCSVData();

    // Replaces the rows with those of the file; false when it cannot be
    // opened (the rows are then empty).
    virtual bool Load(const std::string& path);
    // Replaces the rows with those of a text already in memory.
    void Parse(const std::string& text);
    virtual void Clear();

    // The cell, or the empty text when there is none.
    std::string GetCell(unsigned row, unsigned column) const;
    bool HasCell(unsigned row, unsigned column) const;
    unsigned GetRowCount() const;
    // The largest number of cells of any row; 0 without rows.
    unsigned GetMaxColumnCount() const;

private:
    Row ParseLine(const std::string& line) const;

    std::vector<Row> m_rows;
    char m_separator;
    char m_quote;
};
