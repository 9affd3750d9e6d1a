#include "Tessarin/Saving/SaveFile.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "Tessarin/Core/Conversions.h"
#include "Tessarin/System/GameLog.h"
#include "platform/common/paths.h"

namespace Tessarin {
namespace SaveFile {

namespace fs = std::filesystem;

namespace {

bool g_failWrites = false;

const char kTemporarySuffix[] = ".tmp";

}  // namespace

std::string NativePath(const std::string& path) {
    // A relative path names a file under the program's folder, wherever the
    // current folder is.
    std::string absolute = path;
    MakeAbsolutePath(absolute);
    return platform::ResolvePath(absolute);
}

bool ReadWhole(const std::string& path, std::string& bytes) {
    if (path.empty())
        return false;
    const std::string native = NativePath(path);
    std::error_code ec;
    if (fs::is_directory(native, ec))
        return false;  // a folder opens as a stream on some systems, but is no file
    std::ifstream in(native, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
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

    // The content goes to a temporary file beside the target, reaches the
    // disk, and only then replaces the target in one step.
    const std::string temporary = target + kTemporarySuffix;
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        ReportFailure(path, "a temporary file cannot be created (error " +
                                std::to_string(GetLastError()) + ")");
        return false;
    }
    bool written = true;
    size_t done = 0;
    while (written && done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD count = 0;
        written = WriteFile(file, bytes.data() + done, chunk, &count, nullptr) && count == chunk;
        done += count;
    }
    written = written && FlushFileBuffers(file);
    written = CloseHandle(file) && written;
    if (!written || g_failWrites) {
        DeleteFileA(temporary.c_str());
        ReportFailure(path, "writing the temporary file failed");
        return false;
    }
    if (!MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        DeleteFileA(temporary.c_str());
        ReportFailure(path, "the temporary file cannot replace it (error " + std::to_string(error) + ")");
        return false;
    }
    return true;
}

void ReportFailure(const std::string& path, const std::string& why) {
    GameLog::GetInstance()->Error("Unable to save \"" + path + "\": " + why);
}

void SetWriteFailureForTesting(bool fail) { g_failWrites = fail; }

}  // namespace SaveFile
}  // namespace Tessarin
