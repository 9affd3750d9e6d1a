#include "src/Base/GameManager/GameManager.h"

#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Core/Application.h"
#include "Tessarin/Saving/SaveFile.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

using Tessarin::SPlayer;
using Tessarin::XMLDocument;

namespace fs = std::filesystem;

namespace {

const char kProfileList[] = "Players";
const char kProfiles[] = "Profiles";
const char kPlayer[] = "Player";
const char kName[] = "Name";
const char kCurrentPlayer[] = "CurrentPlayer";
const char kChecksum[] = "Checksum";
const char kValue[] = "Value";
const char kStateRoot[] = "GameState";
const char kData[] = "Data";
const char kStateSuffix[] = "_state.xml";
const char kListCorrupted[] = "profiles list corrupted";
const char kProfileCorrupted[] = "profile corrupted:";
const char kProfileMissing[] = "profile missing:";
const char kProfileFolder[] = "profile folder:";
const char kProfileBlocked[] = "profile blocked:";
const char kProfileLink[] = "profile link:";
const char kListFolder[] = "profiles list folder";
const char kListBlocked[] = "profiles list blocked";

// Rows of the game log about single players that one load writes; past them
// the rows are only counted (see PlayerRows).
const size_t kPlayerRows = 200;

const uint32_t kNoElement = 0xFFFFFFFFu;
// A name, "_state.xml" and the crash-safe writer's temporary suffix beside
// it (".<process>-<counter>.tmp") fit the 255 bytes of a file name.
const size_t kMaxNameLength = 200;

// TinyXML's code for a file that cannot be opened.
const int kCannotOpen = 2;

CGameManager* s_instance = nullptr;
std::function<void()> s_beforeListSave;
std::string s_timeStampForTesting;

EbrelFramework::CEngine* Engine()
{
    return EbrelFramework::CEngine::GetInstance();
}

AudioManager* Audio()
{
    EbrelFramework::CEngine* engine = Engine();
    return engine ? engine->GetAudioManager() : nullptr;
}

// A file in the save folder (a relative name when there is no engine).
std::string SavePath(const std::string& name)
{
    EbrelFramework::CEngine* engine = Engine();
    return engine ? engine->GetSavePath(name) : name;
}

// A "Value" as a signed 32-bit decimal number: an optional sign and digits,
// nothing else, within range.
bool ParseSigned32(const std::string& text, int32_t& value)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at == text.size())
        return false;
    int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > 2147483648LL)
            return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > 2147483647LL)
        return false;
    value = static_cast<int32_t>(signedValue);
    return true;
}

std::string SignedText(uint32_t checksum)
{
    return std::to_string(static_cast<int32_t>(checksum));
}

// Windows-1252 letters folded to small letters, as the target's file systems
// compare names.
unsigned char FoldCase(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    if (c == 0x8A || c == 0x8C || c == 0x8E)  // S, OE and Z with their marks
        return static_cast<unsigned char>(c + 0x10);
    if (c == 0x9F)  // Y with diaeresis
        return 0xFF;
    return c;
}

XMLDocument::XMLElementPtr LastChild(const XMLDocument::XMLElement& parent, const std::string& name)
{
    XMLDocument::XMLElementPtr found;
    for (const auto& child : parent.Elements())
        if (child->GetName() == name)
            found = child;
    return found;
}

// Whether a file name in the profile list's folder is one of the game's own
// save files there: the profile list, a player's state file, or a temporary
// file that the crash-safe writer left of either ("<file>.<process>-<n>.tmp").
bool IsSaveFileName(const std::string& name, const std::string& listName)
{
    const std::string temporaryOf = Tessarin::SaveFile::TemporaryFileOf(name);
    const std::string file = temporaryOf.empty() ? name : temporaryOf;
    const std::string suffix = kStateSuffix;
    return file == listName ||
           (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0);
}

std::string TimeStamp()
{
    return s_timeStampForTesting.empty() ? Tessarin::SaveFile::DateTimeStamp() : s_timeStampForTesting;
}

