// Animations on cached textures: creation by name, copies and clones sharing
// the texture, colour texts, and the script vocabulary's guarded operations.
#include "Tessarin/Scene/Animation.h"

#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <memory>

using Tessarin::CAnimation;

namespace {

// Fixture that writes a 256 by 128 TGA into the test folder before each test, so texture loads go
// through the real resource manager.
class AnimationTest : public scenetest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // Each pixel has full alpha with its column number in the low byte; the returned path is
        // the name the animations load by.
        wide = File("wide.tga", scenetest::MakeTga(256, 128, [](int x, int) { return 0xFF000000u | x; }));
    }
    // Whether the texture is still loaded.
    bool Loaded(HTEXTURE texture) { return tarn->Texture_GetWidth(texture, true) > 0; }

    // Path of the written image, used both as a file path and as a texture name.
    std::string wide;
};

}  // namespace

TEST_F(AnimationTest, MadeByNameOverTheWholeTextureWhichLivesWhileAnyAnimationDoes)
{
    std::unique_ptr<CAnimation> a(Tessarin::CreateAnimationByTextureName(wide));
    std::unique_ptr<CAnimation> b(Tessarin::CreateAnimationByTextureName(wide));
    ASSERT_TRUE(a && b);
    float x, y, w, h;
    a->GetTextureRect(&x, &y, &w, &h);
    EXPECT_EQ(0.0f, x);
    EXPECT_EQ(0.0f, y);
    EXPECT_EQ(256.0f, w);
    EXPECT_EQ(128.0f, h);
    // The hot spot starts at the centre of the rect: 256 / 2 and 128 / 2.
    EXPECT_EQ(128.0f, a->hotX);
    EXPECT_EQ(64.0f, a->hotY);
    EXPECT_EQ(1, a->GetFrames());
    EXPECT_EQ(0.0f, a->GetSpeed());
    // A texture that loads cleanly logs no refusal.
    EXPECT_EQ(std::string::npos, LogText().find("refused"));

    const HTEXTURE texture = a->GetTexture();
    EXPECT_EQ(texture, b->GetTexture());
    // Dropping one of two animations on a texture must leave it loaded for the other.
    a.reset();
    EXPECT_TRUE(Loaded(texture));
    // A copy keeps the texture after the animation it was copied from.
    std::unique_ptr<CAnimation> copy(new CAnimation(*b));
    b.reset();
    EXPECT_TRUE(Loaded(texture));
    copy.reset();
    // Once the last holder goes, the texture is released and its width reads 0.
    EXPECT_FALSE(Loaded(texture));
}

TEST_F(AnimationTest, WithoutAnImageThereIsNoAnimation)
{
    // A missing file yields no animation rather than one with an empty texture.
    EXPECT_EQ(nullptr, Tessarin::CreateAnimationByTextureName((folder / "missing.png").string()));
    EXPECT_EQ(nullptr, Tessarin::CloneAnimation(nullptr));
    // An animation built on an empty handle: its clone has no image either.
    CAnimation empty(CAnimation::TextureHandle(), 4, 10.0f, 0, 0, 0, 0);
    // Frame and update calls run on the textureless animation before it is cloned.
    empty.SetFrame(3);
    empty.Update(1.0f);
    EXPECT_EQ(nullptr, Tessarin::CloneAnimation(&empty));
    EXPECT_NE(std::string::npos, LogText().find("no texture loaded"));
}

