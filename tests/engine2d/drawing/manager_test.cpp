// The resource manager: creation on request, sharing, purge, precache and balance.
#include <fstream>
#include <iterator>
#include <string>

#include "engine2d/tarnAnimation.h"
#include "engine2d/tarnDistortionMesh.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnParticleSystem.h"
#include "engine2d/tarnResourceManager.h"
#include "engine2d/tarnStringTable.h"
#include "support/FakeTarn.h"

namespace {

// One declaration of each resource kind. Orphan names a sprite that is never declared, Flat and
// Huge ask for meshes outside the allowed size, Loose names a file directly as its texture, and
// Texts and Raw both read t.txt.
const char kScript[] =
    "Texture Sheet { filename = \"sheet.png\" }\n"
    "Sprite Gem { texture = Sheet rect = 0, 0, 32, 32 hotspot = 16, 16 color = \"80FFFFFF\" flip = true, false }\n"
    "Sprite Loose { texture = \"loose.png\" rect = 0, 0, 8, 8 }\n"
    "Animation Spin { texture = Sheet rect = 0, 32, 32, 32 frames = 4 mode = REVERSE }\n"
    "Font Body { filename = \"body.fnt\" color = \"FF00FF00\" scale = 2 }\n"
    "Particle Sparks { filename = \"p.psi\" sprite = Gem }\n"
    "Particle Orphan { filename = \"p.psi\" sprite = Nobody }\n"
    "Distortion Wave { texture = Sheet rect = 0, 0, 64, 64 mesh = 4, 3 color = \"FF808080\" }\n"
    "Distortion Flat { mesh = 1, 5 }\n"
    "Distortion Huge { mesh = 100000, 100000 }\n"
    "StringTable Texts { filename = \"t.txt\" }\n"
    "Target Off { size = 128, 64 }\n"
    "Resource Raw { filename = \"t.txt\" }\n";

// Each test gets every picture and file that kScript refers to, so that a failure in a test comes
// from the manager and not from missing data.
class ManagerTest : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        // The picture sizes are given here; the rects in the script lie inside these 100 by 100
        // and 8 by 8 images.
        fake().AddImage("sheet.png", 100, 100);
        fake().AddImage("loose.png", 8, 8);
        fake().AddFile("body.fnt", "[TARNFONT]\nChar=41,0,0,8,8,0,0\n");
        // 128 zero bytes give the particle file some content; every value read from it is zero.
        fake().AddFile("p.psi", std::string(128, '\0'));
        fake().AddFile("t.txt", "[TARNSTRINGTABLE]\nhello=\"world\"\n");
        // The script itself is a file in the fake, read by the manager's constructor through the
        // engine.
        fake().AddFile("main.res", kScript);
    }
};

TEST_F(ManagerTest, SameObjectForEveryRequestNewOneAfterPurge)
{
    tarnResourceManager rm("main.res");
    // Parsing the whole script must log nothing, including the declarations that later fail on
    // request (Orphan, Flat, Huge).
    EXPECT_TRUE(fake().logLines.empty()) << fake().Log();

    tarnSprite* gem = rm.GetSprite("Gem");
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(rm.GetSprite("Gem"), gem);
    EXPECT_EQ(gem->GetColor(3), 0x80FFFFFFu);
    EXPECT_EQ(gem->hotX, 16);  // flipped without moving the hot spot
    EXPECT_EQ(gem->GetTexture(), rm.GetTexture("Sheet"));

    tarnFont* font = rm.GetFont("Body");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->dwCol, 0xFF00FF00u);
    EXPECT_EQ(font->GetScale(), 2);
    EXPECT_EQ(rm.GetFont("Body"), font);

    tarnStringTable* texts = rm.GetStringTable("Texts");
    ASSERT_NE(texts, nullptr);
    EXPECT_STREQ(texts->GetString("hello"), "world");
    EXPECT_NE(rm.GetTarget("Off"), 0u);
    EXPECT_NE(rm.GetResource("Raw"), nullptr);

    // The load count is taken after Sheet was loaded once. After Purge, asking for Gem again must
    // load Sheet exactly once more, which shows that the purge dropped the cached texture and did
    // not keep a stale handle.
    int loads = fake().textureLoads;
    rm.Purge();
    EXPECT_TRUE(fake().textures.empty()) << "purged textures are freed";
    tarnSprite* again = rm.GetSprite("Gem");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(fake().textureLoads, loads + 1) << "its texture was loaded again";
    EXPECT_EQ(rm.GetSprite("Gem"), again);
}

