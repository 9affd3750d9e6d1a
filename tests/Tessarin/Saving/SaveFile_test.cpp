// The save folder's lock as the game takes it: a link in the lock file's
// place goes, as it is, into a folder beside it named with the date and
// time, and a fresh lock file is taken; one that cannot be moved stays, and
// no lock is had, the answer saying what lies there and why it stays.
#include "Tessarin/Saving/SaveFile.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SavingTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Root's power to write any folder is given up (a player's copy has none).
void ObeyFileModes()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[0].effective &= ~(1u << cap);
    syscall(SYS_capset, &header, data);
}

// The dated folders beside the lock file.
std::vector<fs::path> DatedFolders(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("damaged_", 0) == 0)
            found.push_back(entry.path());
    return found;
}

}  // namespace

TEST(SaveFileLock, ALinkInTheLockFilesPlaceGoesAsideOrNoLockIsHad)
{
    using Tessarin::SaveFile::LockResult;
    const savingtest::TempFolder folder;
    const std::string lock = folder / "app.lock";
    savingtest::WriteFile(folder / "users.xml", "<Players/>");
    fs::create_symlink("users.xml", lock);

    // A folder that cannot be written: the link stays, and the lock is not
    // had (asked by a process of its own that obeys the folder's modes).
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    int answer[2];
    ASSERT_EQ(0, pipe(answer));
    const pid_t child = fork();
    if (child == 0) {
        ObeyFileModes();
        std::string why;
        const std::string told = std::to_string(int(Tessarin::SaveFile::HoldLock(lock, &why))) + " " + why;
        _exit(write(answer[1], told.data(), told.size()) == ssize_t(told.size()) ? 0 : 1);
    }
    close(answer[1]);
    std::string told;
    char buffer[512];
    for (ssize_t n; (n = read(answer[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, size_t(n));
    close(answer[0]);
    waitpid(child, nullptr, 0);
    fs::permissions(folder.Path(), fs::perms::owner_all);
    EXPECT_EQ(std::to_string(int(LockResult::Blocked)) +
                  " is a symbolic link to \"users.xml\", which cannot be moved (no folder can be made beside it: "
                  "Permission denied)",
              told);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(lock)));
    EXPECT_TRUE(DatedFolders(folder.Path()).empty());

    // It can be moved: it goes as it is, and a fresh lock file is held.
    Tessarin::SaveFile::LockFileAside aside;
    ASSERT_EQ(LockResult::Held, Tessarin::SaveFile::HoldLock(lock, nullptr, &aside));
    EXPECT_EQ("a symbolic link to \"users.xml\"", aside.found);
    const std::vector<fs::path> dated = DatedFolders(folder.Path());
    ASSERT_EQ(1u, dated.size());
    EXPECT_EQ(dated[0].string(), aside.folder);
    EXPECT_EQ("users.xml", fs::read_symlink(dated[0] / "app.lock").string());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    EXPECT_EQ("<Players/>", savingtest::ReadFile(folder / "users.xml"));
    Tessarin::SaveFile::ReleaseLock(lock);
}
