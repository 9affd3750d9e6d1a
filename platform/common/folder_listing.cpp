#include "folder_listing.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <set>
#include <unordered_map>

namespace platform {

namespace {

std::atomic<unsigned long> g_reads{0};

// Calls take(name) for each entry of folder ("." and ".." left out); false
// when the folder cannot be read.
template <class Take>
bool ReadFolder(const std::string& folder, Take take) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    g_reads.fetch_add(1);
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) take(entry->d_name);
    }
    closedir(dir);
    return true;
}

std::string Folded(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
    }
    return folded;
}

// The folder a path names, as the file system knows it (the same folder
// under any spelling of its path); false when there is none.
bool IdentityOf(const std::string& folder, dev_t* device, ino_t* inode) {
    struct stat st;
    if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    *device = st.st_dev;
    *inode = st.st_ino;
    return true;
}

// A folder's entries, by name and by name folded to small ASCII letters.
class Entries {
public:
    void Add(const std::string& name) {
        if (m_names.insert(name).second) m_byFolded[Folded(name)].insert(name);
    }
    void Remove(const std::string& name) {
        if (m_names.erase(name) == 0) return;
        const auto variants = m_byFolded.find(Folded(name));
        variants->second.erase(name);
        if (variants->second.empty()) m_byFolded.erase(variants);
    }
    std::string IgnoringCase(const std::string& name) const {
        const auto variants = m_byFolded.find(Folded(name));
        return variants == m_byFolded.end() ? std::string() : *variants->second.begin();
    }
    std::vector<std::string> StartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (auto it = m_names.lower_bound(prefix); it != m_names.end() && it->compare(0, prefix.size(), prefix) == 0;
             ++it) {
            found.push_back(*it);
        }
        return found;
    }

private:
    std::set<std::string> m_names;
    std::unordered_map<std::string, std::set<std::string>> m_byFolded;
};

}  // namespace

struct SharedFolderListing::Batch {
    std::string folder;
    bool known = false;  // device and inode name the folder
    dev_t device = 0;
    ino_t inode = 0;
    std::unique_ptr<Entries> entries;  // null until a lookup reads the folder
    Batch* outer = nullptr;            // the batch of this thread it is nested in
};

namespace {

thread_local SharedFolderListing::Batch* t_innermost = nullptr;

// The listing of folder that a batch of this thread shares, read now when
// read is true and no lookup has read it yet; null when no batch of this
// thread is for the folder (or it cannot be read).
Entries* SharedEntries(const std::string& folder, bool read) {
    if (!t_innermost) return nullptr;
    dev_t device;
    ino_t inode;
    if (!IdentityOf(folder, &device, &inode)) return nullptr;
    for (SharedFolderListing::Batch* batch = t_innermost; batch; batch = batch->outer) {
        if (!batch->known) batch->known = IdentityOf(batch->folder, &batch->device, &batch->inode);
        if (!batch->known || batch->device != device || batch->inode != inode) continue;
        if (!batch->entries && read) {
            auto entries = std::make_unique<Entries>();
            if (ReadFolder(folder, [&](const char* name) { entries->Add(name); })) batch->entries = std::move(entries);
        }
        return batch->entries.get();
    }
    return nullptr;
}

}  // namespace

SharedFolderListing::SharedFolderListing(const std::string& folder) : m_batch(std::make_unique<Batch>()) {
    m_batch->folder = folder;
    m_batch->outer = t_innermost;
    t_innermost = m_batch.get();
}

SharedFolderListing::~SharedFolderListing() {
    // Batches end innermost first; one that ends out of turn is taken out of
    // the chain all the same.
    for (Batch** link = &t_innermost; *link; link = &(*link)->outer) {
        if (*link == m_batch.get()) {
            *link = m_batch->outer;
            break;
        }
    }
}

std::string FolderEntryIgnoringCase(const std::string& folder, const std::string& name) {
    if (const Entries* shared = SharedEntries(folder, true)) return shared->IgnoringCase(name);
    std::string best;
    ReadFolder(folder, [&](const char* entry) {
        if (strcasecmp(entry, name.c_str()) == 0 && (best.empty() || best > entry)) best = entry;
    });
    return best;
}

std::vector<std::string> FolderEntriesStartingWith(const std::string& folder, const std::string& prefix) {
    if (const Entries* shared = SharedEntries(folder, true)) return shared->StartingWith(prefix);
    Entries entries;
    ReadFolder(folder, [&](const char* entry) {
        if (std::strncmp(entry, prefix.c_str(), prefix.size()) == 0) entries.Add(entry);
    });
    return entries.StartingWith(prefix);
}

void FolderEntryAdded(const std::string& folder, const std::string& name) {
    if (Entries* shared = SharedEntries(folder, false)) shared->Add(name);
}

void FolderEntryRemoved(const std::string& folder, const std::string& name) {
    if (Entries* shared = SharedEntries(folder, false)) shared->Remove(name);
}

unsigned long FolderReadsForTesting() { return g_reads.load(); }

}  // namespace platform
