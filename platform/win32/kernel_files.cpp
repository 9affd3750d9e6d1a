// kernel32 stand-in: handles, last error, files, folders and file searches.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>

#include "paths.h"
#include "win_internal.h"

namespace win32 {

namespace {
// Per-thread error code that GetLastError returns. Code inside this namespace writes it directly;
// code outside it goes through SetLastError.
thread_local DWORD t_lastError = 0;

// Guards g_handles and g_nextHandle. It is held only for a map lookup, insert or erase, never
// while file I/O runs.
std::mutex g_handleLock;
// Maps each handle value to its object. Because GetKernelObject hands out a shared_ptr copy, a
// caller can keep using an object after another thread has closed its handle.
std::map<uintptr_t, std::shared_ptr<KernelObject>> g_handles;
// Next handle value. It starts above zero, so no handle is null, and it steps by 4 for each
// object: 0x100, 0x104, 0x108. A value is not handed out again unless the counter wraps.
uintptr_t g_nextHandle = 0x100;

// Owns an open descriptor. The destructor runs when the last shared_ptr lets go, so the close and
// any delete-on-close unlink happen then, not necessarily inside CloseHandle.
struct FileObject : KernelObject {
    FileObject() : KernelObject(File) {}
    ~FileObject() override {
        if (fd >= 0) close(fd);
        if (deleteOnClose) unlink(path.c_str());
    }
    int fd = -1;
    std::string path;
    bool deleteOnClose = false;
};

// Holds the matching names, read all at once by FindFirstFileA. next indexes the next name to
// report, and FillFindData skips any entry that has vanished by the time its turn comes.
struct FindObject : KernelObject {
    FindObject() : KernelObject(Find) {}
    std::string folder;  // POSIX form, ends in '/'
    std::vector<std::string> names;
    size_t next = 0;
};

// Matches greedily and backtracks only to the most recent '*'. Trace of "a*c" against "abc": 'a'
// matches. The star records resume at 'b'. Then 'c' against 'b' fails, so the pattern restarts
// after the star and name moves to 'c'. 'c' matches and both strings end, giving true.
bool WildcardMatch(const char* pattern, const char* name) {
    // '*' any run, '?' one character; ASCII case ignored.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern && (*pattern == '?' ||
                                std::tolower(static_cast<unsigned char>(*pattern)) ==
                                    std::tolower(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            // On a mismatch after a star, the star takes one more character. The pattern restarts
            // just past the star, and the name restarts one past where the last attempt began.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // Reached only when the name is used up, with trailing stars already skipped above. So "abc*"
    // matches "abc" but "abc?" does not.
    return *pattern == 0;
}

// Windows reads "*.*" as every name, with or without a dot.
bool FindPatternMatch(const std::string& pattern, const std::string& name) {
    // Without this shortcut "*.*" would need a literal dot, and a name such as "README" would fail
    // to match.
    if (pattern == "*.*" || pattern == "*") return true;
    return WildcardMatch(pattern.c_str(), name.c_str());
}

// Offsets the seconds, scales them to 100-nanosecond ticks and adds nanoseconds/100; for example
// 999 ns adds 9 ticks and the remainder is dropped. The 64-bit sum is then split into low and high
// DWORDs.
FILETIME ToFileTime(time_t seconds, long nanoseconds) {
    // 100-nanosecond intervals since 1601-01-01.
    const uint64_t ticks = (uint64_t(seconds) + 11644473600ull) * 10000000ull + uint64_t(nanoseconds) / 100;
    FILETIME ft;
    ft.dwLowDateTime = DWORD(ticks);
    ft.dwHighDateTime = DWORD(ticks >> 32);
    return ft;
}

// Only the folder and read-only bits are derived. Read-only means access(W_OK) fails for this
// process, not that a mode bit is clear. NORMAL is returned only when neither bit applies.
DWORD AttributesOf(const std::string& path, const struct stat& st) {
    DWORD attr = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if (access(path.c_str(), W_OK) != 0) attr |= FILE_ATTRIBUTE_READONLY;
    return attr ? attr : FILE_ATTRIBUTE_NORMAL;
}

// Uses stat, so a link reports its target's details, and a vanished entry or dangling link returns
// false for the caller to skip. Folders keep size zero from the memset. The cFileName copy depends
// on FindFirstFileA having dropped names of MAX_PATH characters or more.
bool FillFindData(const std::string& folder, const std::string& name, LPWIN32_FIND_DATAA data) {
    const std::string full = folder + name;
    struct stat st;
    if (stat(full.c_str(), &st) != 0) return false;
    std::memset(data, 0, sizeof(*data));
    data->dwFileAttributes = AttributesOf(full, st);
    // On POSIX st_ctim is the time of the last status change; it is reported here as the creation
    // time.
    data->ftCreationTime = ToFileTime(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    data->ftLastAccessTime = ToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    data->ftLastWriteTime = ToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    if (!S_ISDIR(st.st_mode)) {
        data->nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
        data->nFileSizeLow = DWORD(uint64_t(st.st_size));
    }
    std::memcpy(data->cFileName, name.c_str(), name.size() + 1);
    return true;
}

// Returns null with ERROR_INVALID_HANDLE for an unknown handle or one of another kind, such as a
// search handle.
std::shared_ptr<FileObject> GetFile(HANDLE h) {
    return std::static_pointer_cast<FileObject>(GetKernelObject(h, KernelObject::File));
}
}  // namespace

// Stores the object under a fresh handle value. The table now shares ownership of the object until
// the handle is closed.
HANDLE AddKernelObject(std::shared_ptr<KernelObject> object) {
    std::lock_guard<std::mutex> lock(g_handleLock);
    const uintptr_t id = g_nextHandle;
    g_nextHandle += 4;
    g_handles[id] = std::move(object);
    return reinterpret_cast<HANDLE>(id);
}

// The kind check makes a search handle fail every file call, and a file handle fail every search
// call. The returned copy keeps the object alive after the lock is released.
std::shared_ptr<KernelObject> GetKernelObject(HANDLE handle, KernelObject::Kind kind) {
    std::lock_guard<std::mutex> lock(g_handleLock);
    auto it = g_handles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == g_handles.end() || it->second->kind != kind) {
        t_lastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return it->second;
}

// The object is moved out under the lock but destroyed only at function exit, after the
// lock_guard's scope has ended. So a FileObject destructor's close and unlink never run while
// g_handleLock is held.
bool CloseKernelObject(HANDLE handle) {
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard<std::mutex> lock(g_handleLock);
        auto it = g_handles.find(reinterpret_cast<uintptr_t>(handle));
        if (it == g_handles.end()) {
            t_lastError = ERROR_INVALID_HANDLE;
            return false;
        }
        object = std::move(it->second);
        g_handles.erase(it);
    }
    return true;  // the object goes when its last user lets go of it
}

// Any errno not listed becomes ERROR_INVALID_FUNCTION. Callers that need finer codes for ENOENT or
// EEXIST translate those themselves before falling back here.
DWORD ErrorFromErrno(int err) {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case ENOSPC: return ERROR_DISK_FULL;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case EBADF: return ERROR_INVALID_HANDLE;
        default: return ERROR_INVALID_FUNCTION;
    }
}

// On success returns the length without the terminator. Otherwise it empties the buffer and
// returns the size needed including the terminator. For a 4-character text, size 5 copies and
// returns 4, while size 4 returns 5.
DWORD CopyOutString(const std::string& text, LPSTR buffer, DWORD size) {
    if (buffer && size > text.size()) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return DWORD(text.size());
    }
    if (buffer && size > 0) buffer[0] = 0;
    return DWORD(text.size() + 1);
}

