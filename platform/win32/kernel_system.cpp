// kernel32 and winmm stand-in: time, system information, modules and dynamic
// libraries, mutexes, processes and memory blocks.
#include <dlfcn.h>
#include <spawn.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <thread>

#include "clock.h"
#include "paths.h"
#include "platform_internal.h"
#include "win_internal.h"

// Child environment passed to posix_spawn when CreateProcessA receives no environment block of its
// own.
extern char** environ;

namespace win32 {

namespace {
// ---- modules ----
struct Module {
    void* dl = nullptr;  // null for the program itself
    std::string path;    // POSIX form
    std::string name;    // as given to LoadLibraryA, lower-cased
    // Count of LoadLibraryA calls that resolved to this dlopen handle. FreeLibrary erases the
    // entry and calls dlclose only when this count drops to zero.
    int refs = 0;
};
// Guards g_modules and g_nextModule. It is held only around map access, so dlopen, dlsym and
// dlclose all run outside it.
std::mutex g_moduleLock;
std::map<uintptr_t, Module> g_modules;  // key: the HMODULE value
// Each new module takes this value as its HMODULE, and the counter then advances by 0x10000. Keys
// therefore run 0x400000, 0x410000 and so on, and a key is never reused after FreeLibrary.
uintptr_t g_nextModule = 0x400000;
// Works out to 0x3F0000, which is below every key g_nextModule hands out, so the program's handle
// can never equal a loaded library's handle.
const uintptr_t kProgramModule = 0x00400000 - 0x10000;

// ---- mutexes ----
struct MutexObject : KernelObject {
    MutexObject() : KernelObject(Mutex) {}
    std::mutex lock;
    std::condition_variable released;
    std::thread::id owner;
    int count = 0;
    std::string name;
};
std::mutex g_namedLock;
// Named mutexes keyed by the exact name. The weak_ptr keeps the map from holding the object alive.
// Once the last handle closes, the entry expires, and a later CreateMutexA with that name creates
// a fresh object.
std::map<std::string, std::weak_ptr<MutexObject>> g_namedMutexes;

// ---- processes ----
struct ProcessObject : KernelObject {
    ProcessObject() : KernelObject(Process) {}
    ~ProcessObject() override;
    pid_t pid = 0;
    bool ended = false;
    int status = 0;
};
// Guards g_unreaped, which ReapFinished, ReapLater and ~ProcessObject all touch.
std::mutex g_reapLock;
std::vector<pid_t> g_unreaped;  // children whose handles were closed while they ran

// Polls each pending child without blocking. An entry is dropped when waitpid returns the pid (the
// child is now reaped) or -1 (nothing left to reap). It is kept when waitpid returns 0, meaning
// the child is still running.
void ReapFinished() {
    std::lock_guard<std::mutex> lock(g_reapLock);
    for (size_t i = 0; i < g_unreaped.size();) {
        int status;
        // The index advances only when nothing is erased, because erase shifts the next pid into
        // slot i.
        if (waitpid(g_unreaped[i], &status, WNOHANG) != 0) g_unreaped.erase(g_unreaped.begin() + long(i));
        else ++i;
    }
}

// When the last handle goes while the child still runs, its pid is queued so a later ReapFinished
// collects it. If waitpid returns the pid here, the child is reaped on the spot.
ProcessObject::~ProcessObject() {
    if (ended || pid <= 0) return;
    int st;
    if (waitpid(pid, &st, WNOHANG) == 0) {
        std::lock_guard<std::mutex> lock(g_reapLock);
        g_unreaped.push_back(pid);
    }
}

// Carries only its type, so the hThread that CreateProcessA returns is a valid handle with no
// state behind it.
struct ThreadObject : KernelObject {
    ThreadObject() : KernelObject(Thread) {}
};

// ---- memory blocks ----
struct MemoryObject : KernelObject {
    MemoryObject() : KernelObject(Memory) {}
    // Filled with zeros by GlobalAlloc and never resized afterwards, so the pointer from
    // GlobalLock stays the same for the life of the block.
    std::vector<char> bytes;
    // Bookkeeping only. It neither pins nor moves the bytes.
    int locks = 0;
};

// These two statics are read and written by QueryPerformanceCounter without any lock.
uint64_t g_manualBaseMs = 0;  // the manual clock's 64-bit count, for the performance counter
uint32_t g_lastManualMs = 0;

// A missing or unreadable file yields an empty string.
std::string ReadFileText(const char* path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text;
}

// Maps a Windows library name to a shared object in the same folder. For example, "Foo.DLL"
// becomes "libFoo.so" and "bar" becomes "libbar.so", while "x.so.1" is kept as it is. A name with
// no folder is looked up in the program folder. The folder keeps its trailing slash so that plain
// concatenation works.
std::string LibraryPathFor(const std::string& fileName) {
    std::string posix = platform::ToPosixPath(fileName);
    const size_t slash = posix.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : posix.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? posix : posix.substr(slash + 1);
    // The size check stops a bare ".dll" from being rewritten to "lib.so"; it keeps its name
    // because it contains a dot.
    if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".dll") == 0) {
        base = "lib" + base.substr(0, base.size() - 4) + ".so";
    } else if (base.find('.') == std::string::npos) {
        base = "lib" + base + ".so";
    }
    if (folder.empty()) folder = platform::ProgramFolder();
    return platform::ResolvePath(folder + base);
}
}  // namespace

