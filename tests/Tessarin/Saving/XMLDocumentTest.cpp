#include "Tessarin/Saving/XMLDocument.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "Tessarin/Saving/SaveFile.h"
#include "platform/common/paths.h"
#include "tests/Tessarin/Saving/SavingTestSupport.h"

using Tessarin::XMLDocument;
using Element = XMLDocument::XMLElement;
using ElementPtr = XMLDocument::XMLElementPtr;
using savingtest::Nested;
using savingtest::ReadFile;
using savingtest::TempFolder;
using savingtest::WriteFile;

namespace {

// Every row the saving code writes to the game log lands in a temporary file.
class GameLogEnvironment : public testing::Environment {
public:
    void SetUp() override {
        GameLog::GetInstance()->SetPath(folder_ / "Log.html");
        GameLog::GetInstance()->WriteHeader();
    }

private:
    TempFolder folder_;
};
testing::Environment* const g_logEnvironment = testing::AddGlobalTestEnvironment(new GameLogEnvironment);

ElementPtr Make(const std::string& name, const std::string& text = std::string()) {
    auto e = std::make_shared<Element>(name);
    e->SetText(text);
    return e;
}

// The tree of the per-player file's worked example.
ElementPtr ExampleTree() {
    auto root = Make("GameState");
    auto data = Make("Data");
    auto tags = Make("Tags");
    auto tag = Make("Tag");
    tag->AddAttribute("Name", "Default");
    auto state = Make("State");
    state->AddAttribute("Name", "level");
    state->AddAttribute("Value", "2");
    tag->AddElement(state);
    tags->AddElement(tag);
    auto prefs = Make("Preferences");
    prefs->AddElement(Make("MusicVolume", "0.5"));
    prefs->AddElement(Make("Fullscreen", "1"));
    data->AddElement(tags);
    data->AddElement(prefs);
    root->AddElement(data);
    return root;
}

// Deep structural equality, attribute order and repeats included.
void ExpectSameTree(const Element& a, const Element& b) {
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetText(), b.GetText()) << "in " << a.GetName();
    ASSERT_EQ(a.Attributes().size(), b.Attributes().size()) << "in " << a.GetName();
    for (size_t i = 0; i < a.Attributes().size(); ++i) {
        EXPECT_EQ(a.Attributes()[i]->name, b.Attributes()[i]->name);
        EXPECT_EQ(a.Attributes()[i]->value, b.Attributes()[i]->value);
    }
    ASSERT_EQ(a.Elements().size(), b.Elements().size()) << "in " << a.GetName();
    for (size_t i = 0; i < a.Elements().size(); ++i)
        ExpectSameTree(*a.Elements()[i], *b.Elements()[i]);
}

}  // namespace

// --- the text writer ----------------------------------------------------------

TEST(XMLWriter, WorkedExampleByteForByte) {
    const std::string expected =
        "<GameState>\n"
        "    <Data>\n"
        "        <Tags>\n"
        "            <Tag Name=\"Default\">\n"
        "                <State Name=\"level\" Value=\"2\"/>\n"
        "            </Tag>\n"
        "        </Tags>\n"
        "        <Preferences>\n"
        "            <MusicVolume>0.5</MusicVolume>\n"
        "            <Fullscreen>1</Fullscreen>\n"
        "        </Preferences>\n"
        "    </Data>\n"
        "</GameState>";
    EXPECT_EQ(expected, ExampleTree()->GetString(""));
}

