// One line of a level's task list: an order to find certain objects, with a
// caption text key for one object and one for several. A plain value that
// scripts make, fill and hand to the level screen, which keeps its own copy.
// Each object name of a task is in one of three states: still to find
// (AddObject), flying to the panel (OnObjectFound), gone
// (OnFindAnimationEnded).
#pragma once

#include <string>
#include <unordered_set>

class CTask {
public:
    // Checks each non-empty key against the localisation table, the singular
    // first, and reports a missing or empty text on the console (which is
    // shown); the keys are kept unchanged either way.
    explicit CTask(const std::string& singular);
    CTask(const std::string& singular, const std::string& plural);
    CTask(const std::string& singular, const std::string& plural, bool activeObjectTask);

    void AddObject(const std::string& name);
    bool HasObject(const std::string& name) const;
    const std::string& GetTextSingular() const { return m_singular; }
    const std::string& GetTextPlural() const { return m_plural; }
    bool IsActiveObjectTask() const { return m_activeObject; }
    unsigned int GetNumberOfObjects() const { return static_cast<unsigned int>(m_toFind.size()); }
    unsigned int GetNumberOfObjectsWithFindAnimationPlaying() const
    {
        return static_cast<unsigned int>(m_inFlight.size());
    }

    // The name leaves the objects to find and joins those in flight (also
    // when it was never added).
    void OnObjectFound(const std::string& name);
    // The name leaves the objects in flight.
    void OnFindAnimationEnded(const std::string& name);

    const std::unordered_set<std::string>& GetObjects() const { return m_toFind; }
    const std::unordered_set<std::string>& GetObjectsInFlight() const { return m_inFlight; }

private:
    static void CheckKey(const std::string& key);

    std::string m_singular;
    std::string m_plural;
    std::unordered_set<std::string> m_toFind;
    std::unordered_set<std::string> m_inFlight;
    bool m_activeObject;
};
