// Ini files read and updated through the engine's ini functions (the
// platform's private-profile functions beneath): every entry is read as text,
// integer and number, then entries are written in place, added to a section
// and added in a new section. Each write must read back, and leave every
// other entry as it was.
#include <windows.h>

#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine2d/TARN.h"
#include "support/FuzzSupport.h"

namespace {

using Entries = std::map<std::pair<std::string, std::string>, std::string>;

std::vector<std::string> List(const char* section, const std::string& path) {
    // One buffer for the process: a fresh one for each of the many lists of an
    // input cost more than the reading itself.
    static std::vector<char> buffer(1 << 14);
    const DWORD n = GetPrivateProfileStringA(section, nullptr, "", buffer.data(), DWORD(buffer.size()), path.c_str());
    std::vector<std::string> names;
    for (DWORD at = 0; at < n;) {
        const std::string name(buffer.data() + at);
        names.push_back(name);
        at += DWORD(name.size()) + 1;
    }
    return names;
}

// Every entry the file's sections list, as read through the engine.
Entries ReadAll(TARN* tarn, const std::string& path) {
    Entries entries;
    for (const std::string& section : List(nullptr, path))
        for (const std::string& key : List(section.c_str(), path))
            entries.emplace(std::make_pair(section, key), tarn->Ini_GetString(section.c_str(), key.c_str(), ""));
    return entries;
}

// Names compare as the ini functions compare them: as C strings, ignoring
// the case of ASCII letters.
bool SameName(const std::string& a, const std::string& b) {
    const char *p = a.c_str(), *q = b.c_str();
    for (; *p && *q; ++p, ++q)
        if (std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*q))) return false;
    return *p == *q;
}

// Writes one entry; it must read back, and every other entry of `entries`
// (what the file held before) must read as before. `entries` becomes what
// the file holds now.
void Write(TARN* tarn, const std::string& path, Entries& entries, const std::string& section, const std::string& key) {
    tarn->Ini_SetString(section.c_str(), key.c_str(), "written value");
    const std::string got = tarn->Ini_GetString(section.c_str(), key.c_str(), "");
    if (got != "written value")
        fuzz::Fail("[" + section + "] " + key + " reads \"" + got + "\" after it was written");
    Entries after = ReadAll(tarn, path);
    for (const auto& entry : entries) {
        if (SameName(entry.first.first, section) && SameName(entry.first.second, key)) continue;
        auto it = after.find(entry.first);
        const std::string now = it == after.end() ? "(gone)" : it->second;
        if (now != entry.second)
            fuzz::Fail("writing [" + section + "] " + key + " changed [" + entry.first.first + "] " +
                       entry.first.second + " from \"" + entry.second + "\" to \"" + now + "\"");
    }
    entries.swap(after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TARN* tarn = fuzz::Engine();
    const std::string path = fuzz::WriteScratch("app.ini", data, size);
    tarn->System_SetStateString(TARN_INIFILE, path.c_str());
    Entries entries = ReadAll(tarn, path);
    for (const auto& entry : entries) {
        (void)tarn->Ini_GetInt(entry.first.first.c_str(), entry.first.second.c_str(), -1);
        (void)tarn->Ini_GetFloat(entry.first.first.c_str(), entry.first.second.c_str(), -1.0f);
    }
    const std::vector<std::string> sections = List(nullptr, path);
    if (!sections.empty()) {
        const std::string& section = sections.front();
        const std::vector<std::string> keys = List(section.c_str(), path);
        if (!keys.empty() && !keys.front().empty()) Write(tarn, path, entries, section, keys.front());
        Write(tarn, path, entries, section, "FuzzAddedKey");
    }
    Write(tarn, path, entries, "FuzzAddedSection", "Key");
    tarn->Ini_SetInt("FuzzAddedSection", "Int", -7);
    if (tarn->Ini_GetInt("FuzzAddedSection", "Int", 0) != -7) fuzz::Fail("an integer written does not read back");
    tarn->Ini_SetFloat("FuzzAddedSection", "Float", 0.75f);
    if (tarn->Ini_GetFloat("FuzzAddedSection", "Float", 0) != 0.75f) fuzz::Fail("a number written does not read back");
    tarn->System_SetStateString(TARN_INIFILE, nullptr);
    return 0;
}
