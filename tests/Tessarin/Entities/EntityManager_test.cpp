#include "Tessarin/Entities/EntityManager.h"

#include "tests/Tessarin/Entities/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using EbrelFramework::CEntity;
using entitytest::EntityEngine;
using entitytest::Recorder;

namespace {

class EntityManagerTest : public ::testing::Test {
protected:
    // A recorder handed to the manager.
    Recorder* Add(const std::string& name)
    {
        Recorder* r = new Recorder(name, &journal);
        EXPECT_TRUE(manager.AddEntity(r));
        return r;
    }
    // The journal since the last call, then cleared.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(journal);
        return out;
    }
    std::vector<std::string> Rendered()
    {
        journal.clear();
        manager.Render();
        return Take();
    }

    std::vector<std::string> journal;
    EntityEngine engine;
    EntityManager& manager = engine.Manager();
};

typedef std::vector<std::string> Lines;

}  // namespace

TEST_F(EntityManagerTest, HandedOverEntitiesAreDrawnAfterTheNextUpdateAndUpdatedFromTheOneAfter)
{
    Recorder* a = Add("a");
    EXPECT_EQ(Lines{"a:registered"}, Take());
    EXPECT_EQ(nullptr, manager.FindEntity("a"));
    EXPECT_EQ(Lines{}, Rendered());
    manager.Update(0.1f);
    EXPECT_EQ(Lines{}, Take());
    EXPECT_EQ(a, manager.FindEntity("a"));

    // a hands b over during its update: b is drawn in this frame, updated in
    // the next.
    bool handed = false;
    a->onUpdate = [&] {
        if (!handed)
            Add("b");
        handed = true;
    };
    manager.Update(0.1f);
    EXPECT_EQ((Lines{"a:update", "b:registered"}), Take());
    EXPECT_EQ(a, manager.FindEntity("a"));
    EXPECT_EQ((Lines{"a:render", "b:render"}), Rendered());
    manager.Update(0.1f);
    EXPECT_EQ((Lines{"a:update", "b:update"}), Take());

    // A child is found by its full name only.
    Recorder* c = Add("c");
    c->AttachTo(a);
    manager.Update(0.1f);
    EXPECT_EQ(nullptr, manager.FindEntity("c"));
    EXPECT_EQ(c, manager.FindEntity("a.c"));
    EXPECT_EQ(nullptr, manager.FindEntity(""));
}

// Destroy during the update pass, by the entity itself and by others; the
// next update deletes exactly the destroyed ones. Run under ASan.
TEST_F(EntityManagerTest, DestructionDuringTheUpdatePass)
{
    struct Case {
        const char* what;
        int actor;   // index of the entity that acts in its update
        int target;  // index of the entity it destroys
        Lines updated, deleted;
    } cases[] = {
        {"itself", 1, 1, {"e0:update", "e1:update", "e2:update", "e3:update"}, {"e1:deleted"}},
        {"a later one", 1, 3, {"e0:update", "e1:update", "e2:update"}, {"e3:deleted"}},
        {"an earlier one", 2, 0, {"e0:update", "e1:update", "e2:update", "e3:update"}, {"e0:deleted"}},
        // e2 is e1's parent: destroying it destroys e1 (and its other child).
        {"its parent", 1, 2, {"e0:update", "e1:update", "e3:update"}, {"e1:deleted", "e2:deleted", "e4:deleted"}},
    };
    for (const Case& c : cases) {
        EntityEngine caseEngine;
        EntityManager& m = caseEngine.Manager();
        std::vector<Recorder*> e;
        for (int i = 0; i < 4; ++i) {
            e.push_back(new Recorder("e" + std::to_string(i), &journal));
            m.AddEntity(e.back());
        }
        // e4: a second child of e2, admitted last (it carries e2's name).
        e.push_back(new Recorder("e4", &journal));
        m.AddEntity(e.back());
        e[1]->AttachTo(e[2]);
        e[4]->AttachTo(e[2]);
        e[4]->SetActive(false);
        m.Update(0.1f);
        Recorder* target = e[c.target];
        e[c.actor]->onUpdate = [target] { target->Destroy(); };
        journal.clear();
        m.Update(0.1f);
        EXPECT_EQ(c.updated, Take()) << c.what;
        for (Recorder* r : e)
            r->onUpdate = nullptr;
        m.Update(0.1f);
        Lines deletions;
        for (const std::string& line : Take())
            if (line.find(":deleted") != std::string::npos)
                deletions.push_back(line);
        std::sort(deletions.begin(), deletions.end());
        EXPECT_EQ(c.deleted, deletions) << c.what;
        EXPECT_EQ(5 - c.deleted.size(), m.GetEntities().size()) << c.what;
        journal.clear();
    }
}

