/*
 * Tests CGameState end to end: what each operation does to its tags, the exact text a save writes,
 * what a load takes from a file, which objects write their file when destroyed, and how a file
 * that fails to read is moved aside and reported in the game log. Dump turns a state into a
 * one-line summary through WriteToElement, so a test can compare a whole state with one string.
 * kExample is the expected saved text for one set of states, and a cut copy of it serves as a file
 * that does not parse. Log checks count rows before and after each call, because the game log
 * keeps the rows of earlier tests.
 */
#include "Tessarin/Saving/GameState.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/Tessarin/Saving/SavingTestSupport.h"

using Tessarin::CGameState;
using Tessarin::XMLDocument;
using savingtest::CrLf;
using savingtest::ReadFile;
using savingtest::TempFolder;
using savingtest::WriteFile;

namespace {

// The state in one line: tag{name=[v,v] ...} ..., in the order it is written.
std::string Dump(const CGameState& state) {
    auto root = std::make_shared<XMLDocument::XMLElement>("R");
    state.WriteToElement(root);
    std::string out;
    // WriteToElement puts Data under the given root and Tags under Data, as the expected texts
    // below show; at() throws instead of reading past an empty list.
    const auto& tags = root->Elements().at(0)->Elements().at(0);
    for (const auto& tag : tags->Elements()) {
        // Each tag opens as "name{", with a space before it unless it is the first.
        out += (out.empty() ? "" : " ") + tag->FindAttribute("Name")->value + "{";
        std::string last;
        for (const auto& s : tag->Elements()) {
            const std::string name = s->FindAttribute("Name")->value;
            const std::string value = s->FindAttribute("Value")->value;
            // Values of one record are written as adjacent State elements with the same Name, so a
            // repeat of the previous name adds a value inside the open brackets. For example,
            // "a=[1]" followed by another a of 1 inserts ",1" before the last character, "]",
            // giving "a=[1,1]".
            if (name == last) {
                out.insert(out.size() - 1, "," + value);
            } else {
                // A new name starts its own "name=[value]", with a space before it unless it is
                // the tag's first.
                out += (last.empty() ? "" : " ") + name + "=[" + value + "]";
                last = name;
            }
        }
        // A tag with no states still gives "name{}", so empty tags show in the dump.
        out += "}";
    }
    return out;
}

// Line ends are LF here; the saved file has CRLF, so the test compares the file with
// CrLf(kExample).
const char kExample[] =
    "<GameState>\n"
    "    <Data>\n"
    "        <Tags>\n"
    "            <Tag Name=\"Default\">\n"
    "                <State Name=\"level\" Value=\"2\"/>\n"
    "                <State Name=\"seen\" Value=\"a\"/>\n"
    "                <State Name=\"seen\" Value=\"b\"/>\n"
    "            </Tag>\n"
    "            <Tag Name=\"bonus\">\n"
    "                <State Name=\"open\" Value=\"1\"/>\n"
    "            </Tag>\n"
    "        </Tags>\n"
    "    </Data>\n"
    "</GameState>";

}  // namespace

