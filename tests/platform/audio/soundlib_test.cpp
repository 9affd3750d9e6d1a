// Our sound library, loaded from the program folder as the engine loads it,
// driven by this program's headless clock and mixer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio/audio_test_util.h"
#include "platform/common/platform_internal.h"
#include "platform/soundlib/soundlib.h"

using audiotest::AdvanceMs;
using audiotest::Fixture;

namespace {

// Holds the library handle; Get looks up an export by name and casts it to the given function
// type, giving null when the name is not exported.
struct Lib {
    void* handle = nullptr;
    template <typename F>
    F Get(const char* name) {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
};

// Reads the whole file as bytes; a missing file gives an empty vector.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class SoundLibTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Loaded once for the whole suite from the build's output folder; RTLD_NOW resolves every
        // symbol at load, so an unresolved one fails here.
        lib.handle = dlopen(VEILMARK_BIN_DIR "/libbass.so", RTLD_NOW);
        ASSERT_TRUE(lib.handle) << dlerror();
    }
    void SetUp() override {
        platform::SetHeadless(true);
        // A failed load in SetUpTestSuite leaves the handle null, which each test then stops on.
        ASSERT_TRUE(lib.handle);
        Init = lib.Get<SoundLib_Init>("BASS_Init");
        Free = lib.Get<SoundLib_Free>("BASS_Free");
        SampleLoad = lib.Get<SoundLib_SampleLoad>("BASS_SampleLoad");
        GetChannel = lib.Get<SoundLib_SampleGetChannel>("BASS_SampleGetChannel");
        Play = lib.Get<SoundLib_ChannelPlay>("BASS_ChannelPlay");
        IsActive = lib.Get<SoundLib_ChannelIsActive>("BASS_ChannelIsActive");
        GetPosition = lib.Get<SoundLib_ChannelGetPosition>("BASS_ChannelGetPosition");
        SetAttributes = lib.Get<SoundLib_ChannelSetAttributes>("BASS_ChannelSetAttributes");
        GetAttributes = lib.Get<SoundLib_ChannelGetAttributes>("BASS_ChannelGetAttributes");
        StreamCreate = lib.Get<SoundLib_StreamCreateFile>("BASS_StreamCreateFile");
        SetConfig = lib.Get<SoundLib_SetConfig>("BASS_SetConfig");
        // Each test starts with the default device at 44,100 Hz; TearDown frees it, because a
        // second Init while initialised fails.
        ASSERT_TRUE(Init(SOUNDLIB_DEVICE_DEFAULT, 44100, 0, nullptr, nullptr));
        // The WAV fixture as bytes, for loads from memory.
        level = FileBytes(Fixture("level_22050_mono16.wav"));
    }
    void TearDown() override { Free(); }

    SLHANDLE LoadLevel(SLDWORD max, SLDWORD flags) {
        // The first argument 1 loads from memory, where path loads pass 0; max limits how many
        // channels of the sample may play at once.
        return SampleLoad(1, level.data(), 0, SLDWORD(level.size()), max, flags);
    }

    static Lib lib;
    SoundLib_Init Init;
    SoundLib_Free Free;
    SoundLib_SampleLoad SampleLoad;
    SoundLib_SampleGetChannel GetChannel;
    SoundLib_ChannelPlay Play;
    SoundLib_ChannelIsActive IsActive;
    SoundLib_ChannelGetPosition GetPosition;
    SoundLib_ChannelSetAttributes SetAttributes;
    SoundLib_ChannelGetAttributes GetAttributes;
    SoundLib_StreamCreateFile StreamCreate;
    SoundLib_SetConfig SetConfig;
    std::vector<uint8_t> level;
};
Lib SoundLibTest::lib;

