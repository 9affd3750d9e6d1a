// Folders for the save folder's tests: paths longer than the system takes
// whole, made of real folders.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace desktoptest {

// A folder whose path has exactly `length` characters, made of real folders
// nested in `base` (none of whose names is longer than a file name may be):
// made level by level from the one above, as a path that long cannot be
// given to the system whole.
inline std::string DeepFolder(const std::filesystem::path& base, size_t length)
{
    std::filesystem::create_directories(base);
    std::string path = base.string();
    int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (folder >= 0 && path.size() + 1 < length) {
        size_t name = std::min<size_t>(length - path.size() - 1, 200);
        if (length - path.size() - 1 - name == 1)
            --name;  // no single separator left over without a name after it
        const std::string level(name, 'd');
        mkdirat(folder, level.c_str(), 0777);
        const int next = openat(folder, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        folder = next;
        path += "/" + level;
    }
    if (folder >= 0)
        close(folder);
    return path;
}

}  // namespace desktoptest
