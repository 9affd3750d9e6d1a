// Composition elements: the transform chain and when it is rebuilt, frame
// synchronisation with the life window, drawing with alpha and colours, and
// rewinding through the element's own visibility.
#include "Tessarin/Scene/CompositionElement.h"

#include "tests/Tessarin/Scene/CompositionTestSupport.h"

#include <cmath>
#include <memory>

using EbrelFramework::CEntity;
using Tessarin::CCompositionElement;

namespace {

class CompositionElementTest : public scenetest::CompositionTest {};

const float kPi = 3.14159265f;

}  // namespace

// Simple placements: where the image's top-left corner lands, and that the
// scale and rotation steps are left out at scale 1 and angle 0.
TEST_F(CompositionElementTest, PlacesTheImageAboutItsHotSpot)
{
    const struct {
        const char* name;
        float x, y, hotX, hotY, scaleX, scaleY, angle;
        float cornerX, cornerY;
    } cases[] = {
        {"quarter turn", 100, 50, 10, 10, 1, 1, kPi / 2, 110, 40},
        {"plain", 100, 50, 10, 10, 1, 1, 0, 90, 40},
        {"scaled", 100, 50, 2, 4, 3, 0.5f, 0, 94, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCompositionElement element(Tile());
        element.SetXY(c.x, c.y);
        element.SetHotSpot(c.hotX, c.hotY);
        element.SetScaleX(c.scaleX);
        element.SetScaleY(c.scaleY);
        element.SetAngle(c.angle);
        Frame([&] { element.Render(); });
        EXPECT_NEAR(c.cornerX, element.GetQuad().v[0].x, 1e-4f);
        EXPECT_NEAR(c.cornerY, element.GetQuad().v[0].y, 1e-4f);
        if (c.angle == 0.0f && c.scaleX == 1.0f) {
            // T(-hot spot) then T(x, y), nothing between.
            const AffineMatrix& m = element.GetLocalTransform();
            EXPECT_EQ(1.0f, m.a);
            EXPECT_EQ(0.0f, m.b);
            EXPECT_EQ(0.0f, m.c);
            EXPECT_EQ(1.0f, m.d);
            EXPECT_EQ(c.x - c.hotX, m.tx);
            EXPECT_EQ(c.y - c.hotY, m.ty);
        }
    }
}

// A child element below a parent element lands where the same placements
// put an entity attached below another: the corners of the child's image
// are entities attached to the child's stand-in at (corner - hot spot).
TEST_F(CompositionElementTest, ChainMatchesTheSameChainOfPlainEntities)
{
    CCompositionElement parent(Tile());
    CCompositionElement child(Animation(tile, 1, 6.0f, 4.0f));
    parent.SetXY(100, 50);
    parent.SetScale(2.0f);
    parent.SetAngle(kPi / 6);
    child.SetXY(10, -3);
    child.SetHotSpot(1.5f, 2.0f);
    child.SetScaleX(1.5f);
    child.SetScaleY(0.5f);
    child.SetAngle(0.3f);
    child.SetParentElement(&parent);
    Frame([&] {
        child.Render();
        parent.Render();
    });

    CEntity standInParent, standInChild;
    standInParent.SetXY(100, 50);
    standInParent.SetScale(2.0f);
    standInParent.SetAngle(kPi / 6);
    standInChild.AttachTo(&standInParent);
    standInChild.SetXY(10, -3);
    standInChild.SetScaleX(1.5f);
    standInChild.SetScaleY(0.5f);
    standInChild.SetAngle(0.3f);
    const float corners[4][2] = {{0, 0}, {6, 0}, {6, 4}, {0, 4}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        CEntity corner;
        corner.AttachTo(&standInChild);
        corner.SetXY(corners[k][0] - 1.5f, corners[k][1] - 2.0f);
        EXPECT_NEAR(corner.GetScrX(), child.GetQuad().v[k].x, 1e-3f);
        EXPECT_NEAR(corner.GetScrY(), child.GetQuad().v[k].y, 1e-3f);
    }
}

// Attached below entities, the element is scaled by its entity parent's
// screen scale (the whole chain above it) times its own scale.
TEST_F(CompositionElementTest, ScalesByItsEntityParentsScreenScale)
{
    CEntity grandparent, parent;
    grandparent.SetXY(100, 50);
    grandparent.SetScaleX(2.0f);
    grandparent.SetScaleY(3.0f);
    parent.AttachTo(&grandparent);
    parent.SetXY(10, 10);
    parent.SetScaleX(1.5f);
    CCompositionElement element(Tile());
    element.AttachTo(&parent);
    element.SetScaleY(0.5f);
    element.SetHotSpot(2, 2);
    Frame([&] { element.Render(); });

    // The 8 x 8 tile about its hot spot at the element's screen position,
    // scaled 2 * 1.5 across and 3 * 0.5 down.
    const tarnQuad& quad = element.GetQuad();
    EXPECT_NEAR(element.GetScrXUnrotated() - 2 * 3.0f, quad.v[0].x, 1e-3f);
    EXPECT_NEAR(element.GetScrYUnrotated() - 2 * 1.5f, quad.v[0].y, 1e-3f);
    EXPECT_NEAR(8 * 3.0f, quad.v[2].x - quad.v[0].x, 1e-3f);
    EXPECT_NEAR(8 * 1.5f, quad.v[2].y - quad.v[0].y, 1e-3f);
}

// At most one rebuild per render frame, and only when an input changed, the
// dirty flag was set or the parent element changed in the same frame.
TEST_F(CompositionElementTest, RebuildsOnlyWhenSomethingItDependsOnChanged)
{
    CCompositionElement parent(Tile());
    CCompositionElement child(Tile());
    child.SetParentElement(&parent);
    child.SetXY(5, 5);
    Frame([&] { child.Render(); });
    EXPECT_EQ(FrameNumber(), child.GetTransformStamp());
    EXPECT_EQ(FrameNumber(), parent.GetTransformStamp());
    EXPECT_EQ(5.0f, child.GetQuad().v[0].x);

    Frame([&] { child.Render(); });
    EXPECT_EQ(FrameNumber() - 1, child.GetTransformStamp());

    // A new hot spot alone waits for the next change.
    child.SetHotSpot(2, 2);
    Frame([&] { child.Render(); });
    EXPECT_EQ(5.0f, child.GetQuad().v[0].x);
    child.SetY(6);
    Frame([&] { child.Render(); });
    EXPECT_EQ(3.0f, child.GetQuad().v[0].x);
    EXPECT_EQ(4.0f, child.GetQuad().v[0].y);

    // The parent moves: the child, unchanged itself, follows in that frame.
    parent.SetX(10);
    Frame([&] {
        parent.Render();
        child.Render();
    });
    EXPECT_EQ(FrameNumber(), child.GetTransformStamp());
    EXPECT_EQ(13.0f, child.GetQuad().v[0].x);
    // A check that found nothing changed may look again in the same frame;
    // after a rebuild, a change waits for the next frame.
    Frame([&] {
        child.Render();
        child.SetX(1);
        child.Render();
        EXPECT_EQ(9.0f, child.GetQuad().v[0].x);
        child.SetX(0);
        child.Render();
    });
    EXPECT_EQ(9.0f, child.GetQuad().v[0].x);
    Frame([&] { child.Render(); });
    EXPECT_EQ(8.0f, child.GetQuad().v[0].x);
    // The dirty flag forces a rebuild without a change.
    child.SetTransformDirty(true);
    Frame([&] { child.Render(); });
    EXPECT_EQ(FrameNumber(), child.GetTransformStamp());
}

TEST_F(CompositionElementTest, ParentElementsNeverLoopNorDangle)
{
    auto a = std::make_unique<CCompositionElement>(Tile());
    CCompositionElement b(Tile()), c(Tile());
    b.SetParentElement(a.get());
    c.SetParentElement(&b);
    a->SetParentElement(&c);   // a loop: refused
    a->SetParentElement(a.get());
    EXPECT_EQ(nullptr, a->GetParentElement());
    EXPECT_NE(std::string::npos, LogText().find("hangs below it"));
    a.reset();
    EXPECT_EQ(nullptr, b.GetParentElement());
    Frame([&] { c.Render(); });
    EXPECT_EQ(FrameNumber(), b.GetTransformStamp());
}

// Frames follow the life window: first frame up to its start, last from its
// end, evenly between (reversed with the reverse bit). A looping animation
// runs at its own speed instead.
TEST_F(CompositionElementTest, FrameSynchronisationFollowsTheLifeWindow)
{
    const struct {
        bool reverse;
        float time;
        int frame;   // -1: the element is hidden and keeps its frame
    } cases[] = {
        {false, 0.5f, -1}, {false, 1.0f, 0}, {false, 2.0f, 5}, {false, 2.99f, 9}, {false, 3.0f, 9},
        {false, 4.0f, 9},  {true, 1.0f, 9},  {true, 1.01f, 9}, {true, 2.0f, 5},   {true, 3.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.reverse ? "reversed " : "") << c.time);
        CCompositionElement element(Strip());
        element.GetTexture()->SetMode(c.reverse ? TARNANIM_REV : TARNANIM_FWD);
        element.GetTexture()->SetFrame(7);
        element.SetFrameSynchronizationActive(true);
        element.GetEffector()->SetLifeTime(1.0f, 3.0f);
        element.GetEffector()->SetCurrentTime(c.time);
        element.Update(0.0f);
        EXPECT_EQ(c.frame >= 0, element.IsElementVisible());
        EXPECT_EQ(c.frame >= 0 ? c.frame : 7, element.GetTexture()->GetFrame());
    }

    // Without a life window: the first frame at time 0, the last after it.
    CCompositionElement plain(Strip());
    plain.GetTexture()->SetMode(TARNANIM_FWD);
    plain.SetFrameSynchronizationActive(true);
    plain.GetEffector()->SetAnimationTime(5.0f);
    plain.Update(0.0f);
    EXPECT_EQ(0, plain.GetTexture()->GetFrame());
    plain.Update(0.1f);
    EXPECT_EQ(9, plain.GetTexture()->GetFrame());

    // With the loop bit the animation plays by itself (10 frames a second).
    CCompositionElement looping(Strip());
    looping.SetFrameSynchronizationActive(true);
    looping.GetTexture()->Play();
    looping.Update(0.0f);
    looping.Update(0.25f);
    EXPECT_EQ(2, looping.GetTexture()->GetFrame());
}

