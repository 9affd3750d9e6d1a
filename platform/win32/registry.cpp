// The registry: HKEY_CURRENT_USER, HKEY_CLASSES_ROOT and HKEY_USERS live in a
// small text file in the user's configuration folder; HKEY_LOCAL_MACHINE is a
// read-only description of this machine.
//
// File format ("registry.txt"): the first line "veilmark registry 1", then one
// line per key ("K<TAB>path") and per value ("V<TAB>path<TAB>name<TAB>type<TAB>hex
// data"). Paths and names escape bytes below 0x20, 0x7F and '%' as %XX.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "safe_file.h"
#include "win_internal.h"

namespace win32 {

namespace {

// One named value: its type code and its raw bytes. RegSetValueExA stores the bytes exactly as
// passed, and RegQueryValueExA hands them back unchanged.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Lookups go by lower-cased path and name, so any casing finds the key, while the spelling first
// seen is what Save writes.
struct Key {
    std::string path;                    // as first created, e.g. "HKEY_CURRENT_USER\Software\X"
    std::map<std::string, Value> values;  // by lower-cased name
};

// The handle keeps a path rather than a pointer, so each call looks the key up again in the table
// chosen by machine.
struct OpenKey {
    std::string path;  // lower-cased full path
    REGSAM access = 0;
    bool machine = false;
};

// Guards every global below; each public function holds it for its whole body, except RegCloseKey
// on a root handle.
std::mutex g_lock;
// Set by the first Load; cleared by ResetRegistry and after a failed Save, so the next call
// rereads the file.
bool g_loaded = false;
std::map<std::string, Key> g_keys;  // by lower-cased full path
// HKEY_LOCAL_MACHINE, rebuilt by BuildMachine on every load and never written by Save.
std::map<std::string, Key> g_machine;
// Handles given out by NewHandle, by numeric value; RegCloseKey erases them.
std::map<uintptr_t, OpenKey> g_open;
// Only grows, so a closed handle's number is never given out again.
uintptr_t g_nextKey = 0x1000;

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Example: '%' becomes "%25" and a tab "%09"; escaping tabs and line breaks keeps one record per
// line, split only at real tabs. Bytes 0x80 and up pass through.
std::string Escape(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F || c == '%') {
            char buf[4];
            std::snprintf(buf, sizeof(buf), "%%%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

// A '%' is decoded only when two characters follow it, so a trailing "%" or "%4" is copied as is.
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

// XDG_CONFIG_HOME counts only when it is an absolute path; otherwise $HOME/.config is used, or
// /tmp/.config when HOME is unset or empty.
std::string StoreFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config && *config == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    return folder + "/veilmark/registry.txt";
}

// Returns one part more than there are tabs, empty parts included: "K\tA" gives {"K","A"}, and an
// empty line gives one empty part.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return parts;
}

// A missing or unreadable file yields an empty string, not an error.
std::string ReadText(const char* path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Adds the key and every key above it that is missing.
void AddKeyChain(std::map<std::string, Key>& table, const std::string& path) {
    // Example for "HKEY_CURRENT_USER\Software\X": the first search finds the separator at 17 and
    // adds "HKEY_CURRENT_USER", then "HKEY_CURRENT_USER\Software", then, at npos, the whole path.
    // Entries that already exist keep their spelling.
    size_t at = 0;
    for (;;) {
        at = path.find('\\', at + 1);
        const std::string part = path.substr(0, at);
        Key& k = table[Lower(part)];
        if (k.path.empty()) k.path = part;
        if (at == std::string::npos) break;
    }
}

// Stores text as REG_SZ with a terminating zero byte, creating the key's entry if needed.
void SetMachineString(const std::string& path, const std::string& name, const std::string& text) {
    Value v;
    v.name = name;
    v.type = REG_SZ;
    v.data.assign(text.begin(), text.end());
    v.data.push_back(0);
    g_machine[Lower(path)].values[Lower(name)] = v;
}

// The processor as /proc/cpuinfo describes it.
void BuildMachine() {
    const std::string cpu = "HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    // Every level from HKEY_LOCAL_MACHINE down exists, so each can be opened on its own.
    AddKeyChain(g_machine, cpu);
    // The first processor's block of /proc/cpuinfo: "name<TAB>: value" lines.
    std::map<std::string, std::string> fields;
    std::istringstream info(ReadText("/proc/cpuinfo"));
    std::string line;
    // Stops at the first empty line, which ends the first processor's block; emplace keeps the
    // first value of a repeated name.
    while (std::getline(info, line) && !line.empty()) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value[0] == ' ') value.erase(0, 1);
        fields.emplace(name, value);
    }
    auto field = [&](const char* name) {
        auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    };
    struct utsname u;
    std::string arch = uname(&u) == 0 ? u.machine : "unknown";
    // Example: machine "x86_64" with family 6, model 158 and stepping 10 gives "x86_64 Family 6
    // Model 158 Stepping 10"; absent fields are left out.
    std::string identifier = arch;
    const std::string family = field("cpu family"), model = field("model"), stepping = field("stepping");
    if (!family.empty()) identifier += " Family " + family;
    if (!model.empty()) identifier += " Model " + model;
    if (!stepping.empty()) identifier += " Stepping " + stepping;
    SetMachineString(cpu, "VendorIdentifier", field("vendor_id"));
    SetMachineString(cpu, "Identifier", identifier);
    SetMachineString(cpu, "ProcessorNameString", field("model name"));
    // Rounds to nearest: "2399.998" gives 2400. A missing field parses as 0 and falls back to the
    // cpufreq maximum, which is in kHz, so "3600000" gives 3600; the result is 0 if both are
    // missing.
    DWORD mhz = DWORD(std::strtod(field("cpu MHz").c_str(), nullptr) + 0.5);
    if (mhz == 0) {
        const std::string khz = ReadText("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
        mhz = DWORD(std::strtoul(khz.c_str(), nullptr, 10) / 1000);
    }
    Value v;
    v.name = "~MHz";
    v.type = REG_DWORD;
    v.data.resize(4);
    // Little-endian, as REG_DWORD is read: 2400 (0x960) becomes bytes 60 09 00 00.
    for (int i = 0; i < 4; ++i) v.data[size_t(i)] = BYTE(mhz >> (8 * i));
    g_machine[Lower(cpu)].values[Lower(v.name)] = v;
}

// Every public entry calls this under g_lock before using the tables. g_loaded is set first, so a
// missing or malformed file is not retried on each call and leaves the user tables empty.
void Load() {
    if (g_loaded) return;
    g_loaded = true;
    g_keys.clear();
    g_machine.clear();
    BuildMachine();
    // Read without waiting: a named pipe in the store's place reads as none.
    std::string bytes;
    if (platform::ReadRegularFile(StoreFile(), bytes) != 0) return;
    std::istringstream in(bytes);
    std::string line;
    // Any other first line, including that of an empty file, leaves the user tables empty.
    if (!std::getline(in, line) || line != "veilmark registry 1") return;
    while (std::getline(in, line)) {
        const std::vector<std::string> parts = SplitTabs(line);
        if (parts.size() == 2 && parts[0] == "K") {
            const std::string path = Unescape(parts[1]);
            Key& k = g_keys[Lower(path)];
            if (k.path.empty()) k.path = path;
        } else if (parts.size() == 5 && parts[0] == "V") {
            const std::string path = Unescape(parts[1]);
            Key& k = g_keys[Lower(path)];
            if (k.path.empty()) k.path = path;
            Value v;
            v.name = Unescape(parts[2]);
            // The type is decimal; the data is hex pairs, and an odd trailing digit is dropped.
            v.type = DWORD(std::strtoul(parts[3].c_str(), nullptr, 10));
            const std::string& hex = parts[4];
            for (size_t i = 0; i + 1 < hex.size(); i += 2) {
                v.data.push_back(BYTE(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
            }
            // A repeated value name replaces the earlier value.
            k.values[Lower(v.name)] = v;
        }
        // Lines of any other shape are skipped.
    }
}

// Rewrites the whole user registry on every change, and never g_machine. The map order puts each
// key's K line before its V lines.
LSTATUS Save() {
    std::ostringstream out;
    out << "veilmark registry 1\n";
    for (const auto& entry : g_keys) {
        out << "K\t" << Escape(entry.second.path) << "\n";
        for (const auto& value : entry.second.values) {
            out << "V\t" << Escape(entry.second.path) << "\t" << Escape(value.second.name) << "\t"
                << value.second.type << "\t";
            for (BYTE b : value.second.data) {
                char buf[3];
                std::snprintf(buf, sizeof(buf), "%02x", b);
                out << buf;
            }
            out << "\n";
        }
    }
    const std::string file = StoreFile();
    const std::string folder = file.substr(0, file.rfind('/'));
    const std::string parent = folder.substr(0, folder.rfind('/'));
    // Creates the config folder and then the store's folder, mode 0700; failures such as an
    // existing folder are ignored here, and a real problem shows in the write below.
    mkdir(parent.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    const int error = platform::ReplaceFileContents(file, out.str(), 0600);
    // The errno-style result is mapped to a Windows error code.
    if (error != 0) return LSTATUS(ErrorFromErrno(error));
    return ERROR_SUCCESS;
}

// Null for any other handle, which must then be found in g_open.
const char* RootName(HKEY key) {
    if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (key == HKEY_USERS) return "HKEY_USERS";
    return nullptr;
}

// The full path of a handle plus a sub-key; false for an unknown handle.
bool Resolve(HKEY key, LPCSTR subKey, std::string* path, bool* machine, REGSAM* access) {
    // Root handles carry full access, and opened handles the access asked for. The base keeps the
    // stored spelling, or the lower-cased path when that key has no entry.
    std::string base;
    if (const char* root = RootName(key)) {
        base = root;
        *machine = key == HKEY_LOCAL_MACHINE;
        *access = KEY_ALL_ACCESS;
    } else {
        auto it = g_open.find(reinterpret_cast<uintptr_t>(key));
        if (it == g_open.end()) return false;
        *machine = it->second.machine;
        *access = it->second.access;
        base = (*machine ? g_machine : g_keys)[it->second.path].path;
        if (base.empty()) base = it->second.path;
    }
    std::string sub = subKey ? subKey : "";
    // Empty components (doubled or trailing separators) are ignored.
    std::string joined = base;
    size_t start = 0;
    while (start <= sub.size()) {
        const size_t sep = sub.find('\\', start);
        const std::string part = sub.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        if (!part.empty()) joined += "\\" + part;
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    *path = joined;
    return true;
}

HKEY NewHandle(const std::string& path, REGSAM access, bool machine) {
    const uintptr_t id = g_nextKey;
    g_nextKey += 4;
    OpenKey k;
    // Stored lower-cased so later calls can index the tables directly.
    k.path = Lower(path);
    k.access = access;
    k.machine = machine;
    g_open[id] = k;
    return reinterpret_cast<HKEY>(id);
}

// For a root, creates its entry on demand so values can sit directly under it; for an opened
// handle whose key has no entry, returns null.
Key* FindKey(HKEY key) {
    if (const char* root = RootName(key)) {
        Key& k = (key == HKEY_LOCAL_MACHINE ? g_machine : g_keys)[Lower(root)];
        if (k.path.empty()) k.path = root;
        return &k;
    }
    auto it = g_open.find(reinterpret_cast<uintptr_t>(key));
    if (it == g_open.end()) return nullptr;
    auto& table = it->second.machine ? g_machine : g_keys;
    auto k = table.find(it->second.path);
    return k == table.end() ? nullptr : &k->second;
}

}  // namespace

// The next call rebuilds the machine keys and rereads the file; every handle given out before
// stops resolving.
void ResetRegistry() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_loaded = false;
    g_keys.clear();
    g_machine.clear();
    g_open.clear();
}

}  // namespace win32

using namespace win32;

// Opens the key if it exists; otherwise creates it with every missing parent and saves at once.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD /*reserved*/, LPSTR /*keyClass*/, DWORD /*options*/,
                        REGSAM samDesired, LPSECURITY_ATTRIBUTES /*security*/, PHKEY result,
                        LPDWORD disposition) {
    if (!result || !subKey) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_lock);
    Load();
    std::string path;
    bool machine = false;
    REGSAM access = 0;
    if (!Resolve(key, subKey, &path, &machine, &access)) return ERROR_INVALID_HANDLE;
    auto& table = machine ? g_machine : g_keys;
    const bool exists = table.count(Lower(path)) != 0;
    if (!exists) {
        // Machine keys can be opened but not created.
        if (machine) return ERROR_ACCESS_DENIED;
        AddKeyChain(g_keys, path);
        const LSTATUS saved = Save();
        // Clearing g_loaded makes the next call reload the file, which drops the keys just added,
        // so memory again matches the store.
        if (saved != ERROR_SUCCESS) {
            g_loaded = false;  // forget what could not be stored
            return saved;
        }
    }
    *result = NewHandle(path, samDesired, machine);
    // The disposition tells the caller whether the key existed before or was just made.
    if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

// A missing key gives ERROR_FILE_NOT_FOUND, except a root opened with a null or empty sub-key,
// which opens even before its entry exists.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM samDesired, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_lock);
    Load();
    std::string path;
    bool machine = false;
    REGSAM access = 0;
    if (!Resolve(key, subKey, &path, &machine, &access)) return ERROR_INVALID_HANDLE;
    auto& table = machine ? g_machine : g_keys;
    if (!table.count(Lower(path)) && !RootName(key)) return ERROR_FILE_NOT_FOUND;
    if (!table.count(Lower(path)) && subKey && *subKey) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(path, samDesired, machine);
    return ERROR_SUCCESS;
}

// Follows the usual size protocol. With no buffer, *dataSize receives the size; with a buffer too
// small, the size is still set and ERROR_MORE_DATA returned, so a 5-byte value and a 4-byte buffer
// give 5 and ERROR_MORE_DATA. A null name selects the unnamed value.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
    std::lock_guard<std::mutex> lock(g_lock);
    Load();
    Key* k = FindKey(key);
    if (!k) return ERROR_INVALID_HANDLE;
    auto it = k->values.find(Lower(valueName ? valueName : ""));
    if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
    const Value& v = it->second;
    if (type) *type = v.type;
    // Without dataSize only the type is reported, and a buffer without a size is invalid.
    if (!dataSize) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD needed = DWORD(v.data.size());
    if (!data) {
        *dataSize = needed;
        return ERROR_SUCCESS;
    }
    if (*dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(data, v.data.data(), needed);
    *dataSize = needed;
    return ERROR_SUCCESS;
}

// A null buffer is allowed only for zero bytes, which stores an empty value.
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                       DWORD dataSize) {
    if (!data && dataSize) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_lock);
    Load();
    Key* k = FindKey(key);
    if (!k) return ERROR_INVALID_HANDLE;
    if (key == HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;
    auto open = g_open.find(reinterpret_cast<uintptr_t>(key));
    // Handles into the machine tree, or opened without KEY_SET_VALUE, may not write; user root
    // handles are not in g_open and always may.
    if (open != g_open.end() && (open->second.machine || !(open->second.access & KEY_SET_VALUE))) {
        return ERROR_ACCESS_DENIED;
    }
    Value v;
    v.name = valueName ? valueName : "";
    v.type = type;
    if (dataSize) v.data.assign(data, data + dataSize);
    k->values[Lower(v.name)] = v;
    const LSTATUS saved = Save();
    // After a failed save the next call reloads the file, dropping this value.
    if (saved != ERROR_SUCCESS) g_loaded = false;
    return saved;
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
    std::lock_guard<std::mutex> lock(g_lock);
    Load();
    Key* k = FindKey(key);
    if (!k) return ERROR_INVALID_HANDLE;
    auto open = g_open.find(reinterpret_cast<uintptr_t>(key));
    // The machine tree is read-only; a missing name gives ERROR_FILE_NOT_FOUND and nothing is
    // saved.
    if (key == HKEY_LOCAL_MACHINE || (open != g_open.end() && open->second.machine)) return ERROR_ACCESS_DENIED;
    if (!k->values.erase(Lower(valueName ? valueName : ""))) return ERROR_FILE_NOT_FOUND;
    return Save();
}

LSTATUS RegCloseKey(HKEY key) {
    // Root handles are never in g_open, so closing one does nothing and needs no lock; an unknown
    // or already closed handle gives ERROR_INVALID_HANDLE.
    if (RootName(key)) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(g_lock);
    return g_open.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
