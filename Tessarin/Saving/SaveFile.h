// File access of the saving code: how a saved file's path becomes a file, and
// how a file is replaced so that a crash never leaves half of it behind.
#pragma once

#include <string>

namespace Tessarin {
namespace SaveFile {

// The file-system form of a path given by data or scripts: made absolute
// (relative paths lie under the program's folder), then resolved by the
// platform (backslashes, letter case). Reads and writes both go through here,
// so a path names the same file for Load and Save.
std::string NativePath(const std::string& path);

// Reads the whole file; false when it cannot be opened or read.
bool ReadWhole(const std::string& path, std::string& bytes);

// Replaces the file's content with bytes: creates the missing folders, writes
// a temporary file in the same folder and renames it over the file. False,
// with a log line, when any step fails; the old file is then untouched and no
// temporary file is left. An empty path is refused.
bool WriteReplacing(const std::string& path, const std::string& bytes);

// The log line for a file that was not written.
void ReportFailure(const std::string& path, const std::string& why);

// Tests: while set, every write fails after its temporary file is written,
// as a full disk or a crash before the rename would.
void SetWriteFailureForTesting(bool fail);

}  // namespace SaveFile
}  // namespace Tessarin
