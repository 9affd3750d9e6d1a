#include "engine2d/tarnStringTable.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine2d/tarnFailure.h"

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
    Parse(filename, text.c_str(), text.c_str() + std::strlen(text.c_str()), text.c_str() + text.size());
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

namespace {

// How many problems of one file its report lists; the rest are counted.
const size_t kListedProblems = 10;

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

bool HasLineBreak(const char* from, const char* to)
{
    for (const char* q = from; q < to; ++q)
        if (IsLineBreak(*q)) return true;
    return false;
}

// Line numbers of positions in a text, found once they are asked for.
class LineIndex {
public:
    LineIndex(const char* begin, const char* end) : begin_(begin), end_(end) {}
    int LineOf(const char* at)
    {
        if (starts_.empty()) {
            starts_.push_back(begin_);
            for (const char* q = begin_; q < end_; ++q)
                if (*q == '\n') starts_.push_back(q + 1);
        }
        size_t low = 0, high = starts_.size();
        while (high - low > 1) {
            const size_t mid = (low + high) / 2;
            if (starts_[mid] <= at) low = mid;
            else high = mid;
        }
        return static_cast<int>(low) + 1;
    }

private:
    const char* begin_;
    const char* end_;
    std::vector<const char*> starts_;
};

}  // namespace

// Reads a value from p up to the next double quote or to limit; p is left at
// the quote (or at limit). Escapes: backslash n is a line feed, a backslash
// before anything else keeps that character. A line break and the white
// space around it become one blank.
std::string tarnStringTable::ReadValue(const char*& p, const char* limit)
{
    std::string value;
    auto put = [&value](char c) {
        if (value.size() < static_cast<size_t>(MaxValueLength)) value.push_back(c);
    };
    while (p < limit && *p != '"') {
        if (*p == '\\') {
            ++p;
            if (p >= limit) break;
            put(*p == 'n' ? '\n' : *p);
            ++p;
        } else if (IsLineBreak(*p)) {
            while (!value.empty() && IsSpace(value.back())) value.pop_back();
            while (p < limit && IsSpace(*p)) ++p;
            put(' ');
        } else {
            put(*p);
            ++p;
        }
    }
    return value;
}

void tarnStringTable::Parse(const char* filename, const char* p, const char* end, const char* fileEnd)
{
    const std::string incorrect =
        "String table " + tarnPrintable(filename ? filename : "") + " has incorrect format.";
    // The whole header, bracket included, then the entries right after it.
    if (static_cast<size_t>(end - p) < kHeaderLength || std::memcmp(p, kHeader, kHeaderLength) != 0) {
        tarnReportFailure(tarn, incorrect);
        return;
    }
    LineIndex lines(p, end);
    p += kHeaderLength;

    // What is wrong with the file: the first few problems, and how many.
    std::vector<std::string> problems;
    size_t problemCount = 0;
    auto problem = [&](const char* at, const std::string& what) {
        if (problemCount++ < kListedProblems)
            problems.push_back("Line " + std::to_string(lines.LineOf(at)) + ": " + what);
    };
    auto quotedName = [](const char* name, size_t length) {
        return "\"" + tarnPrintable(name, std::min(length, static_cast<size_t>(MaxNameLength))) + "\"";
    };

    // The last value that ran over a line break. When the entry that follows
    // it on the line of its closing quote is broken, that value lost its own
    // closing quote and took the opening quote of the next entry instead: it
    // is ended at the line before, and that line is read again as an entry.
    // Files without such a fault never come here, so what a well-formed file
    // means does not change.
    struct Spanning {
        const char* name = nullptr;
        size_t nameLength = 0;
        const char* value = nullptr;
        const char* close = nullptr;
        NamedString* before = nullptr;  // the newest entry before it
    };
    Spanning spanning;
    bool blamable = false;

    for (;;) {
        while (p < end && IsSpace(*p)) ++p;
        if (p >= end) break;

        if (*p == ';') {
            while (p < end && *p != '\n') ++p;
            if (p < end) ++p;
            continue;
        }

        const char* name = p;
        while (p < end && *p != '=' && !IsSpace(*p)) ++p;
        size_t nameLength = static_cast<size_t>(p - name);
        blamable = spanning.value && !HasLineBreak(spanning.close, name);

        bool broken = false;
        std::string what;
        if (p >= end) {
            // A name that the end of the file cuts short ends the table,
            // unless it is the text of an entry that lost its opening quote.
            if (!blamable) break;
            broken = true;
        } else {
            while (p < end && IsSpace(*p)) ++p;
            if (p >= end || *p != '=') {
                broken = true;
                what = "the name " + quotedName(name, nameLength) + " is not followed by '='; the line is skipped.";
            } else {
                ++p;
                while (p < end && IsSpace(*p)) ++p;
                if (p >= end || *p != '"') {
                    broken = true;
                    what = "the text of " + quotedName(name, nameLength) +
                           " does not begin with a double quote; the line is skipped.";
                }
            }
        }

        if (broken && blamable) {
            // Back to the value that lost its closing quote: the entries read
            // since are dropped, the value ends with the line before its
            // supposed closing quote, and reading goes on from that line.
            while (strings != spanning.before) {
                NamedString* next = strings->next;
                delete[] strings->string;
                delete strings;
                strings = next;
            }
            const char* lineStart = spanning.close;
            while (lineStart > spanning.value && !IsLineBreak(lineStart[-1])) --lineStart;
            const char* q = spanning.value;
            std::string value = ReadValue(q, lineStart);
            while (!value.empty() && IsSpace(value.back())) value.pop_back();
            Add(spanning.name, spanning.nameLength, value.data(), value.size());
            const int lastLine = lines.LineOf(lineStart) - 1;
            problem(spanning.name, "the text of " + quotedName(spanning.name, spanning.nameLength) +
                                       " has no closing double quote; it is ended with line " +
                                       std::to_string(lastLine) + ", and line " + std::to_string(lastLine + 1) +
                                       " is read as the next entry.");
            spanning = Spanning();
            p = lineStart;
            continue;
        }
        if (broken) {
            // Reading goes on with the line after the broken entry's name.
            problem(name, what);
            p = name;
            while (p < end && *p != '\n') ++p;
            spanning = Spanning();
            continue;
        }

        ++p;
        const char* value = p;
        NamedString* before = strings;
        std::string text = ReadValue(p, end);
        Add(name, nameLength, text.data(), text.size());
        if (p >= end) {
            problem(name, "the text of " + quotedName(name, nameLength) +
                              " has no closing double quote; it runs to the end of the file.");
            break;
        }
        spanning = Spanning();
        if (HasLineBreak(value, p)) {
            spanning.name = name;
            spanning.nameLength = nameLength;
            spanning.value = value;
            spanning.close = p;
            spanning.before = before;
        }
        ++p;  // the closing quote
    }

    if (fileEnd && end < fileEnd) problem(end, "the file holds a zero byte; what follows it is not read.");

    if (problemCount) {
        std::string report = incorrect;
        for (const std::string& text : problems) report += " " + text;
        if (problemCount > problems.size())
            report += " And " + std::to_string(problemCount - problems.size()) + " more.";
        tarnReportFailure(tarn, report);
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
