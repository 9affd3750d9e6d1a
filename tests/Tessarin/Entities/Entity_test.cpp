/*
 * Tests of CEntity's own behaviour: defaults, the live count, how layer, flags, position, scale,
 * angle, depth and opacity combine up the parent chain, the screen-value setters that invert that
 * combination, change notifications, attaching and destroying, render-list membership and the
 * script bindings. Most tests are tables of cases, and each case builds fresh entities, so no case
 * sees another's state. Listener and Overrides count what reaches them and then pass the call on
 * to CEntity. Effector changes only its answer to IsEffector. Chain gives a fixed root, parent and
 * child line. The render-list and script tests make an EntityEngine first, because they reach its
 * entity manager and the script host.
 */
#include "Tessarin/Entities/Entity.h"

#include "Tessarin/Script/ScriptHost.h"
#include "tests/Tessarin/Entities/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <utility>

using EbrelFramework::CEntity;
using entitytest::EntityEngine;

namespace {

// Used for a quarter turn and as the range of random angles; results that depend on it are
// compared with a tolerance.
const float kPi = 3.14159265f;

// Counts the notifications it receives.
class Listener : public CEntity {
public:
    // Counts and then calls the base, so the count comes on top of CEntity's own handling of the
    // notification instead of replacing it.
    void OnPositionChanged() override
    {
        ++positionChanges;
        CEntity::OnPositionChanged();
    }
    void OnScaleChanged() override
    {
        ++scaleChanges;
        CEntity::OnScaleChanged();
    }
    // Counts only; AttachAndDetach reads this count to see which AttachTo calls really attached.
    void OnAttached() override { ++attachments; }
    int positionChanges = 0;
    int scaleChanges = 0;
    int attachments = 0;
};

// Answering true here is all that DestroyEffectors needs to pick this child out from the plain
// ones.
class Effector : public CEntity {
public:
    bool IsEffector() const override { return true; }
};

// Three generations: root <- parent <- child.
struct Chain {
    // Members are destroyed in reverse order of declaration, so the child goes first, then the
    // parent, then the root: each child is deleted before its parent.
    CEntity root, parent, child;
    Chain()
    {
        parent.AttachTo(&root);
        child.AttachTo(&parent);
    }
};

}  // namespace

TEST(Entity, NewEntityDefaults)
{
    CEntity e;
    EXPECT_EQ(1.0f, e.GetOpacity());
    EXPECT_EQ(1.0f, e.GetScaleX());
    EXPECT_EQ(1.0f, e.GetScaleY());
    EXPECT_TRUE(e.IsVisible());
    EXPECT_TRUE(e.IsUpdating());
    EXPECT_TRUE(e.IsAlive());
    EXPECT_FALSE(e.IsHidden());
    EXPECT_FALSE(e.IsPaused());
    EXPECT_EQ(0.0f, e.GetLayer());
    EXPECT_EQ("", e.GetName());
    EXPECT_EQ(nullptr, e.GetParent());
    EXPECT_FALSE(e.HasChilds());
}

// Each CEntity adds one to the count while it lives and removes it when destroyed.
TEST(Entity, LiveCountFollowsConstructionAndDestruction)
{
    const int32_t before = EbrelFramework::CCountBase::GetLiveCount();
    {
        CEntity a, b;
        EXPECT_EQ(before + 2, EbrelFramework::CCountBase::GetLiveCount());
    }
    EXPECT_EQ(before, EbrelFramework::CCountBase::GetLiveCount());
}

// The last case shows that a negative layer counts as non-zero: the child takes the parent's -1
// and not the root's 2.
TEST(Entity, EffectiveLayerIsTheFirstNonZeroLayerUpTheChain)
{
    struct Case {
        float child, parent, root, expected;
    } cases[] = {
        {0, 5, 2, 5},
        {0, 0, 2, 2},
        {0, 0, 0, 0},
        {3, 5, 2, 3},
        {0, -1, 2, -1},
    };
    for (const Case& c : cases) {
        Chain chain;
        chain.child.SetLayer(c.child);
        chain.parent.SetLayer(c.parent);
        chain.root.SetLayer(c.root);
        EXPECT_EQ(c.expected, chain.child.GetLayer()) << c.child << " " << c.parent << " " << c.root;
    }
}

