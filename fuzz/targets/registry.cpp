// The registry file ("registry.txt" in the configuration folder), read as
// the platform reads it at the first registry call of a process. What it
// reads must be written back in a form that reads to the same store, and
// every value the store holds must be found through the registry functions.
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "headless.h"
#include "support/FuzzSupport.h"

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Undoes the %XX escapes of the written file.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += char(std::strtoul(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> parts;
    std::stringstream in(line);
    std::string part;
    while (std::getline(in, part, '\t')) parts.push_back(part);
    return parts;
}

// Sets a value of our own, which makes the platform write the whole store.
void Probe() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Veilmark\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        fuzz::Fail("the probe key cannot be created");
    const BYTE text[] = "probe";
    if (RegSetValueExA(key, "Probe", 0, REG_SZ, text, sizeof(text)) != ERROR_SUCCESS)
        fuzz::Fail("the probe value cannot be set");
    RegCloseKey(key);
}

// Each value line of a written store, looked up through the functions.
void CheckValues(const std::string& store) {
    std::stringstream lines(store);
    std::string line;
    const std::string root = "hkey_current_user\\";
    while (std::getline(lines, line)) {
        const std::vector<std::string> parts = Split(line);
        if (parts.size() != 5 || parts[0] != "V") continue;
        const std::string path = Unescape(parts[1]), name = Unescape(parts[2]);
        // Paths a handle can name: below the current user's root, without
        // empty components; names without zero bytes.
        if (Lower(path).compare(0, root.size(), root) != 0 || path.size() == root.size() ||
            path.find("\\\\") != std::string::npos || path.back() == '\\' ||
            path.find('\0') != std::string::npos || name.find('\0') != std::string::npos)
            continue;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str() + root.size(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            fuzz::Fail("the stored key " + path + " does not open");
        DWORD type = 0, size = 0;
        if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            fuzz::Fail("the stored value " + name + " of " + path + " is not found");
        std::vector<BYTE> bytes(size + 1);
        DWORD got = size;
        if (RegQueryValueExA(key, name.c_str(), nullptr, &type, bytes.data(), &got) != ERROR_SUCCESS || got != size ||
            type != DWORD(std::strtoul(parts[3].c_str(), nullptr, 10)) || parts[4].size() != 2 * size_t(size))
            fuzz::Fail("the stored value " + name + " of " + path + " reads back changed");
        RegCloseKey(key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        const std::string config = fuzz::ScratchFolder() + "/config";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        std::filesystem::create_directories(config + "/veilmark");
        return config + "/veilmark/registry.txt";
    }();
    platform::headless::Enable();
    fuzz::QuietGameLog();

    fuzz::WriteScratch("config/veilmark/registry.txt", data, size);
    Probe();
    const std::string once = fuzz::ReadWhole(file);
    platform::headless::Reset();
    Probe();
    const std::string twice = fuzz::ReadWhole(file);
    if (once != twice) fuzz::Fail("the registry store does not read back as it was written:\n" + once + "\n----\n" + twice);
    CheckValues(twice);
    return 0;
}
