// Windows-form paths on a case-sensitive file system. The game's data names
// use backslashes and were written for a file system that ignores case; every
// file-opening function of the Windows stand-in resolves names through
// ResolvePath, and engine code that opens files through C or C++ streams,
// boost or TinyXML calls it first.
#pragma once

#include <string>

namespace platform {

// '\' becomes '/', a leading drive letter ("C:") is dropped (the name becomes
// absolute), and when the exact path does not exist, each component is looked
// up ignoring ASCII case (an exact match wins; among several case variants the
// first in byte order). Components that exist in no case are kept as given, so
// the result also names files about to be created. "." and ".." are kept.
// An empty path stays empty.
std::string ResolvePath(const std::string& path);

// '\' to '/' and the drive letter dropped, without looking at the disk.
std::string ToPosixPath(const std::string& path);

// '/' to '\' (the Windows form the stand-in hands out for paths of its own).
std::string ToWindowsPath(const std::string& path);

// The folder of the running program in POSIX form, ending in '/'.
std::string ProgramFolder();

}  // namespace platform
