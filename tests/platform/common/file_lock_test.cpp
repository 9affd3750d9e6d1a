// The process-long file lock: one process at a time holds it, asking again is
// no error, it goes with the process or when released, a lock file that can
// only be read is locked all the same, a child the holder forks (as a
// desktop message box is shown) never keeps it, the holder's own use of the
// file never ends it, and a link or the like in the lock file's place is
// never locked where it is.
#include "file_lock.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// A folder of this test's own, removed at its end.
class FileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "file_lock_XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
        folder_ = pattern;
        path_ = (folder_ / "app.lock").string();
    }
    void TearDown() override {
        platform::ReleaseLock(path_);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    fs::path folder_;
    std::string path_;
};

// A process that may do only what the file's modes let it: root's power to
// write any file is given up (as a player's copy of the game has none). For a
// normal user this changes nothing.
void ObeyFileModes() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) data[0].effective &= ~(1u << cap);
    syscall(SYS_capset, &header, data);
}

// The child's answer when the file could be written although the test made
// it read-only for it.
constexpr int kCouldWrite = 200;

// What a process of its own gets that asks for the lock as the program does
// (a child that ends at once, which gives up whatever it took): 0 or the
// errno value. With readOnly, the child first checks that the file can only
// be read for it.
// With setAside, the child asks as the program does for a lock file that is
// no file of its own (kNotALockFile comes back as 255).
int LockElsewhere(const std::string& path, bool readOnly = false,
                  const platform::SetAsideFunc& setAside = nullptr) {
    const pid_t child = fork();
    if (child == 0) {
        ObeyFileModes();
        if (readOnly) {
            const int fd = open(path.c_str(), O_RDWR);
            if (fd >= 0 || errno != EACCES) _exit(kCouldWrite);
        }
        _exit(platform::HoldLock(path, setAside) & 0xFF);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child that takes the lock as the program does and holds it until
// StopHolding; its answer is known when StartHolding returns.
struct Holder {
    pid_t pid = -1;
    int answer = -1;
};
Holder StartHolding(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return Holder();
    Holder holder;
    holder.pid = fork();
    if (holder.pid == 0) {
        ObeyFileModes();
        const int answer = platform::HoldLock(path);
        if (write(ready[1], &answer, sizeof answer) != sizeof answer) _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    if (read(ready[0], &holder.answer, sizeof holder.answer) != sizeof holder.answer) holder.answer = -1;
    close(ready[0]);
    return holder;
}
void StopHolding(const Holder& holder) {
    if (holder.pid <= 0) return;
    kill(holder.pid, SIGKILL);
    waitpid(holder.pid, nullptr, 0);
}

}  // namespace

TEST_F(FileLockTest, OneProcessAtATimeUntilItReleasesOrEnds) {
    // Free: another process takes it, and its end gives it up.
    EXPECT_EQ(0, LockElsewhere(path_));
    EXPECT_TRUE(fs::is_regular_file(path_));

    ASSERT_EQ(0, platform::HoldLock(path_));
    EXPECT_EQ(0, platform::HoldLock(path_)) << "asking again while holding it";
    EXPECT_EQ(EWOULDBLOCK, LockElsewhere(path_));

    platform::ReleaseLock(path_);
    EXPECT_EQ(0, LockElsewhere(path_));

    // Held elsewhere: refused here until the holder ends.
    const Holder holder = StartHolding(path_);
    EXPECT_EQ(0, holder.answer);
    EXPECT_EQ(EWOULDBLOCK, platform::HoldLock(path_));
    StopHolding(holder);
    EXPECT_EQ(0, platform::HoldLock(path_));

    // A second lock file of this process in the same folder: the folder
    // stays held while either is.
    const std::string second = (folder_ / "other.lock").string();
    ASSERT_EQ(0, platform::HoldLock(second));
    platform::ReleaseLock(path_);
    EXPECT_EQ(EWOULDBLOCK, LockElsewhere((folder_ / "third.lock").string()));
    platform::ReleaseLock(second);
    EXPECT_EQ(0, LockElsewhere((folder_ / "third.lock").string()));

    // A folder that does not exist gives the reason.
    EXPECT_EQ(ENOENT, platform::HoldLock((folder_ / "missing" / "app.lock").string()));
}

// A lock file that exists but cannot be written to is locked all the same,
// between two copies that can only read it and between one that can write it
// (root's) and one that cannot.
TEST_F(FileLockTest, AReadOnlyLockFileIsLockedAllTheSame) {
    ASSERT_EQ(0, LockElsewhere(path_));
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_NE(kCouldWrite, LockElsewhere(path_, true)) << "the lock file could still be written";

    // Held here (root writes any file; a normal user only reads this one):
    // the read-only copy is refused.
    ASSERT_EQ(0, platform::HoldLock(path_));
    EXPECT_EQ(EWOULDBLOCK, LockElsewhere(path_, true));
    platform::ReleaseLock(path_);

    // Held by a read-only copy: refused here, and to another read-only copy.
    const Holder holder = StartHolding(path_);
    EXPECT_EQ(0, holder.answer);
    EXPECT_EQ(EWOULDBLOCK, platform::HoldLock(path_));
    EXPECT_EQ(EWOULDBLOCK, LockElsewhere(path_, true));
    StopHolding(holder);
    EXPECT_EQ(0, LockElsewhere(path_, true));
    EXPECT_EQ(0, platform::HoldLock(path_));
}

// A child the holder forks (a desktop message box is shown from one) keeps
// no lock: when the holder ends while the child lives on, the lock is free.
// The child itself, asking for the lock, is refused while its parent holds it.
TEST_F(FileLockTest, AForkedChildNeverKeepsTheLock) {
    int told[2];
    ASSERT_EQ(0, pipe(told));
    const pid_t holder = fork();
    if (holder == 0) {
        close(told[0]);
        int inner[2];
        if (pipe(inner) != 0 || platform::HoldLock(path_) != 0) _exit(1);
        const pid_t child = fork();
        if (child == 0) {
            // The child asks while its parent holds it, then lives on.
            const int answer = platform::HoldLock(path_);
            if (write(inner[1], &answer, sizeof answer) != sizeof answer) _exit(1);
            pause();
            _exit(0);
        }
        int answer = -1;
        if (read(inner[0], &answer, sizeof answer) != sizeof answer) _exit(1);
        if (write(told[1], &child, sizeof child) != sizeof child) _exit(1);
        if (write(told[1], &answer, sizeof answer) != sizeof answer) _exit(1);
        _exit(0);
    }
    close(told[1]);
    int status = 0;
    waitpid(holder, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    pid_t child = -1;
    int childAnswer = -1;
    ASSERT_EQ(ssize_t(sizeof child), read(told[0], &child, sizeof child));
    ASSERT_EQ(ssize_t(sizeof childAnswer), read(told[0], &childAnswer, sizeof childAnswer));
    close(told[0]);
    EXPECT_EQ(EWOULDBLOCK, childAnswer) << "the forked child took its parent's lock as its own";

    // The holder has ended; its child still lives.
    EXPECT_EQ(0, kill(child, 0));
    EXPECT_EQ(0, LockElsewhere(path_));
    EXPECT_EQ(0, platform::HoldLock(path_));
    kill(child, SIGKILL);
}

namespace {

// Whether another process finds a lock on the file itself (whatever its
// folder's lock says).
bool FileLockedElsewhere(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(path.c_str(), O_RDONLY);
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        _exit(fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

}  // namespace

// The holder's own use of the lock file never ends the lock: opening and
// closing it, by its name or through a link to it (as a save file or the log
// that is such a link is read and written), nor a new file put in its place
// by a writer that follows such a link and renames its new file over the
// link's target.
TEST_F(FileLockTest, TheHoldersOwnUseOfTheFileNeverEndsTheLock) {
    ASSERT_EQ(0, platform::HoldLock(path_));
    const std::string link = (folder_ / "Log.html").string();
    fs::create_symlink(path_, link);
    for (const std::string& name : {path_, link}) {
        const int fd = open(name.c_str(), O_RDWR);
        ASSERT_LE(0, fd) << name;
        EXPECT_EQ(1, write(fd, "x", 1));
        close(fd);
        EXPECT_TRUE(FileLockedElsewhere(path_)) << "the lock ended with a descriptor of " << name;
    }
    EXPECT_EQ(EWOULDBLOCK, LockElsewhere(path_));

    const std::string written = path_ + ".1-0.tmp";
    std::ofstream(written) << "<html>";
    ASSERT_EQ(0, rename(written.c_str(), fs::canonical(link).c_str()));
    EXPECT_EQ(EWOULDBLOCK, LockElsewhere(path_)) << "a new file in the lock file's place is free";
}

namespace {

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// A symbolic link in the lock file's place (to a file the program uses, or to
// nothing), a file with another name, a folder or a named pipe is never
// locked there and never waited on: without a way to set it aside the
// answer says so and it stays as it was; with one, it is handed over and a
// fresh file is locked in its place, which the next copy is refused. What a
// link names is never touched.
TEST_F(FileLockTest, ALockFileThatIsNoFileOfItsOwnIsNeverLockedInPlace) {
    const fs::path used = folder_ / "users.xml";
    const struct {
        const char* what;
        void (*make)(const fs::path& lock, const fs::path& used);
    } cases[] = {
        {"a symbolic link to a file", [](const fs::path& lock, const fs::path& used) { fs::create_symlink(used, lock); }},
        {"a symbolic link to nothing",
         [](const fs::path& lock, const fs::path& used) { fs::create_symlink(used.string() + ".gone", lock); }},
        {"a hard link of a file", [](const fs::path& lock, const fs::path& used) { fs::create_hard_link(used, lock); }},
        {"a folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }},
        {"a named pipe", [](const fs::path& lock, const fs::path&) { ASSERT_EQ(0, mkfifo(lock.c_str(), 0600)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(used, std::ios::binary) << "<players/>";
        c.make(path_, used);
        struct stat before;
        ASSERT_EQ(0, lstat(path_.c_str(), &before));

        EXPECT_EQ(platform::kNotALockFile & 0xFF, LockElsewhere(path_));
        std::string handed;
        EXPECT_EQ(platform::kNotALockFile, platform::HoldLock(path_, [&](const std::string& at) {
            handed = at;
            return false;
        }));
        EXPECT_EQ(path_, handed);
        struct stat after;
        ASSERT_EQ(0, lstat(path_.c_str(), &after));
        EXPECT_EQ(before.st_ino, after.st_ino) << "it did not stay where it was";

        const fs::path aside = folder_ / "aside";
        ASSERT_EQ(0, platform::HoldLock(path_, [&](const std::string& at) { return rename(at.c_str(), aside.c_str()) == 0; }));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path_)));
        EXPECT_EQ(EWOULDBLOCK, LockElsewhere(path_, false, [](const std::string&) { return true; }));
        ASSERT_EQ(0, lstat(aside.c_str(), &after));
        EXPECT_EQ(before.st_ino, after.st_ino) << "something else was set aside";
        EXPECT_EQ("<players/>", Contents(used));

        platform::ReleaseLock(path_);
        fs::remove_all(aside);
        fs::remove(path_);
    }
}

// A lock file another process holds is in use, whatever names it has gained
// since: it is never set aside from under its holder. And while one process
// holds the folder (as a copy that sets a lock file aside does), another
// that finds a link there is refused and moves nothing.
TEST_F(FileLockTest, ALockFileInUseIsNeverSetAside) {
    const Holder holder = StartHolding(path_);
    ASSERT_EQ(0, holder.answer);
    fs::create_hard_link(path_, folder_ / "Log.html");
    bool handed = false;
    EXPECT_EQ(EWOULDBLOCK, platform::HoldLock(path_, [&](const std::string&) { return handed = true; }));
    EXPECT_FALSE(handed);
    StopHolding(holder);

    fs::remove(path_);
    fs::create_symlink(folder_ / "Log.html", path_);
    const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_LE(0, folder);
    ASSERT_EQ(0, flock(folder, LOCK_EX));
    EXPECT_EQ(EWOULDBLOCK, LockElsewhere(path_, false, [](const std::string& at) { return unlink(at.c_str()) == 0; }));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path_)));
    close(folder);
}