std::string Quoted(const std::string& text)
{
    return "\"" + GameLog::Escape(text) + "\"";
}

// A name folded to small letters, as SamePlayerName compares names.
std::string FoldedName(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
    return folded;
}

// The players' state files as the file system names them, found in
// constant time for each player of a list of any length: the name as
// written when something is there, else a name of the folder equal to it
// ignoring ASCII case (the first in byte order), as the platform resolves
// paths, or the name as written when there is none. The folder is listed
// once, at the first name not found as written, instead of once for each.
class StateFolder {
public:
    explicit StateFolder(const std::string& native) : m_native(native) {}

    std::string NativeOf(const std::string& fileName)
    {
        const std::string exact = m_native + "/" + fileName;
        std::error_code ec;
        if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found)
            return exact;
        if (!m_listed) {
            m_listed = true;
            for (fs::directory_iterator it(m_native, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string name = it->path().filename().string();
                std::string& first = m_byFolded[Folded(name)];
                if (first.empty() || name < first)
                    first = name;
            }
        }
        const auto found = m_byFolded.find(Folded(fileName));
        return found == m_byFolded.end() ? exact : m_native + "/" + found->second;
    }

private:
    static std::string Folded(const std::string& name)
    {
        std::string folded = name;
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + ('a' - 'A'));
        return folded;
    }

    std::string m_native;
    bool m_listed = false;
    std::unordered_map<std::string, std::string> m_byFolded;
};

// The rows of the game log about single players that one load writes. A
// list of any length writes at most kPlayerRows of them: the others are only
// counted, by what they tell, and Close writes one row for each kind with
// the number left out, so the log stays bounded and the start linear.
class PlayerRows {
public:
    enum Kind { Unnamed, BadName, Twice, Missing, NotAFile, Link, Damaged, Kinds };

    void Write(Kind kind, bool error, const std::string& text)
    {
        if (m_written >= kPlayerRows) {
            ++m_left[kind];
            return;
        }
        ++m_written;
        if (error)
            GameLog::GetInstance()->Error(text);
        else
            GameLog::GetInstance()->Warning(text);
    }
    // A row writer for one kind, for MoveAside.
    std::function<void(bool, const std::string&)> Writer(Kind kind)
    {
        return [this, kind](bool error, const std::string& text) { Write(kind, error, text); };
    }
    void Close(const std::string& list)
    {
        static const char* const kWhat[Kinds] = {
            "players without a name were skipped",
            "players whose names cannot be players' names were skipped",
            "players named twice were loaded once",
            "players whose saved state was not found start afresh",
            "players had something that is not a file in place of their saved state",
            "players whose saved state is a link that does not load were not loaded; the links were left where "
            "they are",
            "players whose saved state is damaged were not loaded",
        };
        for (int kind = 0; kind < Kinds; ++kind)
            if (m_left[kind] > 0)
                GameLog::GetInstance()->Warning("The profile list " + Quoted(list) + ": " + kWhat[kind] + ": " +
                                                std::to_string(m_left[kind]) + " more, not written one by one.");
    }

private:
    size_t m_written = 0;
    size_t m_left[Kinds] = {};
};

}  // namespace

// --- the single instance ------------------------------------------------------

CGameManager* CGameManager::GetInstance()
{
    if (!s_instance) {
        // Known before the scripts run, so a script asking for the manager
        // meanwhile gets this one.
        s_instance = new CGameManager(Unpublished());
        s_instance->Publish();
        std::atexit([] {
            delete s_instance;
            s_instance = nullptr;
        });
    }
    return s_instance;
}

CGameManager* CGameManager::GetInstanceIfExists()
{
    return s_instance;
}

CGameManager::CGameManager()
{
    Publish();
}

void CGameManager::Publish()
{
    ScriptHost* host = ScriptHost::GetInstance();
    // Passed as the controller it is: the script class of the manager, once
    // bound, is found from the object's own type.
    host->SetGlobal("GM", static_cast<Tessarin::CScreenController*>(this));
    m_gameScriptsRan = host->RunFile("data/Scripts/GameInit.lua");
}

