// A lock that one process holds on a file for as long as it runs: the way a
// program keeps a second copy of itself off the files it works on. The lock
// is advisory (only programs that ask for it are kept out) and belongs to the
// kernel, so it goes with the process however that ends, killed included; no
// stale lock file ever has to be cleared by hand. It belongs to the process
// alone: a child it forks neither holds nor keeps it. Opening and closing the
// lock file elsewhere in the process (through a link that names it, say)
// leaves the lock as it is, and so does a new file put in its place by a
// writer that follows such a link: the folder that holds the lock file is
// locked too, where its file system allows. The lock file itself must be a
// regular file with no other name: a link in its place, or a file that
// other names reach too, is never locked where it is.
#pragma once

#include <functional>
#include <string>

namespace platform {

// HoldLock's answer when what lies at the path is no lock file of its own (a
// symbolic link, a file with other names, a folder, a named pipe, a device)
// and was not moved out of the way.
constexpr int kNotALockFile = -1;

// Moves what lies at the given path (the thing itself, a link as a link) out
// of the way; true when the path is free afterwards.
using SetAsideFunc = std::function<bool(const std::string& path)>;

// Takes the lock on the file at path (a POSIX path; the file is created when
// missing, its folder is not). Returns 0 when this process holds the lock,
// also when it held it already; EWOULDBLOCK when another process holds it
// (the lock file or its folder); kNotALockFile when what lies there is no
// lock file of its own (see above) and setAside is not given or did not move
// it; otherwise the errno value of the step that failed (the file cannot be
// created or opened, or the file system has no locks). With setAside, such
// a thing is handed to it while the folder is held (where it can be), and a
// fresh file is locked in its place. Opening never waits (a named pipe there
// is not opened). The lock stays until the process ends or ReleaseLock.
int HoldLock(const std::string& path, const SetAsideFunc& setAside = nullptr);

// Gives up a lock this process holds on path; nothing when it holds none.
void ReleaseLock(const std::string& path);

}  // namespace platform
