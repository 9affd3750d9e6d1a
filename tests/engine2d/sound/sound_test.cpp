// The engine's own sound operations: without the sound library every one of
// them answers with its "no sound" value.
#include <gtest/gtest.h>

#include "engine2d/TARN_Impl.h"
#include "headless.h"

namespace {

class EngineSound : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Enable();
        engine = static_cast<TARN_Impl*>(tarnCreate(TARN_VERSION));
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override {
        while (nTarnRef > 0) pTarn->Release();
    }
    TARN_Impl* engine = nullptr;
};

TEST_F(EngineSound, WithoutTheLibraryEveryOperationAnswersNoSound) {
    engine->System_SetStateBool(TARN_USESOUND, false);
    const char data[] = "RIFF";
    EXPECT_EQ(engine->Effect_Load("data\\missing.wav"), 0u);
    EXPECT_EQ(engine->Effect_Load(data, sizeof data), 0u);
    EXPECT_EQ(engine->Effect_Play(1), 0u);
    EXPECT_EQ(engine->Effect_PlayEx(1, 50, 0, 1.0f, true), 0u);
    EXPECT_EQ(engine->Music_Load(data, sizeof data), 0u);
    EXPECT_EQ(engine->Music_Play(1, true, 100, -1, -1), 0u);
    EXPECT_EQ(engine->Music_GetAmplification(1), 0);
    EXPECT_EQ(engine->Music_GetLength(1), 0);
    int order = 7, row = 7;
    EXPECT_FALSE(engine->Music_GetPos(1, &order, &row));
    EXPECT_EQ(order, 7);
    EXPECT_EQ(engine->Music_GetInstrVolume(1, 2), 0);
    EXPECT_EQ(engine->Music_GetChannelVolume(1, 2), 0);
    EXPECT_EQ(engine->Stream_Load(data, sizeof data), 0u);
    EXPECT_EQ(engine->Stream_Play(1, true, 100), 0u);
    EXPECT_FALSE(engine->Channel_IsPlaying(1));
    EXPECT_EQ(engine->Channel_GetLength(1), -1.0f);
    EXPECT_EQ(engine->Channel_GetPos(1), -1.0f);
    EXPECT_FALSE(engine->Channel_IsSliding(1));
    // The rest do nothing, and nothing breaks.
    engine->Effect_Free(1);
    engine->Music_Free(1);
    engine->Music_SetAmplification(1, 50);
    engine->Music_SetPos(1, 2, 3);
    engine->Music_SetInstrVolume(1, 1, 1);
    engine->Music_SetChannelVolume(1, 1, 1);
    engine->Stream_Free(1);
    engine->Channel_SetPanning(1, 10);
    engine->Channel_SetVolume(1, 10);
    engine->Channel_SetPitch(1, 2.0f);
    engine->Channel_Pause(1);
    engine->Channel_Resume(1);
    engine->Channel_Stop(1);
    engine->Channel_PauseAll();
    engine->Channel_ResumeAll();
    engine->Channel_StopAll();
    engine->Channel_SetPos(1, 1.0f);
    engine->Channel_SlideTo(1, 1.0f, 0, -101, -1);
    // Volumes are only stored.
    engine->System_SetStateInt(TARN_FXVOLUME, 40);
    EXPECT_EQ(engine->System_GetStateInt(TARN_FXVOLUME), 40);
}

}  // namespace
