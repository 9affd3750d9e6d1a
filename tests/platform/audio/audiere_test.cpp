// The audiere stand-in over the headless mixer: decoding, exact positions and
// ends in source frames, volumes and pan as mixed, device availability.
#include <audiere.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/audio/audio_test_util.h"
#include "platform/common/platform_internal.h"

using namespace audiere;
using audiotest::AdvanceMs;
using audiotest::CaptureAfter;
using audiotest::Fixture;

namespace {

class AudiereTest : public ::testing::Test {
protected:
    // Headless mode with a manual clock means the mixer advances only when AdvanceMs moves the
    // clock, so every position below is exact.
    void SetUp() override {
        platform::SetHeadless(true);
        platform::SetManualClock(1000);
        // The default device, which each test needs open for Open to work.
        device_ = AdrOpenDevice(nullptr, "global=false");
        ASSERT_TRUE(device_);
    }

    // Returns an empty pointer when the fixture cannot be decoded, so callers can ASSERT on it;
    // the source is released on return and the stream still plays without it.
    OutputStreamPtr Open(const char* name, bool streaming) {
        SampleSourcePtr source(AdrOpenSampleSource(Fixture(name).c_str()));
        if (!source) return OutputStreamPtr();
        return OutputStreamPtr(AdrOpenSound(device_.get(), source.get(), streaming));
    }

    AudioDevicePtr device_;
};

TEST_F(AudiereTest, SourcesReportTheirOwnFormatAndLength) {
    struct Case {
        const char* file;
        int channels, rate, frames;
    } cases[] = {
        {"level_22050_mono16.wav", 1, 22050, 11025},  {"level_44100_stereo16.wav", 2, 44100, 4410},
        {"level_11025_mono8.wav", 1, 11025, 2205},    {"tone_22050_mono.ogg", 1, 22050, 22050},
        {"tone_44100_stereo.ogg", 2, 44100, 11025},
    };
    // Lengths are in frames: 11,025 frames at 22,050 Hz is 0.5 s, and 4,410 stereo frames at
    // 44,100 Hz is 0.1 s.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SampleSourcePtr source(AdrOpenSampleSource(Fixture(c.file).c_str()));
        ASSERT_TRUE(source);
        int channels = 0, rate = 0;
        // Seeded with SF_U8 so the check shows getFormat writes SF_S16 for every file, the 8-bit
        // one included.
        SampleFormat format = SF_U8;
        source->getFormat(channels, rate, format);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(format, SF_S16);
        EXPECT_EQ(source->getLength(), c.frames);
        // A whole sound and a streamed one report the same length in frames.
        for (bool streaming : {false, true}) {
            OutputStreamPtr stream(AdrOpenSound(device_.get(), source.get(), streaming));
            ASSERT_TRUE(stream);
            EXPECT_EQ(stream->getLength(), c.frames);
        }
    }
}

