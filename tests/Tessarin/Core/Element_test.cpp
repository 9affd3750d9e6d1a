#include "Tessarin/Core/Element.h"

#include "engine2d/interface/device_fixture.h"
#include "engine2d/tarnRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Tessarin::CElement;
using Tessarin::CPointer;
using Tessarin::CTreeRoot;

namespace {

const float kHalfPi = 1.57079632679f;

// Records its updates and renders in a shared journal; hit when the point
// lies in its box.
class Probe : public CElement {
public:
    Probe(const std::string& name, std::vector<std::string>* journal, float w = 0, float h = 0)
        : journal(journal), w(w), h(h) {
        SetName(name);
    }
    void Update(float dt) override {
        journal->push_back("update " + GetName());
        CElement::Update(dt);
    }
    void Render(int frame) override {
        journal->push_back(GetName());
        CElement::Render(frame);
    }
    bool HitTest(float x, float y) override {
        return x >= GetX() && y >= GetY() && x < GetX() + w && y < GetY() + h;
    }
    std::vector<std::string>* journal;
    float w, h;
};

class Root : public CTreeRoot<CElement> {};

}  // namespace

TEST(ElementTest, ChildrenDrawInStableZOrder) {
    std::vector<std::string> journal;
    CPointer<Probe> parent(new Probe("parent", &journal));
    CPointer<Probe> a(new Probe("a", &journal)), b(new Probe("b", &journal)), c(new Probe("c", &journal));
    parent->AddChild(a.Get());
    parent->AddChild(b.Get());
    parent->AddChild(c.Get());
    c->SetZOrder(-1);
    parent->Render(1);
    EXPECT_EQ((std::vector<std::string>{"parent", "c", "a", "b"}), journal);

    journal.clear();
    b->SetZOrder(-5);
    a->SetZOrder(-1);  // equal to c's: c was first and stays first
    parent->Render(2);
    EXPECT_EQ((std::vector<std::string>{"parent", "b", "c", "a"}), journal);

    // A child of a root that is not an element (the application) re-sorts too.
    Root root;
    CPointer<Probe> x(new Probe("x", &journal)), y(new Probe("y", &journal));
    root.AddChild(x.Get());
    root.AddChild(y.Get());
    root.SortChildren();
    x->SetZOrder(3);
    EXPECT_TRUE(root.IsSortNeeded());
    root.SortChildren();
    EXPECT_EQ(y.Get(), root.GetChildren().front().Get());
}

TEST(ElementTest, TransformsComposeAlongTheParentChain) {
    CPointer<CElement> parent(new CElement), child(new CElement);
    parent->AddChild(child.Get());
    parent->SetPosition(100, 50);
    parent->SetScale(2, 2);
    child->SetPivot(5, 5);
    child->SetPosition(10, 0);
    child->SetAngle(kHalfPi);
    child->UpdateTransform(1);
    // The child's pivot (5, 5) sits at its position (10, 0) in the parent,
    // which is (120, 50) on screen.
    tarnVector p = TransformAffinePoint(child->GetMatrix(), 5, 5);
    EXPECT_NEAR(120.0f, p.x, 1e-4f);
    EXPECT_NEAR(50.0f, p.y, 1e-4f);
    // One pixel right of the pivot turns a quarter (down) and doubles.
    p = TransformAffinePoint(child->GetMatrix(), 6, 5);
    EXPECT_NEAR(120.0f, p.x, 1e-4f);
    EXPECT_NEAR(52.0f, p.y, 1e-4f);

    // Under a mirrored parent the angle is negated: the same point now turns
    // up before the mirror takes it to the other side.
    parent->SetScale(-1, 1);
    child->UpdateTransform(2);
    p = TransformAffinePoint(child->GetMatrix(), 6, 5);
    EXPECT_NEAR(90.0f, p.x, 1e-4f);
    EXPECT_NEAR(49.0f, p.y, 1e-4f);
}

TEST(ElementTest, MatricesAreRecomputedOncePerFrame) {
    CPointer<CElement> parent(new CElement), child(new CElement);
    parent->AddChild(child.Get());
    parent->Render(7);
    EXPECT_EQ(7, child->GetFrameStamp());
    parent->SetPosition(30, 0);
    parent->Render(7);
    EXPECT_EQ(0.0f, child->GetMatrix().tx);
    parent->Render(8);
    EXPECT_EQ(30.0f, child->GetMatrix().tx);
    // A frame in which nothing changed leaves the stamps alone.
    parent->Render(9);
    EXPECT_EQ(8, child->GetFrameStamp());
}

