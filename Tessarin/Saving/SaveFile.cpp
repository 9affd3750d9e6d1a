#include "Tessarin/Saving/SaveFile.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "Tessarin/Core/Conversions.h"
#include "Tessarin/System/GameLog.h"
#include "platform/common/file_lock.h"
#include "platform/common/folder_listing.h"
#include "platform/common/paths.h"
#include "platform/common/safe_file.h"

namespace Tessarin {
namespace SaveFile {

namespace fs = std::filesystem;

namespace {

bool g_failWrites = false;

// Every temporary file that the crash-safe writer removes (what a save cut
// short left behind) gets a row of the game log.
void ReportRemovedTemporary(const std::string& path) {
    GameLog::GetInstance()->Warning("Removed \"" + GameLog::Escape(path) +
                                    "\", a temporary file that a save cut short left behind.");
}

const bool s_temporariesReported = (platform::SetRemovedTemporaryReporter(&ReportRemovedTemporary), true);

std::string KindText(fs::file_type type) {
    switch (type) {
    case fs::file_type::regular: return "a file";
    case fs::file_type::directory: return "a folder";
    case fs::file_type::symlink: return "a symbolic link";
    case fs::file_type::fifo: return "a named pipe";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::block:
    case fs::file_type::character: return "a device";
    case fs::file_type::not_found: return "nothing";
    default: return "something that is not a file";
    }
}

// What lies at a native path that is no lock file of its own, in words for
// a log row: a link with what it names, a file with the number of its names.
std::string DescribeFound(const std::string& native) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(native, ec);
    if (fs::is_symlink(status))
        return "a symbolic link to \"" + GameLog::Escape(fs::read_symlink(native, ec).string()) + "\"";
    if (fs::is_regular_file(status)) {
        const std::uintmax_t names = fs::hard_link_count(native, ec);
        if (!ec && names > 1)
            return "a file with " + std::to_string(names) + " names (hard links)";
    }
    return KindText(status.type());
}

// Moves what lies at a native path (itself: a link is moved as the link,
// never what it names) into a new dated folder beside it, as the game puts
// aside what it cannot use among its save files. False, with why, when it
// could not be moved; an emptied folder made for it is removed again.
bool PutIntoDatedFolder(const std::string& native, fs::path& folder, std::string& why) {
    const fs::path file(native);
    const std::string made = MakeDatedFolder(file.parent_path().string(), DateTimeStamp(), &why);
    if (made.empty())
        return false;
    std::error_code ec;
    fs::rename(file, fs::path(made) / file.filename(), ec);
    if (ec) {
        why = ec.message();
        std::error_code ignored;
        fs::remove(made, ignored);
        return false;
    }
    folder = made;
    return true;
}

}  // namespace

std::string DescribeKind(const std::string& path) {
    std::error_code ec;
    return KindText(path.empty() ? fs::file_type::not_found : fs::symlink_status(NativePath(path), ec).type());
}

std::string NativePath(const std::string& path) {
    // A relative path names a file under the program's folder, wherever the
    // current folder is.
    std::string absolute = path;
    MakeAbsolutePath(absolute);
    return platform::ResolvePath(absolute);
}

bool ReadWhole(const std::string& path, std::string& bytes, std::string* why) {
    std::string reason;
    bool read = false;
    if (path.empty()) {
        reason = "the path is empty";
    } else {
        const std::string native = NativePath(path);
        std::error_code ec;
        const fs::file_status status = fs::status(native, ec);
        if (status.type() == fs::file_type::not_found) {
            reason = "it does not exist";
        } else if (ec) {
            reason = "it cannot be examined (" + ec.message() + ")";
        } else if (fs::is_directory(status)) {
            reason = "it is a folder, not a file";
        } else if (!fs::is_regular_file(status)) {
            reason = "it is " + KindText(status.type()) + ", not a file";
        } else {
            // Opened without waiting on it: what lies there may change into
            // a named pipe between the look and the open.
            const int error = platform::ReadRegularFile(native, bytes);
            read = error == 0;
            if (error == EINVAL || error == EISDIR)
                reason = "it is not a file";
            else if (!read)
                reason = "it cannot be read (" + std::string(std::strerror(error)) + ")";
        }
    }
    if (!read && why)
        *why = reason;
    return read;
}

bool IsMissing(const std::string& path) {
    if (path.empty())
        return true;
    std::error_code ec;
    return fs::symlink_status(NativePath(path), ec).type() == fs::file_type::not_found;
}

std::string TemporaryFileOf(const std::string& name) {
    return platform::TemporaryFileOf(name);
}

bool WriteReplacing(const std::string& path, const std::string& bytes) {
    if (path.empty()) {
        ReportFailure(path, "the path is empty");
        return false;
    }
    std::string target = path;
    MakeAbsolutePath(target);

    // Every folder of the path, shortest first; existing ones simply fail.
    for (size_t at = target.find('\\'); at != std::string::npos; at = target.find('\\', at + 1))
        CreateDirectoryA(target.substr(0, at + 1).c_str(), nullptr);

    // The test switch fails this write alone, not the log row that reports it.
    if (g_failWrites)
        platform::SetReplaceFailureForTesting(ENOSPC);
    const int error = platform::ReplaceFileContents(platform::ResolvePath(target), bytes);
    if (g_failWrites)
        platform::SetReplaceFailureForTesting(0);
    if (error != 0) {
        std::string why = "it cannot be written (" + std::string(std::strerror(error)) + ")";
        // A link to something that is no file is refused by the writer and
        // left as it is: the row says what it names.
        std::error_code ec;
        const std::string native = platform::ResolvePath(target);
        const fs::file_type kind = fs::status(native, ec).type();
        if ((error == EINVAL || error == EISDIR) && fs::is_symlink(fs::symlink_status(native, ec)) &&
            kind != fs::file_type::regular && kind != fs::file_type::not_found && kind != fs::file_type::none)
            why = "it is " + DescribeFound(native) + ", which is " + KindText(kind) +
                  ", not a file; the link was left as it is";
        ReportFailure(path, why);
        return false;
    }
    return true;
}

Batch::Batch(const std::string& folder)
    : m_listing(std::make_unique<platform::SharedFolderListing>(NativePath(folder))) {}

Batch::~Batch() = default;

std::string MoveAside(const std::string& path) {
    if (path.empty())
        return std::string();
    const std::string native = NativePath(path);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(native, ec);
    if (!fs::is_regular_file(status) && !fs::is_symlink(status))
        return std::string();
    for (int n = 1; n <= 100; ++n) {
        const std::string suffix = n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
        // Without MOVEFILE_REPLACE_EXISTING a file already there is never
        // replaced: an earlier damaged file stays too.
        if (MoveFileExA(native.c_str(), (native + suffix).c_str(), 0))
            return path + suffix;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return std::string();
}

std::string DateTimeStamp() {
    const std::time_t now = std::time(nullptr);
    char stamp[32] = "";
    if (const std::tm* local = std::localtime(&now))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", local);
    return stamp;
}

std::string MakeDatedFolder(const std::string& nativeParent, const std::string& stamp, std::string* why) {
    const std::string base = "damaged_" + stamp;
    std::error_code ec;
    fs::create_directories(nativeParent, ec);
    for (int n = 1; n <= 1000; ++n) {
        const fs::path candidate = fs::path(nativeParent) / (n == 1 ? base : base + "_" + std::to_string(n));
        if (fs::create_directory(candidate, ec))
            return candidate.string();
        // A name that anything already has is passed over; any other failure
        // ends the search.
        if (std::error_code taken; ec && !fs::exists(fs::symlink_status(candidate, taken))) {
            if (why)
                *why = "no folder can be made beside it: " + ec.message();
            return std::string();
        }
    }
    if (why)
        *why = "every folder name for this date and time is taken";
    return std::string();
}

LockResult HoldLock(const std::string& path, std::string* why, LockFileAside* aside) {
    if (path.empty()) {
        if (why)
            *why = std::strerror(ENOENT);
        return LockResult::Unavailable;
    }
    const std::string native = NativePath(path);
    std::string found;
    std::string notMoved;
    fs::path folder;
    // Called by the lock, with the folder held against other copies where
    // its file system allows, with what is no lock file of its own in the
    // lock file's place.
    const platform::SetAsideFunc setAside = [&](const std::string& at) {
        found = DescribeFound(at);
        return PutIntoDatedFolder(at, folder, notMoved);
    };
    const int error = platform::HoldLock(native, setAside);
    if (error == 0) {
        if (aside && !folder.empty())
            *aside = LockFileAside{found, folder.string()};
        return LockResult::Held;
    }
    if (error == EWOULDBLOCK)
        return LockResult::InUse;
    if (error != platform::kNotALockFile && folder.empty()) {
        if (why)
            *why = std::strerror(error);
        return LockResult::Unavailable;
    }
    if (why) {
        if (folder.empty())
            *why = "is " + (found.empty() ? DescribeFound(native) : found) + ", which cannot be moved (" +
                   GameLog::Escape(notMoved) + ")";
        else
            *why = "was " + found + "; it was moved to \"" + GameLog::Escape(folder.string()) +
                   "\", but no new lock file can be taken in its place (" +
                   (error == platform::kNotALockFile ? "there is " + DescribeFound(native) + " again"
                                                     : std::string(std::strerror(error))) +
                   ")";
    }
    return LockResult::Blocked;
}

void ReleaseLock(const std::string& path) {
    if (!path.empty())
        platform::ReleaseLock(NativePath(path));
}

void ReportFailure(const std::string& path, const std::string& why) {
    GameLog::GetInstance()->Error("Unable to save \"" + GameLog::Escape(path) + "\": " + why);
}

void ReportLoadFailure(const std::string& path, const std::string& why) {
    GameLog::GetInstance()->Error("Unable to load \"" + GameLog::Escape(path) + "\": " + why);
}

void SetWriteFailureForTesting(bool fail) { g_failWrites = fail; }

}  // namespace SaveFile
}  // namespace Tessarin
