// Private-profile files: reads and writes with the platform's semantics, as
// file texts before and after.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "paths.h"
#include "safe_file.h"
#include "win32_fixture.h"

namespace win32test {
namespace {

// Tests write the real file under its exact name with Put, but hand the API Name(), a Windows-form
// path in another letter case, so every test also checks that the name resolves to App.ini; Get
// reads the file back through that same resolution.
class ProfileTest : public Win32Test {
protected:
    std::string Path() const { return scratch_ + "/App.ini"; }
    // The ini file as the program names it: Windows form, other case.
    std::string Name() const { return platform::ToWindowsPath(scratch_ + "/app.INI"); }
    // Binary mode keeps each "\r\n" and lone "\n" exactly as written; the temporary stream closes
    // at the end of the statement, so the file is complete before the API reads it.
    void Put(const std::string& text) { std::ofstream(Path(), std::ios::binary) << text; }
    // The file the program reads and writes under that name.
    std::string Get() const {
        // If the file is missing the stream fails and both iterators are at end, so Get returns an
        // empty string.
        std::ifstream in(platform::ResolvePath(Name()), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// A null fallback is passed through as the default; expected is compared both as text and, by its
// length, against the returned count.
struct ReadCase {
    const char* file;
    const char* section;
    const char* key;
    const char* fallback;
    const char* expected;
};

TEST_F(ProfileTest, ReadsIgnoreCaseTrimBlanksAndStripQuotes) {
    const ReadCase cases[] = {
        {"[SYSTEM]\r\nWindowed=1\r\n", "system", "WINDOWED", "d", "1"},
        {"  [ Sys ]  \r\n  key  =  value with spaces  \r\n", "SYS", "Key", "d", "value with spaces"},
        {"[A]\r\nk=\"quoted value\"\r\n", "A", "k", "d", "quoted value"},
        {"[A]\r\nk='single'\r\n", "A", "k", "d", "single"},
        {"[A]\r\nk=\"unbalanced\r\n", "A", "k", "d", "\"unbalanced"},
        {"[A]\r\nk=\"\"\r\n", "A", "k", "d", ""},
        {"[A]\r\nk=\r\n", "A", "k", "d", ""},
        {"[A]\r\nk=a=b=c\r\n", "A", "k", "d", "a=b=c"},
        {"[A]\r\nk=first\r\nk=second\r\n", "A", "k", "d", "first"},
        {"[A]\r\nk=1\r\n[A]\r\nk=2\r\nj=3\r\n", "A", "j", "none", "none"},  // only the first section counts
        {"[A]\r\nx=1\r\n[B]\r\nk=2\r\n", "A", "k", "dflt  ", "dflt"},     // the default loses trailing blanks
        {"[A]\nk=unix lines\n", "A", "k", "d", "unix lines"},
        {"k=before any section\r\n", "A", "k", "d", "d"},
        {"[A\r\nk=no closing bracket\r\n", "A", "k", "d", "no closing bracket"},
        {"", "A", "k", nullptr, ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.file);
        Put(c.file);
        // Filling with 'x' makes a missing terminator visible: STREQ would then run on into the
        // filler.
        char out[64];
        std::memset(out, 'x', sizeof(out));
        const DWORD n = GetPrivateProfileStringA(c.section, c.key, c.fallback, out, sizeof(out), Name().c_str());
        EXPECT_STREQ(out, c.expected);
        // The returned count excludes the terminator, e.g. "value with spaces" gives 17.
        EXPECT_EQ(n, std::strlen(c.expected));
    }
}

TEST_F(ProfileTest, ReadsOfMissingFilesListsAndSmallBuffers) {
    char out[32];
    // With no file the fallback is copied and its length returned: "fallback" is 8.
    EXPECT_EQ(GetPrivateProfileStringA("A", "k", "fallback", out, sizeof(out), Name().c_str()), 8u);
    EXPECT_STREQ(out, "fallback");
    EXPECT_EQ(GetPrivateProfileIntA("A", "k", 77, Name().c_str()), 77u);

    Put("[A]\r\nk=abcdef\r\nj=1\r\n[B]\r\n");
    char small[4];
    // A 4-byte buffer holds 3 characters and a terminator, so "abcdef" reads "abc" and the count
    // is 3.
    EXPECT_EQ(GetPrivateProfileStringA("A", "k", "", small, sizeof(small), Name().c_str()), 3u);
    EXPECT_STREQ(small, "abc");
    char list[32];
    // A null section lists section names, each ending in a zero, with one more zero after the
    // last; the count 4 covers "A\0B\0" but not the final zero, and the empty section B is still
    // listed.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof(list), Name().c_str()), 4u);
    EXPECT_EQ(std::string(list, 5), std::string("A\0B\0\0", 5));
    EXPECT_EQ(GetPrivateProfileStringA("a", nullptr, "", list, sizeof(list), Name().c_str()), 4u);
    EXPECT_EQ(std::string(list, 5), std::string("k\0j\0\0", 5));
    // With 4 bytes only "k" fits before the two closing zeros, and the count is 2.
    EXPECT_EQ(GetPrivateProfileStringA("a", nullptr, "", list, 4, Name().c_str()), 2u) << "cut lists end in two zeros";
    EXPECT_EQ(std::string(list, 4), std::string("k\0\0\0", 4));
}

// A named pipe in the file's place reads as no file, at once: a start never
// waits on it (bounded by an alarm, which would end a read that waited).
TEST_F(ProfileTest, ANamedPipeInTheFilesPlaceReadsAsNoFile) {
    // mkfifo puts a named pipe where App.ini would be; opening it for reading would block until a
    // writer appeared.
    ASSERT_EQ(0, mkfifo(Path().c_str(), 0600));
    // The read runs in a child process: if it blocks, SIGALRM ends the child and ExitedWithCode(0)
    // fails; exit code 3 marks a wrong result that came back at once.
    EXPECT_EXIT(
        {
            alarm(20);
            char out[32];
            const DWORD n = GetPrivateProfileStringA("SYSTEM", "Windowed", "fallback", out, sizeof(out), Name().c_str());
            std::exit(n == 8 && std::string(out) == "fallback" ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ProfileTest, IntegersAreTheLeadingNumber) {
    // The cases: e reads 16, so a 0x prefix is taken as hex; f is trimmed and reads only its
    // leading digits, 12.
    Put("[N]\r\na=42\r\nb=abc\r\nc=\r\nd=-5\r\ne=0x10\r\nf= 12abc \r\n");
    const std::string name = Name();
    const char* file = name.c_str();
    EXPECT_EQ(GetPrivateProfileIntA("N", "a", 9, file), 42u);
    EXPECT_EQ(GetPrivateProfileIntA("N", "b", 9, file), 0u) << "text that is not a number reads 0";
    EXPECT_EQ(GetPrivateProfileIntA("N", "c", 9, file), 9u) << "an empty value is the default";
    // The result is unsigned, so -5 comes back wrapped and is cast to INT for the comparison.
    EXPECT_EQ(INT(GetPrivateProfileIntA("N", "d", 9, file)), -5);
    EXPECT_EQ(GetPrivateProfileIntA("N", "e", 9, file), 16u);
    EXPECT_EQ(GetPrivateProfileIntA("N", "f", 9, file), 12u);
    EXPECT_EQ(GetPrivateProfileIntA("N", "missing", 9, file), 9u);
}

// A null value deletes the key, and a null key with a null value deletes the whole section.
struct WriteCase {
    const char* before;  // null: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST_F(ProfileTest, WritesUpdateInPlaceAndKeepEveryOtherLine) {
    const WriteCase cases[] = {
        {nullptr, "SYSTEM", "Windowed", "1", "[SYSTEM]\r\nWindowed=1\r\n"},
        {"; settings\r\n[SYSTEM]\r\nWindowed=0\r\nSysCursor = 1\r\n\r\n[Other]\r\nx=1\r\n", "system", "WINDOWED", "1",
         "; settings\r\n[SYSTEM]\r\nWindowed=1\r\nSysCursor = 1\r\n\r\n[Other]\r\nx=1\r\n"},
        {"[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "a", "z", "3", "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"[A]\nx=1\n", "A", "x", "2", "[A]\r\nx=2\r\n"},
        {"[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"[A]\r\nx=1\r\n", "B", "y", "0.800000", "[A]\r\nx=1\r\n[B]\r\ny=0.800000\r\n"},
        {"[A]\r\nx=1\r\ny=2\r\n", "A", "x", nullptr, "[A]\r\ny=2\r\n"},
        {"[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "A", nullptr, nullptr, "[B]\r\ny=2\r\n"},
        {"[A]\r\nx=1\r\n", "A", "gone", nullptr, "[A]\r\nx=1\r\n"},
        {"[A]\r\n", "A", "k", " padded ", "[A]\r\nk= padded \r\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "(no file)");
        // Each case starts from its own before text, or from no file at all, whatever the previous
        // case left.
        std::remove(platform::ResolvePath(Name()).c_str());
        if (c.before) Put(c.before);
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, Name().c_str()));
        EXPECT_EQ(Get(), c.after);
    }
    // What was written reads back, padded values trimmed.
    char out[32];
    // This reads the last case's file, which was written as " padded ", using another letter case
    // for both section and key.
    GetPrivateProfileStringA("a", "K", "", out, sizeof(out), Name().c_str());
    EXPECT_STREQ(out, "padded");
    // A file in a folder that does not exist cannot be written.
    const std::string nowhere = platform::ToWindowsPath(scratch_ + "/no/such/app.ini");
    // The folder is not there, so the write fails rather than creating it.
    EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v", nowhere.c_str()));
}

// The settings file is replaced whole: a write that fails (a full disk) keeps
// every setting of the old file, and another writer's temporary file in the
// folder is no obstacle.
TEST_F(ProfileTest, WritesAreCrashSafe) {
    Put("[SYSTEM]\r\nWindowed=1\r\nVolume=0.5\r\n");
    // While this failure is set, replacing the file fails with ENOSPC; it is reset to 0 before the
    // checks and writes that follow.
    platform::SetReplaceFailureForTesting(ENOSPC);
    EXPECT_FALSE(WritePrivateProfileStringA("SYSTEM", "Windowed", "0", Name().c_str()));
    platform::SetReplaceFailureForTesting(0);
    EXPECT_EQ(Get(), "[SYSTEM]\r\nWindowed=1\r\nVolume=0.5\r\n");

    // Folders named App.ini.tmp and App.ini.tmp~ take those names in the folder; the write below
    // must still succeed.
    for (const char* other : {".tmp", ".tmp~"}) ASSERT_EQ(mkdir((Path() + other).c_str(), 0700), 0);
    EXPECT_TRUE(WritePrivateProfileStringA("SYSTEM", "Windowed", "0", Name().c_str()));
    EXPECT_EQ(Get(), "[SYSTEM]\r\nWindowed=0\r\nVolume=0.5\r\n");
}

TEST_F(ProfileTest, MalformedFilesNeverCrash) {
    // The file holds a 1 MiB value, a 1 MiB line of '[', embedded zero bytes, a 70000-character
    // section name and lines that are only '='.
    std::string huge = "[A]\r\nk=" + std::string(1 << 20, 'v') + "\r\n" + std::string(1 << 20, '[') + "\r\n";
    huge += std::string("\0\0[B]\0=\r\n", 10) + "[" + std::string(70000, 'S') + "]\r\n=\r\n==\r\n";
    Put(huge);
    char out[16];
    // A 16-byte buffer takes 15 of the value's characters plus the terminator, so the count is 15.
    EXPECT_EQ(GetPrivateProfileStringA("A", "k", "", out, sizeof(out), Name().c_str()), 15u);
    EXPECT_EQ(std::string(out), std::string(15, 'v'));
    EXPECT_TRUE(WritePrivateProfileStringA("A", "k", "short", Name().c_str()));
    GetPrivateProfileStringA("A", "k", "", out, sizeof(out), Name().c_str());
    EXPECT_STREQ(out, "short");
    // Staying above 1 MiB shows that the write changed only k's value and kept the long lines.
    EXPECT_GT(Get().size(), size_t(1 << 20)) << "the other lines stayed";
}

}  // namespace
}  // namespace win32test
