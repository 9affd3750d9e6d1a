// The crash-safe file writer: a file is replaced whole or not at all, the new
// content reaches the disk before the rename and the folder after it, and
// writers of the same file never share a temporary file.
#include "safe_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every fsync of the process, with what the watched file held at that moment.
struct Flush {
    bool folder;
    std::string watchedContent;
};
std::vector<Flush> g_flushes;
fs::path g_watched;

}  // namespace

// Stands in for the C library's fsync for this test program: records the
// call, then flushes for real.
extern "C" int fsync(int fd) {
    struct stat st;
    if (!g_watched.empty() && fstat(fd, &st) == 0) g_flushes.push_back({S_ISDIR(st.st_mode), ReadFile(g_watched)});
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    return real ? real(fd) : 0;
}

namespace {

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/veilmark-safefile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        platform::SetReplaceFailureForTesting(0);
        g_watched.clear();
        fs::remove_all(folder);
    }
    size_t Entries() const { return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator())); }

    fs::path folder;
};

TEST_F(SafeFileTest, NewContentReachesTheDiskBeforeTheRenameAndTheFolderAfterIt) {
    const fs::path file = folder / "state.xml";
    WriteFile(file, "old");
    g_watched = file;
    g_flushes.clear();
    ASSERT_EQ(platform::ReplaceFileContents(file.string(), "new content"), 0);
    g_watched.clear();
    EXPECT_EQ(ReadFile(file), "new content");

    ASSERT_EQ(g_flushes.size(), 2u);
    EXPECT_FALSE(g_flushes[0].folder) << "the temporary file is flushed first";
    EXPECT_EQ(g_flushes[0].watchedContent, "old") << "... while the old file is still in place";
    EXPECT_TRUE(g_flushes[1].folder) << "then the folder, so the new name survives a power cut";
    EXPECT_EQ(g_flushes[1].watchedContent, "new content");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(SafeFileTest, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    const fs::path file = folder / "Log.html";
    WriteFile(file, "every earlier row");

    platform::SetReplaceFailureForTesting(ENOSPC);
    EXPECT_EQ(platform::ReplaceFileContents(file.string(), std::string(100000, 'x')), ENOSPC);
    platform::SetReplaceFailureForTesting(0);
    EXPECT_EQ(ReadFile(file), "every earlier row");
    EXPECT_EQ(Entries(), 1u);

    fs::create_directory(folder / "taken");
    EXPECT_EQ(platform::ReplaceFileContents((folder / "taken").string(), "x"), EISDIR);
    EXPECT_EQ(platform::ReplaceFileContents((folder / "missing" / "f").string(), "x"), ENOENT);
    EXPECT_EQ(platform::ReplaceFileContents("", "x"), ENOENT);
    EXPECT_EQ(Entries(), 2u);
}

std::vector<std::string> g_removed;
void RecordRemoved(const std::string& path) { g_removed.push_back(path); }

// A save killed in the middle leaves its temporary file; the next save of
// the file removes the temporaries of writers that no longer run, each told
// to the reporter, and keeps those of running ones (a save in progress),
// links and other things that merely bear such a name, and every other file.
TEST_F(SafeFileTest, TheNextSaveRemovesTemporariesOfKilledWriters) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string dead = std::to_string(child), alive = std::to_string(getppid());
    const fs::path file = folder / "Mira_state.xml";
    const std::vector<std::string> stale = {"Mira_state.xml." + dead + "-0.tmp", "Mira_state.xml." + dead + "-17.tmp"};
    const std::vector<std::string> kept = {"Mira_state.xml." + alive + "-3.tmp", "Mira_state.xml." + std::to_string(getpid()) + "-9.tmp",
                                           "users.xml." + dead + "-0.tmp", "Mira_state.xml.damaged",
                                           "Mira_state.xml." + dead + ".tmp", "Mira_state.xml.x" + dead + "-1.tmp"};
    for (const std::string& name : stale) WriteFile(folder / name, "half a save");
    for (const std::string& name : kept) WriteFile(folder / name, "keep");
    // Named like stale temporaries, but not the writer's: a link to a file
    // elsewhere, a dangling link and a named pipe.
    const fs::path elsewhere = folder / "elsewhere.xml";
    WriteFile(elsewhere, "someone's");
    const std::vector<std::string> others = {"Mira_state.xml." + dead + "-20.tmp", "Mira_state.xml." + dead + "-21.tmp",
                                             "Mira_state.xml." + dead + "-22.tmp"};
    fs::create_symlink(elsewhere, folder / others[0]);
    fs::create_symlink(folder / "nowhere", folder / others[1]);
    ASSERT_EQ(mkfifo((folder / others[2]).c_str(), 0600), 0);

    g_removed.clear();
    platform::SetRemovedTemporaryReporter(&RecordRemoved);
    ASSERT_EQ(platform::ReplaceFileContents(file.string(), "whole"), 0);
    platform::SetRemovedTemporaryReporter(nullptr);
    EXPECT_EQ(ReadFile(file), "whole");
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
    for (const std::string& name : others) EXPECT_TRUE(fs::exists(fs::symlink_status(folder / name))) << name;
    EXPECT_EQ(ReadFile(elsewhere), "someone's");
    EXPECT_EQ(Entries(), kept.size() + others.size() + 2);
    std::sort(g_removed.begin(), g_removed.end());
    EXPECT_EQ(g_removed, (std::vector<std::string>{(folder / stale[0]).string(), (folder / stale[1]).string()}));
}