TEST(ElementTest, HiddenSubtreesAreSkippedAndPausedChildrenStillUpdate) {
    std::vector<std::string> journal;
    CPointer<Probe> parent(new Probe("parent", &journal));
    CPointer<Probe> hidden(new Probe("hidden", &journal)), paused(new Probe("paused", &journal));
    CPointer<Probe> grandchild(new Probe("grandchild", &journal));
    parent->AddChild(hidden.Get());
    parent->AddChild(paused.Get());
    hidden->AddChild(grandchild.Get());
    hidden->SetVisible(false);
    paused->SetPaused(true);
    parent->Render(1);
    EXPECT_EQ((std::vector<std::string>{"parent", "paused"}), journal);
    EXPECT_EQ(0, hidden->GetFrameStamp());
    EXPECT_EQ(0, grandchild->GetFrameStamp());

    journal.clear();
    parent->Update(0.1f);
    EXPECT_EQ((std::vector<std::string>{"update parent", "update hidden", "update grandchild", "update paused"}),
              journal);
}

TEST(ElementTest, TreeLinksFollowAddingRemovingAndDestruction) {
    CPointer<CElement> child(new CElement), other(new CElement);
    {
        CPointer<CElement> parent(new CElement);
        parent->AddChild(child.Get());
        parent->AddChild(other.Get());
        EXPECT_EQ(2, child->GetRefCount());
        // Neither the node itself nor an ancestor can become a child.
        EXPECT_FALSE(child->AddChild(parent.Get()));
        EXPECT_FALSE(child->AddChild(child.Get()));
        // Moving a child takes it from its former parent.
        other->AddChild(child.Get());
        EXPECT_EQ(other.Get(), child->GetParentElement());
        EXPECT_EQ(1u, parent->GetChildren().size());
        parent->AddChild(child.Get());
    }
    // The parent is gone: its surviving children have no parent.
    EXPECT_EQ(nullptr, child->GetParentNode());
    EXPECT_EQ(nullptr, other->GetParentNode());
    EXPECT_EQ(1, child->GetRefCount());

    other->AddChild(child.Get());
    CElement* raw = child.Get();
    child.Release();
    raw->RemoveFromParent();  // the list held the last reference
    EXPECT_TRUE(other->GetChildren().empty());
}

TEST(ElementTest, HitTestingPrefersTheTopmostAndTheDeepest) {
    Root root;
    CPointer<Probe> lower(new Probe("lower", nullptr, 100, 100));
    CPointer<Probe> upper(new Probe("upper", nullptr, 50, 50));
    CPointer<Probe> grandchild(new Probe("grandchild", nullptr, 10, 10));
    root.AddChild(upper.Get());
    root.AddChild(lower.Get());
    upper->AddChild(grandchild.Get());
    upper->SetZOrder(1);  // drawn last, so tested first
    grandchild->SetPosition(20, 20);

    struct Case {
        float x, y;
        CElement* want;
    };
    const Case cases[] = {
        {25, 25, grandchild.Get()}, {5, 5, upper.Get()}, {75, 75, lower.Get()}, {150, 150, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(c.want, Tessarin::HitTestTree(root, c.x, c.y).Get());
    }
    // An element that is not hit-testable still lets its children be found.
    upper->SetHitTestable(false);
    EXPECT_EQ(lower.Get(), Tessarin::HitTestTree(root, 5, 5).Get());
    EXPECT_EQ(grandchild.Get(), Tessarin::HitTestTree(root, 25, 25).Get());
}

class ElementDrawingTest : public DeviceTest {};

TEST_F(ElementDrawingTest, OutlinesCrossesAndTheFilledBoxLandOnTheirPixels) {
    ASSERT_TRUE(engine->Gfx_BeginScene());
    engine->Gfx_Clear(0xFF000000);
    Tessarin::DrawFilledBox({40, 4, 10, 10});
    Tessarin::DrawBoxOutline({2, 2, 10, 6}, 0xFFFF0000);
    Tessarin::DrawCross(30, 30, 0xFF00FF00);
    AffineMatrix shift;
    TranslateAffineMatrix(shift, 0, 30);
    Tessarin::DrawTransformedOutline(tarnRect(12, 8, 2, 2), shift, 0xFF0000FF);
    engine->Gfx_EndScene();

    EXPECT_EQ(0xFF0000u, Pixel(2, 2));    // top left corner
    EXPECT_EQ(0xFF0000u, Pixel(7, 8));    // bottom edge
    EXPECT_EQ(0xFF0000u, Pixel(12, 5));   // right edge
    EXPECT_EQ(0x000000u, Pixel(7, 5));    // inside
    EXPECT_EQ(0x00FF00u, Pixel(25, 25));  // both strokes of the cross
    EXPECT_EQ(0x00FF00u, Pixel(24, 35));
    EXPECT_EQ(0x0000FFu, Pixel(2, 34));   // the outline moved down by 30
    EXPECT_EQ(0x0000FFu, Pixel(7, 32));
    // No texture samples white, which the added colour keeps white: the box
    // is white at two thirds over black.
    EXPECT_EQ(0xAAAAAAu, Pixel(45, 9));
}
