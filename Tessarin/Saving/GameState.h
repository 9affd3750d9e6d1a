// A player's progress: named state values grouped under named tags, kept in
// the player's state file.
//
// File layout (root GameState when the state saves itself):
//   <GameState><Data><Tags>
//     <Tag Name="tag"> <State Name="state" Value="value"/> ... </Tag> ...
//   </Tags></Data></GameState>
// one State element per value, tags and states in byte order of their names.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Tessarin/Saving/XMLDocument.h"

namespace Tessarin {

// The tag of every operation that is given none; the scripts see it as the
// global DEFAULT_TAG_NAME.
inline const std::string DEFAULT_TAG_NAME = "Default";

class CGameState {
public:
    // The values of one state, in insertion order; values may repeat.
    class CGameStateRecord {
    public:
        CGameStateRecord() = default;

        void AddValue(const std::string& value);
        bool HasValue(const std::string& value) const;
        // Removes the first value equal to value, if any.
        void RemoveValue(const std::string& value);
        unsigned GetSize() const { return static_cast<unsigned>(values_.size()); }
        // The value at index; index must be below GetSize(), else
        // std::out_of_range is thrown.
        std::string& Get(unsigned index) { return values_.at(index); }
        const std::string& Get(unsigned index) const { return values_.at(index); }

    private:
        std::vector<std::string> values_;
    };

    // An empty state that belongs to the file at path and reads it at once;
    // a file that is missing or does not read leaves the state empty. When
    // saveOnDestroy is true the state writes itself back to path when it is
    // destroyed (never to an empty path). A file that is there but does not
    // read is reported in the game log and never lost: a state that saves
    // itself moves it aside (SaveFile::MoveAside), or, where it cannot be
    // moved, never writes over it.
    explicit CGameState(const std::string& path, bool saveOnDestroy = true);
    // A copy holds the same tags, states and path, but never saves itself
    // when destroyed: only the object made for the file does.
    CGameState(const CGameState& other);
    // Takes the other state's tags, states and path; whether this object
    // saves itself when destroyed stays as it was.
    CGameState& operator=(const CGameState& other);
    ~CGameState();

    void AddState(const std::string& name, const std::string& value,
                  const std::string& tag = DEFAULT_TAG_NAME);
    void SetState(const std::string& name, const std::string& value,
                  const std::string& tag = DEFAULT_TAG_NAME);
    bool HasState(const std::string& name, const std::string& tag = DEFAULT_TAG_NAME) const;
    // The state's record; the state must exist (test HasState first), else
    // std::out_of_range is thrown (a script error when a script asked).
    // GetStateShared gives the same record to a holder that may outlive its
    // place in the state: a record removed from the state stays valid for
    // its holders and no longer belongs to the state.
    CGameStateRecord& GetState(const std::string& name, const std::string& tag = DEFAULT_TAG_NAME);
    const CGameStateRecord& GetState(const std::string& name,
                                     const std::string& tag = DEFAULT_TAG_NAME) const;
    std::shared_ptr<CGameStateRecord> GetStateShared(const std::string& name,
                                                     const std::string& tag = DEFAULT_TAG_NAME);
    // Removes the state; the tag is created, empty, when it does not exist.
    void RemoveState(const std::string& name, const std::string& tag = DEFAULT_TAG_NAME);
    // Removes the first equal value, and the state with its last value;
    // nothing when the state does not exist.
    void RemoveStateValue(const std::string& name, const std::string& value,
                          const std::string& tag = DEFAULT_TAG_NAME);
    // An empty tag name removes all tags; otherwise the tag is emptied (and
    // created when missing).
    void Clear(const std::string& tag = DEFAULT_TAG_NAME);

    const std::string& GetPath() const { return path_; }
    void SetPath(const std::string& path) { path_ = path; }

    // Writes the state to its stored path, or to the given path without
    // changing the stored one. False when nothing was written (an empty path
    // is refused).
    bool Save();
    bool Save(const std::string& path);
    // Replaces the whole content with the file's, only when the file reads.
    // A file that is there but does not read is reported in the game log.
    bool Load(const std::string& path);

    // Appends a Data element holding the Tags subtree to element.
    void WriteToElement(const XMLDocument::XMLElementPtr& element) const;

private:
    // Records are held by shared pointers so that a script holding a record
    // never holds a dangling one; copies of the state copy the records.
    typedef std::map<std::string, std::shared_ptr<CGameStateRecord>> StateMap;
    typedef std::map<std::string, StateMap> TagMap;

    static TagMap DeepCopy(const TagMap& tags);
    // Load without the log row: the reason of a failure goes to why.
    bool Read(const std::string& path, std::string* why);

    TagMap tags_;
    std::string path_;
    bool saveOnDestroy_;
    // The file (native path) that did not load and could not be moved aside:
    // this state never writes over it.
    std::string keptPath_;
};

}  // namespace Tessarin
