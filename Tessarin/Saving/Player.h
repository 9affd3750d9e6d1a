// One player profile: the name, the saved game state and the preferences.
//
// The preferences travel in the player's state file, under its Data element:
//   <Preferences>
//       <MusicVolume>0.5</MusicVolume> <SoundVolume>0.5</SoundVolume>
//       <Fullscreen>1</Fullscreen> <CustomCursor>1</CustomCursor>
//   </Preferences>
#pragma once

#include <string>

#include "Tessarin/Saving/GameState.h"
#include "Tessarin/Saving/XMLDocument.h"

namespace Tessarin {

struct SPlayerPreferences {
    SPlayerPreferences();

    // Writes the four values into the Preferences element under the
    // element's Data children: updates the value elements of an existing
    // Preferences, or adds one shared new Preferences to every Data child.
    void WriteToElement(const XMLDocument::XMLElementPtr& element) const;
    // Reads the values the file's Preferences elements give; the others keep
    // their current values. A file that does not read changes nothing; when
    // it is there, its failure is a row of the game log.
    void LoadFromFile(const std::string& path);
    // Writes the values into the file at path when it reads (a row of the
    // game log says why nothing was written otherwise); the game itself
    // composes the state file instead.
    void SaveToFile(const std::string& path) const;

    float MusicVolume;
    float SoundVolume;
    bool Fullscreen;
    bool CustomCursor;
};

struct SPlayer {
    // The game state belongs to the state file at statePath and reads it at
    // once. It never writes the file on its own: the player's file holds the
    // preferences and the game's checksum too, so only the game's composed
    // save writes it.
    SPlayer(const std::string& name, const std::string& statePath);

    std::string name;
    CGameState gameState;
    SPlayerPreferences preferences;
};

}  // namespace Tessarin
