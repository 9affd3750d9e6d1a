// The audio manager and its tracks over the headless mixer: frames advance
// the manual clock and the manager together, so fades, ends and callbacks
// are checked against the exact stream positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/System/GameLog.h"
#include "platform/audio/audio_test_util.h"
#include "platform/common/platform_internal.h"

using EbrelFramework::CMusicTrack;
using EbrelFramework::CMusicTrackPtr;
using EbrelFramework::CSoundTrack;
using EbrelFramework::CSoundTrackPtr;
using EbrelFramework::CTrack;
using audiotest::Fixture;

namespace {

// At 22050 frames a second, 100 ms of playback moves a stream by 2205 sample frames. That is the
// step the position checks below use.
const std::string kLevel = Fixture("level_22050_mono16.wav");  // 0.5 s
const std::string kTone = Fixture("tone_22050_mono.ogg");      // 1.0 s

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each fixture test runs on the headless mixer with a manual clock, so streams advance
        // only when Frame moves that clock.
        platform::SetHeadless(true);
        platform::SetManualClock(5000);
        ASSERT_TRUE(am.OpenDevice());
    }

    // One frame of `ms`: the clock moves, then the manager updates.
    void Frame(uint32_t ms) {
        audiotest::AdvanceMs(ms);
        // Frame passes the same time in seconds: 100 ms gives Update 0.1.
        am.Update(float(ms) / 1000.0f);
    }
    static float StreamVolume(const CTrack& t) { return t.GetStream()->getVolume(); }
    // A track without a stream counts as not playing; unloaded tracks are such tracks.
    static bool Playing(const CTrack& t) { return t.GetStream() && t.GetStream()->isPlaying(); }

    AudioManager am;
};

