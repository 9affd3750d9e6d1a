// The entries of a folder, as the crash-safe writer and the case-insensitive
// path lookup ask for them: the temporary files a cut-short save of a file
// left beside it, and the name an entry has ignoring letter case.
//
// Each lookup reads the folder anew, so it sees the folder as it is at that
// moment. A batch of many saves into one folder (every player's file at the
// exit) would then read the whole folder once for each file it saves, and its
// time would grow with the square of the files. While a SharedFolderListing
// lives, the lookups that its own thread makes in its folder read the folder
// once, at the first of them, and share that listing; the writer keeps it
// true to what it does itself (a file renamed into place is added, a stale
// temporary it removed is taken out). What others change in the folder
// meanwhile is not seen, so a listing is shared for one batch of saves and
// dropped with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class SharedFolderListing {
public:
    // folder: a POSIX path. It need not exist yet: it is looked for again at
    // each lookup until it does (the first save of a batch may make it).
    explicit SharedFolderListing(const std::string& folder);
    // Batches nest: each ends with its object, the innermost first.
    ~SharedFolderListing();
    SharedFolderListing(const SharedFolderListing&) = delete;
    SharedFolderListing& operator=(const SharedFolderListing&) = delete;

    struct Batch;  // what the lookups of its thread see of it

private:
    std::unique_ptr<Batch> m_batch;
};

// The entry of folder whose name equals name ignoring ASCII case: the first in
// byte order when several differ only in case. Empty when there is none, and
// when the folder cannot be read.
std::string FolderEntryIgnoringCase(const std::string& folder, const std::string& name);

// The names of folder's entries that begin with prefix, in byte order ("."
// and ".." are no entries). Empty when the folder cannot be read.
std::vector<std::string> FolderEntriesStartingWith(const std::string& folder, const std::string& prefix);

// The writer tells what it changed in folder itself, so that a listing this
// thread shares stays true: an entry made (or replaced) and an entry removed.
void FolderEntryAdded(const std::string& folder, const std::string& name);
void FolderEntryRemoved(const std::string& folder, const std::string& name);

// Tests: how many times the lookups above have read a folder since the
// process started (every thread's).
unsigned long FolderReadsForTesting();

}  // namespace platform
