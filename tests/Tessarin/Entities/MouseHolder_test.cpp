/*
 * Tests the mouse holder singleton against a started engine with a 200 x 100 window. Each case
 * gets the holder through GetInstance, drives the manager's updates, and pokes the tarn's mouse
 * fields and active flag directly.
 */
#include "Tessarin/Entities/MouseHolder.h"

#include "tests/Tessarin/Entities/EntityTestSupport.h"

#include <gtest/gtest.h>

using EbrelFramework::CEntity;
using Tessarin::CMouseHolder;

namespace {

class MouseHolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.started);
        tarn = engine.GetTarn();
    }
    // The system cursor in client coordinates.
    POINT Cursor()
    {
        POINT p{0, 0};
        GetCursorPos(&p);
        ScreenToClient(tarn->hwnd, &p);
        return p;
    }

    entitytest::StartedEngine engine{200, 100};
    TARN_Impl* tarn = nullptr;
};

}  // namespace

TEST_F(MouseHolderTest, FollowsTheMouseAndCarriesItsChildren)
{
    CMouseHolder* holder = CMouseHolder::GetInstance();
    ASSERT_NE(nullptr, holder);
    EXPECT_EQ(holder, CMouseHolder::GetInstance());
    // The holder is queued with the manager on creation; asking again adds nothing, so exactly one
    // entity is pending.
    EXPECT_EQ(1u, engine.Manager().GetPending().size());
    EXPECT_FALSE(holder->IsVisible());

    CEntity* pointer = new CEntity();
    engine.Manager().AddEntity(pointer);
    pointer->AttachTo(holder);
    pointer->SetXY(5, 5);
    // The first update admits both entities; only the child is drawn, not the holder.
    engine.Manager().Update(0.1f);
    EXPECT_FALSE(holder->IsInRenderList());
    EXPECT_TRUE(pointer->IsInRenderList());

    // The update reads the mouse back without moving the system cursor.
    tarn->bActive = true;
    // The cursor is parked first so that any move caused by the update would show in the
    // comparison below.
    SetCursorPos(0, 0);
    const POINT before = Cursor();
    tarn->Xpos = 120;
    tarn->Ypos = 40;
    // The update copies Xpos/Ypos into the holder; the child's (5, 5) offset gives 125, 45.
    engine.Manager().Update(0.1f);
    EXPECT_EQ(120.0f, holder->GetScrX());
    EXPECT_EQ(40.0f, holder->GetScrY());
    EXPECT_EQ(125.0f, pointer->GetScrX());
    EXPECT_EQ(45.0f, pointer->GetScrY());
    EXPECT_EQ(before.x, Cursor().x);
    EXPECT_EQ(before.y, Cursor().y);
}

TEST_F(MouseHolderTest, MovingItMovesTheCursorWhileTheWindowIsActive)
{
    CMouseHolder* holder = CMouseHolder::GetInstance();
    ASSERT_NE(nullptr, holder);
    tarn->bActive = true;
    holder->SetXY(30, 20);
    EXPECT_EQ(30, Cursor().x);
    EXPECT_EQ(20, Cursor().y);
    EXPECT_EQ(30.0f, engine.GetMouseX());
    EXPECT_EQ(20.0f, engine.GetMouseY());

    // While inactive, the cursor stays at x 30, yet the engine's mouse values still follow to 60,
    // 70.
    tarn->bActive = false;
    holder->SetXY(60, 70);
    EXPECT_EQ(30, Cursor().x);
    EXPECT_EQ(60.0f, engine.GetMouseX());
    EXPECT_EQ(70.0f, engine.GetMouseY());
}

// A script may destroy the holder: once the manager deleted it, the next
// GetInstance makes a new one instead of answering the deleted one.
TEST_F(MouseHolderTest, ADeletedHolderIsNotHandedOutAgain)
{
    CMouseHolder* first = CMouseHolder::GetInstance();
    ASSERT_NE(nullptr, first);
    engine.Manager().Update(0.1f);
    first->Destroy();
    // This second update deletes the destroyed holder, leaving the manager's entity list empty.
    engine.Manager().Update(0.1f);
    EXPECT_TRUE(engine.Manager().GetEntities().empty());
    CMouseHolder* second = CMouseHolder::GetInstance();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(1u, engine.Manager().GetPending().size());
    // Writing through the new pointer only works if it is a live object.
    second->SetX(1);
}
