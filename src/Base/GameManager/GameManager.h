// The game's single manager: the screen controller of the game, the owner of
// the player profiles (their list, the current player, the profile list file
// and every player's state file) and of the global script timer, which
// belongs to no screen and which the game application advances once a frame.
//
// Files, in the save folder:
//   data\users.xml          the profile list:
//       <Players>
//           <Profiles CurrentPlayer="Anna">
//               <Player Name="Anna"/>
//           </Profiles>
//           <Checksum Value="-1234"/>
//       </Players>
//   data\<name>_state.xml   one player's game state and preferences:
//       <GameState> <Data> ...tags, preferences... </Data> <Checksum Value="..."/> </GameState>
// Each Value is the checksum (ComputeChecksum) of the element before it,
// written as a signed 32-bit decimal. A file that fails its check is never
// deleted: it is moved into a dated folder of its own in the save folder
// (a Warning row of the game log names it), where a player can get it back.
// Only the game's own files move so (the list, state files and the writer's
// temporary files, regular files only); links and other files stay.
#pragma once

#include "Tessarin/Core/Timer/Timer.h"
#include "Tessarin/Saving/Player.h"
#include "Tessarin/Saving/XMLDocument.h"
#include "Tessarin/Scene/ScreenController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGameManager final : public Tessarin::CScreenController {
public:
    // The profile list as scripts see it ("GetPlayers"): the records in list
    // order. The records belong to the manager.
    typedef std::vector<Tessarin::SPlayer*> PlayerList;

    // The manager, made on first use (which publishes it as the script
    // global "GM" and runs "data/Scripts/GameInit.lua"); it is deleted at
    // process exit, after the application.
    static CGameManager* GetInstance();
    // The manager when GetInstance has made it, else null; never makes one.
    static CGameManager* GetInstanceIfExists();

    // Publishes this manager as the script global "GM" and runs
    // "data/Scripts/GameInit.lua". The program has one manager, the one
    // GetInstance makes; tests make their own.
    CGameManager();
    // Drops the global timer's actions and frees every record the manager
    // made. Saves nothing.
    ~CGameManager();

    // The profile list file: the save folder joined with the relative name
    // ("data\users.xml").
    void SetUsersFile(const std::string& name);
    const std::string& GetUsersFile() const { return m_usersFile; }

    // Reads and checks the profile list and each listed player's state file,
    // then applies the current player's settings, or the defaults when no
    // player is current. A player whose state file is damaged is left out;
    // one whose state file is not there, or is a folder or anything else
    // that is not a file (a named pipe), is kept and starts afresh (what is
    // there goes aside, never opened). A state file that is a link is read
    // through it; when that fails the link stays where it is and the player
    // is left out. Something that is not a file in the list's own place goes
    // aside too, and the game starts without players. The outcome is left in
    // last_players_load_result_: empty when all was well, "profiles list
    // corrupted", "profiles list folder" (not a file, put aside), "profiles
    // list blocked" (not a file, and it could not be moved), or, for the last
    // player in the list whose state did not load, "profile corrupted:"
    // (damaged and put aside), "profile link:" (a link that does not load,
    // left where it is), "profile missing:" (not there), "profile folder:"
    // (not a file, put aside) or "profile blocked:" (not a file, and it could
    // not be moved) followed by the name. The game log gets a row for each;
    // past the first 200 rows about single players, one row for each kind
    // says how many more there were. Always true.
    bool LoadPlayers();
    // Writes every listed player's state file, in list order, then the
    // profile list, each through a temporary file renamed into place; their
    // folder's entries are read once for the whole save, so that it takes
    // time in proportion to the players. False when a file could not be
    // written (the game log has an Error row for it, and that file on disk
    // stays as it was).
    bool SavePlayers();
    // What the last SavePlayers gave; true before any. The program's exit
    // status tells from it whether the players' last save failed.
    bool LastSaveSucceeded() const { return m_lastSaveSucceeded; }
    // Whether "data/Scripts/GameInit.lua" loaded and ran to its end when the
    // manager was made; without it the program cannot start the game.
    bool GameScriptsRan() const { return m_gameScriptsRan; }

    Tessarin::SPlayer* GetCurrPlayer() const { return m_currentPlayer; }
    // ApplyPlayer(name, false).
    bool SetCurrPlayer(const std::string& name);
    // Makes the record of that name current (names equal ignoring case are
    // one player) and applies its settings: volumes, display mode (a refused
    // switch is told unless quiet), cursor. An empty name leaves no player
    // current and changes nothing else. True when done; false, with the
    // current player left as it was, when no record has the name.
    bool ApplyPlayer(const std::string& name, bool quiet);
    // A new profile at the end of the list, not current and not written yet.
    // A state file left at its path (of no listed player) is moved aside
    // like a damaged file, never deleted. False for a name that
    // IsValidPlayerName refuses or that a record of the list already has,
    // and when something at its path cannot be moved aside.
    bool AddPlayer(const std::string& name);
    // Takes the profile out of the list and deletes its state file; when it
    // was current, the first remaining profile becomes current (none when
    // the list is empty). False when no record has the name.
    bool DeletePlayer(const std::string& name);
    // The first record of the list whose name equals name ignoring case, or
    // null.
    Tessarin::SPlayer* FindPlayer(const std::string& name) const;
    // The list itself, which scripts may read and index.
    PlayerList& GetPlayers() { return m_players; }
    const PlayerList& GetPlayers() const { return m_players; }
    int GetProfilesCount() const { return static_cast<int>(m_players.size()); }

    // The current player's settings; without a current player the getters
    // give the defaults (0.5, 0.5, true, true) and the setters only apply.
    // The volume setters give the audio manager the value (which clamps it)
    // and store it unchanged in the player's preferences.
    float GetMusicVolume() const;
    void SetMusicVolume(float volume);
    float GetSoundVolume() const;
    void SetSoundVolume(float volume);
    bool GetFullScreen() const;
    // Writes "Windowed" to "app.ini", switches the display mode (a refused
    // switch is told) and stores the asked mode.
    void SetFullScreen(bool fullScreen);
    bool GetShowCustomCursor() const;
    // Cursor mode 1 (the custom cursor drawn) when shown, else 3 (the custom
    // cursor's system cursor).
    void SetShowCustomCursor(bool show);

    // The global script timer. The game application advances it once a
    // frame unless it is paused; delayed script calls that belong to no
    // screen, and the focus-loss grace second, are scheduled on it.
    Tessarin::Timer& GetGlobalTimer() { return m_globalTimer; }

    // The checksum of an element: Checksum over its text as the XML writer
    // prints it on its own at indent 0; 4294967295 for no element.
    static uint32_t ComputeChecksum(const Tessarin::XMLDocument::XMLElementPtr& element);
    // The checksum of a text: from seed 0, for each byte c in order,
    //   seed ^= v + 0x9e3779b9 + (seed << 6) + (seed >> 2)   (modulo 2^32)
    // where v is c as a signed 8-bit value widened to 32 bits.
    static uint32_t Checksum(const std::string& text);
    // Whether a loaded document must be treated as damaged: it exists but
    // did not parse, or the Value of its first Checksum element (4294967295
    // when there is none, a Value that is not a whole decimal number never
    // matches) differs from the checksum of its last element named dataName.
    static bool IsDocumentCorrupted(const Tessarin::XMLDocument& document, const std::string& dataName);

    // Whether a name can be a player's: it becomes a file name
    // ("<name>_state.xml") and an XML attribute. Refused: empty, longer than
    // 200 bytes (the state file and its temporary twin must fit a file
    // name), control characters, path separators, "..", and
    // the characters Windows file names cannot hold (: * ? " < > |).
    static bool IsValidPlayerName(const std::string& name);
    // The longest name, relative to the save folder, that the players' saves
    // give a file there: a saved game of a player with the longest name the
    // list takes, while it is written through its temporary file
    // ("data\<name>_state.xml.<process>-<n>.tmp") or once it is put aside
    // into a dated folder ("damaged_<date and time>\<name>_state.xml").
    static size_t LongestSaveFileName();
    // Names equal ignoring the case of Windows-1252 letters, as the target's
    // file systems compare file names: such names are one player.
    static bool SamePlayerName(const std::string& a, const std::string& b);

    // Tests: called by SavePlayers after the state files and before the
    // profile list, where a crash would leave the old list on disk.
    static void SetBeforeListSaveForTesting(const std::function<void()>& hook);
    // Tests: while not empty, the dated folders that damaged files are moved
    // into are named with this text in place of the date and time.
    static void SetTimeStampForTesting(const std::string& stamp);

    // The outcome of the last LoadPlayers (see there); scripts read and
    // write it.
    std::string last_players_load_result_;