// What a flag set on the parent means for the child.
TEST(Entity, FlagsInheritedFromTheParent)
{
    struct Case {
        const char* what;
        std::function<void(CEntity&)> onParent;
        bool visible, hidden, paused, updating;
    } cases[] = {
        {"nothing", [](CEntity&) {}, true, false, false, true},
        {"Hide", [](CEntity& p) { p.Hide(); }, false, true, false, true},
        {"Stop", [](CEntity& p) { p.Stop(); }, true, false, true, false},
        {"Stop then Go", [](CEntity& p) { p.Stop(); p.Go(); }, true, false, false, true},
        {"SetVisible(false)", [](CEntity& p) { p.SetVisible(false); }, true, false, false, true},
        {"SetActive(false)", [](CEntity& p) { p.SetActive(false); }, true, false, false, true},
        {"Destroy", [](CEntity& p) { p.Destroy(); }, false, false, false, false},
    };
    for (const Case& c : cases) {
        Chain chain;
        // The flag is set on the root and read two generations down, so these cases also check
        // that it passes through the middle entity. Hide and Stop reach the child, while
        // SetVisible(false) and SetActive(false) on the parent leave the child's answers
        // unchanged.
        c.onParent(chain.root);
        EXPECT_EQ(c.visible, chain.child.IsVisible()) << c.what;
        EXPECT_EQ(c.hidden, chain.child.IsHidden()) << c.what;
        EXPECT_EQ(c.paused, chain.child.IsPaused()) << c.what;
        EXPECT_EQ(c.updating, chain.child.IsUpdating()) << c.what;
    }
}

// Trace: the child's local (10, 0) times the parent's scale 2 gives an offset of (20, 0), which
// lands at (120, 100) unrotated. Turned a quarter turn, the offset becomes (0, 20), which lands at
// (100, 120). Z adds, 1 + 2 = 3. Opacity multiplies, 0.5 * 0.5 = 0.25. Scale X is 2 * 3 = 6 and
// scale Y is 2 * 1 = 2. GetScrScale takes the larger, 6.
TEST(Entity, ScreenValuesWalkTheParentChain)
{
    CEntity parent, child;
    child.AttachTo(&parent);
    parent.SetXY(100, 100);
    parent.SetScale(2);
    parent.SetAngle(kPi / 2);
    parent.SetZ(1);
    parent.SetOpacity(0.5f);
    child.SetXY(10, 0);
    child.SetZ(2);
    child.SetOpacity(0.5f);
    child.SetScaleX(3);
    EXPECT_NEAR(100.0f, child.GetScrX(), 1e-4f);
    EXPECT_NEAR(120.0f, child.GetScrY(), 1e-4f);
    EXPECT_EQ(120.0f, child.GetScrXUnrotated());
    EXPECT_EQ(100.0f, child.GetScrYUnrotated());
    EXPECT_EQ(3.0f, child.GetScrZ());
    EXPECT_EQ(0.25f, child.GetScrOpacity());
    EXPECT_EQ(6.0f, child.GetScrScaleX());
    EXPECT_EQ(2.0f, child.GetScrScaleY());
    EXPECT_EQ(6.0f, child.GetScrScale());
    EXPECT_FLOAT_EQ(kPi / 2, child.GetScrAngle());
}

