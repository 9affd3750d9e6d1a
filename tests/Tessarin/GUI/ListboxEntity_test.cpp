// The framework's GUI entities and the list box: the mouse arbitration with
// half-open rectangles, apart from the controls; rows chosen by presses and
// releases, the listener's report, and line heights that give no rows.
#include "Tessarin/GUI/ListboxEntity.h"

#include "Tessarin/GUI/GUIControl.h"
#include "Tessarin/GUI/ListboxListener.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using EbrelFramework::CListboxEntity;

namespace {

class Listener : public EbrelFramework::CListboxListener {
public:
    void ListboxItemSelected(const std::string& listbox, const std::string& item) override
    {
        reports.push_back(listbox + "/" + item);
    }
    std::vector<std::string> reports;
};

// A listener that the program deletes, as it deletes a screen.
class EntityListener : public EbrelFramework::CEntity, public Listener {};

class ListboxTest : public scenetest::SceneTest {
protected:
    ListboxTest() : SceneTest(640, 480) {}

    // A list box of 200 x 100 centred on (300, 200): rows from y 150, line
    // height 25, five items.
    CListboxEntity* Admit(const std::string& name, EbrelFramework::CListboxListener* to)
    {
        CListboxEntity* box = new CListboxEntity(name, to);
        box->SetXY(300, 200);
        box->SetRectSize(200, 100);
        box->SetLineHeight(25);
        for (const char* item : {"one", "two", "three", "four", "five"})
            box->AddItem(item, 0);
        engine.Manager().AddEntity(box);
        return box;
    }
    void StepAt(int x, int y)
    {
        MouseMove(x, y);
        Step();
    }
    void Click(int x, int y, bool down)
    {
        MouseButton(1, down, x, y);
        Step();
    }
};

TEST_F(ListboxTest, RectangleIsCentredAndHalfOpen)
{
    CListboxEntity* box = Admit("list", nullptr);
    Step();
    const tarnRect& r = box->GetRect();
    EXPECT_EQ(200.0f, r.x1);
    EXPECT_EQ(150.0f, r.y1);
    EXPECT_EQ(400.0f, r.x2);
    EXPECT_EQ(250.0f, r.y2);

    const struct {
        int x, y;
        bool over;
    } points[] = {{200, 150, true}, {399, 249, true}, {400, 200, false}, {300, 250, false}, {199, 200, false}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        StepAt(p.x, p.y);
        EXPECT_EQ(p.over, box->IsOver());
    }

    // Moving the list box keeps the size.
    box->SetXY(100, 100);
    EXPECT_EQ(0.0f, box->GetRect().x1);
    EXPECT_EQ(150.0f, box->GetRect().y2);
}

// A press selects the row under it and tells the listener; the release
// selects again, wherever the mouse went, and tells nothing.
TEST_F(ListboxTest, PressSelectsAndReportsReleaseSelectsQuietly)
{
    Listener listener;
    CListboxEntity* box = Admit("list", &listener);
    Step();
    StepAt(300, 210);   // 60 below the top
    Click(300, 210, true);
    EXPECT_EQ(2, box->GetSelectedPos());
    EXPECT_EQ((std::vector<std::string>{"list/11111"}), listener.reports);

    StepAt(390, 160);   // 10 below the top
    Click(390, 160, false);
    EXPECT_EQ(0, box->GetSelectedPos());
    EXPECT_EQ(1u, listener.reports.size());

    // A press on the same row reports again; one below the last row selects
    // nothing new.
    box->RemoveAllItems();
    EXPECT_EQ(-1, box->GetSelectedPos());
    box->AddItem("", 1);   // ignored
    box->AddItem("only", 1);
    StepAt(300, 240);
    Click(300, 240, true);
    Click(300, 240, false);
    EXPECT_EQ(-1, box->GetSelectedPos());
    EXPECT_EQ(2u, listener.reports.size());
    box->SetSelectedPos(1);
    EXPECT_EQ(-1, box->GetSelectedPos());
    box->SetSelectedPos(0);
    EXPECT_EQ(0, box->GetSelectedPos());
}

// Without a positive line height no row has a place, and a row number
// beyond the int range is no row: a press selects nothing (and divides
// nothing), and the report is still made.
TEST_F(ListboxTest, LineHeightsThatGiveNoRows)
{
    const struct {
        float height;
        int rows;
    } cases[] = {{0.0f, 0}, {-25.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 0}, {1e-30f, 5}};
    for (const auto& c : cases) {
        const float height = c.height;
        SCOPED_TRACE(height);
        Listener listener;
        CListboxEntity* box = Admit("list", &listener);
        box->SetLineHeight(height);
        Step();
        StepAt(300, 240);
        Click(300, 240, true);
        Click(300, 240, false);
        EXPECT_EQ(-1, box->GetSelectedPos());
        EXPECT_EQ(c.rows, box->VisibleRows()) << "a tiny height has room for every row";
        EXPECT_EQ(1u, listener.reports.size());
        box->Destroy();
        Step();
    }
}

// Rows whose bottom lies strictly inside the height are shown.
TEST_F(ListboxTest, VisibleRowsEndStrictlyInsideTheHeight)
{
    CListboxEntity* box = Admit("list", nullptr);
    const struct {
        float height;
        int rows;
    } cases[] = {{100, 3}, {110, 4}, {0, 0}, {500, 5}};
    for (const auto& c : cases) {
        box->SetRectSize(200, c.height);
        EXPECT_EQ(c.rows, box->VisibleRows()) << c.height;
    }
}

// On equal layer and depth every GUI entity under the mouse wins in its own
// update; a higher layer covers, and a covered entity misses the release,
// so the next press is taken again.
TEST_F(ListboxTest, ArbitrationAmongGUIEntities)
{
    Listener la, lb;
    CListboxEntity* a = Admit("a", &la);
    CListboxEntity* b = Admit("b", &lb);
    Step();
    StepAt(300, 160);
    Click(300, 160, true);
    EXPECT_TRUE(a->IsOver());
    EXPECT_TRUE(b->IsOver());
    EXPECT_EQ(1u, la.reports.size());
    EXPECT_EQ(1u, lb.reports.size());

    // b rises above a while the button is held: a is covered and misses the
    // release.
    b->SetLayer(1);
    Click(300, 160, false);
    EXPECT_FALSE(a->IsOver());
    EXPECT_TRUE(a->IsLeftPressed());
    EXPECT_FALSE(b->IsLeftPressed());

    // Uncovered again, a takes the next press although it still counts the
    // old one as held.
    b->SetLayer(-1);
    StepAt(300, 161);
    Click(300, 161, true);
    EXPECT_EQ(2u, la.reports.size());
    EXPECT_EQ(1u, lb.reports.size());
}

// A control above a list box does not shield it, nor the other way round.
TEST_F(ListboxTest, ControlsAndGUIEntitiesNeverShieldEachOther)
{
    Listener listener;
    CListboxEntity* box = Admit("list", &listener);
    Tessarin::CGUIControl* control = new Tessarin::CGUIControl();
    control->SetRect(0, 0, 50, 50);
    control->SetXY(300, 200);
    engine.Manager().AddEntity(control);
    control->SetLayer(5);
    Step();
    StepAt(300, 200);
    Click(300, 200, true);
    EXPECT_TRUE(control->IsOver());
    EXPECT_TRUE(box->IsOver());
    EXPECT_EQ(1u, listener.reports.size());

    control->SetLayer(0);
    box->SetLayer(5);
    Click(300, 200, false);
    StepAt(301, 200);
    EXPECT_TRUE(control->IsOver());
    EXPECT_TRUE(box->IsOver());
}

// A listener that goes first (a screen the manager deleted) hears nothing
// more; the list box goes on.
TEST_F(ListboxTest, ADeletedListenerIsToldNothing)
{
    EntityListener* screen = new EntityListener();
    engine.Manager().AddEntity(screen);
    CListboxEntity* box = Admit("list", screen);
    Step();
    screen->Destroy();
    StepAt(300, 160);
    Click(300, 160, true);   // ASan reports a call into the deleted listener
    EXPECT_EQ(0, box->GetSelectedPos());
}

}  // namespace
