// The sample game played from the first start to the credits, headless, as a
// player plays it: the real program with the bundled data/, frames run by the
// program's own loop on the manual clock, the mouse and keys posted as the
// desktop posts them. A player is created (after a name the game refuses)
// and welcomed, the options are changed, both rooms are searched to the end
// (a hint and its recharge, a miss, the plural captions counting down, the
// rooms' remarks, the crowbar taken from the inventory and used on the
// chest, the curtain drawn, the moth caught in flight), the credits roll,
// and the game is left from the menu. Then the files on disk are checked, a
// second start finds the player at the main menu, welcomed back, and a
// start with the pointer resting on the desktop lights the button under it.
//
// Every screen is saved as a PNG in the build tree (playthrough/), from the
// program's own snapshot.
//
// Each start runs in a child process of its own: the script state of a
// program that has ended cannot be opened again in the same process.
#include "src/Base/GameApp.h"

#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/GUI/ButtonEntity.h"
#include "Tessarin/Saving/XMLDocument.h"
#include "Tessarin/Script/Console.h"
#include "Tessarin/Script/ScriptHost.h"
#include "PlaythroughSupport.h"
#include "engine2d/TARN_Impl.h"
#include "clock.h"
#include "headless.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where the program keeps its files: the user's data folder (ctest gives
// each test program one in the build tree) and the edition's folder in it.
fs::path SaveFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return fs::path(data ? data : ".") / "Quelvane" / "Veilmark" / "SE";
}

fs::path ShotFolder() { return fs::path(VEILMARK_BIN_DIR) / ".." / "playthrough"; }

// The profile checksum as the saved files carry it: over the element printed
// on its own, each byte taken as a signed 8-bit value, 32-bit arithmetic.
uint32_t Checksum(const std::string& text)
{
    uint32_t seed = 0;
    for (char c : text) {
        const uint32_t v = uint32_t(int32_t(static_cast<signed char>(c)));
        seed ^= v + 0x9e3779b9u + (seed << 6) + (seed >> 2);
    }
    return seed;
}

using Element = Tessarin::XMLDocument::XMLElementPtr;

Element Child(const Element& parent, const std::string& name)
{
    if (parent)
        for (const Element& child : parent->Elements())
            if (child->GetName() == name)
                return child;
    return Element();
}

std::string Attribute(const Element& element, const std::string& name)
{
    auto attribute = element ? element->FindAttribute(name) : nullptr;
    return attribute ? attribute->value : std::string();
}

// Whether the file's stored checksum is that of its data element.
bool ChecksumHolds(const Tessarin::XMLDocument& document, const std::string& dataName)
{
    const Element data = Child(document.GetRoot(), dataName);
    const std::string stored = Attribute(Child(document.GetRoot(), "Checksum"), "Value");
    if (!data || stored.empty())
        return false;
    return uint32_t(std::stoll(stored)) == Checksum(data->GetString(""));
}

// The "Lua: ..." rows of Log.html, in order, and whether it has error rows.
std::vector<std::string> LuaRows(const std::string& log)
{
    std::vector<std::string> rows;
    const std::string tag = "Lua: ";
    for (size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1)) {
        const size_t end = log.find_first_of("\t<\r\n", at);
        rows.push_back(log.substr(at + tag.size(), end - at - tag.size()));
    }
    return rows;
}

// The pixels of a 24-bit BMP (bottom-up rows, as the program's snapshot
// writes it), rows top down, each 0x00RRGGBB.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

bool ReadBmp(const fs::path& bmp, Pixels& pixels)
{
    const std::string data = ReadFile(bmp);
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M')
        return false;
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8 |
               uint32_t(uint8_t(data[at + 2])) << 16 | uint32_t(uint8_t(data[at + 3])) << 24;
    };
    const uint32_t offset = u32(10);
    const int width = int(u32(18));
    const int height = std::abs(int32_t(u32(22)));
    const bool bottomUp = int32_t(u32(22)) > 0;
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    if (width <= 0 || data.size() < offset + stride * height)
        return false;
    pixels.width = width;
    pixels.height = height;
    pixels.rgb.assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const char* src = data.data() + offset + stride * size_t(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x)
            pixels.rgb[size_t(y) * size_t(width) + size_t(x)] = uint32_t(uint8_t(src[x * 3 + 2])) << 16 |
                                                                  uint32_t(uint8_t(src[x * 3 + 1])) << 8 |
                                                                  uint32_t(uint8_t(src[x * 3]));
    }
    return true;
}

// A snapshot saved again as a PNG.
bool BmpToPng(const fs::path& bmp, const fs::path& png)
{
    Pixels pixels;
    if (!ReadBmp(bmp, pixels))
        return false;
    const int width = pixels.width, height = pixels.height;
    FILE* out = std::fopen(png.c_str(), "wb");
    if (!out)
        return false;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    png_init_io(writer, out);
    png_set_IHDR(writer, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    std::vector<png_byte> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[x * 3 + 0] = png_byte(pixels.At(x, y) >> 16);
            row[x * 3 + 1] = png_byte(pixels.At(x, y) >> 8);
            row[x * 3 + 2] = png_byte(pixels.At(x, y));
        }
        png_write_row(writer, row.data());
    }
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    std::fclose(out);
    return true;
}

// Runs `body` in a child process; the child's failures make its exit code.
int RunInChild(const std::function<void()>& body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Only the child's own failures count (the parent's went with the fork).
        const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int before = result->total_part_count();
        body();
        bool failed = false;
        for (int i = before; i < result->total_part_count(); ++i)
            failed = failed || result->GetTestPartResult(i).failed();
        std::fflush(nullptr);
        std::exit(failed ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A rectangle of the screen, edges included; empty until something is in it.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
    void Add(int x, int y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
};

std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "(" << box.left << "," << box.top << ")-(" << box.right << "," << box.bottom << ")";
}

// The buttons lit (under the pointer, as the program judges it), by name.
std::string LitButtons()
{
    std::string lit;
    for (EbrelFramework::CEntity* entity : EbrelFramework::CEngine::GetInstance()->GetEntityManager()->GetEntities())
        if (auto* button = dynamic_cast<Tessarin::CButtonEntity*>(entity))
            if (button->IsMouseOver() && button->IsVisible())
                lit += (lit.empty() ? "" : " ") + button->GetName();
    return lit;
}

