// The game's global script vocabulary: audio by track name, the game
// manager's players and settings, precaching of fonts and textures, font
// settings, localised strings, logging, tool lists, the mouse and the
// keyboard, build-mode queries and the delayed script calls. Most entries
// forward to a service of the engine or of the game manager; the decisions
// they make themselves are written beside them.
#include "src/Base/GameManager/DelayedScriptCalls.h"
#include "src/Base/GameManager/GameManager.h"

#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Core/Conversions.h"
#include "Tessarin/Core/Engine.h"
#include "Tessarin/Core/Timer/Timer.h"
#include "Tessarin/Saving/Player.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Resources/Localization.h"
#include "Tessarin/Resources/ResourceManager.h"
#include "Tessarin/Scene/Animation.h"
#include "Tessarin/Scene/ScreenEx.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/Script/ScriptUtils.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnResourceManager.h"
#include "engine2d/tarnVector.h"

#include <cctype>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// Folds an angle in radians into [0, 2π), where 2π is its single-precision
// value: 2π is added while the angle is negative, then taken away while it
// is at least 2π. An angle so large that adding 2π no longer changes it is
// first reduced by the remainder; infinities and NaN come back unchanged.
float FixAngle(float angle)
{
    const double twoPi = 6.2831854820251465;
    if (!std::isfinite(angle))
        return angle;
    if (std::fabs(angle) > 1.0e6f)
        angle = static_cast<float>(std::fmod(static_cast<double>(angle), twoPi));
    while (angle < 0.0f)
        angle = static_cast<float>(angle + twoPi);
    while (angle >= twoPi)
        angle = static_cast<float>(angle - twoPi);
    return angle;
}

namespace {

using EbrelFramework::CEngine;
using Tessarin::CResourceManager;
typedef std::vector<Tessarin::SToolInfo> ToolList;

TARN_Impl* Tarn()
{
    CEngine* engine = CEngine::GetInstance();
    return engine ? engine->GetTarn() : nullptr;
}

// The audio manager, when it has an audio device; the audio functions do
// nothing without one.
AudioManager* Audio()
{
    CEngine* engine = CEngine::GetInstance();
    AudioManager* audio = engine ? engine->GetAudioManager() : nullptr;
    return audio && audio->GetDevice() ? audio : nullptr;
}

// --- audio ------------------------------------------------------------------

// A second load under a name already taken keeps the first track.
void LoadSound(const std::string& name, const std::string& file)
{
    AudioManager* audio = Audio();
    if (audio && !audio->HasSound(name))
        audio->LoadSound(name, file, 1.0f);
}

void LoadMusic(const std::string& name, const std::string& file)
{
    AudioManager* audio = Audio();
    if (audio && !audio->HasMusic(name))
        audio->LoadMusic(name, file, 1.0f);
}

void PlaySound(const std::string& name)
{
    if (AudioManager* audio = Audio())
        audio->PlaySound(name, false);
}

// The end of a music track played once: the script object's method of that
// name, called with the object itself, or the global function of that name.
// The value belongs to the script state it was made in: once that state is
// closed (the program's end) the call does nothing, and the value is not
// let go (its state freed it already) while its own storage still is.
class MusicEndCall {
public:
    MusicEndCall(const std::string& function, const luabind::object& object)
        : m_function(function), m_hasObject(true), m_stateNumber(ScriptHost::GetStateNumber())
    {
        new (&m_object) luabind::object(object);
    }
    explicit MusicEndCall(const std::string& function) : m_function(function), m_hasObject(false), m_stateNumber(0)
    {
    }
    ~MusicEndCall()
    {
        if (m_hasObject && m_stateNumber == ScriptHost::GetStateNumber())
            m_object.~object();
    }
    MusicEndCall(const MusicEndCall&) = delete;
    MusicEndCall& operator=(const MusicEndCall&) = delete;