// A copy takes over everything; a clone only the texture.
TEST_F(AnimationTest, CopyTakesEverythingCloneOnlyTheTexture)
{
    CAnimation::TextureHandle texture;
    Tessarin::CResourceManager::GetInstance()->GetTexture(texture, wide, false);
    // Eight frames at speed 12 over a 32 by 16 rect at the image's origin.
    CAnimation source(texture, 8, 12.0f, 0, 0, 32, 16);
    source.SetFrame(5);
    source.SetColor(0x80FF0000, -1);
    source.SetHotSpot(3, 4);
    source.SetFlip(true, false, false);
    source.SetBlendMode(TARN_BLEND_COLORADD);

    CAnimation copy(source);
    EXPECT_EQ(5, copy.GetFrame());
    EXPECT_EQ(8, copy.GetFrames());
    EXPECT_FLOAT_EQ(12.0f, copy.GetSpeed());
    // Vertex -1 sets the colour on every vertex, so vertex 3 reads it back.
    EXPECT_EQ(0x80FF0000u, copy.GetColor(3));
    EXPECT_EQ(3.0f, copy.hotX);
    // The frame's texture coordinates and the blend mode come across with the copy.
    EXPECT_EQ(source.GetQuad().v[0].tx, copy.GetQuad().v[0].tx);
    EXPECT_EQ(source.GetQuad().blend, copy.GetQuad().blend);

    std::unique_ptr<CAnimation> clone(Tessarin::CloneAnimation(&source));
    ASSERT_TRUE(clone);
    EXPECT_EQ(source.GetTexture(), clone->GetTexture());
    // The clone starts afresh on the whole 256-wide texture: one frame, centred hot spot, white,
    // unflipped, speed 0.
    EXPECT_EQ(1, clone->GetFrames());
    EXPECT_EQ(0, clone->GetFrame());
    EXPECT_EQ(256.0f, clone->GetWidth());
    EXPECT_EQ(128.0f, clone->hotX);
    EXPECT_EQ(0xFFFFFFFFu, clone->GetColor(0));
    bool fx, fy, fh;
    clone->GetFlip(&fx, &fy, &fh);
    EXPECT_FALSE(fx);
    EXPECT_EQ(0.0f, clone->GetSpeed());
}

TEST_F(AnimationTest, ColourTexts)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    // Hex needs a lowercase "0x" and 1 to 8 hex digits with nothing after them; decimal allows
    // leading spaces, stops at the first non-digit, and must fit 32 bits; "0XFF" reads as the
    // decimal 0 before the X.
    const Case cases[] = {
        {"0xff00ff00", true, 0xFF00FF00u},
        {"0xFFFFFFFF", true, 0xFFFFFFFFu},
        {"0x00000000", true, 0u},
        {"0x1", true, 1u},
        {"255", true, 255u},
        {"  4278190080", true, 0xFF000000u},
        {"4294967295", true, 0xFFFFFFFFu},
        {"12abc", true, 12u},
        {"0XFF", true, 0u},  // not the hexadecimal form: a decimal 0
        {"", false, 0},
        {"0x", false, 0},
        {"0x123456789", false, 0},
        {"0xff00ff0g", false, 0},
        {"0x ff", false, 0},
        {"red", false, 0},
        {"-1", false, 0},
        {"4294967296", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The sentinel shows that a failed parse leaves the output untouched.
        uint32_t color = 0x12345678;
        EXPECT_EQ(c.ok, Tessarin::ParseColorString(c.text, &color));
        EXPECT_EQ(c.ok ? c.value : 0x12345678u, color);
    }
    EXPECT_NE(std::string::npos, LogText().find("\"red\" is not a colour"));

    // Every colour written as text reads back as itself.
    for (uint32_t value : {0u, 1u, 0x80FF7F01u, 0xFFFFFFFFu}) {
        tarnSprite sprite(0, 0, 0, 1, 1);
        sprite.SetColor(value, -1);
        uint32_t back = ~value;
        // The text form the sprite gives is one that the parser accepts.
        EXPECT_TRUE(Tessarin::ParseColorString(Tessarin::GetSpriteColorStr(&sprite), &back));
        EXPECT_EQ(value, back);
    }
}

