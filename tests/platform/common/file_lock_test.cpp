// The process-long file lock: one process at a time holds it, asking again is
// no error, it goes with the process or when released, a lock file that can
// only be read is locked all the same, and a child the holder forks (as a
// desktop message box is shown) never keeps it.
#include "file_lock.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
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
int LockElsewhere(const std::string& path, bool readOnly = false) {
    const pid_t child = fork();
    if (child == 0) {
        ObeyFileModes();
        if (readOnly) {
            const int fd = open(path.c_str(), O_RDWR);
            if (fd >= 0 || errno != EACCES) _exit(kCouldWrite);
        }
        _exit(platform::HoldLock(path) & 0xFF);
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
