// The process-wide table of localised texts by key, read from a CSV file
// (key and text separated by ';') when the file's extension is "csv", and
// otherwise from a string-table file beginning "[TARNSTRINGTABLE]". A missing
// key reads as "$ NO STRING $" followed by the key; the keys the engine needs
// itself get built-in English texts when the file lacks them. Texts are bytes
// (Windows-1252) and are handed out unchanged.
#pragma once

#include <map>
#include <memory>
#include <string>

class tarnStringTable;

namespace Tessarin {

class CLocalization {
public:
    // The single table, empty until Load; destroyed at process exit.
    static CLocalization* GetInstance();

    CLocalization();
    ~CLocalization();

    // Replaces the table with the file's texts, then adds the built-in texts
    // of the keys the file lacks.
    void Load(const std::string& path);
    // Adds the rows of a CSV file (cell 0 the key, cell 1 the text; rows
    // whose key is empty or begins with '#' are skipped, later rows replace
    // earlier ones). False when the file cannot be opened.
    bool LoadCSV(const std::string& path);

    // Sets the text of a key, replacing an older one; always true.
    bool SetString(const std::string& key, const std::string& text);
    bool HasString(const std::string& key) const;
    // The key's text, or "$ NO STRING $" followed by the key. Keys are
    // compared exactly.
    std::string GetString(const std::string& key) const;

    static const char* const kMissingPrefix;

private:
    CLocalization(const CLocalization&) = delete;
    CLocalization& operator=(const CLocalization&) = delete;

    std::map<std::string, std::string> m_map;
    std::shared_ptr<tarnStringTable> m_stringTable;  // set when a string table was read
};

}  // namespace Tessarin