    void operator()() const
    {
        if (!m_hasObject) {
            ScriptHost::GetInstance()->CallFunction(m_function);
            return;
        }
        if (m_stateNumber == ScriptHost::GetStateNumber())
            CallScriptFunction(m_object, m_function);
    }

private:
    std::string m_function;
    bool m_hasObject;
    unsigned m_stateNumber;
    // Destroyed by hand, and only while its state is open.
    union {
        luabind::object m_object;
    };
};

// Repeats without end.
void PlayMusic(const std::string& name, bool fade)
{
    if (AudioManager* audio = Audio())
        audio->PlayMusic(name, fade);
}

// Plays once; at the end the global function of that name is called.
void PlayMusicThenCall(const std::string& name, bool fade, const std::string& function)
{
    AudioManager* audio = Audio();
    if (!audio)
        return;
    std::shared_ptr<MusicEndCall> call = std::make_shared<MusicEndCall>(function);
    audio->PlayMusic(name, fade, [call] { (*call)(); });
}

// Plays once; at the end the value's method of that name is called with the
// value itself (script errors are caught and dropped).
void PlayMusicThenCallMethod(const std::string& name, bool fade, const std::string& function,
                             const luabind::object& value)
{
    AudioManager* audio = Audio();
    if (!audio)
        return;
    std::shared_ptr<MusicEndCall> call = std::make_shared<MusicEndCall>(function, value);
    audio->PlayMusic(name, fade, [call] { (*call)(); });
}

// Fading out sets the track's fading flag; the immediate stop clears it.
void StopMusic(const std::string& name, bool fade)
{
    AudioManager* audio = Audio();
    if (!audio)
        return;
    if (fade)
        audio->StopMusic(name, true);
    else
        audio->StopMusic(name);
}

void SetMusicFadeRate(const std::string& name, float rate)
{
    AudioManager* audio = Audio();
    if (!audio)
        return;
    if (EbrelFramework::CMusicTrackPtr track = audio->FindMusic(name))
        track->SetFadingRate(rate);
}

std::string GetCurrentMusicTrackName()
{
    AudioManager* audio = Audio();
    return audio ? audio->GetCurrentMusicName() : std::string();
}

// The stream's length in its own sample frames over 44100, whatever the
// file's own rate.
float GetCurrentMusicTrackDuration()
{
    AudioManager* audio = Audio();
    if (!audio)
        return 0.0f;
    EbrelFramework::CMusicTrackPtr track = audio->FindMusic(audio->GetCurrentMusicName());
    audiere::OutputStreamPtr stream = track ? track->GetStream() : audiere::OutputStreamPtr();
    return stream ? static_cast<float>(stream->getLength()) / 44100.0f : 0.0f;
}

// --- input, screens, random numbers ---------------------------------------------

void SetFocusTo(Tessarin::CScreenEx* screen)
{
    CEngine* engine = CEngine::GetInstance();
    if (screen && engine && engine->GetEntityManager())
        engine->GetEntityManager()->PushScreen(screen);
}

void ReleaseFocus(Tessarin::CScreenEx* screen)
{
    CEngine* engine = CEngine::GetInstance();
    if (screen && engine && engine->GetEntityManager())
        engine->GetEntityManager()->RemoveScreen(screen);
}

// The scripts poll once per frame: a click or tap shorter than a frame still
// reads as held for one.
bool InputGetKeyState(int key)
{
    TARN_Impl* tarn = Tarn();
    return tarn && tarn->Input_GetFrameKeyState(key);
}

tarnVector GetMousePos()
{
    float x = 0.0f, y = 0.0f;
    if (TARN_Impl* tarn = Tarn())
        tarn->Input_GetMousePos(&x, &y);
    return tarnVector(x, y);
}

float GetRandomFloat(float minimum, float maximum)
{
    TARN_Impl* tarn = Tarn();
    return tarn ? tarn->Random_Float(minimum, maximum) : minimum;
}

// --- strings, files, tools ------------------------------------------------------

std::string GetString(const std::string& key)
{
    return Tessarin::CLocalization::GetInstance()->GetString(key);
}

bool ScriptIsFileExists(const std::string& path)
{
    return IsFileExists(path);
}

ToolList* ScriptParseToolsDirectory(const std::string& folder)
{
    return ParseToolsDirectory(folder);
}

ToolList* ScriptParseToolsDirectoryWithIcons(const std::string& folder, const std::string& invIcon,
                                             const std::string& wndIcon)
{
    return ParseToolsDirectory(folder, invIcon, wndIcon);
}

// An index that is not an entry of the list is a script error.
template <class List>
void CheckIndex(const List& list, int index, const char* listName)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw std::out_of_range(std::string(listName) + " index " + std::to_string(index) +
                                " is not below the size " + std::to_string(list.size()));
}