TEST_F(AudiereTest, DamagedAndForeignFilesAreRefused) {
    for (const char* name : {"truncated.wav", "corrupt_header.ogg", "missing.ogg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(AdrOpenSampleSource(Fixture(name).c_str()));
    }
    // A readable file that is plain text, not sound.
    const std::string notSound = std::string(VEILMARK_SOURCE_DIR) + "/CMakeLists.txt";
    EXPECT_FALSE(AdrOpenSampleSource(notSound.c_str()));
    EXPECT_FALSE(AdrOpenSampleSource(nullptr));
    EXPECT_FALSE(AdrOpenSampleSource(VEILMARK_FIXTURES));  // a folder
    // A WAV forced to be read as Ogg is not one.
    EXPECT_FALSE(AdrOpenSampleSource(Fixture("level_22050_mono16.wav").c_str(), FF_OGG));
}

TEST_F(AudiereTest, ScrambledOggAudioEndsWithoutHarm) {
    // Intact headers over scrambled pages: refused, or a stream that ends.
    SampleSourcePtr source(AdrOpenSampleSource(Fixture("garbage_audio.ogg").c_str()));
    // A refused source passes the test; only an accepted one has to reach its end.
    if (!source) return;
    OutputStreamPtr stream(AdrOpenSound(device_.get(), source.get(), true));
    ASSERT_TRUE(stream);
    stream->play();
    AdvanceMs(2000);
    // Two seconds must be enough for the scrambled stream to stop, whatever it decoded.
    EXPECT_FALSE(stream->isPlaying());
}

TEST_F(AudiereTest, WindowsStylePathsFindTheFile) {
    // The fixture is named in another case here, and its slashes are turned into backslashes
    // below: both the case and the separators must be resolved to reach the file.
    std::string path = Fixture("LEVEL_22050_Mono16.WAV");
    for (char& ch : path)
        if (ch == '/') ch = '\\';
    EXPECT_TRUE(SampleSourcePtr(AdrOpenSampleSource(path.c_str())));
}

// A 22,050 Hz file on the 44,100 Hz device moves one source frame per two
// device frames: positions and the end follow the clock exactly.
TEST_F(AudiereTest, PositionsAndEndAreInSourceFramesAtHalfTheDeviceRate) {
    for (bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streamed" : "whole");
        OutputStreamPtr stream = Open("level_22050_mono16.wav", streaming);
        ASSERT_TRUE(stream);
        EXPECT_FALSE(stream->isPlaying());
        stream->play();
        EXPECT_TRUE(stream->isPlaying());
        // Device frames are 44.1 per millisecond, floored, and two make one source frame: 350 ms
        // is 15,435 device frames, so 7,717 source frames; 499 ms is 22,005 device frames, so
        // 11,002. At 500 ms all 11,025 source frames are used, so the stream stops and reports
        // position 0.
        struct Step {
            uint32_t advanceMs;
            bool playing;
            int position;
        } steps[] = {
            {0, true, 0},          {100, true, 2205},  {250, true, 7717},  // 15435 device frames
            {149, true, 11002},    {1, false, 0},      // 22050 device frames: the last source frame
        };
        for (const Step& s : steps) {
            AdvanceMs(s.advanceMs);
            EXPECT_EQ(stream->isPlaying(), s.playing) << "after +" << s.advanceMs;
            EXPECT_EQ(stream->getPosition(), s.position) << "after +" << s.advanceMs;
        }
        // Ended streams start again from the beginning.
        stream->play();
        // 20 ms is 882 device frames, which is 441 source frames from the start.
        AdvanceMs(20);
        EXPECT_EQ(stream->getPosition(), 441);
    }
}

TEST_F(AudiereTest, StopKeepsThePositionResetAndSetPositionMoveIt) {
    OutputStreamPtr stream = Open("tone_22050_mono.ogg", true);
    ASSERT_TRUE(stream);
    stream->play();
    AdvanceMs(200);
    stream->stop();
    AdvanceMs(300);
    EXPECT_FALSE(stream->isPlaying());
    // 200 ms of a 22,050 Hz source is 4,410 frames; the 300 ms after stop add nothing.
    EXPECT_EQ(stream->getPosition(), 4410);
    stream->play();
    AdvanceMs(100);
    // Play after stop goes on from 4,410: another 100 ms adds 2,205.
    EXPECT_EQ(stream->getPosition(), 6615);
    stream->reset();
    EXPECT_EQ(stream->getPosition(), 0);
    // reset moves to the start without stopping playback.
    EXPECT_TRUE(stream->isPlaying());
    stream->setPosition(22000);
    AdvanceMs(3);  // 66 source frames: the 50 left, then the end
    EXPECT_FALSE(stream->isPlaying());
    // A position past the end is clamped to the length, 22,050 frames.
    stream->setPosition(99999);
    EXPECT_EQ(stream->getPosition(), 22050);
}

TEST_F(AudiereTest, RepeatGoesOnFromTheStart) {
    OutputStreamPtr stream = Open("level_22050_mono16.wav", true);
    ASSERT_TRUE(stream);
    stream->setRepeat(true);
    stream->play();
    // 600 ms on the 0.5 s fixture is 100 ms into the second pass, 2,205 frames.
    AdvanceMs(600);
    EXPECT_TRUE(stream->isPlaying());
    EXPECT_EQ(stream->getPosition(), 2205);
    stream->setRepeat(false);
    // With repeat off, 400 ms more reaches the end of that pass exactly, and playback stops.
    AdvanceMs(400);
    EXPECT_FALSE(stream->isPlaying());
}

TEST_F(AudiereTest, VolumeAndPanScaleTheMixedLevel) {
    struct Case {
        const char* file;
        float volume, pan;
        int left, right;
    } cases[] = {
        {"level_22050_mono16.wav", 1.0f, 0.0f, 10000, 10000},
        {"level_22050_mono16.wav", 0.39f, 0.0f, 3900, 3900},
        {"level_22050_mono16.wav", 1.0f, -1.0f, 10000, 0},
        {"level_22050_mono16.wav", 0.5f, 0.5f, 2500, 5000},
        {"level_22050_mono16.wav", 2.0f, 0.0f, 10000, 10000},  // clamped to 1
        {"level_44100_stereo16.wav", 0.25f, 0.0f, 2000, -2000},
        {"level_11025_mono8.wav", 1.0f, 0.0f, 16384, 16384},
    };
    // At volume 1 the mono fixture mixes at 10,000. Pan lowers only the far side: volume 0.5 with
    // pan 0.5 gives 5,000 on the right and half of that, 2,500, on the left. The stereo fixture's
    // two channels keep opposite signs.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " volume " << c.volume << " pan " << c.pan);
        OutputStreamPtr stream = Open(c.file, false);
        ASSERT_TRUE(stream);
        stream->setVolume(c.volume);
        stream->setPan(c.pan);
        stream->play();
        const audiotest::Frame f = CaptureAfter(50);
        EXPECT_EQ(f.left, c.left);
        EXPECT_EQ(f.right, c.right);
        // Stopped so the next case's capture holds only its own stream.
        stream->stop();
    }
}