CGameManager::~CGameManager()
{
    m_globalTimer.Clear();
    m_players.clear();
    m_currentPlayer = nullptr;
}

// --- files --------------------------------------------------------------------

void CGameManager::SetUsersFile(const std::string& name)
{
    m_usersFile = SavePath(name);
}

std::string CGameManager::StatePath(const std::string& name) const
{
    return SavePath(std::string("data\\") + name + kStateSuffix);
}

void CGameManager::SetBeforeListSaveForTesting(const std::function<void()>& hook)
{
    s_beforeListSave = hook;
}

void CGameManager::SetTimeStampForTesting(const std::string& stamp)
{
    s_timeStampForTesting = stamp;
}

uint32_t CGameManager::Checksum(const std::string& text)
{
    uint32_t seed = 0;
    for (char c : text) {
        const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        seed ^= v + 0x9e3779b9u + (seed << 6) + (seed >> 2);
    }
    return seed;
}

uint32_t CGameManager::ComputeChecksum(const XMLDocument::XMLElementPtr& element)
{
    return element ? Checksum(element->GetString(std::string())) : kNoElement;
}

bool CGameManager::IsDocumentCorrupted(const XMLDocument& document, const std::string& dataName)
{
    const int error = document.GetErrorId();
    if (error != 0 && error != kCannotOpen)
        return true;
    const XMLDocument::XMLElement& root = *document.GetRoot();
    uint32_t stored = kNoElement;
    for (const auto& child : root.Elements()) {
        if (child->GetName() != kChecksum)
            continue;
        const auto value = child->FindAttribute(kValue);
        if (!value)
            continue;
        int32_t number = 0;
        if (!ParseSigned32(value->value, number))
            return true;  // not a number: never a match
        stored = static_cast<uint32_t>(number);
        break;
    }
    return stored != ComputeChecksum(LastChild(root, dataName));
}

bool CGameManager::MoveAside(const std::vector<std::string>& paths, const std::string& why,
                             const std::function<void(bool, const std::string&)>& row) const
{
    auto write = [&row](bool error, const std::string& text) {
        if (row)
            row(error, text);
        else if (error)
            GameLog::GetInstance()->Error(text);
        else
            GameLog::GetInstance()->Warning(text);
    };
    // What is there itself, never a link: a link is not the game's (moving
    // it would take away whatever it points at from where it is used).
    std::vector<fs::path> present;
    for (const std::string& path : paths) {
        std::error_code ec;
        const fs::path native = Tessarin::SaveFile::NativePath(path);
        const fs::file_type kind = fs::symlink_status(native, ec).type();
        if (kind != fs::file_type::not_found && kind != fs::file_type::symlink && kind != fs::file_type::none)
            present.push_back(native);
    }
    if (present.empty())
        return true;

    // A folder of its own, never one that an earlier move made; a name that
    // anything else already has is passed over.
    const fs::path saveFolder = fs::path(Tessarin::SaveFile::NativePath(SavePath("damaged"))).parent_path();
    const fs::path nativeFolder = Tessarin::SaveFile::MakeDatedFolder(saveFolder.string(), TimeStamp());
    if (nativeFolder.empty()) {
        write(true, why + " No folder could be made to keep it: it was left where it is.");
        return false;
    }
    size_t moved = 0;
    for (const fs::path& file : present) {
        std::error_code ec;
        fs::rename(file, nativeFolder / file.filename(), ec);
        if (ec)
            write(true, "Unable to move " + Quoted(file.string()) + " to " + Quoted(nativeFolder.string()) + ": " +
                            GameLog::Escape(ec.message()));
        else
            ++moved;
    }
    if (moved > 0)
        write(false, why + " Moved to " + Quoted(nativeFolder.string()) + ".");
    return moved == present.size();
}

// --- loading ------------------------------------------------------------------

SPlayer* CGameManager::MakeRecord(const std::string& name, const std::string& statePath)
{
    m_records.push_back(std::make_unique<SPlayer>(name, statePath));
    return m_records.back().get();
}

