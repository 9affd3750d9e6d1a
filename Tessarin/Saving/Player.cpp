#include "Tessarin/Saving/Player.h"

#include "Tessarin/Core/Conversions.h"
#include "Tessarin/Saving/SaveFile.h"
#include "Tessarin/Script/ScriptHost.h"

namespace Tessarin {

namespace {

const char kMusicVolume[] = "MusicVolume";
const char kSoundVolume[] = "SoundVolume";
const char kFullscreen[] = "Fullscreen";
const char kCustomCursor[] = "CustomCursor";
const char kPreferences[] = "Preferences";
const char kData[] = "Data";

const char* BoolText(bool value) { return value ? "1" : "0"; }

// The text a value element gets, or false for a name that is not one of the
// four values.
bool ValueText(const SPlayerPreferences& p, const std::string& name, std::string& text) {
    if (name == kMusicVolume)
        text = FloatToString(p.MusicVolume);
    else if (name == kSoundVolume)
        text = FloatToString(p.SoundVolume);
    else if (name == kFullscreen)
        text = BoolText(p.Fullscreen);
    else if (name == kCustomCursor)
        text = BoolText(p.CustomCursor);
    else
        return false;
    return true;
}

// The first Preferences child of a Data element: the only one read or updated.
XMLDocument::XMLElementPtr FirstPreferences(const XMLDocument::XMLElement& data) {
    for (const auto& child : data.Elements()) {
        if (child->GetName() == kPreferences)
            return child;
    }
    return nullptr;
}

}  // namespace

SPlayerPreferences::SPlayerPreferences()
    : MusicVolume(0.5f), SoundVolume(0.5f), Fullscreen(true), CustomCursor(true) {}

void SPlayerPreferences::WriteToElement(const XMLDocument::XMLElementPtr& element) const {
    if (!element)
        return;
    bool found = false;
    for (const auto& data : element->Elements()) {
        const auto prefs = data->GetName() == kData ? FirstPreferences(*data) : nullptr;
        if (!prefs)
            continue;
        for (const auto& value : prefs->Elements()) {
            std::string text;
            if (ValueText(*this, value->GetName(), text))
                value->SetText(text);
        }
        found = true;
    }
    if (found)
        return;
    auto prefs = std::make_shared<XMLDocument::XMLElement>(kPreferences);
    for (const char* name : {kMusicVolume, kSoundVolume, kFullscreen, kCustomCursor}) {
        auto value = std::make_shared<XMLDocument::XMLElement>(name);
        std::string text;
        ValueText(*this, name, text);
        value->SetText(text);
        prefs->AddElement(value);
    }
    for (const auto& data : element->Elements()) {
        if (data->GetName() == kData)
            data->AddElement(prefs);
    }
}

void SPlayerPreferences::LoadFromFile(const std::string& path) {
    XMLDocument doc("");
    if (!doc.Load(path)) {
        // A new player has no file yet; any other failure is worth a row.
        if (!SaveFile::IsMissing(path))
            SaveFile::ReportLoadFailure(path, doc.GetErrorText());
        return;
    }
    for (const auto& data : doc.GetRoot()->Elements()) {
        const auto prefs = data->GetName() == kData ? FirstPreferences(*data) : nullptr;
        if (!prefs)
            continue;
        for (const auto& value : prefs->Elements()) {
            const std::string& name = value->GetName();
            if (name == kMusicVolume)
                MusicVolume = StringToFloat(value->GetText());
            else if (name == kSoundVolume)
                SoundVolume = StringToFloat(value->GetText());
            else if (name == kFullscreen)
                Fullscreen = ParseBool(value->GetText());
            else if (name == kCustomCursor)
                CustomCursor = ParseBool(value->GetText());
        }
    }
}

void SPlayerPreferences::SaveToFile(const std::string& path) const {
    XMLDocument doc("");
    if (!doc.Load(path)) {
        // Only a file that reads is updated: nothing is written.
        if (SaveFile::IsMissing(path))
            SaveFile::ReportFailure(path, "there is no file to update");
        else
            SaveFile::ReportLoadFailure(path, doc.GetErrorText());
        return;
    }
    WriteToElement(doc.GetRoot());
    doc.Save(path);
}

SPlayer::SPlayer(const std::string& name, const std::string& statePath)
    : name(name), gameState(statePath, false) {}

}  // namespace Tessarin

// --- script class ---------------------------------------------------------------

namespace {

using Tessarin::CGameState;
using Tessarin::SPlayer;

// Reading gives the player's own state object, which keeps the record alive.
CGameState& GetPlayerState(SPlayer& player) { return player.gameState; }

// Writing copies the given state's tags and states into the player's state.
// The player's state keeps its own file: it is the file the game writes the
// player to, named after the player.
void SetPlayerState(SPlayer& player, const CGameState& state) {
    const std::string path = player.gameState.GetPath();
    player.gameState = state;
    player.gameState.SetPath(path);
}

bool RegisterSPlayerBindings() {
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<SPlayer>("SPlayer")
            .property("gameState", &GetPlayerState, &SetPlayerState,
                      luabind::dependency(luabind::result, _1))
            .def_readonly("name", &SPlayer::name)
    ];
    return true;
}

const bool s_playerBindingsRegistered = RegisterBinding(BindingOrder::SPlayer, &RegisterSPlayerBindings);

}  // namespace