TEST_F(SoundLibTest, ExportsEveryEntryPointAndItsVersion) {
    const char* names[] = {
        "BASS_GetVersion", "BASS_GetDeviceDescription", "BASS_Init", "BASS_Free", "BASS_Start", "BASS_Pause",
        "BASS_Stop", "BASS_SetConfig", "BASS_SampleLoad", "BASS_SampleCreate", "BASS_SampleCreateDone",
        "BASS_SampleGetInfo", "BASS_SampleGetChannel", "BASS_SampleFree", "BASS_MusicLoad", "BASS_MusicFree",
        "BASS_MusicGetOrders", "BASS_MusicGetOrderPosition", "BASS_MusicSetAttribute", "BASS_MusicGetAttribute",
        "BASS_StreamCreateFile", "BASS_StreamFree", "BASS_ChannelGetInfo", "BASS_ChannelGetAttributes",
        "BASS_ChannelSetAttributes", "BASS_ChannelSlideAttributes", "BASS_ChannelIsSliding",
        "BASS_ChannelSetFlags", "BASS_ChannelGetData", "BASS_ChannelPlay", "BASS_ChannelPause",
        "BASS_ChannelStop", "BASS_ChannelIsActive", "BASS_ChannelGetLength", "BASS_ChannelGetPosition",
        "BASS_ChannelSetPosition", "BASS_ChannelSeconds2Bytes", "BASS_ChannelBytes2Seconds",
    };
    for (const char* name : names) EXPECT_TRUE(dlsym(lib.handle, name)) << name;
    // The high 16 bits of the version value are checked.
    EXPECT_EQ(lib.Get<SoundLib_GetVersion>("BASS_GetVersion")() >> 16, 0x0203u);
    EXPECT_FALSE(Init(SOUNDLIB_DEVICE_DEFAULT, 44100, 0, nullptr, nullptr));  // already initialised
}

TEST_F(SoundLibTest, SampleChannelsPlayInBytesOfTheSourceAtTheChosenVolume) {
    // Up to four playbacks; the overvol flag lets a busy sample give a channel away, as the count
    // test shows.
    const SLHANDLE sample = LoadLevel(4, SOUNDLIB_SAMPLE_OVERVOL);
    ASSERT_NE(sample, 0u);
    SoundLibSampleInfo info;
    ASSERT_TRUE(lib.Get<SoundLib_SampleGetInfo>("BASS_SampleGetInfo")(sample, &info));
    EXPECT_EQ(info.freq, 22050u);
    EXPECT_EQ(info.length, 22050u);  // 11,025 mono 16-bit frames
    EXPECT_TRUE(info.flags & SOUNDLIB_SAMPLE_MONO);

    const SLHANDLE ch = GetChannel(sample, 0);
    ASSERT_NE(ch, 0u);
    SetConfig(SOUNDLIB_CONFIG_SAMPLE_VOLUME, 50);
    ASSERT_TRUE(SetAttributes(ch, SOUNDLIB_KEEP_FREQ, 50, SOUNDLIB_KEEP_PAN));
    ASSERT_TRUE(Play(ch, 1));
    EXPECT_EQ(IsActive(ch), SOUNDLIB_ACTIVE_PLAYING);
    // Channel volume 50 and global sample volume 50: 10,000 × 0.5 × 0.5 = 2,500.
    EXPECT_EQ(audiotest::CaptureAfter(100).left, 2500);
    // Positions are bytes of the source: 2,205 frames of 2 bytes after 100 ms.
    EXPECT_EQ(GetPosition(ch), 2u * 2205u);
    SLDWORD freq = 0, volume = 0;
    // Seeded with 7 so the check shows the centre pan, 0, is written back.
    int pan = 7;
    ASSERT_TRUE(GetAttributes(ch, &freq, &volume, &pan));
    EXPECT_EQ(freq, 22050u);
    EXPECT_EQ(volume, 50u);
    EXPECT_EQ(pan, 0);
    // A change of the global volume reaches channels already playing.
    SetConfig(SOUNDLIB_CONFIG_SAMPLE_VOLUME, 100);
    EXPECT_EQ(audiotest::CaptureAfter(10).left, 5000);
    // 510 ms in all passes the 0.5 s end.
    AdvanceMs(400);
    EXPECT_EQ(IsActive(ch), SOUNDLIB_ACTIVE_STOPPED);
}

