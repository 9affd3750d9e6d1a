/*
 * Keeps a player's state as string values filed under a tag and a name, with each name holding a
 * shared record of values, and moves the whole set to and from an XML file. The constructor reads
 * the file through Read. If a file is present but does not read and the object saves itself, the
 * file is moved aside with SaveFile::MoveAside. If it cannot be moved, its native path goes into
 * keptPath_, and Save refuses that path until a later Read of it succeeds. Save builds the
 * document through WriteToElement, and a successful Read clears all tags and rebuilds them from
 * the first Data element. The free functions at the end expose both classes to Lua, adding
 * overloads that use the default tag.
 */
#include "Tessarin/Saving/GameState.h"

#include <algorithm>
#include <stdexcept>

#include "Tessarin/Saving/SaveFile.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"

#include <luabind/std_shared_ptr_converter.hpp>

namespace Tessarin {

namespace {

// Read and WriteToElement share these names, so changing one changes the file format and older
// files would stop loading.
const char kRootName[] = "GameState";
const char kDataName[] = "Data";
const char kTagsName[] = "Tags";
const char kTagName[] = "Tag";
const char kStateName[] = "State";
const char kNameAttribute[] = "Name";
const char kValueAttribute[] = "Value";

void LogError(const std::string& text) { GameLog::GetInstance()->Error(text); }

}  // namespace

// --- CGameStateRecord ---------------------------------------------------------

void CGameState::CGameStateRecord::AddValue(const std::string& value) { values_.push_back(value); }

// Linear search over the values; the record keeps duplicates, so this answers only whether at
// least one is present.
bool CGameState::CGameStateRecord::HasValue(const std::string& value) const {
    return std::find(values_.begin(), values_.end(), value) != values_.end();
}

// Only the first match goes: with {"a","b","a"}, RemoveValue("a") leaves {"b","a"}.
void CGameState::CGameStateRecord::RemoveValue(const std::string& value) {
    auto it = std::find(values_.begin(), values_.end(), value);
    if (it != values_.end())
        values_.erase(it);
}

// --- CGameState ---------------------------------------------------------------

CGameState::CGameState(const std::string& path, bool saveOnDestroy)
    : path_(path), saveOnDestroy_(saveOnDestroy) {
    std::string why;
    // A missing file is no error: the state stays empty and the first Save creates the file.
    if (Read(path, &why) || SaveFile::IsMissing(path))
        return;  // read, or a new player's file that is not there yet
    // A state that never saves itself cannot overwrite the file, so a log row is all that is
    // needed.
    if (!saveOnDestroy_) {
        SaveFile::ReportLoadFailure(path, why);
        return;
    }
    // The state starts empty and will save itself here: the file that did
    // not load is moved out of the way so that it can still be recovered, or,
    // where it cannot be moved, it is never written over.
    const std::string kept = SaveFile::MoveAside(path);
    // MoveAside gives the new name, such as "path.damaged" or "path.damaged-2", or an empty string
    // when nothing was moved.
    if (!kept.empty()) {
        SaveFile::ReportLoadFailure(path, why + "; the file is kept as \"" + GameLog::Escape(kept) + "\"");
    } else {
        // Stored in native form so Save matches it however a later path spells the same file.
        keptPath_ = SaveFile::NativePath(path);
        SaveFile::ReportLoadFailure(path, why + "; the file is kept as it is and not written over");
    }
}

// Records are copied rather than shared, so edits through the copy never reach the original.
// saveOnDestroy_ is false so destroying a temporary copy does not write the file.
CGameState::CGameState(const CGameState& other)
    : tags_(DeepCopy(other.tags_)), path_(other.path_), saveOnDestroy_(false), keptPath_(other.keptPath_) {}

// saveOnDestroy_ is left untouched, so a state assigned into keeps its own save-on-destroy
// behaviour.
CGameState& CGameState::operator=(const CGameState& other) {
    if (this != &other) {
        tags_ = DeepCopy(other.tags_);
        path_ = other.path_;
        keptPath_ = other.keptPath_;
    }
    return *this;
}

// copy[t.first] creates the tag even when it holds no states. Each record is newly allocated, so
// records that scripts hold still belong to the source.
CGameState::TagMap CGameState::DeepCopy(const TagMap& tags) {
    TagMap copy;
    for (const auto& t : tags) {
        StateMap& states = copy[t.first];
        for (const auto& s : t.second)
            states.emplace(s.first, std::make_shared<CGameStateRecord>(*s.second));
    }
    return copy;
}

// The result of Save is dropped here, so a failed save at destruction leaves only whatever rows
// Save itself logged.
CGameState::~CGameState() {
    if (saveOnDestroy_ && !path_.empty())
        Save();
}

void CGameState::AddState(const std::string& name, const std::string& value, const std::string& tag) {
    // operator[] creates a missing tag and a null record, which the next line fills. AddState
    // always appends, so adding the same value twice stores it twice.
    auto& rec = tags_[tag][name];
    if (!rec)
        rec = std::make_shared<CGameStateRecord>();
    rec->AddValue(value);
}

void CGameState::SetState(const std::string& name, const std::string& value, const std::string& tag) {
    if (!HasState(name, tag)) {
        AddState(name, value, tag);
        return;
    }
    CGameStateRecord& rec = GetState(name, tag);
    // A record with several values is logged but still handled: {"a","b"} set to "c" becomes
    // {"c","b"}.
    if (rec.GetSize() != 1) {
        LogError(std::string("Assertion failed: (") + "rec.GetSize() == 1" + ")<br>" + __FILE__ +
                 "(" + std::to_string(__LINE__) + ") " + __PRETTY_FUNCTION__ + ": ");
    }
    if (rec.GetSize() == 0)
        rec.AddValue(value);  // a record emptied through RemoveValue
    else
        rec.Get(0) = value;
}

// find is used instead of operator[] so that a query never creates a tag.
bool CGameState::HasState(const std::string& name, const std::string& tag) const {
    auto t = tags_.find(tag);
    return t != tags_.end() && t->second.count(name) != 0;
}

CGameState::CGameStateRecord& CGameState::GetState(const std::string& name, const std::string& tag) {
    return *GetStateShared(name, tag);
}

const CGameState::CGameStateRecord& CGameState::GetState(const std::string& name,
                                                         const std::string& tag) const {
    // GetStateShared only calls find on the maps, so the const overload reuses it.
    return *const_cast<CGameState*>(this)->GetStateShared(name, tag);
}

// A copy of the shared pointer is returned, so a holder keeps the record alive after RemoveState
// or Clear drops it.
std::shared_ptr<CGameState::CGameStateRecord> CGameState::GetStateShared(const std::string& name,
                                                                         const std::string& tag) {
    auto t = tags_.find(tag);
    if (t != tags_.end()) {
        auto s = t->second.find(name);
        if (s != t->second.end())
            return s->second;
    }
    throw std::out_of_range("no game state \"" + name + "\" under the tag \"" + tag + "\"");
}

void CGameState::RemoveState(const std::string& name, const std::string& tag) {
    // Erasing a name that is absent does nothing.
    tags_[tag].erase(name);
}

void CGameState::RemoveStateValue(const std::string& name, const std::string& value,
                                  const std::string& tag) {
    if (!HasState(name, tag))
        return;
    CGameStateRecord& rec = GetState(name, tag);
    rec.RemoveValue(value);
    // The state is dropped with its last value, because an empty record writes no State element
    // and would not come back on reload.
    if (rec.GetSize() == 0)
        RemoveState(name, tag);
}

void CGameState::Clear(const std::string& tag) {
    // An empty tag name means every tag, so no tag with an empty name can be cleared alone.
    if (tag.empty())
        tags_.clear();
    else
        tags_[tag].clear();
}

bool CGameState::Save() {
    if (path_.empty()) {
        SaveFile::ReportFailure(path_, "the game state has no file");
        return false;
    }
    // Native paths are compared, so the kept file is also protected when Save(path) names it
    // another way.
    if (!keptPath_.empty() && SaveFile::NativePath(path_) == keptPath_) {
        SaveFile::ReportFailure(path_, "the file there did not load and is kept as it is");
        return false;
    }
    XMLDocument doc(kRootName);
    WriteToElement(doc.GetRoot());
    return doc.Save(path_);
}

// path_ is swapped in temporarily so the empty-path and kept-file checks also apply to the given
// path. The stored path is restored whatever the result.
bool CGameState::Save(const std::string& path) {
    const std::string stored = path_;
    path_ = path;
    const bool saved = Save();
    path_ = stored;
    return saved;
}

bool CGameState::Load(const std::string& path) {
    std::string why;
    // Unlike the constructor, Load never moves a bad file aside, and it leaves the current content
    // alone on failure.
    if (Read(path, &why))
        return true;
    if (!SaveFile::IsMissing(path))
        SaveFile::ReportLoadFailure(path, why);
    return false;
}

bool CGameState::Read(const std::string& path, std::string* why) {
    XMLDocument doc("");
    // Clear comes only after a successful load, so a failed read keeps the existing tags.
    if (!doc.Load(path)) {
        *why = doc.GetErrorText();
        return false;
    }
    // The kept file reads now, so the protection against overwriting it is lifted.
    if (SaveFile::NativePath(path) == keptPath_)
        keptPath_.clear();  // the file reads now: it may be saved over again
    Clear("");
    // Repeated State elements with one name become several values through AddState, mirroring how
    // WriteToElement writes them.
    for (const auto& data : doc.GetRoot()->Elements()) {
        if (data->GetName() != kDataName)
            continue;
        for (const auto& tags : data->Elements()) {
            if (tags->GetName() != kTagsName)
                continue;
            for (const auto& tag : tags->Elements()) {
                // Elements without the attributes that name them are skipped.
                const auto tagName = tag->FindAttribute(kNameAttribute);
                // Children of Tags are taken by their Name attribute whatever their element name
                // is.
                if (!tagName)
                    continue;
                for (const auto& state : tag->Elements()) {
                    const auto name = state->FindAttribute(kNameAttribute);
                    const auto value = state->FindAttribute(kValueAttribute);
                    // A state missing either attribute is dropped without a log row.
                    if (name && value)
                        AddState(name->value, value->value, tagName->value);
                }
            }
        }
        break;  // only the first Data element is read
    }
    return true;
}

void CGameState::WriteToElement(const XMLDocument::XMLElementPtr& element) const {
    if (!element)
        return;
    auto data = std::make_shared<XMLDocument::XMLElement>(kDataName);
    element->AddElement(data);
    auto tags = std::make_shared<XMLDocument::XMLElement>(kTagsName);
    data->AddElement(tags);
    // std::map gives tags and names in byte order. A record {"a","b"} under name "x" writes two
    // State elements named "x".
    for (const auto& t : tags_) {
        auto tag = std::make_shared<XMLDocument::XMLElement>(kTagName);
        tag->AddAttribute(kNameAttribute, t.first);
        tags->AddElement(tag);
        for (const auto& s : t.second) {
            for (unsigned i = 0; i < s.second->GetSize(); ++i) {
                auto state = std::make_shared<XMLDocument::XMLElement>(kStateName);
                state->AddAttribute(kNameAttribute, s.first);
                state->AddAttribute(kValueAttribute, s.second->Get(i));
                tag->AddElement(state);
            }
        }
    }
}

}  // namespace Tessarin