// Every step runs on the same state s, so each expected dump depends on all the steps before it.
// Note the asymmetries the table pins down: SetState on a two-value name replaces only the first
// value, removing a record's last value removes the name, RemoveStateValue under a missing tag
// adds no tag, but RemoveState and Clear under a missing tag add it empty, and Clear("") drops
// every tag.
TEST(GameState, OperationTable) {
    TempFolder folder;
    CGameState s(folder / "unused.xml", false);
    // what names the step in the failure message, and after is the dump expected once run has
    // finished.
    struct Step {
        const char* what;
        std::function<void()> run;
        const char* after;
    } steps[] = {
        {"add", [&] { s.AddState("a", "1"); }, "Default{a=[1]}"},
        {"add again", [&] { s.AddState("a", "1"); }, "Default{a=[1,1]}"},
        {"set creates", [&] { s.SetState("b", "x"); }, "Default{a=[1,1] b=[x]}"},
        {"set replaces", [&] { s.SetState("b", "y"); }, "Default{a=[1,1] b=[y]}"},
        {"set on two values", [&] { s.SetState("a", "z"); }, "Default{a=[z,1] b=[y]}"},
        {"remove a value", [&] { s.RemoveStateValue("a", "1"); }, "Default{a=[z] b=[y]}"},
        {"remove the last value", [&] { s.RemoveStateValue("a", "z"); }, "Default{b=[y]}"},
        {"remove a missing value", [&] { s.RemoveStateValue("gone", "z", "T"); }, "Default{b=[y]}"},
        {"remove under a new tag", [&] { s.RemoveState("b", "T"); }, "Default{b=[y]} T{}"},
        {"other tag", [&] { s.AddState("b", "1", "T"); }, "Default{b=[y]} T{b=[1]}"},
        {"remove", [&] { s.RemoveState("b"); }, "Default{} T{b=[1]}"},
        {"clear a tag", [&] { s.Clear("T"); }, "Default{} T{}"},
        {"clear a new tag", [&] { s.Clear("U"); }, "Default{} T{} U{}"},
        {"clear all", [&] { s.Clear(""); }, ""},
    };
    for (const auto& step : steps) {
        step.run();
        EXPECT_EQ(step.after, Dump(s)) << step.what;
    }

    // After Clear("") no tag is left, so this AddState creates T again.
    s.AddState("k", "v", "T");
    EXPECT_TRUE(s.HasState("k", "T"));
    EXPECT_TRUE(s.GetState("k", "T").HasValue("v"));
    // These two calls ask about tags that do not exist, and the dump below proves that asking did
    // not create them.
    EXPECT_FALSE(s.HasState("k"));
    EXPECT_FALSE(s.HasState("k", "Nowhere"));
    EXPECT_EQ("T{k=[v]}", Dump(s)) << "HasState created a tag";

    // Asking for what is not there is refused, not undefined.
    EXPECT_THROW(s.GetState("k"), std::out_of_range);
    // The record under T holds one value, so index 1 is past its end.
    EXPECT_THROW(s.GetState("k", "T").Get(1), std::out_of_range);
}

// States added out of order are saved sorted: level before seen within Default, and Default before
// bonus because "D" sorts before "b" by byte. The two seen values keep the order in which they
// were added.
TEST(GameState, SavedTextIsTheFileFormat) {
    TempFolder folder;
    CGameState s(folder / "state.xml", false);
    s.AddState("seen", "a");
    s.AddState("open", "1", "bonus");
    s.AddState("level", "2");
    s.AddState("seen", "b");
    // Save with no argument writes the path given to the constructor.
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(CrLf(kExample), ReadFile(folder / "state.xml"));

    // Tags and states in byte order; an empty tag closes itself; no tag at
    // all gives a self-closing Tags.
    CGameState order(folder / "none.xml", false);
    // The tags come out as A, B, a, b and then the byte 0xE9: capitals before lower case, by byte
    // value. Within a, x precedes y although y was added first.
    order.AddState("x", "1", "b");
    order.AddState("x", "1", "A");
    order.AddState("y", "1", "a");
    order.AddState("x", "1", "a");
    // RemoveState of a name that is not there still creates tag B, and an empty tag is written as
    // a self-closing element.
    order.RemoveState("nothing", "B");
    order.RemoveState("nothing", "\xe9");  // bytes above 127 after every ASCII name
    // GetString("") renders with four-space indents and LF line ends, unlike the CRLF of a saved
    // file.
    auto root = std::make_shared<XMLDocument::XMLElement>("GameState");
    order.WriteToElement(root);
    EXPECT_EQ(
        "<GameState>\n    <Data>\n        <Tags>\n"
        "            <Tag Name=\"A\">\n                <State Name=\"x\" Value=\"1\"/>\n            </Tag>\n"
        "            <Tag Name=\"B\"/>\n"
        "            <Tag Name=\"a\">\n                <State Name=\"x\" Value=\"1\"/>\n"
        "                <State Name=\"y\" Value=\"1\"/>\n            </Tag>\n"
        "            <Tag Name=\"b\">\n                <State Name=\"x\" Value=\"1\"/>\n            </Tag>\n"
        "            <Tag Name=\"\xe9\"/>\n"
        "        </Tags>\n    </Data>\n</GameState>",
        root->GetString(""));

    // none.xml is never written, so this state starts with no tags and still writes Data with a
    // self-closing Tags.
    CGameState empty(folder / "none.xml", false);
    auto emptyRoot = std::make_shared<XMLDocument::XMLElement>("GameState");
    empty.WriteToElement(emptyRoot);
    EXPECT_EQ("<GameState>\n    <Data>\n        <Tags/>\n    </Data>\n</GameState>",
              emptyRoot->GetString(""));
}