TEST_F(SoundLibTest, PlaybackCountIsLimitedAndTheQuietestGivesWay) {
    struct Case {
        SLDWORD flags;
        bool thirdGranted;
    } cases[] = {{0, false}, {SOUNDLIB_SAMPLE_OVERVOL, true}};
    // With two playbacks allowed and both busy, a third request is refused unless the overvol flag
    // is set, in which case the quieter channel, b at volume 20, is taken over.
    for (const Case& c : cases) {
        const SLHANDLE sample = LoadLevel(2, c.flags);
        // A channel that is not playing is handed out again; busy ones are not.
        const SLHANDLE a = GetChannel(sample, 0);
        EXPECT_EQ(GetChannel(sample, 0), a);
        SetAttributes(a, SOUNDLIB_KEEP_FREQ, 80, SOUNDLIB_KEEP_PAN);
        Play(a, 1);
        const SLHANDLE b = GetChannel(sample, 0);
        ASSERT_TRUE(a && b && a != b);
        SetAttributes(b, SOUNDLIB_KEEP_FREQ, 20, SOUNDLIB_KEEP_PAN);
        Play(b, 1);
        const SLHANDLE third = GetChannel(sample, 0);
        EXPECT_EQ(third, c.thirdGranted ? b : 0u) << c.flags;
        // Freeing the sample stops its channels.
        lib.Get<SoundLib_SampleFree>("BASS_SampleFree")(sample);
        EXPECT_EQ(IsActive(a), SOUNDLIB_ACTIVE_STOPPED);
    }
}

TEST_F(SoundLibTest, StreamsFromFilesLoopAndConvertTime) {
    const std::string path = Fixture("tone_22050_mono.ogg");
    // 0 with a path: a stream read from the file, looping.
    const SLHANDLE s = StreamCreate(0, path.c_str(), 0, 0, SOUNDLIB_SAMPLE_LOOP);
    ASSERT_NE(s, 0u);
    // The one-second tone as bytes: 22,050 frames of 2 bytes.
    EXPECT_EQ(lib.Get<SoundLib_ChannelGetLength>("BASS_ChannelGetLength")(s), 44100u);
    auto toBytes = lib.Get<SoundLib_ChannelSeconds2Bytes>("BASS_ChannelSeconds2Bytes");
    auto toSeconds = lib.Get<SoundLib_ChannelBytes2Seconds>("BASS_ChannelBytes2Seconds");
    EXPECT_EQ(toBytes(s, 0.5f), 22050u);
    EXPECT_FLOAT_EQ(toSeconds(s, 22050), 0.5f);
    Play(s, 1);
    AdvanceMs(1500);
    EXPECT_EQ(IsActive(s), SOUNDLIB_ACTIVE_PLAYING);
    // 1.5 s of looping over the 1 s tone is 0.5 s in: 22,050 bytes.
    EXPECT_EQ(GetPosition(s), 22050u);
    lib.Get<SoundLib_ChannelSetFlags>("BASS_ChannelSetFlags")(s, 0);
    // Loop flag cleared: the remaining 0.5 s ends within the 600 ms.
    AdvanceMs(600);
    EXPECT_EQ(IsActive(s), SOUNDLIB_ACTIVE_STOPPED);
    EXPECT_TRUE(lib.Get<SoundLib_StreamFree>("BASS_StreamFree")(s));
    // The handle is gone after the first free, so a second one fails.
    EXPECT_FALSE(lib.Get<SoundLib_StreamFree>("BASS_StreamFree")(s));
}