// The stream volume is volume × fade level × the master volume, truncated to hundredths. For
// example, 0.5 × 0.999 × 0.8 = 0.3996 gives 0.39, and 0.7 × 0.5 × 1 = 0.35 stays 0.35. The ambient
// track uses the sound master, so with sound at 0.8 it also gets 0.39.
TEST_F(AudioManagerTest, ApplyVolumeTruncatesToHundredths) {
    ASSERT_TRUE(am.LoadSound("s", kLevel, 1.0f));
    ASSERT_TRUE(am.LoadMusic("m", kLevel, 1.0f));
    ASSERT_TRUE(am.LoadAmbient("a", kLevel, 1.0f));
    struct Case {
        float volume, fadeLevel, soundVolume, musicVolume;
        float sound, music, ambient;  // the ambient track follows the sound volume
    } cases[] = {
        {1.0f, 0.999f, 1.0f, 1.0f, 0.99f, 0.99f, 0.99f},
        {0.5f, 0.999f, 1.0f, 0.8f, 0.49f, 0.39f, 0.49f},
        {0.5f, 0.999f, 0.8f, 1.0f, 0.39f, 0.49f, 0.39f},
        {1.0f, 0.001f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        {0.7f, 0.5f, 0.0f, 1.0f, 0.0f, 0.35f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " x " << c.fadeLevel << " x " << c.soundVolume << "/"
                                        << c.musicVolume);
        am.SetSoundVolume(c.soundVolume);
        am.SetMusicVolume(c.musicVolume);
        const float expected[] = {c.sound, c.music, c.ambient};
        CTrack* tracks[] = {am.FindSound("s").get(), am.FindMusic("m").get(), am.FindAmbient("a").get()};
        for (int i = 0; i < 3; ++i) {
            tracks[i]->SetVolume(c.volume);
            tracks[i]->SetFadeLevel(c.fadeLevel);
            tracks[i]->ApplyVolume();
            EXPECT_FLOAT_EQ(StreamVolume(*tracks[i]), expected[i]) << "track " << i;
        }
    }
}

// Loading at 3.0 stores volume 1.0. The cases show the ranges: volume and both masters are clamped
// to [0, 1], and the fade level to [0.001, 0.999]. The fading rate and fade speed only have a
// floor of 0.01, so 2.0 stays 2.0.
TEST_F(AudioManagerTest, SettersClamp) {
    ASSERT_TRUE(am.LoadSound("s", kLevel, 3.0f));
    CSoundTrackPtr s = am.FindSound("s");
    EXPECT_EQ(s->GetVolume(), 1.0f);
    // NaN lands on the lower bound of every setter: 0, 0.001 or 0.01.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in, volume, fadeLevel, fadingRate, masterVolume, fadeSpeed;
    } cases[] = {
        {2.0f, 1.0f, 0.999f, 2.0f, 1.0f, 2.0f},   {1.5f, 1.0f, 0.999f, 1.5f, 1.0f, 1.5f},
        {0.0f, 0.0f, 0.001f, 0.01f, 0.0f, 0.01f}, {-0.2f, 0.0f, 0.001f, 0.01f, 0.0f, 0.01f},
        {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},     {nan, 0.0f, 0.001f, 0.01f, 0.0f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        s->SetVolume(c.in);
        s->SetFadeLevel(c.in);
        s->SetFadingRate(c.in);
        am.SetMusicVolume(c.in);
        am.SetSoundVolume(c.in);
        am.SetFadeSpeed(c.in);
        EXPECT_EQ(s->GetVolume(), c.volume);
        EXPECT_EQ(s->GetFadeLevel(), c.fadeLevel);
        EXPECT_EQ(s->GetFadingRate(), c.fadingRate);
        EXPECT_EQ(am.GetMusicVolume(), c.masterVolume);
        EXPECT_EQ(am.GetSoundVolume(), c.masterVolume);
        EXPECT_EQ(am.GetFadeSpeed(), c.fadeSpeed);
    }
}

// Fade-in from the floor at 0.2 a second, then a fading stop one second in:
// about one more second down to the floor, where the stream stops and rewinds.
TEST_F(AudioManagerTest, FadeTimelineFrameByFrame) {
    am.SetMusicVolume(1.0f);
    ASSERT_TRUE(am.LoadMusic("m", kLevel, 1.0f));
    CMusicTrackPtr m = am.FindMusic("m");
    am.PlayMusic("m", true);
    // Playing with fading starts at the 0.001 floor, which truncates to a stream volume of 0.
    EXPECT_FLOAT_EQ(m->GetFadeLevel(), 0.001f);
    EXPECT_FLOAT_EQ(StreamVolume(*m), 0.0f);
    for (int frame = 1; frame <= 10; ++frame) {
        Frame(100);
        // The level rises 0.02 per 100 ms frame, that is 0.2 a second, so after ten frames it is
        // 0.201.
        EXPECT_NEAR(m->GetFadeLevel(), 0.001f + 0.02f * frame, 1e-5f) << frame;
        // With volume and music master at 1, the stream volume is the fade level truncated: frame
        // 1 gives 0.021, which becomes 0.02.
        EXPECT_FLOAT_EQ(StreamVolume(*m), std::floor(m->GetFadeLevel() * 100.0f) / 100.0f) << frame;
        EXPECT_TRUE(m->IsFadingIn());
    }
    am.StopMusic("m", true);
    EXPECT_TRUE(m->IsFadingOut());
    // A fading stop clears the current music name at once, while the track itself keeps fading
    // out.
    EXPECT_EQ(am.GetCurrentMusicName(), "");
    for (int frame = 1; frame <= 10; ++frame) {
        Frame(100);
        // From 0.201 the level falls 0.02 a frame. At frame 10 it reaches the 0.001 floor, where
        // the stream stops, so frames 1 to 9 still play.
        EXPECT_NEAR(m->GetFadeLevel(), std::max(0.001f, 0.201f - 0.02f * frame), 1e-5f) << frame;
        EXPECT_EQ(Playing(*m), frame < 10) << frame;
    }
    EXPECT_FALSE(m->IsFadingOut());
    EXPECT_EQ(m->GetStream()->getPosition(), 0);
    // One more frame shows that the stopped stream stays stopped.
    Frame(100);
    EXPECT_FALSE(Playing(*m));
}

TEST_F(AudioManagerTest, EndCallbackFiresOnceWhenLessThanTheFadeTimeRemains) {
    ASSERT_TRUE(am.LoadMusic("m", kTone, 1.0f));
    CMusicTrackPtr m = am.FindMusic("m");
    int calls = 0, firedAt = 0, frame = 0;
    am.PlayMusic("m", true, [&] {
        ++calls;
        firedAt = frame;
    });
    // Playing with an end callback turns repeat off.
    EXPECT_FALSE(m->GetStream()->getRepeat());
    for (frame = 1; frame <= 30; ++frame) Frame(60);
    // 0.78 s played leaves 0.22 s; 0.84 s leaves 0.16 s, below 0.2 × 1.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(firedAt, 14);
    EXPECT_FALSE(Playing(*m));  // it played once
}

TEST_F(AudioManagerTest, EndCallbackWithoutFadingFiresAfterTheEndOnARewoundStream) {
    ASSERT_TRUE(am.LoadMusic("m", kTone, 1.0f));
    CMusicTrackPtr m = am.FindMusic("m");
    int calls = 0, firedAt = 0, frame = 0, positionAtCall = -1;
    am.PlayMusic("m", false, [&] {
        ++calls;
        firedAt = frame;
        positionAtCall = m->GetStream()->getPosition();
    });
    for (frame = 1; frame <= 30; ++frame) Frame(60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(firedAt, 17);  // the stream ended at 1.0 s, inside the frame ending at 1.02 s
    // The stream is already rewound to 0 when the callback runs.
    EXPECT_EQ(positionAtCall, 0);
}

// With a fading rate of 0.01 the fade time is 0.002 s, shorter than a frame:
// no frame sees that little left, and the ended stream is back at its start.
TEST_F(AudioManagerTest, EndCallbackWithFadingFiresWhenTheEndFallsBetweenFrames) {
    ASSERT_TRUE(am.LoadMusic("m", kTone, 1.0f));
    CMusicTrackPtr m = am.FindMusic("m");
    m->SetFadingRate(0.01f);
    int calls = 0, firedAt = 0, frame = 0;
    am.PlayMusic("m", true, [&] {
        ++calls;
        firedAt = frame;
    });
    for (frame = 1; frame <= 30; ++frame) Frame(60);
    EXPECT_EQ(calls, 1);
    // This is the same frame as the unfaded end in the previous test.
    EXPECT_EQ(firedAt, 17);
}

TEST_F(AudioManagerTest, MusicWithoutCallbackStartsAgainAtItsEnd) {
    ASSERT_TRUE(am.LoadMusic("m", kLevel, 1.0f));
    CMusicTrackPtr m = am.FindMusic("m");
    am.PlayMusic("m", false);
    for (int i = 0; i < 6; ++i) Frame(100);
    EXPECT_TRUE(Playing(*m));
    // Six frames are 0.6 s of a 0.5 s file. The repeat leaves it 0.1 s into the second pass, which
    // is 2205 frames.
    EXPECT_EQ(m->GetStream()->getPosition(), 2205);
}

// A music first started with an end callback (so without repeat), replayed
// without one while it still fades out, must repeat again.
TEST_F(AudioManagerTest, EveryPlaySetsRepeatEvenDuringAFadeOut) {
    ASSERT_TRUE(am.LoadMusic("m", kLevel, 1.0f));
    CMusicTrackPtr m = am.FindMusic("m");
    am.PlayMusic("m", true, [] {});
    Frame(100);
    am.StopMusic("m", true);
    Frame(100);
    ASSERT_TRUE(m->IsFadingOut());
    ASSERT_TRUE(Playing(*m));
    // Replaying during the fade-out turns the fade back to a fade-in and switches repeat on again.
    am.PlayMusic("m", true);
    EXPECT_TRUE(m->IsFadingIn());
    EXPECT_TRUE(m->GetStream()->getRepeat());
    for (int i = 0; i < 10; ++i) Frame(100);  // well past the 0.5 s end
    EXPECT_TRUE(Playing(*m));
    // The level can pass 0.2 only if the fade-in ran on past the 0.5 s end, so the stream
    // repeated.
    EXPECT_GT(m->GetFadeLevel(), 0.2f);
}

TEST_F(AudioManagerTest, LoopingSoundWithFadingFadesInAndStops) {
    ASSERT_TRUE(am.LoadSound("s", kLevel, 1.0f));
    CSoundTrackPtr s = am.FindSound("s");
    s->SetFading(true);
    am.PlaySound("s", true);
    for (int i = 0; i < 60; ++i) Frame(100);  // six seconds: many restarts of the 0.5 s sound
    EXPECT_TRUE(Playing(*s));
    // Rising 0.02 a frame from 0.001 would pass 1 after 50 frames, so within the 60 frames the
    // level sits at the 0.999 ceiling. That gives a stream volume of 0.99.
    EXPECT_FLOAT_EQ(s->GetFadeLevel(), 0.999f);
    EXPECT_FLOAT_EQ(StreamVolume(*s), 0.99f);
    audiotest::Frame mixed = audiotest::CaptureAfter(10);
    EXPECT_EQ(mixed.left, 9900);

    // Stopping clears looping and fades out. Falling from 0.999 at 0.02 a frame takes about 50
    // frames, within the 60 that follow.
    am.StopSound("s");
    EXPECT_FALSE(s->IsLooping());
    for (int i = 0; i < 60; ++i) Frame(100);
    EXPECT_FALSE(Playing(*s));
    EXPECT_FALSE(s->IsFadingOut());
}

TEST_F(AudioManagerTest, CurrentMusicFollowsPlayAndStop) {
    ASSERT_TRUE(am.LoadMusic("a", kLevel, 1.0f));
    ASSERT_TRUE(am.LoadMusic("b", kLevel, 1.0f));
    am.PlayMusic("a", false);
    // An unknown name changes nothing: "a" stays current and keeps playing.
    am.PlayMusic("unknown", false);
    EXPECT_EQ(am.GetCurrentMusicName(), "a");
    EXPECT_TRUE(Playing(*am.FindMusic("a")));

    am.PlayMusic("b", false);  // stops and rewinds "a"
    EXPECT_EQ(am.GetCurrentMusicName(), "b");
    EXPECT_FALSE(Playing(*am.FindMusic("a")));

    am.StopMusic("b");  // the one-argument stop keeps the current music
    EXPECT_EQ(am.GetCurrentMusicName(), "b");
    am.PlayMusic("b", false);
    // Stopping a music that is not current still leaves none current, while
    // the current one plays on.
    am.StopMusic("a", true);
    EXPECT_EQ(am.GetCurrentMusicName(), "");
    EXPECT_TRUE(Playing(*am.FindMusic("b")));
}

TEST_F(AudioManagerTest, DuplicateNamesFindTheFirstAndUnloadEvery) {
    const int before = CTrack::GetLiveCount();
    ASSERT_TRUE(am.LoadMusic("m", kLevel, 0.3f));
    ASSERT_TRUE(am.LoadMusic("m", kTone, 0.6f));
    // With duplicate names, Find returns the first one loaded: volume 0.3 and the 0.5 s length of
    // kLevel. Unloading removes both, which the live count confirms.
    EXPECT_EQ(am.FindMusic("m")->GetVolume(), 0.3f);
    EXPECT_FLOAT_EQ(am.GetMusicTrack("m")->GetLength(), 0.5f);
    am.UnloadMusic("m");
    EXPECT_FALSE(am.HasMusic("m"));
    EXPECT_EQ(CTrack::GetLiveCount(), before);
}

TEST_F(AudioManagerTest, PausedMusicHoldsAndResumesWithoutANewFadeIn) {
    ASSERT_TRUE(am.LoadMusic("m", kTone, 1.0f));
    CMusicTrackPtr m = am.FindMusic("m");
    am.PlayMusic("m", true);
    for (int i = 0; i < 5; ++i) Frame(100);
    am.PauseMusic();
    // After five frames of fade-in the level is 0.101. Neither it nor the position moves while
    // paused.
    const float level = m->GetFadeLevel();
    const int position = m->GetStream()->getPosition();
    for (int i = 0; i < 5; ++i) Frame(100);
    EXPECT_TRUE(m->IsPaused());
    EXPECT_EQ(m->GetFadeLevel(), level);
    EXPECT_EQ(m->GetStream()->getPosition(), position);
    am.ResumeMusic();
    EXPECT_FALSE(m->IsPaused());
    EXPECT_EQ(m->GetFadeLevel(), level);
    Frame(100);
    // After resuming, one frame moves the position by 2205 and the level by 0.02, continuing from
    // where it held instead of restarting at the floor.
    EXPECT_EQ(m->GetStream()->getPosition(), position + 2205);
    EXPECT_NEAR(m->GetFadeLevel(), level + 0.02f, 1e-5f);
}

// A current music that is silent (ended after its callback, or stopped at
// once) is neither paused nor started again by a pause and resume.
TEST_F(AudioManagerTest, PauseAndResumeLeaveASilentCurrentMusicSilent) {
    ASSERT_TRUE(am.LoadMusic("m", kLevel, 1.0f));
    CMusicTrackPtr m = am.FindMusic("m");
    for (bool endedByItself : {true, false}) {
        SCOPED_TRACE(endedByItself ? "ended" : "stopped");
        if (endedByItself) {
            am.PlayMusic("m", false, [] {});
            // With a callback there is no repeat, so 0.8 s runs past the 0.5 s end and leaves "m"
            // current but silent.
            for (int i = 0; i < 8; ++i) Frame(100);
        } else {
            am.PlayMusic("m", false);
            Frame(100);
            // The one-argument stop keeps "m" as the current music.
            am.StopMusic("m");
        }
        ASSERT_EQ(am.GetCurrentMusicName(), "m");
        ASSERT_FALSE(Playing(*m));
        am.PauseMusic();
        EXPECT_FALSE(m->IsPaused());
        am.ResumeMusic();
        Frame(100);
        EXPECT_FALSE(Playing(*m));
    }
}

TEST_F(AudioManagerTest, StoppingAPausedTrackRewindsItAtOnce) {
    ASSERT_TRUE(am.LoadSound("s", kLevel, 1.0f));
    CSoundTrackPtr s = am.FindSound("s");
    s->SetFading(true);
    s->Play(false);
    // Fading is on, so after 200 ms the level has risen above the floor before the pause.
    Frame(200);
    s->Pause();
    s->Stop();  // with fading on: no fade-out can run while halted
    EXPECT_FALSE(s->IsPaused());
    EXPECT_FALSE(s->IsFadingOut());
    EXPECT_EQ(s->GetStream()->getPosition(), 0);
    s->Play(false);  // a new start, fading in from the floor
    EXPECT_FLOAT_EQ(s->GetFadeLevel(), 0.001f);
    EXPECT_TRUE(s->IsFadingIn());
}

TEST(AudioManagerSilent, WithoutADeviceLoadsSucceedAndNothingIsThere) {
    platform::SetHeadless(true);
    ASSERT_FALSE(platform::mixer::IsOpen());
    AudioManager silent;
    // Availability is restored at once, so later tests can open the headless device again.
    platform::mixer::SetHeadlessDeviceAvailable(false);
    const bool opened = silent.OpenDevice();
    platform::mixer::SetHeadlessDeviceAvailable(true);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(silent.GetDevice());
    // Without a device every load reports success, even one of a missing file, but no track is
    // stored, so lookups and plays find nothing.
    EXPECT_TRUE(silent.LoadSound("s", kLevel, 1.0f));
    EXPECT_TRUE(silent.LoadMusic("m", "no such file.ogg", 1.0f));
    EXPECT_FALSE(silent.HasSound("s"));
    EXPECT_FALSE(silent.FindMusic("m"));
    silent.PlayMusic("m", true);
    silent.PlaySound("s", false);
    silent.Update(0.1f);
    silent.ReleaseAll();
    EXPECT_EQ(silent.GetCurrentMusicName(), "");
}

TEST_F(AudioManagerTest, UnreadableFilesAreNotLoadedAndLogged) {
    const std::string log = testing::TempDir() + "audio_manager_Log.html";
    std::remove(log.c_str());
    const std::string oldPath = GameLog::GetInstance()->GetPath();
    // The log is sent to a temporary file and set back to its old path before the checks. Each
    // unreadable file makes both loads return false.
    GameLog::GetInstance()->SetPath(log);
    for (const char* name : {"truncated.wav", "corrupt_header.ogg", "missing.wav"}) {
        EXPECT_FALSE(am.LoadSound("s", Fixture(name), 1.0f)) << name;
        EXPECT_FALSE(am.LoadMusic("m", Fixture(name), 1.0f)) << name;
    }
    GameLog::GetInstance()->SetPath(oldPath);
    EXPECT_FALSE(am.HasSound("s"));
    EXPECT_FALSE(am.HasMusic("m"));
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Can't open sound file: " + Fixture("corrupt_header.ogg")), std::string::npos);
    std::remove(log.c_str());
}

// Tracks are handed out counted: one kept after its unloading is silent and
// harmless, and the current reference is cleared.
TEST_F(AudioManagerTest, UnloadClearsCurrentAndLeavesKeptTracksInert) {
    const int before = CTrack::GetLiveCount();
    ASSERT_TRUE(am.LoadMusic("m", kLevel, 1.0f));
    ASSERT_TRUE(am.LoadAmbient("a", kLevel, 1.0f));
    CMusicTrackPtr kept = am.FindMusic("m");
    am.PlayMusic("m", false);
    am.PlayAmbient("a", false);
    am.UnloadMusic("m");
    am.UnloadAmbient("a");
    EXPECT_EQ(am.GetCurrentMusicName(), "");
    EXPECT_EQ(am.GetCurrentAmbientName(), "");
    EXPECT_FALSE(kept->GetStream());
    // A track kept after unloading has no stream, and Play, Stop and Update on it do nothing. It
    // stays counted until this last reference is released.
    kept->Play();
    kept->Stop();
    kept->Update(0.1f);
    EXPECT_EQ(CTrack::GetLiveCount(), before + 1);
    kept.reset();
    EXPECT_EQ(CTrack::GetLiveCount(), before);
}

TEST_F(AudioManagerTest, EndCallbackMayUnloadItsOwnTrack) {
    ASSERT_TRUE(am.LoadMusic("m", kTone, 1.0f));
    ASSERT_TRUE(am.LoadMusic("next", kLevel, 1.0f));
    bool called = false;
    am.PlayMusic("m", false, [&] {
        called = true;
        // The callback unloads its own track and starts another. After 1.5 s of frames over the
        // 1.0 s tone it has run, and "next" is current.
        am.UnloadMusic("m");
        am.PlayMusic("next", false);
    });
    for (int i = 0; i < 15; ++i) Frame(100);
    EXPECT_TRUE(called);
    EXPECT_EQ(am.GetCurrentMusicName(), "next");
    EXPECT_FALSE(am.HasMusic("m"));
}

TEST_F(AudioManagerTest, ReleaseAllStopsAndRemovesEveryTrack) {
    const int before = CTrack::GetLiveCount();
    ASSERT_TRUE(am.LoadSound("s", kLevel, 1.0f));
    ASSERT_TRUE(am.LoadMusic("m", kLevel, 1.0f));
    int calls = 0;
    am.PlayMusic("m", false, [&] { ++calls; });
    am.PlaySound("s", true);
    EXPECT_EQ(CTrack::GetLiveCount(), before + 2);
    am.ReleaseAll();
    EXPECT_EQ(CTrack::GetLiveCount(), before);
    EXPECT_EQ(am.GetCurrentMusicName(), "");
    EXPECT_FALSE(am.HasSound("s"));
    // ReleaseAll also drops the pending end callback, so ten frames later it has not been called.
    for (int i = 0; i < 10; ++i) Frame(100);
    EXPECT_EQ(calls, 0);
}

TEST(AudioTrack, LengthIsZeroWithoutASampleRate) {
    platform::SetHeadless(true);
    audiere::AudioDevicePtr device(audiere::AdrOpenDevice());
    audiere::SampleSourcePtr source(audiere::AdrOpenSampleSource(kLevel.c_str()));
    audiere::OutputStreamPtr stream(audiere::AdrOpenSound(device.get(), source.get(), false));
    ASSERT_TRUE(stream);
    CMusicTrack broken("m", stream, nullptr, 0);
    // With a sample rate of 0, length and position come out as 0. With 22050 the 0.5 s file
    // reports its length correctly.
    EXPECT_EQ(broken.GetLength(), 0.0f);
    EXPECT_EQ(broken.GetPosition(), 0.0f);
    CMusicTrack good("m", stream, nullptr, 22050);
    EXPECT_FLOAT_EQ(good.GetLength(), 0.5f);
}

}  // namespace