// Only the first Data under the root is read, whatever the root is called, and every Tags inside
// it is read. The expected dump shows which children count: any element with a Name counts as a
// tag, whatever its element name. Within a tag, any element with both Name and Value counts as a
// state, so X adds the second seen value. Tags without a Name, states lacking either attribute,
// extra attributes, text, Preferences, CRLF line ends, the Other element and the second Data are
// all skipped.
TEST(GameState, LoadReadsTheFirstDataOnly) {
    TempFolder folder;
    const std::string path = folder / "in.xml";
    WriteFile(path,
              "<Anything>\r\n"
              "  <Other><Tags><Tag Name=\"no\"><State Name=\"x\" Value=\"1\"/></Tag></Tags></Other>\r\n"
              "  <Data>\r\n"
              "    <Tags>\r\n"
              "      <Tag Name=\"Default\"><State Name=\"seen\" Value=\"a\"/><X Name=\"seen\" Value=\"b\"/>"
              "<State Name=\"broken\"/><State Value=\"nameless\"/></Tag>\r\n"
              "      <AnyName Name=\"bonus\"><State Name=\"open\" Value=\"1\" Extra=\"e\">text</State></AnyName>\r\n"
              "      <Tag><State Name=\"untagged\" Value=\"1\"/></Tag>\r\n"
              "    </Tags>\r\n"
              "    <Tags><Tag Name=\"more\"><State Name=\"m\" Value=\"1\"/></Tag></Tags>\r\n"
              "    <Preferences><MusicVolume>0.5</MusicVolume></Preferences>\r\n"
              "  </Data>\r\n"
              "  <Data><Tags><Tag Name=\"second\"><State Name=\"s\" Value=\"1\"/></Tag></Tags></Data>\r\n"
              "</Anything>");
    CGameState s(path, false);
    EXPECT_EQ("Default{seen=[a,b]} bonus{open=[1]} more{m=[1]}", Dump(s));
}

// A file that does not parse or is not there makes Load return false and leaves the state as it
// was. A file that parses but has no Data makes Load return true and empties the state.
TEST(GameState, LoadReplacesOnlyOnSuccess) {
    TempFolder folder;
    CGameState s(folder / "a.xml", false);
    s.AddState("keep", "1");

    WriteFile(folder / "broken.xml", "<GameState><Data>");
    EXPECT_FALSE(s.Load(folder / "broken.xml"));
    EXPECT_FALSE(s.Load(folder / "missing.xml"));
    EXPECT_EQ("Default{keep=[1]}", Dump(s));

    WriteFile(folder / "nodata.xml", "<GameState/>");
    EXPECT_TRUE(s.Load(folder / "nodata.xml"));
    EXPECT_EQ("", Dump(s));

    // Records of several values keep their order; empty tags are not stored.
    s.AddState("r", "2");
    // The values 2, 1, 2 come back in that order, duplicates included, and the quotes, angle
    // brackets, ampersands and the byte 0xE9 in names and values survive the save and the reload.
    s.AddState("r", "1");
    s.AddState("r", "2");
    s.AddState("odd <&> \"name\"", "\xe9 & 'v'", "tag \"q\"");
    // The tag made by Clear("empty") does not appear in the reloaded dump.
    s.Clear("empty");
    ASSERT_TRUE(s.Save(folder / "b.xml"));
    // Save with a path writes to that path, but GetPath still returns the constructor's path.
    EXPECT_EQ(folder / "a.xml", s.GetPath()) << "Save with a path moved the state";
    CGameState back(folder / "b.xml", false);
    EXPECT_EQ("Default{r=[2,1,2]} tag \"q\"{odd <&> \"name\"=[\xe9 & 'v']}", Dump(back));
}

