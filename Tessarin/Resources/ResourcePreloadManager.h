// Named groups of texture files that the scripts expect to need soon, kept so
// that they could be loaded into the resource cache ahead of use, one file at
// a time while the frame rate is comfortably high, and released again when a
// group has not been asked for during several level screens. Scripts reach
// the manager through the global "GResourcePreloadManager".
//
// The loading itself is the loader routine, written to run on a thread of its
// own; the program never starts it, so in operation the manager only keeps
// its bookkeeping (groups, distances, frame-rate history, delay) on the main
// thread and neither loads nor unloads a texture.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tessarin {

class CResourcePreloadManager {
public:
    struct SEntry {
        std::string path;
        bool loaded = false;
    };
    struct SGroup {
        std::string name;  // native form, lower case
        std::vector<SEntry> entries;
        uint32_t distance = 0;  // purges since the group was last asked for
    };

    // The single manager, created on the first call (at the end of the
    // application's engine start-up) and destroyed at process exit.
    static CResourcePreloadManager* GetInstance();

    // Sets the defaults and makes this manager the script global
    // "GResourcePreloadManager".
    CResourcePreloadManager();
    virtual ~CResourcePreloadManager();

    // Adds a group of texture files under the name (compared in native form
    // and lower case). A name already in use only makes that group current
    // again (its distance 0), whatever the list; an empty list does nothing.
    void PreloadTextures(const std::string& name, const std::vector<std::string>& paths);

    // Appends the image files below the folder, subfolders included, each in
    // native form and lower case: PNG files under the PNG size limit, JPG
    // and JPEG files under the JPG one, DDS files under the DDS one. A
    // missing folder adds nothing; an entry or subfolder that cannot be read
    // is skipped with a log row, and each real folder is searched once.
    void ParseFolder(const std::string& folder, std::vector<std::string>& files);
    // The script form: the list itself; an empty folder text gives an empty
    // list without a search.
    std::vector<std::string> ParseFolder(const std::string& folder);

    // Ages every group by one; a group older than the purge distance has its
    // loaded textures unloaded and is dropped.
    void Purge();
    // There may be something to load again: ready, after a delay of 3.0 s.
    void Start();
    // One frame: counts the delay down and, once it has run out, asks for the
    // frame-rate verdict (waking the loader when it is good), then adds this
    // frame's rate to the history.
    void Update(float dt);
    // True when the history is full, its average exceeds the threshold and
    // the newest rate exceeds the threshold by more than 5 (the history is
    // then cleared); always true with a history size of 0.
    bool IsFrameRateOK();
    // Tells the loader to end and wakes it; joins its thread if one runs.
    void Stop();

    // The loader routine: loads one texture per good frame-rate verdict, at
    // least the load delay apart, until Stop.
    void LoaderLoop();
    // Loads the group's first entry not loaded yet into the cache, kept
    // there; false when every entry is loaded.
    bool LoadNext(SGroup& group);
    // Gives back the cache's keep reference of every loaded entry.
    void UnloadGroup(SGroup& group);

    void SetFPSThrashold(uint32_t threshold) { m_fpsThreshold = threshold; }
    void SetMaxSizePNG(uint32_t bytes) { m_maxSizePNG = bytes; }
    void SetMaxSizeJPG(uint32_t bytes) { m_maxSizeJPG = bytes; }
    void SetMaxSizeDDS(uint32_t bytes) { m_maxSizeDDS = bytes; }
    // The delay left before the next load (not a base for later delays).
    void SetThreadResourceLoadDelay(float seconds);
    // A smaller size takes effect at the next frame: the history is trimmed
    // to it at once.
    void SetFPSBufferSize(uint32_t samples) { m_fpsBufferSize = samples; }
    // 0 is taken as 1.
    void SetDistanceToPurge(uint32_t distance) { m_purgeDistance = distance ? distance : 1; }

    // Read-only views of the bookkeeping.
    std::vector<SGroup> GetGroups() const;
    std::deque<uint32_t> GetFPSHistory() const;
    float GetDelay() const;
    bool IsReady() const;

protected:
    // This frame's rate, from the engine interface (0 without one).
    virtual uint32_t ReadFrameRate();

private:
    CResourcePreloadManager(const CResourcePreloadManager&) = delete;
    CResourcePreloadManager& operator=(const CResourcePreloadManager&) = delete;

    void ParseFolderInto(const std::string& folder, std::vector<std::string>& files,
                         std::vector<std::string>& visited);
    bool FrameRateVerdict();  // IsFrameRateOK with the lock held

    std::vector<SGroup> m_groups;
    std::atomic<uint32_t> m_fpsThreshold;
    bool m_ready;
    std::thread m_loaderThread;  // never started by the program
    mutable std::mutex m_lock;
    std::condition_variable m_wakeUp;
    std::atomic<bool> m_stop;
    float m_delay;
    std::atomic<uint32_t> m_maxSizePNG;
    std::atomic<uint32_t> m_maxSizeJPG;
    std::atomic<uint32_t> m_maxSizeDDS;
    std::atomic<uint32_t> m_purgeDistance;
    std::atomic<uint32_t> m_fpsBufferSize;
    std::deque<uint32_t> m_fpsHistory;
};

}  // namespace Tessarin