// One start of the program, driven by the test: frames of a tenth of a
// second, each run by the program's own loop; the mouse and keys posted as
// the desktop posts them (in full screen the desktop is twice the game's
// size, so game pixels double). A start may be given another desktop and
// the pointer resting on it from the first.
class Session {
public:
    explicit Session(int desktopWidth = 2048, int desktopHeight = 1536, int pointerX = -1, int pointerY = -1)
    {
        platform::headless::Enable();
        platform::headless::SetDesktopSize(desktopWidth, desktopHeight);
        if (pointerX >= 0)
            platform::headless::SetDesktopCursor(pointerX, pointerY);
        platform::SetManualClockAutoStep(1);
        // The game's files are those of the current folder, where a test may
        // have put a damaged copy of them.
        std::snprintf(app.GetTarn()->szAppPath, sizeof app.GetTarn()->szAppPath, "%s/",
                      fs::current_path().c_str());
        EXPECT_TRUE(app.Initiate());
        // The loop runs one frame per call once the program is asked to end
        // (the frame is completed, the next one ends the loop).
        app.SetQuit(true);
    }
    ~Session() { platform::SetManualClockAutoStep(0); }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            platform::AdvanceManualClock(100);
            app.Run();
        }
    }
    void Seconds(double s) { Frames(int(std::ceil(s * 10))); }

    int Scale() { return app.IsFullScreen() ? 2 : 1; }
    void Move(int x, int y)
    {
        platform::headless::MouseMove(x * Scale(), y * Scale());
        Frames(1);
    }
    void Button(bool down, int x, int y, int button = 1)
    {
        platform::headless::MouseButton(button, down, x * Scale(), y * Scale());
        Frames(1);
    }
    void Click(int x, int y)
    {
        Move(x, y);
        Button(true, x, y);
        Button(false, x, y);
    }
    // A press at one point, a drag, the release at another.
    void Drag(int x0, int y, int x1)
    {
        Move(x0, y);
        Button(true, x0, y);
        for (int i = 1; i <= 4; ++i)
            Move(x0 + (x1 - x0) * i / 4, y);
        Button(false, x1, y);
    }
    void Key(const char* key, const char* text = "")
    {
        platform::headless::KeyDown(key);
        if (*text)
            platform::headless::TypeText(text);
        Frames(1);
        platform::headless::KeyUp(key);
        Frames(1);
    }
    void Type(const std::string& text)
    {
        for (char c : text) {
            const std::string one(1, c);
            const std::string key = c == ' ' ? "Space" : c == '.' ? "." : std::string(1, char(std::toupper(c)));
            Key(key.c_str(), one.c_str());
        }
    }

    // Input that comes and goes between two frames (a quick click or tap,
    // a fast typist, a slow frame), then the frame.
    void QuickClick(int x, int y)
    {
        platform::headless::MouseMove(x * Scale(), y * Scale());
        platform::headless::MouseButton(1, true, x * Scale(), y * Scale());
        platform::headless::MouseButton(1, false, x * Scale(), y * Scale());
        Frames(1);
    }
    void Tap(const char* key)
    {
        platform::headless::KeyDown(key);
        platform::headless::KeyUp(key);
        Frames(1);
    }
    void TypeInOneFrame(const std::string& text)
    {
        for (char c : text) {
            const std::string key(1, char(std::toupper(c)));
            platform::headless::KeyDown(key.c_str());
            platform::headless::TypeText(std::string(1, c));
            platform::headless::KeyUp(key.c_str());
        }
        Frames(1);
    }

    std::string Lua(const std::string& expression) { return playthrough::LuaValue(expression); }
    double Number(const std::string& expression) { return std::atof(Lua(expression).c_str()); }
    // A control's point (the scripts keep them by name).
    void ClickUi(const std::string& name)
    {
        Click(int(Number("UiPoints['" + name + "'].x")), int(Number("UiPoints['" + name + "'].y")));
    }
    void QuickClickUi(const std::string& name)
    {
        QuickClick(int(Number("UiPoints['" + name + "'].x")), int(Number("UiPoints['" + name + "'].y")));
    }

    std::string Screen() { return Lua("GM:GetCurrentScreen() and GM:GetCurrentScreen():GetName()"); }

    // The screen as the program draws it now, drawn again without a frame
    // passing (so nothing moves on between two of them).
    void Redraw() { app.GetTarn()->System_GetStateFunc(TARN_RENDERFUNC)(); }
    Pixels Drawn()
    {
        Redraw();
        const fs::path bmp = fs::temp_directory_path() / "drawn.bmp";
        app.GetTarn()->System_Snapshot(bmp.c_str());
        Pixels pixels;
        EXPECT_TRUE(ReadBmp(bmp, pixels));
        fs::remove(bmp);
        return pixels;
    }
    // Where a script's entity shows: the pixels that change when it is hidden.
    Box Shows(const std::string& entity)
    {
        const Pixels shown = Drawn();
        Lua(entity + ":SetVisible(false)");
        const Pixels hidden = Drawn();
        Lua(entity + ":SetVisible(true)");
        Redraw();
        Box box;
        for (int y = 0; y < shown.height && y < hidden.height; ++y)
            for (int x = 0; x < shown.width && x < hidden.width; ++x)
                if (shown.At(x, y) != hidden.At(x, y))
                    box.Add(x, y);
        return box;
    }

    void Shot(const std::string& name)
    {
        fs::create_directories(ShotFolder());
        const fs::path bmp = ShotFolder() / (name + ".bmp");
        app.GetTarn()->System_Snapshot(bmp.c_str());
        EXPECT_TRUE(BmpToPng(bmp, ShotFolder() / (name + ".png"))) << name;
        fs::remove(bmp);
    }

    GameApp app;
};

// The room's objects from its table (the level's script has read it).
struct Thing {
    std::string name;
    int x, y;
};

std::vector<Thing> Things(Session& s, const std::string& table, const std::string& list)
{
    std::vector<Thing> things;
    const int n = int(s.Number("#" + table + "." + list));
    for (int i = 1; i <= n; ++i) {
        const std::string o = table + "." + list + "[" + std::to_string(i) + "]";
        things.push_back({s.Lua(o + ".name"), int(s.Number(o + ".clickX or " + o + ".x")),
                          int(s.Number(o + ".clickY or " + o + ".y"))});
    }
    return things;
}

bool IsTask(Session& s, const std::string& name)
{
    return s.Lua("play_field:GetLevelScreen():IsTaskObject('" + name + "')") == "true";
}

// A point of the room where no object is.
std::pair<int, int> EmptyGround(Session& s)
{
    for (int y = 120; y < 560; y += 37)
        for (int x = 60; x < 960; x += 41)
            if (s.Lua("play_field:FindObjectByPos(Vector(" + std::to_string(x) + ", " + std::to_string(y) + "))") ==
                "nil")
                return {x, y};
    return {-1, -1};
}

int ChannelDistance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return most;
}

// The menu's greeting says `text` and stands on plain ground: around it, 3
// pixels out, the picture without it has no edge (only the card's gentle
// shading), so it touches no border and no button.
void CheckGreeting(Session& s, const std::string& text)
{
    EXPECT_EQ(text, s.Lua("MainMenuScreen.greeting:GetText()"));
    const Box greeting = s.Shows("MainMenuScreen.greeting");
    ASSERT_FALSE(greeting.Empty());
    s.Lua("MainMenuScreen.greeting:SetVisible(false)");
    const Pixels under = s.Drawn();
    s.Lua("MainMenuScreen.greeting:SetVisible(true)");
    s.Redraw();
    int off = 0;
    for (int y = std::max(0, greeting.top - 3); y <= std::min(under.height - 2, greeting.bottom + 3); ++y)
        for (int x = std::max(0, greeting.left - 3); x <= std::min(under.width - 2, greeting.right + 3); ++x)
            off += ChannelDistance(under.At(x, y), under.At(x + 1, y)) > 8 ||
                   ChannelDistance(under.At(x, y), under.At(x, y + 1)) > 8;
    EXPECT_EQ(0, off) << "the greeting at " << greeting << " touches what is drawn around it";
}

// A long remark at the top of the room: the room's text for `key`, drawn
// whole (nothing covers it while it is measured) between the misses and the
// Menu button, wrapped to two lines.
void CheckRemark(Session& s, const std::string& key)
{
    EXPECT_EQ(s.Lua("GetString('" + key + "')"), s.Lua("CurrentLevel.sayLabel:GetText()"));
    const Box menu = s.Shows("CurrentLevel.menu");
    const Box misses = s.Shows("CurrentLevel.missLabel");
    s.Lua("CurrentLevel.menu:SetVisible(false)");
    const Box remark = s.Shows("CurrentLevel.sayLabel");
    s.Lua("CurrentLevel.menu:SetVisible(true)");
    s.Redraw();
    ASSERT_FALSE(menu.Empty());
    ASSERT_FALSE(remark.Empty());
    EXPECT_LT(remark.right + 8, menu.left) << "the remark " << remark << " runs under the Menu button " << menu;
    if (!misses.Empty()) {
        EXPECT_GT(remark.left, misses.right + 8) << "the remark " << remark << " runs into the misses " << misses;
    }
    EXPECT_GT(remark.bottom - remark.top, 1.5 * s.Number("CurrentLevel.sayLabel:GetHeight()")) << "one line "
                                                                                                << remark;
}

// The pixels that differ between two pictures of the same size.
int ChangedPixels(const Pixels& a, const Pixels& b)
{
    int changed = 0;
    for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i)
        changed += a.rgb[i] != b.rgb[i];
    return changed;
}

// How much of a room's object the player sees in the room as drawn
// (`shown`): the pixels that change when it is hidden, against those that
// change when it is drawn over everything else in the room (its whole
// picture). What lies above it in the draw order and is opaque over it takes
// its share away.
double VisibleFraction(Session& s, const Pixels& shown, const std::string& object)
{
    s.Lua(object + ":SetVisible(false)");
    const Pixels hidden = s.Drawn();
    s.Lua(object + ":SetVisible(true)");
    const std::string z = s.Lua(object + ":GetZ()");
    s.Lua(object + ":SetZ(1000)");
    const Pixels whole = s.Drawn();
    s.Lua(object + ":SetZ(" + z + ")");
    s.Redraw();
    const int all = ChangedPixels(whole, hidden);
    return all > 0 ? double(ChangedPixels(shown, hidden)) / all : 0.0;
}

// In the room as it is now (`state` names it), every object the player can
// find there shows at least a quarter of itself: nothing drawn above it
// covers it (objects partly behind the foreground by design show a third or
// more). Objects to find later (behind the curtain, in the chest) are not
// asked for yet; one that moves is looked at all along its way (ten seconds
// of it).
void CheckNothingCovers(Session& s, const std::string& table, const std::string& state)
{
    SCOPED_TRACE(state);
    const double least = 0.25;
    s.Move(512, 760);  // the pointer over the panel, clear of the room
    const auto place = [&](const std::string& o) { return s.Lua(o + ":GetScrX()") + ", " + s.Lua(o + ":GetScrY()"); };
    std::vector<std::pair<std::string, std::string>> findable;  // object, where it is
    for (const Thing& t : Things(s, table, "objects")) {
        const std::string o = "play_field:GetObject('" + t.name + "')";
        if (IsTask(s, t.name) && s.Lua("play_field:HasObject('" + t.name + "')") == "true" &&
            s.Lua(o + ":IsVisible()") == "true" && s.Lua("play_field:IsIgnoredOnTestPoint('" + t.name + "')") != "true")
            findable.push_back({o, place(o)});
    }
    ASSERT_FALSE(findable.empty());
    s.Frames(5);
    std::vector<std::string> moving;
    const Pixels shown = s.Drawn();
    for (const auto& [o, was] : findable) {
        if (place(o) != was)
            moving.push_back(o);
        else
            EXPECT_LE(least, VisibleFraction(s, shown, o)) << o << " is covered at (" << was << ")";
    }
    for (int step = 0; step < 12 && !moving.empty(); ++step) {
        const Pixels now = s.Drawn();
        for (const std::string& o : moving)
            EXPECT_LE(least, VisibleFraction(s, now, o)) << o << " is covered at (" << place(o) << ")";
        s.Frames(8);
    }
}