TEST_F(ManagerTest, DeclaredAnimationStartsStoppedOnItsModesFirstFrame)
{
    tarnResourceManager rm("main.res");
    tarnAnimation* spin = rm.GetAnimation("Spin");
    ASSERT_NE(spin, nullptr);
    EXPECT_FALSE(spin->IsPlaying());
    // REVERSE plays from the last frame, so with frames = 4 the first frame shown is index 3.
    EXPECT_EQ(spin->GetFrame(), 3);
    EXPECT_EQ(spin->GetMode(), TARNANIM_REV | TARNANIM_LOOP);
    // The script gives no speed, so 12 frames a second is the value the manager supplies.
    EXPECT_EQ(spin->GetSpeed(), 12.0f);
    EXPECT_EQ(rm.GetAnimation("Gem"), nullptr) << "kinds do not mix";
}

TEST_F(ManagerTest, UndeclaredTexturesAreFilesUndeclaredSpritesAreNothing)
{
    tarnResourceManager rm("main.res");
    // An undeclared texture name is loaded as a file and registered under its own name, with the
    // group given by this first request.
    HTEXTURE loose = rm.GetTexture("loose.png", 2);
    ASSERT_NE(loose, 0u);
    EXPECT_EQ(rm.GetTexture("loose.png", 0), loose);
    // The second request, with group 0, returns the cached handle and causes no reload; the
    // descriptor keeps group 2.
    EXPECT_EQ(fake().textureLoads, 1);
    ResDesc* registered = FindResourceDescriptor(&rm, RES_TEXTURE, "loose.png");
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->resgroup, 2);

    // The sprite declared with the file as its texture shares that texture.
    EXPECT_EQ(rm.GetSprite("Loose")->GetTexture(), loose);

    // Sprites are never made from a file name or a texture's name, and a file that fails to load
    // registers no descriptor.
    EXPECT_EQ(rm.GetSprite("loose.png"), nullptr);
    EXPECT_EQ(rm.GetSprite("Sheet"), nullptr);
    EXPECT_EQ(rm.GetTexture("absent.png"), 0u);
    EXPECT_EQ(FindResourceDescriptor(&rm, RES_TEXTURE, "absent.png"), nullptr);

    // An undeclared string table is a file, or an empty table.
    tarnStringTable* table = rm.GetStringTable("t.txt");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(rm.GetStringTable("t.txt"), table);
    // none.txt does not exist, yet a table is still returned; it answers null for every key.
    tarnStringTable* none = rm.GetStringTable("none.txt");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetString("hello"), nullptr);
}

TEST_F(ManagerTest, ParticlesMeshesAndTheirChecks)
{
    tarnResourceManager rm("main.res");
    tarnParticleSystem* sparks = rm.GetParticleSystem("Sparks");
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->info.sprite, rm.GetSprite("Gem"));
    // A particle system whose sprite name is unknown is still created, with a null sprite, rather
    // than refused.
    tarnParticleSystem* orphan = rm.GetParticleSystem("Orphan");
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->info.sprite, nullptr);

    tarnDistortionMesh* wave = rm.GetDistortionMesh("Wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetCols(), 4);
    EXPECT_EQ(wave->GetRows(), 3);
    EXPECT_EQ(wave->GetTexture(), rm.GetTexture("Sheet"));
    // The declared colour reaches the last vertex too, at column 3 and row 2 of the 4 by 3 mesh.
    EXPECT_EQ(wave->GetColor(3, 2), 0xFF808080u);
    EXPECT_EQ(wave->GetBlendMode(), TARN_BLEND_DEFAULT);

    // The log is cleared so that the comparison below sees only the two refusal lines.
    fake().logLines.clear();
    EXPECT_EQ(rm.GetDistortionMesh("Flat"), nullptr);
    EXPECT_EQ(rm.GetDistortionMesh("Huge"), nullptr);
    EXPECT_EQ(fake().Log(),
              "Distortion Flat: mesh of 1 x 5 vertices refused (2 to 256 a side)\n"
              "Distortion Huge: mesh of 100000 x 100000 vertices refused (2 to 256 a side)\n");
}

TEST_F(ManagerTest, PrecacheCreatesGroupOneInOrderUpToTheFirstFailure)
{
    fake().AddImage("b.png", 4, 4);
    fake().AddImage("d.png", 4, 4);
    // Only A, B and S are in group 1. C, in group 0, must stay uncreated by Precache whatever
    // happens.
    fake().AddFile("group.res",
                   "Texture A { filename = \"a.png\" resgroup = 1 }\n"   // missing
                   "Texture B { filename = \"b.png\" resgroup = 1 }\n"
                   "Texture C { filename = \"b.png\" }\n"
                   "Sprite S { texture = B resgroup = 1 }\n");
    tarnResourceManager rm("group.res");
    // Lists run newest first: B is tried before A, and the sprite after both.
    EXPECT_FALSE(rm.Precache());
    // B succeeded before A failed. Precache then returns false without trying S, so S keeps a zero
    // handle.
    EXPECT_NE(FindResourceDescriptor(&rm, RES_TEXTURE, "B")->handle, 0u);
    EXPECT_EQ(FindResourceDescriptor(&rm, RES_TEXTURE, "C")->handle, 0u);
    EXPECT_EQ(FindResourceDescriptor(&rm, RES_SPRITE, "S")->handle, 0u) << "nothing after the failure";

    fake().AddFile("good.res",
                   "Texture D { filename = \"d.png\" resgroup = 1 }\n"
                   "Sprite S { texture = D resgroup = 1 }\n");
    // The new script replaces every declaration, so S now names D, and both of them load.
    rm.ChangeScript("good.res");
    EXPECT_TRUE(rm.Precache());
    EXPECT_NE(FindResourceDescriptor(&rm, RES_SPRITE, "S")->handle, 0u);
    // nothing.res does not exist, so the manager has no declarations left and Precache has nothing
    // to fail on.
    rm.ChangeScript("nothing.res");
    EXPECT_TRUE(rm.Precache()) << "an empty group succeeds";
}