TEST_F(EntityManagerTest, AnEntityDestroyedBeforeAdmissionIsNeverUpdatedNorDrawn)
{
    Recorder* a = Add("a");
    a->Destroy();
    manager.Update(0.1f);
    EXPECT_EQ((Lines{"a:registered"}), Take());
    EXPECT_EQ(1u, manager.GetEntities().size());
    EXPECT_EQ(Lines{}, Rendered());
    manager.Update(0.1f);
    EXPECT_EQ(Lines{"a:deleted"}, Take());
    EXPECT_TRUE(manager.GetEntities().empty());

    // Destroyed once drawn: still listed until the next update deletes it,
    // but no longer drawn.
    Recorder* b = Add("b");
    manager.Update(0.1f);
    EXPECT_EQ(Lines{"b:render"}, Rendered());
    b->Destroy();
    EXPECT_EQ(Lines{}, Rendered());
}

TEST_F(EntityManagerTest, HandOverIsRefusedTwiceAndForDestroyedOrNullEntities)
{
    Recorder* a = Add("a");
    EXPECT_FALSE(manager.AddEntity(a));
    manager.Update(0.1f);
    EXPECT_FALSE(manager.AddEntity(a));
    EXPECT_FALSE(manager.AddEntity(nullptr));
    Recorder destroyed("d", nullptr);
    destroyed.Destroy();
    EXPECT_FALSE(manager.AddEntity(&destroyed));
    EXPECT_EQ(1u, manager.GetEntities().size());
    EXPECT_TRUE(manager.GetPending().empty());
    EXPECT_EQ((Lines{"a:registered"}), Take());
}

// RemovePending gives an entity back: the caller owns and deletes it, and no
// list of the manager keeps it.
TEST_F(EntityManagerTest, RemovePendingGivesTheEntityBack)
{
    Recorder* parent = Add("p");
    manager.Update(0.1f);
    Recorder* element = Add("e");
    element->AttachTo(parent);
    EXPECT_TRUE(element->IsInRenderList());
    EXPECT_TRUE(manager.RemovePending(element));
    EXPECT_FALSE(manager.RemovePending(element));
    EXPECT_FALSE(manager.Owns(element));
    manager.Update(0.1f);
    EXPECT_TRUE(manager.FindEntity("p.e") == nullptr);
    delete element;
    EXPECT_EQ((Lines{"p:render"}), Rendered());
    // Given back, it may be handed over again.
    Recorder* again = new Recorder("again", nullptr);
    EXPECT_TRUE(manager.AddEntity(again));
    EXPECT_TRUE(manager.RemovePending(again));
    EXPECT_TRUE(manager.AddEntity(again));
}

TEST_F(EntityManagerTest, DrawOrderByLayerThenScreenDepthKeepsEqualKeysInOrder)
{
    struct Placement {
        const char* name;
        float layer, z;
    } placements[] = {
        {"a", 0, 1}, {"b", 0, NAN}, {"c", 0, -1}, {"d", 0, 0}, {"e", NAN, -2},
        {"f", 1, 0}, {"g", 0, 1}, {"h", -1, 5}, {"i", NAN, NAN}, {"j", 1, 0},
    };
    for (const Placement& s : placements) {
        Recorder* r = Add(s.name);
        r->SetLayer(s.layer);
        r->SetZ(s.z);
    }
    // A parent on layer 2 gives its layer-0 child layer 2.
    Recorder* parent = Add("parent");
    parent->SetLayer(2);
    parent->SetVisible(false);
    Recorder* child = Add("child");
    child->AttachTo(parent);
    manager.Update(0.1f);
    journal.clear();
    const Lines expected{"h:render", "e:render", "c:render", "b:render", "d:render", "i:render",
                         "a:render", "g:render", "f:render", "j:render", "child:render"};
    EXPECT_EQ(expected, Rendered());
    // Re-sorting keeps the order of equal keys, even for entities that left
    // the render list and came back (a before g, b before d and i).
    manager.SetDirty();
    EXPECT_EQ(expected, Rendered());
    for (const char* name : {"a", "b"}) {
        manager.FindEntity(name)->Hide();
        manager.FindEntity(name)->Show();
    }
    EXPECT_EQ(expected, Rendered());

    EXPECT_TRUE(EntityManager::CompareRenderOrder(manager.FindEntity("c"), manager.FindEntity("b")));
    EXPECT_FALSE(EntityManager::CompareRenderOrder(manager.FindEntity("b"), manager.FindEntity("d")));
    EXPECT_FALSE(EntityManager::CompareRenderOrder(manager.FindEntity("d"), manager.FindEntity("b")));

    // SetZ re-sorts at the next Render.
    manager.FindEntity("c")->SetZ(10);
    EXPECT_EQ("c:render", Rendered()[7]);
}