class Playthrough : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = playthrough::MakeRunFolder("playthrough");
        oldFolder = fs::current_path();
        fs::current_path(folder);
    }
    void TearDown() override { fs::current_path(oldFolder); }

    fs::path folder, oldFolder;
};

// The bundled game with some of its files damaged: data/ in the scratch
// folder is a tree of links to the bundled files, those named replaced by
// the bytes given (left out when there are none).
class DamagedGame : public Playthrough {
protected:
    struct Damage {
        const char* file;   // below data/
        const char* bytes;  // null: missing
    };
    void Damaged(std::initializer_list<Damage> damages)
    {
        fs::remove_all(SaveFolder());
        fs::remove_all(folder / "data");
        const fs::path source = fs::path(VEILMARK_SOURCE_DIR) / "data";
        for (const auto& entry : fs::recursive_directory_iterator(source)) {
            const fs::path name = fs::relative(entry.path(), source);
            if (entry.is_directory())
                fs::create_directories(folder / "data" / name);
            else
                fs::create_symlink(entry.path(), folder / "data" / name);
        }
        for (const Damage& damage : damages) {
            fs::remove(folder / "data" / damage.file);
            if (damage.bytes)
                std::ofstream(folder / "data" / damage.file, std::ios::binary) << damage.bytes;
        }
    }
};

// A new player at the main menu.
void NewPlayer(Session& s)
{
    s.Frames(10);
    s.ClickUi("Profiles.Name");
    s.Type("Keeper");
    s.ClickUi("Profiles.New");
    s.Frames(10);
    EXPECT_EQ("CMainMenu", s.Screen());
}

// Whether the window's close button ends the program (the frame loop ends
// after the frame in which it was pressed).
bool CloseEnds(Session& s)
{
    s.app.SetQuit(false);
    platform::headless::Event close;
    close.type = platform::headless::Event::Close;
    platform::headless::PostEvent(close);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    const bool ends = s.app.IsQuit();
    s.app.SetQuit(true);
    return ends;
}

// A room whose script cannot be run, or whose level object cannot be made,
// is not opened: the player is back at the menu and told why.
TEST_F(DamagedGame, ARoomThatCannotBeSetUpReturnsToTheMenuWithAMessage)
{
    const std::string study = ReadFile(fs::path(VEILMARK_SOURCE_DIR) / "data" / "Scripts" / "Levels" / "Study.lua");
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"syntax", "local C = LevelClass(\"CLevelStudy\", \n"},
        {"missing", ""},
        {"raises", study + "\nfunction C:Setup() error('the room raised') end\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Damaged({{"Scripts/Levels/Study.lua", c.script.empty() ? nullptr : c.script.c_str()}});
        ASSERT_EQ(0, RunInChild([&] {
            Session s;
            NewPlayer(s);
            s.ClickUi("Menu.Play");
            s.Frames(15);
            s.Shot(std::string("20_room_failed_") + c.what);
            EXPECT_EQ("CMessageScreen", s.Screen());
            s.Key("Escape");
            s.Frames(10);
            EXPECT_EQ("CMainMenu", s.Screen());
            EXPECT_TRUE(CloseEnds(s));
        }));
    }
}

// A room whose script raises while it is played (each frame, here): Escape
// still leads back to the menu, and the window's close still ends the game.
TEST_F(DamagedGame, EscapeAndCloseWorkInARoomWhoseScriptRaises)
{
    const std::string study = ReadFile(fs::path(VEILMARK_SOURCE_DIR) / "data" / "Scripts" / "Levels" / "Study.lua");
    const std::string script = study + "\nfunction C:OnUpdate(dt) error('the room raised') end\n"
                                       "function C:OnLoaded() error('the room raised') end\n";
    Damaged({{"Scripts/Levels/Study.lua", script.c_str()}});
    ASSERT_EQ(0, RunInChild([&] {
        Session s;
        NewPlayer(s);
        s.ClickUi("Menu.Play");
        s.Frames(15);
        EXPECT_EQ("CLevelStudy", s.Screen());
        s.Shot("21_room_raises");
        EXPECT_TRUE(CloseEnds(s));
        s.Key("Escape");
        s.Frames(5);
        EXPECT_EQ("CMessageScreen", s.Screen());
        s.Key("Return");
        s.Frames(10);
        EXPECT_EQ("CMainMenu", s.Screen());
    }));
}

// Objects whose pictures are missing or damaged are drawn as plain
// rectangles; a click on one finds it, so the room can be finished.
TEST_F(DamagedGame, ObjectsWhosePictureFailedAreFoundByTheirRectangle)
{
    Damaged({{"Textures/Levels/Study/Feather1.png", "\x89PNG\r\n\x1a\n damaged"},
             {"Textures/Levels/Study/Spyglass.png", nullptr},
             {"Textures/Levels/Study/Crowbar.png", "not a picture"}});
    ASSERT_EQ(0, RunInChild([&] {
        Session s;
        NewPlayer(s);
        s.ClickUi("Menu.Play");
        s.Frames(15);
        EXPECT_EQ("CLevelStudy", s.Screen());
        s.Shot("22_pictures_failed");
        for (const Thing& t : Things(s, "StudyObjects", "objects")) {
            if (!IsTask(s, t.name) || s.Lua("play_field:GetObject('" + t.name + "'):IsVisible()") != "true")
                continue;
            s.Click(t.x, t.y);
            EXPECT_EQ("false", s.Lua("play_field:HasObject('" + t.name + "')")) << t.name << " was not found";
        }
        for (const Thing& t : Things(s, "StudyObjects", "extras"))
            if (t.name == "Crowbar")
                s.Click(t.x, t.y);
        s.ClickUi("Inventory");
        for (const Thing& t : Things(s, "StudyObjects", "extras"))
            if (t.name == "SeaChestClosed")
                s.Click(t.x, t.y);
        for (const Thing& t : Things(s, "StudyObjects", "objects"))
            if (t.name == "Matchbox")
                s.Click(t.x, t.y);
        s.Seconds(2);
        EXPECT_EQ("true", s.Lua("IsDone('Study')")) << "the room was not finished";
    }));
}

// Buttons whose pictures are missing or damaged are drawn as plain
// rectangles; a click on one presses it, so the menus still lead on.
TEST_F(DamagedGame, ButtonsWhosePictureFailedStillTakeClicks)
{
    Damaged({{"Textures/Interface/MenuButton.png", nullptr}, {"Textures/Interface/SmallButton.png", "damaged"}});
    ASSERT_EQ(0, RunInChild([&] {
        Session s;
        NewPlayer(s);
        s.Shot("23_button_pictures_failed");
        s.ClickUi("Menu.Options");
        s.Frames(10);
        EXPECT_EQ("COptionsScreen", s.Screen());
        s.ClickUi("Options.Back");
        s.Frames(10);
        EXPECT_EQ("CMainMenu", s.Screen());
    }));
}