// SetScrXY then the screen position: the point asked for, under nested
// scales (mirrored ones too) and rotations.
TEST(Entity, ScreenPositionSettersRoundTripUnderAnyParentChain)
{
    // A fixed seed makes all 200 random rounds the same on every run, so a failing round number
    // can be reproduced.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> scale(0.25f, 3.0f);
    std::uniform_real_distribution<float> angle(-kPi, kPi);
    std::uniform_real_distribution<float> position(-300.0f, 300.0f);
    std::bernoulli_distribution mirrored(0.3);
    for (int round = 0; round < 200; ++round) {
        Chain chain;
        for (CEntity* e : {&chain.root, &chain.parent, &chain.child}) {
            e->SetXY(position(random), position(random));
            // About three tenths of the scales are negated to mirror the axis, so the inverse must
            // handle negative scales as well as rotation.
            e->SetScaleX(mirrored(random) ? -scale(random) : scale(random));
            e->SetScaleY(mirrored(random) ? -scale(random) : scale(random));
            e->SetAngle(angle(random));
        }
        const float x = position(random);
        const float y = position(random);
        chain.child.SetScrXY(x, y);
        EXPECT_NEAR(x, chain.child.GetScrX(), 2e-3f) << round;
        EXPECT_NEAR(y, chain.child.GetScrY(), 2e-3f) << round;

        // SetScrX must move only the screen X: the screen Y read before the call must hold
        // afterwards, and the same goes for SetScrY below.
        const float keptY = chain.child.GetScrY();
        chain.child.SetScrX(x + 7);
        EXPECT_NEAR(x + 7, chain.child.GetScrX(), 2e-3f) << round;
        EXPECT_NEAR(keptY, chain.child.GetScrY(), 2e-3f) << round;
        const float keptX = chain.child.GetScrX();
        chain.child.SetScrY(y - 5);
        EXPECT_NEAR(keptX, chain.child.GetScrX(), 2e-3f) << round;
        EXPECT_NEAR(y - 5, chain.child.GetScrY(), 2e-3f) << round;

        // The screen scale setters must also round-trip, including a negative target value.
        chain.child.SetScrScaleX(1.5f);
        chain.child.SetScrScaleY(-0.5f);
        EXPECT_NEAR(1.5f, chain.child.GetScrScaleX(), 1e-5f) << round;
        EXPECT_NEAR(-0.5f, chain.child.GetScrScaleY(), 1e-5f) << round;
    }
}

// With the parent at (40, 60) and neither scaled nor rotated, screen (50, 50) gives local (10,
// -10). SetScrZ(5) gives local Z 5 under parent Z 0, and 3 once the parent's Z is 2.
TEST(Entity, ScreenSettersAgreeWithTheDirectFormulaForAPlainParent)
{
    CEntity parent, child;
    child.AttachTo(&parent);
    parent.SetXY(40, 60);
    child.SetScrXY(50, 50);
    EXPECT_EQ(10.0f, child.GetX());
    EXPECT_EQ(-10.0f, child.GetY());
    child.SetScrZ(5);
    EXPECT_EQ(5.0f, child.GetZ());
    parent.SetZ(2);
    child.SetScrZ(5);
    EXPECT_EQ(3.0f, child.GetZ());
}

