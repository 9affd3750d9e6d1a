/*
 * Keeps groups of texture paths that scripts declare, ages them, paces a loader routine by a
 * countdown and a frame-rate history, and lists image files in folders for scripts.
 * PreloadTextures adds or refreshes groups. Purge ages them and unloads the kept textures of old
 * ones. Update counts the delay down and records frame rates. LoaderLoop, once the manager is
 * ready and the delay is exactly zero, loads one entry and re-arms the delay. Groups, history,
 * delay and readiness are shared under m_lock; the limits, threshold, purge distance and buffer
 * size are atomics that the setters change without it.
 */
#include "Tessarin/Resources/ResourcePreloadManager.h"

#include "Tessarin/Resources/EngineRef.h"
#include "Tessarin/Resources/ResourceManager.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/Script/ScriptUtils.h"
#include "Tessarin/System/GameLog.h"
#include "platform/common/paths.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Tessarin {

namespace {

namespace fs = std::filesystem;

// The constructor and Start set the first value, and LoaderLoop sets the second after each load.
// Both are in the same units as the dt that Update subtracts.
const float kStartDelay = 3.0f;
const float kLoadDelay = 0.3f;

// A folder and an entry name joined in Windows form.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    // An empty folder gives the bare name. A folder ending in a separator or a drive colon gets no
    // extra backslash: "data" and "x.png" give "data\x.png", but "data/" gives "data/x.png".
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/' || folder.back() == ':')
        return folder + name;
    return folder + "\\" + name;
}