// A resource script that is missing or damaged: the game does not start
// with screens the player cannot use; it says so and fails.
TEST_F(DamagedGame, AStartWhoseResourceScriptFailsSaysSoAndFails)
{
    const std::string res = ReadFile(fs::path(VEILMARK_SOURCE_DIR) / "data" / "Resource" / "main.res");
    const struct {
        const char* what;
        bool missing;
        std::string bytes;
    } cases[] = {
        {"missing", true, ""},
        {"empty", false, ""},
        {"garbage", false, "Sprite MenuButtonUp { texture = \x01\x02 garbage"},
        {"cut in half", false, res.substr(0, res.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Damaged({{"Resource/main.res", c.missing ? nullptr : c.bytes.c_str()}});
        ASSERT_EQ(0, RunInChild([&] {
            GameApp app;
            std::snprintf(app.GetTarn()->szAppPath, sizeof app.GetTarn()->szAppPath, "%s/",
                          fs::current_path().c_str());
            EXPECT_FALSE(app.Initiate());
            const auto& boxes = platform::headless::MessageBoxes();
            ASSERT_EQ(1u, boxes.size());
            EXPECT_NE(std::string::npos, boxes[0].text.find("main.res")) << boxes[0].text;
        }));
    }
}

// The first start, from the new player to the end of the game.
void FirstStart()
{
    Session s;
    s.Frames(10);
    EXPECT_EQ("CProfilesScreen", s.Screen()) << "no player yet: the players come first";
    s.Shot("01_profiles");

    // A name the game cannot use is refused with the reason.
    s.ClickUi("Profiles.Name");
    s.Type("..");
    s.ClickUi("Profiles.New");
    s.Frames(5);
    EXPECT_EQ("CMessageScreen", s.Screen());
    EXPECT_EQ("0", s.Lua("GM:GetProfilesCount()"));
    s.Shot("02_name_refused");
    s.ClickUi("Message.OK");
    s.Frames(5);
    EXPECT_EQ("CProfilesScreen", s.Screen());

    s.Key("Backspace");
    s.Key("Backspace");
    s.TypeInOneFrame("Keeper");
    s.ClickUi("Profiles.New");
    s.Frames(10);
    EXPECT_EQ("CMainMenu", s.Screen());
    EXPECT_EQ("Keeper", s.Lua("GM:GetCurrPlayer().name"));
    CheckGreeting(s, "Welcome, Keeper!");
    s.Shot("03_menu");

    // The options: the music slider dragged down, the game's cursor off.
    s.ClickUi("Menu.Options");
    s.Frames(10);
    EXPECT_EQ("COptionsScreen", s.Screen());
    const int left = int(s.Number("UiPoints['Options.Music'].left"));
    const int right = int(s.Number("UiPoints['Options.Music'].right"));
    s.Drag(right, int(s.Number("UiPoints['Options.Music'].y")), left + (right - left) / 4);
    EXPECT_NEAR(0.25, s.Number("GM:GetMusicVolume()"), 0.02);
    s.ClickUi("Options.Cursor");
    EXPECT_EQ("false", s.Lua("GM:GetShowCustomCursor()"));
    s.Shot("04_options");
    s.ClickUi("Options.Back");
    s.Frames(10);
    EXPECT_EQ("CMainMenu", s.Screen());

    // The intro, skipped with Escape once the lantern is lit and the title
    // has risen.
    s.ClickUi("Menu.Intro");
    s.Seconds(8);
    EXPECT_EQ("CIntroScreen", s.Screen());
    s.Shot("05_intro");
    s.Key("Escape");
    s.Frames(10);
    EXPECT_EQ("CMainMenu", s.Screen());

    // The study.
    s.ClickUi("Menu.Play");
    s.Frames(15);
    EXPECT_EQ("CLevelStudy", s.Screen());
    s.Shot("06_study");
    CheckNothingCovers(s, "StudyObjects", "the study as entered");

    s.ClickUi("Panel.Hint");
    // Marks on the room's clock a second before and a second after the
    // hint's recharge ends.
    for (const char* mark : {"19", "21"})
        s.Lua(std::string("TimerDoString('HintMark = ") + mark + "', " + mark + ", CurrentLevel.screen:GetTimer())");
    s.Frames(5);
    s.Shot("07_hint");
    const auto ground = EmptyGround(s);
    ASSERT_GE(ground.first, 0);
    s.Click(ground.first, ground.second);
    EXPECT_EQ("1", s.Lua("CurrentLevel.misses"));
    // Escape tapped between two frames asks whether to leave the room; tapped
    // again before the next frame, it answers no.
    s.Tap("Escape");
    EXPECT_EQ("CMessageScreen", s.Screen());
    s.Tap("Escape");
    s.Frames(5);
    EXPECT_EQ("CLevelStudy", s.Screen());

    // The hint recharges for twenty seconds: the button gives no hint before
    // (pressed at once, and again a second short of the time), and one after.
    {
        const auto hints = [&] { return s.Lua("GM:GetCurrPlayer().gameState:GetState('HintsUsed'):Get(0)"); };
        const auto until = [&](const std::string& mark) {
            for (int i = 0; i < 250 && s.Lua("HintMark") != mark; ++i)
                s.Frames(1);
            ASSERT_EQ(mark, s.Lua("HintMark"));
        };
        EXPECT_EQ("1", hints());
        s.ClickUi("Panel.Hint");
        EXPECT_EQ("1", hints());
        until("19");
        EXPECT_EQ("false", s.Lua("CurrentPanel.hint:IsEnabled()"));
        s.ClickUi("Panel.Hint");
        EXPECT_EQ("1", hints()) << "a hint before the twenty seconds";
        until("21");
        EXPECT_EQ("true", s.Lua("CurrentPanel.hint:IsEnabled()"));
        s.ClickUi("Panel.Hint");
        EXPECT_EQ("2", hints()) << "no hint after the twenty seconds";
    }

    // The captions of the plural tasks count down as their objects reach
    // the panel; the last one keeps the singular.
    struct Countdown {
        const char* object;  // the start of its objects' names
        const char* task;
        std::vector<std::string> captions;  // by objects left
    };
    const Countdown countdowns[] = {
        {"Feather", "TASK_FEATHER", {"Gull feather", "Gull feather", "2 gull feathers", "3 gull feathers"}},
        {"BrassKey", "TASK_KEY", {"Brass key", "Brass key", "2 brass keys"}}};
    std::map<std::string, size_t> remaining;
    const auto caption = [&](const std::string& task) {
        return s.Lua("CurrentPanel.captions['" + task + "'].label:GetText()");
    };
    for (const Countdown& c : countdowns) {
        remaining[c.task] = c.captions.size() - 1;
        EXPECT_EQ(c.captions.back(), caption(c.task));
    }

    for (const Thing& t : Things(s, "StudyObjects", "objects")) {
        if (!IsTask(s, t.name) || s.Lua("play_field:GetObject('" + t.name + "'):IsVisible()") != "true")
            continue;
        s.Click(t.x, t.y);
        EXPECT_EQ("false", s.Lua("play_field:HasObject('" + t.name + "')")) << t.name << " was not found";
        for (const Countdown& c : countdowns) {
            if (t.name.rfind(c.object, 0) != 0)
                continue;
            const std::string& expected = c.captions[--remaining[c.task]];
            for (int i = 0; i < 40 && caption(c.task) != expected; ++i)
                s.Frames(1);
            EXPECT_EQ(expected, caption(c.task)) << t.name << " reached the panel";
        }
    }
    s.Seconds(2);
    // The chest, locked: the room says so at its top.
    for (const Thing& t : Things(s, "StudyObjects", "extras"))
        if (t.name == "SeaChestClosed")
            s.Click(t.x, t.y);
    CheckRemark(s, "STUDY_CHEST_LOCKED");
    s.Shot("07_remark_chest_locked");
    // The crowbar, taken up, then from the inventory into the hand and onto the chest.
    for (const Thing& t : Things(s, "StudyObjects", "extras"))
        if (t.name == "Crowbar")
            s.Click(t.x, t.y);
    EXPECT_EQ("false", s.Lua("play_field:HasObject('Crowbar')"));
    s.ClickUi("Inventory");
    EXPECT_EQ("Crowbar", s.Lua("play_field:GetTool()"));
    // Quick clicks on the box, each between two frames, one right after the
    // other: the crowbar goes back, and into the hand again a frame later.
    s.QuickClickUi("Inventory");
    EXPECT_EQ("", s.Lua("play_field:GetTool()"));
    s.QuickClickUi("Inventory");
    s.Frames(1);
    EXPECT_EQ("Crowbar", s.Lua("play_field:GetTool()"));
    for (const Thing& t : Things(s, "StudyObjects", "extras"))
        if (t.name == "SeaChestClosed")
            s.Click(t.x, t.y);
    EXPECT_EQ("", s.Lua("play_field:GetTool()"));
    EXPECT_EQ("true", s.Lua("play_field:GetObject('Matchbox'):IsVisible()"));
    s.Shot("08_chest_open");
    CheckNothingCovers(s, "StudyObjects", "the chest opened");
    for (const Thing& t : Things(s, "StudyObjects", "objects"))
        if (t.name == "Matchbox")
            s.Click(t.x, t.y);
    s.Seconds(2);
    s.Shot("09_study_done");
    s.Seconds(3);

    // The lantern room.
    s.Frames(10);
    EXPECT_EQ("CLevelLanternRoom", s.Screen());
    s.Shot("10_lantern_room");
    CheckNothingCovers(s, "LanternRoomObjects", "the lantern room as entered");
    for (const Thing& t : Things(s, "LanternRoomObjects", "extras"))
        if (t.name == "LanternDark")
            s.Click(t.x, t.y);
    CheckRemark(s, "LANTERN_DARK");
    s.Shot("10_remark_lantern_dark");
    for (const Thing& t : Things(s, "LanternRoomObjects", "extras"))
        if (t.name == "Curtain")
            s.Click(t.x, t.y);
    s.Seconds(1.5);
    s.Shot("10_curtain_drawn");
    CheckNothingCovers(s, "LanternRoomObjects", "the curtain drawn aside");
    for (const Thing& t : Things(s, "LanternRoomObjects", "objects")) {
        if (!IsTask(s, t.name) || s.Lua("play_field:HasObject('" + t.name + "')") != "true")
            continue;
        if (t.name == "Moth") {
            // Caught where it flies now.
            const std::string o = "play_field:GetObject('Moth')";
            s.Click(int(s.Number(o + ":GetScrX()")), int(s.Number(o + ":GetScrY()")));
        } else {
            s.Click(t.x, t.y);
        }
        EXPECT_EQ("false", s.Lua("play_field:HasObject('" + t.name + "')")) << t.name << " was not found";
    }
    s.Seconds(4);
    s.Shot("11_lantern_lit");
    s.Seconds(4);
    EXPECT_EQ("CCreditsScreen", s.Screen());
    s.Seconds(10);
    s.Shot("12_credits");

    s.ClickUi("Credits.Back");
    s.Frames(10);
    EXPECT_EQ("CMainMenu", s.Screen());
    s.ClickUi("Menu.Exit");
    s.Frames(1);
}

// The order of the rooms' callbacks, from the Log rows.
void CheckCallbacks(const std::vector<std::string>& rows)
{
    std::vector<std::string> level;
    for (const std::string& row : rows)
        if (row.rfind("CLevel", 0) == 0)
            level.push_back(row.substr(0, row.find(' ')));
    auto first = [&](const std::string& call) {
        return size_t(std::find(level.begin(), level.end(), call) - level.begin());
    };
    auto last = [&](const std::string& call) {
        return size_t(level.rend() - std::find(level.rbegin(), level.rend(), call)) - 1;
    };
    for (const std::string room : {"CLevelStudy", "CLevelLanternRoom"}) {
        SCOPED_TRACE(room);
        const std::vector<std::string> inOrder = {"Create", "OnLoaded", "OnObjectMouseDown", "OnObjectFound",
                                                  "OnLastItemFound", "OnAllItemsFound", "OnDestroy"};
        for (size_t i = 0; i < inOrder.size(); ++i)
            ASSERT_LT(first(room + ":" + inOrder[i]), level.size()) << inOrder[i];
        for (size_t i = 1; i < inOrder.size(); ++i)
            EXPECT_LT(first(room + ":" + inOrder[i - 1]), first(room + ":" + inOrder[i])) << inOrder[i];
        // Every object reaches the panel after its find, the last one before the end.
        EXPECT_LT(last(room + ":OnObjectFound"), first(room + ":OnLastItemFound"));
        EXPECT_LT(last(room + ":OnObjectReachPanel"), first(room + ":OnAllItemsFound"));
        EXPECT_LT(first(room + ":OnLastItemFound"), last(room + ":OnObjectReachPanel"));
    }
    // The study ends before the lantern room begins (the study's screen is
    // deleted, and told so, a frame later).
    EXPECT_LT(first("CLevelStudy:OnAllItemsFound"), first("CLevelLanternRoom:Create"));
    // The tool's way in the study: found, taken from the box, applied.
    const auto row = [&](const std::string& text) {
        return size_t(std::find(rows.begin(), rows.end(), text) - rows.begin());
    };
    EXPECT_LT(row("CLevelStudy:OnToolFound Crowbar"), row("CLevelStudy:OnSetTool Crowbar"));
    EXPECT_LT(row("CLevelStudy:OnSetTool Crowbar"), row("CLevelStudy:OnToolApply Crowbar SeaChestClosed"));
    EXPECT_LT(row("CLevelStudy:OnToolApply Crowbar SeaChestClosed"), rows.size());
}

// The names the game's scripts need of the program that it does not bind
// (empty when it binds them all).
std::string MissingNames()
{
    Session s;
    std::string missing;
    for (const char* name : {"CreateScriptedScreen", "load_level", "CTask", "CreateCreditsText", "vector_players",
                             "CGameManager", "Log", "GetString", "CreateAnimation"})
        if (s.Lua(name) == "nil")
            missing += std::string(" ") + name;
    if (s.Lua("type(GM.GetPlayers)") != "function")
        missing += " GM:GetPlayers";
    return missing;
}

TEST_F(Playthrough, FromTheFirstPlayerToTheCreditsAndBackToTheMenu)
{
    fs::remove_all(SaveFolder());
    // A script name the game needs that the program no longer binds fails
    // here, naming it, before the playthrough would fail somewhere deeper.
    const int bound = RunInChild([] {
        const std::string missing = MissingNames();
        if (!missing.empty()) {
            std::printf("not bound:%s\n", missing.c_str());
            std::fflush(nullptr);
            std::_Exit(77);
        }
    });
    ASSERT_EQ(0, bound) << "the program does not bind all the game's script names (see above)";
    fs::remove_all(SaveFolder());
    ASSERT_EQ(0, RunInChild(FirstStart)) << "the first start failed (its messages are above)";

    const std::string log = ReadFile(SaveFolder() / "Log.html");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(std::string::npos, log.find(">Error:<")) << "an error row in Log.html";
    const std::vector<std::string> rows = LuaRows(log);
    CheckCallbacks(rows);
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "CPanel:UseHint"));
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "PlayHintComposition"));

    // The saved players: the list names the player, its state file holds the
    // preferences set and the progress made; both checksums hold.
    Tessarin::XMLDocument players("Players");
    ASSERT_TRUE(players.Load((SaveFolder() / "data" / "users.xml").string()));
    EXPECT_TRUE(ChecksumHolds(players, "Profiles"));
    EXPECT_EQ("Keeper", Attribute(Child(players.GetRoot(), "Profiles"), "CurrentPlayer"));

    Tessarin::XMLDocument state("GameState");
    ASSERT_TRUE(state.Load((SaveFolder() / "data" / "Keeper_state.xml").string()));
    EXPECT_TRUE(ChecksumHolds(state, "Data"));
    const Element preferences = Child(Child(state.GetRoot(), "Data"), "Preferences");
    ASSERT_TRUE(preferences);
    EXPECT_NEAR(0.25, std::atof(Child(preferences, "MusicVolume")->GetText().c_str()), 0.02);
    EXPECT_EQ("0", Child(preferences, "CustomCursor")->GetText());
    const std::string tags = Child(Child(state.GetRoot(), "Data"), "Tags")->GetString("");
    for (const char* done : {"Study", "LanternRoom", "ChestOpened", "HintsUsed"})
        EXPECT_NE(std::string::npos, tags.find(std::string("\"") + done + "\"")) << done << "\n" << tags;

    // The second start: the player is back at the main menu, a name already
    // taken is refused, and the window's close button ends the game.
    ASSERT_EQ(0, RunInChild([] {
        Session s;
        s.Frames(10);
        EXPECT_EQ("CMainMenu", s.Screen());
        EXPECT_EQ("Keeper", s.Lua("GM:GetCurrPlayer().name"));
        EXPECT_EQ("", s.Lua("GM.last_players_load_result_"));
        CheckGreeting(s, "Welcome back, Keeper!");
        s.Shot("13_second_start");
        s.ClickUi("Menu.Players");
        s.Frames(10);
        s.ClickUi("Profiles.Name");
        s.Type("keeper");
        s.ClickUi("Profiles.New");
        s.Frames(5);
        EXPECT_EQ("CMessageScreen", s.Screen());
        EXPECT_EQ("1", s.Lua("GM:GetProfilesCount()"));
        platform::headless::Event close;
        close.type = platform::headless::Event::Close;
        platform::headless::PostEvent(close);
        s.Frames(1);
    })) << "the second start failed";
    const std::string second = ReadFile(SaveFolder() / "Log.html");
    EXPECT_EQ(std::string::npos, second.find(">Error:<")) << "an error row in Log.html";
    EXPECT_TRUE(players.Load((SaveFolder() / "data" / "users.xml").string()));
    EXPECT_TRUE(ChecksumHolds(players, "Profiles"));

    // A start in full screen (as the last one ended) with the pointer resting
    // on a 1280 x 1024 desktop, which shows the game 1.25 times as large with
    // bars of 32 above and below: at (560, 600) the pointer is over Intro (its
    // unscaled place would be over Change player). From the first frame on,
    // Intro alone is lit.
    const auto restingPointer = [] {
        Session s(1280, 1024, 560, 600);
        EXPECT_TRUE(s.app.IsFullScreen());
        for (int frame = 0; frame < 3; ++frame) {
            s.Frames(1);
            EXPECT_EQ("Menu.Intro", LitButtons()) << "frame " << frame;
        }
        platform::headless::Event close;
        close.type = platform::headless::Event::Close;
        platform::headless::PostEvent(close);
        s.Frames(1);
    };
    ASSERT_EQ(0, RunInChild(restingPointer)) << "the start with the pointer resting failed";

    // Damaged files: the player is told in plain words what was lost, over
    // the screen the game starts with (the players: none is left).
    struct Damage {
        const char* file;
        const char* says;
    };
    for (const Damage& damage : {Damage{"Keeper_state.xml", "The saved game of Keeper could not be read"},
                                 Damage{"users.xml", "The list of players could not be read"}}) {
        SCOPED_TRACE(damage.file);
        const fs::path path = SaveFolder() / "data" / damage.file;
        // One digit of the stored checksum, changed as a disk error would.
        std::string text = ReadFile(path);
        size_t digit = text.find("Value=\"");
        ASSERT_NE(std::string::npos, digit);
        digit += text[digit + 7] == '-' ? 8 : 7;
        text[digit] = text[digit] == '9' ? '8' : char(text[digit] + 1);
        std::ofstream(path, std::ios::binary) << text;
        ASSERT_EQ(0, RunInChild([&] {
            Session s;
            s.Frames(10);
            EXPECT_EQ("CMessageScreen", s.Screen());
            EXPECT_EQ("0", s.Lua("GM:GetProfilesCount()"));
            s.Shot(std::string("14_damaged_") + damage.file);
            s.ClickUi("Message.OK");
            s.Frames(10);
            EXPECT_EQ("CProfilesScreen", s.Screen());
        }));
        const std::vector<std::string> told = LuaRows(ReadFile(SaveFolder() / "Log.html"));
        EXPECT_NE(told.end(), std::find_if(told.begin(), told.end(), [&](const std::string& row) {
                      return row.rfind(std::string("DisplayMessage ") + damage.says, 0) == 0;
                  }));
        // Put aside, never deleted: the damaged file is still in the save folder.
        bool kept = false;
        for (const auto& entry : fs::recursive_directory_iterator(SaveFolder()))
            kept = kept || (entry.path().filename() == damage.file && entry.path().parent_path() != path.parent_path());
        EXPECT_TRUE(kept) << "the damaged " << damage.file << " was not put aside";
    }
}

