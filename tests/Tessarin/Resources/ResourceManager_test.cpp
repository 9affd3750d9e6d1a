// The texture and font cache and its counted handles.
#include "Tessarin/Resources/ResourceManager.h"

#include "Tessarin/Resources/FormatFont.h"
#include "tests/Tessarin/Resources/ResourcesTestSupport.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace restest;
using Tessarin::CResourceManager;

namespace {

typedef CResourceManager::TextureHandle TextureHandle;
typedef CResourceManager::FontHandle FontHandle;

class ResourceManagerTest : public ResourcesTest {
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        cache.reset(new CResourceManager);
    }
    void TearDown() override
    {
        cache.reset();
        ResourcesTest::TearDown();
    }
    void Image(const std::string& name, int width) { WriteFile(folder / name, SolidBmp(width, 1)); }
    size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    std::unique_ptr<CResourceManager> cache;
};

TEST_F(ResourceManagerTest, NamesDifferingInCaseShareOneTextureOpenedByTheNameGiven)
{
    // Both spellings exist on a case-sensitive file system; the texture is
    // the file that the first request named.
    Image("tex/A.png", 3);
    Image("tex/a.png", 5);
    TextureHandle upper, lower;
    cache->GetTexture(upper, Path("tex/A.png"), false);
    cache->GetTexture(lower, Path("TEX\\a.PNG"), false);
    ASSERT_NE(0u, upper.Get());
    EXPECT_EQ(3, ImageWidth(upper.Get()));
    EXPECT_EQ(upper.Get(), lower.Get());
}

TEST_F(ResourceManagerTest, HandlesCountTheTextureAndTheLastOneFreesIt)
{
    Image("t.png", 4);
    const std::string name = Path("t.png");
    HTEXTURE texture;
    {
        TextureHandle first;
        EXPECT_EQ(&first, &cache->GetTexture(first, name, false));
        texture = first.Get();
        ASSERT_EQ(4, ImageWidth(texture));
        {
            TextureHandle second;
            cache->GetTexture(second, name, false);
            EXPECT_EQ(texture, second.Get());
            TextureHandle copy(second);
            TextureHandle assigned;
            assigned = copy;
            assigned = assigned;  // self-assignment leaves it as it was
            copy = TextureHandle();
            EXPECT_EQ(0u, copy.Get());
            EXPECT_EQ(texture, assigned.Get());
        }
        EXPECT_EQ(4, ImageWidth(texture)) << "freed while a handle held it";
        EXPECT_EQ(texture, first.Get());
    }
    EXPECT_EQ(0, ImageWidth(texture)) << "the last handle did not free the texture";

    // A later request loads the file again.
    TextureHandle again;
    cache->GetTexture(again, name, false);
    EXPECT_EQ(4, ImageWidth(again.Get()));
}

TEST_F(ResourceManagerTest, KeepReferenceHoldsTheTextureUntilUnloaded)
{
    Image("kept.png", 2);
    Image("later.png", 2);
    const std::string kept = Path("kept.png"), later = Path("later.png");

    HTEXTURE texture;
    {
        TextureHandle handle;
        cache->GetTexture(handle, kept, true);
        texture = handle.Get();
    }
    EXPECT_EQ(2, ImageWidth(texture)) << "the keep reference did not hold it";
    cache->UnloadTexture(Path("KEPT.png"));
    EXPECT_EQ(0, ImageWidth(texture)) << "unloading did not free it";

    // Keep on a texture cached already adds no keep reference.
    TextureHandle first, second;
    cache->GetTexture(first, later, false);
    cache->GetTexture(second, later, true);
    texture = first.Get();
    first.Release();
    second.Release();
    EXPECT_EQ(0, ImageWidth(texture));

    // Unloading never takes a count that a handle holds: not for a texture
    // kept by nobody, not a second time, not for a name never asked for.
    TextureHandle held;
    cache->GetTexture(held, later, false);
    cache->UnloadTexture(later);
    EXPECT_EQ(2, ImageWidth(held.Get()));
    TextureHandle keptHeld;
    cache->GetTexture(keptHeld, kept, true);
    cache->UnloadTexture(kept);
    cache->UnloadTexture(kept);
    cache->UnloadTexture(Path("never.png"));
    EXPECT_EQ(2, ImageWidth(keptHeld.Get()));
    texture = keptHeld.Get();
    keptHeld.Release();
    EXPECT_EQ(0, ImageWidth(texture));
}

TEST_F(ResourceManagerTest, HandleGivenANewTextureReleasesItsOldOneWithoutDeadlock)
{
    // The handle holds the only count of its texture, so setting it to
    // another one frees the first, which takes the texture table's lock.
    Image("one.png", 1);
    Image("two.png", 2);
    TextureHandle handle;
    cache->GetTexture(handle, Path("one.png"), false);
    const HTEXTURE one = handle.Get();
    cache->GetTexture(handle, Path("two.png"), false);
    EXPECT_EQ(0, ImageWidth(one));
    EXPECT_EQ(2, ImageWidth(handle.Get()));
    // And again on the same name: the count never falls to zero.
    const HTEXTURE two = handle.Get();
    cache->GetTexture(handle, Path("two.png"), false);
    EXPECT_EQ(two, handle.Get());
    EXPECT_EQ(2, ImageWidth(two));
}

