// The control base: who owns the mouse when controls overlap, clicks, key
// equivalents, actions and their errors, and a control list that handlers
// change while it is walked (run under ASan).
#include "Tessarin/GUI/GUIControl.h"

#include "Tessarin/Scene/ScreenEx.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using EbrelFramework::CEntity;
using Tessarin::CGUIControl;

namespace {

// Writes "<name>:<event>" for every mouse call; hooks act from inside them.
class Probe : public CGUIControl {
public:
    Probe(const std::string& name, std::vector<std::string>* journal) : m_journal(journal)
    {
        SetName(name);
        SetRect(0, 0, 20, 20);
    }
    void OnMouseOver(bool over) override
    {
        Note(over ? "enter" : "leave");
        if (onMouseOver)
            onMouseOver(over);
    }
    void OnPress(bool pressed) override
    {
        Note(pressed ? "press" : "release");
        CGUIControl::OnPress(pressed);
    }
    void OnRightPress(bool pressed) override { Note(pressed ? "rpress" : "rrelease"); }

    std::function<void(bool)> onMouseOver;

private:
    void Note(const char* what)
    {
        if (m_journal)
            m_journal->push_back(GetName() + ":" + what);
    }
    std::vector<std::string>* m_journal;
};

// Counts the actions that reach it, as the action of a control.
class CountingAction : public Tessarin::CGUIControlAction {
public:
    explicit CountingAction(int* count) : m_count(count) {}
    void Invoke(CGUIControl*) override { ++*m_count; }

private:
    int* m_count;
};

class GUIControlTest : public scenetest::SceneTest {
protected:
    GUIControlTest() : SceneTest(200, 150) {}

    // A control handed to the entity manager and admitted.
    Probe* Admit(const std::string& name)
    {
        Probe* probe = new Probe(name, &journal);
        engine.Manager().AddEntity(probe);
        return probe;
    }
    // Frames with the mouse at a point.
    void StepAt(int x, int y)
    {
        MouseMove(x, y);
        Step();
    }

    std::vector<std::string> journal;
};

}  // namespace

