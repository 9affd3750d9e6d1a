// File access of the saving code: how a saved file's path becomes a file, how
// a file is replaced so that a crash never leaves half of it behind, and how
// a file that does not read is reported and kept.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {
class SharedFolderListing;
}

namespace Tessarin {
namespace SaveFile {

// The file-system form of a path given by data or scripts: made absolute
// (relative paths lie under the program's folder), then resolved by the
// platform (backslashes, letter case). Reads and writes both go through here,
// so a path names the same file for Load and Save.
std::string NativePath(const std::string& path);

// Reads the whole file, never waiting on it (a named pipe there is refused,
// as a folder is); false when it is not a regular file or cannot be read,
// with why (when given) telling the reason in words.
bool ReadWhole(const std::string& path, std::string& bytes, std::string* why = nullptr);

// What lies at the path itself (a link is not followed), in words for a log
// row: "a file", "a folder", "a symbolic link", "a named pipe", "a socket",
// "a device", or "nothing".
std::string DescribeKind(const std::string& path);

// True when nothing at all is at the path: a player's file not written yet.
// False for anything that is there, readable or not, and when it cannot be
// told.
bool IsMissing(const std::string& path);

// Replaces the file's content with bytes: creates the missing folders, writes
// a temporary file of its own in the same folder, flushes it and renames it
// over the file. A temporary file that an earlier save cut short left there
// is removed on the way, with a Warning row naming it (as for every writer
// that replaces files crash-safely). False, with a log line, when any step fails; the old file is
// then untouched and no temporary file is left. An empty path is refused.
bool WriteReplacing(const std::string& path, const std::string& bytes);
// The most characters that WriteReplacing adds to a file's name for its
// temporary file beside it (".<process>-<n>.tmp": a process number and a
// counter of up to 10 digits each).
constexpr size_t kTemporarySuffixLength = 26;

// A batch of saves into one folder (every player's file at once): while it
// lives, the saves of this thread into that folder read the folder's entries
// once between them, where each save would read them again (to find its
// file's name ignoring letter case and the temporaries an earlier save cut
// short left). What each save finds and removes stays the same. The folder is
// given as a saved file's path is; it need not exist yet. A batch is for
// saves made one after another, with nothing else changing the folder.
class Batch {
public:
    explicit Batch(const std::string& folder);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    std::unique_ptr<platform::SharedFolderListing> m_listing;
};

// The name of the file that a temporary file left by WriteReplacing (killed
// half-way) was for, given the temporary's file name; empty when the name is
// not such a temporary's.
std::string TemporaryFileOf(const std::string& name);

// Moves a file that did not load out of the way of the next save, to a name
// beside it that says so ("<name>.damaged", or "<name>.damaged-2" and on when
// that is taken), so that it can still be recovered. The new path in the form
// given, or empty when nothing was moved (nothing there, a folder, or the
// move failed).
std::string MoveAside(const std::string& path);

// The local date and time as the folders below are named
// ("2026-12-14_18-14-13").
std::string DateTimeStamp();
// Makes a new folder in the folder nativeParent (made when missing) for what
// the game puts aside, named "damaged_" with the stamp, or with "_2", "_3"
// and on when anything already has that name: never one that exists. Its
// native path, or empty when none could be made, why saying so.
std::string MakeDatedFolder(const std::string& nativeParent, const std::string& stamp, std::string* why = nullptr);
// The most characters of the name MakeDatedFolder gives a folder with a stamp
// of DateTimeStamp ("damaged_", the stamp, and a number of up to 4 digits).
constexpr size_t kDatedFolderNameLength = 32;

// A lock file that keeps a second copy of the program off the files beside
// it: taken for as long as this process runs (the system releases it when the
// process ends, however it ends). Held: this process has it now; InUse:
// another process holds it; Unavailable: no lock can be had here (the folder
// cannot be written, or its file system has no locks), why saying so;
// Blocked: what lies in the lock file's place is no lock file of its own and
// no fresh one could be put there, why saying what lies there and why it
// stays.
//
// A symbolic link in the lock file's place, a file that has other names too
// (a hard link of a file the program uses), or anything else that is not a
// file is never locked where it is: the program's own use of the file it
// stands for would undo the lock. It is moved, unchanged (a link as the
// link, never what it names), into a new folder beside it named
// "damaged_" with the date and time, and a fresh lock file is taken; aside
// (when given) then says what it was and where it went.
enum class LockResult { Held, InUse, Unavailable, Blocked };
struct LockFileAside {
    std::string found;   // what lay there, in words for a log row (paths escaped)
    std::string folder;  // the folder it was moved to, in the file system's form
};
LockResult HoldLock(const std::string& path, std::string* why = nullptr, LockFileAside* aside = nullptr);
// Gives up a lock this process holds on the file.
void ReleaseLock(const std::string& path);

// The log rows for a file that was not written and one that did not load;
// the path is escaped for the row, why is written as it is given.
void ReportFailure(const std::string& path, const std::string& why);
void ReportLoadFailure(const std::string& path, const std::string& why);

// Tests: while set, every save fails after part of its temporary file is
// written, as a full disk would (the game log's rows are still written).
void SetWriteFailureForTesting(bool fail);

}  // namespace SaveFile
}  // namespace Tessarin