bool CGameManager::LoadPlayers()
{
    last_players_load_result_.clear();
    const std::string nativeList = Tessarin::SaveFile::NativePath(m_usersFile);

    // Something that is not a file in the list's place (a folder, a named
    // pipe) is not read: it goes aside, as in a state file's place, so that
    // the list can be saved again, and the game starts without players.
    std::error_code listError;
    const fs::file_type listKind = fs::symlink_status(nativeList, listError).type();
    const bool listNotAFile = listKind != fs::file_type::not_found && listKind != fs::file_type::none &&
                              listKind != fs::file_type::regular && listKind != fs::file_type::symlink;
    // A link in the list's place to something that is there but is no file
    // is not the game's to move: it stays, and the player is told that the
    // players cannot be saved until it is moved away.
    const fs::file_type linkedKind =
        listKind == fs::file_type::symlink ? fs::status(nativeList, listError).type() : fs::file_type::none;
    const bool listLinkNotAFile = linkedKind != fs::file_type::none && linkedKind != fs::file_type::not_found &&
                                  linkedKind != fs::file_type::regular;
    XMLDocument document("");
    if (listNotAFile) {
        const bool moved = MoveAside({m_usersFile}, "In place of the profile list " + Quoted(nativeList) +
                                                        " there was " + Tessarin::SaveFile::DescribeKind(m_usersFile) +
                                                        "; the game starts without players.");
        last_players_load_result_ = moved ? kListFolder : kListBlocked;
    } else if (listLinkNotAFile) {
        std::error_code targetError;
        const fs::path target = fs::read_symlink(nativeList, targetError);
        GameLog::GetInstance()->Warning("The profile list " + Quoted(nativeList) + " is a symbolic link to " +
                                        Quoted(target.string()) + ", which is not a file. The link was left where " +
                                        "it is; the game starts without players and cannot save them until it is " +
                                        "moved away.");
        last_players_load_result_ = kListBlocked;
    } else {
        document.Load(m_usersFile);
    }

    if (!listNotAFile && !listLinkNotAFile && document.GetErrorId() != kCannotOpen) {
        if (IsDocumentCorrupted(document, kProfiles)) {
            last_players_load_result_ = kListCorrupted;
            // The game's save files of the list's folder go aside together
            // (the state files belong to the list); anything else there, and
            // every link, stays where it is.
            std::vector<std::string> files;
            std::error_code ec;
            const std::string dataFolder = SavePath("data");
            const std::string listName = fs::path(nativeList).filename().string();
            for (fs::directory_iterator it(Tessarin::SaveFile::NativePath(dataFolder), ec), end;
                 !ec && it != end; it.increment(ec)) {
                std::error_code typeError;
                const std::string name = it->path().filename().string();
                if (it->symlink_status(typeError).type() == fs::file_type::regular && IsSaveFileName(name, listName))
                    files.push_back(dataFolder + "\\" + name);
            }
            MoveAside(files, "The profile list " + Quoted(nativeList) +
                                 " is damaged; it and the players' files beside it were not loaded.");
        } else {
            // The records leave the list but stay alive for whoever holds one.
            m_players.clear();
            m_currentPlayer = nullptr;
            const XMLDocument::XMLElementPtr profiles = LastChild(*document.GetRoot(), kProfiles);
            if (!profiles) {
                last_players_load_result_ = kListCorrupted;
            } else {
                LoadProfiles(*profiles);
            }
        }
    }

    if (!m_currentPlayer) {
        SetMusicVolume(0.5f);
        SetSoundVolume(0.5f);
        if (Tessarin::CApplication* app = Tessarin::CApplication::GetInstance())
            app->SetFullScreen(true, false);
    }
    return true;
}

