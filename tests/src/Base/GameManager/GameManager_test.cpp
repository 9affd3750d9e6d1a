#include "src/Base/GameManager/GameManager.h"

#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Core/Application.h"
#include "Tessarin/Resources/Localization.h"
#include "Tessarin/Saving/SaveFile.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "clock.h"
#include "folder_listing.h"
#include "headless.h"
#include "tests/Tessarin/Saving/SavingTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using Tessarin::SPlayer;
using Tessarin::XMLDocument;

namespace fs = std::filesystem;

namespace {

using savingtest::ReadFile;

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

using savingtest::CrLf;

std::string Signed(uint32_t value)
{
    return std::to_string(static_cast<int32_t>(value));
}

// The file with the checksum's Value one bit off.
std::string FlipChecksumBit(const std::string& file)
{
    const size_t at = file.find("Value=\"", file.find("<Checksum")) + 7;
    const size_t end = file.find('"', at);
    const uint32_t value = static_cast<uint32_t>(std::stol(file.substr(at, end - at))) ^ 1u;
    return file.substr(0, at) + Signed(value) + file.substr(end);
}

// The application started headless once for the whole program, in a scratch
// folder of its own: it closes the script state when it goes, so it goes
// last.
class ManagerApp : public Tessarin::CApplication {
public:
    explicit ManagerApp(const std::string& saveFolder)
    {
        m_title = "Veilmark";
        m_width = 1024.0f;
        m_height = 768.0f;
        m_saveFolder = saveFolder;
    }
    void DisplayMessage(const std::string& caption, const std::string& text) override
    {
        messages.push_back(caption + "|" + text);
    }
    void ForceFullScreen(bool forced) { m_fullScreenForced = forced; }
    TARN_Impl* Tarn() const { return m_tarn; }

    std::vector<std::string> messages;
};

fs::path g_root;
ManagerApp* g_app = nullptr;

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        platform::headless::Enable();
        platform::SetManualClockAutoStep(1);
        g_root = fs::temp_directory_path() / "veilmark_game_manager";
        fs::remove_all(g_root);
        fs::create_directories(g_root / "save");
        fs::current_path(g_root);
        WriteFile(g_root / "app.ini", "[SYSTEM]\r\nWindowed=1\r\n");
        Tessarin::CLocalization::GetInstance()->Load("no-such-table.csv");
        g_app = new ManagerApp((g_root / "save").string());
        ASSERT_TRUE(g_app->Initiate());
    }
    void TearDown() override
    {
        delete g_app;
        g_app = nullptr;
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(g_root);
    }
};

const bool s_environment = (::testing::AddGlobalTestEnvironment(new AppEnvironment), true);

class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, g_app);
        for (const auto& entry : fs::directory_iterator(g_root / "save"))
            if (entry.is_directory())
                fs::remove_all(entry.path());
        g_app->ForceFullScreen(false);
        g_app->SetFullScreen(false, true);
        g_app->messages.clear();
        logStart = ReadFile(Save("Log.html")).size();
    }
    void TearDown() override
    {
        Tessarin::SaveFile::SetWriteFailureForTesting(false);
        CGameManager::SetTimeStampForTesting("");
    }

    // A manager as the program starts it: the profile list of the save
    // folder, then the players loaded.
    std::unique_ptr<CGameManager> Start()
    {
        auto manager = std::make_unique<CGameManager>();
        manager->SetUsersFile("data\\users.xml");
        manager->LoadPlayers();
        return manager;
    }

    static fs::path Save(const std::string& name) { return g_root / "save" / name; }
    static fs::path Data(const std::string& name) { return g_root / "save" / "data" / name; }
    static fs::path State(const std::string& player) { return Data(player + "_state.xml"); }

    // The folders the manager moved damaged files into.
    static std::vector<fs::path> AsideFolders()
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(g_root / "save"))
            if (entry.is_directory() && entry.path().filename().string().rfind("damaged_", 0) == 0)
                found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }
    static std::vector<std::string> FileNames(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // What the game log got since the test started.
    std::string NewLog() const { return ReadFile(Save("Log.html")).substr(logStart); }

    static std::vector<std::string> Names(const CGameManager& manager)
    {
        std::vector<std::string> names;
        for (const SPlayer* player : manager.GetPlayers())
            names.push_back(player->name);
        return names;
    }

    // A profile list written by hand to the format's rules.
    static std::string ListText(const std::string& profiles)
    {
        const uint32_t sum = CGameManager::Checksum(profiles);
        std::string indented;
        for (char c : profiles) {
            indented += c;
            if (c == '\n')
                indented += "    ";
        }
        return CrLf("<Players>\n    " + indented + "\n    <Checksum Value=\"" + Signed(sum) + "\"/>\n</Players>");
    }
    // A valid state file written by hand, with one state in the tag "Level".
    static std::string StateText(const std::string& state, const std::string& music = "0.5")
    {
        const std::string data = "<Data>\n"
                                 "    <Tags>\n"
                                 "        <Tag Name=\"Level\">\n"
                                 "            <State Name=\"" + state + "\" Value=\"1\"/>\n"
                                 "        </Tag>\n"
                                 "    </Tags>\n"
                                 "    <Preferences>\n"
                                 "        <MusicVolume>" + music + "</MusicVolume>\n"
                                 "        <SoundVolume>0.5</SoundVolume>\n"
                                 "        <Fullscreen>0</Fullscreen>\n"
                                 "        <CustomCursor>1</CustomCursor>\n"
                                 "    </Preferences>\n"
                                 "</Data>";
        std::string indented;
        for (char c : data) {
            indented += c;
            if (c == '\n')
                indented += "    ";
        }
        return CrLf("<GameState>\n    " + indented + "\n    <Checksum Value=\"" +
                    Signed(CGameManager::Checksum(data)) + "\"/>\n</GameState>");
    }
    // Two players, Anna and Bob (current), written by hand.
    static void WriteTwoPlayers()
    {
        WriteFile(Data("users.xml"), ListText("<Profiles CurrentPlayer=\"Bob\">\n"
                                              "    <Player Name=\"Anna\"/>\n"
                                              "    <Player Name=\"Bob\"/>\n"
                                              "</Profiles>"));
        WriteFile(State("Anna"), StateText("annas"));
        WriteFile(State("Bob"), StateText("bobs", "0.25"));
    }

    size_t logStart = 0;
};

}  // namespace

