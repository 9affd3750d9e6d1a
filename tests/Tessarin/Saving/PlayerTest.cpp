/*
 * Tests SPlayer and SPlayerPreferences: the Preferences written into a state document's Data
 * element, what LoadFromFile takes from a file, a player's round trip through the composed file,
 * SaveToFile's refusal to touch a file that does not read, and the one log row written by every
 * failed load. The composed file is built as the game builds it, writing gameState and then
 * preferences into one root and saving that document, and an SPlayer built on a path loads its
 * game state from there. The tests show that no player object, copy, or state copy writes that
 * file.
 */
#include "Tessarin/Saving/Player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>

#include "tests/Tessarin/Saving/SavingTestSupport.h"

using Tessarin::SPlayer;
using Tessarin::SPlayerPreferences;
using Tessarin::XMLDocument;
using savingtest::ReadFile;
using savingtest::TempFolder;
using savingtest::WriteFile;

namespace {

// The element gets text, the empty string when none is given, as in the Data and Preferences
// elements below.
XMLDocument::XMLElementPtr Make(const std::string& name, const std::string& text = std::string()) {
    auto e = std::make_shared<XMLDocument::XMLElement>(name);
    e->SetText(text);
    return e;
}

}  // namespace

TEST(PlayerPreferences, NewRecordWritesTheDefaults) {
    TempFolder folder;
    // Ann_state.xml does not exist, so the record holds no states and the default preferences: 0.5
    // for both volumes, and 1 for Fullscreen and CustomCursor.
    SPlayer player("Ann", folder / "Ann_state.xml");
    // The game's composed file: game state first, then the preferences.
    auto root = Make("GameState");
    // The order of the two calls puts Preferences after Tags within Data.
    player.gameState.WriteToElement(root);
    player.preferences.WriteToElement(root);
    EXPECT_EQ(
        "<GameState>\n"
        "    <Data>\n"
        "        <Tags/>\n"
        "        <Preferences>\n"
        "            <MusicVolume>0.5</MusicVolume>\n"
        "            <SoundVolume>0.5</SoundVolume>\n"
        "            <Fullscreen>1</Fullscreen>\n"
        "            <CustomCursor>1</CustomCursor>\n"
        "        </Preferences>\n"
        "    </Data>\n"
        "</GameState>",
        root->GetString(""));
}

TEST(PlayerPreferences, WritesIntoWhatTheElementHolds) {
    SPlayerPreferences p;
    // The value is written as "0.3" below, not with every digit of the float.
    p.MusicVolume = 0.30000001f;
    p.SoundVolume = 1.0f;
    p.Fullscreen = false;

    // An existing Preferences is updated in place: only the value elements it
    // has, other children left alone, nothing added.
    auto root = Make("R");
    // The existing Preferences is updated in place: MusicVolume is replaced, Other is kept, and
    // the missing SoundVolume, Fullscreen and CustomCursor are not added.
    auto data = Make("Data");
    auto prefs = Make("Preferences");
    prefs->AddElement(Make("MusicVolume", "old"));
    prefs->AddElement(Make("Other", "keep"));
    data->AddElement(prefs);
    root->AddElement(data);
    p.WriteToElement(root);
    EXPECT_EQ(
        "<R>\n    <Data>\n        <Preferences>\n            <MusicVolume>0.3</MusicVolume>\n"
        "            <Other>keep</Other>\n        </Preferences>\n    </Data>\n</R>",
        root->GetString(""));

    // Two Data children without Preferences share one new element.
    auto two = Make("R");
    // Both Data children get the same new Preferences object, which the pointer comparison below
    // checks; Skip stays empty. Children 1 and 2 are SoundVolume and Fullscreen, written as "1"
    // and "0".
    two->AddElement(Make("Data"));
    two->AddElement(Make("Skip"));
    two->AddElement(Make("Data"));
    p.WriteToElement(two);
    const auto& a = two->Elements()[0]->Elements();
    const auto& b = two->Elements()[2]->Elements();
    ASSERT_EQ(1u, a.size());
    ASSERT_EQ(1u, b.size());
    EXPECT_EQ(a[0], b[0]);
    EXPECT_TRUE(two->Elements()[1]->Elements().empty());
    EXPECT_EQ("1", a[0]->Elements()[1]->GetText());
    EXPECT_EQ("0", a[0]->Elements()[2]->GetText());

    // No Data child: nothing is written.
    auto none = Make("R");
    p.WriteToElement(none);
    EXPECT_EQ("<R/>", none->GetString(""));
}