private:
    CGameManager(const CGameManager&) = delete;
    CGameManager& operator=(const CGameManager&) = delete;

    struct Unpublished {};
    explicit CGameManager(Unpublished) {}
    // Sets the script global "GM" and runs the game's initial script.
    void Publish();

    // The state file of a player: "<save folder>data\<name>_state.xml".
    std::string StatePath(const std::string& name) const;
    // A new record, kept until the manager goes.
    Tessarin::SPlayer* MakeRecord(const std::string& name, const std::string& statePath);
    // A new record that starts afresh: an empty game state, the volumes at
    // 0.5, the display mode and cursor choice in force.
    Tessarin::SPlayer* MakeFreshRecord(const std::string& name, const std::string& statePath);
    // Writes one player's state file; false when it could not be written.
    bool SaveState(const Tessarin::SPlayer& player) const;
    // The players of the list's Profiles element, after the list read well.
    void LoadProfiles(const Tessarin::XMLDocument::XMLElement& profiles);
    // Moves the files (or folders, or whatever else is there) into a new
    // dated folder inside the save folder, with a Warning row naming it;
    // paths where nothing is, and links, are skipped. False, with an Error
    // row, when something there could not be moved. why is the row's text as
    // written (names in it escaped). The rows go to row when it is given.
    bool MoveAside(const std::vector<std::string>& paths, const std::string& why,
                   const std::function<void(bool error, const std::string& text)>& row = nullptr) const;
    PlayerList m_players;
    Tessarin::SPlayer* m_currentPlayer = nullptr;
    std::string m_usersFile;
    bool m_lastSaveSucceeded = true;
    bool m_gameScriptsRan = false;
    Tessarin::Timer m_globalTimer;
    // Every record made, in the list or not: scripts may still hold one.
    std::vector<std::unique_ptr<Tessarin::SPlayer>> m_records;
};