TEST_F(ResourceManagerTest, MissingTextureIsCachedAsZeroWhileHeld)
{
    TextureHandle first, second;
    cache->GetTexture(first, Path("missing.png"), false);
    cache->GetTexture(second, Path("missing.png"), false);
    EXPECT_EQ(0u, first.Get());
    EXPECT_EQ(0u, second.Get());
    EXPECT_EQ(1u, Count(LogText(), "TextureLoad: Specified wrong texture file name")) << "loaded twice";

    // Gone with its handles: the next request tries the file again.
    first.Release();
    second.Release();
    Image("missing.png", 6);
    cache->GetTexture(first, Path("missing.png"), false);
    EXPECT_EQ(6, ImageWidth(first.Get()));
}

TEST_F(ResourceManagerTest, FontsByExactNameMadeOnceAndTheBuiltInFont)
{
    WriteFile(folder / "f.fnt", "[TARNFONT]\nChar=\"a\",0,0,8,8,0,0\n");
    WriteFile(folder / "F.fnt", "[TARNFONT]\nChar=\"a\",0,0,9,8,0,0\n");

    FontHandle plain, formatted, other, missing;
    cache->GetFont(plain, Path("f.fnt"), true, false);
    ASSERT_NE(nullptr, plain.Get());
    EXPECT_EQ(nullptr, dynamic_cast<CFormat_tarnFont*>(plain.Get()));
    // Asked for formatted later, it is the font as first made.
    cache->GetFont(formatted, Path("f.fnt"), true, true);
    EXPECT_EQ(plain.Get(), formatted.Get());
    // Letter case makes another entry, here another file.
    cache->GetFont(other, Path("F.fnt"), true, true);
    ASSERT_NE(nullptr, dynamic_cast<CFormat_tarnFont*>(other.Get()));
    EXPECT_EQ(9.0f, other.Get()->GetStringWidth("a"));

    cache->GetFont(missing, Path("none.fnt"), true, false);
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_EQ(nullptr, missing.Get());
    WriteFile(folder / "none.fnt", "[TARNFONT]\n");
    cache->GetFont(missing, Path("none.fnt"), true, false);
    EXPECT_NE(nullptr, missing.Get()) << "a font file that appeared later is not tested again";

    // Fonts stay when their handles go.
    tarnFont* font = plain.Get();
    plain.Release();
    formatted.Release();
    cache->GetFont(plain, Path("f.fnt"), false, false);
    EXPECT_EQ(font, plain.Get());

    FontHandle system, systemAgain;
    cache->GetFont(system, "SystemFont", false, true);
    cache->GetFont(systemAgain, "SystemFont", true, false);
    ASSERT_NE(nullptr, system.Get());
    EXPECT_EQ(system.Get(), systemAgain.Get());
    EXPECT_EQ(nullptr, dynamic_cast<CFormat_tarnFont*>(system.Get()));
    EXPECT_NE(0u, system.Get()->hTexture);
    EXPECT_GT(system.Get()->GetStringWidth("Veilmark"), 0.0f);
}

TEST_F(ResourceManagerTest, SingleCacheServesTheBuiltInFont)
{
    CResourceManager* instance = CResourceManager::GetInstance();
    EXPECT_EQ(instance, CResourceManager::GetInstance());
    FontHandle system;
    instance->GetFont(system, "SystemFont", true, false);
    EXPECT_NE(nullptr, system.Get());
}

TEST_F(ResourceManagerTest, HandlesSharedAcrossThreads)
{
    // Threads copy, assign, read and drop handles of one texture, one of
    // them shared by all, and ask the cache for it, while the main thread's
    // handle keeps it loaded; the counts must come back to that one handle.
    Image("shared.png", 4);
    const std::string name = Path("shared.png");
    TextureHandle main;
    cache->GetTexture(main, name, false);
    const HTEXTURE texture = main.Get();

    TextureHandle shared(main);
    std::atomic<int> wrong(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            TextureHandle mine(main);
            for (int i = 0; i < 2000; ++i) {
                TextureHandle copy(mine);
                TextureHandle other;
                other = copy;
                mine = other;
                shared = (i % 2) ? mine : TextureHandle();
                TextureHandle fromShared(shared);
                if (fromShared.Get() != texture && fromShared.Get() != 0)
                    ++wrong;
                if (i % 16 == 0)
                    cache->GetTexture(other, name, false);
                if (other.Get() != texture || mine.Get() != texture)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(4, ImageWidth(texture));
    shared.Release();
    main.Release();
    EXPECT_EQ(0, ImageWidth(texture)) << "a count was lost or left over";
}

}  // namespace
