/*
 * Tests CRefCounter counting together with CPointer. A new object starts at 0, and each holder
 * adds one. The last holder to let go deletes through the virtual destructor. Self-assignment and
 * reassignment keep objects alive in the right order. Counting by hand never deletes, and a
 * virtual base shares a single count. It also checks that the base CInvocationArg has no target
 * and that its Invoke does nothing.
 */
#include "Tessarin/Core/InvocationArg.h"
#include "Tessarin/Core/RefCounter.h"

#include <gtest/gtest.h>

using Tessarin::CInvocationArg;
using Tessarin::CPointer;
using Tessarin::CRefCounter;

namespace {

struct Base : CRefCounter {};

// Reports its own destruction, so a delete through the base's virtual
// destructor is seen to reach the most derived object.
struct Tracked : Base {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
};

// The element classes reach the count along two paths.
struct Left : virtual CRefCounter {};
// Declared virtual on both sides, so Diamond holds one shared counter rather than two.
struct Right : virtual CRefCounter {};
struct Diamond : Left, Right {
    explicit Diamond(int* deaths) : deaths(deaths) {}
    ~Diamond() override { ++*deaths; }
    int* deaths;
};

}  // namespace

TEST(CPointerTest, LastHolderDeletesThroughTheVirtualDestructor) {
    int deaths = 0;
    Tracked* object = new Tracked(&deaths);
    EXPECT_EQ(0, object->GetRefCount());
    {
        CPointer<Base> first(object);
        EXPECT_EQ(1, object->GetRefCount());
        {
            CPointer<Base> second(first);
            EXPECT_EQ(2, object->GetRefCount());
        }
        EXPECT_EQ(1, object->GetRefCount());
        EXPECT_EQ(0, deaths);
    }
    EXPECT_EQ(1, deaths);
}

TEST(CPointerTest, CopyOutlivesTheOriginal) {
    int deaths = 0;
    auto* first = new CPointer<Tracked>(new Tracked(&deaths));
    CPointer<Tracked> copy = *first;
    delete first;
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(1, copy->GetRefCount());
}

TEST(CPointerTest, SelfAssignmentKeepsTheOnlyReference) {
    int deaths = 0;
    CPointer<Tracked> holder(new Tracked(&deaths));
    Tracked* raw = holder.Get();
    // Reassigning the pointer already held must not release it first, or the only reference would
    // delete it; the count stays 1.
    holder = raw;
    CPointer<Tracked>& alias = holder;
    holder = alias;
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(1, holder->GetRefCount());
}

TEST(CPointerTest, ReassignmentTakesTheNewBeforeReleasingTheOld) {
    // The new object is kept alive only by the old one: releasing the old
    // one first would free the new one before it is taken.
    struct Owner : CRefCounter {
        CPointer<CRefCounter> child;
    };
    int deaths = 0;
    Owner* owner = new Owner;
    Tracked* child = new Tracked(&deaths);
    owner->child = child;
    CPointer<CRefCounter> holder(owner);
    // Trace: holder counts owner at 1, and owner->child counts child at 1. Taking child first
    // raises it to 2. Releasing owner deletes owner and its child pointer, which leaves 1.
    holder = child;
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(1, child->GetRefCount());
    holder = nullptr;
    EXPECT_EQ(1, deaths);
    // A cleared holder tests false.
    EXPECT_FALSE(holder);
}

TEST(CPointerTest, ReleaseByHandNeverDeletes) {
    int deaths = 0;
    Tracked object(&deaths);
    object.AddRef();
    object.AddRef();
    // Release returns the remaining count. Reaching 0 this way does not delete the object, which
    // lives on the stack.
    EXPECT_EQ(1, object.Release());
    EXPECT_EQ(0, object.Release());
    EXPECT_EQ(0, deaths);
}

TEST(CPointerTest, VirtualBaseHasOneCount) {
    int deaths = 0;
    Diamond* object = new Diamond(&deaths);
    CPointer<Left> left(object);
    CPointer<Right> right(object);
    EXPECT_EQ(2, object->GetRefCount());
    // Drops only this holder's reference; the shared count goes from 2 to 1.
    left.Release();
    EXPECT_EQ(0, deaths);
    right.Release();
    EXPECT_EQ(1, deaths);
}

TEST(CInvocationArgTest, BaseHasNoTargetAndInvokesNothing) {
    struct Counting : CInvocationArg<int> {
        void Invoke(int value) override { sum += value; }
        int sum = 0;
    };
    // The plain base is usable; Invoke(3) must simply return.
    CPointer<CInvocationArg<int>> base(new CInvocationArg<int>);
    EXPECT_EQ(nullptr, base->GetTarget());
    base->Invoke(3);

    Counting* counting = new Counting;
    CPointer<CInvocationArg<int>> callback(counting);
    callback->Invoke(2);
    callback->Invoke(5);
    // 2 + 5 = 7: each call reaches the override.
    EXPECT_EQ(7, counting->sum);
}