// Any NaN among many keys: the sort stays within the list (the old
// comparison was not a strict weak order) and NaN sorts as 0.
TEST_F(EntityManagerTest, ManyNaNDepthsSortAsZero)
{
    for (int i = 0; i < 300; ++i) {
        Recorder* r = Add(std::to_string(i));
        r->SetZ(i % 3 == 0 ? NAN : float(i % 7) - 3.0f);
    }
    manager.Update(0.1f);
    manager.SortRenderList();
    float last = -1e9f;
    for (CEntity* e : manager.GetRenderList()) {
        const float z = std::isnan(e->GetZ()) ? 0.0f : e->GetZ();
        EXPECT_LE(last, z);
        last = z;
    }
    EXPECT_EQ(300u, manager.GetRenderList().size());
}

// Pushing deactivates the old top and activates the new one; removing tells
// the removed screen first (on top or not, in the stack or not) and activates
// the screen that becomes the top; a destroyed screen leaves at the sweep
// untold, and the screen that becomes the top is activated.
TEST_F(EntityManagerTest, ScreenStack)
{
    Recorder* a = Add("a");
    Recorder* b = Add("b");
    Recorder* c = Add("c");
    Recorder* outsider = Add("x");
    manager.Update(0.1f);
    Take();

    manager.PushScreen(a);
    EXPECT_EQ(Lines{"a:activated"}, Take());
    manager.PushScreen(b);
    manager.PushScreen(c);
    EXPECT_EQ((Lines{"a:deactivated", "b:activated", "b:deactivated", "c:activated"}), Take());

    manager.RemoveScreen(outsider);
    EXPECT_EQ(Lines{"x:deactivated"}, Take());
    EXPECT_EQ((std::vector<CEntity*>{a, b, c}), manager.GetScreenStack());
    manager.RemoveScreen(b);
    EXPECT_EQ(Lines{"b:deactivated"}, Take());
    EXPECT_EQ((std::vector<CEntity*>{a, c}), manager.GetScreenStack());
    manager.RemoveScreen(c);
    EXPECT_EQ((Lines{"c:deactivated", "a:activated"}), Take());

    // Destroyed screens leave at the sweep untold: the one below the top
    // that goes is activated; one below the top leaves silently.
    manager.PushScreen(b);
    manager.PushScreen(c);
    Take();
    c->Destroy();
    manager.Update(0.1f);
    EXPECT_EQ((Lines{"b:activated", "c:deleted", "a:update", "b:update", "x:update"}), Take());
    a->Destroy();
    manager.Update(0.1f);
    EXPECT_EQ((Lines{"a:deleted", "b:update", "x:update"}), Take());
    EXPECT_EQ((std::vector<CEntity*>{b}), manager.GetScreenStack());

    // A screen that pushes another while it is deactivated.
    bool pushed = false;
    b->onDeactivated = [&] {
        if (pushed)
            return;
        pushed = true;
        manager.PushScreen(outsider);
    };
    manager.RemoveScreen(b);
    EXPECT_EQ((std::vector<CEntity*>{outsider}), manager.GetScreenStack());
}

// An entity that the manager does not own (program code's, a script's) may
// be deleted at any time, even while the manager draws: it leaves the render
// list and the screen stack, and the rest is drawn.
TEST_F(EntityManagerTest, EntitiesDeletedByOthersLeaveEveryList)
{
    Recorder* a = Add("a");
    Recorder* b = Add("b");
    auto loose = std::make_unique<Recorder>("loose", &journal);
    loose->SetZ(1);
    b->SetZ(2);
    manager.Update(0.1f);
    loose->UpdateActive();
    manager.PushScreen(a);
    manager.PushScreen(loose.get());
    Take();
    struct Killer : CEntity {
        std::unique_ptr<Recorder>* victim;
        void Render() override { victim->reset(); }
    };
    auto killer = std::make_unique<Killer>();
    killer->victim = &loose;
    killer->SetZ(0.5f);
    killer->UpdateActive();
    EXPECT_EQ((Lines{"a:render", "loose:deleted", "a:activated", "b:render"}), Rendered());
    EXPECT_EQ((std::vector<CEntity*>{a}), manager.GetScreenStack());
    EXPECT_EQ(3u, manager.GetRenderList().size());
    (void)b;
}

TEST_F(EntityManagerTest, TeardownDeletesAdmittedThenPendingEntities)
{
    const int32_t before = EbrelFramework::CCountBase::GetLiveCount();
    {
        EntityEngine local;
        for (int i = 0; i < 3; ++i)
            local.Manager().AddEntity(new Recorder("admitted" + std::to_string(i), &journal));
        local.Manager().Update(0.1f);
        for (int i = 0; i < 2; ++i)
            local.Manager().AddEntity(new Recorder("pending" + std::to_string(i), &journal));
        EXPECT_EQ(before + 5, EbrelFramework::CCountBase::GetLiveCount());
        journal.clear();
    }
    EXPECT_EQ((Lines{"admitted0:deleted", "admitted1:deleted", "admitted2:deleted", "pending0:deleted",
                     "pending1:deleted"}),
              Take());
    EXPECT_EQ(before, EbrelFramework::CCountBase::GetLiveCount());
}