void CGameManager::LoadProfiles(const XMLDocument::XMLElement& profiles)
{
    std::string currentName;
    if (const auto current = profiles.FindAttribute(kCurrentPlayer))
        currentName = current->value;
    PlayerRows rows;
    StateFolder folder(Tessarin::SaveFile::NativePath(SavePath("data")));
    // The names loaded so far, folded: a name equal to one of them ignoring
    // case is the same player, found in constant time however long the list.
    std::unordered_set<std::string> seen;
    for (const auto& element : profiles.Elements()) {
        if (element->GetName() != kPlayer)
            continue;
        const auto nameAttribute = element->FindAttribute(kName);
        if (!nameAttribute) {
            rows.Write(PlayerRows::Unnamed, false,
                       "The profile list " + Quoted(m_usersFile) + " holds a player without a name; it is skipped.");
            continue;
        }
        const std::string& name = nameAttribute->value;
        if (!IsValidPlayerName(name)) {
            rows.Write(PlayerRows::BadName, false,
                       "The profile list " + Quoted(m_usersFile) + " names the player " + Quoted(name) +
                           ", which cannot be a player's name; it is skipped.");
            continue;
        }
        if (!seen.insert(FoldedName(name)).second) {
            rows.Write(PlayerRows::Twice, false,
                       "The profile list " + Quoted(m_usersFile) + " names the player " + Quoted(name) +
                           " twice (letter case aside); only the first is loaded.");
            continue;
        }

        const std::string statePath = StatePath(name);
        const std::string nativeState = folder.NativeOf(name + kStateSuffix);
        std::error_code ec;
        const fs::file_type kind = fs::symlink_status(nativeState, ec).type();
        if (kind == fs::file_type::not_found) {
            // No saved state to read: the player is kept and starts afresh.
            last_players_load_result_ = kProfileMissing + name;
            rows.Write(PlayerRows::Missing, false,
                       "The saved state " + Quoted(nativeState) + " of the player " + Quoted(name) +
                           " was not found; the player starts afresh.");
            m_players.push_back(MakeFreshRecord(name, statePath));
            continue;
        }
        if (kind != fs::file_type::regular && kind != fs::file_type::symlink) {
            // A folder, a named pipe or the like in the file's place is never
            // opened: it goes aside, so that the player's saves can be
            // written, and the player starts afresh.
            const bool clear = MoveAside({statePath},
                                         "In place of the saved state " + Quoted(nativeState) + " of the player " +
                                             Quoted(name) + " there was " +
                                             Tessarin::SaveFile::DescribeKind(statePath) +
                                             "; the player starts afresh.",
                                         rows.Writer(PlayerRows::NotAFile));
            last_players_load_result_ = (clear ? kProfileFolder : kProfileBlocked) + name;
            m_players.push_back(MakeFreshRecord(name, statePath));
            continue;
        }
        XMLDocument state("");
        state.Load(statePath);
        if (state.GetErrorId() == kCannotOpen || IsDocumentCorrupted(state, kData)) {
            if (SamePlayerName(currentName, name))
                currentName.clear();
            if (kind == fs::file_type::symlink) {
                // A link is not the game's to move: it stays as it is, and so
                // does whatever it names; the player is not loaded, so that
                // nothing is ever written through it.
                std::error_code targetError;
                const fs::path target = fs::read_symlink(nativeState, targetError);
                last_players_load_result_ = kProfileLink + name;
                rows.Write(PlayerRows::Link, false,
                           "The saved state " + Quoted(nativeState) + " of the player " + Quoted(name) +
                               " is a symbolic link to " + Quoted(target.string()) + ", which " +
                               (state.GetErrorId() == kCannotOpen ? "cannot be read: " + GameLog::Escape(state.GetErrorText())
                                                                  : std::string("is damaged")) +
                               ". The link was left where it is, unchanged, and the player was not loaded.");
                continue;
            }
            last_players_load_result_ = kProfileCorrupted + name;
            MoveAside({statePath},
                      "The saved state " + Quoted(nativeState) + " of the player " + Quoted(name) +
                          " is damaged; the player was not loaded.",
                      rows.Writer(PlayerRows::Damaged));
            continue;
        }
        SPlayer* player = MakeRecord(name, statePath);
        player->preferences.LoadFromFile(statePath);
        m_players.push_back(player);
    }
    rows.Close(m_usersFile);
    if (!currentName.empty())
        ApplyPlayer(currentName, true);
}

