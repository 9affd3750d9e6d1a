// Crash-safe replacement of a whole file, shared by every writer of a file a
// player depends on (saves, preferences, the game log, the settings file and
// the registry file).
#pragma once

#include <string>

namespace platform {

// Replaces the content of the file at path (a POSIX path) with bytes, so that
// a crash, a power cut or a full disk at any moment leaves either the old file
// or the new one, never a mixture and never an empty file:
//   1. the bytes go to a new file with a name of its own in the same folder
//      (two processes or threads saving the same file never share one);
//   2. every write is checked, the file is flushed to the disk and closed;
//   3. it is renamed over path in one step;
//   4. the folder is flushed, so that the new name survives a power cut.
// A symbolic link at path is followed: the file it names is replaced. A link
// to something that is not a file (a device, a named pipe, a socket) is
// refused with EINVAL, a folder in path's place or a link to one with EISDIR:
// what is there is neither opened nor replaced (anything else that is not a
// file at path itself is replaced, a dangling link by a file). The new
// file keeps the permission bits of the file it replaces; a file made afresh
// gets newFileMode less the process's umask. Missing folders are not created.
// Returns 0, or the errno value of the step that failed; on failure the old
// file is untouched and no temporary file is left behind. Temporary files of
// path that writers killed in the middle of a save left behind (their process
// no longer runs) are removed first: regular files only (a link or anything
// else bearing such a name stays), each told to the reporter when one is set
// (SetRemovedTemporaryReporter).
int ReplaceFileContents(const std::string& path, const std::string& bytes, unsigned newFileMode = 0666);

// Replaces the end of the file at path in place, for a file that grows at its
// end while keeping a fixed closing text (a log): when the file's last
// oldEnd.size() bytes are oldEnd, they are overwritten by newEnd and the file
// ends right after it. What comes before is neither read nor written, so the
// cost does not depend on the file's size; nothing is flushed to the disk.
// Returns 0; EILSEQ when the file does not end in oldEnd or is no file (it is
// left as it was, for the caller to repair; what is no file, such as a
// device, is not even opened), EISDIR for a folder; or the errno value of the step that failed,
// after which the file holds its old length and its old end again (a write
// that fails part-way, as on a full disk, never leaves half of newEnd).
int ReplaceFileEnd(const std::string& path, const std::string& oldEnd, const std::string& newEnd);

// The name of the file whose temporary file (as ReplaceFileContents makes
// and may leave behind when killed) the file name `name` is, or empty when
// it is not such a name.
std::string TemporaryFileOf(const std::string& name);

// Called with the path of each stale temporary file ReplaceFileContents
// removes, after that call has done its work (so the reporter may replace
// files itself). Null, the default, reports nothing.
typedef void (*RemovedTemporaryReporter)(const std::string& path);
void SetRemovedTemporaryReporter(RemovedTemporaryReporter report);

// Reads the whole file at path (a symbolic link is followed) into bytes,
// never waiting on it: a named pipe does not block the call. Returns 0;
// EISDIR for a folder; EINVAL for anything else that is not a regular file (a
// named pipe, a device: not opened at all); or the errno value of the step
// that failed. bytes is changed only when the file was read.
int ReadRegularFile(const std::string& path, std::string& bytes);

// Tests: while set to an errno value, every ReplaceFileContents fails with it
// after it has written part of its temporary file, and every ReplaceFileEnd
// after it has written part of its new end, as a full disk would. 0 switches
// it off.
void SetReplaceFailureForTesting(int error);

}  // namespace platform
