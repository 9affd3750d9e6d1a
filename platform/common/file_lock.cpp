#include "file_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace platform {

namespace {

// The lock is a POSIX record lock over the whole file. It belongs to this
// process alone: a child this process forks (a desktop message box is shown
// from one) neither holds nor keeps it, so a game that was killed while such
// a child lives on leaves its save folder free. A record lock ends when the
// process closes any descriptor of the file, so the descriptor that holds it
// stays open until released, and nothing else in the program opens the lock
// file. O_CLOEXEC keeps programs this one starts from inheriting it.
//
// A lock file this process may only read can carry only a shared (read)
// lock, which excludes writers but not other readers: such a lock counts as
// held only while no other process holds one too, so of two copies that find
// the file read-only the second is refused as well. (Two starting at the same
// instant may both be refused; never may both run.)
std::mutex g_mutex;
struct Held {
    int fd;
    pid_t owner;  // the process that took it
};
std::map<std::string, Held>& HeldLocks() {
    static std::map<std::string, Held> held;
    return held;
}

int Lock(int fd, short type, int command) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long
    int result;
    do {
        result = fcntl(fd, command, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return 0;
    return errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
}

// Whether another process holds any lock on the file.
bool OthersHoldIt(int fd) {
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// A forked child starts with copies of the descriptors but none of the
// locks: it forgets them (closing its copies ends nothing of the parent's),
// so that it can ask for the lock as any other process does.
void PrepareFork() { g_mutex.lock(); }
void AfterForkInParent() { g_mutex.unlock(); }
void AfterForkInChild() {
    for (const auto& entry : HeldLocks()) close(entry.second.fd);
    HeldLocks().clear();
    g_mutex.unlock();
}

}  // namespace

int HoldLock(const std::string& path) {
    if (path.empty()) return ENOENT;
    static const bool forkHandled = pthread_atfork(&PrepareFork, &AfterForkInParent, &AfterForkInChild) == 0;
    (void)forkHandled;
    std::lock_guard<std::mutex> guard(g_mutex);
    const auto found = HeldLocks().find(path);
    if (found != HeldLocks().end()) {
        if (found->second.owner == getpid()) return 0;
        // Left by a parent whose fork handlers did not run (a raw clone).
        close(found->second.fd);
        HeldLocks().erase(found);
    }
    bool readOnly = false;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A lock file that exists but cannot be written to is locked all the same.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        readOnly = true;
    }
    if (fd < 0) return errno;
    int error = Lock(fd, readOnly ? F_RDLCK : F_WRLCK, F_SETLK);
    if (error == 0 && readOnly && OthersHoldIt(fd)) error = EWOULDBLOCK;
    if (error != 0) {
        close(fd);
        return error;
    }
    HeldLocks()[path] = Held{fd, getpid()};
    return 0;
}

void ReleaseLock(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_mutex);
    const auto found = HeldLocks().find(path);
    if (found == HeldLocks().end()) return;
    // Closing the descriptor ends the process's lock on the file.
    close(found->second.fd);
    HeldLocks().erase(found);
}

}  // namespace platform
