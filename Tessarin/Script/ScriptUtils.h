// Small text and path functions shared by the engine core and offered to
// scripts: splitting texts, taking paths apart, testing and listing folders,
// lower-cased resource keys and the scan of the game's tools folder.
//
// Paths are in Windows form: the slash and the backslash are both separators
// and a path may begin with a drive letter and a colon. The file-name part is
// what follows the last separator (or the drive's colon); a path ending with a
// separator has the file-name part ".". The folder part is what precedes the
// file-name part, without its trailing separators unless one is the root's
// ("/" or "C:\").
#pragma once

#include <new>
#include <string>
#include <vector>

namespace Tessarin {

// A tool found by ParseToolsDirectory. Scripts see the first three fields as
// the properties "toolName", "toolInvPath" and "toolWindowPath" of "ToolInfo".
struct SToolInfo {
    std::string toolName;
    std::string toolInvPath;
    std::string toolWindowPath;
    std::string toolEmptyIconPath;
    std::string toolReserved;  // no scan fills it
};

}  // namespace Tessarin

typedef std::vector<std::string> StringList;

// Splits the text at every character that occurs in delimiters. Leading and
// inner empty pieces are dropped; the last piece is always kept, even when it
// is empty, so the result has at least one element.
StringList ExplodeString(const std::string& delimiters, const std::string& text);

// Cuts the trimmed text into pieces that each end with one of the delimiter
// strings (the earliest match wins; at the same place the longer one, then
// the first listed), the delimiter kept with its piece; a non-empty rest is
// the last piece. No delimiters give no pieces; empty delimiters are ignored.
StringList SplitString(const std::string& text, const StringList& delimiters);

// The extension without its dot; empty when the file name has no dot or ends
// with it.
std::string ExtractFileExtention(const std::string& path);
// The file name without its last extension.
std::string ExtractFileName(const std::string& path);
// The folder part.
std::string ExtractFilePath(const std::string& path);

// The path with every slash turned into a backslash (see the definition for
// the few slashes that are dropped).
std::string ToNativePath(const std::string& path);
// The native form lower-cased in the global locale: the resource caches' key,
// equal for two spellings that differ only in letter case and separators.
std::string ToLowerCopy(const std::string& text);

// The file functions below raise std::filesystem::filesystem_error when the
// file system fails them for any reason but absence (a path that cannot be
// examined, a folder that cannot be listed). Called from a script, that is a
// script error the script can catch with pcall; program code that must not
// throw uses the std::nothrow form of IsFileExists.

// True when a file or a folder exists at the path; false when nothing is
// there.
bool IsFileExists(const std::string& path);
// The same without raising: a path that cannot be examined gives false, as
// if nothing were there.
bool IsFileExists(const std::string& path, const std::nothrow_t&);

// The regular files directly inside the folder (no subfolders), each as the
// folder joined with the file's name, in native form, in the order the file
// system lists them. Empty when nothing exists at the path; a path that
// exists but cannot be listed (a file, for instance) raises.
StringList ParseDirectory(const std::string& folder);

// The tools below the folder: every subfolder holding an inventory icon and
// a window icon (files whose stem ends with the suffixes, compared ignoring
// case) is one tool named after the subfolder. The result is cached for the
// folder text as given, for the life of the process, and the cached list
// itself is returned; scripts never own it. A folder that cannot be listed
// raises, and nothing is cached.
std::vector<Tessarin::SToolInfo>* ParseToolsDirectory(const std::string& folder);
std::vector<Tessarin::SToolInfo>* ParseToolsDirectory(const std::string& folder,
                                                      const std::string& invSuffix,
                                                      const std::string& wndSuffix);
