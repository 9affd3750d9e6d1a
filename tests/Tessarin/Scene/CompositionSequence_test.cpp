// Composition sequences: the clock with its end, delay, speed and stop time;
// update and drawing order with alpha and colour; parent names; visibility;
// one owner per element; the entity manager's part; and the whole vocabulary
// driven from a script with forced collections.
#include "Tessarin/Scene/CompositionSequence.h"

#include "Tessarin/Entities/EntityManager.h"
#include "tests/Tessarin/Scene/CompositionTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using EbrelFramework::CEntity;
using Tessarin::CCompositionElement;
using Tessarin::CCompositionSequence;

namespace {

// An element that notes its updates (with the time) and draws.
class Journaled : public CCompositionElement {
public:
    Journaled(const std::string& name, std::vector<std::string>* journal, Tessarin::CAnimation* animation = nullptr)
        : CCompositionElement(animation), m_journal(journal)
    {
        SetName(name);
    }
    void Update(float dt) override
    {
        m_journal->push_back(GetName() + " update " + std::to_string(dt).substr(0, 4));
        CCompositionElement::Update(dt);
    }
    void Render() override
    {
        m_journal->push_back(GetName() + " render");
        CCompositionElement::Render();
    }

private:
    std::vector<std::string>* m_journal;
};

class CompositionSequenceTest : public scenetest::CompositionTest {
protected:
    void SetUp() override
    {
        CompositionTest::SetUp();
        Run(R"(
            ended = {}
            function OnEnd(sequence) ended[#ended + 1] = sequence end
        )");
    }
    int Ended()
    {
        Run("count = #ended");
        return luabind::object_cast<int>(luabind::globals(ScriptHost::GetInstance()->GetState())["count"]);
    }
    std::vector<std::string> journal;
};

}  // namespace

// The clock runs only with a duration; the first frame past it (not the one
// at it) ends the run: destroyed or stopped after the end action, or
// rewound to 0 without updating the elements when cyclic.
TEST_F(CompositionSequenceTest, ClockEndsTheRunOnceItPassesTheDuration)
{
    enum End { Destroys, Stops, Cyclic };
    for (End end : {Destroys, Stops, Cyclic}) {
        SCOPED_TRACE(end);
        Run("ended = {}");
        auto sequence = std::make_unique<CCompositionSequence>();
        auto* element = new Journaled("a", &journal);
        element->GetEffector()->SetKey(1, 0.0f, 0.0f);
        element->GetEffector()->SetKey(1, 2.0f, 20.0f);
        ASSERT_TRUE(sequence->AddElement(element));
        sequence->SetDuration(2.0f);
        sequence->SetEndAction("OnEnd");
        sequence->SetDestroysOnEnd(end == Destroys);
        sequence->SetCyclic(end == Cyclic);
        sequence->Play();
        EXPECT_FALSE(sequence->IsPaused());
        for (int frame = 0; frame < 4; ++frame)
            sequence->Update(0.5f);
        EXPECT_EQ(2.0f, sequence->GetCurrentTime());
        EXPECT_EQ(20.0f, element->GetX());
        EXPECT_EQ(0, Ended());
        journal.clear();
        sequence->Update(0.5f);
        EXPECT_EQ(end == Destroys, sequence->IsDestroyed());
        EXPECT_EQ(end == Stops, sequence->IsPaused());
        EXPECT_EQ(end == Cyclic ? 0 : 1, Ended());
        EXPECT_TRUE(journal.empty());
        if (end == Cyclic) {
            EXPECT_EQ(0.0f, sequence->GetCurrentTime());
            EXPECT_EQ(0.0f, element->GetX());
            sequence->Update(0.5f);
            EXPECT_EQ(0.5f, sequence->GetCurrentTime());
            EXPECT_EQ(5.0f, element->GetX());
        }
    }
    Run("assert(#ended == 0 or ended[1] ~= nil)");

    // Without a duration: elements run, the clock stands, nothing ends.
    CCompositionSequence open;
    auto* element = new Journaled("b", &journal);
    open.AddElement(element);
    open.SetEndAction("OnEnd");
    open.PlayFrom(0.0f, 0.1f);
    journal.clear();
    for (int frame = 0; frame < 30; ++frame)
        open.Update(0.5f);
    EXPECT_EQ(0.0f, open.GetCurrentTime());
    EXPECT_FALSE(open.IsSequencePaused());
    EXPECT_EQ(30u, journal.size());
}

// A duration, speed or start time that is not a number ends the run as a
// clock past the duration does, end action included, instead of running on
// for ever.
TEST_F(CompositionSequenceTest, AClockThatIsNotANumberEndsTheRun)
{
    const float nan = std::nanf("");
    const std::function<void(CCompositionSequence&)> starts[] = {
        [nan](CCompositionSequence& s) { s.SetDuration(nan); s.Play(); },
        [nan](CCompositionSequence& s) { s.SetDuration(2.0f); s.SetSpeed(nan); s.Play(); },
        [nan](CCompositionSequence& s) { s.SetDuration(2.0f); s.PlayFrom(nan); },
    };
    for (size_t i = 0; i < sizeof starts / sizeof starts[0]; ++i) {
        SCOPED_TRACE(i);
        Run("ended = {}");
        auto sequence = std::make_unique<CCompositionSequence>();
        sequence->SetEndAction("OnEnd");
        starts[i](*sequence);
        if (!sequence->IsDestroyed())
            sequence->Update(0.5f);
        EXPECT_TRUE(sequence->IsDestroyed());
        EXPECT_EQ(1, Ended());
    }
}

// Keys set out of order and before 0 are sorted and cut when the sequence
// starts, on its elements' effectors and its own, as an effector's own Play
// does: the run starts on the earliest key and passes the keys in time.
TEST_F(CompositionSequenceTest, StartingSortsTheEffectorKeys)
{
    for (bool from : {false, true}) {
        SCOPED_TRACE(from ? "PlayFrom" : "Play");
        CCompositionSequence sequence;
        auto* element = new Journaled("a", &journal);
        ASSERT_TRUE(sequence.AddElement(element));
        for (CCompositionElement* keyed : {static_cast<CCompositionElement*>(&sequence),
                                           static_cast<CCompositionElement*>(element)}) {
            // Cut at 0: (0, 0), (1, 5), (2, 20).
            keyed->GetEffector()->SetKey(1, 2.0f, 20.0f);
            keyed->GetEffector()->SetKey(1, -1.0f, -5.0f);
            keyed->GetEffector()->SetKey(1, 1.0f, 5.0f);
        }
        sequence.SetDuration(3.0f);
        if (from)
            sequence.PlayFrom(1.0f);
        else
            sequence.Play();
        EXPECT_EQ(from ? 5.0f : 0.0f, element->GetX());
        EXPECT_EQ(from ? 5.0f : 0.0f, sequence.GetX());
        sequence.Update(0.5f);
        EXPECT_EQ(from ? 12.5f : 2.5f, element->GetX());
        EXPECT_EQ(from ? 12.5f : 2.5f, sequence.GetX());
    }
}

TEST_F(CompositionSequenceTest, DelaySpeedAndStopTime)
{
    // A delay holds the clock; the frame that ends it counts whole.
    CCompositionSequence delayed;
    delayed.SetDuration(3.0f);
    delayed.PlayWithDelay(0.5f);
    delayed.Update(0.2f);
    delayed.Update(0.2f);
    EXPECT_EQ(0.0f, delayed.GetCurrentTime());
    delayed.Pause();   // the delay runs on through a pause
    delayed.Update(0.2f);
    EXPECT_FALSE(delayed.IsDelayed());
    EXPECT_EQ(0.0f, delayed.GetCurrentTime());
    delayed.Resume();
    delayed.Update(0.2f);
    EXPECT_FLOAT_EQ(0.2f, delayed.GetCurrentTime());

    // Speed: the elements and the clock at twice the frame time, the
    // sequence's own effector at the frame time.
    CCompositionSequence fast;
    auto* element = new CCompositionElement(Strip());
    fast.AddElement(element);
    fast.SetDuration(10.0f);
    fast.GetEffector()->SetAnimationTime(10.0f);
    fast.SetSpeed(2.0f);
    fast.Play();
    element->GetTexture()->SetSpeed(4.0f);
    element->GetTexture()->Play();
    element->GetTexture()->Update(0.0f);
    fast.Update(0.25f);
    EXPECT_EQ(0.5f, fast.GetCurrentTime());
    EXPECT_EQ(0.5f, element->GetEffector()->GetCurrentTime());
    EXPECT_EQ(0.25f, fast.GetEffector()->GetCurrentTime());
    EXPECT_EQ(2, element->GetTexture()->GetFrame());

    // A stop time pauses the sequence in the first frame that reaches it;
    // Resume goes on from there, and restarts a sequence that is not paused.
    CCompositionSequence stopping;
    stopping.SetDuration(3.0f);
    stopping.PlayFrom(1.0f, 1.5f);
    EXPECT_EQ(1.0f, stopping.GetCurrentTime());
    stopping.Update(0.25f);
    EXPECT_FALSE(stopping.IsSequencePaused());
    stopping.Update(0.25f);
    EXPECT_TRUE(stopping.IsSequencePaused());
    stopping.Update(0.25f);
    EXPECT_EQ(1.5f, stopping.GetCurrentTime());
    stopping.Resume();
    stopping.Update(0.25f);
    EXPECT_EQ(1.75f, stopping.GetCurrentTime());
    stopping.Resume();
    EXPECT_EQ(0.0f, stopping.GetCurrentTime());
    // PlayFrom on a paused sequence runs it again from the given time.
    stopping.Pause();
    stopping.PlayFrom(0.5f);
    EXPECT_FALSE(stopping.IsSequencePaused());
    stopping.Update(0.25f);
    EXPECT_EQ(0.75f, stopping.GetCurrentTime());
    // Rewinding past the duration holds the clock at the duration.
    stopping.Rewind(5.0f);
    EXPECT_EQ(3.0f, stopping.GetCurrentTime());

    // A start past the duration ends the run at once.
    CCompositionSequence late;
    late.SetDuration(1.0f);
    late.SetEndAction("OnEnd");
    late.PlayFrom(2.0f);
    EXPECT_TRUE(late.IsDestroyed());
    EXPECT_EQ(1, Ended());
}

// Updated in list order, drawn the other way (the first on top); the
// drawn elements get the sequence's alpha and blend colour.
TEST_F(CompositionSequenceTest, UpdatesInOrderDrawsInReverseWithItsAlphaAndColour)
{
    CCompositionSequence sequence;
    for (const char* name : {"A", "B", "C"})
        sequence.AddElement(new Journaled(name, &journal, Tile()));
    sequence.Play();
    journal.clear();
    sequence.Update(0.1f);
    Frame([&] { sequence.Render(); });
    const std::vector<std::string> expected = {"A update 0.10", "B update 0.10", "C update 0.10",
                                               "C render",      "B render",      "A render"};
    EXPECT_EQ(expected, journal);

    const struct {
        const char* name;
        float factor, opacity;
        bool considerParent;
        bool drawn;
        float elementFactor;
    } cases[] = {
        {"whole", 1.0f, 1.0f, true, true, 1.0f},
        {"faded parent", 1.0f, 0.5f, true, true, 0.5f},
        {"parent too faint", 1.0f, 0.009f, true, false, 0.0f},
        {"parent ignored", 1.0f, 0.009f, false, true, 1.0f},
        {"own factor too small", 0.009f, 1.0f, false, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CEntity parent;
        CCompositionSequence nested;
        auto* element = new Journaled("E", &journal, Tile());
        nested.AddElement(element);
        nested.AttachTo(&parent);
        parent.SetOpacity(c.opacity);
        nested.SetAlphaFactor(c.factor);
        nested.SetConsiderParentOpacity(c.considerParent);
        journal.clear();
        Frame([&] { nested.Render(); });
        EXPECT_EQ(c.drawn, !journal.empty());
        if (c.drawn) {
            EXPECT_FLOAT_EQ(c.elementFactor, element->GetAlphaFactor());
        }
    }

    // The sequence's blend colour reaches its elements; hidden elements are
    // left out.
    sequence.SetBlendColor(0xFF00FF00);
    sequence.GetElementByName("B")->SetVisible(false);
    journal.clear();
    Frame([&] { sequence.Render(); });
    EXPECT_EQ((std::vector<std::string>{"C render", "A render"}), journal);
    EXPECT_EQ(0xFF00FF00u, sequence.GetElementByName("A")->GetBlendColor());
    EXPECT_FALSE(sequence.GetElementByName("B")->IsUsingBlendColor());
}

TEST_F(CompositionSequenceTest, ParentNamesResolveWhenItNextPlays)
{
    CCompositionSequence sequence;
    for (const char* name : {"hand", "arm", "body"})
        sequence.AddElement(new Journaled(name, &journal));
    sequence.RegisterParentInfo("hand", "body");
    sequence.RegisterParentInfo("hand", "arm");   // replaces the first
    sequence.RegisterParentInfo("arm", "body");
    sequence.RegisterParentInfo("arm", "arm");     // ignored
    sequence.RegisterParentInfo("", "body");       // ignored
    sequence.RegisterParentInfo("ghost", "body");  // forgotten
    EXPECT_EQ(nullptr, sequence.GetElementByName("hand")->GetParentElement());
    sequence.Play();
    EXPECT_EQ(sequence.GetElementByName("arm"), sequence.GetElementByName("hand")->GetParentElement());
    EXPECT_EQ(sequence.GetElementByName("body"), sequence.GetElementByName("arm")->GetParentElement());
    EXPECT_EQ(nullptr, sequence.GetElementByName("body")->GetParentElement());
    EXPECT_EQ(nullptr, sequence.GetElementByName("ghost"));
    // A name that matched no element is dropped, not kept for a later one.
    sequence.AddElement(new Journaled("ghost", &journal));
    sequence.Play();
    EXPECT_EQ(nullptr, sequence.GetElementByName("ghost")->GetParentElement());

    // The parent element goes first: its child keeps no pointer to it.
    sequence.RemoveElement(sequence.GetElementByName("arm"));
    EXPECT_EQ(nullptr, sequence.GetElementByName("hand")->GetParentElement());
    EXPECT_EQ(3u, sequence.GetElements().size());
}

// A nested sequence starts stopped: its parent draws it but skips it in the
// update until it is played. Its visibility is the parent's to honour; a
// top-level sequence's is the render list's.
TEST_F(CompositionSequenceTest, NestedSequencesWaitToBePlayedAndHideInsideTheirParent)
{
    CCompositionSequence outer;
    auto* inner = new CCompositionSequence();
    inner->SetName("inner");
    auto* leaf = new Journaled("leaf", &journal, Tile());
    inner->AddElement(leaf);
    outer.AddElement(inner);
    outer.Play();
    inner->Stop();
    journal.clear();
    outer.Update(0.1f);
    Frame([&] { outer.Render(); });
    EXPECT_EQ((std::vector<std::string>{"leaf render"}), journal);
    inner->Play();
    journal.clear();
    outer.Update(0.1f);
    EXPECT_EQ((std::vector<std::string>{"leaf update 0.10"}), journal);

    inner->SetVisible(false);
    EXPECT_FALSE(inner->IsElementVisible());
    EXPECT_TRUE(inner->IsVisible());
    journal.clear();
    outer.Update(0.1f);
    Frame([&] { outer.Render(); });
    EXPECT_TRUE(journal.empty());

    // A nested sequence that ends and destroys itself is done for good: its
    // end action runs once, and it is neither updated nor drawn again.
    inner->SetVisible(true);
    inner->SetDuration(0.5f);
    inner->SetEndAction("OnEnd");
    inner->Play();
    for (int frame = 0; frame < 10; ++frame)
        outer.Update(0.1f);
    EXPECT_TRUE(inner->IsDestroyed());
    EXPECT_EQ(1, Ended());
    journal.clear();
    Frame([&] { outer.Render(); });
    EXPECT_TRUE(journal.empty());

    // Top level: off and on the render list.
    EntityManager& manager = engine.Manager();
    CEntity* screen = new CEntity;
    ASSERT_TRUE(manager.AddEntity(screen));
    CCompositionSequence* top = Tessarin::CreateCompositionSequence();
    top->AttachTo(screen);
    EXPECT_TRUE(top->IsInRenderList());
    top->SetVisible(false);
    EXPECT_FALSE(top->IsInRenderList());
    EXPECT_TRUE(top->IsElementVisible());
    screen->Destroy();
    manager.Update(0.0f);
}

// One owner each: the entity manager takes a top-level sequence at its first
// attachment and only then; a sequence takes elements nobody else owns and
// refuses the rest, itself and the sequences it hangs in.
TEST_F(CompositionSequenceTest, EveryElementHasOneOwner)
{
    EntityManager& manager = engine.Manager();
    const int32_t before = EbrelFramework::CCountBase::GetLiveCount();
    CEntity* screen = new CEntity;
    ASSERT_TRUE(manager.AddEntity(screen));

    CCompositionSequence* top = Tessarin::CreateCompositionSequence();
    CCompositionSequence* other = Tessarin::CreateCompositionSequence();
    top->AttachTo(screen);
    EXPECT_TRUE(top->IsRegistered());
    EXPECT_TRUE(manager.Owns(top));
    top->AttachTo(screen);   // again: nothing more
    EXPECT_EQ(1, std::count(manager.GetPending().begin(), manager.GetPending().end(), top));

    auto* element = new Journaled("e", &journal);
    ASSERT_TRUE(top->AddElement(element));
    EXPECT_EQ(top, element->GetOwnerSequence());
    EXPECT_FALSE(top->AddElement(element));     // twice
    EXPECT_FALSE(other->AddElement(element));   // another sequence's
    EXPECT_FALSE(top->AddElement(top));          // itself
    ASSERT_TRUE(top->AddElement(other));         // pending nowhere: taken
    EXPECT_FALSE(other->AddElement(top));        // a cycle
    other->AttachTo(screen);                     // owned: stays out of the manager
    EXPECT_FALSE(other->IsRegistered());
    EXPECT_FALSE(manager.Owns(other));

    // Pending in the manager: taken back. Admitted: refused.
    CCompositionSequence* pending = Tessarin::CreateCompositionSequence();
    pending->AttachTo(screen);
    ASSERT_TRUE(top->AddElement(pending));
    EXPECT_FALSE(manager.Owns(pending));
    manager.Update(0.0f);
    CCompositionSequence* admitted = Tessarin::CreateCompositionSequence();
    admitted->AttachTo(screen);
    manager.Update(0.0f);
    EXPECT_FALSE(top->AddElement(admitted));
    EXPECT_EQ(3u, top->GetElements().size());
    EXPECT_EQ(5, gamelogtest::CountReports(LogText(), "not added"));

    screen->Destroy();
    manager.Update(0.0f);
    EXPECT_EQ(before, EbrelFramework::CCountBase::GetLiveCount());
}

// Driven by the entity manager from its first attachment; destroyed while it
// plays, it goes with its elements at the manager's next update, and script
// values of them report the use.
TEST_F(CompositionSequenceTest, DestroyedWhilePlayingGoesWithItsElements)
{
    EntityManager& manager = engine.Manager();
    const int32_t before = EbrelFramework::CCountBase::GetLiveCount();
    CEntity* screen = new CEntity;
    ASSERT_TRUE(manager.AddEntity(screen));
    CCompositionSequence* sequence = Tessarin::CreateCompositionSequence();
    auto* element = new CCompositionElement(Tile());
    element->SetName("e");
    sequence->AddElement(element);
    element->GetEffector()->SetKey(1, 0.0f, 0.0f);
    element->GetEffector()->SetKey(1, 1.0f, 10.0f);
    sequence->SetDuration(1.0f);
    sequence->AttachTo(screen);
    sequence->Play();
    manager.Update(0.0f);
    manager.Update(0.5f);
    EXPECT_EQ(5.0f, element->GetX());
    lua_State* L = ScriptHost::GetInstance()->GetState();
    Tessarin::PushTracked(L, element);
    lua_setglobal(L, "theElement");
    sequence->Destroy();
    manager.Update(0.1f);
    EXPECT_EQ(before + 1, EbrelFramework::CCountBase::GetLiveCount());
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        local ok, err = pcall(function() theElement:GetX() end)
        assert(not ok and string.find(err, "deleted"))
        theElement = nil
    )"));
    screen->Destroy();
    manager.Update(0.0f);
    EXPECT_EQ(before, EbrelFramework::CCountBase::GetLiveCount());
}

// The vocabulary as scripts use it, with collections forced between the
// steps: elements and sequences made, keyed, nested, played by the entity
// manager, ended with both kinds of end action (a failing method is
// reported and the run goes on), and everything freed exactly once.
TEST_F(CompositionSequenceTest, ScriptsBuildAndPlayCompositions)
{
    EntityManager& manager = engine.Manager();
    const int32_t before = EbrelFramework::CCountBase::GetLiveCount();
    ScriptHost::GetInstance()->RunString("tilePath = [[" + tile + "]] stripPath = [[" + strip + "]]");
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        screen = CreateAutoRegisterEntity()
        -- made and dropped: collected, nobody else owns them
        for i = 1, 20 do
            local loose = CreateCompositionElement(tilePath)
            local s = CreateCompositionSequence()
            s:AddElement(CreateCompositionElement(stripPath))
        end
        collectgarbage("collect")

        seq = CreateCompositionSequence()
        seq:SetName("seq")
        local star = CreateCompositionElement(tilePath)
        star:SetName("star")
        star:SetHotSpot(4, 4)
        star:SetBlendColor(4294901760)       -- 0xFFFF0000
        star:SetBlendColor(-1)               -- refused
        local fx = star:GetEffector()
        fx:SetKey(1, 0, 10)
        fx:SetKey(1, 1, 50)
        fx:SetKey(4, 0, 0)
        fx:SetKey(4, 0.5, 1)
        fx:SetLifeTime(0, 0.9)
        seq:AddElement(star)
        local strip = CreateCompositionElement(stripPath)
        strip:SetName("strip")
        strip:GetTexture():SetMode(0)
        strip:SetFrameSynchronizationActive(true)
        strip:GetEffector():SetLifeTime(0, 1)
        strip:SetParentElement(star)
        strip:SetParentElement(nil)
        seq:AddElement(strip)
        seq:RegisterParentInfo("strip", "star")
        local inner = CreateCompositionSequence()
        inner:AddElement(CreateCompositionElement(tilePath))
        seq:AddElement(inner)
        local hidden = CreateCompositionElement(tilePath)
        hidden:SetVisible(false)             -- the element's own, not the entity's
        assert(hidden:IsVisible())
        seq:AddElement(hidden)
        assert(seq:GetElementByName("star") == star and seq:GetElementByName("none") == nil)
        seq:SetDuration(1)
        assert(seq:GetDuration() == 1)
        seq:SetSpeed(1)
        assert(seq:GetSpeed() == 1 and not seq:IsCyclic() and seq:IsDestroysOnEnd())
        seq:SetCyclic(false)
        seq:SetConsiderParentOpacity(true)
        seq:SetClippingRect(0, 0, 32, 32)
        catcher = { calls = 0 }
        function catcher:Done(s) self.calls = self.calls + 1; error("end action failed") end
        seq:SetEndAction("Done", catcher)
        seq:SetDestroysOnEnd(false)
        seq:AttachTo(screen)
        seq:Play()
        seq:Pause()
        seq:Resume()
        seq:Rewind(true)
        seq:Rewind(false)
        seq:Rewind(0)
        seq:PlayFrom(0)
        seq:PlayFrom(0, 2)
        seq:Play()
        star:SetVisible(true)
        assert(strip:GetParentElement() == star)
        collectgarbage("collect")
    )"));
    manager.Update(0.0f);
    for (int frame = 0; frame < 5; ++frame) {
        manager.Update(0.25f);
        Frame([&] { manager.Render(); });
        scenetest::CollectGarbage();
    }
    EXPECT_NE(std::string::npos, LogText().find("end action failed"));
    EXPECT_NE(std::string::npos, LogText().find("is not a colour"));
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        assert(catcher.calls == 1)
        assert(seq:IsPaused())
        assert(seq:GetElementByName("strip"):GetParentElement() == seq:GetElementByName("star"))
        seq:SetEndAction("OnEnd")
        seq:SetDestroysOnEnd(true)
        seq:Play()
    )"));
    for (int frame = 0; frame < 6; ++frame) {
        manager.Update(0.25f);
        scenetest::CollectGarbage();
    }
    EXPECT_EQ(1, Ended());
    ASSERT_TRUE(scenetest::RunToEnd(R"(
        local ok = pcall(function() seq:Play() end)
        assert(not ok)
        seq = nil
        ended = {}
        screen:Destroy()
    )"));
    manager.Update(0.0f);
    scenetest::CollectGarbage();
    EXPECT_EQ(before, EbrelFramework::CCountBase::GetLiveCount());
}
