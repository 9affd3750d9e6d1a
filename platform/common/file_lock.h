// A lock that one process holds on a file for as long as it runs: the way a
// program keeps a second copy of itself off the files it works on. The lock
// is advisory (only programs that ask for it are kept out) and belongs to the
// kernel, so it goes with the process however that ends, killed included; no
// stale lock file ever has to be cleared by hand. It belongs to the process
// alone: a child it forks neither holds nor keeps it. Nothing else in the
// process may open the lock file: closing it again would end the lock.
#pragma once

#include <string>

namespace platform {

// Takes the lock on the file at path (a POSIX path; the file is created when
// missing, its folder is not). Returns 0 when this process holds the lock,
// also when it held it already; EWOULDBLOCK when another process holds it;
// otherwise the errno value of the step that failed (the file cannot be
// created or opened, or the file system has no locks). The lock stays until
// the process ends or ReleaseLock.
int HoldLock(const std::string& path);

// Gives up a lock this process holds on path; nothing when it holds none.
void ReleaseLock(const std::string& path);

}  // namespace platform