TEST(Checksum, GoldenValues)
{
    struct Case {
        std::string text;
        uint32_t sum;
    };
    const Case cases[] = {
        {"", 0u},
        {"A", 0x9e3779fau},
        {"Anna", 0x4f17746bu},
        // Bytes above 0x7F count as negative values: 0xE9 adds 0xFFFFFFE9.
        {"\xE9", 0x9e3779a2u},
        {"\xC9lise", 0x8a26c3d9u},
        {"<Profiles CurrentPlayer=\"Bob\">\n    <Player Name=\"Anna\"/>\n    <Player Name=\"Bob\"/>\n</Profiles>",
         0x5e7fba5eu},
        {"<Profiles/>", 0xce336600u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.sum, CGameManager::Checksum(c.text));
    }
    EXPECT_EQ(0xFFFFFFFFu, CGameManager::ComputeChecksum(nullptr));
    auto profiles = std::make_shared<XMLDocument::XMLElement>("Profiles");
    EXPECT_EQ(0xce336600u, CGameManager::ComputeChecksum(profiles));
}

TEST_F(GameManagerTest, FirstStartHasNoPlayersAndTheDefaults)
{
    g_app->GetAudioManager()->SetMusicVolume(0.9f);
    g_app->GetAudioManager()->SetSoundVolume(0.1f);
    auto manager = Start();
    EXPECT_TRUE(manager->GetPlayers().empty());
    EXPECT_EQ(nullptr, manager->GetCurrPlayer());
    EXPECT_EQ("", manager->last_players_load_result_);
    EXPECT_EQ(0.5f, g_app->GetAudioManager()->GetMusicVolume());
    EXPECT_EQ(0.5f, g_app->GetAudioManager()->GetSoundVolume());
    EXPECT_TRUE(g_app->IsFullScreen());
    EXPECT_TRUE(AsideFolders().empty());
    // Without a current player the settings read as the defaults.
    EXPECT_EQ(0.5f, manager->GetMusicVolume());
    EXPECT_EQ(0.5f, manager->GetSoundVolume());
    EXPECT_TRUE(manager->GetFullScreen());
    EXPECT_TRUE(manager->GetShowCustomCursor());
}

TEST_F(GameManagerTest, ASavedListReadsBackWithItsPlayersAndSettings)
{
    {
        auto manager = Start();
        ASSERT_TRUE(manager->AddPlayer("Anna"));
        ASSERT_TRUE(manager->AddPlayer("Bob"));
        EXPECT_EQ(nullptr, manager->GetCurrPlayer());
        EXPECT_FALSE(fs::exists(State("Anna")));  // nothing is written before a save
        ASSERT_TRUE(manager->SetCurrPlayer("Bob"));
        manager->SetMusicVolume(0.25f);
        manager->SetSoundVolume(0.75f);
        manager->SetShowCustomCursor(false);
        manager->SetFullScreen(false);
        manager->GetCurrPlayer()->gameState.SetState("door", "open", "Level1");
        manager->FindPlayer("Anna")->gameState.AddState("found", "key");
        ASSERT_TRUE(manager->SavePlayers());
    }
    // The list as the format lays it out, byte for byte.
    EXPECT_EQ(ListText("<Profiles CurrentPlayer=\"Bob\">\n"
                       "    <Player Name=\"Anna\"/>\n"
                       "    <Player Name=\"Bob\"/>\n"
                       "</Profiles>"),
              ReadFile(Data("users.xml")));
    // A state file: Data, then Checksum over Data printed on its own.
    XMLDocument state("");
    ASSERT_TRUE(state.Load(State("Bob").string()));
    ASSERT_EQ(2u, state.GetRoot()->Elements().size());
    const auto data = state.GetRoot()->Elements()[0];
    EXPECT_EQ("Data", data->GetName());
    EXPECT_EQ("Checksum", state.GetRoot()->Elements()[1]->GetName());
    EXPECT_EQ(Signed(CGameManager::Checksum(data->GetString(""))),
              state.GetRoot()->Elements()[1]->FindAttribute("Value")->value);
    EXPECT_FALSE(CGameManager::IsDocumentCorrupted(state, "Data"));

    g_app->GetAudioManager()->SetMusicVolume(1.0f);
    g_app->SetCursorMode(Tessarin::CURSOR_ARROW);
    g_app->SetFullScreen(true, true);
    auto manager = Start();
    EXPECT_EQ("", manager->last_players_load_result_);
    EXPECT_EQ((std::vector<std::string>{"Anna", "Bob"}), Names(*manager));
    SPlayer* bob = manager->GetCurrPlayer();
    ASSERT_NE(nullptr, bob);
    EXPECT_EQ("Bob", bob->name);
    EXPECT_EQ(0.25f, bob->preferences.MusicVolume);
    EXPECT_EQ(0.75f, bob->preferences.SoundVolume);
    EXPECT_FALSE(bob->preferences.CustomCursor);
    EXPECT_FALSE(bob->preferences.Fullscreen);
    EXPECT_TRUE(bob->gameState.HasState("door", "Level1"));
    EXPECT_TRUE(manager->FindPlayer("Anna")->gameState.HasState("found"));
    EXPECT_FALSE(manager->FindPlayer("Anna")->gameState.HasState("door", "Level1"));
    // Bob's settings are in force.
    EXPECT_EQ(0.25f, g_app->GetAudioManager()->GetMusicVolume());
    EXPECT_EQ(0.75f, g_app->GetAudioManager()->GetSoundVolume());
    EXPECT_EQ(Tessarin::CURSOR_WINDOWS, g_app->GetCursorMode());
    EXPECT_FALSE(g_app->IsFullScreen());

    // Saving with no current player leaves the attribute out.
    manager->SetCurrPlayer("");
    ASSERT_TRUE(manager->SavePlayers());
    EXPECT_EQ(ListText("<Profiles>\n    <Player Name=\"Anna\"/>\n    <Player Name=\"Bob\"/>\n</Profiles>"),
              ReadFile(Data("users.xml")));
    manager->DeletePlayer("Anna");
    manager->DeletePlayer("Bob");
    ASSERT_TRUE(manager->SavePlayers());
    EXPECT_EQ(ListText("<Profiles/>"), ReadFile(Data("users.xml")));
}

