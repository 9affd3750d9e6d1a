/*
 * Covers CRenderContext's frame counter and state stack. The counter starts at 0, steps 1 to 1000,
 * then wraps to 1. Pushed states stack, popping restores the previous rectangle, and operations on
 * an empty stack do nothing. When the stack is empty, the top state reads as the whole screen,
 * taken from the engine's screen size.
 */
#include "Tessarin/Core/RenderContext.h"

#include "engine2d/TARN_Impl.h"

#include <gtest/gtest.h>

using Tessarin::CRenderContext;

TEST(RenderContextTest, FrameCounterRunsFromOneToAThousandAndWraps) {
    CRenderContext context;
    EXPECT_EQ(0, context.GetFrame());
    context.NextFrame();
    EXPECT_EQ(1, context.GetFrame());
    // 999 more steps after the first reach 1000 exactly.
    for (int i = 1; i < 1000; ++i)
        context.NextFrame();
    EXPECT_EQ(1000, context.GetFrame());
    context.NextFrame();
    EXPECT_EQ(1, context.GetFrame());
}

TEST(RenderContextTest, StatesStackAndAnEmptyStackIsTheWholeScreen) {
    CRenderContext context;
    context.PushState();
    context.SetTopRect(1, 2, 3, 4);
    context.PushState();
    // A freshly pushed state starts zeroed instead of copying the rectangle below it.
    EXPECT_EQ(0.0f, context.GetTopState().width);
    context.PopState();
    ASSERT_EQ(1u, context.GetStateCount());
    const CRenderContext::CRenderState& top = context.GetTopState();
    EXPECT_EQ(1.0f, top.x);
    EXPECT_EQ(2.0f, top.y);
    EXPECT_EQ(3.0f, top.width);
    EXPECT_EQ(4.0f, top.height);
    context.PopState();

    // Popping, setting and reading an empty stack stay inside it.
    context.PopState();
    context.SetTopRect(5, 6, 7, 8);
    EXPECT_EQ(0u, context.GetStateCount());
    // With no engine created yet, the empty stack's top has zero width.
    EXPECT_EQ(0.0f, context.GetTopState().width);

    TARN* tarn = tarnCreate(TARN_VERSION);
    tarn->System_SetStateInt(TARN_SCREENWIDTH, 1024);
    tarn->System_SetStateInt(TARN_SCREENHEIGHT, 768);
    // Read only after the engine exists and its screen size is set, so the top gives 0, 0, 1024,
    // 768.
    const CRenderContext::CRenderState& screen = context.GetTopState();
    EXPECT_EQ(0.0f, screen.x);
    EXPECT_EQ(0.0f, screen.y);
    EXPECT_EQ(1024.0f, screen.width);
    EXPECT_EQ(768.0f, screen.height);
    tarn->Release();
}