TEST_F(SoundLibTest, DecodeStreamsFillCreatedSamples) {
    // A decode stream cannot be played; its data is pulled with ChannelGetData instead.
    const SLHANDLE s = StreamCreate(1, level.data(), 0, level.size(), SOUNDLIB_STREAM_DECODE);
    ASSERT_NE(s, 0u);
    EXPECT_FALSE(Play(s, 1));
    SoundLibChannelInfo info;
    ASSERT_TRUE(lib.Get<SoundLib_ChannelGetInfo>("BASS_ChannelGetInfo")(s, &info));
    EXPECT_EQ(info.chans, 1u);
    const SLQWORD bytes = lib.Get<SoundLib_ChannelGetLength>("BASS_ChannelGetLength")(s);
    ASSERT_EQ(bytes, 22050u);

    auto* data = static_cast<uint8_t*>(
        lib.Get<SoundLib_SampleCreate>("BASS_SampleCreate")(SLDWORD(bytes), info.freq, 2, info.flags));
    ASSERT_TRUE(data);
    EXPECT_EQ(lib.Get<SoundLib_ChannelGetData>("BASS_ChannelGetData")(s, data, SLDWORD(bytes)), bytes);
    const SLHANDLE sample = lib.Get<SoundLib_SampleCreateDone>("BASS_SampleCreateDone")();
    ASSERT_NE(sample, 0u);
    const SLHANDLE ch = GetChannel(sample, 0);
    Play(ch, 1);
    // The decoded copy plays like the file: level 10,000, and 4,410 bytes after 100 ms.
    EXPECT_EQ(audiotest::CaptureAfter(100).left, 10000);
    EXPECT_EQ(GetPosition(ch), 4410u);

    // 8-bit data given to a created sample.
    auto* bytes8 = static_cast<uint8_t*>(lib.Get<SoundLib_SampleCreate>("BASS_SampleCreate")(
        100, 11025, 1, SOUNDLIB_SAMPLE_MONO | SOUNDLIB_SAMPLE_8BITS));
    ASSERT_TRUE(bytes8);
    // 8-bit data is unsigned: 64 − 128 = −64, scaled by 256 to 16 bits gives −16,384.
    std::fill(bytes8, bytes8 + 100, 64);
    const SLHANDLE sample8 = lib.Get<SoundLib_SampleCreateDone>("BASS_SampleCreateDone")();
    const SLHANDLE ch8 = GetChannel(sample8, 0);
    // The first channel is stopped so the capture holds only the 8-bit one.
    lib.Get<SoundLib_ChannelStop>("BASS_ChannelStop")(ch);
    Play(ch8, 1);
    EXPECT_EQ(audiotest::CaptureAfter(2).left, -16384);
}

TEST_F(SoundLibTest, PauseAllHoldsAndStopAllEnds) {
    const SLHANDLE ch = GetChannel(LoadLevel(1, 0), 0);
    Play(ch, 1);
    AdvanceMs(100);
    // A global pause holds every channel: still 4,410 bytes after 100 more ms, and Start resumes
    // to 8,820.
    lib.Get<SoundLib_Pause>("BASS_Pause")();
    AdvanceMs(100);
    EXPECT_EQ(GetPosition(ch), 4410u);
    lib.Get<SoundLib_Start>("BASS_Start")();
    AdvanceMs(100);
    EXPECT_EQ(GetPosition(ch), 8820u);
    lib.Get<SoundLib_ChannelPause>("BASS_ChannelPause")(ch);
    EXPECT_EQ(IsActive(ch), SOUNDLIB_ACTIVE_PAUSED);
    // Play with 0 keeps the place, so the position stays at 8,820.
    Play(ch, 0);  // resumes
    EXPECT_EQ(GetPosition(ch), 8820u);
    // Stop ends every channel, and Start afterwards does not bring them back.
    lib.Get<SoundLib_Stop>("BASS_Stop")();
    lib.Get<SoundLib_Start>("BASS_Start")();
    EXPECT_EQ(IsActive(ch), SOUNDLIB_ACTIVE_STOPPED);
}