// Only A to Z are mapped, so the result does not depend on the locale or on bytes above 127.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Names by their ASCII lower-case form, then byte by byte.
bool NameBefore(const std::string& a, const std::string& b)
{
    // The common prefix is compared ignoring case, so "a.png" sorts before "B.png", although byte
    // order would put "B.png" first.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // These are unsigned char, so bytes above 127 sort after every ASCII letter whatever the
        // signedness of char.
        const unsigned char ca = AsciiLower(a[i]), cb = AsciiLower(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    // When the prefixes match, the shorter name comes first. Names equal but for case fall back to
    // byte order ("A" before "a"), so no two distinct names tie, as std::sort requires.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

void ReportUnreadable(const std::string& path, const std::error_code& error)
{
    GameLog::GetInstance()->Warning("ParseFolder: skipped \"" + path + "\": " + error.message());
}

}  // namespace

CResourcePreloadManager* CResourcePreloadManager::GetInstance()
{
    // The destructor of this static runs Stop at exit.
    static CResourcePreloadManager instance;
    return &instance;
}

// Defaults: a threshold of 40, a group dropped when it passes 4 purges, 10 history samples, and
// size limits of 500000 (PNG), 300000 (JPG) and 2000000 (DDS) bytes. The manager is not ready
// until Start.
CResourcePreloadManager::CResourcePreloadManager()
    : m_fpsThreshold(40),
      m_ready(false),
      m_stop(false),
      m_delay(kStartDelay),
      m_maxSizePNG(500000),
      m_maxSizeJPG(300000),
      m_maxSizeDDS(2000000),
      m_purgeDistance(4),
      m_fpsBufferSize(10)
{
    ScriptHost::GetInstance()->SetGlobal("GResourcePreloadManager", this);
}

CResourcePreloadManager::~CResourcePreloadManager()
{
    // Stop ends and joins any loader thread before the members it uses are destroyed.
    Stop();
}

void CResourcePreloadManager::PreloadTextures(const std::string& name,
                                              const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    // The key is computed outside the lock; the group list is searched and changed only under it.
    const std::string key = ToLowerCopy(name);
    std::lock_guard<std::mutex> lock(m_lock);
    for (SGroup& group : m_groups) {
        if (group.name == key) {
            group.distance = 0;
            return;
        }
    }
    SGroup group;
    group.name = key;
    // Paths are stored as given, and LoadNext passes them to the cache unchanged. Each entry
    // starts unloaded.
    for (const std::string& path : paths) {
        SEntry entry;
        entry.path = path;
        group.entries.push_back(entry);
    }
    m_groups.push_back(group);
}

std::vector<std::string> CResourcePreloadManager::ParseFolder(const std::string& folder)
{
    std::vector<std::string> files;
    if (!folder.empty())
        ParseFolder(folder, files);
    return files;
}

void CResourcePreloadManager::ParseFolder(const std::string& folder, std::vector<std::string>& files)
{
    // A folder that does not exist ends the search silently, without a log row.
    if (!IsFileExists(folder, std::nothrow))
        return;
    // The visited list lives for one top-level call, so separate calls search every folder again.
    std::vector<std::string> visited;
    ParseFolderInto(folder, files, visited);
}

void CResourcePreloadManager::ParseFolderInto(const std::string& folder,
                                              std::vector<std::string>& files,
                                              std::vector<std::string>& visited)
{
    // Only the file system sees the resolved path. The names appended to files are built from the
    // folder text as given, joined with backslashes.
    const fs::path real = platform::ResolvePath(folder);
    std::error_code error;
    // Each real folder once, however many links lead to it.
    const std::string canonical = fs::canonical(real, error).string();
    if (error) {
        ReportUnreadable(folder, error);
        return;
    }
    if (std::find(visited.begin(), visited.end(), canonical) != visited.end())
        return;
    visited.push_back(canonical);

    // The entries in the order the game's own platform lists a folder:
    // by name, ignoring case.
    std::vector<fs::directory_entry> entries;
    // A folder that cannot be opened is logged and skipped; the error_code overloads keep the
    // search from throwing.
    fs::directory_iterator it(real, error);
    if (error) {
        ReportUnreadable(folder, error);
        return;
    }
    // When a step of the listing fails, the entries read before it are still sorted and searched.
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            ReportUnreadable(folder, error);
            break;
        }
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return NameBefore(a.path().filename().string(), b.path().filename().string());
              });

    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string path = JoinPath(folder, name);
        std::error_code kindError;
        // status follows links, so a link to a folder is searched like a folder. A dangling link,
        // or an entry gone since the listing, is logged as missing.
        const fs::file_status status = entry.status(kindError);
        if (kindError || status.type() == fs::file_type::not_found) {
            ReportUnreadable(path, kindError ? kindError : std::make_error_code(std::errc::no_such_file_or_directory));
            continue;
        }
        // The search is depth first: a subfolder's files are appended before the files of this
        // folder that sort after it.
        if (fs::is_directory(status)) {
            ParseFolderInto(path, files, visited);
            continue;
        }
        // Other kinds of entry are passed over without a log row.
        if (!fs::is_regular_file(status))
            continue;

        std::string extension = ExtractFileExtention(name);
        // The extension is compared after ASCII folding, so "PNG" matches "png". Any other
        // extension is skipped without a row.
        std::transform(extension.begin(), extension.end(), extension.begin(), AsciiLower);
        uint32_t limit;
        if (extension == "png")
            limit = m_maxSizePNG;
        else if (extension == "jpg" || extension == "jpeg")
            limit = m_maxSizeJPG;
        else if (extension == "dds")
            limit = m_maxSizeDDS;
        else
            continue;

        std::error_code sizeError;
        const std::uintmax_t size = entry.file_size(sizeError);
        if (sizeError) {
            ReportUnreadable(path, sizeError);
            continue;
        }
        // The limit is exclusive. With the PNG default of 500000, a file of 499999 bytes is listed
        // and one of 500000 is not. The appended path is the joined one, lower-cased.
        if (size < limit)
            files.push_back(ToLowerCopy(path));
    }
}

void CResourcePreloadManager::Purge()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto group = m_groups.begin(); group != m_groups.end();) {
        // Every group is aged first. With the default distance of 4, a group not asked for again
        // is dropped on the fifth call, when its distance reaches 5. UnloadGroup runs with m_lock
        // held, so the cache's texture lock is taken inside it.
        if (++group->distance > m_purgeDistance) {
            UnloadGroup(*group);
            group = m_groups.erase(group);
        } else {
            ++group;
        }
    }
}