// --- saving -------------------------------------------------------------------

bool CGameManager::SaveState(const SPlayer& player) const
{
    XMLDocument document(kStateRoot);
    const XMLDocument::XMLElementPtr& root = document.GetRoot();
    player.gameState.WriteToElement(root);
    player.preferences.WriteToElement(root);
    auto checksum = std::make_shared<XMLDocument::XMLElement>(kChecksum);
    for (const auto& child : root->Elements())
        if (child->GetName() == kData)
            checksum->AddAttribute(kValue, SignedText(ComputeChecksum(child)));
    root->AddElement(checksum);
    return document.Save(player.gameState.GetPath());
}

bool CGameManager::SavePlayers()
{
    XMLDocument document(kProfileList);
    auto profiles = std::make_shared<XMLDocument::XMLElement>(kProfiles);
    auto checksum = std::make_shared<XMLDocument::XMLElement>(kChecksum);
    document.GetRoot()->AddElement(profiles);
    document.GetRoot()->AddElement(checksum);
    if (m_currentPlayer)
        profiles->AddAttribute(kCurrentPlayer, m_currentPlayer->name);

    // The state files lie in one folder (the list too, as the game names
    // it): its entries are read once for the whole save, not once for each
    // player, so that the save takes time in proportion to the players.
    const Tessarin::SaveFile::Batch batch(SavePath("data"));
    bool saved = true;
    for (const SPlayer* player : m_players) {
        auto element = std::make_shared<XMLDocument::XMLElement>(kPlayer);
        element->AddAttribute(kName, player->name);
        profiles->AddElement(element);
        if (!SaveState(*player))
            saved = false;
    }
    checksum->AddAttribute(kValue, SignedText(ComputeChecksum(profiles)));

    if (s_beforeListSave)
        s_beforeListSave();
    if (!document.Save(m_usersFile))
        saved = false;
    m_lastSaveSucceeded = saved;
    return saved;
}

// --- profiles -----------------------------------------------------------------

size_t CGameManager::LongestSaveFileName()
{
    const size_t stateFile = kMaxNameLength + std::strlen(kStateSuffix);
    const size_t whileWritten = std::strlen("data\\") + stateFile + Tessarin::SaveFile::kTemporarySuffixLength;
    const size_t putAside = Tessarin::SaveFile::kDatedFolderNameLength + 1 + stateFile;
    return std::max(whileWritten, putAside);
}

bool CGameManager::IsValidPlayerName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    if (name.find("..") != std::string::npos)
        return false;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
        if (std::string("\\/:*?\"<>|").find(c) != std::string::npos)
            return false;
    }
    return true;
}

bool CGameManager::SamePlayerName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

SPlayer* CGameManager::FindPlayer(const std::string& name) const
{
    for (SPlayer* player : m_players)
        if (SamePlayerName(player->name, name))
            return player;
    return nullptr;
}

bool CGameManager::SetCurrPlayer(const std::string& name)
{
    return ApplyPlayer(name, false);
}

bool CGameManager::ApplyPlayer(const std::string& name, bool quiet)
{
    if (name.empty()) {
        m_currentPlayer = nullptr;
        return true;
    }
    SPlayer* player = FindPlayer(name);
    if (!player)
        return false;
    m_currentPlayer = player;
    SetMusicVolume(player->preferences.MusicVolume);
    SetSoundVolume(player->preferences.SoundVolume);
    Tessarin::CApplication* app = Tessarin::CApplication::GetInstance();
    if (app)
        app->SetFullScreen(player->preferences.Fullscreen, quiet);
    SetShowCustomCursor(player->preferences.CustomCursor);
    if (app)
        player->preferences.Fullscreen = app->IsFullScreen();
    return true;
}

