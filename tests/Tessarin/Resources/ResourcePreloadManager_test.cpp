// The preload manager's groups and purging, its frame-rate test over an
// injected frame rate, the folder listing and its script class.
#include "Tessarin/Resources/ResourcePreloadManager.h"

#include "Tessarin/Resources/ResourceManager.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/Script/ScriptUtils.h"
#include "tests/Tessarin/Resources/ResourcesTestSupport.h"

#include <numeric>
#include <vector>

using namespace restest;
using Tessarin::CResourceManager;
using Tessarin::CResourcePreloadManager;

namespace {

// Expected group lists, each entry in the "name:distance" form that GroupNames builds.
typedef std::vector<std::string> Names;

template <class T>
T Global(lua_State* L, const char* name)
{
    const luabind::object globals = luabind::globals(L);
    return luabind::object_cast<T>(globals[name]);
}

// A manager whose frame rate is the test's.
class TestManager : public CResourcePreloadManager {
public:
    // The rate that ReadFrameRate reports; set it before each Update that should record it.
    uint32_t rate = 60;

protected:
    // Replaces the real frame-rate source, so verdicts depend only on the numbers a test supplies.
    uint32_t ReadFrameRate() override { return rate; }
};

// The frame rates go into the history without a verdict being asked for.
void Feed(TestManager& manager, const std::vector<uint32_t>& rates)
{
    // Updates of 0 seconds never use up a 1000-second delay, so each Update only records the rate
    // and the test asks IsFrameRateOK itself.
    manager.SetThreadResourceLoadDelay(1000.0f);
    for (uint32_t rate : rates) {
        manager.rate = rate;
        manager.Update(0.0f);
    }
}

// Flattening each group to "name:distance" lets a whole group list, order included, be compared in
// one check.
std::vector<std::string> GroupNames(const CResourcePreloadManager& manager)
{
    std::vector<std::string> names;
    for (const auto& group : manager.GetGroups())
        names.push_back(group.name + ":" + std::to_string(group.distance));
    return names;
}

TEST(PreloadManagerTest, FrameRateVerdict)
{
    // One rate short of a full ten-entry history.
    const std::vector<uint32_t> nine40s(9, 40);
    auto with = [](std::vector<uint32_t> rates, uint32_t last) {
        rates.push_back(last);
        return rates;
    };
    std::vector<uint32_t> sum410 = with(nine40s, 46);
    // The average is 41. A newest rate of 46 passing while 45 fails shows the threshold here is
    // 40.
    sum410[0] = 44;  // 44 + 8 * 40 + 46 = 410
    std::vector<uint32_t> sum410last45 = with(nine40s, 45);
    // The sum is 45 + 8 * 40 + 45 = 410, the same average, but the newest rate is only 5 above 40.
    sum410last45[0] = 45;

    struct Case {
        uint32_t bufferSize;
        std::vector<uint32_t> rates;
        bool ok;
    } cases[] = {
        {10, sum410, true},
        {10, sum410last45, false},  // the newest must exceed the threshold by more than 5
        {10, nine40s, false},       // not full yet
        {10, std::vector<uint32_t>(10, 40), false},
        {10, with(std::vector<uint32_t>(9, 41), 46), true},
        {3, {4000000000u, 4000000000u, 4000000000u}, true},  // the sum does not wrap
        {0, {10, 10}, true},
    };
    for (const Case& c : cases) {
        TestManager manager;
        manager.SetFPSBufferSize(c.bufferSize);
        Feed(manager, c.rates);
        // The rates are summed as unsigned long long, so the three 4000000000 rates print as
        // 12000000000 instead of wrapping.
        EXPECT_EQ(c.ok, manager.IsFrameRateOK()) << std::accumulate(c.rates.begin(), c.rates.end(), 0ull);
        // A good verdict clears the history; a size of 0 keeps none.
        EXPECT_EQ(c.ok ? 0u : c.rates.size(), manager.GetFPSHistory().size());
    }
}

TEST(PreloadManagerTest, UpdateWaitsOutTheDelayThenJudgesEveryFrame)
{
    TestManager manager;
    // With two slots a verdict is possible as soon as two rates have been recorded.
    manager.SetFPSBufferSize(2);
    manager.Start();
    EXPECT_TRUE(manager.IsReady());
    // Start sets the 3-second wait before any verdict.
    EXPECT_EQ(3.0f, manager.GetDelay());
    manager.Update(1.0f);
    manager.Update(1.0f);
    // Only 2.9 seconds have passed, so the history just fills to its two slots without being
    // judged.
    manager.Update(0.9f);
    EXPECT_EQ(2u, manager.GetFPSHistory().size()) << "judged before 3 seconds had passed";
    // 3.1 seconds have passed. The delay reaches 0, and the good verdict leaves a single rate.
    manager.Update(0.2f);
    EXPECT_EQ(0.0f, manager.GetDelay());
    EXPECT_EQ(1u, manager.GetFPSHistory().size()) << "a good verdict clears the history";
    // From now on every Update is judged: one rate cannot fill two slots, so this frame's rate is
    // added.
    manager.Update(0.01f);
    EXPECT_EQ(2u, manager.GetFPSHistory().size());
    // Two 60s are full and good, so the history is cleared again, leaving one rate.
    manager.Update(0.01f);
    EXPECT_EQ(1u, manager.GetFPSHistory().size());
}

TEST(PreloadManagerTest, LoweredHistorySizeTakesEffectAtTheNextFrame)
{
    TestManager manager;
    Feed(manager, std::vector<uint32_t>(10, 60));
    // The Update after this call is where the ten recorded rates drop to the newest three.
    manager.SetFPSBufferSize(3);
    manager.Update(0.0f);
    EXPECT_EQ(3u, manager.GetFPSHistory().size());
    EXPECT_TRUE(manager.IsFrameRateOK());
}

TEST(PreloadManagerTest, GroupsByNameAgedAndDroppedByPurge)
{
    TestManager manager;
    // Group names are lower-cased, and '/' and '\\' name the same group. The name keeps the form
    // first given.
    manager.PreloadTextures("Level\\One", {"a.png", "b.png"});
    manager.PreloadTextures("LEVEL/one", {"c.png"});  // the same group: the list is ignored
    // A new name with an empty list creates no group.
    manager.PreloadTextures("Empty", {});
    ASSERT_EQ(1u, manager.GetGroups().size());
    EXPECT_EQ("level\\one", manager.GetGroups()[0].name);
    ASSERT_EQ(2u, manager.GetGroups()[0].entries.size());
    EXPECT_EQ("b.png", manager.GetGroups()[0].entries[1].path);
    EXPECT_FALSE(manager.GetGroups()[0].entries[1].loaded);

    // Each Purge adds 1 to every group's distance, so level\\one reaches 2.
    manager.Purge();
    manager.Purge();
    manager.PreloadTextures("Two", {"d.png"});
    manager.PreloadTextures("level\\one", {});  // an empty list does not count as asking
    EXPECT_EQ((Names{"level\\one:2", "two:0"}), GroupNames(manager));
    // Asking again with a non-empty list resets the distance to 0, though the list itself is
    // ignored.
    manager.PreloadTextures("level\\ONE", {"x"});
    manager.Purge();
    manager.Purge();
    manager.Purge();
    manager.Purge();
    EXPECT_EQ((Names{"level\\one:4", "two:4"}), GroupNames(manager));
    // With the default limit a group at distance 4 survives, and the purge that would take it to 5
    // drops it.
    manager.Purge();  // the fifth purge after being asked for
    EXPECT_EQ(Names{}, GroupNames(manager));

    // With limit 1, distance 1 survives one purge and the next one drops the group.
    manager.SetDistanceToPurge(0);  // taken as 1
    manager.PreloadTextures("g", {"e.png"});
    manager.Purge();
    EXPECT_EQ(Names{"g:1"}, GroupNames(manager));
    manager.Purge();
    EXPECT_EQ(Names{}, GroupNames(manager));
}

TEST(PreloadManagerTest, StoppedLoaderReturnsAtOnce)
{
    TestManager manager;
    manager.Start();
    // Stopping before the loop runs makes LoaderLoop return at once. The second Stop checks that
    // stopping twice does not hang.
    manager.Stop();
    manager.LoaderLoop();
    manager.Stop();
}

class PreloadManagerFilesTest : public ResourcesTest {};

TEST_F(PreloadManagerFilesTest, LoadingAndUnloadingAGroupKeepsWhatHandlesHold)
{
    WriteFile(folder / "p/held.png", SolidBmp(2, 1));
    WriteFile(folder / "p/kept.png", SolidBmp(3, 1));
    CResourceManager* cache = CResourceManager::GetInstance();
    CResourceManager::TextureHandle held;
    // This handle's count is taken before any preload, so the later keep request on held.png adds
    // no keep reference.
    cache->GetTexture(held, Path("p/held.png"), false);

    TestManager manager;
    CResourcePreloadManager::SGroup group;
    // p/HELD.png differs from p/held.png only in case, so the cache gives both the same texture.
    for (const char* name : {"p/held.png", "p/HELD.png", "p/kept.png"})
        group.entries.push_back({Path(name), false});
    // Each LoadNext loads one entry not yet loaded and returns true. It returns false once none is
    // left.
    EXPECT_TRUE(manager.LoadNext(group));
    EXPECT_TRUE(manager.LoadNext(group));
    EXPECT_TRUE(manager.LoadNext(group));
    EXPECT_FALSE(manager.LoadNext(group));
    for (const auto& entry : group.entries)
        EXPECT_TRUE(entry.loaded);

    // Only the cache's keep reference holds the preloaded texture.
    CResourceManager::TextureHandle kept;
    cache->GetTexture(kept, Path("p/kept.png"), false);
    const HTEXTURE keptTexture = kept.Get();
    // Releasing the only handle leaves the texture alive, so the preload's keep reference holds
    // it.
    kept.Release();
    EXPECT_EQ(3, ImageWidth(keptTexture));

    // Unloading the group gives back keep references only: the texture a
    // handle held before it was preloaded (named twice) stays.
    manager.UnloadGroup(group);
    // The keep reference is given back, so kept.png is freed, while the earlier handle's count on
    // held.png is left alone.
    EXPECT_EQ(0, ImageWidth(keptTexture));
    EXPECT_EQ(2, ImageWidth(held.Get()));
    const HTEXTURE heldTexture = held.Get();
    held.Release();
    EXPECT_EQ(0, ImageWidth(heldTexture));
}

TEST_F(PreloadManagerFilesTest, ParseFolderListsSmallImagesDepthFirst)
{
    const fs::path root = folder / "Parse";
    // The PNG limit is exclusive: 499999 bytes is listed and 500000 is not.
    WriteFile(root / "b.png", std::string(499999, 'x'));
    WriteFile(root / "c.png", std::string(500000, 'x'));  // at the limit: too large
    WriteFile(root / "A/PIC.JPEG", "jpeg");
    // z.jpg at 300000 bytes is over the JPEG limit; gif and tga are never listed.
    WriteFile(root / "A/z.jpg", std::string(300000, 'x'));
    WriteFile(root / "A/Deep/t.dds", "dds");
    WriteFile(root / "anim.gif", "gif");
    WriteFile(root / "d.tga", "tga");
    // 4 GiB and one byte (sparse): too large, not a 1-byte file.
    WriteFile(root / "huge.png", "");
    // The size is read in full: 2^32 + 1 truncated to 32 bits would look like a 1-byte file and be
    // listed.
    fs::resize_file(root / "huge.png", (uintmax_t(1) << 32) + 1);
    // A link that loops back, a second way into a folder, a link to nowhere.
    fs::create_directory_symlink(root / "A", root / "A/Deep/loop");
    fs::create_directory_symlink(root / "A/Deep", root / "Alias");
    fs::create_symlink(root / "gone", root / "dangling.png");

    TestManager manager;
    const std::string top = Path("Parse");
    const Names files = manager.ParseFolder(top);
    // Depth-first and lower-cased, joined with '\\'. Each image appears once despite the loop and
    // alias links.
    const Names expected = {
        ToLowerCopy(top + "\\A\\Deep\\t.dds"),
        ToLowerCopy(top + "\\A\\PIC.JPEG"),
        ToLowerCopy(top + "\\b.png"),
    };
    EXPECT_EQ(expected, files);
    // The dangling link cannot be read, and its name is written to the game log.
    EXPECT_NE(std::string::npos, LogText().find("dangling.png")) << "the unreadable entry is not reported";

    Names appended = {"kept"};
    manager.SetMaxSizePNG(500001);
    manager.SetMaxSizeJPG(5);
    // Results are appended after "kept". PIC.JPEG is 4 bytes, under the new JPEG limit of 5.
    manager.ParseFolder(top + "\\a", appended);
    EXPECT_EQ((Names{"kept", ToLowerCopy(top + "\\a\\Deep\\t.dds"), ToLowerCopy(top + "\\a\\PIC.JPEG")}),
              appended);

    EXPECT_TRUE(manager.ParseFolder(Path("missing")).empty());
    // A missing folder, an empty path and a file path all give an empty list.
    EXPECT_TRUE(manager.ParseFolder("").empty());
    EXPECT_TRUE(manager.ParseFolder(top + "\\b.png").empty()) << "a file is no folder";
}

TEST_F(PreloadManagerFilesTest, ScriptClassThroughTheGlobal)
{
    WriteFile(folder / "s/one.png", "png");
    WriteFile(folder / "s/two.png", "png");
    TestManager manager;
    // The script's calls are checked on the local manager below, so the GResourcePreloadManager
    // global reaches this object.
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::globals(L)["folder"] = Path("s");
    // r_done is set last, so it is true only if every line ran. Out-of-range get and erase on
    // vector_string raise errors that pcall turns into true flags.
    ScriptHost::GetInstance()->RunString(
        "local m = GResourcePreloadManager\n"
        "local found = m:ParseFolder(folder)\n"
        "r_found = found:size()\n"
        "r_first = found:get(0)\n"
        "r_none = m:ParseFolder(''):size()\n"
        "local list = vector_string()\n"
        "list:push_back('a.png')\n"
        "list:push_back('b.png')\n"
        "list:erase(0)\n"
        "m:PreloadTextures('Scripted', list)\n"
        "r_get = not pcall(function() return list:get(1) end)\n"
        "r_erase = not pcall(function() list:erase(1) end)\n"
        "list:clear()\n"
        "r_cleared = list:size()\n"
        "m:SetMaxSizeJPG(1)\n"
        "m:SetMaxSizePNG(2)\n"
        "m:SetMaxSizeDDS(3)\n"
        "m:SetThreadResourceLoadDelay(2.5)\n"
        "m:SetFPSThrashold(50)\n"
        "m:SetDistanceToPurge(1)\n"
        "m:SetFPSBufferSize(0)\n"
        "r_done = true\n");
    // The game log is printed with the failure to show what stopped the script.
    EXPECT_TRUE(Global<bool>(L, "r_done")) << LogText();
    EXPECT_EQ(2, Global<int>(L, "r_found"));
    EXPECT_EQ(ToLowerCopy(Path("s") + "\\one.png"), Global<std::string>(L, "r_first"));
    EXPECT_EQ(0, Global<int>(L, "r_none"));
    EXPECT_TRUE(Global<bool>(L, "r_get")) << "an index past the end must be a script error";
    EXPECT_TRUE(Global<bool>(L, "r_erase"));
    EXPECT_EQ(0, Global<int>(L, "r_cleared"));

    ASSERT_EQ(1u, manager.GetGroups().size());
    EXPECT_EQ("scripted", manager.GetGroups()[0].name);
    ASSERT_EQ(1u, manager.GetGroups()[0].entries.size());
    // erase(0) removed a.png before the list was given, so only b.png is in the group.
    EXPECT_EQ("b.png", manager.GetGroups()[0].entries[0].path);
    EXPECT_EQ(2.5f, manager.GetDelay());
    // A history size of 0 keeps no rates, and the verdict is good.
    EXPECT_TRUE(manager.IsFrameRateOK());  // history size 0
    // Both files are 3 bytes, over the PNG limit of 2 that the script set.
    EXPECT_TRUE(manager.ParseFolder(Path("s")).empty()) << "the PNG size limit was not set";
    manager.Purge();
    // With the purge distance set to 1, the second purge drops the group.
    manager.Purge();
    EXPECT_TRUE(manager.GetGroups().empty()) << "the purge distance was not set";
}

}  // namespace
