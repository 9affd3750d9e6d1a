/*
 * Implements the header's text splitting, Windows-form path taking-apart, existence tests and
 * folder scans. The path helpers read only the string, while FileSystemPath is the one place a
 * path is handed to the file system, through platform::ResolvePath. ListFolder and JoinPath
 * underlie both ParseDirectory and ParseToolsDirectory, so the paths those return are in backslash
 * form. Tool lists live in a function-local static map keyed by folder text, and callers get
 * pointers into it. Entries are never erased and std::map nodes do not move on insertion, so those
 * pointers stay valid.
 */
#include "Tessarin/Script/ScriptUtils.h"

#include "platform/common/paths.h"

#include <boost/algorithm/string/predicate.hpp>

#include <filesystem>
#include <locale>
#include <map>
#include <system_error>

namespace {

namespace fs = std::filesystem;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool HasDrive(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':';
}

// Start of the file-name part; path.size() when the path ends with a
// separator (the file-name part is then ".").
std::string::size_type FileNameStart(const std::string& path)
{
    // A separator wins over a colon: for "C:dir\a.txt" the backslash is at 5, so the file-name
    // part starts at 6.
    std::string::size_type cut = path.find_last_of("/\\");
    if (cut != std::string::npos)
        return cut + 1;
    cut = path.find_last_of(':');
    if (cut != std::string::npos && cut + 1 < path.size())
        return cut + 1;
    return 0;
}

std::string FileNamePart(const std::string& path)
{
    if (!path.empty() && IsSeparator(path.back()))
        return ".";
    return path.substr(FileNameStart(path));
}

std::string Stem(const std::string& fileName)
{
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".cfg" gives the empty stem.
    std::string::size_type dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// Length of the root's leading part that keeps its separator: "/" or "\" at
// the start, or a drive prefix with the separator after it.
std::string::size_type RootLength(const std::string& path)
{
    // "C:\x" gives 3, "C:x" gives 2, "\x" gives 1 and "x" gives 0.
    if (HasDrive(path))
        return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
    if (!path.empty() && IsSeparator(path[0]))
        return 1;
    return 0;
}

// The file-system form of a path kept in Windows form.
fs::path FileSystemPath(const std::string& path)
{
    return fs::path(platform::ResolvePath(path));
}

// Joins a folder and an entry name with one separator, in native form.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    // A trailing separator or colon takes the name directly: "C:" with "a.txt" gives "C:a.txt",
    // and "data/" gives "data\a.txt". An empty folder yields the name alone.
    if (folder.empty() || IsSeparator(folder.back()) || folder.back() == ':')
        return ToNativePath(folder + name);
    return ToNativePath(folder + "\\" + name);
}

// The entries of a folder in listing order, with whether each is a folder or
// a regular file. A folder that cannot be listed (a file, no permission)
// raises the file-system error.
struct Entry {
    std::string name;
    bool folder;
    bool file;
};

std::vector<Entry> ListFolder(const std::string& folder)
{
    std::vector<Entry> entries;
    for (const fs::directory_entry& it : fs::directory_iterator(FileSystemPath(folder))) {
        // An entry whose kind cannot be told is neither: it is skipped.
        std::error_code typeError;
        Entry entry;
        entry.name = it.path().filename().string();
        entry.folder = it.is_directory(typeError);
        entry.file = it.is_regular_file(typeError);
        entries.push_back(entry);
    }
    return entries;
}

std::map<std::string, std::vector<Tessarin::SToolInfo>>& ToolsCache()
{
    // Built on first use, so it exists whenever a caller reaches it. In the unnamed namespace
    // nothing outside this file can reach it, and nothing here clears it.
    static std::map<std::string, std::vector<Tessarin::SToolInfo>> cache;
    return cache;
}

}  // namespace

StringList ExplodeString(const std::string& delimiters, const std::string& text)
{
    StringList pieces;
    std::string::size_type position = 0;
    for (;;) {
        // With no delimiters, or once position reaches the end, the rest becomes the last piece,
        // which may be empty.
        std::string::size_type found = delimiters.empty() || position >= text.size()
                                           ? std::string::npos
                                           : text.find_first_of(delimiters, position);
        if (found == std::string::npos) {
            pieces.push_back(position < text.size() ? text.substr(position) : std::string());
            return pieces;
        }
        // Runs of delimiters yield nothing between them. With "," and ",a,,b," the pieces are "a",
        // "b" and a final "".
        if (found > position)
            pieces.push_back(text.substr(position, found - position));
        position = found + 1;
    }
}

StringList SplitString(const std::string& source, const StringList& delimiters)
{
    StringList pieces;
    // A default-constructed locale copies the global one, so trimming follows whatever
    // std::locale::global last set.
    const std::locale locale;
    std::string::size_type first = 0, last = source.size();
    while (first < last && std::isspace(source[first], locale))
        ++first;
    while (last > first && std::isspace(source[last - 1], locale))
        --last;
    const std::string text = source.substr(first, last - first);

    bool any = false;
    for (const std::string& d : delimiters)
        any = any || !d.empty();
    if (!any)
        return pieces;

    std::string::size_type position = 0;
    for (;;) {
        std::string::size_type best = std::string::npos, bestLength = 0;
        for (const std::string& d : delimiters) {
            if (d.empty())
                continue;
            std::string::size_type at = text.find(d, position);
            if (at == std::string::npos)
                continue;
            // With "." and ".." on "a..b", both match at 1 and ".." is longer, so the pieces are
            // "a.." then "b". At equal place and length the strict comparison keeps the
            // earlier-listed delimiter.
            if (at < best || (at == best && d.size() > bestLength)) {
                best = at;
                bestLength = d.size();
            }
        }
        if (best == std::string::npos)
            break;
        pieces.push_back(text.substr(position, best + bestLength - position));
        position = best + bestLength;
    }
    if (position < text.size())
        pieces.push_back(text.substr(position));
    return pieces;
}

