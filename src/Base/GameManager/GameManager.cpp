#include "src/Base/GameManager/GameManager.h"

#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Core/Application.h"
#include "Tessarin/Saving/SaveFile.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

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

const uint32_t kNoElement = 0xFFFFFFFFu;
// A name, "_state.xml" and the crash-safe writer's temporary suffix beside
// it (".<process>-<counter>.tmp") fit the 255 bytes of a file name.
const size_t kMaxNameLength = 200;

// TinyXML's code for a file that cannot be opened.
const int kCannotOpen = 2;

CGameManager* s_instance = nullptr;
std::function<void()> s_beforeListSave;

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
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char text[32] = "";
    if (local)
        std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", local);
    return text;
}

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

bool CGameManager::MoveAside(const std::vector<std::string>& paths, const std::string& why) const
{
    // Files and folders themselves, never a link: a link is not the game's
    // (moving it would take away whatever it points at from where it is used).
    std::vector<fs::path> present;
    for (const std::string& path : paths) {
        std::error_code ec;
        const fs::path native = Tessarin::SaveFile::NativePath(path);
        const fs::file_status status = fs::symlink_status(native, ec);
        if (fs::is_regular_file(status) || fs::is_directory(status))
            present.push_back(native);
    }
    if (present.empty())
        return true;

    // A folder of its own, never one that an earlier move made.
    const std::string base = "damaged_" + TimeStamp();
    std::string folder;
    fs::path nativeFolder;
    for (int n = 1; n <= 1000 && folder.empty(); ++n) {
        const std::string name = n == 1 ? base : base + "_" + std::to_string(n);
        const std::string candidate = SavePath(name);
        std::error_code ec;
        const fs::path native = Tessarin::SaveFile::NativePath(candidate);
        if (fs::create_directories(native.parent_path(), ec), fs::create_directory(native, ec)) {
            folder = candidate;
            nativeFolder = native;
        } else if (ec && !fs::exists(native)) {
            break;
        }
    }
    GameLog* log = GameLog::GetInstance();
    if (folder.empty()) {
        log->Error(why + " No folder could be made to keep it: it was left where it is.");
        return false;
    }
    size_t moved = 0;
    for (const fs::path& file : present) {
        std::error_code ec;
        fs::rename(file, nativeFolder / file.filename(), ec);
        if (ec)
            log->Error("Unable to move \"" + file.string() + "\" to \"" + nativeFolder.string() + "\": " +
                       ec.message());
        else
            ++moved;
    }
    if (moved > 0)
        log->Warning(why + " Moved to \"" + nativeFolder.string() + "\".");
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
    XMLDocument document("");
    document.Load(m_usersFile);
    last_players_load_result_.clear();
    GameLog* log = GameLog::GetInstance();

    if (document.GetErrorId() != kCannotOpen) {
        if (IsDocumentCorrupted(document, kProfiles)) {
            last_players_load_result_ = kListCorrupted;
            // The game's save files of the list's folder go aside together
            // (the state files belong to the list); anything else there, and
            // every link, stays where it is.
            std::vector<std::string> files;
            std::error_code ec;
            const std::string dataFolder = SavePath("data");
            const std::string listName = fs::path(Tessarin::SaveFile::NativePath(m_usersFile)).filename().string();
            for (fs::directory_iterator it(Tessarin::SaveFile::NativePath(dataFolder), ec), end;
                 !ec && it != end; it.increment(ec)) {
                std::error_code typeError;
                const std::string name = it->path().filename().string();
                if (it->symlink_status(typeError).type() == fs::file_type::regular && IsSaveFileName(name, listName))
                    files.push_back(dataFolder + "\\" + name);
            }
            MoveAside(files, "The profile list \"" + Tessarin::SaveFile::NativePath(m_usersFile) +
                                 "\" is damaged; it and the players' files beside it were not loaded.");
        } else {
            // The records leave the list but stay alive for whoever holds one.
            m_players.clear();
            m_currentPlayer = nullptr;
            const XMLDocument::XMLElementPtr profiles = LastChild(*document.GetRoot(), kProfiles);
            if (!profiles) {
                last_players_load_result_ = kListCorrupted;
            } else {
                std::string currentName;
                if (const auto current = profiles->FindAttribute(kCurrentPlayer))
                    currentName = current->value;
                std::vector<std::string> seen;
                for (const auto& element : profiles->Elements()) {
                    if (element->GetName() != kPlayer)
                        continue;
                    const auto nameAttribute = element->FindAttribute(kName);
                    if (!nameAttribute) {
                        log->Warning("The profile list \"" + m_usersFile +
                                     "\" holds a player without a name; it is skipped.");
                        continue;
                    }
                    const std::string& name = nameAttribute->value;
                    if (!IsValidPlayerName(name)) {
                        log->Warning("The profile list \"" + m_usersFile + "\" names the player \"" + name +
                                     "\", which cannot be a player's name; it is skipped.");
                        continue;
                    }
                    const bool duplicate = std::any_of(seen.begin(), seen.end(), [&](const std::string& other) {
                        return SamePlayerName(other, name);
                    });
                    if (duplicate) {
                        log->Warning("The profile list \"" + m_usersFile + "\" names the player \"" + name +
                                     "\" twice (letter case aside); only the first is loaded.");
                        continue;
                    }
                    seen.push_back(name);

                    const std::string statePath = StatePath(name);
                    const std::string nativeState = Tessarin::SaveFile::NativePath(statePath);
                    std::error_code ec;
                    const fs::file_type kind = fs::symlink_status(nativeState, ec).type();
                    if (kind == fs::file_type::not_found || kind == fs::file_type::directory) {
                        // No saved state to read: the player is kept and starts
                        // afresh. A folder in the file's place goes aside first,
                        // so that the player's saves can be written.
                        bool clear = true;
                        if (kind == fs::file_type::directory) {
                            clear = MoveAside({statePath}, "In place of the saved state \"" + nativeState +
                                                               "\" of the player \"" + name +
                                                               "\" there was a folder; the player starts afresh.");
                            last_players_load_result_ = (clear ? kProfileFolder : kProfileBlocked) + name;
                        } else {
                            last_players_load_result_ = kProfileMissing + name;
                            log->Warning("The saved state \"" + nativeState + "\" of the player \"" + name +
                                         "\" was not found; the player starts afresh.");
                        }
                        m_players.push_back(MakeFreshRecord(name, statePath));
                        continue;
                    }
                    XMLDocument state("");
                    state.Load(statePath);
                    if (state.GetErrorId() == kCannotOpen || IsDocumentCorrupted(state, kData)) {
                        if (SamePlayerName(currentName, name))
                            currentName.clear();
                        last_players_load_result_ = kProfileCorrupted + name;
                        MoveAside({statePath}, "The saved state \"" +
                                                   Tessarin::SaveFile::NativePath(statePath) +
                                                   "\" of the player \"" + name +
                                                   "\" is damaged; the player was not loaded.");
                        continue;
                    }
                    SPlayer* player = MakeRecord(name, statePath);
                    player->preferences.LoadFromFile(statePath);
                    m_players.push_back(player);
                }
                if (!currentName.empty())
                    ApplyPlayer(currentName, true);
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
    SPlayer* player = MakeRecord(name, statePath);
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
        MoveAside({statePath}, "The saved state \"" + native + "\" belongs to no player of the list; it was put "
                               "aside for the new player \"" + name + "\".");
        if (!Tessarin::SaveFile::IsMissing(statePath)) {
            GameLog::GetInstance()->Error("The player \"" + name + "\" was not added: \"" + native +
                                          "\" is in the way of its saved state and cannot be moved aside.");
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
