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

// One frame of the 22,050 Hz fixtures: device frames are whole, so a position
// in seconds may fall half a source frame short.
const float kFrame = 1.0f / 22050.0f;

class EngineSound : public EngineTest {
protected:
    // Starts the engine with the sound state on; the engine log goes to a
    // temporary file that LogText reads.
    bool StartWithSound(bool sound = true) {
        // The old log is removed first so that LogText finds only this start's lines; removing a
        // file that is not there simply fails and is ignored.
        logPath = testing::TempDir() + "engine_sound.log";
        std::remove(logPath.c_str());
        // Every state is set before System_Initiate, so the log file, windowed mode and the sound
        // switch are all in place when the engine starts.
        engine->System_SetStateString(TARN_LOGFILE, logPath.c_str());
        engine->System_SetStateBool(TARN_WINDOWED, true);
        engine->System_SetStateBool(TARN_USESOUND, sound);
        return engine->System_Initiate();
    }
    std::string LogText() const {
        std::ifstream in(logPath);
        // Reads the whole log; a log that cannot be opened gives an empty string, so the find
        // checks then fail rather than crash.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void TearDown() override {
        if (engine) engine->System_Shutdown();
        EngineTest::TearDown();
        // Put back even when a test stopped part way, so the test that takes the output device
        // away cannot leave later tests without one.
        platform::mixer::SetHeadlessDeviceAvailable(true);
    }
    std::string logPath;
};

