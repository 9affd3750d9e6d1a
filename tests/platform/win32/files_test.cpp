// Paths resolved ignoring case and slash style, and the file functions over them.
#include <sys/stat.h>

#include <fstream>

#include "paths.h"
#include "win32_fixture.h"

namespace win32test {
namespace {

// Each test starts from the same small tree in scratch_, where twin.txt and TWIN.txt differ only
// in case, so a lookup that ignores case finds two candidates.
class FilesTest : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        // data/Scripts/Main.lua, data/Textures/Logo.PNG, and two names that
        // differ only in case.
        Make("data");
        Make("data/Scripts");
        Make("data/Textures");
        Write("data/Scripts/Main.lua", "print(1)");
        Write("data/Textures/Logo.PNG", "png");
        Write("data/Textures/twin.txt", "lower");
        Write("data/Textures/TWIN.txt", "upper");
    }
    // Make ignores mkdir's result, so a folder that already exists is no error; Write truncates
    // the file on each call, and Read returns an empty string when the file cannot be opened.
    void Make(const std::string& rel) { mkdir((scratch_ + "/" + rel).c_str(), 0777); }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(scratch_ + "/" + rel) << text; }
    std::string Read(const std::string& rel) {
        std::ifstream in(scratch_ + "/" + rel);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The scratch folder in Windows form.
    std::string Win(const std::string& rel) { return platform::ToWindowsPath(scratch_ + "/" + rel); }
};