// The file LoadLibraryA opens for a name (exposed for tests).
std::string LibraryPathForName(const std::string& fileName) { return LibraryPathFor(fileName); }

// Only collects children that have already finished; pids still running stay queued.
void ResetProcesses() { ReapFinished(); }

// Reaps first so the list drops finished children before the new pid is appended.
void ReapLater(int pid) {
    ReapFinished();
    std::lock_guard<std::mutex> lock(g_reapLock);
    g_unreaped.push_back(pid_t(pid));
}

}  // namespace win32

using namespace win32;

// ---------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------
namespace {
// struct tm counts years from 1900 and months from 0, so both are shifted here. tm_wday already
// counts from Sunday as 0, the same as wDayOfWeek.
void FillSystemTime(const struct tm& t, long ms, LPSYSTEMTIME out) {
    out->wYear = WORD(t.tm_year + 1900);
    out->wMonth = WORD(t.tm_mon + 1);
    out->wDayOfWeek = WORD(t.tm_wday);
    out->wDay = WORD(t.tm_mday);
    out->wHour = WORD(t.tm_hour);
    out->wMinute = WORD(t.tm_min);
    out->wSecond = WORD(t.tm_sec);
    out->wMilliseconds = WORD(ms);
}
}  // namespace

void GetLocalTime(LPSYSTEMTIME time) {
    if (!time) return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm t;
    localtime_r(&ts.tv_sec, &t);
    // Nanoseconds become milliseconds by truncation; for example, 123456789 ns gives 123.
    FillSystemTime(t, ts.tv_nsec / 1000000, time);
}

void GetSystemTime(LPSYSTEMTIME time) {
    if (!time) return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm t;
    // Same as GetLocalTime except that the broken-down time is taken in UTC.
    gmtime_r(&ts.tv_sec, &t);
    FillSystemTime(t, ts.tv_nsec / 1000000, time);
}

// Both counters come from the platform clock, so GetTickCount and timeGetTime always agree.
DWORD GetTickCount() { return platform::ClockMs(); }
DWORD timeGetTime() { return platform::ClockMs(); }
void timeSleepUntil(DWORD time) { platform::SleepUntilMs(time); }

// Any nonzero period is accepted without changing anything; zero is refused with TIMERR_NOCANDO.
MMRESULT timeBeginPeriod(UINT period) { return period ? TIMERR_NOERROR : TIMERR_NOCANDO; }
MMRESULT timeEndPeriod(UINT period) { return period ? TIMERR_NOERROR : TIMERR_NOCANDO; }

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
    // Fails if the caller's size is smaller than the whole TIMECAPS.
    if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