// Reading never waits on what lies there: a named pipe with no writer is
// refused at once, as a folder is.
TEST_F(SafeFileTest, ReadsRegularFilesOnlyAndNeverWaits) {
    WriteFile(folder / "file", "bytes");
    fs::create_symlink(folder / "file", folder / "link");
    fs::create_directory(folder / "folder");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink(folder / "pipe", folder / "link to pipe");
    const struct {
        const char* name;
        int error;
        const char* bytes;
    } cases[] = {
        {"file", 0, "bytes"},      {"link", 0, "bytes"},          {"folder", EISDIR, "kept"},
        {"pipe", EINVAL, "kept"},  {"link to pipe", EINVAL, "kept"}, {"missing", ENOENT, "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "kept";
        EXPECT_EQ(platform::ReadRegularFile((folder / c.name).string(), bytes), c.error);
        EXPECT_EQ(bytes, c.bytes);
    }
    std::string bytes;
    EXPECT_EQ(platform::ReadRegularFile("", bytes), ENOENT);
}

TEST_F(SafeFileTest, KeepsPermissionsAndFollowsLinks) {
    const fs::path file = folder / "registry.txt";
    ASSERT_EQ(platform::ReplaceFileContents(file.string(), "a", 0600), 0);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(platform::ReplaceFileContents(file.string(), "b"), 0);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    fs::create_symlink(file, folder / "link");
    ASSERT_EQ(platform::ReplaceFileContents((folder / "link").string(), "through the link"), 0);
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(ReadFile(file), "through the link");
}

// Makes at path what a link may name that is no file; false, with why, when
// it cannot be made here (a device node needs the right to make one).
enum class Node { Device, Pipe, Socket, Folder };
bool MakeNode(Node kind, const fs::path& path, std::string* why) {
    int made = 0;
    switch (kind) {
    case Node::Device:
        // The null device's numbers: a node of the test's own that nothing
        // can come to harm through, should it be written after all.
        made = mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3));
        break;
    case Node::Pipe: made = mkfifo(path.c_str(), 0600); break;
    case Node::Socket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        made = fd < 0 ? -1 : bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (fd >= 0) close(fd);
        break;
    }
    case Node::Folder: made = mkdir(path.c_str(), 0700); break;
    }
    if (made != 0) *why = std::strerror(errno);
    return made == 0;
}

// A link to something that is no file (a device, a named pipe, a socket, a
// folder) is never written through: the writer refuses it, and what it names
// is neither replaced nor opened (opening a device acts on it), by any of the
// writer's calls; nothing is made beside it. At the path itself a named pipe
// is the writer's to replace.
TEST_F(SafeFileTest, ALinkToWhatIsNoFileIsRefusedAndWhatItNamesIsNeverOpened) {
    const struct {
        const char* name;
        Node kind;
        bool linked;
        int replaceError;  // of ReplaceFileContents
        int endError;      // of ReplaceFileEnd
        int readError;     // of ReadRegularFile
    } cases[] = {
        {"device", Node::Device, true, EINVAL, EILSEQ, EINVAL},
        {"pipe", Node::Pipe, true, EINVAL, EILSEQ, EINVAL},
        {"socket", Node::Socket, true, EINVAL, EILSEQ, EINVAL},
        {"folder", Node::Folder, true, EISDIR, EISDIR, EISDIR},
        {"pipe itself", Node::Pipe, false, 0, EILSEQ, EINVAL},
    };
    size_t made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path node = folder / c.name;
        std::string why;
        if (!MakeNode(c.kind, node, &why)) {
            ASSERT_EQ(c.kind, Node::Device) << why;
            std::printf("Skipped the row \"%s\": no device node can be made here (%s).\n", c.name, why.c_str());
            continue;
        }
        const fs::path path = c.linked ? folder / (std::string(c.name) + " link") : node;
        if (c.linked) fs::create_symlink(node, path);
        made += c.linked ? 2 : 1;
        struct stat before;
        ASSERT_EQ(lstat(node.c_str(), &before), 0);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, node.c_str(), IN_OPEN | IN_ATTRIB | IN_MODIFY | IN_DONT_FOLLOW), 0);

        EXPECT_EQ(platform::ReplaceFileContents(path.string(), "written"), c.replaceError);
        if (!c.linked) {
            EXPECT_EQ(ReadFile(path), "written");
            close(watch);
            continue;
        }
        EXPECT_EQ(platform::ReplaceFileEnd(path.string(), "", "written"), c.endError);
        std::string bytes = "kept";
        EXPECT_EQ(platform::ReadRegularFile(path.string(), bytes), c.readError);
        EXPECT_EQ(bytes, "kept");

        char events[4096];
        EXPECT_LT(read(watch, events, sizeof events), 0) << "what the link names was opened or changed";
        close(watch);
        struct stat after;
        ASSERT_EQ(lstat(node.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(fs::read_symlink(path), node);
    }
    EXPECT_EQ(Entries(), made) << "a temporary file was left";
}

// Writers of one file (two processes saving the same player, or threads)
// each use a temporary file of their own: none fails, none leaves a mixture.
TEST_F(SafeFileTest, ConcurrentWritersOfOneFileNeverCollide) {
    const fs::path file = folder / "users.xml";
    const int kWriters = 4;
    const int kSaves = 50;
    std::vector<int> failures(kWriters, 0);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            const std::string content(1000 + w, char('a' + w));
            for (int i = 0; i < kSaves; ++i) {
                if (platform::ReplaceFileContents(file.string(), content) != 0) ++failures[w];
            }
        });
    }
    for (std::thread& t : writers) t.join();
    for (int w = 0; w < kWriters; ++w) EXPECT_EQ(failures[w], 0) << "writer " << w;
    const std::string last = ReadFile(file);
    ASSERT_GE(last.size(), 1000u);
    EXPECT_EQ(last, std::string(last.size(), last[0])) << "one writer's whole content";
    EXPECT_EQ(Entries(), 1u);
}

}  // namespace
