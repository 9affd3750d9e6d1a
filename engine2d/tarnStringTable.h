// Named texts read from a string-table file: the line "[TARNSTRINGTABLE]",
// then name = "value" entries with ';' comments. Later entries of a name hide
// earlier ones.
#pragma once

#include <string>

#include "engine2d/TARN.h"

class tarnStringTable {
public:
    // Names keep at most this many characters; longer ones are cut.
    static constexpr int MaxNameLength = 64;
    // Values keep at most this many characters; longer ones are cut.
    static constexpr int MaxValueLength = 8191;

    explicit tarnStringTable(const char* filename);
    ~tarnStringTable();

    // The newest value of that exact name, or null.
    const char* GetString(const char* name) const;
    // Adds a value that hides any earlier one of the same name.
    void SetString(const char* name, const char* value);

protected:
    struct NamedString {
        char name[MaxNameLength + 1];
        char* string;
        NamedString* next;
    };

    // Reads the entries of text up to end (a zero byte of the file, or its
    // end at fileEnd). What is wrong with a damaged file is reported once,
    // with the line of each fault, and the entries after a fault are still
    // read where they can be told apart.
    void Parse(const char* filename, const char* text, const char* end, const char* fileEnd = nullptr);
    static std::string ReadValue(const char*& p, const char* limit);
    void Add(const char* name, size_t nameLength, const char* value, size_t valueLength);

    static TARN* tarn;
    NamedString* strings;

private:
    tarnStringTable(const tarnStringTable&) = delete;
    tarnStringTable& operator=(const tarnStringTable&) = delete;
};
