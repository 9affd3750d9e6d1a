// Private-profile (ini) files with the platform's semantics.
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "safe_file.h"
#include "win_internal.h"

using namespace win32;

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// One line of the file as it was read, and what it is.
struct Line {
    std::string text;  // without the line end
    enum Kind { Other, Section, Entry } kind = Other;
    std::string name;   // section name or key, trimmed
    std::string value;  // entry value, trimmed, quotes kept
};

Line ParseLine(const std::string& text) {
    Line line;
    line.text = text;
    const std::string trimmed = Trim(text);
    if (!trimmed.empty() && trimmed[0] == '[') {
        line.kind = Line::Section;
        const size_t close = trimmed.find(']');
        line.name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return line;
    }
    const size_t eq = trimmed.find('=');
    if (eq != std::string::npos) {
        line.kind = Line::Entry;
        line.name = Trim(trimmed.substr(0, eq));
        line.value = Trim(trimmed.substr(eq + 1));
    } else if (!trimmed.empty()) {
        // A line without '=' is a key without a value (listed with the keys).
        line.kind = Line::Entry;
        line.name = trimmed;
    }
    return line;
}

bool ReadLines(const std::string& path, std::vector<Line>* lines) {
    // Read without waiting: a named pipe in the file's place reads as no file.
    std::string bytes;
    if (platform::ReadRegularFile(path, bytes) != 0) return false;
    std::istringstream in(bytes);
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        lines->push_back(ParseLine(text));
    }
    return true;
}

std::string Unquote(const std::string& value) {
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Copies a list of zero-terminated names into the caller's buffer, ending with
// a second zero; cut to size - 2 characters when it does not fit.
DWORD CopyList(const std::vector<std::string>& names, LPSTR out, DWORD size) {
    if (!out || size == 0) return 0;
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    std::string all;
    for (const std::string& n : names) {
        all += n;
        all += '\0';
    }
    if (all.size() + 1 <= size) {
        std::memcpy(out, all.data(), all.size());
        out[all.size()] = 0;
        if (all.empty()) {
            out[0] = 0;
            out[1] = 0;
            return 0;
        }
        return DWORD(all.size());
    }
    std::memcpy(out, all.data(), size - 2);
    out[size - 2] = 0;
    out[size - 1] = 0;
    return size - 2;
}

DWORD CopyValue(const std::string& value, LPSTR out, DWORD size) {
    if (!out || size == 0) return 0;
    const size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return DWORD(n);
}

// Writes the text to the file crash-safely (a link is followed, so the file
// it names is replaced).
bool ReplaceFile(const std::string& path, const std::string& text) {
    const int error = platform::ReplaceFileContents(path, text);
    if (error != 0) {
        SetLastError(error == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(error));
        return false;
    }
    return true;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returnedString,
                               DWORD size, LPCSTR fileName) {
    std::vector<Line> lines;
    const bool haveFile = fileName && ReadLines(OpenPath(fileName), &lines);

    if (!appName) {
        std::vector<std::string> sections;
        for (const Line& l : lines) {
            if (l.kind == Line::Section) sections.push_back(l.name);
        }
        return CopyList(sections, returnedString, size);
    }

    // The first section of that name.
    size_t i = 0;
    bool found = false;
    for (; haveFile && i < lines.size(); ++i) {
        if (lines[i].kind == Line::Section && SameName(lines[i].name, appName)) {
            found = true;
            ++i;
            break;
        }
    }

    if (!keyName) {
        std::vector<std::string> keys;
        for (; found && i < lines.size() && lines[i].kind != Line::Section; ++i) {
            if (lines[i].kind == Line::Entry) keys.push_back(lines[i].name);
        }
        return CopyList(keys, returnedString, size);
    }

    for (; found && i < lines.size() && lines[i].kind != Line::Section; ++i) {
        if (lines[i].kind == Line::Entry && SameName(lines[i].name, keyName)) {
            return CopyValue(Unquote(lines[i].value), returnedString, size);
        }
    }
    std::string fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
    if (!haveFile) SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyValue(fallback, returnedString, size);
}

UINT GetPrivateProfileIntA(LPCSTR appName, LPCSTR keyName, INT defaultValue, LPCSTR fileName) {
    char buffer[256];
    const DWORD n = GetPrivateProfileStringA(appName, keyName, "", buffer, sizeof(buffer), fileName);
    if (n == 0 || !appName || !keyName) return UINT(defaultValue);
    const char* p = buffer;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    unsigned long long value = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        value = std::strtoull(p + 2, nullptr, 16);
    } else {
        value = std::strtoull(p, nullptr, 10);
        if (*p < '0' || *p > '9') value = 0;
    }
    return negative ? UINT(0u - UINT(value)) : UINT(value);
}

BOOL WritePrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR string, LPCSTR fileName) {
    if (!appName && !keyName && !string) return TRUE;  // flushes the profile cache: there is none
    if (!appName || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string path = OpenPath(fileName);
    std::vector<Line> lines;
    ReadLines(path, &lines);

    // The first section of that name: [start, end) are its lines after the header.
    size_t header = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Section && SameName(lines[i].name, appName)) {
            header = i;
            break;
        }
    }
    size_t end = header;
    if (header < lines.size()) {
        end = header + 1;
        while (end < lines.size() && lines[end].kind != Line::Section) ++end;
    }

    if (!keyName) {
        if (header == lines.size()) return TRUE;
        lines.erase(lines.begin() + long(header), lines.begin() + long(end));
    } else {
        size_t key = end;
        for (size_t i = header + 1; header < lines.size() && i < end; ++i) {
            if (lines[i].kind == Line::Entry && SameName(lines[i].name, keyName)) {
                key = i;
                break;
            }
        }
        if (!string) {
            if (key == end) return TRUE;
            lines.erase(lines.begin() + long(key));
        } else {
            if (key != end) {
                // The entry keeps the spelling of its name.
                lines[key] = ParseLine(lines[key].name + "=" + string);
            } else if (header < lines.size()) {
                // After the section's last entry, before the blank lines that end it.
                size_t at = end;
                while (at > header + 1 && Trim(lines[at - 1].text).empty()) --at;
                lines.insert(lines.begin() + long(at), ParseLine(std::string(keyName) + "=" + string));
            } else {
                lines.push_back(ParseLine(std::string("[") + appName + "]"));
                lines.push_back(ParseLine(std::string(keyName) + "=" + string));
            }
        }
    }

    std::string text;
    for (const Line& l : lines) {
        text += l.text;
        text += "\r\n";
    }
    return ReplaceFile(path, text) ? TRUE : FALSE;
}