TEST_F(ManagerTest, EverythingCreatedIsGivenBack)
{
    // The engine reference count before the manager exists. Each created object takes a reference,
    // so the count must come back to this value.
    int refs = fake().refs;
    {
        tarnResourceManager rm("main.res");
        for (const char* name : {"Gem", "Loose"}) rm.GetSprite(name);
        rm.GetAnimation("Spin");
        rm.GetFont("Body");
        rm.GetParticleSystem("Sparks");
        rm.GetDistortionMesh("Wave");
        rm.GetStringTable("Texts");
        rm.GetTarget("Off");
        rm.GetResource("Raw");
        // p.psi is not declared, so it is read as a file resource under its own name and must be
        // freed with the rest.
        rm.GetResource("p.psi");
        rm.GetTexture("loose.png");
        EXPECT_FALSE(fake().textures.empty());
        EXPECT_FALSE(fake().targets.empty());
    }
    EXPECT_TRUE(fake().textures.empty());
    EXPECT_TRUE(fake().targets.empty());
    EXPECT_EQ(fake().refs, refs);
}

TEST_F(ManagerTest, TheSampleGameScriptDeclaresWhatTheGameNames)
{
    // The committed data: every declaration parses and every resource the
    // game names is created, with its pictures as the script names them.
    fake().Reset();
    {
        // The real data file is read from the source tree, so this test fails whenever the shipped
        // script and the game's names drift apart.
        std::ifstream in(std::string(VEILMARK_SOURCE_DIR) + "/data/Resource/main.res");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Every picture the script names (filename = "....png").
        const std::string key = "filename = \"";
        // at is moved past the key before the next search, so each filename is seen once; a
        // filename with no closing quote ends the scan.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
            at += key.size();
            const size_t end = text.find('"', at);
            if (end == std::string::npos)
                break;
            const std::string name = text.substr(at, end - at);
            // Only names longer than ".png" that end with it become 512 by 512 fake images; other
            // files named by the script are left out.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
                fake().AddImage(name, 512, 512);
        }
        // The scan does not find this font picture, so it is added under its full path.
        fake().AddImage("data\\Font\\comics.png", 512, 512);
    }
    tarnResourceManager rm("data\\Resource\\main.res");
    // Precache succeeding means every group 1 declaration in the shipped script could be created
    // from these fake files.
    EXPECT_TRUE(rm.Precache());
    // Every cursor, the buttons, the hint dial, the list selection, the
    // logos of the credits, the particles' sprites and the list boxes' font.
    for (const char* cursor : {"CursorDefault", "CursorActive", "CursorGlass", "CursorDoorLeft", "CursorDoorRight",
                               "CursorDoorUp", "CursorDoorDown", "CursorDoorRightUp", "CursorDoorRightDown",
                               "CursorDoorLeftUp", "CursorDoorLeftDown"}) {
        ASSERT_NE(rm.GetAnimation(cursor), nullptr) << cursor;
        EXPECT_EQ(rm.GetAnimation(cursor)->GetFrames(), 8) << cursor;
    }
    for (const char* sprite : {"MenuButtonUp", "MenuButtonOver", "MenuButtonDown", "SmallButtonUp", "SmallButtonOver",
                               "SmallButtonDown", "HintButtonUp", "HintButtonOver", "HintButtonDown",
                               "QuelvaneLogoMini", "GameLogoMini", "SparkleParticle", "GlowParticle",
                               "ZoneHighlightParticle"})
        EXPECT_NE(rm.GetSprite(sprite), nullptr) << sprite;
    ASSERT_NE(rm.GetAnimation("HintRecharge"), nullptr);
    EXPECT_EQ(rm.GetAnimation("HintRecharge")->GetFrames(), 10);
    EXPECT_NE(rm.GetAnimation("ListSelect"), nullptr);
    EXPECT_NE(rm.GetFont("Main"), nullptr);
    // No declaration or creation step may log anything, not even a warning.
    EXPECT_TRUE(fake().logLines.empty()) << fake().Log();
}

}  // namespace