// The players list of the Profiles screen, as a player sees and uses it.
struct PlayersList {
    Session& s;

    int Count() { return int(s.Number("GM:GetProfilesCount()")); }
    // The rows drawn (no more than the players).
    int Rows() { return std::min(Count(), int(s.Number("UiPoints['Profiles.List'].rows or 6"))); }
    std::string Selected() { return s.Lua("ProfilesScreen.list:GetSelectedName()"); }

    // The drawn row that carries the highlight: the one whose selection
    // leaves the picture as it is; -1 when no drawn row has it. The list's
    // selection is left on that row.
    int Highlighted()
    {
        const Pixels drawn = s.Drawn();
        for (int row = 0; row < Rows(); ++row) {
            s.Lua("ProfilesScreen.list:SetSelectedPos(" + std::to_string(row) + ")");
            if (s.Drawn().rgb == drawn.rgb)
                return row;
        }
        return -1;
    }

    // The player shown in a row, as a click on it selects it. A click that
    // comes with a move is judged a frame after the move, hence the frame.
    std::string ClickRow(int row)
    {
        const std::string list = "UiPoints['Profiles.List']";
        s.QuickClick(int(s.Number(list + ".x")),
                     int(s.Number(list + ".y + " + std::to_string(row) + " * " + list + ".row")));
        s.Frames(1);
        return Selected();
    }