// --- script classes -------------------------------------------------------------

namespace {

using Tessarin::CGameState;
typedef CGameState::CGameStateRecord Record;

// The script forms without a tag work on the tag "Default".
void AddStateDefault(CGameState& s, const std::string& name, const std::string& value) {
    s.AddState(name, value);
}
void SetStateDefault(CGameState& s, const std::string& name, const std::string& value) {
    s.SetState(name, value);
}
bool HasStateDefault(const CGameState& s, const std::string& name) { return s.HasState(name); }
// Returning the shared pointer lets the Lua object share ownership, so a held record stays valid
// after the state removes it.
std::shared_ptr<Record> GetStateTagged(CGameState& s, const std::string& name, const std::string& tag) {
    return s.GetStateShared(name, tag);
}
std::shared_ptr<Record> GetStateDefault(CGameState& s, const std::string& name) {
    return s.GetStateShared(name);
}
void RemoveStateDefault(CGameState& s, const std::string& name) { s.RemoveState(name); }
void RemoveStateValueDefault(CGameState& s, const std::string& name, const std::string& value) {
    s.RemoveStateValue(name, value);
}
void ClearAll(CGameState& s) { s.Clear(std::string()); }
void ClearTag(CGameState& s, const std::string& tag) { s.Clear(tag); }
std::string GetPathCopy(const CGameState& s) { return s.GetPath(); }
// The result is dropped, so Save from Lua returns nothing.
void SaveTo(CGameState& s, const std::string& path) { s.Save(path); }
bool LoadFrom(CGameState& s, const std::string& path) { return s.Load(path); }
// The value is returned as a copy, so a script cannot write into the record through Get.
std::string RecordGet(const Record& r, unsigned index) { return r.Get(index); }

bool RegisterGameStateBindings() {
    lua_State* L = ScriptHost::GetInstance()->GetState();
    // Overloads are told apart by argument count. Clear without arguments clears every tag in Lua,
    // while in C++ it clears only the default tag. Script-made states use the one-argument
    // constructor and so save themselves when destroyed.
    luabind::module(L)[
        luabind::class_<Record, std::shared_ptr<Record>>("CGameStateRecord")
            .def(luabind::constructor<>())
            .def("AddValue", &Record::AddValue)
            .def("HasValue", &Record::HasValue)
            .def("GetSize", &Record::GetSize)
            .def("Get", &RecordGet),
        luabind::class_<CGameState>("CGameState")
            .def(luabind::constructor<const std::string&>())
            .def("AddState", &CGameState::AddState)
            .def("AddState", &AddStateDefault)
            .def("SetState", &CGameState::SetState)
            .def("SetState", &SetStateDefault)
            .def("HasState", &CGameState::HasState)
            .def("HasState", &HasStateDefault)
            .def("GetState", &GetStateTagged)
            .def("GetState", &GetStateDefault)
            .def("RemoveState", &CGameState::RemoveState)
            .def("RemoveState", &RemoveStateDefault)
            .def("RemoveStateValue", &CGameState::RemoveStateValue)
            .def("RemoveStateValue", &RemoveStateValueDefault)
            .def("Clear", &ClearTag)
            .def("Clear", &ClearAll)
            .def("GetPath", &GetPathCopy)
            .def("Save", &SaveTo)
            .def("Load", &LoadFrom)
    ];
    // The scripts get the same tag name that the C++ default arguments use.
    luabind::globals(L)["DEFAULT_TAG_NAME"] = Tessarin::DEFAULT_TAG_NAME;
    return true;
}

// The bool exists only so the binding is registered during static initialisation, in the place
// BindingOrder::GameState gives it.
const bool s_gameStateBindingsRegistered =
    RegisterBinding(BindingOrder::GameState, &RegisterGameStateBindings);

}  // namespace