// A null name is treated as an empty string before it is resolved.
std::string OpenPath(LPCSTR name) { return platform::ResolvePath(name ? name : ""); }

}  // namespace win32

using namespace win32;

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

// Text goes to stderr as given, with no newline added.
void OutputDebugStringA(LPCSTR text) {
    if (text) std::fputs(text, stderr);
}

namespace {

std::mutex g_createHookMutex;
// Called with the resolved path whenever CreateFileA fails on a non-empty name. An empty function
// means no hook.
std::function<void(const std::string&)> g_createFailedHook;

// Makes one open attempt and sets the last error on every path, success included.
HANDLE CreateFileOnce(LPCSTR fileName, DWORD access, DWORD creation, DWORD flags) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = OpenPath(fileName);
    // Opened without waiting: a named pipe or a device in a file's place
    // would otherwise hold the open (or a later read or write) until
    // something came to its other end. Only files and, with backup
    // semantics, folders are opened; anything else is refused as a folder is.
    int oflags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // GENERIC_ALL counts as both read and write. When no access bit is set, the file opens
    // O_RDONLY.
    const bool read = access & (GENERIC_READ | GENERIC_ALL);
    const bool write = access & (GENERIC_WRITE | GENERIC_ALL);
    oflags |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    // Regular files are always openable. Folders are openable only when FILE_FLAG_BACKUP_SEMANTICS
    // is given.
    auto openable = [flags](mode_t mode) {
        return S_ISREG(mode) || (S_ISDIR(mode) && (flags & FILE_FLAG_BACKUP_SEMANTICS));
    };
    bool existed = false;
    struct stat st;
    // This check refuses a name that cannot be opened before open() runs. It also records whether
    // the name existed, which decides the ERROR_ALREADY_EXISTS code on success.
    if (stat(path.c_str(), &st) == 0) {
        existed = true;
        if (!openable(st.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // A folder is opened read-only whatever access was asked for, since open() refuses write
        // access to a directory with EISDIR.
        if (S_ISDIR(st.st_mode)) oflags = O_RDONLY | O_CLOEXEC;
    }
    // CREATE_NEW uses O_EXCL, so a name that already exists fails inside open() itself rather than
    // in a separate check.
    switch (creation) {
        case CREATE_NEW:
            oflags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            oflags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            oflags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            // Refused without write access, because POSIX leaves O_TRUNC combined with O_RDONLY
            // unspecified.
            if (!write) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            oflags |= O_TRUNC;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    const int fd = open(path.c_str(), oflags, 0666);
    if (fd < 0) {
        const int err = errno;
        // EEXIST can only come from CREATE_NEW's O_EXCL. ENOENT while creating means a parent
        // folder is missing, so it is reported as a path error rather than a file error.
        if (err == EEXIST) SetLastError(ERROR_FILE_EXISTS);
        else if (err == ENOENT && (oflags & O_CREAT)) SetLastError(ERROR_PATH_NOT_FOUND);
        else SetLastError(ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    // What was opened is checked again: the name may have been given to
    // something else since it was looked at.
    if (fstat(fd, &st) != 0 || !openable(st.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Access-pattern hint only; its result is ignored.
    if (flags & FILE_FLAG_RANDOM_ACCESS) posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    auto file = std::make_shared<FileObject>();
    file->fd = fd;
    file->path = path;
    // The unlink happens in ~FileObject, using the path resolved at open.
    file->deleteOnClose = flags & FILE_FLAG_DELETE_ON_CLOSE;
    HANDLE h = AddKernelObject(file);
    // CREATE_ALWAYS and OPEN_ALWAYS report ERROR_ALREADY_EXISTS on success when the name existed
    // at the earlier stat. Every other success clears the error.
    SetLastError((existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS)) ? ERROR_ALREADY_EXISTS
                                                                                    : ERROR_SUCCESS);
    return h;
}

}  // namespace

// Share mode, security and template are ignored. On failure with a non-empty name the hook runs,
// and the last error is saved and restored around it so calls made inside the hook cannot change
// what the caller reads.
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD /*shareMode*/, LPSECURITY_ATTRIBUTES /*security*/,
                   DWORD creation, DWORD flags, HANDLE /*templateFile*/) {
    const HANDLE handle = CreateFileOnce(fileName, access, creation, flags);
    if (handle != INVALID_HANDLE_VALUE || !fileName || !*fileName) return handle;
    // The hook is copied under the lock and called outside it. So the hook may itself call
    // SetCreateFileFailedHook without deadlock, and a replacement made meanwhile does not affect
    // this call.
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(g_createHookMutex);
        hook = g_createFailedHook;
    }
    if (hook) {
        const DWORD error = GetLastError();
        hook(OpenPath(fileName));
        SetLastError(error);
    }
    return handle;
}

namespace platform {
namespace headless {

// Replaces the failure hook; passing an empty function turns it off.
void SetCreateFileFailedHook(std::function<void(const std::string& path)> hook) {
    std::lock_guard<std::mutex> lock(g_createHookMutex);
    g_createFailedHook = std::move(hook);
}

}  // namespace headless
}  // namespace platform

// Synchronous only. It loops over EINTR and short reads until toRead bytes arrive or end of file.
// With 100 requested and 40 left, it returns TRUE with *read 40, and the next call returns TRUE
// with *read 0. On an error, *read still reports the bytes already moved.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
    if (read) *read = 0;
    auto f = GetFile(file);
    if (!f) return FALSE;
    // Overlapped I/O is refused. A null buffer is accepted only when the count is zero.
    if (overlapped || (!buffer && toRead)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD done = 0;
    while (done < toRead) {
        const ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, toRead - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastError(ErrorFromErrno(errno));
            if (read) *read = done;
            return FALSE;
        }
        if (n == 0) break;
        done += DWORD(n);
    }
    if (read) *read = done;
    return TRUE;
}

// Loops over EINTR and partial writes until every byte is written or an error occurs. On an error,
// *written holds the bytes already written.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
    if (written) *written = 0;
    auto f = GetFile(file);
    if (!f) return FALSE;
    if (overlapped || (!buffer && toWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD done = 0;
    while (done < toWrite) {
        const ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, toWrite - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastError(ErrorFromErrno(errno));
            if (written) *written = done;
            return FALSE;
        }
        done += DWORD(n);
    }
    if (written) *written = done;
    return TRUE;
}

// Reads the size with fstat on the open descriptor, so it includes writes made through this
// handle. A null size pointer still succeeds.
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    auto f = GetFile(file);
    if (!f) return FALSE;
    struct stat st;
    if (fstat(f->fd, &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    if (size) size->QuadPart = st.st_size;
    return TRUE;
}

// Splits the 64-bit size: 5 GiB (0x140000000) gives high 1 and low 0x40000000. The last error is
// cleared on success, because a low part equal to INVALID_FILE_SIZE can only be told apart from
// failure that way.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = DWORD(uint64_t(size.QuadPart) >> 32);
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(size.QuadPart));
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
    auto f = GetFile(file);
    if (!f) return INVALID_SET_FILE_POINTER;
    // With distanceHigh, distance is taken unsigned as the low half: high 0 with distance -1 gives
    // offset 0xFFFFFFFF, not -1. Without it, distance is sign-extended, so -1 moves back one byte.
    int64_t offset = distanceHigh ? ((int64_t(*distanceHigh) << 32) | uint32_t(distance)) : int64_t(distance);
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    const off_t pos = lseek(f->fd, offset, whence);
    if (pos < 0) {
        // Since whence is already valid, EINVAL is reported as the negative-seek code.
        SetLastError(errno == EINVAL ? 131 /* ERROR_NEGATIVE_SEEK */ : ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    // The last error is cleared on success, because the returned low word may equal
    // INVALID_SET_FILE_POINTER.
    if (distanceHigh) *distanceHigh = LONG(uint64_t(pos) >> 32);
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(pos));
}

// Cuts or extends the file to the current position, read with lseek(SEEK_CUR). The position itself
// is left unchanged.
BOOL SetEndOfFile(HANDLE file) {
    auto f = GetFile(file);
    if (!f) return FALSE;
    const off_t pos = lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(f->fd, pos) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    auto f = GetFile(file);
    if (!f) return FALSE;
    if (fsync(f->fd) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

// Null and INVALID_HANDLE_VALUE are refused before any lookup. Any other handle kind, files
// included, goes to CloseKernelObject.
BOOL CloseHandle(HANDLE object) {
    if (!object || object == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A search handle is closed with FindClose only.
    {
        std::lock_guard<std::mutex> lock(g_handleLock);
        auto it = g_handles.find(reinterpret_cast<uintptr_t>(object));
        if (it != g_handles.end() && it->second->kind == KernelObject::Find) {
            t_lastError = ERROR_INVALID_HANDLE;
            return FALSE;
        }
    }
    return CloseKernelObject(object) ? TRUE : FALSE;
}

// Uses lstat, so a link to a folder is unlinked as a link. A real folder is refused with
// ERROR_ACCESS_DENIED before unlink is tried.
BOOL DeleteFileA(LPCSTR fileName) {
    const std::string path = OpenPath(fileName);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

namespace {

// Makes the temporary file of a copy, new and for this copy alone: a link at
// its name is never followed and nothing there is ever truncated, so the copy
// cannot be written into a file that the name leads to. What lies in the way,
// a file or a link that an earlier copy cut short (or anyone else) left
// there, is removed (a link itself, never what it names) and the file made
// anew; anything else there (a folder, a named pipe) stays, and the copy
// fails with EEXIST.
int CreateCopyTemporary(const std::string& temp, mode_t mode) {
    // Up to ten rounds. Each round tries an exclusive create and, if a regular file or link is in
    // the way, removes it and tries again; after ten rounds the result is EEXIST.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
        struct stat there;
        if (lstat(temp.c_str(), &there) != 0) {
            if (errno == ENOENT) continue;  // gone since
            return -1;
        }
        // A folder, named pipe or other object at the temporary name is left in place and ends the
        // retries.
        if (!S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) break;
        if (unlink(temp.c_str()) != 0 && errno != ENOENT) return -1;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

// The source must be a regular file. It is copied to "<target>.copy~", then put in place by link()
// when failIfExists, which fails if the target has appeared meanwhile, or by rename(), which
// replaces the target. Of the source's metadata, only the permission bits are passed on, as the
// create mode.
BOOL CopyFileA(LPCSTR existingFile, LPCSTR newFile, BOOL failIfExists) {
    const std::string from = OpenPath(existingFile);
    const std::string to = OpenPath(newFile);
    // A target already there is answered at once, before anything is read
    // or made (it is checked again when the copy is put in its place).
    struct stat there;
    if (failIfExists && lstat(to.c_str(), &there) == 0) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    // Only a file is copied, and neither end is waited on: a named pipe or
    // a device in the place of the file or of the temporary file is refused.
    const int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Copy into a temporary file beside the target and rename it into place, so
    // the target is never half written.
    const std::string temp = to + ".copy~";
    // The temporary file sits in the target's folder, so the final link or rename stays within one
    // file system.
    const int out = CreateCopyTemporary(temp, st.st_mode & 0777);
    if (out < 0) {
        const int err = errno;
        close(in);
        // ENOENT means the target's folder is missing. EEXIST means something that cannot be
        // removed sits at the temporary name.
        SetLastError(err == ENOENT ? ERROR_PATH_NOT_FOUND : err == EEXIST ? ERROR_ACCESS_DENIED : ErrorFromErrno(err));
        return FALSE;
    }
    // Reads in 64 KiB blocks until end of file. The inner loop finishes each partial write before
    // the next read.
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    // errno is captured before the close calls, which may overwrite it.
    const int err = errno;
    close(in);
    if (close(out) != 0) ok = false;
    if (!ok) {
        unlink(temp.c_str());
        SetLastError(ErrorFromErrno(err));
        return FALSE;
    }
    // After link() both names point to the new file, so removing the temporary name leaves only
    // the target.
    if (failIfExists) {
        if (link(temp.c_str(), to.c_str()) != 0) {
            const int linkErr = errno;
            unlink(temp.c_str());
            SetLastError(linkErr == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(linkErr));
            return FALSE;
        }
        unlink(temp.c_str());
        return TRUE;
    }
    if (rename(temp.c_str(), to.c_str()) != 0) {
        const int renameErr = errno;
        unlink(temp.c_str());
        SetLastError(ErrorFromErrno(renameErr));
        return FALSE;
    }
    return TRUE;
}

// Only MOVEFILE_REPLACE_EXISTING is tested. Without it an existing target, even a dangling link,
// fails with ERROR_ALREADY_EXISTS. A move across file systems fails in rename() and maps to
// ERROR_INVALID_FUNCTION.
BOOL MoveFileExA(LPCSTR existingFile, LPCSTR newFile, DWORD flags) {
    const std::string from = OpenPath(existingFile);
    const std::string to = OpenPath(newFile);
    struct stat st;
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && lstat(to.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

// Trailing slashes are stripped, keeping a lone "/": "a/b//" becomes "a/b". ENOENT means a parent
// folder is missing and is reported as ERROR_PATH_NOT_FOUND.
BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES /*security*/) {
    std::string path = OpenPath(pathName);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(path.c_str(), 0777) != 0) {
        const int err = errno;
        SetLastError(err == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

// A name that is not a folder gives ERROR_DIRECTORY. A folder that is not empty gives
// ERROR_DIR_NOT_EMPTY through ErrorFromErrno.
BOOL RemoveDirectoryA(LPCSTR pathName) {
    const std::string path = OpenPath(pathName);
    if (rmdir(path.c_str()) != 0) {
        SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

// Follows links, so a link reports its target's attributes.
DWORD GetFileAttributesA(LPCSTR fileName) {
    const std::string path = OpenPath(fileName);
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(path, st);
}

// The POSIX working directory is converted to Windows form before copy-out, and the return follows
// CopyOutString's size rules.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::vector<char> cwd(PATH_MAX + 1);
    if (!getcwd(cwd.data(), cwd.size())) {
        SetLastError(ErrorFromErrno(errno));
        return 0;
    }
    return CopyOutString(platform::ToWindowsPath(cwd.data()), buffer, size);
}

BOOL SetCurrentDirectoryA(LPCSTR pathName) {
    const std::string path = OpenPath(pathName);
    if (path.empty() || chdir(path.c_str()) != 0) {
        SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

// Checks that the path exists, then returns the caller's text unchanged as the short name.
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size) {
    if (!longPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string path = OpenPath(longPath);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return 0;
    }
    return CopyOutString(longPath, shortPath, size);
}

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
    if (!fileName || !findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string posix = platform::ToPosixPath(fileName);
    const size_t slash = posix.rfind('/');
    std::string folder = slash == std::string::npos ? "" : posix.substr(0, slash + 1);
    const std::string pattern = slash == std::string::npos ? posix : posix.substr(slash + 1);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Resolution may drop the trailing slash, so it is added back for the folder + name joins.
    if (!folder.empty()) folder = platform::ResolvePath(folder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // At the root, "." and ".." are left out of the results.
    const bool root = folder == "/";
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // cFileName holds MAX_PATH bytes including the terminator, so longer names are skipped.
        if (name.size() >= MAX_PATH) continue;  // cannot be reported in cFileName
        if (root && (name == "." || name == "..")) continue;
        if (FindPatternMatch(pattern, name)) names.push_back(name);
    }
    closedir(dir);
    // "." and ".." come first. Other names sort case-insensitively, with byte order breaking ties:
    // "Apple" before "apple" before "banana".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const bool aDots = a == "." || a == "..";
        const bool bDots = b == "." || b == "..";
        if (aDots != bDots) return aDots;
        const int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    auto find = std::make_shared<FindObject>();
    find->folder = folder;
    find->names = std::move(names);
    // Entries that vanish are skipped. A handle is created only once one entry has been filled;
    // otherwise no handle exists and the error is ERROR_FILE_NOT_FOUND.
    while (find->next < find->names.size()) {
        if (FillFindData(folder, find->names[find->next++], findData)) {
            SetLastError(ERROR_SUCCESS);
            return AddKernelObject(find);
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

// Resumes at next, skipping vanished entries. After the last name it keeps returning
// ERROR_NO_MORE_FILES.
BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData) {
    auto find = std::static_pointer_cast<FindObject>(GetKernelObject(findFile, KernelObject::Find));
    if (!find) return FALSE;
    if (!findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    while (find->next < find->names.size()) {
        if (FillFindData(find->folder, find->names[find->next++], findData)) return TRUE;
    }
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
}

// The kind check refuses file handles here, just as CloseHandle refuses search handles.
BOOL FindClose(HANDLE findFile) {
    if (!GetKernelObject(findFile, KernelObject::Find)) return FALSE;
    return CloseKernelObject(findFile) ? TRUE : FALSE;
}