SPlayer* CGameManager::MakeFreshRecord(const std::string& name, const std::string& statePath)
{
    // Nothing at the path is to be read: the record is made without a file
    // and given its path after.
    SPlayer* player = MakeRecord(name, std::string());
    player->gameState.SetPath(statePath);
    Tessarin::CApplication* app = Tessarin::CApplication::GetInstance();
    player->preferences.Fullscreen = app ? app->IsFullScreen() : true;
    player->preferences.MusicVolume = 0.5f;
    player->preferences.SoundVolume = 0.5f;
    player->preferences.CustomCursor = GetShowCustomCursor();
    return player;
}

bool CGameManager::AddPlayer(const std::string& name)
{
    if (!IsValidPlayerName(name) || FindPlayer(name))
        return false;
    const std::string statePath = StatePath(name);
    // A file left at the path belongs to no listed player, but it may be
    // someone's progress (a list another copy of the game rewrote, a list put
    // back by hand): it goes aside, never away, and the new profile starts
    // empty. What cannot be moved keeps the name from being taken.
    if (!Tessarin::SaveFile::IsMissing(statePath)) {
        const std::string native = Tessarin::SaveFile::NativePath(statePath);
        MoveAside({statePath}, "The saved state " + Quoted(native) + " belongs to no player of the list; it was put "
                               "aside for the new player " + Quoted(name) + ".");
        if (!Tessarin::SaveFile::IsMissing(statePath)) {
            GameLog::GetInstance()->Error("The player " + Quoted(name) + " was not added: " + Quoted(native) +
                                          " is in the way of its saved state and cannot be moved aside.");
            return false;
        }
    }
    m_players.push_back(MakeFreshRecord(name, statePath));
    return true;
}

bool CGameManager::DeletePlayer(const std::string& name)
{
    const auto found = std::find_if(m_players.begin(), m_players.end(),
                                    [&](const SPlayer* player) { return SamePlayerName(player->name, name); });
    if (found == m_players.end())
        return false;
    SPlayer* player = *found;
    m_players.erase(found);
    std::error_code ec;
    fs::remove(Tessarin::SaveFile::NativePath(StatePath(player->name)), ec);
    if (m_currentPlayer == player)
        ApplyPlayer(m_players.empty() ? std::string() : m_players.front()->name, false);
    return true;
}

// --- player settings ----------------------------------------------------------

float CGameManager::GetMusicVolume() const
{
    return m_currentPlayer ? m_currentPlayer->preferences.MusicVolume : 0.5f;
}

void CGameManager::SetMusicVolume(float volume)
{
    if (AudioManager* audio = Audio())
        audio->SetMusicVolume(volume);
    if (m_currentPlayer)
        m_currentPlayer->preferences.MusicVolume = volume;
}

float CGameManager::GetSoundVolume() const
{
    return m_currentPlayer ? m_currentPlayer->preferences.SoundVolume : 0.5f;
}

void CGameManager::SetSoundVolume(float volume)
{
    if (AudioManager* audio = Audio())
        audio->SetSoundVolume(volume);
    if (m_currentPlayer)
        m_currentPlayer->preferences.SoundVolume = volume;
}

bool CGameManager::GetFullScreen() const
{
    return m_currentPlayer ? m_currentPlayer->preferences.Fullscreen : true;
}

void CGameManager::SetFullScreen(bool fullScreen)
{
    EbrelFramework::CEngine* engine = Engine();
    if (engine && engine->GetTarn())
        engine->GetTarn()->Ini_SetInt("SYSTEM", "Windowed", fullScreen ? 0 : 1);
    if (Tessarin::CApplication* app = Tessarin::CApplication::GetInstance())
        app->SetFullScreen(fullScreen, false);
    if (m_currentPlayer)
        m_currentPlayer->preferences.Fullscreen = fullScreen;
}

bool CGameManager::GetShowCustomCursor() const
{
    return m_currentPlayer ? m_currentPlayer->preferences.CustomCursor : true;
}

void CGameManager::SetShowCustomCursor(bool show)
{
    if (Tessarin::CApplication* app = Tessarin::CApplication::GetInstance())
        app->SetCursorMode(show ? Tessarin::CURSOR_CUSTOM : Tessarin::CURSOR_WINDOWS);
    if (m_currentPlayer)
        m_currentPlayer->preferences.CustomCursor = show;
}