void Sleep(DWORD milliseconds) {
    // In headless mode time only moves forward through the manual clock. Sleeping therefore
    // advances that clock and returns at once instead of blocking.
    if (platform::IsHeadless()) {
        platform::AdvanceManualClock(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    // Microsecond ticks, which match both branches of QueryPerformanceCounter (manual milliseconds
    // times 1000, and steady_clock microseconds).
    frequency->QuadPart = 1000000;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    if (platform::IsHeadless()) {
        // The manual clock is 32 bits of milliseconds; widen it by counting wraps.
        const uint32_t now = platform::ClockMs();
        // The unsigned 32-bit subtraction yields the elapsed time even across a wrap. For example,
        // a last reading of 0xFFFFFFF0 and a current one of 0x10 add 0x20, that is 32 ms. This
        // holds only if calls come less than 2^32 ms apart.
        g_manualBaseMs += uint32_t(now - g_lastManualMs);
        g_lastManualMs = now;
        count->QuadPart = LONGLONG(g_manualBaseMs * 1000);
        return TRUE;
    }
    using namespace std::chrono;
    // Measured in microseconds since the steady clock's epoch, so the value is monotonic but has
    // no calendar meaning.
    count->QuadPart = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Modules and dynamic libraries
// ---------------------------------------------------------------------------
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    std::string path;
    const uintptr_t key = reinterpret_cast<uintptr_t>(module);
    // A null handle or the program's own key both resolve to the running executable. readlink does
    // not add a NUL, so n sets the length. On failure the path stays empty.
    if (!module || key == kProgramModule) {
        std::vector<char> buffer(4096);
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        if (n > 0) path.assign(buffer.data(), size_t(n));
    } else {
        std::lock_guard<std::mutex> lock(g_moduleLock);
        auto it = g_modules.find(key);
        if (it == g_modules.end()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = it->second.path;
    }
    // Converted to Windows form before the length checks, so those checks measure the string the
    // caller will actually receive.
    path = platform::ToWindowsPath(path);
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // On truncation, size - 1 characters are copied, a NUL is added, and size is returned with
    // ERROR_INSUFFICIENT_BUFFER set. For example, a 10-character path with size 8 yields 7
    // characters plus NUL and a return value of 8.
    if (path.size() >= size) {
        std::memcpy(fileName, path.c_str(), size - 1);
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    // On success the returned length excludes the NUL.
    return DWORD(path.size());
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // A null name returns the program's own key. The program is never found by name, because it
    // has no entry in g_modules.
    if (!moduleName) return reinterpret_cast<HMODULE>(kProgramModule);
    // A bare name matches a module's file name; a name with a folder the whole name.
    auto lower = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : s) if (c == '/') c = '\\';
        return s;
    };
    // When there is no backslash, rfind returns npos and npos + 1 wraps to 0, so the whole string
    // is kept.
    auto base = [](const std::string& s) { return s.substr(s.rfind('\\') + 1); };
    const std::string name = lower(moduleName);
    const bool bare = name.find('\\') == std::string::npos;
    std::lock_guard<std::mutex> lock(g_moduleLock);
    for (auto& entry : g_modules) {
        const std::string& given = entry.second.name;
        // Map order means the lowest key, which is the earliest loaded, wins when names repeat.
        // The reference count is left unchanged.
        if (given == name || (bare && base(given) == name)) return reinterpret_cast<HMODULE>(entry.first);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string path = LibraryPathFor(fileName);
    // Only a file is loaded: the loader would wait on a named pipe in its
    // place for something to write into it.
    struct stat st;
    // A path that does not exist is not rejected here; dlopen decides that case, and exists
    // chooses which error code is reported.
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        SetLastError(exists ? ERROR_BAD_FORMAT : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string name = fileName;
    // Produces the same lower-case, backslash form that GetModuleHandleA compares against.
    for (char& c : name) c = c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> lock(g_moduleLock);
    // dlopen returns the same handle for a library that is already loaded, so a repeat load under
    // any name shares one entry. That entry keeps its first name and path and just gains a
    // reference.
    for (auto& entry : g_modules) {
        if (entry.second.dl == dl) {
            ++entry.second.refs;
            return reinterpret_cast<HMODULE>(entry.first);
        }
    }
    const uintptr_t key = g_nextModule;
    // The handle only needs to be unique; the spacing keeps keys well apart from kProgramModule.
    g_nextModule += 0x10000;
    Module m;
    m.dl = dl;
    m.path = path;
    m.name = name;
    m.refs = 1;
    g_modules[key] = m;
    return reinterpret_cast<HMODULE>(key);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    // IS_INTRESOURCE catches values small enough to be ordinals, which have no meaning for dlsym.
    if (!procName || IS_INTRESOURCE(procName)) {
        SetLastError(ERROR_PROC_NOT_FOUND);  // exports by ordinal do not exist here
        return nullptr;
    }
    void* dl = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_moduleLock);
        // The program's own key has no entry in g_modules, so it fails here with
        // ERROR_MOD_NOT_FOUND.
        auto it = g_modules.find(reinterpret_cast<uintptr_t>(module));
        if (it == g_modules.end()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        dl = it->second.dl;
    }
    void* symbol = dlsym(dl, procName);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    FARPROC proc;
    static_assert(sizeof(proc) == sizeof(symbol), "function and data pointers differ");
    // C++ does not define a direct cast from a data pointer to a function pointer. The pointer is
    // therefore copied byte for byte, and the static_assert above guarantees the sizes match.
    std::memcpy(&proc, &symbol, sizeof(proc));
    return proc;
}

BOOL FreeLibrary(HMODULE module) {
    void* dl = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_moduleLock);
        auto it = g_modules.find(reinterpret_cast<uintptr_t>(module));
        if (it == g_modules.end()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        // The entry disappears at zero, so any later use of the same HMODULE fails with
        // ERROR_MOD_NOT_FOUND.
        if (--it->second.refs == 0) {
            dl = it->second.dl;
            g_modules.erase(it);
        }
    }
    // dlclose runs after the lock is released.
    if (dl) dlclose(dl);
    return TRUE;
}

// ---------------------------------------------------------------------------
// System information
// ---------------------------------------------------------------------------
BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    // The size field must exactly match one of the two structure sizes; anything else is refused.
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    struct utsname u;
    if (uname(&u) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    unsigned major = 0, minor = 0, patch = 0;
    // Parses the kernel release. For example, "5.4.0-generic" gives major 5, minor 4 and build 0.
    // Any part that fails to parse stays 0.
    std::sscanf(u.release, "%u.%u.%u", &major, &minor, &patch);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = patch;
    info->dwPlatformId = VER_PLATFORM_LINUX;
    const std::string text = std::string(u.sysname) + " " + u.release;
    // Truncated so that the text plus its NUL fits szCSDVersion.
    const size_t n = std::min(text.size(), sizeof(info->szCSDVersion) - 1);
    std::memcpy(info->szCSDVersion, text.data(), n);
    info->szCSDVersion[n] = 0;
    // The extended fields are written only when the caller's size says the structure is the EX
    // form.
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
    return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
    if (!status) return;
    struct sysinfo si;
    // Zeroed first, so a failing sysinfo still leaves a valid structure with dwLength set and
    // every other value at 0.
    std::memset(status, 0, sizeof(*status));
    status->dwLength = sizeof(*status);
    if (sysinfo(&si) != 0) return;
    // mem_unit scales every sysinfo byte count; a value of 0 is treated as 1.
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    uint64_t total = uint64_t(si.totalram) * unit;
    // free plus buffers is only a fallback for when /proc/meminfo lacks MemAvailable.
    uint64_t avail = uint64_t(si.freeram + si.bufferram) * unit;
    // MemAvailable counts reclaimable cache too, as Windows does.
    const std::string meminfo = ReadFileText("/proc/meminfo");
    const size_t at = meminfo.find("MemAvailable:");
    // 13 is the length of "MemAvailable:". strtoull skips the spaces that follow, and the value is
    // given in kB, hence the multiplication by 1024.
    if (at != std::string::npos) avail = std::strtoull(meminfo.c_str() + at + 13, nullptr, 10) * 1024;
    status->dwTotalPhys = SIZE_T(total);
    status->dwAvailPhys = SIZE_T(avail);
    // The page-file figures are RAM plus swap.
    status->dwTotalPageFile = SIZE_T(total + uint64_t(si.totalswap) * unit);
    status->dwAvailPageFile = SIZE_T(avail + uint64_t(si.freeswap) * unit);
    // The load is a percentage of RAM in use. For example, total 8000 and avail 2000 give 75. The
    // min keeps a reading where avail exceeds total from underflowing.
    status->dwMemoryLoad = total ? DWORD((total - std::min(avail, total)) * 100 / total) : 0;
    struct rlimit rl;
    // When RLIMIT_AS is unlimited, the virtual size defaults to 2^47 bytes, and the available
    // figure is reported as equal to the total.
    uint64_t virt = uint64_t(1) << 47;
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) virt = rl.rlim_cur;
    status->dwTotalVirtual = SIZE_T(virt);
    status->dwAvailVirtual = SIZE_T(virt);
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[256] = {};
    // The last byte of host is never written by gethostname, so the string always ends in NUL.
    if (gethostname(host, sizeof(host) - 1) != 0) std::strcpy(host, "localhost");
    std::string name = host;
    const size_t dot = name.find('.');
    // Only the part before the first dot is kept; for example, "box.lan" becomes "box".
    if (dot != std::string::npos) name.resize(dot);
    // *size must exceed the name length to leave room for the NUL. For example, with the name
    // "box", *size 3 fails and sets *size to 4, while *size 4 succeeds and sets *size to 3.
    if (!buffer || *size <= name.size()) {
        *size = DWORD(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = DWORD(name.size());
    return TRUE;
}

namespace {
struct NamePair {
    const char* code;
    const char* name;
};
// Codes are compared exactly and case-sensitively: lower case here, upper case in kCountries.
const NamePair kLanguages[] = {
    {"en", "English"},   {"de", "German"},     {"fr", "French"},    {"es", "Spanish"},
    {"it", "Italian"},   {"nl", "Dutch"},      {"pt", "Portuguese"}, {"ru", "Russian"},
    {"pl", "Polish"},    {"sv", "Swedish"},    {"da", "Danish"},    {"nb", "Norwegian"},
    {"no", "Norwegian"}, {"fi", "Finnish"},    {"cs", "Czech"},     {"hu", "Hungarian"},
    {"tr", "Turkish"},   {"el", "Greek"},      {"ja", "Japanese"},  {"zh", "Chinese"},
    {"ko", "Korean"},    {"uk", "Ukrainian"},  {"ro", "Romanian"},  {"sk", "Slovak"},
    {"bg", "Bulgarian"}, {"hr", "Croatian"},   {"ca", "Catalan"},   {"he", "Hebrew"},
    {"ar", "Arabic"},    {"lt", "Lithuanian"}, {"lv", "Latvian"},   {"et", "Estonian"},
};
const NamePair kCountries[] = {
    {"US", "United States"}, {"GB", "United Kingdom"}, {"DE", "Germany"},    {"AT", "Austria"},
    {"CH", "Switzerland"},   {"FR", "France"},         {"BE", "Belgium"},    {"CA", "Canada"},
    {"ES", "Spain"},         {"MX", "Mexico"},         {"IT", "Italy"},      {"NL", "Netherlands"},
    {"PT", "Portugal"},      {"BR", "Brazil"},         {"RU", "Russia"},     {"PL", "Poland"},
    {"SE", "Sweden"},        {"DK", "Denmark"},        {"NO", "Norway"},     {"FI", "Finland"},
    {"CZ", "Czech Republic"}, {"HU", "Hungary"},       {"TR", "Turkey"},     {"GR", "Greece"},
    {"JP", "Japan"},         {"CN", "China"},          {"TW", "Taiwan"},     {"KR", "Korea"},
    {"AU", "Australia"},     {"NZ", "New Zealand"},    {"IE", "Ireland"},    {"IN", "India"},
    {"UA", "Ukraine"},       {"ZA", "South Africa"},
};
// A linear scan that returns null when the code is absent, so callers fall back to the raw code.
const char* Lookup(const NamePair* table, size_t n, const std::string& code) {
    for (size_t i = 0; i < n; ++i) {
        if (code == table[i].code) return table[i].name;
    }
    return nullptr;
}

// Language and country codes of the process's locale ("de", "DE").
void LocaleCodes(std::string* language, std::string* country) {
    const char* value = nullptr;
    // Takes the first non-empty variable, in this order of precedence.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            value = v;
            break;
        }
    }
    std::string locale = value ? value : "C";
    // The codeset and modifier are cut off. For example, "de_AT.UTF-8@euro" becomes "de_AT", which
    // splits into language "de" and country "AT".
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX" || locale.size() < 2) {
        *language = "en";
        country->clear();
        return;
    }
    const size_t sep = locale.find('_');
    *language = locale.substr(0, sep);
    *country = sep == std::string::npos ? std::string() : locale.substr(sep + 1);
}
}  // namespace

