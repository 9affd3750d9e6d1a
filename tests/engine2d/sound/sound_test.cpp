// The engine's own sound operations: through the sound library loaded from
// the program folder while TARN_USESOUND is on, and with their "no sound"
// answers while it is off.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine2d/interface/engine_fixture.h"
#include "platform/audio/audio_test_util.h"

using audiotest::AdvanceMs;
using audiotest::Fixture;

namespace {

class EngineSound : public EngineTest {
protected:
    // Starts the engine with the sound state on; the engine log goes to a
    // temporary file that LogText reads.
    bool StartWithSound() {
        logPath = testing::TempDir() + "engine_sound.log";
        std::remove(logPath.c_str());
        engine->System_SetStateString(TARN_LOGFILE, logPath.c_str());
        engine->System_SetStateBool(TARN_WINDOWED, true);
        engine->System_SetStateBool(TARN_USESOUND, true);
        return engine->System_Initiate();
    }
    std::string LogText() const {
        std::ifstream in(logPath);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void TearDown() override {
        if (engine) engine->System_Shutdown();
        EngineTest::TearDown();
        platform::mixer::SetHeadlessDeviceAvailable(true);
    }
    std::string logPath;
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