// Every Data under the root is read in order, so a later value overrides an earlier one, and
// within a Preferences a repeated element's last value wins: 0.75, then 0.8. Only the first
// Preferences of each Data is read, and Other is skipped. A value that appears in no read
// Preferences, here SoundVolume, keeps its earlier value.
TEST(PlayerPreferences, LoadTakesWhatTheFileGives) {
    TempFolder folder;
    const std::string path = folder / "p.xml";
    WriteFile(path,
              "<AnyRoot>"
              "<Data><Preferences><MusicVolume>0.25</MusicVolume><Fullscreen>false</Fullscreen>"
              "<Unknown>9</Unknown></Preferences>"
              "<Preferences><SoundVolume>0.9</SoundVolume></Preferences></Data>"
              "<Other><Preferences><SoundVolume>0.1</SoundVolume></Preferences></Other>"
              "<Data><Preferences><MusicVolume>0.75</MusicVolume><MusicVolume>0.8</MusicVolume>"
              "<CustomCursor>0</CustomCursor></Preferences></Data>"
              "</AnyRoot>");
    SPlayerPreferences p;
    p.SoundVolume = 0.6f;
    p.LoadFromFile(path);
    EXPECT_FLOAT_EQ(0.8f, p.MusicVolume);  // the later Data and value win
    EXPECT_FLOAT_EQ(0.6f, p.SoundVolume);  // only the first Preferences of a Data is read
    // false comes from the first Data; the second Data has no Fullscreen, so it does not change
    // it.
    EXPECT_FALSE(p.Fullscreen);
    EXPECT_FALSE(p.CustomCursor);

    struct Case {
        const char* text;
        bool value;
    } bools[] = {{"true", true}, {"false", false}, {"1", true}, {"0", false}};
    for (const auto& c : bools) {
        WriteFile(path, std::string("<G><Data><Preferences><CustomCursor>") + c.text +
                            "</CustomCursor></Preferences></Data></G>");
        SPlayerPreferences q;
        q.CustomCursor = !c.value;
        q.Fullscreen = false;
        q.LoadFromFile(path);
        EXPECT_EQ(c.value, q.CustomCursor) << c.text;
        EXPECT_FALSE(q.Fullscreen) << "a value the file lacks changed";
    }

    SPlayerPreferences untouched;
    untouched.MusicVolume = 0.1f;
    // Neither a file that does not parse nor a missing file changes any value.
    WriteFile(path, "<G><Data><Preferences>");
    untouched.LoadFromFile(path);
    untouched.LoadFromFile(folder / "missing.xml");
    EXPECT_FLOAT_EQ(0.1f, untouched.MusicVolume);
}

TEST(Player, StateAndPreferencesComeBackFromTheComposedFile) {
    TempFolder folder;
    const std::string path = folder / "data/Bo_state.xml";
    {
        SPlayer bo("Bo", path);
        bo.gameState.AddState("level", "4");
        bo.preferences.MusicVolume = 0.8f;
        bo.preferences.CustomCursor = false;
        XMLDocument doc("GameState");
        bo.gameState.WriteToElement(doc.GetRoot());
        bo.preferences.WriteToElement(doc.GetRoot());
        ASSERT_TRUE(doc.Save(bo.gameState.GetPath()));
    }
    const std::string saved = ReadFile(path);

    // The constructor loads the game state from the path; preferences are read only by the
    // separate LoadFromFile call.
    SPlayer back("Bo", path);
    back.preferences.LoadFromFile(path);
    EXPECT_EQ("Bo", back.name);
    ASSERT_TRUE(back.gameState.HasState("level"));
    EXPECT_EQ("4", back.gameState.GetState("level").Get(0));
    EXPECT_FLOAT_EQ(0.8f, back.preferences.MusicVolume);
    EXPECT_FALSE(back.preferences.CustomCursor);

    // Neither the record, a copy of it, nor a copy of its state writes the
    // file on destruction: it holds the game's checksum, which they lack.
    back.gameState.AddState("level", "changed");
    {
        SPlayer copy = back;
        Tessarin::CGameState stateCopy = back.gameState;
        (void)stateCopy;
    }
    { SPlayer gone("Bo", path); gone.gameState.Clear(""); }
    EXPECT_EQ(saved, ReadFile(path));
}

