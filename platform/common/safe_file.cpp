#include "safe_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "folder_listing.h"

namespace platform {

namespace {

std::atomic<int> g_failWith{0};
std::atomic<unsigned> g_counter{0};
std::atomic<RemovedTemporaryReporter> g_reportRemoved{nullptr};

// The file a path names: a symbolic link is followed to the file it points
// at; *linked tells whether it was (a dangling link is not: it names itself).
std::string TargetOf(const std::string& path, bool* linked) {
    *linked = false;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (realpath(path.c_str(), real)) {
            *linked = true;
            return real;
        }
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

// Splits a temporary file's name of this writer ("<file>.<pid>-<n>.tmp")
// into the file it was for and the writer's process number; false when the
// name is not one.
bool SplitTemporary(const std::string& name, std::string* file, long* pid) {
    const std::string suffix = ".tmp";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const size_t dot = name.rfind('.', name.size() - suffix.size() - 1);
    if (dot == std::string::npos || dot == 0) return false;
    const std::string middle = name.substr(dot + 1, name.size() - suffix.size() - dot - 1);
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size() || dash > 9 ||
        middle.find_first_not_of("0123456789-") != std::string::npos || middle.find('-', dash + 1) != std::string::npos)
        return false;
    *file = name.substr(0, dot);
    *pid = std::strtol(middle.substr(0, dash).c_str(), nullptr, 10);
    return true;
}

// The process number in a temporary file's name of this writer for target
// ("<file>.<pid>-<n>.tmp"), or 0 when the name is not one.
long TemporaryOwner(const std::string& name, const std::string& file) {
    std::string of;
    long pid = 0;
    return SplitTemporary(name, &of, &pid) && of == file ? pid : 0;
}

// Removes what writers of target left behind when they were killed in the
// middle of a save: temporary files of target's whose process no longer runs.
// A temporary of a process that runs (this one's included) is a save in
// progress and stays. Only regular files are the writer's own: a link or
// anything else that merely bears such a name stays. The paths of the files
// removed are added to removed. The folder's entries come from the listing
// that a batch of saves shares, when one is.
void RemoveStaleTemporaries(const std::string& target, std::vector<std::string>* removed) {
    const size_t slash = target.rfind('/');
    const std::string file = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string folder = FolderOf(target);
    const std::string base = folder == "/" ? "" : folder;
    for (const std::string& name : FolderEntriesStartingWith(folder, file + ".")) {
        const long pid = TemporaryOwner(name, file);
        if (pid <= 0 || pid == long(getpid())) continue;
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string path = base + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (unlink(path.c_str()) == 0) {
            removed->push_back(path);
            FolderEntryRemoved(folder, name);
        }
    }
}

// Moves all `size` bytes through `step(done)`, a read or write of the bytes
// from `done` on that returns how many it moved, going on after an
// interruption. False with errno set when a step fails, or moves nothing
// (errno is then `none`).
template <class Step>
bool MoveAll(size_t size, int none, Step step) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = none;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
    return MoveAll(size, EIO, [&](size_t done) { return write(fd, data + done, size - done); });
}

bool WriteAllAt(int fd, const char* data, size_t size, off_t at) {
    return MoveAll(size, EIO, [&](size_t done) { return pwrite(fd, data + done, size - done, at + off_t(done)); });
}

// Reading past the file's end moves nothing: the file is shorter than it was.
bool ReadAllAt(int fd, char* data, size_t size, off_t at) {
    return MoveAll(size, EILSEQ, [&](size_t done) { return pread(fd, data + done, size - done, at + off_t(done)); });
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

// ReplaceFileContents; the paths of the stale temporary files it removed on
// the way are added to removed.
int Replace(const std::string& path, const std::string& bytes, unsigned newFileMode, std::vector<std::string>* removed) {
    if (path.empty()) return ENOENT;
    bool linked = false;
    const std::string target = TargetOf(path, &linked);
    struct stat old;
    const bool replacing = stat(target.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return EISDIR;
    // A link is written through to a file only: what it names when that is
    // a device, a named pipe or a socket may lie anywhere and is nobody's
    // file to replace. Nothing there is opened, and nothing is made beside it.
    if (linked && replacing && !S_ISREG(old.st_mode)) return EINVAL;

    RemoveStaleTemporaries(target, removed);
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
    const std::string folder = FolderOf(target);
    FolderEntryAdded(folder, target.substr(target.rfind('/') + 1));
    return FlushFolder(folder);
}

}  // namespace

int ReplaceFileContents(const std::string& path, const std::string& bytes, unsigned newFileMode) {
    std::vector<std::string> removed;
    const int error = Replace(path, bytes, newFileMode, &removed);
    // Told once the file is in place, so that the report may itself write
    // files (the game log among them).
    if (RemovedTemporaryReporter report = g_reportRemoved.load())
        for (const std::string& name : removed) report(name);
    return error;
}

int ReplaceFileEnd(const std::string& path, const std::string& oldEnd, const std::string& newEnd) {
    if (path.empty()) return ENOENT;
    // Only a file is opened: opening a device or a named pipe (a link to
    // one) for writing is already acting on it.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EILSEQ;
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    auto finish = [fd](int error) {
        if (close(fd) != 0 && error == 0) error = errno;
        return error;
    };
    if (fstat(fd, &st) != 0) return finish(errno);
    if (!S_ISREG(st.st_mode) || size_t(st.st_size) < oldEnd.size()) return finish(EILSEQ);
    const off_t at = st.st_size - off_t(oldEnd.size());
    std::string found(oldEnd.size(), '\0');
    if (!ReadAllAt(fd, &found[0], found.size(), at)) return finish(errno);
    if (found != oldEnd) return finish(EILSEQ);

    // A write that fails part-way is undone: the file is cut back to its old
    // length and its old end written again over blocks it already had.
    auto undo = [&](int error) {
        if (ftruncate(fd, st.st_size) == 0) WriteAllAt(fd, oldEnd.data(), oldEnd.size(), at);
        return finish(error);
    };
    const int injected = g_failWith.load();
    if (injected != 0) {
        WriteAllAt(fd, newEnd.data(), newEnd.size() / 2, at);
        return undo(injected);
    }
    if (!WriteAllAt(fd, newEnd.data(), newEnd.size(), at)) return undo(errno);
    if (newEnd.size() < oldEnd.size() && ftruncate(fd, at + off_t(newEnd.size())) != 0) return undo(errno);
    return finish(0);
}

std::string TemporaryFileOf(const std::string& name) {
    std::string file;
    long pid = 0;
    return SplitTemporary(name, &file, &pid) ? file : std::string();
}

int ReadRegularFile(const std::string& path, std::string& bytes) {
    if (path.empty()) return ENOENT;
    // What is no file is refused without opening it (opening a device acts
    // on it); what became one since is refused after the open. Without
    // O_NONBLOCK, opening a named pipe would wait for a writer.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    int error = 0;
    if (fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    } else {
        std::string read;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = errno;
                break;
            }
            if (n == 0) break;
            read.append(buffer, size_t(n));
        }
        if (error == 0) bytes.swap(read);
    }
    close(fd);
    return error;
}

void SetRemovedTemporaryReporter(RemovedTemporaryReporter report) { g_reportRemoved.store(report); }

void SetReplaceFailureForTesting(int error) { g_failWith.store(error); }

}  // namespace platform