// A parent chain of screen scale 0 maps every local value to one point: no
// local value reaches the screen value asked for, and none becomes NaN.
TEST(Entity, ScreenSettersLeaveTheValueUnderAZeroScaleChain)
{
    struct Case {
        const char* what;
        std::function<void(CEntity&)> set;
    } cases[] = {
        {"SetScrXY", [](CEntity& e) { e.SetScrXY(10, 20); }},
        {"SetScrX", [](CEntity& e) { e.SetScrX(10); }},
        {"SetScrY", [](CEntity& e) { e.SetScrY(20); }},
        {"SetScrScaleX", [](CEntity& e) { e.SetScrScaleX(2); }},
        {"SetScrScaleY", [](CEntity& e) { e.SetScrScaleY(2); }},
    };
    for (const Case& c : cases) {
        for (int zeroAxis = 0; zeroAxis < 2; ++zeroAxis) {
            // Each setter is tried once with the root's X scale at zero and once with its Y scale
            // at zero.
            Chain chain;
            // The zero is the grandparent's: the parent's own scale is 1.
            if (zeroAxis == 0)
                chain.root.SetScaleX(0);
            else
                chain.root.SetScaleY(0);
            chain.child.SetXY(3, 4);
            chain.child.SetScaleX(0.5f);
            chain.child.SetScaleY(0.75f);
            c.set(chain.child);
            EXPECT_EQ(3.0f, chain.child.GetX()) << c.what << zeroAxis;
            EXPECT_EQ(4.0f, chain.child.GetY()) << c.what << zeroAxis;
            // With only Y zeroed, the X chain is 1 * 1, so asking for screen scale X 2 stores
            // local scale X 2. The Y case below is the mirror of this.
            if (std::string(c.what) == "SetScrScaleX" && zeroAxis == 1)
                EXPECT_EQ(2.0f, chain.child.GetScaleX());  // the X chain is fine
            else
                EXPECT_EQ(0.5f, chain.child.GetScaleX()) << c.what << zeroAxis;
            if (std::string(c.what) == "SetScrScaleY" && zeroAxis == 0)
                EXPECT_EQ(2.0f, chain.child.GetScaleY());
            else
                EXPECT_EQ(0.75f, chain.child.GetScaleY()) << c.what << zeroAxis;
        }
    }
}

// Expected counts: the screen position setters and SetScrZ notify a position change, while SetZ,
// SetAngle, SetLayer and SetOpacity notify nothing. Every scale setter notifies a scale change
// only.
TEST(Entity, SettersNotifyTheSubtree)
{
    struct Case {
        const char* what;
        std::function<void(CEntity&)> set;
        int position, scale;
    } cases[] = {
        {"SetX", [](CEntity& e) { e.SetX(1); }, 1, 0},
        {"SetY", [](CEntity& e) { e.SetY(1); }, 1, 0},
        {"SetXY", [](CEntity& e) { e.SetXY(1, 2); }, 1, 0},
        {"SetScrX", [](CEntity& e) { e.SetScrX(1); }, 1, 0},
        {"SetScrY", [](CEntity& e) { e.SetScrY(1); }, 1, 0},
        {"SetScrXY", [](CEntity& e) { e.SetScrXY(1, 2); }, 1, 0},
        {"SetScrZ", [](CEntity& e) { e.SetScrZ(1); }, 1, 0},
        {"SetZ", [](CEntity& e) { e.SetZ(1); }, 0, 0},
        {"SetAngle", [](CEntity& e) { e.SetAngle(1); }, 0, 0},
        {"SetLayer", [](CEntity& e) { e.SetLayer(1); }, 0, 0},
        {"SetOpacity", [](CEntity& e) { e.SetOpacity(0.5f); }, 0, 0},
        {"SetScale", [](CEntity& e) { e.SetScale(2); }, 0, 1},
        {"SetScaleX", [](CEntity& e) { e.SetScaleX(2); }, 0, 1},
        {"SetScaleY", [](CEntity& e) { e.SetScaleY(2); }, 0, 1},
        {"SetScrScaleX", [](CEntity& e) { e.SetScrScaleX(2); }, 0, 1},
        {"SetScrScaleY", [](CEntity& e) { e.SetScrScaleY(2); }, 0, 1},
    };
    for (const Case& c : cases) {
        CEntity root;
        // The setter is called on the middle entity, so the leaf's count shows whether the
        // notification reaches the subtree.
        Listener middle, leaf;
        middle.AttachTo(&root);
        leaf.AttachTo(&middle);
        c.set(middle);
        EXPECT_EQ(c.position, middle.positionChanges) << c.what;
        EXPECT_EQ(c.position, leaf.positionChanges) << c.what;
        EXPECT_EQ(c.scale, middle.scaleChanges) << c.what;
        EXPECT_EQ(c.scale, leaf.scaleChanges) << c.what;
    }
}

