#include "Tessarin/Saving/SaveFile.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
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
        ReportFailure(path, "it cannot be written (" + std::string(std::strerror(error)) + ")");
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

LockResult HoldLock(const std::string& path, std::string* why) {
    const int error = path.empty() ? ENOENT : platform::HoldLock(NativePath(path));
    if (error == 0)
        return LockResult::Held;
    if (error == EWOULDBLOCK)
        return LockResult::InUse;
    if (why)
        *why = std::strerror(error);
    return LockResult::Unavailable;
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