// The script vocabulary, with the operations that a script could otherwise
// lead into a division by zero or a read outside the vertices.
TEST_F(AnimationTest, ScriptsUseAnimationsAndSprites)
{
    // The script values own what the two functions make.
    ScriptHost* host = ScriptHost::GetInstance();
    Run("anim = CreateAnimationByTextureName([[" + wide + "]])");
    lua_State* L = host->GetState();
    // The pointer is borrowed from the script value, which stays the owner.
    CAnimation* holder = luabind::object_cast<CAnimation*>(luabind::globals(L)["anim"]);
    ASSERT_TRUE(holder);

    Run(R"(
        results = {}
        anim:SetColor("0x80ff00aa")
        results.colorStr = anim:GetColorStr()
        anim:SetColor("255")
        results.decimal = anim:GetColor(3)
        anim:SetColor("bad")
        results.afterBad = anim:GetColor(0)
        results.outside = anim:GetColor(7)
        SetSpriteColor(anim, "0x11223344")
        results.sprite = GetSpriteColorStr(anim)
        anim:SetTextureRect(0, 0, 32, 32)
        anim:ChangeTextureRect(-10, 0)
        anim:SetFrames(0)
        results.frames = anim:GetFrames()
        anim:SetFrame(5)
        results.frame = anim:GetFrame()
        anim:SetSpeed(20)
        results.speed = anim:GetSpeed()
        anim:SetFlip(true, false, false)
        results.width = anim:GetWidth()
    )");
    luabind::object results = luabind::globals(L)["results"];
    // Colour text comes back with the hex digits in upper case.
    EXPECT_EQ("0x80FF00AA", luabind::object_cast<std::string>(results["colorStr"]));
    EXPECT_EQ(255u, luabind::object_cast<uint32_t>(results["decimal"]));
    // A refused colour text leaves the previous colour, 255, in place.
    EXPECT_EQ(255u, luabind::object_cast<uint32_t>(results["afterBad"]));
    // A vertex outside 0 to 3 reads as 0 and is logged instead of being read.
    EXPECT_EQ(0u, luabind::object_cast<uint32_t>(results["outside"]));
    EXPECT_EQ("0x11223344", luabind::object_cast<std::string>(results["sprite"]));
    // A frame count of 0 is refused, so the count stays at 1.
    EXPECT_EQ(1, luabind::object_cast<int>(results["frames"]));
    // Frame 5 of a one-frame animation reads back as 0.
    EXPECT_EQ(0, luabind::object_cast<int>(results["frame"]));
    EXPECT_FLOAT_EQ(20.0f, luabind::object_cast<float>(results["speed"]));
    // Width follows the 32-wide rect set by the script, not the flip.
    EXPECT_EQ(32.0f, luabind::object_cast<float>(results["width"]));
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("vertex 7 is not one of 0 to 3"));
    EXPECT_NE(std::string::npos, log.find("0 frames refused"));
    EXPECT_EQ(std::string::npos, log.find("Lua error"));

    // The origin wraps into the image: -10 from 0 is 246, +300 from 0 is 44.
    float x, y, w, h;
    // The origin was 0, so the -10 shift wraps to 256 - 10 = 246.
    holder->GetTextureRect(&x, &y, &w, &h);
    EXPECT_EQ(246.0f, x);
    // From (246, 0): 246 + 310 = 556, which wraps to 44 in 256, and 130 wraps to 2 in 128.
    Run("anim:ChangeTextureRect(310, 130)");
    holder->GetTextureRect(&x, &y, &w, &h);
    EXPECT_EQ(44.0f, x);
    EXPECT_EQ(2.0f, y);

    Run("clone = CloneAnimation(anim)");
    const CAnimation* clone = luabind::object_cast<CAnimation*>(luabind::globals(L)["clone"]);
    ASSERT_TRUE(clone);
    // A clone ignores the changed rect and spans the whole 256-wide texture.
    EXPECT_EQ(256.0f, clone->GetWidth());
    // Both go with their last script values, and the texture with them.
    const HTEXTURE texture = holder->GetTexture();
    // Clearing both script values and collecting deletes both animations, and with them the
    // texture's last holders.
    Run("anim = nil clone = nil collectgarbage('collect')");
    EXPECT_FALSE(Loaded(texture));
}