// The LCID argument is ignored; every answer describes the process locale taken from the
// environment.
int GetLocaleInfoA(LCID /*locale*/, LCTYPE type, LPSTR data, int size) {
    std::string language, country;
    LocaleCodes(&language, &country);
    const char* langName = Lookup(kLanguages, sizeof(kLanguages) / sizeof(kLanguages[0]), language);
    const char* countryName = Lookup(kCountries, sizeof(kCountries) / sizeof(kCountries[0]), country);
    std::string text;
    // LOCALE_NOUSEROVERRIDE is masked off so that flagged requests reach the same cases.
    switch (type & ~LOCALE_NOUSEROVERRIDE) {
        case LOCALE_SLANGUAGE:
            text = langName ? langName : language;
            // For example, "de_AT" gives "German (Austria)". An unknown code appears as the raw
            // code, and a locale with no country gets no parentheses.
            if (!country.empty()) text += std::string(" (") + (countryName ? countryName : country) + ")";
            break;
        case LOCALE_SENGLANGUAGE:
            text = langName ? langName : language;
            break;
        case LOCALE_SENGCOUNTRY:
            text = countryName ? countryName : country;
            break;
        case LOCALE_SISO639LANGNAME:
            text = language;
            break;
        case LOCALE_SISO3166CTRYNAME:
            text = country;
            break;
        case LOCALE_IDEFAULTANSICODEPAGE:
            text = "1252";
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
    // A size of 0 asks for the length needed, counting the NUL. The success path below returns the
    // same count.
    if (size == 0) return int(text.size() + 1);
    if (!data || size < int(text.size() + 1)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, text.c_str(), text.size() + 1);
    return int(text.size() + 1);
}

// Always fails with ERROR_NOT_SUPPORTED, and the structure is left untouched.
BOOL GetSystemPowerStatus(LPSYSTEM_POWER_STATUS /*status*/) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

// ---------------------------------------------------------------------------
// Mutexes and waiting
// ---------------------------------------------------------------------------
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES /*security*/, BOOL initialOwner, LPCSTR name) {
    std::shared_ptr<MutexObject> m;
    bool existed = false;
    if (name && *name) {
        std::lock_guard<std::mutex> lock(g_namedLock);
        // operator[] creates an empty entry the first time a name is seen. lock() returns null
        // both then and after the previous object has expired.
        m = g_namedMutexes[name].lock();
        existed = m != nullptr;
        if (!m) {
            m = std::make_shared<MutexObject>();
            m->name = name;
            g_namedMutexes[name] = m;
        }
    } else {
        m = std::make_shared<MutexObject>();
    }
    // When the name already exists, initialOwner is ignored and ownership stays as it was. Each
    // call still returns a new handle to the shared object, with ERROR_ALREADY_EXISTS set.
    if (initialOwner && !existed) {
        std::lock_guard<std::mutex> lock(m->lock);
        m->owner = std::this_thread::get_id();
        m->count = 1;
    }
    HANDLE h = AddKernelObject(m);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto m = std::static_pointer_cast<MutexObject>(GetKernelObject(mutex, KernelObject::Mutex));
    if (!m) return FALSE;
    std::unique_lock<std::mutex> lock(m->lock);
    // Only the owning thread may release, and only while it holds at least one count.
    if (m->count == 0 || m->owner != std::this_thread::get_id()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Ownership is recursive: each successful wait adds one, and the mutex is freed only when the
    // count returns to zero. Notifying after unlocking lets a woken waiter take the lock at once.
    if (--m->count == 0) {
        m->owner = std::thread::id();
        lock.unlock();
        m->released.notify_one();
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    if (auto m = std::static_pointer_cast<MutexObject>(GetKernelObject(handle, KernelObject::Mutex))) {
        std::unique_lock<std::mutex> lock(m->lock);
        const auto self = std::this_thread::get_id();
        // The mutex is free when nobody owns it or when the caller already owns it, so a thread
        // can acquire it again recursively.
        auto free = [&] { return m->count == 0 || m->owner == self; };
        if (milliseconds == INFINITE) {
            m->released.wait(lock, free);
        } else if (!m->released.wait_for(lock, std::chrono::milliseconds(milliseconds), free)) {
            return WAIT_TIMEOUT;
        }
        m->owner = self;
        ++m->count;
        return WAIT_OBJECT_0;
    }
    if (auto p = std::static_pointer_cast<ProcessObject>(GetKernelObject(handle, KernelObject::Process))) {
        const auto start = std::chrono::steady_clock::now();
        // Polls the child every millisecond. A negative result, such as a child that was already
        // reaped, also counts as ended, so later waits return at once.
        while (!p->ended) {
            int status = 0;
            const pid_t r = waitpid(p->pid, &status, WNOHANG);
            if (r == p->pid || r < 0) {
                p->ended = true;
                p->status = status;
                break;
            }
            if (milliseconds != INFINITE &&
                std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(milliseconds)) {
                return WAIT_TIMEOUT;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return WAIT_OBJECT_0;
    }
    // Only mutex and process handles can be waited on; any other handle yields WAIT_FAILED.
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

// ---------------------------------------------------------------------------
// Processes
// ---------------------------------------------------------------------------
namespace {
// The Windows rules for splitting a command line: blanks separate arguments,
// double quotes group, 2n backslashes before a quote give n and the quote
// counts, 2n+1 give n and a literal quote, other backslashes are literal.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    // For example, "a b" followed by c\\\"d gives the two arguments «a b» and «c\"d». A pair of
    // quotes with nothing between them yields an empty argument.
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    // Two backslashes before a quote become one, and the quote then toggles
                    // quoting on the next pass. Three become one backslash plus a literal quote.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (line[i] == '"') {
                quoted = !quoted;
                ++i;
            } else {
                arg += line[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

// The executable a Windows program name stands for, or empty.
std::string FindExecutable(const std::string& name) {
    // Only a regular file that this process may execute counts as a match.
    std::string path = platform::ResolvePath(name);
    struct stat st;
    auto runnable = [&](const std::string& p) {
        return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
    };
    if (runnable(path)) return path;
    // For example, "tool.exe" is retried as "tool" when the name with the suffix is not runnable.
    if (path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".exe") == 0) {
        const std::string bare = platform::ResolvePath(name.substr(0, name.size() - 4));
        if (runnable(bare)) return bare;
    }
    return std::string();
}
}  // namespace

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES /*processAttributes*/,
                    LPSECURITY_ATTRIBUTES /*threadAttributes*/, BOOL /*inheritHandles*/, DWORD /*creationFlags*/,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA /*startupInfo*/,
                    LPPROCESS_INFORMATION processInformation) {
    // Collects finished children left over from closed handles before spawning another one.
    ReapFinished();
    std::vector<std::string> args = SplitCommandLine(commandLine ? commandLine : "");
    std::string program;
    if (applicationName && *applicationName) {
        program = FindExecutable(applicationName);
        // When no command line is given, argv[0] is the application name.
        if (args.empty()) args.push_back(applicationName);
    } else if (!args.empty()) {
        program = FindExecutable(args[0]);
        // An unquoted name with blanks: Windows tries ever longer prefixes.
        const std::string line = commandLine;
        // For example, an unquoted line «C:\My Tools\run.exe -x» first fails on «C:\My», then
        // finds «C:\My Tools\run.exe». The rest of the line is split again as arguments after it.
        if (program.empty() && !line.empty() && line[0] != '"') {
            size_t blank = line.find(' ');
            while (program.empty() && blank != std::string::npos) {
                size_t next = line.find(' ', blank + 1);
                const std::string candidate = line.substr(0, next);
                program = FindExecutable(candidate);
                if (!program.empty()) {
                    args = SplitCommandLine(next == std::string::npos ? "" : line.substr(next + 1));
                    args.insert(args.begin(), candidate);
                }
                blank = next;
            }
        }
    }
    if (program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::vector<char*> argv;
    // argv points into args, so args must outlive posix_spawn.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string folder;
    if (currentDirectory && *currentDirectory) {
        folder = platform::ResolvePath(currentDirectory);
        // posix_spawn_file_actions_addchdir_np is a glibc extension; the child changes directory
        // before exec.
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    // The environment block of Windows (NUL-separated, doubly terminated).
    std::vector<std::string> envStrings;
    std::vector<char*> envp;
    if (environment) {
        // A block such as "A=1\0B=2\0\0" yields two strings; the empty string ends the loop.
        for (const char* p = static_cast<const char*>(environment); *p; p += std::strlen(p) + 1) {
            envStrings.push_back(p);
        }
        for (std::string& e : envStrings) envp.push_back(&e[0]);
        envp.push_back(nullptr);
    }
    pid_t pid = 0;
    const int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                                environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself rather than setting errno.
    if (err != 0) {
        SetLastError(ErrorFromErrno(err));
        return FALSE;
    }
    auto process = std::make_shared<ProcessObject>();
    process->pid = pid;
    HANDLE hProcess = AddKernelObject(process);
    // Without processInformation the handle is closed at once. The destructor then queues the pid
    // for reaping if the child is still running.
    if (processInformation) {
        processInformation->hProcess = hProcess;
        processInformation->hThread = AddKernelObject(std::make_shared<ThreadObject>());
        processInformation->dwProcessId = DWORD(pid);
        // There is no separate thread id, so the pid is reported for both.
        processInformation->dwThreadId = DWORD(pid);
    } else {
        CloseKernelObject(hProcess);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Memory blocks
// ---------------------------------------------------------------------------
HGLOBAL GlobalAlloc(UINT /*flags*/, SIZE_T bytes) {
    // Flags are ignored: every block is movable in name only and always filled with zeros.
    auto block = std::make_shared<MemoryObject>();
    try {
        // A request for 0 bytes still gets a 1-byte block, so GlobalLock returns a non-null
        // pointer.
        block->bytes.assign(bytes ? bytes : 1, 0);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(AddKernelObject(block));
}

LPVOID GlobalLock(HGLOBAL memory) {
    auto block = std::static_pointer_cast<MemoryObject>(
        GetKernelObject(reinterpret_cast<HANDLE>(memory), KernelObject::Memory));
    if (!block) return nullptr;
    // The count is changed without any lock and has no effect on the bytes.
    ++block->locks;
    return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory) {
    auto block = std::static_pointer_cast<MemoryObject>(
        GetKernelObject(reinterpret_cast<HANDLE>(memory), KernelObject::Memory));
    if (!block) return FALSE;
    if (block->locks > 0) --block->locks;
    SetLastError(NO_ERROR);
    // Returns TRUE while locks remain. NO_ERROR is set so that FALSE from the final unlock can be
    // told apart by its error code.
    return block->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL memory) {
    auto block = std::static_pointer_cast<MemoryObject>(
        GetKernelObject(reinterpret_cast<HANDLE>(memory), KernelObject::Memory));
    // An invalid handle reports a size of 0.
    return block ? block->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    if (!memory) return nullptr;
    // A handle that is not a memory block is returned unchanged, which is how failure is
    // signalled. The lock count is not checked before closing.
    if (!GetKernelObject(reinterpret_cast<HANDLE>(memory), KernelObject::Memory)) return memory;
    CloseKernelObject(reinterpret_cast<HANDLE>(memory));
    return nullptr;
}
