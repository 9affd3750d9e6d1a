#include "engine2d/tarnStringTable.h"

#include <cstring>
#include <string>

TARN* tarnStringTable::tarn = nullptr;

namespace {

const char kHeader[] = "[TARNSTRINGTABLE]";
const size_t kHeaderLength = sizeof kHeader - 1;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

tarnStringTable::tarnStringTable(const char* filename) : strings(nullptr)
{
    tarn = tarnCreate(TARN_VERSION);
    if (!filename) return;

    uint32_t size = 0;
    void* data = tarn->Resource_Load(filename, &size);
    if (!data) return;
    std::string text(static_cast<const char*>(data), size);
    tarn->Resource_Free(data);
    // The text ends at the file's end or at a zero byte inside it.
    Parse(filename, text.c_str(), text.c_str() + std::strlen(text.c_str()));
}

tarnStringTable::~tarnStringTable()
{
    while (strings) {
        NamedString* next = strings->next;
        delete[] strings->string;
        delete strings;
        strings = next;
    }
    tarn->Release();
}

void tarnStringTable::Add(const char* name, size_t nameLength, const char* value,
                          size_t valueLength)
{
    NamedString* entry = new NamedString;
    if (nameLength > static_cast<size_t>(MaxNameLength)) nameLength = MaxNameLength;
    std::memcpy(entry->name, name, nameLength);
    entry->name[nameLength] = 0;
    entry->string = new char[valueLength + 1];
    std::memcpy(entry->string, value, valueLength);
    entry->string[valueLength] = 0;
    entry->next = strings;
    strings = entry;
}

void tarnStringTable::Parse(const char* filename, const char* p, const char* end)
{
    // The whole header, bracket included, then the entries right after it.
    if (static_cast<size_t>(end - p) < kHeaderLength || std::memcmp(p, kHeader, kHeaderLength) != 0) {
        tarn->System_Log("String table %s has incorrect format.", filename);
        return;
    }
    p += kHeaderLength;

    std::string value;
    for (;;) {
        while (p < end && IsSpace(*p)) ++p;
        if (p >= end) return;

        if (*p == ';') {
            while (p < end && *p != '\n') ++p;
            if (p < end) ++p;
            continue;
        }

        const char* name = p;
        while (p < end && *p != '=' && !IsSpace(*p)) ++p;
        size_t nameLength = static_cast<size_t>(p - name);
        if (p >= end) return;

        while (p < end && IsSpace(*p)) ++p;
        if (p >= end || *p != '=') {
            tarn->System_Log("String table %s has incorrect format.", filename);
            return;
        }
        ++p;
        while (p < end && IsSpace(*p)) ++p;
        if (p >= end || *p != '"') {
            tarn->System_Log("String table %s has incorrect format.", filename);
            return;
        }
        ++p;

        // The value runs to the next double quote. Escapes: backslash n is a
        // line feed, a backslash before anything else keeps that character. A
        // line break and the white space around it become one blank.
        value.clear();
        auto put = [&value](char c) {
            if (value.size() < static_cast<size_t>(MaxValueLength)) value.push_back(c);
        };
        while (p < end && *p != '"') {
            if (*p == '\\') {
                ++p;
                if (p >= end) break;
                put(*p == 'n' ? '\n' : *p);
                ++p;
            } else if (*p == '\r' || *p == '\n') {
                while (!value.empty() && IsSpace(value.back())) value.pop_back();
                while (p < end && IsSpace(*p)) ++p;
                put(' ');
            } else {
                put(*p);
                ++p;
            }
        }
        Add(name, nameLength, value.data(), value.size());
        if (p >= end) return;
        ++p;  // the closing quote
    }
}

const char* tarnStringTable::GetString(const char* name) const
{
    if (!name) return nullptr;
    for (NamedString* entry = strings; entry; entry = entry->next)
        if (std::strcmp(entry->name, name) == 0) return entry->string;
    return nullptr;
}

void tarnStringTable::SetString(const char* name, const char* value)
{
    if (!name) return;
    if (!value) value = "";
    Add(name, std::strlen(name), value, std::strlen(value));
}