TEST_F(GameManagerTest, HandWrittenAndReindentedFilesCheckTheSame)
{
    WriteTwoPlayers();
    // Tabs and bare line feeds in place of the writer's indent and line ends.
    std::string list = ReadFile(Data("users.xml"));
    std::string reindented;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list.compare(i, 6, "\r\n    ") == 0) {
            reindented += "\n\t";
            i += 5;
        } else {
            reindented += list[i];
        }
    }
    WriteFile(Data("users.xml"), reindented);
    std::string state = ReadFile(State("Bob"));
    WriteFile(State("Bob"), "\n\n" + state.substr(0, state.find("<Data>")) + "\t\t<Data>" +
                                state.substr(state.find("<Data>") + 6) + "\n");

    auto manager = Start();
    EXPECT_EQ("", manager->last_players_load_result_);
    EXPECT_EQ((std::vector<std::string>{"Anna", "Bob"}), Names(*manager));
    ASSERT_NE(nullptr, manager->GetCurrPlayer());
    EXPECT_EQ("Bob", manager->GetCurrPlayer()->name);
    EXPECT_EQ(0.25f, manager->GetMusicVolume());
    EXPECT_TRUE(manager->GetCurrPlayer()->gameState.HasState("bobs", "Level"));
}

TEST_F(GameManagerTest, ADamagedProfileListIsMovedAsideWithTheStateFiles)
{
    struct Case {
        const char* what;
        std::string (*damage)(const std::string&);
        bool movedAside;
    };
    const Case cases[] = {
        {"does not parse", [](const std::string& s) { return s.substr(0, s.size() - 3); }, true},
        {"checksum off by one bit", &FlipChecksumBit, true},
        {"Value not a number",
         [](const std::string& s) {
             const size_t at = s.find("Value=\"", s.find("<Checksum")) + 7;
             return s.substr(0, at) + "12x" + s.substr(s.find('"', at));
         },
         true},
        {"no Checksum",
         [](const std::string& s) {
             const size_t at = s.find("    <Checksum");
             return s.substr(0, at) + s.substr(s.find("\r\n", at) + 2);
         },
         true},
        {"a Player renamed by hand",
         [](const std::string& s) {
             std::string out = s;
             out.replace(out.find("Anna"), 4, "Anne");
             return out;
         },
         true},
        {"no Profiles", [](const std::string&) { return CrLf("<Players>\n    <Other/>\n</Players>"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        WriteTwoPlayers();
        fs::create_directories(Data("Levels"));
        // What else may lie there, as in a program folder's "data": links to
        // a folder and to a file, a file of its own, and what the writer
        // left of two saves cut short.
        fs::create_directories(g_root / "shared" / "Scripts");
        WriteFile(g_root / "shared" / "Strings.txt", "text");
        fs::create_directory_symlink(g_root / "shared" / "Scripts", Data("Scripts"));
        fs::create_symlink(g_root / "shared" / "Strings.txt", Data("Strings.txt"));
        WriteFile(Data("notes.txt"), "mine");
        WriteFile(Data("users.xml.999999-1.tmp"), "<Players>");
        WriteFile(Data("Bob_state.xml.999999-2.tmp"), "<GameState>");
        const std::string damaged = c.damage(ReadFile(Data("users.xml")));
        WriteFile(Data("users.xml"), damaged);

        auto manager = Start();
        EXPECT_EQ("profiles list corrupted", manager->last_players_load_result_);
        EXPECT_TRUE(manager->GetPlayers().empty());
        EXPECT_EQ(nullptr, manager->GetCurrPlayer());
        EXPECT_TRUE(g_app->IsFullScreen());  // the defaults
        const auto aside = AsideFolders();
        if (c.movedAside) {
            // Every save file of the folder, nothing deleted; sub-folders,
            // links and files that are not the game's stay.
            ASSERT_EQ(1u, aside.size());
            EXPECT_EQ((std::vector<std::string>{"Anna_state.xml", "Bob_state.xml", "Bob_state.xml.999999-2.tmp",
                                                "users.xml", "users.xml.999999-1.tmp"}),
                      FileNames(aside[0]));
            EXPECT_EQ(damaged, ReadFile(aside[0] / "users.xml"));
            EXPECT_EQ((std::vector<std::string>{"Levels", "Scripts", "Strings.txt", "notes.txt"}),
                      FileNames(g_root / "save" / "data"));
            EXPECT_TRUE(fs::is_symlink(Data("Scripts")));
            EXPECT_TRUE(fs::is_symlink(Data("Strings.txt")));
            EXPECT_TRUE(fs::exists(g_root / "shared" / "Scripts"));
            // The log names the folder as the file system does.
            EXPECT_NE(std::string::npos, NewLog().find("Moved to \"" + aside[0].string() + "\""));
            EXPECT_NE(std::string::npos, NewLog().find("Warning:"));
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(damaged, ReadFile(Data("users.xml")));
            EXPECT_TRUE(fs::exists(State("Anna")));
        }
    }
}

TEST_F(GameManagerTest, EveryDamageMovesToAFolderOfItsOwn)
{
    for (int i = 0; i < 2; ++i) {
        WriteFile(Data("users.xml"), "<Players><Profiles>");
        Start();
    }
    const auto aside = AsideFolders();
    ASSERT_EQ(2u, aside.size());
    EXPECT_EQ((std::vector<std::string>{"users.xml"}), FileNames(aside[0]));
    EXPECT_EQ((std::vector<std::string>{"users.xml"}), FileNames(aside[1]));
}

TEST_F(GameManagerTest, ADamagedStateFileDropsThatPlayerOnly)
{
    struct Case {
        const char* what;
        std::string (*damage)(const std::string&);
    };
    const Case cases[] = {
        {"does not parse", [](const std::string& s) { return s.substr(0, s.size() / 2); }},
        {"checksum off by one bit", &FlipChecksumBit},
        {"a preference changed by hand",
         [](const std::string& s) {
             std::string out = s;
             out.replace(out.find("0.25"), 4, "0.75");
             return out;
         }},
        {"Value not a number",
         [](const std::string& s) {
             const size_t at = s.find("Value=\"", s.find("<Checksum")) + 7;
             return s.substr(0, at) + s.substr(s.find('"', at));
         }},
        {"no Checksum",
         [](const std::string& s) {
             const size_t at = s.find("    <Checksum");
             return s.substr(0, at) + s.substr(s.find("\r\n", at) + 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        WriteTwoPlayers();
        const std::string damaged = c.damage(ReadFile(State("Bob")));
        WriteFile(State("Bob"), damaged);

        auto manager = Start();
        EXPECT_EQ("profile corrupted:Bob", manager->last_players_load_result_);
        EXPECT_EQ(std::vector<std::string>{"Anna"}, Names(*manager));
        // Bob was current: no player is, and the defaults apply.
        EXPECT_EQ(nullptr, manager->GetCurrPlayer());
        EXPECT_EQ(0.5f, g_app->GetAudioManager()->GetMusicVolume());
        EXPECT_TRUE(g_app->IsFullScreen());
        EXPECT_FALSE(fs::exists(State("Bob")));
        EXPECT_TRUE(fs::exists(Data("users.xml")));
        const auto aside = AsideFolders();
        ASSERT_EQ(1u, aside.size());
        EXPECT_EQ(std::vector<std::string>{"Bob_state.xml"}, FileNames(aside[0]));
        EXPECT_EQ(damaged, ReadFile(aside[0] / "Bob_state.xml"));
        // The log names the folder as the file system does.
        EXPECT_NE(std::string::npos, NewLog().find("Moved to \"" + aside[0].string() + "\""));
    }

    // Several bad ones: the last in file order is named.
    SetUp();
    WriteTwoPlayers();
    WriteFile(State("Anna"), FlipChecksumBit(ReadFile(State("Anna"))));
    WriteFile(State("Bob"), FlipChecksumBit(ReadFile(State("Bob"))));
    auto manager = Start();
    EXPECT_EQ("profile corrupted:Bob", manager->last_players_load_result_);
    EXPECT_TRUE(manager->GetPlayers().empty());
}

// No state file to read: the player is kept, starts afresh and stays
// current; a folder or a named pipe in the file's place goes aside, never
// opened (a pipe would wait for a writer for ever), so that the player's
// saves can be written. The scripts learn which it was.
TEST_F(GameManagerTest, AMissingStateFileOrSomethingElseInItsPlaceStartsThatPlayerAfresh)
{
    enum What { Missing, Folder, Pipe };
    for (const What what : {Missing, Folder, Pipe}) {
        SCOPED_TRACE(what);
        SetUp();
        WriteTwoPlayers();
        fs::remove(State("Bob"));
        if (what == Folder)
            WriteFile(State("Bob") / "kept.txt", "someone's");
        if (what == Pipe) {
            ASSERT_EQ(0, mkfifo(State("Bob").c_str(), 0600));
        }
        g_app->GetAudioManager()->SetMusicVolume(0.9f);

        auto manager = Start();
        EXPECT_EQ(std::string(what == Missing ? "profile missing:Bob" : "profile folder:Bob"),
                  manager->last_players_load_result_);
        EXPECT_EQ((std::vector<std::string>{"Anna", "Bob"}), Names(*manager));
        SPlayer* bob = manager->GetCurrPlayer();
        ASSERT_NE(nullptr, bob);
        EXPECT_EQ("Bob", bob->name);
        EXPECT_FALSE(bob->gameState.HasState("bobs", "Level"));
        EXPECT_EQ(0.5f, g_app->GetAudioManager()->GetMusicVolume());
        EXPECT_TRUE(manager->FindPlayer("Anna")->gameState.HasState("annas", "Level"));
        EXPECT_NE(std::string::npos, NewLog().find("Warning:"));
        const auto aside = AsideFolders();
        if (what == Folder) {
            ASSERT_EQ(1u, aside.size());
            EXPECT_EQ("someone's", ReadFile(aside[0] / "Bob_state.xml" / "kept.txt"));
        } else if (what == Pipe) {
            ASSERT_EQ(1u, aside.size());
            EXPECT_TRUE(fs::is_fifo(aside[0] / "Bob_state.xml"));
            EXPECT_NE(std::string::npos, NewLog().find("there was a named pipe"));
        } else {
            EXPECT_TRUE(aside.empty()) << "nothing was there to put aside";
        }
        EXPECT_FALSE(fs::exists(State("Bob")));
        EXPECT_TRUE(manager->SavePlayers());
        EXPECT_TRUE(fs::is_regular_file(State("Bob")));
    }
}

// What cannot be moved aside (every dated folder name is taken, by files
// that are not folders) is named and left where it is: the player starts
// afresh, but is not saved over it; the list's own place likewise. Names
// taken are a block for every user, root included.
TEST_F(GameManagerTest, SomethingInTheWayThatCannotBeMovedIsNamedAndLeft)
{
    CGameManager::SetTimeStampForTesting("blocked");
    for (int n = 1; n <= 1000; ++n)
        WriteFile(Save(n == 1 ? "damaged_blocked" : "damaged_blocked_" + std::to_string(n)), "");
    WriteTwoPlayers();
    fs::remove(State("Bob"));
    WriteFile(State("Bob") / "kept.txt", "someone's");

    auto manager = Start();
    EXPECT_EQ("profile blocked:Bob", manager->last_players_load_result_);
    EXPECT_EQ((std::vector<std::string>{"Anna", "Bob"}), Names(*manager));
    EXPECT_EQ("someone's", ReadFile(State("Bob") / "kept.txt"));
    EXPECT_NE(std::string::npos, NewLog().find("No folder could be made to keep it: it was left where it is."));
    EXPECT_FALSE(manager->SavePlayers());
    EXPECT_EQ("someone's", ReadFile(State("Bob") / "kept.txt"));

    // The list's place, likewise: the game starts without players.
    fs::remove_all(State("Bob"));
    fs::remove(Data("users.xml"));
    fs::create_directories(Data("users.xml"));
    manager = Start();
    EXPECT_EQ("profiles list blocked", manager->last_players_load_result_);
    EXPECT_TRUE(manager->GetPlayers().empty());
    EXPECT_TRUE(fs::is_directory(Data("users.xml")));
    for (int n = 1; n <= 1000; ++n)
        fs::remove(Save(n == 1 ? "damaged_blocked" : "damaged_blocked_" + std::to_string(n)));
}

// A folder or a named pipe in the list's place is never read: it goes aside
// (a pipe would wait for a writer for ever), the game starts without players
// and says so, and the list can be saved again at the end.
TEST_F(GameManagerTest, SomethingElseInTheListsPlaceGoesAside)
{
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a folder");
        SetUp();
        WriteTwoPlayers();
        fs::remove(Data("users.xml"));
        if (pipe) {
            ASSERT_EQ(0, mkfifo(Data("users.xml").c_str(), 0600));
        } else {
            WriteFile(Data("users.xml") / "kept.txt", "someone's");
        }

        auto manager = Start();
        EXPECT_EQ("profiles list folder", manager->last_players_load_result_);
        EXPECT_TRUE(manager->GetPlayers().empty());
        const auto aside = AsideFolders();
        ASSERT_EQ(1u, aside.size());
        if (pipe) {
            EXPECT_TRUE(fs::is_fifo(aside[0] / "users.xml"));
        } else {
            EXPECT_EQ("someone's", ReadFile(aside[0] / "users.xml" / "kept.txt"));
        }
        EXPECT_NE(std::string::npos, NewLog().find("Moved to \"" + aside[0].string() + "\""));
        EXPECT_NE(std::string::npos, NewLog().find(pipe ? "there was a named pipe" : "there was a folder"));
        // The players' files stay where they are.
        EXPECT_TRUE(fs::is_regular_file(State("Anna")));
        ASSERT_TRUE(manager->AddPlayer("Cleo"));
        EXPECT_TRUE(manager->SavePlayers());
        EXPECT_TRUE(fs::is_regular_file(Data("users.xml")));
    }
}

// A link in the list's place to a folder stays where it is, with what it
// names; the game starts without players and says why.
TEST_F(GameManagerTest, ALinkToAFolderInTheListsPlaceStaysAndIsTold)
{
    WriteTwoPlayers();
    const fs::path folder = g_root / "elsewhere_list";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::remove(Data("users.xml"));
    fs::create_symlink(folder, Data("users.xml"));

    auto manager = Start();
    EXPECT_EQ("profiles list blocked", manager->last_players_load_result_);
    EXPECT_TRUE(manager->GetPlayers().empty());
    EXPECT_TRUE(AsideFolders().empty());
    EXPECT_TRUE(fs::is_symlink(Data("users.xml")));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_NE(std::string::npos, NewLog().find("is a symbolic link to \"" + folder.string() + "\""));
}

// A state file that is a link is read through it; one that does not load
// (dangling, to a folder, to a named pipe, to a damaged file) is left where
// it is with whatever it names, the player is not loaded, and the log and
// the scripts say so: nothing was put aside.
TEST_F(GameManagerTest, AStateFileThatIsALinkIsNeverMoved)
{
    enum Target { Good, Dangling, Folder, Pipe, Damaged };
    for (const Target target : {Good, Dangling, Folder, Pipe, Damaged}) {
        SCOPED_TRACE(target);
        SetUp();
        WriteTwoPlayers();
        const fs::path elsewhere = g_root / "elsewhere";
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        const fs::path named = elsewhere / "Bob's";
        const std::string bobs = ReadFile(State("Bob"));
        if (target == Good)
            WriteFile(named, bobs);
        if (target == Folder)
            fs::create_directories(named);
        if (target == Pipe) {
            ASSERT_EQ(0, mkfifo(named.c_str(), 0600));
        }
        if (target == Damaged)
            WriteFile(named, FlipChecksumBit(bobs));
        fs::remove(State("Bob"));
        fs::create_symlink(named, State("Bob"));

        auto manager = Start();
        EXPECT_TRUE(fs::is_symlink(State("Bob")));
        EXPECT_TRUE(AsideFolders().empty());
        if (target == Good) {
            EXPECT_EQ("", manager->last_players_load_result_);
            ASSERT_NE(nullptr, manager->FindPlayer("Bob"));
            EXPECT_TRUE(manager->FindPlayer("Bob")->gameState.HasState("bobs", "Level"));
            continue;
        }
        EXPECT_EQ("profile link:Bob", manager->last_players_load_result_);
        EXPECT_EQ(std::vector<std::string>{"Anna"}, Names(*manager));
        EXPECT_EQ(fs::exists(named), target != Dangling);
        if (target == Damaged) {
            EXPECT_EQ(FlipChecksumBit(bobs), ReadFile(named));
        }
        const std::string log = NewLog();
        EXPECT_NE(std::string::npos, log.find("Warning:"));
        EXPECT_NE(std::string::npos, log.find("is a symbolic link to \"" + named.string() + "\""));
        EXPECT_NE(std::string::npos, log.find("The link was left where it is"));
        EXPECT_EQ(std::string::npos, log.find("Moved to"));
        // The player is not saved through the link, and the name stays
        // taken while it is there.
        EXPECT_TRUE(manager->SavePlayers());
        EXPECT_TRUE(fs::is_symlink(State("Bob")));
        EXPECT_FALSE(manager->AddPlayer("Bob"));
    }
}

// A list of any length loads in one pass, and the game log keeps to a
// bounded number of rows about single players: past them, one row for each
// kind says how many more there were. Names in rows are escaped.
TEST_F(GameManagerTest, ALongListOfPlayersWithoutStateFilesKeepsTheLogBounded)
{
    const int players = 500;
    std::string profiles = "<Profiles>\n";
    for (int n = 0; n < players; ++n)
        profiles += "    <Player Name=\"R&amp;D " + std::to_string(n) + "\"/>\n";
    profiles += "    <Player Name=\"r&amp;d 0\"/>\n</Profiles>";
    XMLDocument parsed("");
    WriteFile(Data("users.xml"), ListText(profiles));
    ASSERT_TRUE(parsed.Load(Data("users.xml").string()));
    WriteFile(Data("users.xml"), ListText(parsed.GetRoot()->Elements()[0]->GetString("")));

    auto manager = Start();
    EXPECT_EQ(players, manager->GetProfilesCount());
    EXPECT_EQ("profile missing:R&D 499", manager->last_players_load_result_);
    const std::string log = NewLog();
    size_t rows = 0;
    const std::string row = "was not found; the player starts afresh.";
    for (size_t at = log.find(row); at != std::string::npos; at = log.find(row, at + 1))
        ++rows;
    EXPECT_EQ(200u, rows);
    EXPECT_NE(std::string::npos, log.find("\"R&amp;D 0\""));
    EXPECT_EQ(std::string::npos, log.find("R&D"));
    EXPECT_NE(std::string::npos,
              log.find("players whose saved state was not found start afresh: 300 more, not written one by one."));
    EXPECT_NE(std::string::npos, log.find("players named twice were loaded once: 1 more, not written one by one."));
}

// Saving every player reads their folder once, however many players the list
// has (the exit takes time in proportion to the players, not to their
// square), and still writes each player's file, over one whose name differs
// in case too.
TEST_F(GameManagerTest, SavingEveryPlayerReadsTheirFolderOnce)
{
    const int players = 60;
    std::string profiles = "<Profiles>\n";
    for (int n = 0; n < players; ++n)
        profiles += "    <Player Name=\"P" + std::to_string(n) + "\"/>\n";
    WriteFile(Data("users.xml"), ListText(profiles + "</Profiles>"));
    WriteFile(Data("P7_STATE.XML"), StateText("sevens"));
    auto manager = Start();
    ASSERT_EQ(players, manager->GetProfilesCount());
    ASSERT_TRUE(manager->FindPlayer("P7")->gameState.HasState("sevens", "Level"));

    for (const char* when : {"the files made", "the files replaced"}) {
        SCOPED_TRACE(when);
        const unsigned long before = platform::FolderReadsForTesting();
        ASSERT_TRUE(manager->SavePlayers());
        EXPECT_EQ(1u, platform::FolderReadsForTesting() - before);
        const std::vector<std::string> names = FileNames(g_root / "save" / "data");
        EXPECT_EQ(size_t(players) + 1, names.size());
        EXPECT_TRUE(std::count(names.begin(), names.end(), "P59_state.xml"));
        EXPECT_TRUE(std::count(names.begin(), names.end(), "P7_STATE.XML"));
    }
    EXPECT_NE(std::string::npos, ReadFile(Data("P7_STATE.XML")).find("sevens"));
}

// The list's names find their state files whatever the letter case of the
// file's name, as every path of the save folder is found.
TEST_F(GameManagerTest, AStateFileIsFoundWhateverTheCaseOfItsName)
{
    WriteTwoPlayers();
    fs::rename(State("Bob"), Data("BOB_STATE.XML"));
    auto manager = Start();
    EXPECT_EQ("", manager->last_players_load_result_);
    ASSERT_NE(nullptr, manager->FindPlayer("Bob"));
    EXPECT_TRUE(manager->FindPlayer("Bob")->gameState.HasState("bobs", "Level"));
}

// A temporary file that a killed save left is removed by the next save of
// its file, with a row naming it; a link named like one is not the writer's
// and stays, as does what it names.
TEST_F(GameManagerTest, TemporariesLeftByAKilledSaveAreRemovedWithARow)
{
    WriteTwoPlayers();
    WriteFile(Data("Bob_state.xml.999999-3.tmp"), "<GameState>");
    WriteFile(g_root / "elsewhere.xml", "someone's");
    fs::create_symlink(g_root / "elsewhere.xml", Data("Anna_state.xml.999999-4.tmp"));
    auto manager = Start();
    ASSERT_TRUE(manager->SavePlayers());
    EXPECT_FALSE(fs::exists(Data("Bob_state.xml.999999-3.tmp")));
    EXPECT_TRUE(fs::is_symlink(Data("Anna_state.xml.999999-4.tmp")));
    EXPECT_EQ("someone's", ReadFile(g_root / "elsewhere.xml"));
    const std::string log = NewLog();
    EXPECT_NE(std::string::npos, log.find("Removed \"" + Data("Bob_state.xml.999999-3.tmp").string() + "\""));
    EXPECT_EQ(std::string::npos, log.find("Anna_state.xml.999999-4.tmp"));
}

TEST_F(GameManagerTest, AddDeleteAndSelect)
{
    WriteTwoPlayers();
    WriteFile(State("Cleo"), StateText("old"));  // left from a profile no longer listed
    auto manager = Start();
    SPlayer* bob = manager->GetCurrPlayer();
    ASSERT_NE(nullptr, bob);

    // A name already there is refused and changes nothing.
    EXPECT_FALSE(manager->AddPlayer("Anna"));
    EXPECT_EQ(2, manager->GetProfilesCount());
    // A new one goes last, not current, with the settings in force; an old
    // file at its path, someone's progress maybe, goes aside unchanged with
    // a Warning row, so the new one starts empty.
    g_app->SetFullScreen(false, true);
    manager->SetShowCustomCursor(false);
    const std::string cleos = ReadFile(State("Cleo"));
    ASSERT_TRUE(manager->AddPlayer("Cleo"));
    EXPECT_FALSE(fs::exists(State("Cleo")));
    ASSERT_EQ(1u, AsideFolders().size());
    EXPECT_EQ(cleos, ReadFile(AsideFolders()[0] / "Cleo_state.xml"));
    EXPECT_NE(std::string::npos, NewLog().find("Moved to \"" + AsideFolders()[0].string() + "\""));
    EXPECT_NE(std::string::npos, NewLog().find("Warning:"));
    // What cannot be put aside (a link is not the game's to move) keeps the
    // name from being taken, and stays.
    fs::create_symlink(g_root / "elsewhere.xml", State("Dora"));
    EXPECT_FALSE(manager->AddPlayer("Dora"));
    EXPECT_TRUE(fs::is_symlink(State("Dora")));
    fs::remove(State("Dora"));
    EXPECT_EQ((std::vector<std::string>{"Anna", "Bob", "Cleo"}), Names(*manager));
    SPlayer* cleo = manager->FindPlayer("Cleo");
    EXPECT_FALSE(cleo->gameState.HasState("old", "Level"));
    EXPECT_FALSE(cleo->preferences.Fullscreen);
    EXPECT_FALSE(cleo->preferences.CustomCursor);
    EXPECT_EQ(0.5f, cleo->preferences.MusicVolume);
    EXPECT_EQ(bob, manager->GetCurrPlayer());

    // Selecting an unknown name keeps the current player.
    EXPECT_FALSE(manager->SetCurrPlayer("Dora"));
    EXPECT_EQ(bob, manager->GetCurrPlayer());

    // Deleting another player keeps the current one; the state file goes.
    EXPECT_TRUE(manager->DeletePlayer("Anna"));
    EXPECT_FALSE(fs::exists(State("Anna")));
    EXPECT_EQ(bob, manager->GetCurrPlayer());
    EXPECT_FALSE(manager->DeletePlayer("Anna"));

    // Deleting the current one selects the first left, not quietly: Cleo
    // asks for a window while full screen is forced, and is told.
    g_app->ForceFullScreen(true);
    g_app->SetFullScreen(true, true);
    EXPECT_TRUE(manager->DeletePlayer("Bob"));
    EXPECT_FALSE(fs::exists(State("Bob")));
    EXPECT_EQ(cleo, manager->GetCurrPlayer());
    EXPECT_EQ(1u, g_app->messages.size());
    EXPECT_TRUE(cleo->preferences.Fullscreen);  // the mode actually in force
    EXPECT_EQ(Tessarin::CURSOR_WINDOWS, g_app->GetCursorMode());

    // The last one: none is current.
    EXPECT_TRUE(manager->DeletePlayer("Cleo"));
    EXPECT_EQ(nullptr, manager->GetCurrPlayer());
    EXPECT_EQ(0, manager->GetProfilesCount());

    // Deleting with none current selects none.
    ASSERT_TRUE(manager->AddPlayer("Eve"));
    ASSERT_TRUE(manager->AddPlayer("Finn"));
    EXPECT_TRUE(manager->DeletePlayer("Eve"));
    EXPECT_EQ(nullptr, manager->GetCurrPlayer());

    // Records stay alive for whoever holds one, until the manager goes.
    EXPECT_EQ("Bob", bob->name);
    EXPECT_EQ("Cleo", cleo->name);
}

TEST_F(GameManagerTest, NamesThatCannotBeFileNamesAreRefused)
{
    const std::string refused[] = {
        "", "a/b", "a\\b", "..", "a..b", "..\\x", std::string("a\0b", 3), "tab\there", "line\n", "\x7F",
        "C:x", "a*", "a?", "say \"hi\"", "<b>", "a|b", std::string(201, 'n'),
    };
    const std::string kept[] = {
        "Anna", "\xC9lise M\xFCller", "Jean-Luc O'Neil", "Mr. Smith", "R&D", "123", "a.b", "  spaced  ",
        std::string(200, 'n'),
    };
    auto manager = Start();
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(CGameManager::IsValidPlayerName(name));
        EXPECT_FALSE(manager->AddPlayer(name));
    }
    EXPECT_EQ(0, manager->GetProfilesCount());
    for (const std::string& name : kept) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(manager->AddPlayer(name));
    }
    ASSERT_TRUE(manager->SavePlayers());
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(State(name))) << name;

    // A list naming refused ones (written by hand, checksum made to match):
    // they are skipped with a Warning row, the others load.
    std::string profiles = "<Profiles CurrentPlayer=\"..\\..\\x\">\n";
    profiles += "    <Player Name=\"..\\..\\x\"/>\n";
    profiles += "    <Player/>\n";
    for (const std::string& name : kept)
        profiles += "    <Player Name=\"" + std::string(name == "R&D" ? "R&amp;D" : name) + "\"/>\n";
    profiles += "    <Player Name=\"a/b\"/>\n</Profiles>";
    // The checksum is over the element as the writer prints it again.
    XMLDocument parsed("");
    WriteFile(Data("users.xml"), ListText(profiles));
    ASSERT_TRUE(parsed.Load(Data("users.xml").string()));
    profiles = parsed.GetRoot()->Elements()[0]->GetString("");
    WriteFile(Data("users.xml"), ListText(profiles));
    manager = Start();
    EXPECT_EQ("", manager->last_players_load_result_);
    EXPECT_EQ(expected, Names(*manager));
    EXPECT_EQ(nullptr, manager->GetCurrPlayer());
    const std::string log = NewLog();
    EXPECT_NE(std::string::npos, log.find("without a name"));
    EXPECT_NE(std::string::npos, log.find("a/b"));
    EXPECT_FALSE(fs::exists(g_root / "x_state.xml"));
}

TEST_F(GameManagerTest, NamesEqualIgnoringCaseAreOnePlayer)
{
    WriteTwoPlayers();
    auto manager = Start();
    const std::string annas = ReadFile(State("Anna"));
    EXPECT_FALSE(manager->AddPlayer("anna"));
    EXPECT_FALSE(manager->AddPlayer("ANNA"));
    EXPECT_EQ(annas, ReadFile(State("Anna")));  // her file is hers still
    ASSERT_TRUE(manager->AddPlayer("\xC9lise"));
    EXPECT_FALSE(manager->AddPlayer("\xE9LISE"));
    EXPECT_EQ(manager->FindPlayer("Anna"), manager->FindPlayer("aNNA"));
    EXPECT_TRUE(manager->SetCurrPlayer("anna"));
    EXPECT_EQ("Anna", manager->GetCurrPlayer()->name);

    // A list holding both loads the first only, with a Warning row.
    WriteFile(Data("users.xml"), ListText("<Profiles CurrentPlayer=\"BOB\">\n"
                                          "    <Player Name=\"Bob\"/>\n"
                                          "    <Player Name=\"Anna\"/>\n"
                                          "    <Player Name=\"BOB\"/>\n"
                                          "</Profiles>"));
    manager = Start();
    EXPECT_EQ((std::vector<std::string>{"Bob", "Anna"}), Names(*manager));
    ASSERT_NE(nullptr, manager->GetCurrPlayer());
    EXPECT_EQ("Bob", manager->GetCurrPlayer()->name);
    EXPECT_NE(std::string::npos, NewLog().find("twice"));
}

TEST_F(GameManagerTest, SettingsReachTheAudioManagerAndTheApplication)
{
    auto manager = Start();
    AudioManager* audio = g_app->GetAudioManager();
    // Without a player only the services change.
    manager->SetMusicVolume(0.3f);
    manager->SetSoundVolume(0.6f);
    EXPECT_EQ(0.3f, audio->GetMusicVolume());
    EXPECT_EQ(0.6f, audio->GetSoundVolume());
    EXPECT_EQ(0.5f, manager->GetMusicVolume());

    ASSERT_TRUE(manager->AddPlayer("Anna"));
    ASSERT_TRUE(manager->SetCurrPlayer("Anna"));
    // The audio manager clamps; the player keeps what was asked.
    manager->SetMusicVolume(1.7f);
    manager->SetSoundVolume(-0.5f);
    EXPECT_EQ(1.0f, audio->GetMusicVolume());
    EXPECT_EQ(0.0f, audio->GetSoundVolume());
    EXPECT_EQ(1.7f, manager->GetMusicVolume());
    EXPECT_EQ(-0.5f, manager->GetSoundVolume());

    struct Cursor {
        bool show;
        Tessarin::ECursorDisplayMode mode;
    };
    for (const Cursor& c : {Cursor{false, Tessarin::CURSOR_WINDOWS}, Cursor{true, Tessarin::CURSOR_CUSTOM}}) {
        manager->SetShowCustomCursor(c.show);
        EXPECT_EQ(c.mode, g_app->GetCursorMode());
        EXPECT_EQ(c.show, manager->GetShowCustomCursor());
    }

    TARN_Impl* tarn = g_app->Tarn();
    manager->SetFullScreen(true);
    EXPECT_TRUE(g_app->IsFullScreen());
    EXPECT_EQ(0, tarn->Ini_GetInt("SYSTEM", "Windowed", -1));
    manager->SetFullScreen(false);
    EXPECT_FALSE(g_app->IsFullScreen());
    EXPECT_EQ(1, tarn->Ini_GetInt("SYSTEM", "Windowed", -1));
    EXPECT_TRUE(g_app->messages.empty());

    // Forced full screen: the wish is written and kept, the switch refused
    // and told.
    g_app->ForceFullScreen(true);
    g_app->SetFullScreen(true, true);
    tarn->Ini_SetInt("SYSTEM", "Windowed", 0);
    manager->SetFullScreen(false);
    EXPECT_TRUE(g_app->IsFullScreen());
    EXPECT_EQ(1, tarn->Ini_GetInt("SYSTEM", "Windowed", -1));
    EXPECT_EQ(1u, g_app->messages.size());
    EXPECT_FALSE(manager->GetFullScreen());

    // Applying a player quietly tells nothing and keeps the mode in force.
    SPlayer* anna = manager->GetCurrPlayer();
    ASSERT_TRUE(manager->ApplyPlayer("Anna", true));
    EXPECT_EQ(1u, g_app->messages.size());
    EXPECT_TRUE(anna->preferences.Fullscreen);
}

TEST_F(GameManagerTest, AFailedSaveReportsFalseAndLeavesTheFiles)
{
    WriteTwoPlayers();
    const std::string list = ReadFile(Data("users.xml"));
    const std::string bobs = ReadFile(State("Bob"));
    auto manager = Start();
    manager->GetCurrPlayer()->gameState.SetState("new", "1");
    ASSERT_TRUE(manager->DeletePlayer("Anna"));

    Tessarin::SaveFile::SetWriteFailureForTesting(true);
    EXPECT_FALSE(manager->SavePlayers());
    Tessarin::SaveFile::SetWriteFailureForTesting(false);
    EXPECT_EQ(list, ReadFile(Data("users.xml")));
    EXPECT_EQ(bobs, ReadFile(State("Bob")));
    EXPECT_NE(std::string::npos, NewLog().find("Error:"));
    // No temporary file is left behind.
    EXPECT_EQ((std::vector<std::string>{"Bob_state.xml", "users.xml"}), FileNames(g_root / "save" / "data"));
    EXPECT_TRUE(manager->SavePlayers());
}

// One state file that cannot be written while the list can: the save
// failed, though the list is new on disk; the next save that works ends it.
TEST_F(GameManagerTest, AStateFileThatFailsWhileTheListIsWrittenIsAFailedSave)
{
    WriteTwoPlayers();
    auto manager = Start();
    EXPECT_TRUE(manager->LastSaveSucceeded()) << "nothing was saved yet";
    ASSERT_TRUE(manager->DeletePlayer("Anna"));
    fs::remove(State("Bob"));
    fs::create_directories(State("Bob"));  // in the way of the file

    EXPECT_FALSE(manager->SavePlayers());
    EXPECT_FALSE(manager->LastSaveSucceeded());
    EXPECT_EQ(ListText("<Profiles CurrentPlayer=\"Bob\">\n    <Player Name=\"Bob\"/>\n</Profiles>"),
              ReadFile(Data("users.xml")));
    EXPECT_NE(std::string::npos, NewLog().find("Bob_state.xml"));
    EXPECT_NE(std::string::npos, NewLog().find("Error:"));

    fs::remove(State("Bob"));
    EXPECT_TRUE(manager->SavePlayers());
    EXPECT_TRUE(manager->LastSaveSucceeded());
    EXPECT_TRUE(fs::is_regular_file(State("Bob")));
}

TEST_F(GameManagerTest, StateFilesAreWrittenFirstSoAnInterruptedSaveKeepsTheOldList)
{
    WriteTwoPlayers();
    const std::string list = ReadFile(Data("users.xml"));
    {
        auto manager = Start();
        manager->GetCurrPlayer()->gameState.SetState("saved", "1");
        ASSERT_TRUE(manager->AddPlayer("Cleo"));
        ASSERT_TRUE(manager->SetCurrPlayer("Cleo"));
        struct Killed {};
        bool reached = false;
        CGameManager::SetBeforeListSaveForTesting([&] {
            reached = true;
            // Every state file is new by now; the list is not.
            EXPECT_TRUE(fs::exists(State("Cleo")));
            EXPECT_NE(std::string::npos, ReadFile(State("Bob")).find("saved"));
            EXPECT_EQ(list, ReadFile(Data("users.xml")));
            throw Killed();
        });
        EXPECT_THROW(manager->SavePlayers(), Killed);
        CGameManager::SetBeforeListSaveForTesting(nullptr);
        EXPECT_TRUE(reached);
    }
    // The old list still loads, each player with the state saved last.
    auto manager = Start();
    EXPECT_EQ("", manager->last_players_load_result_);
    EXPECT_EQ((std::vector<std::string>{"Anna", "Bob"}), Names(*manager));
    EXPECT_EQ("Bob", manager->GetCurrPlayer()->name);
    EXPECT_TRUE(manager->GetCurrPlayer()->gameState.HasState("saved"));
}

TEST_F(GameManagerTest, TheProgramsManagerIsMadeOnceAndPublishedToTheScripts)
{
    EXPECT_EQ(nullptr, CGameManager::GetInstanceIfExists());
    ScriptHost::GetInstance()->RunString("GM = nil");
    CGameManager* manager = CGameManager::GetInstance();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(manager, CGameManager::GetInstanceIfExists());
    EXPECT_EQ(manager, CGameManager::GetInstance());
    lua_State* L = ScriptHost::GetInstance()->GetState();
    lua_getglobal(L, "GM");
    EXPECT_FALSE(lua_isnil(L, -1));
    lua_pop(L, 1);
    // It lives on until the process ends, after the application.
}
