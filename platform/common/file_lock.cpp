#include "file_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace platform {

namespace {

// The lock is an open-file-description lock over the whole file: it belongs
// to the one opening of the file that took it, not to the process, so
// opening and closing the same file again elsewhere in the program (a save
// file or the log that is a link to it) leaves it held. A forked child shares
// that opening through its copy of the descriptor; it closes its copy at
// once (see AfterForkInChild), so that the lock belongs to this process
// alone: a child (a desktop message box is shown from one) neither holds
// nor keeps it, and a game that was killed while such a child lives on
// leaves its save folder free. O_CLOEXEC keeps programs this one starts
// from inheriting it.
//
// Only a regular file with no other name is locked: the lock would
// otherwise sit on a file the program uses for something else (through a
// symbolic link, or a hard link of the players' list), whose saves replace
// it by a new file and leave the name unlocked. A lock file that is opened
// is checked on the descriptor that is locked, so what the name comes to
// mean between the look and the lock does not matter.
//
// The lock file's folder is locked as well (flock, which also belongs to
// the opening that took it), where its file system has such locks: a writer
// that replaces a file crash-safely and follows a link to its target (a
// save file or the log that is a symbolic link to the lock file) renames a
// new file over the lock file, whose name is unlocked from then on, while a
// folder is never replaced so. A lock file that is no file of its own is
// set aside while the folder is held, so that no two copies move what the
// other has just made.
//
// A lock file this process may only read can carry only a shared (read)
// lock, which excludes writers but not other readers: such a lock counts as
// held only while no other process holds one too, so of two copies that find
// the file read-only the second is refused as well. (Two starting at the same
// instant may both be refused; never may both run.)
std::mutex g_mutex;
struct Held {
    int fd;        // the lock file's, holding its lock
    int folderFd;  // its folder's, holding the folder's lock; -1 when none
    pid_t owner;   // the process that took it
};
std::map<std::string, Held>& HeldLocks() {
    static std::map<std::string, Held> held;
    return held;
}

int Lock(int fd, short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long
    int result;
    do {
        result = fcntl(fd, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return 0;
    return errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
}

// Whether another opening of the file (in any process) holds a lock on it.
bool OthersHoldIt(int fd) {
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// Whether what lies at path itself (a link is not followed) is there and is
// not a regular file.
bool NotARegularFile(const std::string& path) {
    struct stat seen;
    return lstat(path.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode);
}

// Opens the lock file at path and locks it: 0 with the descriptor in *out,
// EWOULDBLOCK when another process holds it, kNotALockFile, or errno. Only a
// regular file is opened, without following a link and without waiting. It
// is locked before its names are counted: a file that another process holds
// locked is in use, whatever else names it.
int OpenAndLock(const std::string& path, int* out) {
    if (NotARegularFile(path)) return kNotALockFile;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    bool readOnly = false;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | flags, 0666);
    // A lock file that exists but cannot be written to is locked all the same.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        fd = open(path.c_str(), O_RDONLY | flags);
        readOnly = true;
    }
    if (fd < 0) {
        const int error = errno;
        // Something else was put there since the look (a link: ELOOP).
        return NotARegularFile(path) ? kNotALockFile : error;
    }
    int error = Lock(fd, readOnly ? F_RDLCK : F_WRLCK);
    if (error == 0 && readOnly && OthersHoldIt(fd)) error = EWOULDBLOCK;
    struct stat opened;
    if (error == 0 && (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1))
        error = kNotALockFile;
    if (error != 0) {
        close(fd);
        return error;
    }
    *out = fd;
    return 0;
}

// The folder that holds path: the descriptor of the folder that holds it,
// or -1 when it cannot be opened.
int OpenFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool SameFile(int a, int b) {
    struct stat first, second;
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Locks the folder that holds the lock file (see above): 0 with its
// descriptor in *out, or -1 there when the folder cannot be locked (it
// cannot be opened, or its file system has no such locks; a folder this
// process locked already for another lock file in it is not locked twice);
// EWOULDBLOCK when another process holds it.
int LockFolder(const std::string& path, int* out) {
    *out = -1;
    const int fd = OpenFolderOf(path);
    if (fd < 0) return 0;  // opening the lock file fails as well, and says why
    for (const auto& entry : HeldLocks()) {
        if (entry.second.folderFd >= 0 && SameFile(fd, entry.second.folderFd)) {
            close(fd);
            return 0;
        }
    }
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        *out = fd;
        return 0;
    }
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? EWOULDBLOCK : 0;
}

// A forked child starts with copies of the descriptors, which share the
// parent's locks: it closes them at once (which ends nothing of the
// parent's: its own descriptors still hold the openings) and forgets them,
// so that it holds no lock and can ask for one as any other process does.
void PrepareFork() { g_mutex.lock(); }
void AfterForkInParent() { g_mutex.unlock(); }
void AfterForkInChild() {
    for (const auto& entry : HeldLocks()) {
        close(entry.second.fd);
        if (entry.second.folderFd >= 0) close(entry.second.folderFd);
    }
    HeldLocks().clear();
    g_mutex.unlock();
}

}  // namespace

int HoldLock(const std::string& path, const SetAsideFunc& setAside) {
    if (path.empty()) return ENOENT;
    static const bool forkHandled = pthread_atfork(&PrepareFork, &AfterForkInParent, &AfterForkInChild) == 0;
    (void)forkHandled;
    std::lock_guard<std::mutex> guard(g_mutex);
    const auto found = HeldLocks().find(path);
    if (found != HeldLocks().end()) {
        if (found->second.owner == getpid()) return 0;
        // Left by a parent whose fork handlers did not run (a raw clone).
        close(found->second.fd);
        if (found->second.folderFd >= 0) close(found->second.folderFd);
        HeldLocks().erase(found);
    }
    int folderFd = -1;
    int error = LockFolder(path, &folderFd);
    int fd = -1;
    if (error == 0) error = OpenAndLock(path, &fd);
    // Set aside while the folder is held (where it can be), so that no other
    // copy moves what this one has just made.
    if (error == kNotALockFile && setAside && setAside(path)) error = OpenAndLock(path, &fd);
    if (error != 0) {
        if (folderFd >= 0) close(folderFd);
        return error;
    }
    HeldLocks()[path] = Held{fd, folderFd, getpid()};
    return 0;
}

void ReleaseLock(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_mutex);
    const auto found = HeldLocks().find(path);
    if (found == HeldLocks().end()) return;
    // Closing the descriptors ends the locks: no other descriptor shares
    // their openings (children close their copies at once). The folder's
    // stays with another lock file of this process in the same folder.
    const Held held = found->second;
    HeldLocks().erase(found);
    close(held.fd);
    if (held.folderFd < 0) return;
    for (auto& entry : HeldLocks()) {
        if (entry.second.folderFd < 0) {
            const int folder = OpenFolderOf(entry.first);
            const bool same = folder >= 0 && SameFile(folder, held.folderFd);
            if (folder >= 0) close(folder);
            if (same) {
                entry.second.folderFd = held.folderFd;
                return;
            }
        }
    }
    close(held.folderFd);
}

}  // namespace platform