// The vertex colour: the blend colour or the animation's, its alpha scaled by
// alpha factor x own opacity; nothing below 0.01. The entity's flags do not
// matter to Render.
TEST_F(CompositionElementTest, DrawsWithAlphaFactorOpacityAndColour)
{
    const struct {
        const char* name;
        float factor, opacity;
        uint32_t blend;   // 0: the animation's own colour
        uint32_t pixel;
    } cases[] = {
        {"opaque", 1.0f, 1.0f, 0, 0xFFFFFF},
        {"below the threshold", 1.0f, 0.0099f, 0, 0x000000},
        {"at the threshold", 1.0f, 0.01f, 0, 0x020202},
        {"factor below", 0.0099f, 1.0f, 0, 0x000000},
        {"half", 0.5f, 1.0f, 0, 0x7F7F7F},
        {"blend colour", 1.0f, 1.0f, 0xFFFF0000, 0xFF0000},
        {"translucent blend colour", 1.0f, 0.5f, 0x800000FF, 0x00003F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCompositionElement element(Tile());
        element.SetXY(20, 20);
        element.SetAlphaFactor(c.factor);
        element.SetOpacity(c.opacity);
        if (c.blend)
            element.SetBlendColor(c.blend);
        element.CEntity::SetVisible(false);
        Frame([&] { element.Render(); });
        EXPECT_NEAR(int(c.pixel & 0xFF), int(Pixel(23, 23) & 0xFF), 1);
        EXPECT_NEAR(int(c.pixel >> 16), int(Pixel(23, 23) >> 16), 1);
        EXPECT_EQ(0u, Pixel(30, 23));
    }
}

// A playing animation's frame shows at once; a stopped one's frame set
// meanwhile shows at the next rebuild.
TEST_F(CompositionElementTest, FramesShowAtOnceOnlyWhilePlaying)
{
    CCompositionElement element(Strip());
    element.SetXY(8, 8);
    element.GetTexture()->Play();
    element.GetTexture()->SetFrame(3);
    Frame([&] { element.Render(); });
    EXPECT_EQ(3u, Pixel(9, 9));
    element.GetTexture()->SetFrame(4);
    Frame([&] { element.Render(); });
    EXPECT_EQ(4u, Pixel(9, 9));

    element.GetTexture()->Stop();
    element.GetTexture()->SetFrame(6);
    Frame([&] { element.Render(); });
    EXPECT_EQ(4u, Pixel(9, 9));
    element.SetTransformDirty(true);
    Frame([&] { element.Render(); });
    EXPECT_EQ(6u, Pixel(9, 9));

    // No animation: nothing drawn, the effector still runs.
    CCompositionElement empty(nullptr);
    empty.GetEffector()->SetAnimationTime(2.0f);
    empty.Update(0.5f);
    EXPECT_EQ(0.5f, empty.GetEffector()->GetCurrentTime());
    Frame([&] { empty.Render(); });
}

// Rewinding applies the keys and the life window through the element's own
// visibility (the entity's flag stays), and leaves the effector running.
// The same effector driven outside an element's update uses the entity's
// visible flag.
TEST_F(CompositionElementTest, RewindShowsAndHidesThroughTheElementsOwnVisibility)
{
    CCompositionElement element(Strip());
    element.GetTexture()->SetMode(TARNANIM_FWD);
    Tessarin::CAnimationEffectorEx* effector = element.GetEffector();
    effector->SetKey(1, 0.0f, 0.0f);
    effector->SetKey(1, 2.0f, 20.0f);
    effector->SetLifeTime(1.0f, 2.0f);

    element.Rewind(true);
    EXPECT_EQ(20.0f, element.GetX());
    EXPECT_EQ(9, element.GetTexture()->GetFrame());
    EXPECT_TRUE(element.IsElementVisible());
    EXPECT_FALSE(effector->IsPaused());

    element.Rewind(false);
    EXPECT_EQ(0.0f, element.GetX());
    EXPECT_EQ(0, element.GetTexture()->GetFrame());
    EXPECT_FALSE(element.IsElementVisible());
    EXPECT_TRUE(element.IsVisible());
    EXPECT_FALSE(effector->IsPaused());

    element.Rewind(1.5f);
    EXPECT_EQ(15.0f, element.GetX());
    EXPECT_TRUE(element.IsElementVisible());
    EXPECT_FALSE(Tessarin::IsCompositionUpdating());

    effector->SetToStart();
    EXPECT_TRUE(element.IsElementVisible());
    EXPECT_FALSE(element.IsVisible());
}

// A script holds an element's animation: it works while the element lives,
// and once the element is gone every use is a script error, never a read of
// the freed animation.
TEST_F(CompositionElementTest, AScriptsAnimationValueDiesWithItsElement)
{
    ASSERT_TRUE(scenetest::RunToEnd("stripPath = [[" + strip + "]]\n" + R"(
        local element = CreateCompositionElement(stripPath)
        anim = element:GetTexture()
        assert(anim == element:GetTexture())
        anim:SetFrames(10)
        anim:SetFrame(3)
        assert(anim:GetFrame() == 3 and element:GetTexture():GetFrame() == 3)
        element = nil
        collectgarbage()                     -- the element was the script's
        local ok
        ok, used = pcall(function() return anim:GetFrame() end)
        assert(not ok)
        ok, set = pcall(function() anim:SetColor("0xFF00FF00") end)
        assert(not ok)
        printed = tostring(anim)
        assert(anim == anim)
    )"));
    lua_State* L = ScriptHost::GetInstance()->GetState();
    for (const char* name : {"used", "set"}) {
        const std::string message = luabind::object_cast<std::string>(luabind::globals(L)[name]);
        EXPECT_NE(std::string::npos, message.find("attempt to use a deleted animation")) << message;
    }
    EXPECT_EQ("CAnimation object: deleted", luabind::object_cast<std::string>(luabind::globals(L)["printed"]));
    Run("anim = nil");
}