TEST_F(EngineSound, WithoutTheLibraryEveryOperationAnswersNoSound) {
    engine->System_SetStateBool(TARN_USESOUND, false);
    // sizeof counts the terminator, so five bytes are passed; each load must answer 0 whatever
    // those bytes are.
    const char data[] = "RIFF";
    EXPECT_EQ(engine->Effect_Load("data\\missing.wav"), 0u);
    EXPECT_EQ(engine->Effect_Load(data, sizeof data), 0u);
    EXPECT_EQ(engine->Effect_Play(1), 0u);
    EXPECT_EQ(engine->Effect_PlayEx(1, 50, 0, 1.0f, true), 0u);
    EXPECT_EQ(engine->Music_Load(data, sizeof data), 0u);
    EXPECT_EQ(engine->Music_Play(1, true, 100, -1, -1), 0u);
    EXPECT_EQ(engine->Music_GetAmplification(1), 0);
    EXPECT_EQ(engine->Music_GetLength(1), 0);
    // Both outputs start at 7 so the check shows that a failed Music_GetPos leaves them unwritten.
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

TEST_F(EngineSound, WithTheLibraryEffectsPlayAndFollowTheGlobalVolume) {
    ASSERT_TRUE(StartWithSound()) << engine->System_GetErrorMessage();
    // The log names the device and the 44,100 Hz output rate that the positions below are measured
    // against.
    EXPECT_NE(LogText().find("Sound Device: Default output"), std::string::npos);
    EXPECT_NE(LogText().find("Sample rate: 44100"), std::string::npos);

    const HEFFECT eff = engine->Effect_Load(Fixture("level_22050_mono16.wav").c_str());
    ASSERT_NE(eff, 0u);
    // Volume 50 on a fixture at level 10000 gives 5000 in the capture; its 11,025 frames at 22,050
    // Hz make the 0.5 s length.
    const HCHANNEL chn = engine->Effect_PlayEx(eff, 50, 0, 1.0f, false);
    ASSERT_NE(chn, 0u);
    EXPECT_TRUE(engine->Channel_IsPlaying(chn));
    EXPECT_FLOAT_EQ(engine->Channel_GetLength(chn), 0.5f);
    EXPECT_EQ(audiotest::CaptureAfter(100).left, 5000);
    // 100 ms at 22,050 source frames a second is 2,205 frames, which is 0.1 s.
    EXPECT_FLOAT_EQ(engine->Channel_GetPos(chn), 0.1f);
    // The global effect volume applies at once to what plays.
    engine->System_SetStateInt(TARN_FXVOLUME, 50);
    // Channel volume 50 and global volume 50: 10000 × 0.5 × 0.5 = 2500.
    EXPECT_EQ(audiotest::CaptureAfter(10).left, 2500);
    engine->Channel_SetPitch(chn, 2.0f);  // 44,100 frames a second from here
    AdvanceMs(100);
    // 0.1 s, plus 0.01 s from the 10 ms capture, plus 100 ms at double pitch (0.2 s) gives 0.31.
    EXPECT_NEAR(engine->Channel_GetPos(chn), 0.31f, kFrame);
    engine->Channel_PauseAll();
    AdvanceMs(100);
    // While paused the clock moves on but the position does not.
    EXPECT_NEAR(engine->Channel_GetPos(chn), 0.31f, kFrame);
    engine->Channel_ResumeAll();
    // The 0.19 s left at double pitch last 95 ms, so after 200 ms the channel has ended.
    AdvanceMs(200);
    EXPECT_FALSE(engine->Channel_IsPlaying(chn));
    // Looping and its end.
    const HCHANNEL again = engine->Effect_PlayEx(eff, 100, 0, 1.0f, true);
    // 700 ms is longer than the 0.5 s effect, so only the loop keeps it playing.
    AdvanceMs(700);
    EXPECT_TRUE(engine->Channel_IsPlaying(again));
    engine->Channel_Stop(again);
    EXPECT_FALSE(engine->Channel_IsPlaying(again));
    engine->Effect_Free(eff);
}

TEST_F(EngineSound, WithTheLibraryStreamsLoopAndModulesAreRefused) {
    ASSERT_TRUE(StartWithSound()) << engine->System_GetErrorMessage();
    const HSTREAM stream = engine->Stream_Load(Fixture("tone_22050_mono.ogg").c_str());
    ASSERT_NE(stream, 0u);
    const HCHANNEL chn = engine->Stream_Play(stream, true, 100);
    // The tone lasts one second, so after 1.25 s with looping the position has wrapped to 0.25.
    AdvanceMs(1250);
    EXPECT_TRUE(engine->Channel_IsPlaying(chn));
    EXPECT_NEAR(engine->Channel_GetPos(chn), 0.25f, kFrame);
    engine->Channel_SetPos(chn, 0.5f);
    EXPECT_FLOAT_EQ(engine->Channel_GetPos(chn), 0.5f);
    // The checks at 100 and 200 ms are consistent with a slide lasting 0.2 s.
    engine->Channel_SlideTo(chn, 0.2f, 0);
    AdvanceMs(100);
    EXPECT_TRUE(engine->Channel_IsSliding(chn));
    AdvanceMs(100);
    EXPECT_FALSE(engine->Channel_IsSliding(chn));
    engine->Stream_Free(stream);
    // Freeing the stream also stops the channel that plays it.
    EXPECT_FALSE(engine->Channel_IsPlaying(chn));

    // Music_Load refuses the Ogg tone that Stream_Load accepts; each loader sets its own error
    // message.
    EXPECT_EQ(engine->Music_Load(Fixture("tone_22050_mono.ogg").c_str()), 0u);
    EXPECT_STREQ(engine->System_GetErrorMessage(), "Can't load music");
    EXPECT_EQ(engine->Effect_Load(Fixture("corrupt_header.ogg").c_str()), 0u);
    EXPECT_STREQ(engine->System_GetErrorMessage(), "Can't create sound effect");
    EXPECT_EQ(engine->Stream_Load(Fixture("truncated.wav").c_str()), 0u);
    EXPECT_STREQ(engine->System_GetErrorMessage(), "Can't load stream");
}

// The library follows the state while the window exists: loaded when it is
// switched on, unloaded (with the file data its streams kept) when switched off.
TEST_F(EngineSound, SwitchingTheStateLoadsAndUnloadsTheLibrary) {
    ASSERT_TRUE(StartWithSound(false)) << engine->System_GetErrorMessage();
    const std::string tone = Fixture("tone_22050_mono.ogg");
    // With the switch off at the start no library is loaded, and loads answer 0.
    EXPECT_EQ(engine->Stream_Load(tone.c_str()), 0u);
    // Switching on after the start loads the library at once, so the next load succeeds.
    engine->System_SetStateBool(TARN_USESOUND, true);
    const HSTREAM stream = engine->Stream_Load(tone.c_str());
    ASSERT_NE(stream, 0u);
    const HCHANNEL chn = engine->Stream_Play(stream, false, 100);
    EXPECT_TRUE(engine->Channel_IsPlaying(chn));
    // Switching off unloads the library: its channel stops, and position queries give the no-sound
    // answer of -1.
    engine->System_SetStateBool(TARN_USESOUND, false);
    EXPECT_FALSE(engine->Channel_IsPlaying(chn));
    EXPECT_EQ(engine->Channel_GetPos(chn), -1.0f);
    EXPECT_EQ(engine->Effect_Load(tone.c_str()), 0u);
}

TEST_F(EngineSound, WithoutAnOutputDeviceTheLibraryRunsSilent) {
    // With no device the start still succeeds: the library falls back to no sound, logs it, and
    // both loads below still return handle 1.
    platform::mixer::SetHeadlessDeviceAvailable(false);
    ASSERT_TRUE(StartWithSound()) << engine->System_GetErrorMessage();
    EXPECT_NE(LogText().find("BASS Init failed, using no sound"), std::string::npos);
    EXPECT_EQ(engine->Effect_Load(Fixture("level_22050_mono16.wav").c_str()), 1u);
    EXPECT_EQ(engine->Stream_Load(Fixture("level_22050_mono16.wav").c_str()), 1u);
}

}  // namespace
