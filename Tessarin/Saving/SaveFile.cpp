#include "Tessarin/Saving/SaveFile.h"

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
    const fs::path target(NativePath(path));
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            ReportFailure(path, "its folder cannot be created (" + ec.message() + ")");
            return false;
        }
    }
    fs::path temporary = target;
    temporary += kTemporarySuffix;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            ReportFailure(path, "a temporary file cannot be created");
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out || g_failWrites) {
            fs::remove(temporary, ec);
            ReportFailure(path, "writing the temporary file failed");
            return false;
        }
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        ReportFailure(path, "the temporary file cannot replace it (" + ec.message() + ")");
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
