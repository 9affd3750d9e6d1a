// Time, the registry, dynamic libraries, processes and links, message boxes,
// shell folders, mutexes and system information.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <thread>

#include "codepage.h"
#include "paths.h"
#include "platform_internal.h"
#include "safe_file.h"
#include "win32_fixture.h"
#include "win_internal.h"

namespace win32 {
// Declared here so the test below can call it: it turns a library name as the program would pass
// it to LoadLibraryA into the shared-object path that is tried.
std::string LibraryPathForName(const std::string& fileName);
}

namespace win32test {
namespace {

// Fixture that points XDG_CONFIG_HOME, XDG_DATA_HOME and HOME into the test's scratch folder, so
// the registry store, shell folders and user-dirs file all live there. SetUp saves the old values
// and TearDown puts them back.
class SystemTest : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
            const char* old = std::getenv(v);
            // An unset variable is saved as an empty string.
            saved_.emplace_back(v, old ? old : "");
        }
        setenv("XDG_CONFIG_HOME", (scratch_ + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (scratch_ + "/share").c_str(), 1);
        setenv("HOME", scratch_.c_str(), 1);
        // Called after the variables change, so nothing found under the previous folders stays
        // cached for this test.
        platform::headless::Reset();
    }
    void TearDown() override {
        for (auto& v : saved_) setenv(v.first.c_str(), v.second.c_str(), 1);
        Win32Test::TearDown();
    }
    // Pairs of variable name and the value it had before SetUp.
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(SystemTest, ManualClockWrapsAndSleepAdvancesIt) {
    // The manual clock starts 0x10 ms before the 32-bit millisecond count wraps.
    platform::SetManualClock(0xFFFFFFF0u);
    LARGE_INTEGER before, after, frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 = 0x1_0000_0010, which the 32-bit tick count keeps as 0x10.
    Sleep(0x20);
    EXPECT_EQ(timeGetTime(), 0x10u);
    EXPECT_EQ(GetTickCount(), 0x10u);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    // The performance counter is 64 bits, so over the same wrap it rises by exactly 32 ms worth of
    // ticks.
    EXPECT_EQ(after.QuadPart - before.QuadPart, 0x20 * frequency.QuadPart / 1000) << "the counter does not wrap";
    // From here on each read of the clock moves it 5 ms, so two reads in a row differ by 5.
    platform::SetManualClockAutoStep(5);
    const DWORD a = timeGetTime();
    EXPECT_EQ(timeGetTime() - a, 5u);
    EXPECT_EQ(timeBeginPeriod(1), UINT(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(1), UINT(TIMERR_NOERROR));
    // A period of 0 is refused, while 1 is accepted and released in the pair above.
    EXPECT_EQ(timeBeginPeriod(0), UINT(TIMERR_NOCANDO));
}

TEST_F(SystemTest, SleepUntilATimeMovesTheClockThereAndNeverBack) {
    platform::SetManualClock(0xFFFFFFF0u);
    // The clock is at 0xFFFFFFF0, and 0x10 is 0x20 ahead of it once the wrap is counted, so the
    // sleep moves forward to it.
    timeSleepUntil(0x10u);  // across the wrap
    EXPECT_EQ(timeGetTime(), 0x10u);
    // 0x08 is 8 ms behind 0x10 in the same modular sense, so the call returns without moving the
    // clock back.
    timeSleepUntil(0x08u);  // already passed
    EXPECT_EQ(timeGetTime(), 0x10u);

    // On the real clock the sleep ends once the count has turned, and a time
    // in the past returns at once.
    platform::SetHeadless(false);
    const DWORD start = timeGetTime();
    timeSleepUntil(start + 3);
    const DWORD woke = timeGetTime();
    timeSleepUntil(start);
    const DWORD after = timeGetTime();
    platform::SetHeadless(true);
    EXPECT_GE(woke - start, 3u);
    // A target in the past must return almost at once; 1000 ms is a loose bound for a loaded
    // machine.
    EXPECT_LT(after - woke, 1000u);
}

TEST_F(SystemTest, RegistryValuesSurviveInTheUserStore) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // The key does not exist in the fresh store yet, so the disposition says it was created.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    const char text[] = "C:\\GAMES\\VEIL~1\\SAVER.SCR";
    // sizeof(text) includes the terminating NUL, and the size read back later must match it.
    ASSERT_EQ(RegSetValueExA(key, "SCRNSAVE.EXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)),
              ERROR_SUCCESS);
    // The length 22 is given because the text holds a tab, a newline, a literal "%41" and a \x01
    // byte, and all of these must survive the store's file format unchanged.
    const std::string tricky = std::string("tab\there\nnewline %41 \x01", 22);
    // A tab in the value's name must round-trip just as it does in the data.
    ASSERT_EQ(RegSetValueExA(key, "odd\tname", 0, REG_BINARY, reinterpret_cast<const BYTE*>(tricky.data()),
                             DWORD(tricky.size())),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A second close of the same handle fails, because the handle was freed by the first close.
    EXPECT_NE(RegCloseKey(key), ERROR_SUCCESS);

    platform::headless::Reset();  // forget the cache: the store is read back from its file
    // Key paths are matched without regard to case, so this opens the key created above.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "control panel\\DESKTOP", 0, nullptr, 0, KEY_READ | KEY_WRITE,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    BYTE buffer[255] = {};
    DWORD size = sizeof(buffer), type = 0;
    // Value names ignore case too, so "scrnsave.exe" finds "SCRNSAVE.EXE".
    ASSERT_EQ(RegQueryValueExA(key, "scrnsave.exe", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, DWORD(sizeof(text)));
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), text);
    size = sizeof(buffer);
    ASSERT_EQ(RegQueryValueExA(key, "ODD\tNAME", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), tricky);
    // A missing value is reported as ERROR_FILE_NOT_FOUND, not as an empty value.
    EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, nullptr, buffer, &size), LSTATUS(ERROR_FILE_NOT_FOUND));