TEST(Entity, OpacityIsKeptInZeroToOneAndGetScalePicksTheLarger)
{
    struct Case {
        float in, stored;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {NAN, 0.0f}};
    for (const Case& c : cases) {
        CEntity e;
        e.SetOpacity(c.in);
        EXPECT_EQ(c.stored, e.GetOpacity()) << c.in;
    }
    CEntity e;
    e.SetScaleX(2);
    e.SetScaleY(3);
    // The scales 2 and 3 give 3; after scale X becomes 4, the same call gives 4.
    EXPECT_EQ(3.0f, e.GetScale());
    e.SetScaleX(4);
    EXPECT_EQ(4.0f, e.GetScale());
}

TEST(Entity, AttachAndDetach)
{
    CEntity parent, other;
    Listener a, b;
    a.AttachTo(&parent);
    b.AttachTo(&parent);
    EXPECT_EQ(1, a.attachments);
    EXPECT_EQ((std::vector<CEntity*>{&a, &b}), parent.GetChildren());

    // Again to the same parent: to the end of its list.
    a.AttachTo(&parent);
    // Re-attaching to the current parent is counted as an attachment and moves the child behind
    // its sibling.
    EXPECT_EQ((std::vector<CEntity*>{&b, &a}), parent.GetChildren());

    // Null keeps the old parent.
    a.AttachTo(nullptr);
    EXPECT_EQ(&parent, a.GetParent());
    // The count stays at 2, the first attach plus the re-attach, so the null call attached
    // nothing.
    EXPECT_EQ(2, a.attachments);

    a.AttachTo(&other);
    EXPECT_EQ((std::vector<CEntity*>{&b}), parent.GetChildren());
    EXPECT_EQ((std::vector<CEntity*>{&a}), other.GetChildren());

    b.Detach();
    EXPECT_FALSE(parent.HasChilds());
    EXPECT_EQ(nullptr, b.GetParent());
    // A second Detach on an entity with no parent is run only to show that it returns without
    // effect.
    b.Detach();
}

// A loop in the parent chain would hang every later walk up the chain.
TEST(Entity, AttachingToItselfOrADescendantIsRefused)
{
    Chain chain;
    CEntity outsider;
    // Attaching to itself, and attaching to its own grandchild or child, are refused; the checks
    // below show the chain is unchanged.
    chain.root.AttachTo(&chain.root);
    chain.root.AttachTo(&chain.child);
    chain.parent.AttachTo(&chain.child);
    EXPECT_EQ(nullptr, chain.root.GetParent());
    EXPECT_EQ(&chain.root, chain.parent.GetParent());
    EXPECT_EQ(&chain.parent, chain.child.GetParent());
    EXPECT_EQ((std::vector<CEntity*>{&chain.parent}), chain.root.GetChildren());
    // Reading a screen value walks the whole chain, so this returns only if the chain has no loop.
    EXPECT_EQ(0.0f, chain.child.GetScrX());

    // Under an outsider is fine, and so is moving a child up.
    chain.root.AttachTo(&outsider);
    chain.child.AttachTo(&chain.root);
    EXPECT_EQ(&outsider, chain.root.GetParent());
    EXPECT_EQ(&chain.root, chain.child.GetParent());
}

TEST(Entity, FullNameJoinsTheChainWithFullStops)
{
    Chain chain;
    chain.parent.SetName("a");
    chain.child.SetName("b");
    // The unnamed root still adds its empty part, which leaves a leading full stop.
    EXPECT_EQ(".a.b", chain.child.GetFullName());
    chain.root.SetName("r");
    EXPECT_EQ("r.a.b", chain.child.GetFullName());
}