Tessarin::SToolInfo ToolListGet(const ToolList& list, int index)
{
    CheckIndex(list, index, "vector_tool_info");
    return list[static_cast<size_t>(index)];
}

unsigned ToolListSize(const ToolList& list)
{
    return static_cast<unsigned>(list.size());
}

// --- resources and fonts ----------------------------------------------------------

void PreCacheFont(const std::string& file)
{
    CResourceManager::FontHandle font;
    CResourceManager::GetInstance()->GetFont(font, file, true, false);
}

// True only when a texture was actually loaded: the cache gives a handle
// for every name, holding no texture for a file it could not read.
bool PreCacheTexture(const std::string& file)
{
    CResourceManager::TextureHandle texture;
    CResourceManager::GetInstance()->GetTexture(texture, file, true);
    return texture.Get() != 0;
}

// Every regular file directly inside the folder, whatever its extension.
void PreCacheDirectory(const std::string& folder)
{
    if (!IsFileExists(folder))
        throw std::runtime_error("PreCacheDirectory: the folder \"" + folder + "\" cannot be listed");
    for (const std::string& file : ParseDirectory(folder))
        PreCacheTexture(file);
}

// The cache keeps one font object per file: the settings hold for every
// user of the file until someone changes them.
void SetFontSettings(const std::string& file, float tracking, float spacing, const std::string& color)
{
    CResourceManager::FontHandle handle;
    CResourceManager::GetInstance()->GetFont(handle, file, true, false);
    tarnFont* font = handle.Get();
    if (!font)
        return;
    font->SetTracking(tracking);
    font->SetSpacing(spacing);
    uint32_t value = 0;
    if (Tessarin::ParseColorString(color, &value))
        font->SetColor(value);
}

void SetFontSettingsWhite(const std::string& file, float tracking, float spacing)
{
    SetFontSettings(file, tracking, spacing, "0xFFFFFFFF");
}

