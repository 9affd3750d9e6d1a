// The text field: typed bytes through its filters, Backspace, Enter, length
// limits, "TextChanged" once per change, everything typed between two frames
// taken in order, two fields typing at once, the
// caret against the frame clock, and the text centred at any screen scale
// and spread by the field's tracking.
#include "Tessarin/GUI/TextField.h"

#include "Tessarin/Core/NotificationCenter.h"
#include "Tessarin/Resources/ResourceManager.h"
#include "Tessarin/Scene/ScreenEx.h"
#include "engine2d/tarnFont.h"
#include "tests/Tessarin/GUI/WidgetTestSupport.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <luabind/luabind.hpp>

#include <cctype>
#include <string>
#include <vector>

using Tessarin::CGUIControl;
using Tessarin::CTextField;

namespace {

// Counts "TextChanged" per field, registered for the test's length.
class Changes : public Tessarin::CNotificationCallback {
public:
    void* GetTarget() override { return this; }
    void Invoke(Tessarin::CNotification* n) override { posted.push_back(static_cast<CTextField*>(n->GetObject())->GetText()); }
    std::vector<std::string> posted;
};

class Counter : public Tessarin::CGUIControlAction {
public:
    explicit Counter(int* count) : m_count(count) {}
    void Invoke(CGUIControl*) override { ++*m_count; }

private:
    int* m_count;
};

// Notes the field's text each time its action runs.
class TextAtAction : public Tessarin::CGUIControlAction {
public:
    explicit TextAtAction(std::vector<std::string>* seen) : m_seen(seen) {}
    void Invoke(CGUIControl* control) override { m_seen->push_back(static_cast<CTextField*>(control)->GetText()); }

private:
    std::vector<std::string>* m_seen;
};

// Glyphs are 10 x 10 boxes without a bitmap, the caret too.
const char kFont[] = "[TARNFONT]\nChar=\"a\",0,0,10,10,0,0\nChar=\"b\",0,0,10,10,0,0\n"
                     "Char=\"%\",0,0,10,10,0,0\nChar=\"s\",0,0,10,10,0,0\nChar=\"|\",0,0,4,10,0,0\n";

class TextFieldTest : public scenetest::SceneTest {
protected:
    TextFieldTest() : SceneTest(200, 150) {}

    void SetUp() override
    {
        SceneTest::SetUp();
        changes = new Changes();
        keep = changes;
        Tessarin::CNotificationCenter::GetInstance()->AddObserver(changes, "TextChanged", nullptr);
    }
    void TearDown() override
    {
        Tessarin::CNotificationCenter::GetInstance()->RemoveObserver(changes);
        SceneTest::TearDown();
    }

    // An editable field 100 x 20 around (100, 75).
    CTextField* Make()
    {
        CTextField* field = Tessarin::CreateTextField();
        field->SetRect(0, 0, 100, 20);
        field->SetXY(100, 75);
        field->SetEditable(true);
        Step();
        return field;
    }
    // One frame in which the byte is the character typed.
    void Type(int byte)
    {
        tarn->_BuildEvent(TARNINPUT_KEYDOWN, 0, 0, 0, -1, -1, byte);
        Step();
    }
    void Type(const std::string& text)
    {
        for (unsigned char c : text)
            Type(c);
    }
    std::pair<int, int> Columns(int y) { return widgettest::InkSpan(200, [&](int x) { return Pixel(x, y); }); }