// A state made with the one-argument constructor writes its file when destroyed, creating the
// missing sub folder. A copy of it, and a state assigned from it, write nothing when they are
// destroyed.
TEST(GameState, OnlyTheFilesOwnObjectSavesOnDestruction) {
    TempFolder folder;
    const std::string path = folder / "sub/own.xml";
    {
        CGameState own(path);
        own.AddState("level", "3");
        {
            CGameState copy(own);
            copy.AddState("level", "copied");
            CGameState assigned(folder / "other.xml", false);
            assigned = own;
        }
        // This is checked while own is still alive, so any file found here was written by copy or
        // by assigned.
        EXPECT_FALSE(std::filesystem::exists(path)) << "a copy saved itself";
        EXPECT_FALSE(std::filesystem::exists(folder / "other.xml"));
    }
    // The file holds level 3 and not "copied", so the change made through the copy never reached
    // own.
    CGameState back(path, false);
    EXPECT_EQ("Default{level=[3]}", Dump(back));

    // Nothing is ever written to an empty path.
    {
        // Save returns false for an empty path, both with and without an argument. Neither the
        // save nor the destruction creates a file named .tmp in the current folder.
        CGameState nowhere("");
        nowhere.AddState("x", "1");
        EXPECT_FALSE(nowhere.Save());
        EXPECT_FALSE(nowhere.Save(""));
    }
    EXPECT_FALSE(std::filesystem::exists(".tmp"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / ".tmp"));
}

// SetState on a record that holds two values writes an assertion row to the game log, naming
// GameState.cpp and SetState. It still replaces the first value and keeps the second, so a becomes
// 3, 2.
TEST(GameState, SetStateOnSeveralValuesLogsItsRow) {
    TempFolder folder;
    CGameState s(folder / "unused.xml", false);
    s.AddState("a", "1");
    s.AddState("a", "2");
    const std::string row = "Assertion failed: (rec.GetSize() == 1)<br>";
    const size_t before = savingtest::Count(savingtest::GameLogText(), row);
    s.SetState("a", "3");
    const std::string log = savingtest::GameLogText();
    EXPECT_EQ(before + 1, savingtest::Count(log, row));
    const size_t at = log.rfind(row);
    ASSERT_NE(std::string::npos, at);
    // The location is whatever follows the row text on the same log line, up to the newline.
    const std::string location = log.substr(at + row.size(), log.find('\n', at) - at - row.size());
    EXPECT_NE(std::string::npos, location.find("GameState.cpp(")) << location;
    EXPECT_NE(std::string::npos, location.find("SetState")) << location;
    EXPECT_EQ("3", s.GetState("a").Get(0));
    EXPECT_EQ("2", s.GetState("a").Get(1));

    // Setting b, first when it is absent and then when it holds one value, must add no assertion
    // row.
    s.SetState("b", "1");
    s.SetState("b", "2");
    EXPECT_EQ(before + 1, savingtest::Count(savingtest::GameLogText(), row)) << "a single value is no fault";
}