TEST(XMLWriter, ElementShapes) {
    auto withAttributes = Make("S");
    withAttributes->AddAttribute("a", "1");
    withAttributes->AddAttribute("a", "2");  // names may repeat
    auto textAndChild = Make("A", "x");
    textAndChild->AddElement(Make("B"));
    auto shared = Make("P", "v");
    auto twoParents = Make("R");
    auto d1 = Make("D");
    auto d2 = Make("D");
    d1->AddElement(shared);
    d2->AddElement(shared);
    twoParents->AddElement(d1);
    twoParents->AddElement(d2);

    struct Case {
        ElementPtr element;
        std::string indent;
        std::string expected;
    } cases[] = {
        {Make("E"), "", "<E/>"},
        {Make("E"), "  ", "  <E/>"},
        {withAttributes, "", "<S a=\"1\" a=\"2\"/>"},
        {Make("T", "0.5"), "    ", "    <T>0.5</T>"},
        {textAndChild, "", "<A>x    <B/>\n</A>"},
        {twoParents, "", "<R>\n    <D>\n        <P>v</P>\n    </D>\n    <D>\n        <P>v</P>\n    </D>\n</R>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.element->GetString(c.indent));
}

TEST(XMLWriter, EscapesWhatWouldNotReadBack) {
    EXPECT_EQ("v=\"a&amp;b&lt;c>d&quot;e'f\xe9\"",
              XMLDocument::XMLAttribute("v", "a&b<c>d\"e'f\xe9").GetString());
    struct Case {
        std::string text;
        std::string written;
    } cases[] = {
        {"a b", "<T>a b</T>"},                          // a lone inner blank stays
        {"R&D <x> \"q\"", "<T>R&amp;D &lt;x> \"q\"</T>"},
        {" a  b ", "<T>&#32;a&#32;&#32;b&#32;</T>"},   // would be trimmed and condensed
        {"a\tb\nc\rd", "<T>a&#9;b&#10;c&#13;d</T>"},  // would become blanks
        {std::string("a\0b", 3), "<T>a&#0;b</T>"},      // would end the text
        {" \t\n", "<T><![CDATA[ \t\n]]></T>"},       // white space only would be dropped whole
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, Make("T", c.text)->GetString(""));
}

// Files of the program's text form are checked against checksums of their
// elements as written again after reading, so a file whose values need no
// escaping must be written back byte for byte as it stands.
TEST(XMLDocumentFile, PlainFilesAreWrittenBackAsTheyStand) {
    TempFolder folder;
    const std::string text =
        "<Players>\n"
        "    <Profiles CurrentPlayer=\"Ann > Bo\">\n"
        "        <Player Name=\"Ann > Bo\"/>\n"
        "        <Player Name=\"it's 'me'\"/>\n"
        "        <Player Name=\"tab\there\"/>\n"
        "    </Profiles>\n"
        "    <Checksum Value=\"-1234\"/>\n"
        "    <Text>1 > 0</Text>\n"
        "</Players>";
    WriteFile(folder / "users.xml", savingtest::CrLf(text));
    XMLDocument doc("");
    ASSERT_TRUE(doc.Load(folder / "users.xml"));
    EXPECT_EQ(text, doc.GetRoot()->GetString(""));
}

// Every name-free byte sequence a script may store comes back unchanged.
TEST(XMLDocumentFile, ValuesAndTextsRoundTrip) {
    TempFolder folder;
    const std::string samples[] = {
        "& < > \" '",
        "&amp;&lt;&#65;",
        "\xe4\xf6\xfc \x80\xff \xc3\xa9",
        "line1\nline2\r\nline3\r",
        " leading", "trailing ", "two  blanks", "\ttab",
        std::string("nul\0inside", 10),
        "]]> <!-- x --> <![CDATA[y]]>",
        " ", "   ", "\t", "\n", "\r", " \r\n\t\r\r\n ",  // white space only
    };
    XMLDocument doc("Root");
    auto root = doc.GetRoot();
    for (const auto& s : samples) {
        auto e = Make("State", s);
        e->AddAttribute("Name", s);
        e->AddAttribute("Value", s);
        root->AddElement(e);
        auto withChild = Make("Mixed", s);
        withChild->AddElement(Make("Child"));
        root->AddElement(withChild);
    }
    const std::string path = folder / "round.xml";
    ASSERT_TRUE(doc.Save(path));

    XMLDocument back("");
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(0, back.GetErrorId());
    ExpectSameTree(*root, *back.GetRoot());
    EXPECT_EQ(root->GetString(""), back.GetRoot()->GetString(""));
}

// --- reading --------------------------------------------------------------------

TEST(XMLDocumentFile, ReadsTinyXmlTree) {
    TempFolder folder;
    const std::string path = folder / "in.xml";
    WriteFile(path,
              "<?xml version=\"1.0\"?>\r\n<!-- before -->\r\n"
              "<Root a=\" spaced  value \" b='&lt;1&gt;'>\r\n"
              "  <NoText><!-- c -->text after a comment</NoText>\r\n"
              "  <Text>  first   words  <Child/> later words</Text>\r\n"
              "  <CData><![CDATA[<raw & text>]]></CData>\r\n"
              "</Root>\r\n<Second/>");
    XMLDocument doc("old");
    ASSERT_TRUE(doc.Load(path));
    const auto& root = doc.GetRoot();
    EXPECT_EQ("Root", root->GetName());
    ASSERT_EQ(2u, root->Attributes().size());
    EXPECT_EQ(" spaced  value ", root->FindAttribute("a")->value);
    EXPECT_EQ("<1>", root->FindAttribute("b")->value);
    EXPECT_FALSE(root->HasAttribute("A"));
    EXPECT_EQ(nullptr, root->FindAttribute("missing"));
    ASSERT_EQ(3u, root->Elements().size());
    EXPECT_EQ("", root->Elements()[0]->GetText());
    EXPECT_EQ("first words", root->Elements()[1]->GetText());
    ASSERT_EQ(1u, root->Elements()[1]->Elements().size());
    EXPECT_EQ("<raw & text>", root->Elements()[2]->GetText());
}

TEST(XMLDocumentFile, FailedLoadsKeepTheTreeAndTellWhy) {
    TempFolder folder;
    const int damaged = -1;  // any code but "read" (0) and "cannot open" (2)
    struct Case {
        const char* name;
        const char* content;  // null: no file at all
        int errorId;
    } cases[] = {
        {"missing.xml", nullptr, 2},
        {"folder.xml", nullptr, 2},
        {"empty.xml", "", 12},
        {"blank.xml", " \r\n\t", 12},
        {"comment.xml", "<?xml version=\"1.0\"?><!-- nothing else -->", 12},
        {"unclosed.xml", "<Players><Profiles>", damaged},
        {"mismatch.xml", "<a><b></a></b>", damaged},
        {"badattr.xml", "<a b=\"1></a>", damaged},
    };
    std::filesystem::create_directory(folder / "folder.xml");
    for (auto& c : cases) {
        const std::string path = folder / c.name;
        if (c.content != nullptr)
            WriteFile(path, c.content);
        XMLDocument doc("Kept");
        doc.GetRoot()->AddAttribute("k", "v");
        EXPECT_FALSE(doc.Load(path)) << c.name;
        if (c.errorId != damaged)
            EXPECT_EQ(c.errorId, doc.GetErrorId()) << c.name;
        else
            EXPECT_TRUE(doc.GetErrorId() != 0 && doc.GetErrorId() != 2) << c.name;
        EXPECT_EQ("<Kept k=\"v\"/>", doc.GetRoot()->GetString("")) << c.name;
    }
}

// A damaged file that ends in a name followed by the lead bytes of a cut-off
// multi-byte sequence: the reader, which steps over a whole sequence by its
// lead byte, never reads past the text. (Loading copies the file's text into
// a buffer of exactly its size, so a read past its end is caught.)
TEST(XMLDocumentFile, TextEndingInsideAMultiByteSequenceIsReadWithinItsBuffer) {
    TempFolder folder;
    for (const char* tail : {"\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xF0"}) {
        for (const char* head : {"<GameState><Level name", "<GameState><Level", "<GameState name=\"a\">text"}) {
            const std::string text = std::string(head) + tail;
            WriteFile(folder / "cut.xml", text);
            XMLDocument doc("");
            EXPECT_FALSE(doc.Load(folder / "cut.xml")) << text;
        }
    }
}

TEST(XMLDocumentFile, DeepNestingIsRefusedWithoutRecursing) {
    TempFolder folder;
    const std::string atCap = folder / "cap.xml";
    WriteFile(atCap, Nested(XMLDocument::MaxDepth));
    XMLDocument ok("");
    EXPECT_TRUE(ok.Load(atCap));

    // Deep enough to overflow the stack of a recursive parser.
    std::string withAttributes;
    for (int i = 0; i < 100000; ++i)
        withAttributes += "<e a=\"/>\" b='<'>";
    const std::string crafted[] = {
        Nested(XMLDocument::MaxDepth + 1),
        Nested(200000),
        withAttributes,
        "<!-- <x/> --><?pi?><r>" + Nested(100000) + "</r>",
    };
    for (const auto& text : crafted) {
        const std::string path = folder / "deep.xml";
        WriteFile(path, text);
        XMLDocument doc("Kept");
        EXPECT_FALSE(doc.Load(path));
        EXPECT_NE(0, doc.GetErrorId());
        EXPECT_NE(2, doc.GetErrorId());
        EXPECT_EQ("Kept", doc.GetRoot()->GetName());
    }
}

// --- writing --------------------------------------------------------------------

TEST(XMLDocumentFile, SaveWritesCrLfTextIntoNewFolders) {
    TempFolder folder;
    const std::string path = folder / "a/b/c/state.xml";
    XMLDocument doc("GameState");
    doc.GetRoot()->AddElement(ExampleTree());
    ASSERT_TRUE(doc.Save(path));
    EXPECT_EQ(savingtest::CrLf(doc.GetRoot()->GetString("")), ReadFile(path));

    // Saving over a longer file replaces all of it.
    WriteFile(path, std::string(10000, 'x'));
    XMLDocument small("S");
    ASSERT_TRUE(small.Save(path));
    EXPECT_EQ("<S/>", ReadFile(path));
}

TEST(XMLDocumentFile, FailedSaveLeavesThePreviousFile) {
    TempFolder folder;
    const std::string path = folder / "users.xml";
    WriteFile(path, "<Players>previous</Players>");
    XMLDocument doc("Players");
    doc.GetRoot()->SetText("new");
    const size_t logged = savingtest::Count(savingtest::GameLogText(), "Unable to save");

    Tessarin::SaveFile::SetWriteFailureForTesting(true);
    EXPECT_FALSE(doc.Save(path));
    Tessarin::SaveFile::SetWriteFailureForTesting(false);
    EXPECT_EQ("<Players>previous</Players>", ReadFile(path));

    // A tree that holds itself cannot be written out; it is refused whole.
    auto loop = Make("Loop");
    doc.GetRoot()->AddElement(loop);
    loop->AddElement(loop);
    EXPECT_FALSE(doc.Save(path));
    EXPECT_EQ("<Players>previous</Players>", ReadFile(path));
    loop->Elements().clear();  // break the cycle so the tree can be freed

    // A folder standing where the file should be.
    std::filesystem::create_directories(folder / "taken.xml");
    EXPECT_FALSE(doc.Save(folder / "taken.xml"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.xml"));

    // A file standing where a folder of the path should be.
    WriteFile(folder / "plain", "x");
    EXPECT_FALSE(doc.Save(folder / "plain/sub/users.xml"));
    EXPECT_EQ("x", ReadFile(folder / "plain"));

    EXPECT_FALSE(doc.Save(""));
    EXPECT_EQ(logged + 5, savingtest::Count(savingtest::GameLogText(), "Unable to save"))
        << "every refused save writes its row";

    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(3u, files) << "temporary files left behind";
}

// A relative path names a file under the program's folder for both Save and
// Load, whatever the current folder is at either moment.
TEST(XMLDocumentFile, RelativePathsResolveTheSameForSaveAndLoad) {
    char module[MAX_PATH] = {0};
    if (GetModuleFileNameA(nullptr, module, MAX_PATH) == 0)
        GTEST_SKIP() << "the platform does not know the program's file yet";
    const std::filesystem::path programFolder =
        std::filesystem::path(platform::ResolvePath(module)).parent_path();
    const std::string relative = "saving_test_files\\Sub\\state.xml";
    const std::filesystem::path expected = programFolder / "saving_test_files" / "Sub" / "state.xml";
    const std::filesystem::path home = std::filesystem::current_path();
    TempFolder first;
    TempFolder second;

    XMLDocument doc("GameState");
    doc.GetRoot()->SetText("relative");
    std::filesystem::current_path(first.Path());
    const bool saved = doc.Save(relative);
    std::filesystem::current_path(second.Path());
    XMLDocument back("");
    const bool loaded = back.Load("saving_test_files/sub/STATE.xml");  // other separators and case
    std::filesystem::current_path(home);

    EXPECT_TRUE(saved);
    EXPECT_TRUE(std::filesystem::exists(expected));
    EXPECT_TRUE(loaded);
    EXPECT_EQ("relative", back.GetRoot()->GetText());
    std::filesystem::remove_all(programFolder / "saving_test_files");
}

// Two processes saving the same file each write a temporary file of their
// own: what another writer has in the folder at that moment is no obstacle.
TEST(XMLDocumentFile, AnotherWritersTemporaryFileIsNoObstacle) {
    TempFolder folder;
    const std::string path = folder / "users.xml";
    for (const char* other : {".tmp", ".tmp~", ".1-0.tmp"})
        std::filesystem::create_directories(path + other);  // in use, and not even a file
    XMLDocument doc("Players");
    ASSERT_TRUE(doc.Save(path));
    EXPECT_EQ("<Players/>", ReadFile(path));
}
