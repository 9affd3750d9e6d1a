#include "file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace platform {

namespace {

// The open files whose lock this process holds, by the path they were asked
// for. flock locks belong to the open file, so each stays open until
// released; O_CLOEXEC keeps programs this one starts from inheriting it.
std::mutex g_mutex;
std::map<std::string, int>& Held() {
    static std::map<std::string, int> held;
    return held;
}

}  // namespace

int HoldLock(const std::string& path) {
    if (path.empty()) return ENOENT;
    std::lock_guard<std::mutex> guard(g_mutex);
    if (Held().count(path)) return 0;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A lock file that exists but cannot be written to is locked all the same.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno == EAGAIN ? EWOULDBLOCK : errno;
        close(fd);
        return error;
    }
    Held()[path] = fd;
    return 0;
}

void ReleaseLock(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_mutex);
    const auto found = Held().find(path);
    if (found == Held().end()) return;
    // Closing the only descriptor of the open file ends its lock.
    close(found->second);
    Held().erase(found);
}

}  // namespace platform