TEST(Entity, DestroyMarksTheSubtreeAndTheDestructorOrphansTheChildren)
{
    auto parent = std::make_unique<CEntity>();
    CEntity child, grandchild, root;
    parent->AttachTo(&root);
    child.AttachTo(parent.get());
    grandchild.AttachTo(&child);
    // Destroy marks the whole subtree as not alive, but the parent links stay as they are until
    // the entity is deleted.
    parent->Destroy();
    EXPECT_FALSE(parent->IsAlive());
    EXPECT_FALSE(grandchild.IsAlive());
    EXPECT_EQ(parent.get(), child.GetParent());
    EXPECT_TRUE(root.IsAlive());

    // Deleting the parent clears the child's parent link and takes the parent out of the root's
    // list. The grandchild's link to the child is left as it was.
    parent.reset();
    EXPECT_EQ(nullptr, child.GetParent());
    EXPECT_FALSE(root.HasChilds());
    EXPECT_EQ(&child, grandchild.GetParent());
}

TEST(Entity, DestroyChildrenAndDestroyEffectors)
{
    CEntity parent, a, b;
    Effector e1, e2;
    e1.AttachTo(&parent);
    a.AttachTo(&parent);
    e2.AttachTo(&parent);
    b.AttachTo(&parent);
    // Only the two effectors are destroyed and detached; the plain children keep their order.
    parent.DestroyEffectors();
    EXPECT_EQ((std::vector<CEntity*>{&a, &b}), parent.GetChildren());
    EXPECT_FALSE(e1.IsAlive());
    EXPECT_FALSE(e2.IsAlive());
    EXPECT_EQ(nullptr, e2.GetParent());
    EXPECT_TRUE(a.IsAlive());

    // DestroyChildren empties the list and marks every child dead, but leaves the parent alive.
    parent.DestroyChildren();
    EXPECT_FALSE(parent.HasChilds());
    EXPECT_FALSE(a.IsAlive());
    EXPECT_FALSE(b.IsAlive());
    EXPECT_TRUE(parent.IsAlive());
}