TEST_F(SoundLibTest, SlidesMoveVolumePanAndFrequencyOverTime) {
    const SLHANDLE ch = GetChannel(LoadLevel(1, 0), 0);
    Play(ch, 1);
    // From 22,050 Hz, volume 100 and pan 0 toward 44,100, 0 and 100 over 200 ms.
    lib.Get<SoundLib_ChannelSlideAttributes>("BASS_ChannelSlideAttributes")(ch, 44100, 0, 100, 200);
    auto isSliding = lib.Get<SoundLib_ChannelIsSliding>("BASS_ChannelIsSliding");
    AdvanceMs(100);
    EXPECT_TRUE(isSliding(ch));
    SLDWORD freq = 0, volume = 0;
    int pan = 0;
    GetAttributes(ch, &freq, &volume, &pan);
    // Halfway: 33,075 Hz within a small tolerance, and volume and pan at 50.
    EXPECT_NEAR(double(freq), 33075, 30);
    EXPECT_EQ(volume, 50u);
    EXPECT_EQ(pan, 50);
    AdvanceMs(100);
    EXPECT_FALSE(isSliding(ch));
    GetAttributes(ch, &freq, &volume, &pan);
    EXPECT_EQ(freq, 44100u);
    EXPECT_EQ(volume, 0u);
    EXPECT_EQ(pan, 100);
}

TEST_F(SoundLibTest, BadInputAndUnknownHandlesAreRefused) {
    // Files that cannot be decoded or do not exist are refused by both the sample and the stream
    // loader.
    for (const char* name : {"truncated.wav", "corrupt_header.ogg", "missing.wav"}) {
        const std::string path = Fixture(name);
        EXPECT_EQ(SampleLoad(0, path.c_str(), 0, 0, 1, 0), 0u) << name;
        EXPECT_EQ(StreamCreate(0, path.c_str(), 0, 0, 0), 0u) << name;
    }
    EXPECT_EQ(SampleLoad(1, level.data(), 0, 30, 1, 0), 0u);  // a block cut short
    // Null data is refused whatever length is given.
    EXPECT_EQ(SampleLoad(1, nullptr, 0, 10, 1, 0), 0u);
    // WAV bytes are refused by the music loader.
    EXPECT_EQ(lib.Get<SoundLib_MusicLoad>("BASS_MusicLoad")(1, level.data(), 0, SLDWORD(level.size()), 0x420200, 0),
              0u);
    // A zero-length created sample is refused, and with no creation pending SampleCreateDone gives
    // 0.
    EXPECT_FALSE(lib.Get<SoundLib_SampleCreate>("BASS_SampleCreate")(0, 22050, 1, 0));
    EXPECT_EQ(lib.Get<SoundLib_SampleCreateDone>("BASS_SampleCreateDone")(), 0u);
    // A value not returned by any call in this test.
    const SLHANDLE bogus = 0x2000BEEF;
    EXPECT_FALSE(Play(bogus, 1));
    EXPECT_EQ(IsActive(bogus), SOUNDLIB_ACTIVE_STOPPED);
    // Unknown handles answer all bits set for a position and a negative time.
    EXPECT_EQ(GetPosition(bogus), ~SLQWORD(0));
    EXPECT_LT(lib.Get<SoundLib_ChannelBytes2Seconds>("BASS_ChannelBytes2Seconds")(bogus, 4), 0.0f);
    EXPECT_EQ(GetChannel(bogus, 0), 0u);
}

TEST_F(SoundLibTest, InitFailsWithoutADeviceButNoSoundWorks) {
    // SetUp already initialised, so free first; the device switch is put back before the load so
    // later tests find a device.
    Free();
    platform::mixer::SetHeadlessDeviceAvailable(false);
    EXPECT_FALSE(Init(SOUNDLIB_DEVICE_DEFAULT, 44100, 0, nullptr, nullptr));
    // The no-sound device needs no output and still loads samples.
    EXPECT_TRUE(Init(SOUNDLIB_DEVICE_NOSOUND, 44100, 0, nullptr, nullptr));
    platform::mixer::SetHeadlessDeviceAvailable(true);
    EXPECT_NE(LoadLevel(1, 0), 0u);
}

}  // namespace
