/*
 * Tests the script helpers for string splitting, path parts, native path form, folder listing and
 * the cached tool-folder scan. A TempFolder builds real files for the disk-based tests. The tests
 * then check how errors reach C++ and Lua callers, and when a cached scan is reused. Join turns a
 * result list into one string so that each case can be compared in a single expectation.
 */
#include "Tessarin/Script/ScriptUtils.h"
#include "Tessarin/Script/ScriptHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Pieces are joined with "|". Zero pieces and one empty piece both give "", so callers also
// compare the piece count.
std::string Join(const StringList& pieces)
{
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i)
        joined += (i ? "|" : "") + pieces[i];
    return joined;
}

// A scratch folder below the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        // The random seed and the test name keep runs and tests from sharing a folder. Any
        // leftover folder from an earlier run is removed before it is created again.
        path_ = fs::temp_directory_path() /
                ("veilmark_utils_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    void Touch(const std::string& relative) const
    {
        fs::create_directories((path_ / relative).parent_path());
        // The temporary stream writes "x" and closes at the end of the statement, so the file
        // exists on disk before the next call.
        std::ofstream(path_ / relative) << "x";
    }
    std::string Path() const { return path_.string(); }

private:
    fs::path path_;
};

}  // namespace

TEST(ScriptUtilsTest, ExplodeStringDropsEmptyPiecesButKeepsTheLast) {
    // Leading and doubled delimiters yield nothing, but a trailing one yields a final empty piece.
    // For example, "a b " gives a, b and "" (3 pieces), while "   " gives one empty piece. With no
    // delimiters the whole text is one piece.
    const struct { const char* delimiters; const char* text; const char* pieces; size_t count; } cases[] = {
        {" ", "", "", 1},
        {" ", "a b ", "a|b|", 3},
        {" ", "  a", "a", 1},
        {",;", "a,b;;c", "a|b|c", 3},
        {"", "a b", "a b", 1},
        {" ", "   ", "", 1},
    };
    for (const auto& c : cases) {
        StringList pieces = ExplodeString(c.delimiters, c.text);
        EXPECT_EQ(c.pieces, Join(pieces)) << '"' << c.text << '"';
        EXPECT_EQ(c.count, pieces.size()) << '"' << c.text << '"';
    }
}

TEST(ScriptUtilsTest, SplitStringKeepsDelimitersAndPrefersTheLongerMatch) {
    EXPECT_EQ("Go.| Now!", Join(SplitString("Go. Now!", {".", "!"})));
    // "..." is tried before ".", so "Wait..." stays whole instead of ending after its first dot.
    EXPECT_EQ("Wait...| go", Join(SplitString("Wait... go", {".", "!", "?", "..."})));
    // Spaces around each piece are dropped.
    EXPECT_EQ("Trim.", Join(SplitString("  Trim.  ", {"."})));
    EXPECT_TRUE(SplitString("any text.", {}).empty());
    // An empty delimiter would match everywhere forever; it is ignored.
    EXPECT_EQ("a.|b", Join(SplitString("a.b", {"", "."})));
    EXPECT_TRUE(SplitString("a.b", {""}).empty());
}

