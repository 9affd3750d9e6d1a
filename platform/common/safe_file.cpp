#include "safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {

namespace {

std::atomic<int> g_failWith{0};
std::atomic<unsigned> g_counter{0};

// The file a path names: a symbolic link is followed to the file it points at.
std::string TargetOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (realpath(path.c_str(), real)) return real;
    }
    return path;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Creates a temporary file beside target whose name no other writer uses:
// the process id and a counter of this process make it unique, and O_EXCL
// refuses a name that is taken all the same.
int CreateTemporary(const std::string& target, mode_t mode, std::string* name) {
    const std::string pid = std::to_string(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = target + "." + pid + "-" + std::to_string(g_counter.fetch_add(1)) + ".tmp";
        const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Flushes the folder's entries, so that a rename in it reaches the disk.
// File systems that cannot flush a folder say so with EINVAL; that is no
// failure of the save.
int FlushFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    close(fd);
    return error;
}

}  // namespace

int ReplaceFileContents(const std::string& path, const std::string& bytes, unsigned newFileMode) {
    if (path.empty()) return ENOENT;
    const std::string target = TargetOf(path);
    struct stat old;
    const bool replacing = stat(target.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return EISDIR;

    std::string temporary;
    const int fd = CreateTemporary(target, mode_t(newFileMode & 07777), &temporary);
    if (fd < 0) return errno;
    auto fail = [&](int error) {
        close(fd);
        unlink(temporary.c_str());
        return error;
    };
    if (replacing && fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);

    const int injected = g_failWith.load();
    if (injected != 0) {
        WriteAll(fd, bytes.data(), bytes.size() / 2);
        return fail(injected);
    }
    if (!WriteAll(fd, bytes.data(), bytes.size())) return fail(errno);
    if (fsync(fd) != 0) return fail(errno);
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return error;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return error;
    }
    return FlushFolder(FolderOf(target));
}

void SetReplaceFailureForTesting(int error) { g_failWith.store(error); }

}  // namespace platform