// A state that saves itself but whose file is there and does not read starts
// empty; the file it could not read must survive its save, and the game log
// must say which file it was and why.
TEST(GameState, AFileThatDoesNotReadIsNeverWrittenOver) {
    TempFolder folder;
    // Nested(300) builds a document that the load refuses with a reason containing "nest deeper".
    const std::string deep = savingtest::Nested(300);
    struct Case {
        const char* name;
        std::string content;
        const char* reason;
    } cases[] = {
        {"truncated.xml", std::string(kExample).substr(0, 150), "not well-formed XML"},
        {"garbage.xml", "\x89PNG\r\n\x1a\n\0\0\0", "holds no element"},
        {"deep.xml", deep, "nest deeper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        WriteFile(path, c.content);
        // The count of rows is taken before each case, so the check below needs exactly one new
        // row.
        const size_t rows = savingtest::Count(savingtest::GameLogText(), "Unable to load");
        {
            // Constructing the state loads the file, which fails and leaves it empty. Its
            // destruction at the closing brace saves it.
            CGameState state(path);
            EXPECT_EQ("", Dump(state));
            state.AddState("level", "1");
        }
        // The unreadable bytes are moved unchanged to path plus ".damaged", and the new state is
        // saved under the original name.
        EXPECT_EQ(c.content, ReadFile(path + ".damaged"));
        EXPECT_NE(std::string::npos, ReadFile(path).find("<State Name=\"level\" Value=\"1\"/>"))
            << "the new progress is saved in the file's place";
        const std::string log = savingtest::GameLogText();
        ASSERT_EQ(rows + 1, savingtest::Count(log, "Unable to load"));
        const std::string row = log.substr(log.rfind("Unable to load"));
        // The row starts with "Unable to load", then the quoted path, then a colon, followed by
        // the reason and the quoted ".damaged" path.
        EXPECT_EQ(0u, row.find("Unable to load \"" + path + "\": ")) << row;
        EXPECT_NE(std::string::npos, row.find(c.reason)) << row;
        EXPECT_NE(std::string::npos, row.find("\"" + path + ".damaged\"")) << row;
    }

    // A second damaged file of the same name leaves the first one alone.
    const std::string path = folder / "truncated.xml";
    // truncated.xml.damaged already exists from the first case, so this file has to go to
    // ".damaged-2".
    WriteFile(path, "<GameState>");
    { CGameState again(path); }
    EXPECT_EQ(cases[0].content, ReadFile(path + ".damaged"));
    EXPECT_EQ("<GameState>", ReadFile(path + ".damaged-2"));

    // Where the file cannot be moved (every name for it is taken), it stays
    // as it is and nothing is written over it.
    const std::string crowded = folder / "crowded.xml";
    // .damaged and .damaged-2 through .damaged-100 are all taken, so the test expects that no name
    // is left to move the file to.
    WriteFile(crowded, "<GameState><Data>");
    WriteFile(crowded + ".damaged", "");
    for (int n = 2; n <= 100; ++n)
        WriteFile(crowded + ".damaged-" + std::to_string(n), "");
    {
        CGameState kept(crowded);
        kept.AddState("level", "1");
        // With the file unreadable and not moved, Save returns false, and the destructor leaves
        // the file as it was.
        EXPECT_FALSE(kept.Save());
        const std::string log = savingtest::GameLogText();
        EXPECT_NE(std::string::npos, log.find("\": it is not well-formed XML")) << "the load failure's row";
        EXPECT_NE(std::string::npos, log.find("kept as it is and not written over"));
    }
    EXPECT_EQ("<GameState><Data>", ReadFile(crowded));

    // A named pipe in the file's place is never opened (that would wait for
    // a writer for ever): it is named in the row, kept, and not written over.
    const std::string pipe = folder / "a & b.xml";
    // The path contains "&", so the expected row holds it as GameLog::Escape gives it, unlike the
    // plain path in the earlier rows.
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    {
        CGameState piped(pipe);
        EXPECT_FALSE(piped.Save());
        const std::string log = savingtest::GameLogText();
        const std::string row = log.substr(log.rfind("Unable to load"));
        EXPECT_EQ(0u, row.find("Unable to load \"" + GameLog::Escape(pipe) + "\": it is a named pipe, not a file"))
            << row;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));

    // A file that is not there yet is no failure: no row, nothing moved.
    const size_t rows = savingtest::Count(savingtest::GameLogText(), "Unable to load");
    { CGameState fresh(folder / "new.xml"); }
    EXPECT_EQ(rows, savingtest::Count(savingtest::GameLogText(), "Unable to load"));
    EXPECT_FALSE(std::filesystem::exists(folder / "new.xml.damaged"));
    EXPECT_TRUE(std::filesystem::exists(folder / "new.xml"));
}