TEST(ScriptUtilsTest, PathPartsTable) {
    // The extension follows the last dot of the name, so "b.tar.gz" gives name "b.tar" and
    // extension "gz". The folder loses its trailing separator unless that separator is the root,
    // as in "/" or "C:\".
    const struct { const char* path; const char* extension; const char* name; const char* folder; } cases[] = {
        {"data/a/file.txt", "txt", "file", "data/a"},
        {"a/b.tar.gz", "gz", "b.tar", "a"},
        {"noext", "", "noext", ""},
        {"dir.d/file", "", "file", "dir.d"},
        {"file.", "", "file", ""},
        {".hidden", "hidden", "", ""},
        {"dir/", "", "", "dir"},
        {"/file", "", "file", "/"},
        {"", "", "", ""},
        // Backslashes, mixed separators and doubled ones.
        {"data\\Textures\\bg.PNG", "PNG", "bg", "data\\Textures"},
        {"data/Textures\\Level1\\bg.rgb.jpg", "jpg", "bg.rgb", "data/Textures\\Level1"},
        {"data\\Scripts/Level.lua", "lua", "Level", "data\\Scripts"},
        {"a//b.c", "c", "b", "a"},
        {"dir\\", "", "", "dir"},
        {"\\file.x", "x", "file", "\\"},
        // Drive letters: the separator after the drive belongs to the root.
        {"C:\\Games\\save.xml", "xml", "save", "C:\\Games"},
        {"C:\\save.xml", "xml", "save", "C:\\"},
        {"C:/save.xml", "xml", "save", "C:/"},
        {"C:save.xml", "xml", "save", "C:"},
        {"C:", "", "C:", ""},
        {"C:\\", "", "", "C:\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.extension, ExtractFileExtention(c.path)) << c.path;
        EXPECT_EQ(c.name, ExtractFileName(c.path)) << c.path;
        EXPECT_EQ(c.folder, ExtractFilePath(c.path)) << c.path;
    }
}

TEST(ScriptUtilsTest, NativeFormAndLowerCaseKeys) {
    // ToLowerCopy also turns slashes into backslashes, so two spellings of one path give the same
    // key.
    EXPECT_EQ("data\\tex.png", ToLowerCopy("Data/Tex.PNG"));
    EXPECT_EQ(ToLowerCopy("DATA\\Tex.png"), ToLowerCopy("data/tex.PNG"));
    const struct { const char* path; const char* native; } cases[] = {
        {"a/b/c", "a\\b\\c"},
        {"a//b", "a\\\\b"},
        {"/a//b", "\\a\\b"},
        {"//server/share", "\\\\server\\share"},
        {"C:/x//y", "C:\\x\\y"},
        {"mixed\\and/both", "mixed\\and\\both"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.native, ToNativePath(c.path)) << c.path;
}

TEST(ScriptUtilsTest, ParseDirectoryListsRegularFilesOnly) {
    TempFolder temp;
    temp.Touch("a.txt");
    temp.Touch("b.lua");
    temp.Touch("sub/c.txt");
    const std::string folder = temp.Path();

    // Listing order is not fixed, so the result is sorted. The sub folder and the file inside it
    // are not listed.
    StringList files = ParseDirectory(folder);
    std::sort(files.begin(), files.end());
    const std::string native = ToNativePath(folder);
    EXPECT_EQ(native + "\\a.txt|" + native + "\\b.lua", Join(files));
    // The same folder named with backslashes and a trailing separator.
    EXPECT_EQ(2u, ParseDirectory(native + "\\").size());

    // IsFileExists is true for folders as well as files.
    EXPECT_TRUE(IsFileExists(folder));
    EXPECT_TRUE(IsFileExists(native + "\\sub\\c.txt"));
    EXPECT_FALSE(IsFileExists(folder + "/missing"));
    EXPECT_FALSE(IsFileExists(""));
    // A missing folder gives an empty list rather than an error, unlike the failures in the next
    // test.
    EXPECT_TRUE(ParseDirectory(folder + "/missing").empty());
}

// Failures other than absence reach the caller as file-system errors, and a
// script calling the function gets a script error it can catch.
TEST(ScriptUtilsTest, FileSystemErrorsReachTheCaller) {
    TempFolder temp;
    temp.Touch("a.txt");
    const std::string folder = temp.Path();
    // The two links point at each other, so resolving either fails with a loop error instead of
    // reporting absence. The 300-character name exceeds the usual 255-byte limit on file names.
    fs::create_symlink(folder + "/loop2", folder + "/loop1");
    fs::create_symlink(folder + "/loop1", folder + "/loop2");
    const std::string unexaminable = folder + "/loop1";  // a link that leads nowhere but round
    const std::string tooLong = folder + "/" + std::string(300, 'n');

    for (const std::string& path : {unexaminable, tooLong}) {
        EXPECT_THROW(IsFileExists(path), fs::filesystem_error) << path;
        // The std::nothrow overload reports these failures as false.
        EXPECT_FALSE(IsFileExists(path, std::nothrow)) << "the form for program code";
        EXPECT_THROW(ParseDirectory(path), fs::filesystem_error);
    }
    // A file exists but is no folder: it cannot be listed.
    EXPECT_THROW(ParseDirectory(folder + "/a.txt"), fs::filesystem_error);
    EXPECT_THROW(ParseToolsDirectory(folder + "/a.txt"), fs::filesystem_error);

    // Nothing was cached for the folder text that failed: once it is a
    // folder of tools, it is scanned.
    fs::remove(folder + "/a.txt");
    // The scan cache is keyed by folder text. The failed call left no entry, so this call scans
    // the new tool.
    temp.Touch("a.txt/Saw/Saw_InvIcon.png");
    temp.Touch("a.txt/Saw/Saw_WndIcon.png");
    EXPECT_EQ(1u, ParseToolsDirectory(folder + "/a.txt")->size());

    lua_State* L = ScriptHost::GetInstance()->GetState();
    // The program's script vocabulary binds the function already; bound a
    // second time with the same signature every call would be ambiguous.
    lua_getglobal(L, "IsFileExists");
    // getglobal pushes nil when the name is unbound, and the value is popped again either way.
    const bool bound = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!bound)
        luabind::module(L)[luabind::def("IsFileExists", static_cast<bool (*)(const std::string&)>(&IsFileExists))];
    const std::string script = "ok, err = pcall(IsFileExists, '" + unexaminable + "')\n"
                               "found = IsFileExists('" + folder + "')";
    // pcall inside the script catches the error, so luaL_dostring returns 0. On a nonzero result,
    // the message on top of the stack is printed.
    ASSERT_EQ(0, luaL_dostring(L, script.c_str())) << lua_tostring(L, -1);
    lua_getglobal(L, "ok");
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_getglobal(L, "err");
    ASSERT_TRUE(lua_isstring(L, -1));
    // The message reaching Lua names the function that failed.
    EXPECT_NE(std::string::npos, std::string(lua_tostring(L, -1)).find("IsFileExists")) << lua_tostring(L, -1);
    lua_getglobal(L, "found");
    EXPECT_TRUE(lua_toboolean(L, -1)) << "the script goes on after catching the error";
    // This pops the three values pushed by the getglobal calls above.
    lua_pop(L, 3);
}

TEST(ScriptUtilsTest, ParseToolsDirectoryFindsCompleteToolsAndCachesTheFolder) {
    TempFolder temp;
    // Hammer has both required icons, with the suffix matched regardless of case, and an optional
    // empty icon. Key.old becomes the tool "Key". Rope lacks a window icon, and a loose file
    // outside any tool folder is ignored, which leaves 2 tools.
    temp.Touch("Tools/Hammer/Hammer_InvIcon.png");
    temp.Touch("Tools/Hammer/Hammer_WndIcon.PNG");
    temp.Touch("Tools/Hammer/Hammer_emptyicon.png");
    temp.Touch("Tools/Key.old/key_invicon.png");
    temp.Touch("Tools/Key.old/key_wndicon.png");
    temp.Touch("Tools/Rope/Rope_InvIcon.png");
    temp.Touch("Tools/loose_InvIcon.png");
    const std::string folder = temp.Path() + "/Tools";

    std::vector<Tessarin::SToolInfo>* tools = ParseToolsDirectory(folder);
    ASSERT_NE(nullptr, tools);
    // The copy is sorted so that the cached vector keeps its order.
    std::vector<Tessarin::SToolInfo> sorted = *tools;
    std::sort(sorted.begin(), sorted.end(),
              [](const Tessarin::SToolInfo& a, const Tessarin::SToolInfo& b) { return a.toolName < b.toolName; });
    ASSERT_EQ(2u, sorted.size());
    const std::string native = ToNativePath(folder);
    EXPECT_EQ("Hammer", sorted[0].toolName);
    EXPECT_EQ(native + "\\Hammer\\Hammer_InvIcon.png", sorted[0].toolInvPath);
    EXPECT_EQ(native + "\\Hammer\\Hammer_WndIcon.PNG", sorted[0].toolWindowPath);
    EXPECT_EQ(native + "\\Hammer\\Hammer_emptyicon.png", sorted[0].toolEmptyIconPath);
    EXPECT_EQ("Key", sorted[1].toolName);

    // The same folder text again, with other suffixes and a new tool on
    // disk: the first result, unchanged.
    temp.Touch("Tools/Saw/Saw_InvIcon.png");
    temp.Touch("Tools/Saw/Saw_WndIcon.png");
    // The cache key is the folder text alone, so new suffixes and new files return the same
    // pointer and contents.
    EXPECT_EQ(tools, ParseToolsDirectory(folder, "Big", "Small"));
    EXPECT_EQ(2u, tools->size());

    // Other suffixes on another spelling of the folder are a new scan.
    std::vector<Tessarin::SToolInfo>* other = ParseToolsDirectory(folder + "/", "_InvIcon", "_WndIcon");
    EXPECT_NE(tools, other);
    // Hammer, Key and Saw make 3 tools, because Rope is still incomplete.
    EXPECT_EQ(3u, other->size());

    // A folder that does not exist yet is scanned again once it exists.
    const std::string later = temp.Path() + "/Later";
    // The failure is not cached, so the later call scans the folder once it exists.
    EXPECT_THROW(ParseToolsDirectory(later), fs::filesystem_error);
    temp.Touch("Later/Saw/Saw_InvIcon.png");
    temp.Touch("Later/Saw/Saw_WndIcon.png");
    ASSERT_EQ(1u, ParseToolsDirectory(later)->size());
    // The repeated call returns the cached result of the previous line.
    EXPECT_EQ("Saw", ParseToolsDirectory(later)->front().toolName);
}
