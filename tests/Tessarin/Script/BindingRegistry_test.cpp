/*
 * Checks how BindingRegistry queues registration functions and runs them on Flush. Kinds run in
 * the order Timer, Entity, Console, then unordered, and within one kind in the order they were
 * added, duplicates included. A function registered while a flush runs waits for the next flush,
 * unless it calls Flush itself. When a function throws, the rest of the queue is dropped rather
 * than kept pending.
 */
#include "Tessarin/Script/BindingRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Whatever the registrars of the linked program left pending is applied
// first, so each test starts from an empty registry.
class BindingRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { registry->Flush(); }

    BindingFunction Log(const std::string& name) {
        // Each logged name is followed by a blank, so the expected strings below end in a space.
        return [this, name] { log += name + " "; return true; };
    }

    BindingRegistry* registry = BindingRegistry::GetInstance();
    std::string log;
};

}  // namespace

TEST_F(BindingRegistryTest, AppliesInTheGivenOrderWhateverTheAddingOrder) {
    EXPECT_TRUE(RegisterBinding(BindingOrder::Console, Log("console")));
    EXPECT_TRUE(RegisterBinding(Log("unordered")));
    EXPECT_TRUE(RegisterBinding(BindingOrder::Entity, Log("entity")));
    EXPECT_TRUE(RegisterBinding(BindingOrder::Timer, Log("timer")));
    EXPECT_TRUE(RegisterBinding(BindingOrder::Entity, Log("entity2")));
    EXPECT_TRUE(RegisterBinding(BindingOrder::Timer, Log("timer")));
    // Both timer entries are counted, so adding an identical kind and function twice keeps both.
    EXPECT_EQ(6u, registry->GetPendingCount());

    registry->Flush();
    EXPECT_EQ("timer timer entity entity2 console unordered ", log);
    EXPECT_EQ(0u, registry->GetPendingCount());

    // A second flush over an empty queue runs nothing.
    log.clear();
    registry->Flush();
    EXPECT_EQ("", log);
}

TEST_F(BindingRegistryTest, AdditionDuringAFlushWaitsForTheNextFlush) {
    RegisterBinding(BindingOrder::Timer, [this] {
        log += "outer ";
        // This registration lands after the running flush has taken its queue, so it stays
        // pending: one entry is left after the flush.
        RegisterBinding(BindingOrder::Timer, Log("added"));
        return true;
    });
    RegisterBinding(BindingOrder::Entity, Log("after"));
    registry->Flush();
    EXPECT_EQ("outer after ", log);
    EXPECT_EQ(1u, registry->GetPendingCount());
    registry->Flush();
    EXPECT_EQ("outer after added ", log);
}

TEST_F(BindingRegistryTest, NestedFlushAppliesWhatWasAddedMeanwhile) {
    // A registration function flushes before it touches the state, as the
    // script host's operations do.
    RegisterBinding(BindingOrder::Timer, [this] {
        RegisterBinding(BindingOrder::Animation, Log("dependency"));
        // The inner flush runs the dependency at once, before "outer" is logged, and leaves
        // nothing pending afterwards.
        registry->Flush();
        log += "outer ";
        return true;
    });
    registry->Flush();
    EXPECT_EQ("dependency outer ", log);
    EXPECT_EQ(0u, registry->GetPendingCount());
}

TEST_F(BindingRegistryTest, ThrowingFunctionEndsTheFlushAndDropsTheRest) {
    RegisterBinding(Log("1"));
    RegisterBinding(Log("2"));
    RegisterBinding([]() -> bool { throw std::runtime_error("base class not registered"); });
    RegisterBinding(Log("4"));
    RegisterBinding(Log("5"));
    EXPECT_THROW(registry->Flush(), std::runtime_error);
    EXPECT_EQ("1 2 ", log);
    // Entries 4 and 5 were dropped, not kept, so the next flush below runs nothing.
    EXPECT_EQ(0u, registry->GetPendingCount());
    registry->Flush();
    EXPECT_EQ("1 2 ", log);
}