void CResourcePreloadManager::UnloadGroup(SGroup& group)
{
    for (const SEntry& entry : group.entries) {
        // An entry that was never loaded took no keep reference and gives none back.
        if (entry.loaded)
            CResourceManager::GetInstance()->UnloadTexture(entry.path);
    }
}

bool CResourcePreloadManager::LoadNext(SGroup& group)
{
    for (SEntry& entry : group.entries) {
        if (entry.loaded)
            continue;
        // Only the cache's keep reference holds the texture afterwards.
        CResourceManager::TextureHandle texture;
        // The local handle is released at the return, so afterwards only the keep reference holds
        // the texture. The entry is marked loaded even when the cache got 0 for a file that could
        // not be loaded.
        CResourceManager::GetInstance()->GetTexture(texture, entry.path, true);
        entry.loaded = true;
        return true;
    }
    return false;
}

void CResourcePreloadManager::Start()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Ready lets the loader go on, but only after the reset delay has counted down to zero again.
    m_ready = true;
    m_delay = kStartDelay;
}

void CResourcePreloadManager::SetThreadResourceLoadDelay(float seconds)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_delay = seconds;
}

void CResourcePreloadManager::Update(float dt)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The loader waits for the delay to be exactly 0, so it is clamped there and never left
        // negative.
        m_delay -= dt;
        if (m_delay < 0.0f) {
            m_delay = 0.0f;
            // The verdict is asked first: it may clear the history even when
            // there is nothing to load.
            if (FrameRateVerdict() && m_ready)
                m_wakeUp.notify_all();
        }
    }
    // The rate is read between the two locked blocks, because ReadFrameRate is virtual and reaches
    // the engine.
    const uint32_t rate = ReadFrameRate();
    std::lock_guard<std::mutex> lock(m_lock);
    m_fpsHistory.push_back(rate);
    // Trimmed to the size at once, also after the size was lowered.
    while (m_fpsHistory.size() > m_fpsBufferSize)
        m_fpsHistory.pop_front();
}

bool CResourcePreloadManager::IsFrameRateOK()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return FrameRateVerdict();
}

bool CResourcePreloadManager::FrameRateVerdict()
{
    // The size is read once, so the length check and the division use the same value even if
    // SetFPSBufferSize runs meanwhile.
    const uint32_t size = m_fpsBufferSize;
    if (size == 0)
        return true;
    // The lengths must match both ways. The history is too short after start or after a clear, and
    // too long after the size was lowered, until the next Update trims it.
    if (m_fpsHistory.size() != size)
        return false;
    uint64_t sum = 0;
    for (uint32_t rate : m_fpsHistory)
        sum += rate;
    // Example with size 10 and threshold 40: an average of 45 with a newest rate of 46 passes, but
    // a newest rate of 45 fails. Division truncates, so a sum of 409 averages 40 and fails.
    const uint64_t average = sum / size;
    const uint64_t threshold = m_fpsThreshold;
    if (average > threshold && m_fpsHistory.back() > threshold + 5) {
        // After the clear, the next good verdict needs a full history of fresh samples.
        m_fpsHistory.clear();
        return true;
    }
    return false;
}

uint32_t CResourcePreloadManager::ReadFrameRate()
{
    CEngineRef tarn;
    if (!tarn)
        return 0;
    const int rate = tarn->Timer_GetFPS();
    // A negative rate is recorded as 0 and pulls the average down.
    return rate > 0 ? static_cast<uint32_t>(rate) : 0;
}

void CResourcePreloadManager::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The flag is set under the lock, so a loader between its test and its wait cannot miss
        // the notify that follows.
        m_stop = true;
    }
    m_wakeUp.notify_all();
    if (m_loaderThread.joinable())
        m_loaderThread.join();
}