    // Whether an arrow beside the list is there to be clicked.
    bool Arrow(const char* name) { return s.Lua(std::string("ProfilesScreen.") + name + ":IsVisible()") == "true"; }

    // Scrolls to the top with the arrows, then down a row at a time until a
    // row shows the player, and clicks it; false when no row ever shows it.
    bool Choose(const std::string& name)
    {
        for (int i = 0; i < Count() && Arrow("up"); ++i)
            s.ClickUi("Profiles.Up");
        for (int view = 0; view <= Count(); ++view) {
            for (int row = 0; row < Rows(); ++row)
                if (ClickRow(row) == name)
                    return true;
            if (!Arrow("down"))
                return false;
            s.ClickUi("Profiles.Down");
        }
        return false;
    }

    // A player is shown in the list and highlighted.
    void CheckChosenShown(const std::string& name, const std::string& when)
    {
        const int row = Highlighted();
        EXPECT_LE(0, row) << when << ": " << name << " is not highlighted in any row drawn";
        EXPECT_EQ(name, Selected()) << when << ": the highlighted row is not " << name;
    }
    void CheckCurrentShown(const std::string& when) { CheckChosenShown(s.Lua("GM:GetCurrPlayer().name"), when); }
};

// Nine players, more than the list shows at once (as a save folder may hold
// them). The current player, wherever it stands in the list, is shown and
// highlighted when the list opens, with an arrow on each side where more
// players lie; players beyond the sixth are reached with the arrows beside
// the list and selected, the arrow keys move the choice through the whole
// list and stop at its ends, and a player beyond the sixth is deleted. A
// player selected, or asked about for deletion, while scrolled out of view
// is brought back into it; the arrow keys under the question move nothing.
void ManyPlayers()
{
    Session s;
    s.Frames(10);
    PlayersList list{s};
    const int players = 9;
    const auto name = [](int i) { return "Keeper" + std::to_string(i); };
    for (int i = 1; i <= players; ++i)
        ASSERT_EQ("true", s.Lua("GM:AddPlayer('" + name(i) + "')"));
    const auto openList = [&] {
        s.Lua("ShowProfiles()");
        s.Frames(10);
        ASSERT_EQ("CProfilesScreen", s.Screen());
    };
    // An arrow shows only where more players lie.
    const struct {
        int current;
        bool up, down;
    } opened[] = {{1, false, true}, {6, false, true}, {7, true, true}, {9, true, false}};
    for (const auto& o : opened) {
        const int i = o.current;
        s.Lua("GM:SetCurrPlayer('" + name(i) + "')");
        openList();
        list.CheckCurrentShown(name(i) + " current");
        EXPECT_EQ(o.up, list.Arrow("up")) << name(i) << " current";
        EXPECT_EQ(o.down, list.Arrow("down")) << name(i) << " current";
    }
    s.Shot("17_many_players");

    // The list scrolled away from the chosen player: it comes back into view
    // as it is selected.
    const auto scrollAway = [&](const std::string& chosen) {
        s.ClickUi(list.Arrow("up") ? "Profiles.Up" : "Profiles.Down");
        ASSERT_NE(chosen, list.Selected()) << chosen << " still in view";
    };
    for (int i : {7, 1, 9}) {
        ASSERT_TRUE(list.Choose(name(i))) << name(i) << " cannot be reached in the list";
        scrollAway(name(i));
        s.ClickUi("Profiles.Select");
        EXPECT_EQ(name(i), list.Selected()) << "selected out of view";
        s.Frames(10);
        EXPECT_EQ(name(i), s.Lua("GM:GetCurrPlayer().name"));
        openList();
        list.CheckCurrentShown(name(i) + " selected");
    }

    // The arrow keys, from the last player up to the first and down again;
    // at either end the choice stays.
    for (int i = players - 1; i >= 0; --i) {
        s.Key("Up");
        EXPECT_EQ(name(std::max(i, 1)), list.Selected()) << "Up";
    }
    list.CheckChosenShown(name(1), "the Up key");
    s.Shot("18_players_top");
    for (int i = 2; i <= players + 1; ++i) {
        s.Key("Down");
        EXPECT_EQ(name(std::min(i, players)), list.Selected()) << "Down";
    }
    list.CheckChosenShown(name(players), "the Down key");

    // A player beyond the sixth, deleted; asked about, it is brought into
    // view, and the arrow keys under the question move nothing. The current
    // one stays shown.
    ASSERT_TRUE(list.Choose(name(8)));
    scrollAway(name(8));
    s.ClickUi("Profiles.Delete");
    s.Frames(5);
    ASSERT_EQ("CMessageScreen", s.Screen());
    EXPECT_EQ(name(8), list.Selected()) << "asked about out of view";
    s.Key("Up");
    s.Key("Down");
    s.Key("Down");
    EXPECT_EQ(name(8), s.Lua("ProfilesScreen.chosen")) << "the arrow keys under the question";
    s.ClickUi("Message.Yes");
    s.Frames(5);
    EXPECT_EQ(players - 1, list.Count());
    EXPECT_EQ("nil", s.Lua("GM:GetPlayer('" + name(8) + "')"));
    list.CheckCurrentShown("a player deleted");
    s.ClickUi("Profiles.Back");
    s.Frames(10);
    s.ClickUi("Menu.Exit");
    s.Frames(1);
}

// More players than the list shows at once are all within reach.
TEST_F(Playthrough, EveryPlayerOfALongListIsShownAndReached)
{
    fs::remove_all(SaveFolder());
    ASSERT_EQ(0, RunInChild(ManyPlayers)) << "its messages are above";
    EXPECT_EQ(std::string::npos, ReadFile(SaveFolder() / "Log.html").find(">Error:<")) << "an error row in Log.html";
}

// The message cards showing, from the bottom up.
int Cards(Session& s) { return int(s.Number("MessageScreens and #MessageScreens or 0")); }

