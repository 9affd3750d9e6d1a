// The process-long file lock: one process at a time holds it, asking again is
// no error, and it goes with the process or when released.
#include "file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// What a process of its own gets that asks for the lock (a child that opens
// the file itself and ends at once, which releases whatever it took): 0 or
// the errno value. With takeForGood, it takes it the way the program does.
int LockElsewhere(const std::string& path, bool takeForGood = false) {
    const pid_t child = fork();
    if (child == 0) {
        if (takeForGood) _exit(platform::HoldLock(path) & 0xFF);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0666);
        _exit(fd < 0 ? errno & 0xFF : flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno & 0xFF);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(FileLock, OneProcessAtATimeUntilItReleasesOrEnds) {
    const fs::path folder = fs::temp_directory_path() / "veilmark_file_lock";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = (folder / "app.lock").string();

    // Free: another process takes it for good, and its end gives it up.
    EXPECT_EQ(0, LockElsewhere(path, true));
    EXPECT_TRUE(fs::is_regular_file(path));

    ASSERT_EQ(0, platform::HoldLock(path));
    EXPECT_EQ(0, platform::HoldLock(path)) << "asking again while holding it";
    EXPECT_EQ(EWOULDBLOCK, LockElsewhere(path));

    platform::ReleaseLock(path);
    EXPECT_EQ(0, LockElsewhere(path));

    // A lock file that cannot be written to is locked all the same; a folder
    // that does not exist gives the reason.
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_EQ(0, platform::HoldLock(path));
    EXPECT_EQ(EWOULDBLOCK, LockElsewhere(path));
    platform::ReleaseLock(path);
    EXPECT_EQ(ENOENT, platform::HoldLock((folder / "missing" / "app.lock").string()));
    fs::remove_all(folder);
}