TEST_F(FilesTest, ResolvePathMatchesEachComponentIgnoringCase) {
    struct Case {
        std::string in, out;
    };
    // Each component is matched against the folder ignoring case, and everything after the first
    // missing component is kept as given. For Twin.TXT neither twin.txt nor TWIN.txt matches
    // exactly, so the first in byte order wins ('T' 0x54 before 't' 0x74). The "." and ".."
    // components are kept as written and do not stop the matching.
    const Case cases[] = {
        {"data/Scripts/Main.lua", "data/Scripts/Main.lua"},
        {"DATA\\scripts\\main.LUA", "data/Scripts/Main.lua"},
        {"data\\textures\\logo.png", "data/Textures/Logo.PNG"},
        {"Data/Textures/New.txt", "data/Textures/New.txt"},        // a file about to be created
        {"data/Missing/Deeper/x.txt", "data/Missing/Deeper/x.txt"},  // nothing below a missing folder
        {"data/textures/Twin.TXT", "data/Textures/TWIN.txt"},        // several variants: first in byte order
        {"data/textures/twin.txt", "data/Textures/twin.txt"},        // ... unless one matches exactly
        {"data/./SCRIPTS/../Scripts/main.lua", "data/./Scripts/../Scripts/Main.lua"},
        {"data/Scripts/", "data/Scripts/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ResolvePath(scratch_ + "/" + c.in), scratch_ + "/" + c.out) << c.in;
    }
    // An empty path stays empty. ToPosixPath drops the drive letter and turns backslashes into
    // slashes, so "c:x" becomes "/x".
    EXPECT_EQ(platform::ResolvePath(""), "");
    EXPECT_EQ(platform::ToPosixPath("C:\\Games\\x.ini"), "/Games/x.ini");
    EXPECT_EQ(platform::ToPosixPath("c:x"), "/x");
    // Relative names resolve from the current folder.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // From inside scratch_, a relative name resolves against the current folder and comes back
    // relative; the old folder is restored afterwards so later tests see the same current folder.
    ASSERT_EQ(chdir(scratch_.c_str()), 0);
    EXPECT_EQ(platform::ResolvePath("DATA\\SCRIPTS\\MAIN.LUA"), "data/Scripts/Main.lua");
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(FilesTest, FileFunctionsOpenWindowsNamesInAnyCase) {
    const std::string name = Win("DATA\\scripts\\MAIN.lua");
    // The name differs in case and slash style from data/Scripts/Main.lua, whose eight bytes are
    // "print(1)".
    HANDLE f = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(f, nullptr), 8u);
    char buffer[16] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(f, buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ(read, 8u);
    EXPECT_STREQ(buffer, "print(1)");
    // At the end of the file, ReadFile still succeeds and reports zero bytes.
    ASSERT_TRUE(ReadFile(f, buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ(read, 0u) << "end of file is success with nothing read";
    // Offset 6 of "print(1)" is the "1" of the last two bytes, "1)".
    EXPECT_EQ(SetFilePointer(f, 6, nullptr, FILE_BEGIN), 6u);
    ASSERT_TRUE(ReadFile(f, buffer, 2, &read, nullptr));
    EXPECT_EQ(std::string(buffer, 2), "1)");
    EXPECT_TRUE(CloseHandle(f));
    EXPECT_FALSE(CloseHandle(f));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    // Writing a new file into an existing folder spelled differently.
    const std::string out = Win("Data\\Textures\\Out.bin");
    // Data\Textures must land in the existing data/Textures folder rather than in a new folder
    // spelled with this case.
    f = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(f, "abcde", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    CloseHandle(f);
    EXPECT_EQ(Read("data/Textures/Out.bin"), "abcde");

    struct ErrorCase {
        std::string name;
        DWORD creation;
        DWORD error;
    };
    // A missing file in an existing folder gives FILE_NOT_FOUND, while a missing folder gives
    // PATH_NOT_FOUND. CREATE_NEW fails on out.bin because it matches Out.bin ignoring case.
    const ErrorCase errors[] = {
        {Win("data\\nope.txt"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {Win("nope\\x.txt"), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {Win("data\\textures\\out.bin"), CREATE_NEW, ERROR_FILE_EXISTS},
        {Win("data"), OPEN_EXISTING, ERROR_ACCESS_DENIED},  // a folder without backup semantics
    };
    for (const ErrorCase& e : errors) {
        EXPECT_EQ(CreateFileA(e.name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, e.creation, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << e.name;
        EXPECT_EQ(GetLastError(), e.error) << e.name;
    }
    // OPEN_ALWAYS on an existing file returns a handle but still sets ERROR_ALREADY_EXISTS.
    f = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    CloseHandle(f);

    // A folder's attributes are exactly FILE_ATTRIBUTE_DIRECTORY, with no other bit set.
    EXPECT_EQ(GetFileAttributesA(Win("DATA").c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA(Win("data\\textures\\LOGO.png").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesA(Win("data\\none").c_str()), INVALID_FILE_ATTRIBUTES);

    EXPECT_TRUE(CopyFileA(Win("data\\SCRIPTS\\main.lua").c_str(), Win("data\\Copy.lua").c_str(), TRUE));
    EXPECT_EQ(Read("data/Copy.lua"), "print(1)");
    // copy.LUA names the existing Copy.lua, so with failIfExists TRUE the copy is refused.
    EXPECT_FALSE(CopyFileA(Win("data\\textures\\logo.png").c_str(), Win("data\\copy.LUA").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(Read("data/Copy.lua"), "print(1)") << "a refused copy leaves the target alone";
    EXPECT_TRUE(CopyFileA(Win("data\\textures\\logo.png").c_str(), Win("data\\copy.LUA").c_str(), FALSE));
    EXPECT_EQ(Read("data/Copy.lua"), "png");
    EXPECT_TRUE(DeleteFileA(Win("DATA\\COPY.LUA").c_str()));
    // The first delete removed the file, so the second finds nothing and fails.
    EXPECT_FALSE(DeleteFileA(Win("DATA\\COPY.LUA").c_str()));

    // A trailing backslash is accepted. The second call, spelled in another case, finds the folder
    // just made.
    EXPECT_TRUE(CreateDirectoryA(Win("data\\Saves\\").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(Win("DATA\\saves").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryA(Win("no\\such\\parent").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

// A copy goes through a temporary file of its own beside the target: what
// lies at the temporary's name is never written into, whether the copy may
// replace the target or not. A link there (symbolic or hard) or a file is
// removed and the copy made; anything else there stays and the copy fails,
// without waiting on it. The file a link named keeps its bytes, and the
// target is the copy itself, never a link.
TEST_F(FilesTest, CopyNeverWritesThroughWhatLiesAtItsTemporaryName) {
    enum Found { SymbolicLink, DanglingLink, HardLink, LeftoverFile, Folder, NamedPipe };
    const struct {
        const char* what;
        Found found;
        bool copied;
    } cases[] = {
        {"a symbolic link to a file elsewhere", SymbolicLink, true},
        {"a symbolic link to nothing", DanglingLink, true},
        {"a hard link of a file elsewhere", HardLink, true},
        {"a file an earlier copy left", LeftoverFile, true},
        {"a folder", Folder, false},
        {"a named pipe", NamedPipe, false},
    };
    const std::string elsewhere = scratch_ + "/elsewhere.ini";
    // The copy's temporary is the target's name with ".copy~" appended, in the same folder; each
    // case plants something at that name before copying.
    const std::string temporary = scratch_ + "/data/Copy.lua.copy~";
    for (const auto& c : cases) {
        for (const BOOL failIfExists : {TRUE, FALSE}) {
            SCOPED_TRACE(std::string(c.what) + (failIfExists ? ", failing if the target exists" : ", replacing"));
            Write("data/Copy.lua", "old copy");
            // With failIfExists the target is removed first so the copy is allowed; that is why a
            // refused copy then leaves Read returning "".
            if (failIfExists) unlink((scratch_ + "/data/Copy.lua").c_str());
            Write("elsewhere.ini", "someone else's");
            switch (c.found) {
                case SymbolicLink: ASSERT_EQ(0, symlink(elsewhere.c_str(), temporary.c_str())); break;
                case DanglingLink: ASSERT_EQ(0, symlink((scratch_ + "/none").c_str(), temporary.c_str())); break;
                case HardLink: ASSERT_EQ(0, link(elsewhere.c_str(), temporary.c_str())); break;
                case LeftoverFile: Write("data/Copy.lua.copy~", "half a cop"); break;
                case Folder: ASSERT_EQ(0, mkdir(temporary.c_str(), 0777)); break;
                case NamedPipe: ASSERT_EQ(0, mkfifo(temporary.c_str(), 0600)); break;
            }
            EXPECT_EQ(c.copied, CopyFileA(Win("data\\Scripts\\Main.lua").c_str(), Win("data\\Copy.lua").c_str(),
                                          failIfExists) != FALSE);
            // elsewhere.ini keeping its bytes shows the copy never wrote through a link at the
            // temporary name.
            EXPECT_EQ(Read("elsewhere.ini"), "someone else's");
            struct stat st;
            if (c.copied) {
                ASSERT_EQ(0, lstat((scratch_ + "/data/Copy.lua").c_str(), &st));
                EXPECT_TRUE(S_ISREG(st.st_mode));
                // A link count of 1 shows the target is not a hard link sharing elsewhere.ini's
                // inode.
                EXPECT_EQ(1u, st.st_nlink);
                EXPECT_EQ(Read("data/Copy.lua"), "print(1)");
                EXPECT_NE(0, lstat(temporary.c_str(), &st)) << "the temporary file is gone";
            } else {
                EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
                EXPECT_EQ(Read("data/Copy.lua"), failIfExists ? "" : "old copy");
                ASSERT_EQ(0, lstat(temporary.c_str(), &st)) << "what is not the copy's own stays";
                EXPECT_EQ(c.found == Folder, S_ISDIR(st.st_mode));
                // Only one of these fits what was left, a folder or a pipe; the other call fails
                // and is ignored.
                rmdir(temporary.c_str());
                unlink(temporary.c_str());
            }
        }
    }
}

TEST_F(FilesTest, FindListsMatchesIgnoringCaseInNameOrder) {
    Write("data/Textures/shot000.bmp", "");
    Write("data/Textures/SHOT001.BMP", "");
    Write("data/Textures/shot01.bmp", "");
    // The helper collects names until FindNextFileA fails, expects that failure to be
    // ERROR_NO_MORE_FILES, and returns an empty list when nothing matched.
    auto list = [](const std::string& pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return names;
        do names.push_back(fd.cFileName);
        while (FindNextFileA(h, &fd));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return names;
    };
    const std::vector<std::string> shots = {"shot000.bmp", "SHOT001.BMP"};
    // Each "?" stands for exactly one character, so shot01.bmp, with two digits, is left out.
    EXPECT_EQ(list(Win("DATA\\textures\\shot???.bmp")), shots);
    // The names are ordered ignoring case, with byte order breaking ties, so TWIN.txt comes before
    // twin.txt. "." and ".." come first, and "*.*" lists the same eight names as "*".
    const std::vector<std::string> all = {".", "..", "Logo.PNG", "shot000.bmp", "SHOT001.BMP",
                                          "shot01.bmp", "TWIN.txt", "twin.txt"};
    EXPECT_EQ(list(Win("data\\Textures\\*")), all);
    EXPECT_EQ(list(Win("data\\Textures\\*.*")), all);
    const std::vector<std::string> logo = {"Logo.PNG"};
    EXPECT_EQ(list(Win("data\\textures\\logo.png")), logo);

    WIN32_FIND_DATAA fd;
    // An existing folder with no match gives FILE_NOT_FOUND, while a missing folder gives
    // PATH_NOT_FOUND.
    EXPECT_EQ(FindFirstFileA(Win("data\\textures\\*.jpg").c_str(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA(Win("nowhere\\*").c_str(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    HANDLE h = FindFirstFileA(Win("data\\Textures\\Logo.png").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.nFileSizeLow, 3u);
    // A search handle is not closed by CloseHandle, and FindClose still closes it afterwards.
    EXPECT_FALSE(CloseHandle(h)) << "a search closes with FindClose only";
    EXPECT_TRUE(FindClose(h));
}

TEST_F(FilesTest, FoldersOfTheProgramAndTheProcessAreInWindowsForm) {
    char module[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, module, sizeof(module));
    ASSERT_GT(n, 0u);
    // The module path is in Windows form: it starts with a backslash, has no forward slash, and
    // resolves to a path under ProgramFolder.
    EXPECT_EQ(module[0], '\\');
    EXPECT_EQ(std::string(module).find('/'), std::string::npos);
    EXPECT_EQ(platform::ResolvePath(module).substr(0, platform::ProgramFolder().size()), platform::ProgramFolder());
    char tiny[4];
    // When the buffer is too small, the name is cut to 3 characters plus a NUL; the call returns
    // the buffer size, 4, and sets ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof(tiny)), 4u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(tiny[3], 0);

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA(Win("DATA").c_str()));
    char current[MAX_PATH];
    // On success the length is returned without the NUL. With a 2-byte buffer the call returns the
    // size needed instead, which is that length plus 1 for the NUL.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof(current), current), Win("data").size());
    EXPECT_EQ(std::string(current), Win("data"));
    EXPECT_EQ(GetCurrentDirectoryA(2, current), Win("data").size() + 1) << "too small: the size needed";
    ASSERT_EQ(chdir(cwd), 0);

    char shortName[MAX_PATH];
    const std::string longName = Win("data\\Textures\\Logo.PNG");
    // The short name is the long name unchanged, and its length is what the call returns.
    EXPECT_EQ(GetShortPathNameA(longName.c_str(), shortName, sizeof(shortName)), longName.size());
    EXPECT_EQ(std::string(shortName), longName);
    // For a file that does not exist the call returns 0.
    EXPECT_EQ(GetShortPathNameA(Win("data\\gone").c_str(), shortName, sizeof(shortName)), 0u);
}

}  // namespace
}  // namespace win32test