// Keys go to what is on top of the players' screen at the first start: the
// console, or a message card. What is typed into the open console (its own
// key's frame included) stays there; Enter with no name shows a card, the
// next Enter answers it as its default button, Escape as its close, and
// letters typed meanwhile never reach the name field; Alt+Enter answers no
// card and enters no name. Cards stacked (as two
// start messages stack) each have a name of their own: the top one alone
// shows, under one veil, and alone is lit; the card left on top when it
// closes has the veil again; Enter held answers the top one alone, and each
// card's buttons answer that card.
void KeysOnTop()
{
    Session s;
    s.Frames(10);
    ASSERT_EQ("CProfilesScreen", s.Screen());
    const auto field = [&] { return s.Lua("ProfilesScreen.field:GetText()"); };
    Tessarin::CConsole* console = Tessarin::CConsole::GetInstance();

    // The console's key and a letter in one frame: the letter was the
    // screen's, the console takes what comes after.
    platform::headless::KeyDown("`");
    s.Key("A", "a");
    platform::headless::KeyUp("`");
    s.Frames(1);
    ASSERT_TRUE(console->IsVisible());
    EXPECT_EQ("", console->GetInput());
    EXPECT_EQ("a", field());
    for (const char* key : {"P", "R", "I", "N", "T", "9", "5", "0"}) {
        const char* text = std::strcmp(key, "9") == 0 ? "(" : std::strcmp(key, "0") == 0 ? ")" : key;
        s.Key(key, std::string(1, char(std::tolower(*text))).c_str());
    }
    s.Key("Return");
    EXPECT_EQ("5", console->GetOutput().front());
    s.Shot("20_console_over_players");
    s.Key("`");
    EXPECT_FALSE(console->IsVisible());
    EXPECT_EQ("a", field());
    EXPECT_EQ("0", s.Lua("GM:GetProfilesCount()"));
    s.Key("Backspace");
    EXPECT_EQ("", field()) << "the closed console gives the keyboard back";

    // Alt+Enter switches the display and is nobody's Enter: a name typed
    // makes no player, and a card that shows stays.
    const auto altEnter = [&] {
        const bool fullScreen = s.app.IsFullScreen();
        platform::headless::KeyDown("Left Alt");
        s.Key("Return");
        platform::headless::KeyUp("Left Alt");
        s.Frames(1);
        EXPECT_NE(fullScreen, s.app.IsFullScreen()) << "Alt+Enter switches the display";
    };
    s.Type("ann");
    for (int i = 0; i < 2; ++i)
        altEnter();
    s.Frames(5);
    EXPECT_EQ("ann", field());
    EXPECT_EQ(0, Cards(s));
    EXPECT_EQ("0", s.Lua("GM:GetProfilesCount()"));
    for (int i = 0; i < 3; ++i)
        s.Key("Backspace");
    ASSERT_EQ("", field());

    s.Key("Return");
    EXPECT_EQ(1, Cards(s));
    for (int i = 0; i < 2; ++i)
        altEnter();
    s.Frames(5);
    EXPECT_EQ(1, Cards(s)) << "Alt+Enter answered the card";
    s.Type("ab");
    EXPECT_EQ("", field());
    s.Key("Return");
    EXPECT_EQ(0, Cards(s));
    s.Frames(5);
    EXPECT_EQ("CProfilesScreen", s.Screen());
    s.Key("Return");
    EXPECT_EQ(1, Cards(s));
    s.Key("Escape");
    EXPECT_EQ(0, Cards(s));
    s.Frames(5);
    EXPECT_EQ("CProfilesScreen", s.Screen());
    EXPECT_EQ("0", s.Lua("GM:GetProfilesCount()"));

    s.Lua("DisplayMessage('First', 'The card at the bottom.')");
    s.Frames(5);
    s.Lua("DisplayMessage('Second', 'The card in the middle.')");
    s.Lua("AskQuestion('Third', 'The card on top?', function() end)");
    s.Frames(5);
    ASSERT_EQ(3, Cards(s));
    const std::string bottom = s.Lua("MessageScreens[1].name");
    EXPECT_EQ("true", s.Lua("MessageScreens[1].name ~= MessageScreens[2].name and "
                            "MessageScreens[2].name ~= MessageScreens[3].name"));
    s.Shot("19_stacked_cards");
    // Nothing of the cards below shows: neither through the top one nor as
    // a darker veil around it. (Their soft outline lies under the top one's,
    // which is drawn over it.)
    const Pixels three = s.Drawn();
    const auto belowOpacity = [&](const char* opacity) {
        for (const char* card : {"MessageScreens[1]", "MessageScreens[2]"})
            ASSERT_EQ("nil", s.Lua(std::string(card) + ".screen:SetOpacity(" + opacity + ")"));
    };
    belowOpacity("0");
    const Pixels top = s.Drawn();
    belowOpacity("1");
    // The card's picture is 600 x 340 around the middle; its outline keeps
    // within 12 pixels of its edges.
    const auto outline = [](int x, int y) {
        const bool on = x >= 212 && x < 812 && y >= 214 && y < 554;
        const bool inside = x >= 224 && x < 800 && y >= 226 && y < 542;
        return on && !inside;
    };
    Box below;
    for (int y = 0; y < three.height && y < top.height; ++y)
        for (int x = 0; x < three.width && x < top.width; ++x)
            if (three.At(x, y) != top.At(x, y) && !outline(x, y))
                below.Add(x, y);
    EXPECT_TRUE(below.Empty()) << "the cards below show at " << below;
    // Between Yes and No, where the OK of the cards below lies, nothing is lit.
    s.Move(int(s.Number("UiPoints['Message.OK'].x")), int(s.Number("UiPoints['Message.OK'].y")));
    EXPECT_EQ("", LitButtons());

    s.ClickUi("Message.No");
    EXPECT_EQ(2, Cards(s));
    s.Frames(5);
    // The card left on top is veiled again: around it the game is as dark as
    // under three cards (and darker than under none, see below).
    const std::pair<int, int> around[] = {{60, 300}, {110, 490}, {300, 650}, {950, 700}};
    const Pixels two = s.Drawn();
    for (const auto& at : around)
        EXPECT_EQ(three.At(at.first, at.second), two.At(at.first, at.second)) << at.first << "," << at.second;
    platform::headless::KeyDown("Return");
    s.Frames(3);
    platform::headless::KeyUp("Return");
    s.Frames(5);
    EXPECT_EQ(1, Cards(s)) << "Enter held answers the top card alone";
    EXPECT_EQ(bottom, s.Lua("MessageScreens[1] and MessageScreens[1].name"));
    s.ClickUi("Message.OK");
    EXPECT_EQ(0, Cards(s));
    s.Frames(5);
    EXPECT_EQ("CProfilesScreen", s.Screen());
    const Pixels none = s.Drawn();
    for (const auto& at : around)
        EXPECT_NE(none.At(at.first, at.second), two.At(at.first, at.second)) << at.first << "," << at.second;
}

TEST_F(Playthrough, KeysGoToTheConsoleOrTheCardOnTop)
{
    fs::remove_all(SaveFolder());
    ASSERT_EQ(0, RunInChild(KeysOnTop)) << "its messages are above";
}

// A thing of a room's table, clicked where the player sees it.
void ClickThing(Session& s, const std::string& table, const std::string& list, const std::string& name)
{
    for (const Thing& t : Things(s, table, list))
        if (t.name == name)
            s.Click(t.x, t.y);
}

// The menu's question in a room, and its answer.
void AnswerMenu(Session& s, const char* answer)
{
    s.ClickUi("Level.Menu");
    s.Frames(3);
    EXPECT_EQ("CMessageScreen", s.Screen());
    s.ClickUi(std::string("Message.") + answer);
    s.Frames(10);
}

// The study, from a new player: two objects found, the crowbar picked up, a
// miss and a hint; then the menu's question, answered No (the room goes on
// with its hint button, the button's recharge and the tool box), then Yes.
void LeaveTheStudyMidway()
{
    Session s;
    s.Frames(10);
    s.ClickUi("Profiles.Name");
    s.Type("Keeper");
    s.ClickUi("Profiles.New");
    s.Frames(10);
    s.ClickUi("Menu.Play");
    s.Frames(15);
    ASSERT_EQ("CLevelStudy", s.Screen());
    for (const char* name : {"Feather1", "Spyglass"})
        ClickThing(s, "StudyObjects", "objects", name);
    ClickThing(s, "StudyObjects", "extras", "Crowbar");
    const auto ground = EmptyGround(s);
    s.Click(ground.first, ground.second);
    s.ClickUi("Panel.Hint");
    EXPECT_EQ("false", s.Lua("CurrentPanel.hint:IsEnabled()"));

    AnswerMenu(s, "No");
    EXPECT_EQ("CLevelStudy", s.Screen());
    s.Seconds(10);
    EXPECT_EQ("true", s.Lua("CurrentPanel.recharge:IsVisible()"));
    EXPECT_LE(4, s.Number("CurrentPanel.recharge:GetAnimation():GetFrame()")) << "the hint does not recharge";
    s.Seconds(11);
    EXPECT_EQ("true", s.Lua("CurrentPanel.hint:IsEnabled()")) << "the hint does not recharge";
    s.ClickUi("Inventory");
    EXPECT_EQ("Crowbar", s.Lua("play_field:GetTool()")) << "the tool box does not answer";
    s.ClickUi("Inventory");
    EXPECT_EQ("", s.Lua("play_field:GetTool()"));

    AnswerMenu(s, "Yes");
    EXPECT_EQ("CMainMenu", s.Screen());
    s.ClickUi("Menu.Exit");
    s.Frames(1);
}