// On a file that parses, SaveToFile adds Preferences after Tags and writes with CRLF line ends. On
// a file that does not parse, or one that is missing, it writes nothing and creates nothing.
TEST(PlayerPreferences, SaveToFileUpdatesOnlyAFileThatReads) {
    TempFolder folder;
    const std::string path = folder / "p.xml";
    WriteFile(path, "<GameState><Data><Tags/></Data></GameState>");
    SPlayerPreferences p;
    p.Fullscreen = false;
    p.SaveToFile(path);
    EXPECT_EQ(savingtest::CrLf("<GameState>\n    <Data>\n        <Tags/>\n        <Preferences>\n"
                               "            <MusicVolume>0.5</MusicVolume>\n"
                               "            <SoundVolume>0.5</SoundVolume>\n"
                               "            <Fullscreen>0</Fullscreen>\n"
                               "            <CustomCursor>1</CustomCursor>\n"
                               "        </Preferences>\n    </Data>\n</GameState>"),
              ReadFile(path));

    WriteFile(path, "<GameState><Data>");
    p.SaveToFile(path);
    p.SaveToFile(folder / "missing.xml");
    EXPECT_EQ("<GameState><Data>", ReadFile(path));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.xml"));
}

// Every load of a player's file that fails writes one row naming the file and
// why; a file that is not there yet (a new player) writes none.
TEST(PlayerFiles, EveryFailedLoadWritesOneRowNamingTheFileAndWhy) {
    TempFolder folder;
    const std::string deep = savingtest::Nested(300);
    struct File {
        const char* name;
        const char* content;  // null: a folder of that name
        const char* reason;
    } files[] = {
        {"cut.xml", "<GameState><Data><Tags>", "not well-formed XML"},
        {"binary.xml", "\x01\x02\x03 not xml", "holds no element"},
        {"mismatch.xml", "<GameState><Data></GameState></Data>", "line 1, column"},
        {"empty.xml", "", "holds no element"},
        {"deep.xml", deep.c_str(), "nest deeper"},
        {"folder.xml", nullptr, "folder"},
    };
    // The four ways a player's file is read: constructing an SPlayer, CGameState::Load,
    // LoadFromFile, and SaveToFile, which also reads first. Each is run on each bad file.
    const std::function<void(const std::string&)> loads[] = {
        [](const std::string& p) { SPlayer player("Ann", p); },
        [](const std::string& p) { Tessarin::CGameState s("", false); s.Load(p); },
        [](const std::string& p) { SPlayerPreferences().LoadFromFile(p); },
        [](const std::string& p) { SPlayerPreferences().SaveToFile(p); },
    };
    for (const File& f : files) {
        const std::string path = folder / f.name;
        // A null content means a folder is made at the path instead of a file.
        if (f.content)
            WriteFile(path, f.content);
        else
            std::filesystem::create_directories(path);
        for (size_t l = 0; l < std::size(loads); ++l) {
            SCOPED_TRACE(std::string(f.name) + ", load " + std::to_string(l));
            // Two loads of one file fail with the same row, which the log
            // would fold into a count row: a row between them keeps each.
            GameLog::GetInstance()->Info("next load");
            const size_t before = savingtest::Count(savingtest::GameLogText(), "Unable to load");
            loads[l](path);
            const std::string log = savingtest::GameLogText();
            ASSERT_EQ(before + 1, savingtest::Count(log, "Unable to load"));
            const std::string row = log.substr(log.rfind("Unable to load"));
            EXPECT_EQ(0u, row.find("Unable to load \"" + path + "\": ")) << row;
            // The reason has to appear before the row's first tab.
            EXPECT_NE(std::string::npos, row.substr(0, row.find('\t')).find(f.reason)) << row;
        }
        // After all four loads, the file's bytes are unchanged, with no move aside and no save
        // over it.
        if (f.content) {
            EXPECT_EQ(f.content, ReadFile(path)) << "nothing was written over the file";
        }
    }

    const size_t before = savingtest::Count(savingtest::GameLogText(), "Unable to load");
    // Only the first three loads run on a missing file, and none of them may add a row.
    for (size_t l = 0; l < 3; ++l)
        loads[l](folder / "new player.xml");
    EXPECT_EQ(before, savingtest::Count(savingtest::GameLogText(), "Unable to load"));
}