TEST(Entity, HideAndShowKeepTheRenderListOfTheSubtree)
{
    // None of these entities is handed to the manager, yet they appear in this engine's manager's
    // render list.
    EntityEngine engine;
    EntityManager& manager = engine.Manager();
    CEntity parent, shown, hidden, invisible;
    shown.AttachTo(&parent);
    hidden.AttachTo(&parent);
    invisible.AttachTo(&parent);
    hidden.Hide();
    invisible.SetVisible(false);
    // The hidden and the invisible child never enter the list; shown was listed when it was
    // attached, ahead of its parent.
    parent.UpdateActive();
    // Attaching a visible entity lists it, even before its parent.
    EXPECT_EQ((std::vector<CEntity*>{&shown, &parent}), manager.GetRenderList());
    EXPECT_TRUE(shown.IsInRenderList());

    parent.Hide();
    EXPECT_TRUE(manager.GetRenderList().empty());
    EXPECT_FALSE(shown.IsInRenderList());
    // Show lists the parent and then its visible child, in that order.
    parent.Show();
    EXPECT_EQ((std::vector<CEntity*>{&parent, &shown}), manager.GetRenderList());

    // Z (own or on the screen) and layer changes ask for a new order.
    const std::pair<const char*, void (*)(CEntity&)> changes[] = {
        {"SetZ", [](CEntity& e) { e.SetZ(3); }},
        {"SetScrZ", [](CEntity& e) { e.SetScrZ(4); }},
        {"SetLayer", [](CEntity& e) { e.SetLayer(1); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        // Sorting clears the dirty mark, so each change is shown to set it again.
        manager.SortRenderList();
        EXPECT_FALSE(manager.IsDirty());
        change.second(shown);
        EXPECT_TRUE(manager.IsDirty());
    }
}

// --- script class ---------------------------------------------------------------

namespace {

// Counts the virtual operations that the script names must reach.
class Overrides : public CEntity {
public:
    // Each override counts and then calls the base, so the test can see that a script call reached
    // the override.
    void Show() override { ++shows; CEntity::Show(); }
    void Hide() override { ++hides; CEntity::Hide(); }
    void Stop() override { ++stops; CEntity::Stop(); }
    void Go() override { ++goes; CEntity::Go(); }
    int shows = 0, hides = 0, stops = 0, goes = 0;
};

}  // namespace

TEST(EntityScript, TheVocabularyReachesTheEntityAndItsOverrides)
{
    EntityEngine engine;
    // The EntityEngine above must exist before the script host state is used here.
    lua_State* L = ScriptHost::GetInstance()->GetState();
    // The game binds "Vector"; bind a reader of it here when it has not.
    if (luabind::type(luabind::globals(L)["Vector"]) == LUA_TNIL) {
        luabind::module(L)[luabind::class_<tarnVector>("Vector")
                               .def_readonly("x", &tarnVector::x)
                               .def_readonly("y", &tarnVector::y)];
    }
    Overrides plain;
    plain.SetXY(3, 4);
    ScriptHost::GetInstance()->SetGlobal<CEntity>("plain", &plain);
    // The chunk collects in missing every listed name that does not resolve to a function, calls
    // the four overridden methods once each, and stores results in globals for the checks below.
    // It calls AttachTo(nil) to show that a nil parent keeps the old one, as it does in C++. At
    // the end it drops the script's references to both entities.
    ScriptHost::GetInstance()->RunString(R"(
        missing = ""
        for _, name in ipairs({"SetX", "SetY", "SetXY", "SetScrXY", "SetScrX", "SetScrY", "SetScale",
                "GetScale", "GetScaleX", "GetScaleY", "SetScaleX", "SetScaleY", "GetScrScaleX",
                "GetScrScaleY", "SetScrScaleX", "SetScrScaleY", "GetX", "GetY", "GetScrX", "GetScrY",
                "GetPosition", "GetPos", "SetAngle", "GetAngle", "IsVisible", "SetVisible", "SetActive",
                "Show", "Hide", "IsHidden", "SetOpacity", "GetOpacity", "GetScrOpacity", "GetZ", "SetZ",
                "GetScrZ", "SetScrZ", "AttachTo", "Detach", "HasChilds", "Go", "Stop", "IsPaused",
                "SetLayer", "GetLayer", "SetName", "GetName", "Destroy", "DestroyChildren",
                "DestroyEffectors", "GetParent"}) do
            if type(plain[name]) ~= "function" then missing = missing .. " " .. name end
        end
        plain:Hide() plain:Show() plain:Stop() plain:Go()
        local pos = plain:GetPos()
        pos_x, pos_y = pos.x, pos.y
        position_ok = pcall(function() return plain:GetPosition() end)
        node = CreateAutoRegisterEntity()
        node:SetXY(1, 2)
        node_x = node:GetPosition().x
        plain:AttachTo(node)
        plain:AttachTo(nil)
        attached = plain:GetParent() == node
        plain:Detach()
        plain = nil
        node:Destroy()
        node = nil
    )");
    luabind::object globals = luabind::globals(L);
    EXPECT_EQ("", luabind::object_cast<std::string>(globals["missing"]));
    // A count of one each shows that the script call dispatched to the C++ override rather than
    // only to CEntity's version.
    EXPECT_EQ(1, plain.shows);
    EXPECT_EQ(1, plain.hides);
    EXPECT_EQ(1, plain.stops);
    EXPECT_EQ(1, plain.goes);
    EXPECT_EQ(3.0f, luabind::object_cast<float>(globals["pos_x"]));
    EXPECT_EQ(4.0f, luabind::object_cast<float>(globals["pos_y"]));
    // Only auto-registered entities answer "GetPosition".
    EXPECT_FALSE(luabind::object_cast<bool>(globals["position_ok"]));
    EXPECT_EQ(1.0f, luabind::object_cast<float>(globals["node_x"]));
    EXPECT_TRUE(luabind::object_cast<bool>(globals["attached"]));
    // The script's Detach reached the C++ object, after AttachTo(nil) had kept node as the parent.
    EXPECT_EQ(nullptr, plain.GetParent());
}