// The study as it was left; the crowbar from the box opens the chest, the
// rest is found, and the room is left again (Escape) while the last object
// flies; the window is closed.
void EndTheStudyInFlight()
{
    Session s;
    s.Frames(10);
    s.ClickUi("Menu.Play");
    s.Frames(15);
    ASSERT_EQ("CLevelStudy", s.Screen());
    s.Shot("15_study_as_left");
    for (const char* name : {"Feather1", "Spyglass", "Crowbar"})
        EXPECT_EQ("false", s.Lua(std::string("play_field:HasObject('") + name + "')")) << name;
    for (const char* name : {"Feather1", "Spyglass"})
        EXPECT_FALSE(IsTask(s, name)) << name;
    EXPECT_EQ("2", s.Lua("play_field:GetLevelScreen():GetTask('Feather2'):GetNumberOfObjects()"));
    EXPECT_EQ(s.Lua("string.format(GetString('TASK_FEATHERS'), 2)"),
              s.Lua("CurrentPanel.captions.TASK_FEATHER.label:GetText()"));
    EXPECT_EQ("0", s.Lua("CurrentPanel.captions.TASK_SPYGLASS.left"));
    EXPECT_EQ(s.Lua("string.format(GetString('LEVEL_MISSES'), 1)"), s.Lua("CurrentLevel.missLabel:GetText()"));

    s.ClickUi("Inventory");
    EXPECT_EQ("Crowbar", s.Lua("play_field:GetTool()")) << "the crowbar is not in the box";
    ClickThing(s, "StudyObjects", "extras", "SeaChestClosed");
    EXPECT_EQ("true", s.Lua("play_field:GetObject('Matchbox'):IsVisible()"));
    for (const Thing& t : Things(s, "StudyObjects", "objects"))
        if (t.name != "Matchbox" && s.Lua("play_field:HasObject('" + t.name + "')") == "true")
            s.Click(t.x, t.y);
    s.Seconds(2);
    ClickThing(s, "StudyObjects", "objects", "Matchbox");
    EXPECT_EQ("false", s.Lua("play_field:GetLevelScreen():HasTaskObjects()"));
    s.Key("Escape");
    s.ClickUi("Message.Yes");
    s.Frames(10);
    EXPECT_EQ("CMainMenu", s.Screen());
    platform::headless::Event close;
    close.type = platform::headless::Event::Close;
    platform::headless::PostEvent(close);
    s.Frames(1);
}

// The study ends as soon as it is entered; in the lantern room the curtain
// is drawn and the oil can found, and the room is left.
void LeaveTheLanternRoomMidway()
{
    Session s;
    s.Frames(10);
    s.ClickUi("Menu.Play");
    s.Frames(15);
    EXPECT_EQ("CLevelStudy", s.Screen());
    s.Seconds(4);
    ASSERT_EQ("CLevelLanternRoom", s.Screen()) << "the study found complete did not end";
    ClickThing(s, "LanternRoomObjects", "extras", "Curtain");
    s.Seconds(1.5);
    ClickThing(s, "LanternRoomObjects", "objects", "OilCan");
    EXPECT_EQ("false", s.Lua("play_field:HasObject('OilCan')"));
    s.Seconds(2);
    AnswerMenu(s, "Yes");
    EXPECT_EQ("CMainMenu", s.Screen());
    s.ClickUi("Menu.Exit");
    s.Frames(1);
}

// The lantern room as it was left, then played to the credits.
void EndTheLanternRoom()
{
    Session s;
    s.Frames(10);
    s.ClickUi("Menu.Play");
    s.Frames(15);
    ASSERT_EQ("CLevelLanternRoom", s.Screen());
    s.Shot("16_lantern_room_as_left");
    CheckNothingCovers(s, "LanternRoomObjects", "the lantern room as left, the curtain aside");
    EXPECT_EQ("false", s.Lua("play_field:HasObject('OilCan')"));
    EXPECT_EQ("true", s.Lua("play_field:IsIgnoredOnTestPoint('Curtain')"));
    EXPECT_EQ("false", s.Lua("play_field:IsIgnoredOnTestPoint('Journal')"));
    EXPECT_EQ(s.Number("CurrentLevel.info.Curtain.x + LanternRoomObjects.curtainOpen.x"),
              s.Number("play_field:GetObject('Curtain'):GetX()"));
    for (const Thing& t : Things(s, "LanternRoomObjects", "objects")) {
        if (!IsTask(s, t.name) || s.Lua("play_field:HasObject('" + t.name + "')") != "true")
            continue;
        const std::string o = "play_field:GetObject('" + t.name + "')";
        if (t.name == "Moth")
            s.Click(int(s.Number(o + ":GetScrX()")), int(s.Number(o + ":GetScrY()")));
        else
            s.Click(t.x, t.y);
        EXPECT_EQ("false", s.Lua("play_field:HasObject('" + t.name + "')")) << t.name << " was not found";
    }
    s.Seconds(9);
    EXPECT_EQ("CCreditsScreen", s.Screen());
    s.ClickUi("Credits.Back");
    s.Frames(10);
    s.ClickUi("Menu.Exit");
    s.Frames(1);
}

// The tags of the player's saved state, as the file prints them.
std::string SavedTags()
{
    Tessarin::XMLDocument state("GameState");
    EXPECT_TRUE(state.Load((SaveFolder() / "data" / "Keeper_state.xml").string()));
    EXPECT_TRUE(ChecksumHolds(state, "Data"));
    const Element tags = Child(Child(state.GetRoot(), "Data"), "Tags");
    return tags ? tags->GetString("") : std::string();
}

// A room left through the menu before it is finished is as the player left
// it at the next start: the objects found are gone from the room and the
// task list, the crowbar picked up is in the box, the misses are counted, the
// curtain hangs aside. A room whose last object was still flying when it was
// left ends as soon as it is entered again. Each start is a new program over
// the same save folder; none writes an error row.
TEST_F(Playthrough, ARoomLeftBeforeItsEndIsAsItWasLeftAtTheNextStart)
{
    fs::remove_all(SaveFolder());
    const auto play = [](const char* name, void (*start)()) {
        const bool ran = RunInChild(start) == 0;
        EXPECT_TRUE(ran) << name << " failed (its messages are above)";
        EXPECT_EQ(std::string::npos, ReadFile(SaveFolder() / "Log.html").find(">Error:<"))
            << "an error row in Log.html after " << name;
        return ran;
    };
    ASSERT_TRUE(play("LeaveTheStudyMidway", LeaveTheStudyMidway));
    ASSERT_TRUE(play("EndTheStudyInFlight", EndTheStudyInFlight));
    std::string tags = SavedTags();
    // Left before its end: the next start must end it.
    EXPECT_EQ(std::string::npos, tags.find("\"Study\" Value=\"1\"")) << tags;

    ASSERT_TRUE(play("LeaveTheLanternRoomMidway", LeaveTheLanternRoomMidway));
    tags = SavedTags();
    EXPECT_EQ(std::string::npos, tags.find("<Tag Name=\"Study\">")) << "the ended study is still kept\n" << tags;
    EXPECT_NE(std::string::npos, tags.find("<Tag Name=\"LanternRoom\">")) << tags;

    ASSERT_TRUE(play("EndTheLanternRoom", EndTheLanternRoom));
    tags = SavedTags();
    for (const char* done : {"\"Study\" Value=\"1\"", "\"LanternRoom\" Value=\"1\""})
        EXPECT_NE(std::string::npos, tags.find(done)) << done << "\n" << tags;
    EXPECT_EQ(std::string::npos, tags.find("\"Found\"")) << "the ended rooms are still kept\n" << tags;
}

// Clicks that come with a jump of the pointer (a move and a press between two
// frames, as touch screens, tablets, remote desktops and input tools give
// them) are judged where they came. The pointer rests on the tool box before
// each: the crowbar taken from the box opens the chest at a jump and a click,
// and every object of the study is found by one.
void JumpAndClickInTheStudy()
{
    Session s;
    NewPlayer(s);
    s.ClickUi("Menu.Play");
    s.Frames(15);
    ASSERT_EQ("CLevelStudy", s.Screen());
    const auto jumpFromTheBox = [&](int x, int y) {
        s.Move(int(s.Number("UiPoints['Inventory'].x")), int(s.Number("UiPoints['Inventory'].y")));
        s.QuickClick(x, y);
        s.Frames(2);
    };

    ClickThing(s, "StudyObjects", "extras", "Crowbar");
    s.ClickUi("Inventory");
    ASSERT_EQ("Crowbar", s.Lua("play_field:GetTool()"));
    for (const Thing& t : Things(s, "StudyObjects", "extras"))
        if (t.name == "SeaChestClosed")
            jumpFromTheBox(t.x, t.y);
    EXPECT_EQ("true", s.Lua("play_field:GetObject('Matchbox'):IsVisible()")) << "the chest was not opened";

    int found = 0;
    for (const Thing& t : Things(s, "StudyObjects", "objects")) {
        if (!IsTask(s, t.name) || s.Lua("play_field:GetObject('" + t.name + "'):IsVisible()") != "true")
            continue;
        jumpFromTheBox(t.x, t.y);
        EXPECT_EQ("false", s.Lua("play_field:HasObject('" + t.name + "')")) << t.name << " was not found";
        ++found;
    }
    EXPECT_LE(5, found) << "too few objects tried";
}

TEST_F(Playthrough, AClickRightAfterAJumpIsJudgedWhereItCame)
{
    fs::remove_all(SaveFolder());
    EXPECT_EQ(0, RunInChild(JumpAndClickInTheStudy)) << "the study played by jumps failed (its messages are above)";
}

}  // namespace