tarnAnimation* GetAnimation(const std::string& name)
{
    CEngine* engine = CEngine::GetInstance();
    tarnResourceManager* resources = engine ? engine->GetResourceManager() : nullptr;
    return resources ? resources->GetAnimation(name.c_str()) : nullptr;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A ".png" that cannot be loaded falls back to the ".dds" of the same name.
// Every taker of an animation from a script copies it, so the new animation
// belongs to the script value that receives it and goes with that value.
luabind::object CreateAnimation(const std::string& file, float x, float y, float w, float h, int frames,
                                float fps)
{
    CResourceManager::TextureHandle texture;
    CResourceManager::GetInstance()->GetTexture(texture, file, false);
    if (texture.Get() == 0 && EndsWith(file, ".png"))
        CResourceManager::GetInstance()->GetTexture(texture, file.substr(0, file.size() - 4) + ".dds", false);
    Tessarin::CAnimation* animation = new Tessarin::CAnimation(texture, frames, fps, x, y, w, h);
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::detail::make_instance(L, Tessarin::ScriptRef<Tessarin::CAnimation>(animation));
    luabind::object value(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    return value;
}

// --- logging -------------------------------------------------------------------

void Log(const std::string& text)
{
    GameLog::GetInstance()->Info("Lua: " + text);
}

void LogInt(int value)
{
    GameLog::GetInstance()->Info("Lua: " + ToString(value));
}

void LogFloat(float value)
{
    GameLog::GetInstance()->Info("Lua: " + FloatToString(value));
}

void PrintEntityList()
{
    GameLog* log = GameLog::GetInstance();
    log->Info("Entity list:\n\n");
    CEngine* engine = CEngine::GetInstance();
    if (!engine || !engine->GetEntityManager())
        return;
    const std::vector<EbrelFramework::CEntity*> entities = engine->GetEntityManager()->GetEntities();
    for (EbrelFramework::CEntity* entity : entities)
        log->Info(entity->GetFullName() + "\n");
}

// --- the game manager ------------------------------------------------------------

typedef CGameManager::PlayerList PlayerList;

std::string LowerCase(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The first record whose name equals the given one after both are lowered
// character by character with the C library's conversion.
Tessarin::SPlayer* GetPlayer(const CGameManager& manager, const std::string& name)
{
    const std::string wanted = LowerCase(name);
    for (Tessarin::SPlayer* player : manager.GetPlayers())
        if (player && LowerCase(player->name) == wanted)
            return player;
    return nullptr;
}

PlayerList* GetPlayers(CGameManager& manager)
{
    return &manager.GetPlayers();
}

bool IsDebugTasksMode(const CGameManager&)
{
    return false;
}

Tessarin::SPlayer* PlayerListGet(const PlayerList& list, int index)
{
    CheckIndex(list, index, "vector_players");
    return list[static_cast<size_t>(index)];
}

unsigned PlayerListSize(const PlayerList& list)
{
    return static_cast<unsigned>(list.size());
}

CGameManager* GetGameManager()
{
    return CGameManager::GetInstance();
}

// --- delayed script calls and the global script timer --------------------------------

void GTimerPause()
{
    CGameManager::GetInstance()->GetGlobalTimer().SetPaused(true);
}

void GTimerContinue()
{
    CGameManager::GetInstance()->GetGlobalTimer().SetPaused(false);
}

bool GTimerPaused()
{
    return CGameManager::GetInstance()->GetGlobalTimer().IsPaused();
}

// Every pending action goes; the paused flag stays.
void GTimerClear()
{
    CGameManager::GetInstance()->GetGlobalTimer().Clear();
}

// --- objects and build modes --------------------------------------------------------

CEngine* GetEngine()
{
    return CEngine::GetInstance();
}

bool IsDebugMode()
{
    return false;
}

bool IsBuildForCustomerMode()
{
    return true;
}

// Ownership: the game manager ("GetGameManager", "GM") and its player
// records and player list ("GetPlayer", "GetCurrPlayer", "GetPlayers") are
// the process's and the manager's; scripts get plain pointers and never own
// them. A "vector_players" that a script constructs is its own value.
// "ToolInfo" entries, "vector_tool_info" entries got with "get",
// vectors and string lists are values their script objects own. The tool
// lists of "ParseToolsDirectory" are the process's cache, the engine is the
// process's and the resource script's animations are its own: all three go
// as plain pointers that scripts never own. An animation of "CreateAnimation"
// is tracked and belongs to its script value (every program taker copies it).
bool RegisterGameBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<Tessarin::SToolInfo>("ToolInfo")
            .def_readonly("toolName", &Tessarin::SToolInfo::toolName)
            .def_readonly("toolInvPath", &Tessarin::SToolInfo::toolInvPath)
            .def_readonly("toolWindowPath", &Tessarin::SToolInfo::toolWindowPath),
        luabind::class_<CEngine>("Engine")
            .def("SetCursor", &CEngine::SetCursor)
            .def("GetCursor", &CEngine::GetCursor),
        luabind::class_<ToolList>("vector_tool_info")
            .def("get", &ToolListGet)
            .def("size", &ToolListSize),
        luabind::class_<PlayerList>("vector_players")
            .def(luabind::constructor<>())
            .def("get", &PlayerListGet)
            .def("size", &PlayerListSize),
        luabind::class_<CGameManager, Tessarin::CScreenController>("CGameManager")
            .def("GetPlayer", &GetPlayer)
            .def("GetCurrPlayer", &CGameManager::GetCurrPlayer)
            .def("SetCurrPlayer", &CGameManager::SetCurrPlayer)
            .def("AddPlayer", &CGameManager::AddPlayer)
            .def("DeletePlayer", &CGameManager::DeletePlayer)
            .def("GetProfilesCount", &CGameManager::GetProfilesCount)
            .def("GetPlayers", &GetPlayers)
            .def("IsDebugTasksMode", &IsDebugTasksMode)
            .def("SavePlayers", &CGameManager::SavePlayers)
            .def("GetMusicVolume", &CGameManager::GetMusicVolume)
            .def("SetMusicVolume", &CGameManager::SetMusicVolume)
            .def("GetSoundVolume", &CGameManager::GetSoundVolume)
            .def("SetSoundVolume", &CGameManager::SetSoundVolume)
            .def("SetFullScreen", &CGameManager::SetFullScreen)
            .def("GetFullScreen", &CGameManager::GetFullScreen)
            .def("GetShowCustomCursor", &CGameManager::GetShowCustomCursor)
            .def("SetShowCustomCursor", &CGameManager::SetShowCustomCursor)
            .def_readwrite("last_players_load_result_", &CGameManager::last_players_load_result_),

        luabind::def("LoadSound", &LoadSound),
        luabind::def("LoadMusic", &LoadMusic),
        luabind::def("PlaySound", &PlaySound),
        luabind::def("PlayMusic", &PlayMusic),
        luabind::def("PlayMusic", &PlayMusicThenCall),
        luabind::def("PlayMusic", &PlayMusicThenCallMethod),
        luabind::def("StopMusic", &StopMusic),
        luabind::def("SetMusicFadeRate", &SetMusicFadeRate),
        luabind::def("GetCurrentMusicTrackName", &GetCurrentMusicTrackName),
        luabind::def("GetCurrentMusicTrackDuration", &GetCurrentMusicTrackDuration),

        luabind::def("SetFocusTo", &SetFocusTo),
        luabind::def("ReleaseFocus", &ReleaseFocus),
        luabind::def("Input_GetKeyState", &InputGetKeyState),
        luabind::def("GetMousePos", &GetMousePos),
        luabind::def("GetRandomFloat", &GetRandomFloat),
        luabind::def("fix_angle", &FixAngle),

        luabind::def("GetString", &GetString),
        luabind::def("ExplodeString", &ExplodeString),
        luabind::def("ParseDirectory", &ParseDirectory),
        luabind::def("IsFileExists", &ScriptIsFileExists),
        luabind::def("ExtractFilePath", &ExtractFilePath),
        luabind::def("ExtractFileName", &ExtractFileName),
        luabind::def("ExtractFileExtention", &ExtractFileExtention),
        luabind::def("ParseToolsDirectory", &ScriptParseToolsDirectory),
        luabind::def("ParseToolsDirectory", &ScriptParseToolsDirectoryWithIcons),

        luabind::def("PreCacheFont", &PreCacheFont),
        luabind::def("PreCacheTexture", &PreCacheTexture),
        luabind::def("PreCacheDirectory", &PreCacheDirectory),
        luabind::def("SetFontSettings", &SetFontSettings),
        luabind::def("SetFontSettings", &SetFontSettingsWhite),
        luabind::def("GetAnimation", &GetAnimation),
        luabind::def("CreateAnimation", &CreateAnimation),

        luabind::def("Log", &Log),
        luabind::def("LogInt", &LogInt),
        luabind::def("LogFloat", &LogFloat),
        luabind::def("PrintEntityList", &PrintEntityList),

        luabind::def("GetGameManager", &GetGameManager),
        luabind::def("GetEngine", &GetEngine),
        luabind::def("IsDebugMode", &IsDebugMode),
        luabind::def("IsBuildForCustomerMode", &IsBuildForCustomerMode),

        // Replaces the timer class as the value of the global "Timer"; timer
        // objects keep their class.
        luabind::def("Timer", &DelayScriptFunctionCall),
        luabind::def("TimerDoString", &DelayScriptDoString),
        luabind::def("GTimerDoString", &DelayGlobalScriptDoString),
        luabind::def("GTimerPause", &GTimerPause),
        luabind::def("GTimerContinue", &GTimerContinue),
        luabind::def("GTimerPaused", &GTimerPaused),
        luabind::def("GTimerClear", &GTimerClear)
    ];
    return true;
}

const bool s_gameBindingsRegistered = RegisterBinding(BindingOrder::Game, &RegisterGameBindings);

}  // namespace