    Changes* changes = nullptr;
    Tessarin::CPointer<Changes> keep;
};

// Which bytes each switch lets in; bytes from 0xC0 up compare as unsigned.
TEST_F(TextFieldTest, FiltersByByteAndSwitch)
{
    CTextField* field = Make();
    enum Switch { None, NoSeparators, European, Cyrillic };
    const struct {
        int byte;
        Switch on;
        bool taken;
    } cases[] = {
        {'a', None, true}, {'Z', None, true}, {'7', None, true}, {',', None, false}, {'!', None, false},
        {'_', None, true}, {' ', None, true}, {'[', None, true}, {'_', NoSeparators, false}, {'.', NoSeparators, false},
        {0xE4, None, false}, {0xE4, European, true}, {0xD6, European, true}, {0xE9, European, false},
        {0xE9, Cyrillic, true}, {0xC0, Cyrillic, true}, {0xFF, Cyrillic, true}, {0xB8, Cyrillic, false},
        {27, None, false}, {0x7F, None, false}, {0x180, None, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        field->SetText("");
        field->SetAcceptsSeparatorCharacters(c.on != NoSeparators);
        field->SetAcceptsEuropeanCharacters(c.on == European);
        field->SetAcceptsCyrillicCharacters(c.on == Cyrillic);
        Type(c.byte);
        EXPECT_EQ(c.taken ? std::string(1, static_cast<char>(c.byte)) : std::string(), field->GetText());
    }
}

TEST_F(TextFieldTest, EditingAndItsNotifications)
{
    CTextField* field = Make();
    int actions = 0;
    field->SetAction(new Counter(&actions));

    Type("ab");
    Type(8);
    Type(8);
    Type(8);   // Backspace at the start: nothing
    EXPECT_EQ((std::vector<std::string>{"a", "ab", "a", ""}), changes->posted);

    changes->posted.clear();
    field->SetMaxLength(3);
    Type("abab");
    EXPECT_EQ("aba", field->GetText());
    EXPECT_EQ(3u, changes->posted.size()) << "the refused fourth letter posts nothing";
    Type(8);
    EXPECT_EQ("ab", field->GetText());

    // A lower limit does not shorten the text; it refuses typing until the
    // text is below the limit.
    field->SetMaxLength(-1);
    field->SetText("abab");
    field->SetMaxLength(2);
    changes->posted.clear();
    Type('a');
    Type(8);
    Type(8);
    Type('b');
    Type(8);
    Type('b');
    EXPECT_EQ((std::vector<std::string>{"aba", "ab", "a", "ab"}), changes->posted);

    // Enter runs the action and leaves the text; SetText with the same text
    // posts nothing; a click runs nothing.
    changes->posted.clear();
    Type(13);
    field->SetText("ab");
    EXPECT_EQ(1, actions);
    EXPECT_TRUE(changes->posted.empty());
    MouseMove(100, 75);
    Step();
    MouseButton(1, true, 100, 75);
    Step();
    MouseButton(1, false, 100, 75);
    Step();
    EXPECT_EQ(1, actions);

    // Not editable: typing does nothing.
    field->SetEditable(false);
    Type('a');
    EXPECT_EQ("ab", field->GetText());
}

// Keys pressed between two frames (a fast typist, a slow frame) all reach
// the field, in order, as if each came in a frame of its own: Backspace takes
// the letter before it, and Enter's action sees the text typed before it.
TEST_F(TextFieldTest, EverythingTypedBetweenTwoFramesArrivesInOrder)
{
    CTextField* field = Make();
    std::vector<std::string> atAction;
    field->SetAction(new TextAtAction(&atAction));
    const struct {
        const char* keys;  // \b Backspace, \r Enter
        const char* text;
        std::vector<std::string> atAction;
    } cases[] = {
        {"Newbie", "Newbie", {}},
        {"Nex\bwbie", "Newbie", {}},
        {"ab\rc", "abc", {"ab"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        field->SetText("");
        atAction.clear();
        changes->posted.clear();
        for (const char* k = c.keys; *k; ++k) {
            const std::string key = *k == '\b' ? "Backspace" : *k == '\r' ? "Return" : std::string(1, char(std::toupper(*k)));
            platform::headless::KeyDown(key.c_str());
            if (std::isalpha(static_cast<unsigned char>(*k)))
                platform::headless::TypeText(std::string(1, *k));
            platform::headless::KeyUp(key.c_str());
        }
        Step();
        EXPECT_EQ(c.text, field->GetText());
        EXPECT_EQ(c.atAction, atAction);
        EXPECT_EQ(c.text, changes->posted.empty() ? "" : changes->posted.back());
    }
}

// No keyboard focus: every editable field takes the same keystrokes.
TEST_F(TextFieldTest, TwoFieldsTypeAtOnce)
{
    CTextField* a = Make();
    CTextField* b = Make();
    Type("ab");
    EXPECT_EQ("ab", a->GetText());
    EXPECT_EQ("ab", b->GetText());
    EXPECT_EQ(4u, changes->posted.size());
}

// Puts a screen on top of the screen stack, as showing a message card does.
class Cover : public Tessarin::CGUIControlAction {
public:
    Cover(EntityManager* manager, Tessarin::CScreenEx* screen) : m_manager(manager), m_screen(screen) {}
    void Invoke(CGUIControl*) override { m_manager->PushScreen(m_screen); }

private:
    EntityManager* m_manager;
    Tessarin::CScreenEx* m_screen;
};

// A screen that the current screen covers (a message card over it) takes no
// keys: a field types on the current screen, on a screen that is part of it
// (as a room's panel is) or on no screen. What an Enter whose action covers
// the field's screen leaves in its frame is not the field's.
TEST_F(TextFieldTest, AFieldOnACoveredScreenTakesNoKeys)
{
    Tessarin::CScreenEx* below = Tessarin::CreateScreen();
    Tessarin::CScreenEx* part = Tessarin::CreateScreen();
    Tessarin::CScreenEx* card = Tessarin::CreateScreen();
    part->AttachTo(below);
    CTextField* onBelow = Make();
    CTextField* onPart = Make();
    CTextField* onCard = Make();
    CTextField* loose = Make();
    onBelow->AttachTo(below);
    onPart->AttachTo(part);
    onCard->AttachTo(card);

    const struct {
        Tessarin::CScreenEx* current;
        char typed;
        const char* texts;  // onBelow, onPart, onCard, loose
    } cases[] = {
        {nullptr, 'a', "a a a a"},
        {below, 'b', "ab ab a ab"},
        {card, 'c', "ab ab ac abc"},
        {below, 'd', "abd abd ac abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.current)
            engine.Manager().PushScreen(c.current);
        Type(c.typed);
        EXPECT_EQ(c.texts, onBelow->GetText() + " " + onPart->GetText() + " " + onCard->GetText() + " " +
                               loose->GetText());
    }

    onBelow->SetAction(new Cover(&engine.Manager(), card));
    for (int byte : {int('x'), 13, int('y'), 13})
        tarn->_BuildEvent(TARNINPUT_KEYDOWN, 0, 0, 0, -1, -1, byte);
    Step();
    EXPECT_EQ("abdx", onBelow->GetText());
    EXPECT_EQ(card, engine.Manager().GetTopScreen());
}

// 0.6 s on after every change, 0.6 s off, and so on, by the frame times.
TEST_F(TextFieldTest, CaretBlinksFromTheLastChange)
{
    CTextField* field = Make();
    Type('a');
    EXPECT_TRUE(field->IsCaretVisible());
    std::string seen;
    for (int frame = 1; frame <= 13; ++frame) {
        Step(0.1f);
        seen += field->IsCaretVisible() ? '|' : '.';
    }
    EXPECT_EQ("|||||......||", seen);
    Type('b');
    EXPECT_TRUE(field->IsCaretVisible());
}

// Editable or not, the text is centred in the rectangle, with the screen
// scale applied once; the caret does not move it. Text is drawn literally.
TEST_F(TextFieldTest, TextIsCentredAtEveryScale)
{
    CTextField* field = Make();
    field->SetAttribute("Font name", File("field.fnt", kFont));
    field->SetText("ab");
    for (int frame = 0; frame < 6; ++frame)
        Step(0.1f);   // the caret is off
    ASSERT_FALSE(field->IsCaretVisible());
    const struct {
        float scale;
        bool editable;
        std::pair<int, int> columns;
    } cases[] = {
        {1.0f, false, {90, 109}}, {1.0f, true, {90, 109}}, {2.0f, false, {80, 119}}, {2.0f, true, {80, 119}},
        {0.5f, false, {95, 104}}, {0.5f, true, {95, 104}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + (c.editable ? " editable" : ""));
        field->EbrelFramework::CEntity::SetScale(c.scale);
        field->SetEditable(c.editable);
        Draw();
        EXPECT_EQ(c.columns, Columns(75));
    }

    // The caret shows after a change and does not move the text.
    field->EbrelFramework::CEntity::SetScale(1.0f);
    field->SetEditable(true);
    Type('a');
    Type(8);
    Draw();
    EXPECT_EQ(std::make_pair(90, 113), Columns(75)) << "\"ab\" and the caret";
    for (int frame = 0; frame < 6; ++frame)
        Step(0.1f);
    Draw();
    EXPECT_EQ(std::make_pair(90, 109), Columns(75));

    // A text that looks like a format is drawn as it stands.
    field->SetEditable(false);
    field->SetText("%s%s");
    Draw();
    EXPECT_EQ(std::make_pair(80, 119), Columns(75));
}

// The field's tracking spreads the glyphs while it draws, in both modes:
// "ab" with tracking 5 is 30 wide, centred on 100. The shared font keeps
// its own tracking.
TEST_F(TextFieldTest, TrackingSpreadsTheDrawnText)
{
    CTextField* field = Make();
    const std::string fontFile = File("field.fnt", kFont);
    field->SetAttribute("Font name", fontFile);
    field->SetText("ab");
    for (int frame = 0; frame < 6; ++frame)
        Step(0.1f);  // the caret is off
    ASSERT_FALSE(field->IsCaretVisible());
    field->SetTracking(5.0f);
    for (bool editable : {false, true}) {
        SCOPED_TRACE(editable ? "editable" : "fixed");
        field->SetEditable(editable);
        Draw();
        EXPECT_EQ(std::make_pair(85, 109), Columns(75));
        EXPECT_EQ(0x000000u, Pixel(97, 75)) << "the gap after the first glyph";
    }
    Tessarin::CResourceManager::FontHandle font;
    Tessarin::CResourceManager::GetInstance()->GetFont(font, fontFile, false, true);
    ASSERT_NE(nullptr, font.Get());
    EXPECT_EQ(0.0f, font.Get()->fTracking);
}

TEST_F(TextFieldTest, AMissingFontDrawsNothingAndSaysSo)
{
    CTextField* field = Make();
    field->SetText("ab");
    Draw();
    field->SetAttribute("Font name", 3.0f);   // not a string: missing
    Draw();
    EXPECT_EQ(std::make_pair(-1, -1), Columns(75));
    EXPECT_NE(std::string::npos, LogText().find("Font name"));
}

TEST_F(TextFieldTest, ScriptsDriveATextField)
{
    Run(R"(
        field = CreateTextField()
        field:SetEditable(true)
        field:SetMaxLength(4)
        field:SetTracking(2)
        field:SetAcceptsSeparatorCharacters(false)
        field:SetAcceptsEuropeanCharacters(true)
        field:SetAcceptsCyrillicCharacters(true)
        field:SetText("abc")
        results = { field:GetText(), field:IsEditable(), field:GetMaxLength(),
                    field:GetAcceptsSeparatorCharacters(), field:GetAcceptsEuropeanCharacters(),
                    field:GetAcceptsCyrillicCharacters() }
        field = nil collectgarbage('collect')
    )");
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::object results = luabind::globals(L)["results"];
    ASSERT_EQ(LUA_TTABLE, luabind::type(results)) << LogText();
    EXPECT_EQ("abc", luabind::object_cast<std::string>(results[1]));
    EXPECT_TRUE(luabind::object_cast<bool>(results[2]));
    EXPECT_EQ(4, luabind::object_cast<int>(results[3]));
    EXPECT_FALSE(luabind::object_cast<bool>(results[4]));
    EXPECT_TRUE(luabind::object_cast<bool>(results[5]));
    EXPECT_TRUE(luabind::object_cast<bool>(results[6]));
    EXPECT_EQ(1u, changes->posted.size());
    EXPECT_EQ(std::string::npos, LogText().find("Lua error"));
}

}  // namespace