    // A value too long for the buffer: the size needed, the buffer untouched.
    const std::string longText(300, 'x');
    // 301 bytes: the 300 characters plus their NUL.
    RegSetValueExA(key, "Long", 0, REG_SZ, reinterpret_cast<const BYTE*>(longText.c_str()), 301);
    std::memset(buffer, 0, sizeof(buffer));
    size = sizeof(buffer);
    EXPECT_EQ(RegQueryValueExA(key, "Long", nullptr, nullptr, buffer, &size), LSTATUS(ERROR_MORE_DATA));
    EXPECT_EQ(size, 301u);
    // The buffer was zeroed just before, so a zero first byte shows that nothing was copied into
    // it.
    EXPECT_EQ(buffer[0], 0);
    RegCloseKey(key);

    // Opening a key that was never created fails; only RegCreateKeyExA makes keys.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &key), LSTATUS(ERROR_FILE_NOT_FOUND));
    // A store file that is not ours, or damaged, is read as far as it makes sense.
    std::ofstream(scratch_ + "/config/veilmark/registry.txt", std::ios::trunc)
        << "veilmark registry 1\nV\tHKEY_CURRENT_USER\\A\tx\t1\t41420\nV\tbroken\nK\n\xff\xfe\n";
    platform::headless::Reset();
    // The damaged file still yields key "A" from its one well-formed line; the malformed "V" and
    // "K" lines and the stray bytes are skipped.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "a", 0, KEY_READ, &key), ERROR_SUCCESS);
    size = sizeof(buffer);
    EXPECT_EQ(RegQueryValueExA(key, "X", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
    // The data field has five hex digits: two full pairs make 2 bytes, and the fifth digit has no
    // partner.
    EXPECT_EQ(size, 2u) << "an odd hex digit at the end is dropped";
    RegCloseKey(key);
}

// The registry file is replaced whole: a failed write keeps the old store,
// and another writer's temporary file is no obstacle.
TEST_F(SystemTest, RegistryFileWritesAreCrashSafe) {
    // The path where the user store is saved, under XDG_CONFIG_HOME as set by the fixture.
    const std::string store = scratch_ + "/config/veilmark/registry.txt";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Veil", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "a", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_SUCCESS);
    std::ifstream before(store, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    ASSERT_NE(saved.find("Veil"), std::string::npos);

    // Makes the next replacement of the store file fail with ENOSPC, so the write is reported as
    // failed.
    platform::SetReplaceFailureForTesting(ENOSPC);
    EXPECT_NE(RegSetValueExA(key, "b", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 2), ERROR_SUCCESS);
    platform::SetReplaceFailureForTesting(0);
    std::ifstream after(store, std::ios::binary);
    // After the failed write the file on disk is byte for byte what it was before.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), saved);

    // A directory sits where the temporary file would go, and the write still succeeds.
    ASSERT_EQ(mkdir((store + ".tmp~").c_str(), 0700), 0);
    EXPECT_EQ(RegSetValueExA(key, "c", 0, REG_SZ, reinterpret_cast<const BYTE*>("3"), 2), ERROR_SUCCESS);
    RegCloseKey(key);

    // A named pipe in the store's place reads as an empty store, at once (an
    // alarm ends a read that waited).
    ASSERT_EQ(unlink(store.c_str()), 0);
    // A FIFO opened for reading would block until a writer came; the store must not wait on it.
    ASSERT_EQ(mkfifo(store.c_str(), 0600), 0);
    // Drops the cached store so that the next open has to read the FIFO.
    platform::headless::Reset();
    // The child process runs the read. If the read blocked, the alarm would kill the child by a
    // signal rather than exit 0, and the check would fail. Exit 0 means the key was not found, so
    // the store read as empty.
    EXPECT_EXIT(
        {
            alarm(20);
            HKEY read = nullptr;
            std::exit(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Veil", 0, KEY_READ, &read) != ERROR_SUCCESS ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SystemTest, LocalMachineDescribesTheProcessorAndRefusesWrites) {
    HKEY key = nullptr;
    // The local-machine branch is served read-only and describes the processor running the test.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0, KEY_READ,
                            &key),
              ERROR_SUCCESS);
    char text[256] = {};
    DWORD size = sizeof(text);
    EXPECT_EQ(RegQueryValueExA(key, "Identifier", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_GT(std::strlen(text), 0u);
    DWORD mhz = 0, type = 0;
    size = sizeof(mhz);
    // "~MHz" is returned as a REG_DWORD, so its 4-byte buffer receives a number rather than text.
    EXPECT_EQ(RegQueryValueExA(key, "~MHz", nullptr, &type, reinterpret_cast<BYTE*>(&mhz), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    // Writing into the local-machine branch is refused even on a key opened successfully.
    EXPECT_EQ(RegSetValueExA(key, "Identifier", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
              LSTATUS(ERROR_ACCESS_DENIED));
    RegCloseKey(key);
    DWORD disposition;
    // Creating new keys there is refused too.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Veilmark", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              &disposition),
              LSTATUS(ERROR_ACCESS_DENIED));
}

TEST_F(SystemTest, LoadLibraryMapsDllNamesToSharedObjects) {
    const std::string folder = platform::ProgramFolder();
    // A bare name is looked up in the program's folder, with "lib" put before the stem and ".dll"
    // replaced by ".so".
    EXPECT_EQ(win32::LibraryPathForName("bass.dll"), folder + "libbass.so");
    // A name with no extension gets ".so" added.
    EXPECT_EQ(win32::LibraryPathForName("soundlib"), folder + "libsoundlib.so");
    // A drive letter is dropped, backslashes become slashes, and the stem keeps its case:
    // "Foo.DLL" becomes libFoo.so.
    EXPECT_EQ(win32::LibraryPathForName("C:\\Plugins\\Foo.DLL"), "/Plugins/libFoo.so");
    // A path that already names a shared object is used as it is.
    EXPECT_EQ(win32::LibraryPathForName("/opt/x/libz.so.1"), "/opt/x/libz.so.1");

    EXPECT_EQ(LoadLibraryA("no-such-library.dll"), nullptr);
    // A library that cannot be found sets ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    // A file that is there but is no library.
    std::ofstream(scratch_ + "/libjunk.so") << "not an ELF file";
    EXPECT_EQ(LoadLibraryA(platform::ToWindowsPath(scratch_ + "/junk.dll").c_str()), nullptr);
    // A file that exists but cannot be loaded as a library gives ERROR_BAD_FORMAT instead, so the
    // two failures can be told apart.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_FORMAT));

    // A real library under a Windows name: the maths library, reached through a link.
    Dl_info info{};
    void* cosine = dlsym(RTLD_DEFAULT, "cos");
    ASSERT_NE(cosine, nullptr);
    // dladdr reports the file of the loaded library that holds cos, so the link below points at a
    // real shared object.
    ASSERT_NE(dladdr(cosine, &info), 0);
    ASSERT_EQ(symlink(info.dli_fname, (scratch_ + "/libvmmath.so").c_str()), 0);
    // "VMMATH.dll" maps to a file name in upper case; it still finds the lower-case link
    // libvmmath.so, so the lookup ignores case.
    const HMODULE module = LoadLibraryA(platform::ToWindowsPath(scratch_ + "/VMMATH.dll").c_str());
    ASSERT_NE(module, nullptr);
    auto cosProc = reinterpret_cast<double (*)(double)>(GetProcAddress(module, "cos"));
    ASSERT_NE(cosProc, nullptr);
    EXPECT_DOUBLE_EQ(cosProc(0.0), 1.0);
    EXPECT_EQ(GetProcAddress(module, "no_such_function"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    // A lookup by ordinal yields nothing: exports are found only by name.
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(3)), nullptr);
    // GetModuleHandleA finds the loaded module by its Windows name, again ignoring case.
    EXPECT_EQ(GetModuleHandleA("vmmath.DLL"), module);
    char name[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(module, name, sizeof(name)), 0u);
    // The module's file name is the path actually loaded, given back in Windows form.
    EXPECT_EQ(std::string(name), platform::ToWindowsPath(scratch_ + "/libvmmath.so"));
    EXPECT_TRUE(FreeLibrary(module));
    // The module was freed by the call above, so a second FreeLibrary fails.
    EXPECT_FALSE(FreeLibrary(module));

    // The power status function is looked up in a library Linux does not have.
    EXPECT_EQ(LoadLibraryA("kernel32.dll"), nullptr);
    SYSTEM_POWER_STATUS power;
    // GetSystemPowerStatus gives up with ERROR_NOT_SUPPORTED when that library does not load.
    EXPECT_FALSE(GetSystemPowerStatus(&power));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
}

TEST_F(SystemTest, ShellOpensOnlyWebLinksAsOneArgument) {
    struct Case {
        const char* verb;
        const char* file;
        // Values above 32 mean success in ShellExecute's convention; the other results are SE_ERR
        // codes.
        intptr_t result;  // 33: accepted
    };
    // Only http and https links open, with the scheme matched without regard to case. Other
    // schemes, plain paths, option-like text, a link with a blank or a line break inside it, a
    // link with no host, and an empty string are all refused. A null verb acts as "open", and any
    // other verb has no association.
    const Case cases[] = {
        {"open", "http://example.com/game?a=1&b=2", 33},
        {nullptr, "HTTPS://example.com/", 33},
        {"open", "https://example.com/caf\xe9", 33},
        {"open", "ftp://example.com/file", SE_ERR_ACCESSDENIED},
        {"open", "file:///etc/passwd", SE_ERR_ACCESSDENIED},
        {"open", "javascript:alert(1)", SE_ERR_ACCESSDENIED},
        {"open", "C:\\Games\\setup.exe", SE_ERR_ACCESSDENIED},
        {"open", "--help", SE_ERR_ACCESSDENIED},
        {"open", "http://a.com/ --new-window", SE_ERR_ACCESSDENIED},
        {"open", "http://a.com/\n--x", SE_ERR_ACCESSDENIED},
        {"open", " http://example.com/link\r\n", 33},  // the first line of a link file
        {"open", "http://", SE_ERR_ACCESSDENIED},
        {"open", "", SE_ERR_ACCESSDENIED},
        {"print", "http://example.com/", SE_ERR_NOASSOC},
    };
    for (const Case& c : cases) {
        // ShellExecute returns its result code in the HINSTANCE type, hence the cast.
        const intptr_t r = reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, c.verb, c.file, nullptr, nullptr, SW_SHOW));
        EXPECT_EQ(r, c.result) << c.file;
    }
    const auto& launches = platform::headless::Launches();
    // One launch for each accepted case, in order: the first two links, the café link, and the
    // trimmed link-file line.
    ASSERT_EQ(launches.size(), 4u);
    const std::vector<std::string> first = {"xdg-open", "http://example.com/game?a=1&b=2"};
    // Each launch passes xdg-open exactly one argument, with no shell, so "&" in the query is not
    // interpreted.
    EXPECT_EQ(launches[0].argv, first);
    // The Windows-1252 "\xe9" of the third link reaches xdg-open as UTF-8.
    EXPECT_EQ(launches[2].argv[1], u8"https://example.com/café");
    // Leading blanks and the trailing CR LF are trimmed before the link is checked.
    EXPECT_EQ(launches[3].argv[1], "http://example.com/link");
}

TEST_F(SystemTest, CreateProcessRunsProgramsWithoutAShell) {
    // "/bin/CP.exe" resolves to /bin/cp; quotes keep a name with blanks whole.
    std::ofstream(scratch_ + "/source file.txt") << "copied";
    // The target name holds a semicolon and a command. No shell reads the line, so they stay part
    // of one quoted file name.
    std::string line = "\\bin\\CP.exe \"" + scratch_ + "/source file.txt\" \"" + scratch_ + "/target; rm -rf x\"";
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // The process handle is waitable, and it signals when cp exits.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    // The copy exists under the literal name, which shows that the semicolon was never run as a
    // command.
    std::ifstream copied(scratch_ + "/target; rm -rf x");
    std::string text;
    std::getline(copied, text);
    EXPECT_EQ(text, "copied");

    std::string missing = platform::ToWindowsPath(scratch_ + "/saver.exe");
    // A program that is not there fails with ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(CreateProcessA(nullptr, &missing[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    std::ofstream(scratch_ + "/saver.exe") << "MZ";  // a Windows program: not runnable here
    // A file that exists but is a Windows program still cannot be started.
    EXPECT_FALSE(CreateProcessA(nullptr, &missing[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
}

TEST_F(SystemTest, HeadlessMessageBoxesAreRecordedAndAnsweredWithTheDefault) {
    // With no desktop, each box is recorded and answered with its default button without waiting.
    EXPECT_EQ(MessageBoxA(nullptr, "Sound Card not detected.", "Warning", MB_OK | MB_ICONEXCLAMATION), IDOK);
    // MB_DEFBUTTON2 on a Yes/No box picks No.
    EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Q", MB_YESNO | MB_DEFBUTTON2), IDNO);
    // A Retry/Cancel box has no third button, so MB_DEFBUTTON3 is answered with the first button,
    // Retry.
    EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Q", MB_RETRYCANCEL | MB_DEFBUTTON3), IDRETRY);
    const auto& boxes = platform::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Sound Card not detected.");
    EXPECT_EQ(boxes[0].caption, "Warning");
    EXPECT_EQ(boxes[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    // The recorded answer matches what MessageBoxA returned.
    EXPECT_EQ(boxes[1].answer, IDNO);
}

// A desktop box does not wrap its text: lines are broken at blanks to fit the
// display (16 pixels a character, less a margin), a word longer than a line
// is cut, and line breaks stay.
TEST(WrapText, BreaksAtBlanksToFitTheColumns) {
    // Each case gives a text, a column count, and the expected wrapped result.
    const struct {
        const char* text;
        size_t columns;
        const char* wrapped;
    } cases[] = {
        {"The game is already running.", 40, "The game is already running."},
        {"The game is already running.", 12, "The game is\nalready\nrunning."},
        {"The game is already running.", 11, "The game is\nalready\nrunning."},
        {"one two\nthree four five", 10, "one two\nthree four\nfive"},
        {"data/Resource/main.res is missing", 8, "data/Res\nource/ma\nin.res\nis\nmissing"},
        {"", 10, ""},
    };
    // With 12 columns "The game is" (11 characters) fits, but adding " already" would not, so the
    // line breaks at that blank. An existing "\n" starts a new line as well, and a word longer
    // than the line is cut at the column limit.
    for (const auto& c : cases) EXPECT_EQ(c.wrapped, win32::WrapText(c.text, c.columns)) << c.text;

    // The columns for a display's width; an unknown width wraps nothing.
    const struct {
        // A display width in pixels, or 0 when it is not known.
        int displayWidth;
        size_t columns;
    } widths[] = {{800, 46}, {1024, 60}, {1920, 116}, {300, 20}, {0, 0}};
    for (const auto& w : widths) EXPECT_EQ(w.columns, win32::MessageBoxColumns(w.displayWidth)) << w.displayWidth;
}

TEST_F(SystemTest, ShellFoldersFollowTheXdgFolders) {
    char path[MAX_PATH];
    // The data folder does not exist yet, and without CSIDL_FLAG_CREATE this is reported as not
    // found.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // With the create flag, the folder under XDG_DATA_HOME is made and returned in Windows form.
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), platform::ToWindowsPath(scratch_ + "/share"));
    struct stat st;
    EXPECT_EQ(stat((scratch_ + "/share").c_str(), &st), 0);
    // The machine-wide folder has no counterpart here and fails even when creation is asked for.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), E_FAIL);

    mkdir((scratch_ + "/config").c_str(), 0777);
    // user-dirs.dirs is read from XDG_CONFIG_HOME, comment lines are skipped, and $HOME is
    // expanded to the fixture's HOME.
    std::ofstream(scratch_ + "/config/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, TRUE));
    EXPECT_EQ(std::string(path), platform::ToWindowsPath(scratch_ + "/Dokumente"));

    // A named pipe in the place of that file reads as no file, at once (an
    // alarm ends a read that waited).
    ASSERT_EQ(unlink((scratch_ + "/config/user-dirs.dirs").c_str()), 0);
    // A FIFO in place of user-dirs.dirs must not block the read.
    ASSERT_EQ(mkfifo((scratch_ + "/config/user-dirs.dirs").c_str(), 0600), 0);
    // In the child, the read is expected to treat the FIFO as a missing file and fall back to the
    // Documents folder under HOME. A blocked read would instead end with the alarm's signal.
    EXPECT_EXIT(
        {
            alarm(20);
            char documents[MAX_PATH];
            std::exit(SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, TRUE) &&
                              std::string(documents) == platform::ToWindowsPath(scratch_ + "/Documents")
                          ? 0
                          : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SystemTest, WallpaperGoesThroughTheDesktopsOwnSettingsTool) {
    const char* old = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string keep = old ? old : "";
    std::ofstream(scratch_ + "/my wall;1.bmp") << "BM";
    // The name is given in another case than the file on disk; it must still be found.
    std::string file = platform::ToWindowsPath(scratch_ + "/MY WALL;1.bmp");  // found ignoring case
    // The GNOME-family settings take a file URI, in which the blank and the semicolon are
    // percent-encoded.
    const std::string uri = "file://" + scratch_ + "/my%20wall%3B1.bmp";
    // MATE and Xfce are given the plain path instead.
    const std::string real = scratch_ + "/my wall;1.bmp";
    typedef std::vector<std::string> Argv;
    const struct {
        const char* desktop;
        BOOL result;
        DWORD error;
        std::vector<Argv> launches;
    } cases[] = {
        {"ubuntu:GNOME", TRUE, 0,
         {{"gsettings", "set", "org.gnome.desktop.background", "picture-uri", uri},
          {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", uri}}},
        {"X-Cinnamon", TRUE, 0, {{"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", uri}}},
        {"MATE", TRUE, 0, {{"gsettings", "set", "org.mate.background", "picture-filename", real}}},
        {"XFCE", TRUE, 0,
         {{"xfconf-query", "-c", "xfce4-desktop", "-l"},
          {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI-1/workspace0/last-image", "-s",
           real},
          {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace1/last-image", "-s",
           real}}},
        {"KDE", FALSE, DWORD(ERROR_NOT_SUPPORTED), {}},
        {"", FALSE, DWORD(ERROR_NOT_SUPPORTED), {}},
    };
    for (const auto& c : cases) {
        setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
        // Clears the launches recorded by the previous case, so each case sees only its own.
        platform::headless::Reset();
        // Xfce lists its properties: one picture per monitor and workspace.
        platform::headless::SetLaunchOutput(
            "xfconf-query", "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                            "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
                            "/backdrop/screen0/monitor0/workspace1/last-image\n");
        // Clears the error code, so a failure must set it itself.
        SetLastError(0);
        EXPECT_EQ(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, &file[0], SPIF_UPDATEINIFILE), c.result) << c.desktop;
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error) << c.desktop;
        }
        std::vector<Argv> launches;
        for (const auto& l : platform::headless::Launches()) launches.push_back(l.argv);
        EXPECT_EQ(launches, c.launches) << c.desktop;
    }
    // Xfce without a picture property, and a file that is not there.
    setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
    // The reset also dropped the canned listing, so Xfce finds no picture property and fails with
    // ERROR_GEN_FAILURE.
    platform::headless::Reset();
    EXPECT_FALSE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, &file[0], SPIF_UPDATEINIFILE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    platform::headless::Reset();
    std::string missing = platform::ToWindowsPath(scratch_ + "/none.bmp");
    // A missing picture is reported before any tool runs, as the empty launch list below shows.
    EXPECT_FALSE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, &missing[0], 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(platform::headless::Launches().empty());
    // Restores the desktop variable, or removes it when it was not set before.
    if (old) setenv("XDG_CURRENT_DESKTOP", keep.c_str(), 1);
    else unsetenv("XDG_CURRENT_DESKTOP");
}

TEST_F(SystemTest, MutexesBelongToAThreadAndCount) {
    // The creator owns the mutex from the start.
    HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    // The owner can wait on the mutex again, and each wait adds one to a count that needs one
    // release per acquisition.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "the owner takes it again";
    DWORD other = 0;
    BOOL released = TRUE;
    std::thread t([&] {
        // Another thread cannot take a mutex held elsewhere, and its release fails because it does
        // not own the mutex.
        other = WaitForSingleObject(m, 10);
        released = ReleaseMutex(m);
    });
    t.join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_FALSE(released);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    // Two releases match the creation and the repeated wait; a third finds the mutex no longer
    // owned.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    // Once the mutex is free, another thread can acquire it.
    std::thread([&] { other = WaitForSingleObject(m, 1000); ReleaseMutex(m); }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    HANDLE named = CreateMutexA(nullptr, FALSE, "veilmark");
    HANDLE again = CreateMutexA(nullptr, FALSE, "veilmark");
    // The second create of the same name returns a handle and reports ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(CloseHandle(named));
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_TRUE(CloseHandle(m));
    // A closed handle cannot be waited on.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
    volatile LONG count = 0;
    EXPECT_EQ(InterlockedIncrement(&count), 1);
    // InterlockedIncrement and InterlockedDecrement return the new value, while
    // InterlockedExchange returns the old one (1).
    EXPECT_EQ(InterlockedExchange(&count, 9), 1);
    EXPECT_EQ(InterlockedDecrement(&count), 8);
}

TEST_F(SystemTest, SystemDescriptionsAreLinuxsOwn) {
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
    // The platform id is the Linux value, and the service-pack string begins with "Linux ".
    EXPECT_EQ(ex.dwPlatformId, DWORD(VER_PLATFORM_LINUX));
    EXPECT_EQ(std::string(ex.szCSDVersion).rfind("Linux ", 0), 0u);
    OSVERSIONINFOA bad{};
    // A structure size that matches no known OSVERSIONINFO layout is rejected.
    bad.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExA(&bad));

    MEMORYSTATUS memory{};
    GlobalMemoryStatus(&memory);
    EXPECT_GT(memory.dwTotalPhys, 0u);
    EXPECT_LE(memory.dwAvailPhys, memory.dwTotalPhys);

    char name[256];
    DWORD size = sizeof(name);
    ASSERT_TRUE(GetComputerNameA(name, &size));
    // On success the size is the length of the name, without its NUL.
    EXPECT_EQ(size, std::strlen(name));
    DWORD tiny = 1;
    EXPECT_FALSE(GetComputerNameA(name, &tiny));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUFFER_OVERFLOW));
    // When the buffer is too small, the size needed, with room for the NUL, is written back.
    EXPECT_EQ(tiny, size + 1);

    const char* saved = std::getenv("LC_ALL");
    const std::string keep = saved ? saved : "";
    struct Case {
        const char* locale;
        const char* language;
    };
    for (const Case& c : {Case{"de_DE.UTF-8", "German (Germany)"}, Case{"C", "English"},
                          Case{"pt_BR", "Portuguese (Brazil)"}, Case{"xx_YY", "xx (YY)"}}) {
        // The locale is read from LC_ALL at each call, so changing it here changes the answer.
        setenv("LC_ALL", c.locale, 1);
        char text[64];
        // An unknown language and region fall back to their own codes, as in "xx (YY)".
        ASSERT_GT(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SLANGUAGE | LOCALE_NOUSEROVERRIDE, text, sizeof(text)), 0);
        EXPECT_STREQ(text, c.language);
    }
    // A null buffer of size 0 asks for the size needed: the 7 characters of "xx (YY)" plus the NUL
    // makes 8.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SLANGUAGE, nullptr, 0), int(std::strlen("xx (YY)") + 1));
    // Puts LC_ALL back, or removes it when it was not set before.
    if (saved) setenv("LC_ALL", keep.c_str(), 1);
    else unsetenv("LC_ALL");
}

// A cursor file with one 2 x 2 image of 32 bits per pixel, hot spot (1, 0).
std::string CursorFile(uint32_t topLeft) {
    std::string f;
    // Appends a value in little-endian byte order, using the given number of bytes.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) f += char((v >> (8 * i)) & 0xFF);
    };
    put(0, 2), put(2, 2), put(1, 2);                             // directory: a cursor, one image
    put(2, 1), put(2, 1), put(0, 1), put(0, 1), put(1, 2), put(0, 2);  // 2 x 2, hot spot
    put(40 + 16 + 8, 4), put(22, 4);                             // size and offset of the image
    // The height of 4 covers 2 rows of picture and 2 rows of mask.
    put(40, 4), put(2, 4), put(4, 4), put(1, 2), put(32, 2);     // the bitmap header: height doubled
    // The six zero fields complete the 40-byte header: 16 bytes above plus 24 here.
    for (int i = 0; i < 6; ++i) put(0, 4);
    put(0xFF00FF00u, 4), put(0xFF0000FFu, 4);                    // bottom row
    put(topLeft, 4), put(0x00000000u, 4);                        // top row
    put(0, 4), put(0, 4);                                        // the mask (unused: the image has alpha)
    return f;
}

TEST_F(SystemTest, CursorFilesLoadAndDamagedOnesFail) {
    const std::string good = CursorFile(0xFFFF0000u);
    std::ofstream(scratch_ + "/arrow.cur", std::ios::binary) << good;
    const HCURSOR cursor = LoadCursorFromFileA(platform::ToWindowsPath(scratch_ + "/ARROW.CUR").c_str());
    ASSERT_NE(cursor, nullptr);
    // FindCursor returns the image data kept behind the cursor handle.
    const win32::CursorImage* image = win32::FindCursor(cursor);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->hotX, 1);
    // The file stores the bottom row first and the image keeps the top row first, so the top-left
    // pixel written in the file's second row comes out at index 0.
    EXPECT_EQ(image->argb[0], 0xFFFF0000u) << "rows are stored bottom-up";
    EXPECT_EQ(image->argb[2], 0xFF00FF00u);
    EXPECT_TRUE(DestroyCursor(cursor));

    // Returns a copy of the good file with the given bytes overwritten, little-endian.
    auto patched = [&](size_t at, uint32_t value, int bytes) {
        std::string f = good;
        for (int i = 0; i < bytes; ++i) f[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
        return f;
    };
    // Each damaged file breaks one field, such as a length, an offset, the type, the width, the
    // bit depth or the compression, or is an empty file. Every one must fail to load rather than
    // produce a cursor.
    const std::string damaged[] = {
        good.substr(0, 21),             // cut inside the directory
        good.substr(0, 70),             // cut inside the pixels
        patched(2, 1, 2),               // an icon, not a cursor
        patched(18, 0xFFFFFFF0u, 4),    // image offset past the end
        patched(14, 0xFFFFFFFFu, 4),    // image size past the end
        patched(26, 0, 4),              // width 0
        patched(26, 100000, 4),         // width far too large
        patched(36, 7, 2),              // 7 bits per pixel
        patched(38, 3, 4),              // compressed
        patched(22, 0x7FFFFFFF, 4),     // header size past the end
        std::string(),
    };
    for (size_t i = 0; i < sizeof(damaged) / sizeof(damaged[0]); ++i) {
        std::ofstream(scratch_ + "/bad.cur", std::ios::binary | std::ios::trunc) << damaged[i];
        EXPECT_EQ(LoadCursorFromFileA((scratch_ + "/bad.cur").c_str()), nullptr) << i;
    }
    // A cursor file that does not exist fails the same way.
    EXPECT_EQ(LoadCursorFromFileA((scratch_ + "/none.cur").c_str()), nullptr);

    // Only the first bit of each plane differs from the rest: AND 0 with XOR 1 for pixel 0, and
    // AND 1 with XOR 0 for the others.
    const BYTE andPlane[4] = {0x7F, 0xFF, 0xFF, 0xFF}, xorPlane[4] = {0x80, 0, 0, 0};
    const HCURSOR made = CreateCursor(nullptr, 0, 0, 2, 2, andPlane, xorPlane);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(win32::FindCursor(made)->argb[0], 0xFFFFFFFFu) << "AND 0, XOR 1: white";
    EXPECT_EQ(win32::FindCursor(made)->argb[1], 0u) << "AND 1, XOR 0: transparent";
}

// The program's cursor and icon resources and the desktop's arrow and hand
// are the program's own images ("data/Cursors" beside the test program, as
// beside the game), with the hot spots they were drawn with.
TEST_F(SystemTest, TheProgramsCursorsAndIconAreItsOwnImages) {
    // A null module name gives the program's own module, whose resources are looked up below.
    const HINSTANCE program = GetModuleHandleA(nullptr);
    struct Case {
        HINSTANCE instance;
        LPCSTR name;
        int systemId, resourceId, hotX, hotY;
    };
    // The system arrow and hand carry their system ids, and the program's cursors carry their
    // resource ids. Each case gives the hot spot it must report.
    const Case cases[] = {
        {nullptr, IDC_ARROW, 32512, 0, 2, 2},
        {nullptr, IDC_HAND, 32649, 0, 12, 2},
        {program, MAKEINTRESOURCEA(107), 0, 107, 12, 12},   // the magnifying glass
        {program, MAKEINTRESOURCEA(102), 0, 102, 16, 16},   // a door arrow
        {program, MAKEINTRESOURCEA(111), 0, 111, 16, 16},
    };
    for (const Case& c : cases) {
        // The trace shows whichever of the two ids is set, since the other is 0.
        SCOPED_TRACE(c.systemId + c.resourceId);
        const HCURSOR cursor = LoadCursorA(c.instance, c.name);
        platform::headless::CursorRecord record;
        ASSERT_TRUE(platform::headless::DescribeCursor(cursor, &record));
        EXPECT_EQ(record.systemId, c.systemId);
        EXPECT_EQ(record.resourceId, c.resourceId);
        EXPECT_EQ(record.width, 32);
        EXPECT_EQ(record.height, 32);
        EXPECT_EQ(record.hotX, c.hotX);
        EXPECT_EQ(record.hotY, c.hotY);
        ASSERT_EQ(record.argb.size(), 32u * 32u);
        // Index 31 is the last pixel of the top row, which is stored first.
        EXPECT_EQ(record.argb[31], 0u) << "the top right corner is transparent";
        // The alpha byte at the hot spot must be above 0, so the hot spot falls on a drawn pixel.
        EXPECT_GT(record.argb[size_t(c.hotY) * 32 + size_t(c.hotX)] >> 24, 0u) << "the hot spot is on the picture";
        EXPECT_EQ(LoadCursorA(c.instance, c.name), cursor) << "loaded once, then shared";
        EXPECT_TRUE(DestroyCursor(cursor));
        // Loaded cursors are shared, so DestroyCursor leaves the handle usable.
        EXPECT_TRUE(platform::headless::DescribeCursor(cursor, &record)) << "a shared cursor stays";
    }
    platform::headless::CursorRecord beam;
    ASSERT_TRUE(platform::headless::DescribeCursor(LoadCursorA(nullptr, IDC_IBEAM), &beam));
    // System cursors other than the arrow and the hand carry no pixels of their own.
    EXPECT_TRUE(beam.argb.empty()) << "other system cursors are the desktop's own";

    const HICON icon = LoadIconA(program, MAKEINTRESOURCEA(101));
    platform::headless::CursorRecord record;
    ASSERT_TRUE(platform::headless::DescribeCursor(icon, &record));
    EXPECT_EQ(record.resourceId, 101);
    EXPECT_EQ(record.width, 48);
    EXPECT_EQ(record.argb.size(), 48u * 48u);
    EXPECT_EQ(LoadIconA(program, MAKEINTRESOURCEA(101)), icon);
    // Cursor and icon resources are kept apart: asking for one by the other's id fails with
    // ERROR_RESOURCE_NAME_NOT_FOUND.
    EXPECT_EQ(LoadCursorA(program, MAKEINTRESOURCEA(101)), nullptr) << "an icon is no cursor";
    EXPECT_EQ(LoadIconA(program, MAKEINTRESOURCEA(107)), nullptr) << "a cursor is no icon";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));

    // A window of a class with that icon shows it (headless: the class keeps it).
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = program;
    wc.hIcon = icon;
    wc.lpszClassName = "IconTest";
    ASSERT_TRUE(RegisterClassA(&wc));
    const HWND hwnd = CreateWindowExA(0, "IconTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                      program, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // The class keeps the icon handle it was registered with, and the window reports it.
    EXPECT_EQ(GetClassLongPtrA(hwnd, GCLP_HICON), reinterpret_cast<ULONG_PTR>(icon));
    DestroyWindow(hwnd);
    UnregisterClassA("IconTest", program);
}

TEST_F(SystemTest, ClipboardTextRoundTripsWhileOpen) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    // A second open while the clipboard is already open fails.
    EXPECT_FALSE(OpenClipboard(nullptr)) << "already open";
    ASSERT_TRUE(EmptyClipboard());
    // Six bytes: five characters and the NUL.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(block), "caf\xe9!", 6);
    GlobalUnlock(block);
    // SetClipboardData returns the block it was given.
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    ASSERT_TRUE(CloseClipboard());
    // Data cannot be read while the clipboard is closed, and ERROR_CLIPBOARD_NOT_OPEN says why.
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));

    // Checking whether a format is there does not need the clipboard to be open.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(reinterpret_cast<HGLOBAL>(data))), "caf\xe9!");
    // Text stored as CF_TEXT is not offered as CF_UNICODETEXT.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    EXPECT_TRUE(CloseClipboard());
}

TEST(CodePage, Windows1252AndUtf8RoundTrip) {
    std::string all;
    for (int c = 1; c < 256; ++c) {
        // The five bytes left out have no character in Windows-1252, so they are not expected to
        // round-trip.
        if (c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) all += char(c);
    }
    EXPECT_EQ(platform::Utf8ToCp1252(platform::Cp1252ToUtf8(all)), all);
    // 0x80 is the euro sign in Windows-1252, and 0xE9 is é.
    EXPECT_EQ(platform::Cp1252ToUtf8("\x80\xe9"), u8"€é");
    // Malformed UTF-8: every broken byte is one '?', nothing is read past the end.
    EXPECT_EQ(platform::Utf8ToCp1252("a\xc3"), "a?");
    // An unfinished three-byte sequence gives one '?' for each of its two bytes.
    EXPECT_EQ(platform::Utf8ToCp1252("\xe2\x82"), "??");
    // 0xFF and 0xFE never occur in UTF-8; each becomes '?', and decoding goes on with "b".
    EXPECT_EQ(platform::Utf8ToCp1252("\xff\xfe" "b"), "??b");
    // A character outside Windows-1252 becomes a single '?', whatever its encoded length.
    EXPECT_EQ(platform::Utf8ToCp1252(u8"\U0001F600"), "?");
}

}  // namespace
}  // namespace win32test
