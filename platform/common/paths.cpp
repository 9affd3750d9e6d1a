/*
 * Turns the game's Windows-form names into POSIX paths that exist on a case-sensitive disk.
 * ResolvePath converts the form, keeps the longest leading part that exists exactly, and matches
 * each later missing component through FolderEntryIgnoringCase. That lookup shares one folder read
 * while a SharedFolderListing of the thread lives.
 */
#include "paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <vector>

#include "folder_listing.h"

namespace platform {

namespace {
// lstat, so a dangling symbolic link counts as existing.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}
}  // namespace

std::string ToPosixPath(const std::string& path) {
    std::string out = path;
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    // "C:\data\x" becomes "/data/x", and "C:x" becomes "/x".
    if (out.size() >= 2 && out[1] == ':' && std::isalpha(static_cast<unsigned char>(out[0]))) {
        out.erase(0, 2);
        if (out.empty() || out[0] != '/') out.insert(out.begin(), '/');
    }
    return out;
}

std::string ToWindowsPath(const std::string& path) {
    std::string out = path;
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    return out;
}

std::string ResolvePath(const std::string& path) {
    const std::string posix = ToPosixPath(path);
    if (posix.empty() || Exists(posix)) return posix;

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= posix.size()) {
        const size_t slash = posix.find('/', start);
        const size_t end = slash == std::string::npos ? posix.size() : slash;
        // Empty components from doubled or trailing slashes are dropped: "a//b/" gives a and b.
        if (end > start) parts.push_back(posix.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }

    // The longest leading part that exists as it is written is kept as it
    // is (every folder on its way exists exactly too), so that a file missing
    // from a folder that exists costs two looks, not one per component.
    const std::string root = posix[0] == '/' ? "/" : "";
    auto join = [&](size_t count) {
        std::string joined = root;
        for (size_t i = 0; i < count; ++i) joined += (i > 0 ? "/" : "") + parts[i];
        return joined;
    };
    size_t first = parts.size() > 0 ? parts.size() - 1 : 0;
    while (first > 0 && !Exists(join(first))) --first;
    std::string result = join(first);
    if (first > 0) result += '/';
    bool lookUp = true;  // false once a component exists in no case
    for (size_t i = first; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string chosen = part;
        if (lookUp && part != "." && part != "..") {
            // Checked before the listing so that an exact match wins over a case variant.
            if (!Exists(result + part)) {
                const std::string found = FolderEntryIgnoringCase(result, part);
                // A component missing in every case means no folder below it exists, so later
                // components are kept as given.
                if (found.empty()) lookUp = false;
                else chosen = found;
            }
        }
        result += chosen;
        if (i + 1 < parts.size()) result += '/';
    }
    // The given trailing slash is put back, since the split dropped it.
    if (posix.size() > 1 && posix.back() == '/' && result.back() != '/') result += '/';
    return result;
}

std::string ProgramFolder() {
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // readlink does not end its text with a null, so n bounds it; on failure the current folder
    // stands in.
    if (n <= 0) return "./";
    std::string exe(buffer.data(), size_t(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
}

}  // namespace platform