std::string ExtractFileExtention(const std::string& path)
{
    std::string name = FileNamePart(path);
    // Only the file-name part is searched: "dir.v2\readme" gives the empty extension, and "x."
    // gives "" too.
    std::string::size_type dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string ExtractFileName(const std::string& path)
{
    return Stem(FileNamePart(path));
}

std::string ExtractFilePath(const std::string& path)
{
    std::string::size_type end =
        !path.empty() && IsSeparator(path.back()) ? path.size() : FileNameStart(path);
    const std::string::size_type root = RootLength(path);
    // "C:\a\b.txt" ends at 5 and drops the separator to give "C:\a". "C:\b.txt" stops at the root
    // length 3 to give "C:\", and "dir//" gives "dir".
    while (end > root && IsSeparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

std::string ToNativePath(const std::string& path)
{
    std::string native;
    native.reserve(path.size());
    const bool rooted = RootLength(path) > 0;
    for (std::string::size_type i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c != '/') {
            native += c;
            continue;
        }
        // Doubled separators inside a rooted path collapse; a leading pair
        // (a network name) stays a pair.
        bool leadingPair = i == 1 && path[0] == '/';
        // Only slashes are dropped, and only after a backslash already written. "//srv//a" becomes
        // "\\srv\a", existing backslashes are copied as they are, and an unrooted "a//b" becomes
        // "a\\b".
        if (rooted && !leadingPair && !native.empty() && native.back() == '\\')
            continue;
        native += '\\';
    }
    return native;
}

std::string ToLowerCopy(const std::string& text)
{
    std::string lower = ToNativePath(text);
    const std::locale locale;
    // Lowers byte by byte, so multibyte characters are not case-folded as a whole.
    for (char& c : lower)
        c = std::tolower(c, locale);
    return lower;
}

bool IsFileExists(const std::string& path, const std::nothrow_t&)
{
    std::error_code ec;
    // The error code is read by no one, so any failure reads as absence. An empty path never
    // reaches the file system.
    return !path.empty() && fs::exists(FileSystemPath(path), ec);
}

bool IsFileExists(const std::string& path)
{
    std::error_code ec;
    const bool exists = !path.empty() && fs::exists(FileSystemPath(path), ec);
    if (ec)
        throw fs::filesystem_error("IsFileExists", FileSystemPath(path), ec);
    return exists;
}

StringList ParseDirectory(const std::string& folder)
{
    StringList files;
    if (!IsFileExists(folder))
        return files;
    for (const Entry& entry : ListFolder(folder)) {
        // directory_entry::is_regular_file follows links, so a link to a regular file is listed
        // too.
        if (entry.file)
            files.push_back(JoinPath(folder, entry.name));
    }
    return files;
}

std::vector<Tessarin::SToolInfo>* ParseToolsDirectory(const std::string& folder)
{
    // Default suffixes used by scripts that name none.
    return ParseToolsDirectory(folder, "InvIcon", "WndIcon");
}

std::vector<Tessarin::SToolInfo>* ParseToolsDirectory(const std::string& folder,
                                                      const std::string& invSuffix,
                                                      const std::string& wndSuffix)
{
    auto& cache = ToolsCache();
    auto cached = cache.find(folder);
    if (cached != cache.end())
        return &cached->second;

    // A folder that cannot be listed raises the file-system error before
    // anything is cached, so a later call for the same folder text scans
    // again.
    std::vector<Tessarin::SToolInfo> tools;
    for (const Entry& sub : ListFolder(folder)) {
        if (!sub.folder)
            continue;
        const std::string subPath = JoinPath(folder, sub.name);
        Tessarin::SToolInfo info;
        for (const Entry& file : ListFolder(subPath)) {
            if (!file.file)
                continue;
            const std::string stem = Stem(file.name);
            const std::string path = JoinPath(subPath, file.name);
            // Tested in this order, so a stem ending with both suffixes counts as the inventory
            // icon. Several matches of one suffix leave the last listed, and "HammerINVICON.png"
            // matches "InvIcon".
            if (boost::algorithm::iends_with(stem, invSuffix))
                info.toolInvPath = path;
            else if (boost::algorithm::iends_with(stem, wndSuffix))
                info.toolWindowPath = path;
            else if (boost::algorithm::iends_with(stem, "EmptyIcon"))
                info.toolEmptyIconPath = path;
        }
        if (!info.toolInvPath.empty() && !info.toolWindowPath.empty()) {
            // The tool is named after the subfolder's stem: "saw.v2" gives "saw".
            info.toolName = Stem(sub.name);
            tools.push_back(info);
        }
    }
    // operator[] inserts the list under the folder text, and the returned address is the map
    // node's own.
    return &(cache[folder] = std::move(tools));
}