void CResourcePreloadManager::LoaderLoop()
{
    // m_stop is atomic, so it is read here without the lock at the start of each round.
    while (!m_stop) {
        std::unique_lock<std::mutex> lock(m_lock);
        // Stop is tested under the lock before every wait, so its wake-up
        // cannot come between the test and the wait.
        while (!m_ready || m_delay != 0.0f) {
            if (m_stop)
                return;
            m_wakeUp.wait(lock);
        }
        // Ready is cleared before the search. When no group has an unloaded entry, the loop waits
        // until the next Start.
        m_ready = false;
        // Groups are scanned in order, so an earlier group is fully loaded before a later one gets
        // a texture. Each cache load runs with m_lock held, which holds up Update and Purge
        // meanwhile.
        for (SGroup& group : m_groups) {
            if (LoadNext(group)) {
                m_ready = true;
                // Update must count the 0.3 s down to zero before the next load.
                m_delay = kLoadDelay;
                break;
            }
        }
    }
}

std::vector<CResourcePreloadManager::SGroup> CResourcePreloadManager::GetGroups() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Each view is a copy taken under the lock, so it reflects a single moment.
    return m_groups;
}

std::deque<uint32_t> CResourcePreloadManager::GetFPSHistory() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_fpsHistory;
}

float CResourcePreloadManager::GetDelay() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_delay;
}

bool CResourcePreloadManager::IsReady() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_ready;
}

}  // namespace Tessarin

namespace {

using Tessarin::CResourcePreloadManager;
typedef std::vector<std::string> StringVector;

// The index as a script number gives it: a negative one is outside the list
// too, never turned into a large unsigned value.
void CheckIndex(const StringVector& list, int index)
{
    // With a list of size 3, both 3 and -1 throw, and the message gives the index and the size.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw std::out_of_range("vector_string index " + std::to_string(index) +
                                " is not below the size " + std::to_string(list.size()));
}

void ListPushBack(StringVector& list, const std::string& text)
{
    list.push_back(text);
}

std::string ListGet(const StringVector& list, int index)
{
    CheckIndex(list, index);
    // Returned by value, so the script gets its own copy of the text.
    return list[index];
}

unsigned ListSize(const StringVector& list)
{
    return static_cast<unsigned>(list.size());
}

void ListClear(StringVector& list)
{
    list.clear();
}

void ListErase(StringVector& list, int index)
{
    CheckIndex(list, index);
    // Later items move down by one: erasing index 0 of [a, b] leaves b at index 0.
    list.erase(list.begin() + index);
}

StringVector ParseFolderList(CResourcePreloadManager& manager, const std::string& folder)
{
    // A free function, so the binding names exactly one ParseFolder overload, the returning one,
    // with the manager as its first argument.
    return manager.ParseFolder(folder);
}

// Ownership: "vector_string" values made or returned in scripts are copies
// their Lua objects own. The manager is the process's; scripts reach it only
// through the global "GResourcePreloadManager", a plain pointer they never
// own, and no constructor is bound.
bool RegisterPreloadManagerBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        // The script list of texts, taken and given by every binding that
        // deals in lists of texts.
        luabind::class_<StringVector>("vector_string")
            .def(luabind::constructor<>())
            .def("push_back", &ListPushBack)
            .def("get", &ListGet)
            .def("size", &ListSize)
            .def("clear", &ListClear)
            .def("erase", &ListErase),
        luabind::class_<CResourcePreloadManager>("CResourcePreloadManager")
            .def("PreloadTextures", &CResourcePreloadManager::PreloadTextures)
            .def("ParseFolder", &ParseFolderList)
            .def("SetMaxSizeJPG", &CResourcePreloadManager::SetMaxSizeJPG)
            .def("SetMaxSizePNG", &CResourcePreloadManager::SetMaxSizePNG)
            .def("SetMaxSizeDDS", &CResourcePreloadManager::SetMaxSizeDDS)
            .def("SetThreadResourceLoadDelay", &CResourcePreloadManager::SetThreadResourceLoadDelay)
            .def("SetFPSThrashold", &CResourcePreloadManager::SetFPSThrashold)
            .def("SetDistanceToPurge", &CResourcePreloadManager::SetDistanceToPurge)
            .def("SetFPSBufferSize", &CResourcePreloadManager::SetFPSBufferSize)
    ];
    return true;
}

// The flag exists so that this registration call runs during this file's static initialization.
const bool s_preloadManagerBindingsRegistered =
    RegisterBinding(BindingOrder::PreloadManager, &RegisterPreloadManagerBindings);

}  // namespace