// Two overlapping controls under the mouse, with everything that decides
// between them: the winner ends the frame over, the other does not.
TEST_F(GUIControlTest, TheMouseBelongsToTheHighestLayerThenTheHighestScreenDepth)
{
    struct Case {
        const char* what;
        std::function<void(Probe* a, Probe* b, CEntity* pa, CEntity* pb)> arrange;
        bool aOver, bOver;
    };
    const Case cases[] = {
        {"higher layer wins", [](Probe* a, Probe* b, CEntity*, CEntity*) { a->SetLayer(2); b->SetLayer(1); }, true, false},
        {"layer beats depth", [](Probe* a, Probe* b, CEntity*, CEntity*) { a->SetLayer(1); b->SetZ(100); }, true, false},
        {"higher depth wins", [](Probe* a, Probe* b, CEntity*, CEntity*) { a->SetZ(3); b->SetZ(5); }, false, true},
        {"tie: updated later wins", [](Probe*, Probe*, CEntity*, CEntity*) {}, false, true},
        {"hidden does not shield", [](Probe* a, Probe* b, CEntity*, CEntity*) { a->SetZ(1); b->SetZ(9); b->Hide(); }, true, false},
        {"invisible does not shield", [](Probe* a, Probe* b, CEntity*, CEntity*) { a->SetZ(1); b->SetZ(9); b->SetVisible(false); }, true, false},
        {"paused does not shield", [](Probe* a, Probe* b, CEntity*, CEntity*) { a->SetZ(1); b->SetZ(9); b->Stop(); }, true, false},
        {"disabled shields", [](Probe* a, Probe* b, CEntity*, CEntity*) { a->SetZ(1); b->SetZ(9); b->SetEnabled(false); }, false, true},
        {"not under the mouse", [](Probe* a, Probe* b, CEntity*, CEntity*) { a->SetZ(1); b->SetZ(9); b->SetXY(150, 100); }, true, false},
        // Two screens: depth and layer come from the parent chain.
        {"deeper screen wins", [](Probe* a, Probe* b, CEntity* pa, CEntity* pb) {
             a->AttachTo(pa); b->AttachTo(pb); pa->SetZ(10); b->SetZ(5); }, true, false},
        {"screen's layer", [](Probe* a, Probe* b, CEntity* pa, CEntity* pb) {
             a->AttachTo(pa); b->AttachTo(pb); pb->SetLayer(3); a->SetZ(50); }, false, true},
        {"paused screen", [](Probe* a, Probe* b, CEntity* pa, CEntity* pb) {
             a->AttachTo(pa); b->AttachTo(pb); pb->SetZ(10); pb->Stop(); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEntity* pa = new CEntity();
        CEntity* pb = new CEntity();
        engine.Manager().AddEntity(pa);
        engine.Manager().AddEntity(pb);
        Probe* a = Admit("a");
        Probe* b = Admit("b");
        c.arrange(a, b, pa, pb);
        a->SetXY(30, 30);
        if (b->GetX() == 0)
            b->SetXY(35, 35);
        Step();  // admission
        StepAt(32, 32);
        StepAt(33, 32);
        EXPECT_EQ(c.aOver, a->IsOver());
        EXPECT_EQ(c.bOver, b->IsOver());
        for (CEntity* e : {static_cast<CEntity*>(a), static_cast<CEntity*>(b), pa, pb})
            e->Destroy();
        StepAt(0, 0);
        journal.clear();
    }
}

// The loser hears "leave" in every frame the winner is updated, whether or
// not it was over; on a tie both change hands every frame.
TEST_F(GUIControlTest, LosersAreToldInEveryFrame)
{
    Probe* low = Admit("low");
    Probe* high = Admit("high");
    low->SetXY(30, 30);
    high->SetXY(30, 30);
    high->SetLayer(2);
    Step();
    StepAt(30, 30);
    journal.clear();
    StepAt(31, 30);
    EXPECT_EQ((std::vector<std::string>{"low:leave"}), journal);

    high->SetLayer(0);
    journal.clear();
    StepAt(30, 31);
    StepAt(30, 30);
    EXPECT_EQ((std::vector<std::string>{"high:leave", "low:enter", "low:leave", "high:enter",
                                        "high:leave", "low:enter", "low:leave", "high:enter"}),
              journal);
}

TEST_F(GUIControlTest, AClickIsAPressAndAReleaseOverTheSameControl)
{
    int actions = 0;
    Probe* button = Admit("button");
    button->SetXY(50, 50);
    button->SetAction(new CountingAction(&actions));
    Step();

    // Press and release on it: one action.
    StepAt(50, 50);
    MouseButton(1, true, 50, 50);
    Step();
    EXPECT_TRUE(button->IsLeftPressed());
    MouseButton(1, false, 50, 50);
    Step();
    EXPECT_EQ(1, actions);
    EXPECT_FALSE(button->IsLeftPressed());

    // Dragged off before the release: press and release, no action.
    journal.clear();
    MouseButton(1, true, 50, 50);
    Step();
    StepAt(120, 120);
    MouseButton(1, false, 120, 120);
    Step();
    EXPECT_EQ((std::vector<std::string>{"button:press", "button:leave", "button:release"}), journal);
    EXPECT_EQ(1, actions);

    // Disabled: the presses are tracked, the action does not run.
    button->SetEnabled(false);
    StepAt(50, 50);
    MouseButton(1, true, 50, 50);
    Step();
    MouseButton(1, false, 50, 50);
    Step();
    EXPECT_EQ(1, actions);

    // The right button reports through its own operation.
    journal.clear();
    MouseButton(3, true, 50, 50);
    Step();
    MouseButton(3, false, 50, 50);
    Step();
    EXPECT_EQ((std::vector<std::string>{"button:rpress", "button:rrelease"}), journal);
}

// A held press on a control that becomes covered: its release waits until
// the control is no longer covered.
TEST_F(GUIControlTest, AReleaseIsNotSeenWhileTheControlIsCovered)
{
    Probe* below = Admit("below");
    Probe* cover = Admit("cover");
    below->SetXY(50, 50);
    cover->SetXY(150, 100);
    cover->SetZ(1);
    Step();
    StepAt(50, 50);
    MouseButton(1, true, 50, 50);
    Step();
    ASSERT_TRUE(below->IsLeftPressed());

    cover->SetXY(50, 50);
    MouseButton(1, false, 50, 50);
    Step();
    Step();
    EXPECT_TRUE(below->IsLeftPressed());
    cover->SetXY(150, 100);
    Step();
    EXPECT_FALSE(below->IsLeftPressed());
}

TEST_F(GUIControlTest, AKeyEquivalentRunsTheActionWhereverTheMouseIs)
{
    int actions = 0;
    Probe* control = Admit("control");
    control->SetAction(new CountingAction(&actions));
    control->SetKeyEquivalent(VK_RETURN);
    Step();
    auto press = [&] {
        platform::headless::KeyDown("Return");
        Step();
        platform::headless::KeyUp("Return");
        Step();
    };
    StepAt(190, 140);
    press();
    EXPECT_EQ(1, actions);
    control->SetEnabled(false);
    press();
    control->SetEnabled(true);
    control->Stop();
    press();
    control->Go();

    // On a screen that the current screen covers (as a message card covers
    // the screen below it), the key does not reach it.
    Tessarin::CScreenEx* below = Tessarin::CreateScreen();
    Tessarin::CScreenEx* card = Tessarin::CreateScreen();
    control->AttachTo(below);
    Step();
    engine.Manager().PushScreen(below);
    press();
    EXPECT_EQ(2, actions);
    engine.Manager().PushScreen(card);
    press();
    EXPECT_EQ(2, actions);
    control->Detach();

    control->SetKeyEquivalent(0);
    press();
    EXPECT_EQ(2, actions);

    // Not handed to the entity manager: never updated.
    Probe loose("loose", nullptr);
    loose.SetAction(new CountingAction(&actions));
    loose.SetKeyEquivalent(VK_RETURN);
    press();
    EXPECT_EQ(2, actions);
}

TEST_F(GUIControlTest, TheRectangleIsCentredOnTheScreenPosition)
{
    Probe control("c", nullptr);
    control.SetRect(0, 0, 100, 40);
    control.SetXY(512, 384);
    EXPECT_EQ(462.0f, control.GetRectX());
    EXPECT_EQ(364.0f, control.GetRectY());
    EXPECT_TRUE(control.HitTest(462, 364));
    EXPECT_TRUE(control.HitTest(562, 404));
    EXPECT_FALSE(control.HitTest(562.5f, 384));

    // The rectangle follows a moving parent; SetRect holds until the next move.
    CEntity parent;
    control.AttachTo(&parent);
    control.SetXY(0, 0);
    control.SetRect(10, 10, 50, 50);
    EXPECT_EQ(10.0f, control.GetRectX());
    parent.SetXY(100, 100);
    EXPECT_EQ(75.0f, control.GetRectX());
    EXPECT_EQ(75.0f, control.GetRectY());
    EXPECT_EQ(50.0f, control.GetRectWidth());
}

TEST_F(GUIControlTest, AnAttributeKeepsItsFirstValueAndItsType)
{
    Probe control("c", nullptr);
    control.SetAttribute("Size", 1.0f);
    control.SetAttribute("Size", 2.0f);
    control.SetAttribute("Font name", std::string("Body.fnt"));
    float size = 0;
    std::string font;
    EXPECT_TRUE(control.GetAttribute("Size", &size));
    EXPECT_EQ(1.0f, size);
    EXPECT_TRUE(control.GetAttribute("Font name", &font));
    EXPECT_EQ("Body.fnt", font);
    EXPECT_FALSE(control.GetAttribute("Size", &font));
    EXPECT_FALSE(control.GetAttribute("Missing", &size));
}

// Handlers called during the walk over the global list construct a control
// and delete two, one before and one after the walk's position; the walk
// neither skips a live control nor reaches a deleted one.
TEST_F(GUIControlTest, HandlersMayCreateAndDeleteControlsDuringTheWalk)
{
    std::unique_ptr<Probe> early(new Probe("early", &journal));
    Probe* first = Admit("first");
    Probe* victim = Admit("victim");
    Probe* walker = Admit("walker");
    std::unique_ptr<Probe> late(new Probe("late", &journal));
    Probe* last = Admit("last");
    for (CGUIControl* c : std::initializer_list<CGUIControl*>{early.get(), first, victim, walker, late.get(), last})
        c->SetXY(40, 40);
    walker->SetZ(5);
    Step();

    std::unique_ptr<Probe> made;
    victim->onMouseOver = [&](bool over) {
        if (over || made)
            return;
        made.reset(new Probe("made", &journal));
        made->SetXY(40, 40);
        early.reset();
        late.reset();
    };
    StepAt(40, 40);
    StepAt(41, 40);
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(walker->IsOver());
    EXPECT_FALSE(first->IsOver());
    EXPECT_FALSE(last->IsOver());
    EXPECT_FALSE(made->IsOver());
    // The control made in the walk is walked too, and loses to the walker.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "made:leave"), journal.end());
    EXPECT_EQ(std::find(journal.begin(), journal.end(), "late:leave"), journal.end());
}

// A control deleted by the handler of another control's update: its own
// update, later in the same frame, never runs on freed memory.
TEST_F(GUIControlTest, AControlDeletedDuringItsOwnCallsStopsThere)
{
    Probe* self = new Probe("self", &journal);  // program-owned, updated by hand
    self->SetXY(40, 40);
    Probe* other = Admit("other");
    other->SetXY(40, 40);
    Step();
    other->onMouseOver = [&](bool over) {
        if (!over) {
            delete self;
            self = nullptr;
        }
    };
    StepAt(40, 40);
    engine.SetMousePos(40, 40);
    self->Update(0.1f);  // other loses, and deletes self in its handler
    EXPECT_EQ(nullptr, self);
}

// The action set from a script: a global function or a method of a script
// object. An error inside either is reported and goes no further.
TEST_F(GUIControlTest, ScriptActionsAreCalledGuardedInBothForms)
{
    Probe* control = Admit("control");
    Step();
    ScriptHost::GetInstance()->SetGlobal("control", static_cast<CGUIControl*>(control));
    Run(R"(
        calls = {}
        function OnGlobal(c) calls[#calls + 1] = "global " .. c:GetName() end
        handler = { name = "handler" }
        function handler:OnClick(c) calls[#calls + 1] = self.name .. " " .. c:GetName() end
        function handler:Broken(c) error("broken action") end
    )");
    auto calls = [&] {
        lua_State* L = ScriptHost::GetInstance()->GetState();
        std::vector<std::string> out;
        luabind::object list = luabind::globals(L)["calls"];
        for (luabind::iterator it(list), end; it != end; ++it)
            out.push_back(luabind::object_cast<std::string>(*it));
        return out;
    };

    Run("control:SetAction('OnGlobal')");
    control->DoAction();
    Run("control:SetAction('OnClick', handler)");
    control->DoAction();
    Run("control:SetAction('Broken', handler)");
    control->DoAction();
    Run("control:SetAction('Missing')");
    control->DoAction();
    Run("control:SetAction('Missing', handler)");
    control->DoAction();
    EXPECT_EQ((std::vector<std::string>{"global control", "handler control"}), calls());
    EXPECT_NE(std::string::npos, LogText().find("broken action"));

    // The action may replace itself while it runs; a script's value of it
    // keeps it alive.
    Run(R"(
        function handler:Replace(c) kept = c:GetAction(); c:SetAction('OnGlobal') end
        control:SetAction('Replace', handler)
        assert(control:GetAction() ~= nil)
    )");
    control->DoAction();
    control->DoAction();
    EXPECT_EQ(3u, calls().size());
    Run("kept = nil collectgarbage('collect')");
    ScriptHost::GetInstance()->SetGlobal<CGUIControl>("control", nullptr);
}