TEST_F(AudiereTest, TwoStreamsMixAndClipAtFullScale) {
    OutputStreamPtr a = Open("level_11025_mono8.wav", false);
    OutputStreamPtr b = Open("level_11025_mono8.wav", true);
    ASSERT_TRUE(a && b);
    a->play();
    b->play();
    // 16,384 + 16,384 = 32,768 is one past the 16-bit range, so the sum is clipped to 32,767.
    EXPECT_EQ(CaptureAfter(10).left, 32767);
    b->setVolume(0.5f);
    // Half volume on one stream: 16,384 + 8,192 = 24,576, within range.
    EXPECT_EQ(CaptureAfter(10).left, 16384 + 8192);
}

TEST_F(AudiereTest, DeviceOpensOnlyByTheDefaultNameAndWhileOneExists) {
    // Any name but the default is refused; "autodetect" opens the default.
    EXPECT_FALSE(AdrOpenDevice("some card"));
    EXPECT_TRUE(AudioDevicePtr(AdrOpenDevice("autodetect")));

    // A stream keeps its device open after the holder lets go of it.
    OutputStreamPtr stream = Open("level_22050_mono16.wav", false);
    // Dropping the fixture's device pointer leaves the stream as the only holder; it still plays,
    // 2,205 frames in 100 ms.
    device_ = nullptr;
    stream->play();
    AdvanceMs(100);
    EXPECT_EQ(stream->getPosition(), 2205);
    stream = nullptr;
    // Releasing the last stream closes the mixer.
    EXPECT_FALSE(platform::mixer::IsOpen());

    platform::mixer::SetHeadlessDeviceAvailable(false);
    // While no device exists, opening one fails.
    EXPECT_FALSE(AdrOpenDevice());
    platform::mixer::SetHeadlessDeviceAvailable(true);
    // Without a device no sound can be opened, whatever the source.
    EXPECT_FALSE(AdrOpenSound(nullptr, SampleSourcePtr(AdrOpenSampleSource(Fixture("tone.ogg").c_str())).get()));
}

// The real backend: SDL's audio thread mixes (the test environment selects
// SDL's dummy driver, which runs that thread at the device's pace).
TEST(AudiereRealBackend, AShortSoundEndsOnTheAudioThread) {
    // Headless mode is off only for the open and is switched back at once, so the rest of the
    // tests stay on the manual clock.
    platform::SetHeadless(false);
    AudioDevicePtr device(AdrOpenDevice());
    platform::SetHeadless(true);
    // Skipped, not failed, where SDL offers no audio driver.
    if (!device) GTEST_SKIP() << "no SDL audio driver here";
    SampleSourcePtr source(AdrOpenSampleSource(Fixture("tone_44100_stereo.ogg").c_str()));
    OutputStreamPtr stream(AdrOpenSound(device.get(), source.get(), true));
    ASSERT_TRUE(stream);
    stream->play();
    // A quarter second of sound; the limit only ends a sound that never ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int lastPosition = 0;
    bool advanced = false;
    // Polled every 5 ms until the sound ends or the deadline passes; advanced records whether the
    // position ever grew, which shows the audio thread moved it.
    while (stream->isPlaying() && std::chrono::steady_clock::now() < deadline) {
        stream->setVolume(0.5f);  // main-thread changes while the audio thread mixes
        const int p = stream->getPosition();
        advanced |= p > lastPosition;
        lastPosition = p;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Ended before the deadline, at the audio thread's own pace.
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_TRUE(advanced);
}

}  // namespace
