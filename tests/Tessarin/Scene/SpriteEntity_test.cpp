// Sprite entities: faded drawing by pixel under nested opacity with the
// corners' colours put back, the modulation colour, and the script class.
#include "Tessarin/Scene/SpriteEntity.h"

#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <memory>

using Tessarin::CSpriteExEntity;

namespace {

// Picks one 8-bit channel out of a packed pixel by shifting it down and masking the low byte; for
// example, 0x7F0000 with shift 16 gives 127, and the same pixel with shift 8 gives 0.
int Channel(uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

class SpriteEntityTest : public scenetest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // Every pixel of the 8 x 8 image has all bits set, so any tint or fade shows directly in
        // the drawn channels; the returned path is used by SetSprite and spliced into the script
        // as a Lua long string.
        white = File("white.tga", scenetest::MakeTga(8, 8, [](int, int) { return 0xFFFFFFFFu; }));
    }
    std::string white;
};

}  // namespace

// The alpha is the draw colour's times the product of the opacities along
// the chain, truncated: 255 x 0.5 x 0.5 = 63 over black.
TEST_F(SpriteEntityTest, DrawsFadedByTheChainsOpacityAndPutsTheColourBack)
{
    // Both parents live on the stack and are never added to the manager; the sprites that hang
    // from them are destroyed and stepped away at the end, before these go out of scope.
    EbrelFramework::CEntity grandparent, parent;
    grandparent.SetOpacity(0.5f);
    parent.AttachTo(&grandparent);
    EbrelFramework::CSpriteEntity* plain = new EbrelFramework::CSpriteEntity;
    plain->SetSprite(white);
    plain->SetXY(10, 10);
    plain->SetOpacity(0.5f);
    plain->AttachTo(&parent);
    ASSERT_TRUE(engine.Manager().AddEntity(plain));

    // The scripts' class: a borrowed sprite with its own tint keeps it.
    tarnSprite shared(*plain->GetSprite());
    shared.SetColor(0xFF00FF00, -1);
    CSpriteExEntity* ex = new CSpriteExEntity;
    ex->SetSprite(&shared);
    ex->SetModulationColor(0xFFFF0000);
    ex->SetXY(30, 10);
    // Attached to the grandparent directly, this one meets only one 0.5 opacity: 255 x 0.5 =
    // 127.5, truncated to the 127 checked below.
    ex->AttachTo(&grandparent);
    ASSERT_TRUE(engine.Manager().AddEntity(ex));
    // Step admits the newly added entities to the manager; only then does Draw render them.
    Step();
    Draw();

    EXPECT_NEAR(63, Channel(Pixel(10, 10), 0), 1);
    EXPECT_NEAR(63, Channel(Pixel(10, 10), 16), 1);
    EXPECT_NEAR(127, Channel(Pixel(30, 10), 16), 1);  // red at half
    EXPECT_EQ(0, Channel(Pixel(30, 10), 8));
    // Each 8-pixel sprite is centred on its position (6..13 and 26..33), so x 20 lies between them
    // and stays black.
    EXPECT_EQ(0u, Pixel(20, 10));
    // After the faded draw, the corner colour is back to full white, so the fade was not left in
    // the sprite.
    EXPECT_EQ(0xFFFFFFFFu, plain->GetSprite()->GetColor(3));
    EXPECT_EQ(0xFF00FF00u, shared.GetColor(0));
    ex->Destroy();
    plain->Destroy();
    Step();
}

TEST_F(SpriteEntityTest, ScriptsMakeAndDriveSprites)
{
    // Taken before the script runs, so the checks below count only what the script leaves alive.
    const int32_t before = EbrelFramework::CCountBase::GetLiveCount();
    Run("white = [[" + white + "]]\n" + R"(
        empty = CreateSpriteEntity()           -- the manager's, no sprite
        empty:SetXY(10, 10)
        s = CreateSpriteEntity()
        s:SetSprite(white)
        s:SetXY(30, 20)
        local r = s:GetTextureRect()
        rect = { r.x1, r.y1, r.x2, r.y2 }
        s:SetTextureRect(r)
        -- A rectangle set is read back as it was given: corner and size.
        u = CreateSpriteEntity()
        u:SetSprite(white)
        u:SetXY(100, 100)
        u:SetTextureRect(Rect(2, 3, 4, 5))
        local q = u:GetTextureRect()
        rect2 = { q.x1, q.y1, q.x2, q.y2 }
        s:SetColor("0xFF0000FF")               -- text and number both tint
        t = CreateSpriteEntity()
        t:SetSprite(white)
        t:SetXY(50, 20)
        t:SetColor(4278255360)                 -- 0xFF00FF00
        t:SetColor("not a colour")             -- refused, keeps the green
        t:SetHotSpot(0, 0)                     -- drawn from its corner
        local own = Sprite()                   -- the script's own
        own:SetSprite(white)
        own = nil
        collectgarbage()
    )");
    Step();
    Draw();
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::object rect = luabind::globals(L)["rect"];
    // The whole 8 x 8 texture reads back with a size of 8 in its last two fields.
    EXPECT_EQ(8.0f, luabind::object_cast<float>(rect[3]));
    EXPECT_EQ(8.0f, luabind::object_cast<float>(rect[4]));
    luabind::object rect2 = luabind::globals(L)["rect2"];
    // Rect(2, 3, 4, 5) must come back unchanged, so field i holds i + 1.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(float(i + 1), luabind::object_cast<float>(rect2[i])) << i;
    // The entity with no sprite draws nothing at its position.
    EXPECT_EQ(0u, Pixel(10, 10));
    EXPECT_EQ(0x0000FFu, Pixel(30, 20));
    // With the hot spot at the centre, s covers 26..33 by 16..23, so (27, 17) is inside and (35,
    // 25) is outside.
    EXPECT_EQ(0x0000FFu, Pixel(27, 17));   // the hot spot is the centre
    EXPECT_EQ(0u, Pixel(35, 25));
    // t is drawn from its corner after SetHotSpot(0, 0): it covers 50..57 by 20..27, so (53, 23)
    // is green and (48, 18) is not.
    EXPECT_EQ(0x00FF00u, Pixel(53, 23));
    EXPECT_EQ(0u, Pixel(48, 18));
    // The refused colour text is logged, and t keeps the green it had.
    EXPECT_NE(std::string::npos, LogText().find("not a colour"));
    // Four managed entities remain; the script's own one is gone.
    EXPECT_EQ(before + 4, EbrelFramework::CCountBase::GetLiveCount());
    // Destroying the four managed entities and stepping once brings the live count back to the
    // baseline.
    Run("empty:Destroy() s:Destroy() t:Destroy() u:Destroy()");
    Step();
    EXPECT_EQ(before, EbrelFramework::CCountBase::GetLiveCount());
}
