/*
 * Checks, frame by frame through the audio test engine, how sound entities drive the track of a
 * half-second sound that SetUp loads as "Click". Entities made for the same name share one track,
 * so a setting made through one is read back through another. Stop and Go suspend and resume
 * playback without counting as the script's own PauseSound or StopSound. A cyclic sound restarts
 * once its stream ends, volume and fade rate are clamped, and an unknown name gives a working but
 * silent entity. Timing checks read the stream position in samples, and scripts see a deleted
 * entity as an error.
 */
#include "Tessarin/Scene/SoundEntity.h"

#include "Tessarin/Script/ScriptHost.h"
#include "tests/Tessarin/Scene/SoundTestSupport.h"

#include <gtest/gtest.h>

using EbrelFramework::CSoundTrack;
using Tessarin::CSoundEntity;
using Tessarin::CreateSoundEntity;

namespace {

// At 22,050 samples a second, a 100 ms frame plays 2205 samples, and the whole sound (11,025
// samples) ends after 500 ms. The position checks below rely on these numbers.
const std::string kHalfSecond = soundtest::AudioFixture("level_22050_mono16.wav");  // 0.5 s, 22,050 Hz

class SoundEntityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.deviceOpen);
        ASSERT_TRUE(engine.Audio().LoadSound("Click", kHalfSecond, 1.0f));
        // A plain pointer into the track the audio engine keeps under "Click". It stays usable for
        // the whole test because the engine member lives as long as the fixture.
        track = engine.Audio().FindSound("Click").get();
    }
    // A sound entity admitted to the entity manager.
    CSoundEntity* Make(const std::string& name = "Click")
    {
        // A zero-length frame lets the manager take in the new entity without moving any stream
        // forward.
        CSoundEntity* e = CreateSoundEntity(name);
        engine.Frame(0);
        return e;
    }
    // The position is in samples, so 2205 means 100 ms of play.
    int Position() { return track->GetStream()->getPosition(); }

    soundtest::AudioEngine engine;
    CSoundTrack* track = nullptr;
};

}  // namespace

TEST_F(SoundEntityTest, IsAnInvisibleEntityOwnedByTheManagerSharingItsTrack)
{
    CSoundEntity* a = Make();
    CSoundEntity* b = Make();
    EXPECT_TRUE(engine.Manager().Owns(a));
    EXPECT_FALSE(a->IsInRenderList());
    EXPECT_EQ(track, a->GetTrack());
    EXPECT_EQ(track, b->GetTrack());
    a->SetFading(true);
    EXPECT_TRUE(b->IsFading());
    struct Case {
        float rate, stored;
    } cases[] = {{0.0f, 0.01f}, {0.5f, 0.5f}, {-3.0f, 0.01f}};
    for (const Case& c : cases) {
        a->SetFadingRate(c.rate);
        EXPECT_EQ(c.stored, b->GetFadingRate()) << c.rate;
    }
}

TEST_F(SoundEntityTest, StopHaltsAndGoResumesWhereItWas)
{
    CSoundEntity* e = Make();
    e->PlaySound(false);
    engine.Frame(100);
    EXPECT_TRUE(e->IsPlaying());
    e->Stop();
    EXPECT_TRUE(e->IsSuspended());
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_FALSE(e->IsPaused());  // the entity keeps updating
    const int halted = Position();
    // One 100 ms frame at 22,050 Hz is 2205 samples; the check allows 2 samples of slack.
    EXPECT_NEAR(2205, halted, 2);
    engine.Frames(3, 100);
    // Three more frames while suspended leave the position exactly where it halted.
    EXPECT_EQ(halted, Position());
    e->Go();
    EXPECT_FALSE(e->IsSuspended());
    EXPECT_TRUE(e->IsPlaying());
    engine.Frame(100);
    EXPECT_NEAR(halted + 2205, Position(), 2);
}

TEST_F(SoundEntityTest, GoDoesNothingAfterThePauseOrAnEndedSound)
{
    // Paused by the script: Go leaves it, PlaySound resumes where it was.
    CSoundEntity* paused = Make();
    paused->PlaySound(false);
    engine.Frame(100);
    paused->PauseSound();
    // After the script's PauseSound the entity reports stopped, and Go does not count as a resume.
    EXPECT_TRUE(paused->IsStopped());
    const int at = Position();
    paused->Go();
    EXPECT_FALSE(paused->IsPlaying());
    paused->PlaySound(false);
    EXPECT_TRUE(paused->IsPlaying());
    EXPECT_EQ(at, Position());
    paused->StopSound();

    // Ended by itself: Stop finds nothing playing, so suspended stays clear.
    CSoundEntity* ended = Make();
    ended->PlaySound(false);
    // Six 100 ms frames (600 ms) run past the 500 ms end, so the sound has ended by itself.
    engine.Frames(6, 100);
    ASSERT_FALSE(ended->IsPlaying());
    ended->Stop();
    EXPECT_FALSE(ended->IsSuspended());
    ended->Go();
    EXPECT_FALSE(ended->IsPlaying());

    // Suspended while the script stops it: Go keeps it suspended.
    CSoundEntity* both = Make();
    both->PlaySound(false);
    both->Stop();
    both->StopSound();
    both->Go();
    EXPECT_TRUE(both->IsSuspended());
    EXPECT_FALSE(both->IsPlaying());
}

TEST_F(SoundEntityTest, ACyclicSoundRestartsUnlessSuspendedOrStopped)
{
    struct Case {
        const char* what;
        bool cyclic, suspend, stop;
        bool playsAgain;
    } cases[] = {
        {"cyclic", true, false, false, true},
        {"not cyclic", false, false, false, false},
        {"cyclic, suspended", true, true, false, false},
        {"cyclic, stopped", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSoundEntity* e = Make();
        e->PlaySound(c.cyclic);
        // With 400 ms played and a 200 ms frame still to come, the stream reaches its end during
        // that frame.
        engine.Frame(400);
        if (c.suspend)
            e->Stop();
        if (c.stop)
            e->StopSound();
        engine.Frame(200);  // past the end: the stream stops at 0.5 s
        ASSERT_EQ(c.playsAgain, e->IsPlaying());
        if (c.playsAgain) {
            // Restarted from the beginning by the entity's update.
            EXPECT_LT(Position(), 100);
            engine.Frame(100);
            // After one more 100 ms frame the restarted stream is at about 2205 samples.
            EXPECT_NEAR(2205, Position(), 2);
        }
        // The entity is left non-cyclic and stopped before it is destroyed, so the next case
        // starts with an idle shared track.
        e->SetCyclic(false);
        e->StopSound();
        e->Destroy();
        engine.Frame(0);
    }
}

TEST_F(SoundEntityTest, SetVolumeStoresTheClampedValueAndHandsItTimesTheSoundVolume)
{
    // The track gets the entity's volume times this 0.5. For example, 2.0 is clamped to 0.999 and
    // the track gets 0.4995.
    engine.Audio().SetSoundVolume(0.5f);
    CSoundEntity* e = Make();
    track->SetVolume(0.25f);
    e->SetVolume(1.0f);  // the stored value: nothing happens
    EXPECT_EQ(0.25f, track->GetVolume());
    struct Case {
        float volume, stored;
    } cases[] = {{0.5f, 0.5f}, {1.0f, 0.999f}, {0.0f, 0.001f}, {2.0f, 0.999f}, {-1.0f, 0.001f}};
    for (const Case& c : cases) {
        e->SetVolume(c.volume);
        EXPECT_FLOAT_EQ(c.stored, e->GetVolume()) << c.volume;
        EXPECT_FLOAT_EQ(c.stored * 0.5f, track->GetVolume()) << c.volume;
    }
}

TEST_F(SoundEntityTest, WithoutATrackNothingSoundsButTheEntityWorks)
{
    // Both an empty name and an unknown name leave the entity without a track.
    for (const char* name : {"", "NoSuchSound"}) {
        SCOPED_TRACE(name);
        CSoundEntity* e = Make(name);
        EXPECT_EQ(nullptr, e->GetTrack());
        e->PlaySound(true);
        EXPECT_TRUE(e->IsStopped());
        EXPECT_FALSE(e->IsCyclic());
        e->SetCyclic(true);
        EXPECT_TRUE(e->IsCyclic());
        e->SetVolume(2.0f);
        EXPECT_FLOAT_EQ(0.999f, e->GetVolume());
        e->SetFading(true);
        e->SetFadingRate(5.0f);
        EXPECT_FALSE(e->IsFading());
        // Without a track, the fade rate reads back 1.0, not the 5 that was set.
        EXPECT_EQ(1.0f, e->GetFadingRate());
        e->Stop();
        e->Go();
        engine.Frame(10);
        EXPECT_FALSE(e->IsPlaying());
        EXPECT_FALSE(e->IsSuspended());
    }
    // The loaded "Click" track was never started by any of these trackless entities.
    EXPECT_FALSE(track->GetStream()->isPlaying());
}

TEST_F(SoundEntityTest, FadingPlayAndStopAndTheDestroyedEntitySilencesItsTrack)
{
    // Fades at 0.2 a second × a rate of 5: one level a second.
    CSoundEntity* e = Make();
    e->SetFading(true);
    e->SetFadingRate(5.0f);
    e->PlaySound(true);
    // Fading in starts at 0.001.
    EXPECT_FLOAT_EQ(0.001f, track->GetFadeLevel());
    engine.Frames(4, 100);
    // Four 100 ms frames at one level a second add 0.4, which gives 0.401.
    EXPECT_NEAR(0.401f, track->GetFadeLevel(), 1e-4f);
    e->StopSound();
    EXPECT_TRUE(e->IsPlaying());  // fading out
    // Fading out from 0.401 takes 0.4 s, so six frames are enough for the level to return to 0.001
    // and the sound to end.
    engine.Frames(6, 100);
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_FLOAT_EQ(0.001f, track->GetFadeLevel());

    // Destroyed while playing: with fading on, its track fades out.
    e->PlaySound(false);
    // Three frames fade the level up to 0.301. The fade-out after destruction therefore needs 0.3
    // s, and the next four frames cover it.
    engine.Frames(3, 100);
    e->Destroy();
    engine.Frame(0);
    EXPECT_TRUE(track->IsFadingOut());
    engine.Frames(4, 100);
    EXPECT_FALSE(track->GetStream()->isPlaying());
    // Once silenced, the stream is also rewound to position 0.
    EXPECT_EQ(0, Position());

    // Without fading, at once.
    track->SetFading(false);
    CSoundEntity* plain = Make();
    plain->PlaySound(false);
    engine.Frame(100);
    plain->Destroy();
    engine.Frame(0);
    EXPECT_FALSE(track->GetStream()->isPlaying());
    EXPECT_EQ(0, Position());
}

TEST_F(SoundEntityTest, ScriptsCreateAndDriveIt)
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    ScriptHost::GetInstance()->RunString(R"(
        local s = CreateSoundEntity("Click")
        sound_entity = s
        s:SetFading(false)
        s:SetVolume(0.5)
        s:PlaySound(true)
        playing = s:IsPlaying()
        s:Stop()
        suspended_playing = s:IsPlaying()
        s:Go()
        s:SetCyclic(false)
        s:SetFadingRate(2)
        rate = s:GetFadingRate()
        fading = s:IsFading()
        nothing = CreateSoundEntity("Nope")
        nothing_playing = nothing:IsPlaying()
        nothing:PauseSound()
        nothing:StopSound()
    )");
    luabind::object globals = luabind::globals(L);
    EXPECT_TRUE(luabind::object_cast<bool>(globals["playing"]));
    EXPECT_FALSE(luabind::object_cast<bool>(globals["suspended_playing"]));
    EXPECT_EQ(2.0f, luabind::object_cast<float>(globals["rate"]));
    EXPECT_FALSE(luabind::object_cast<bool>(globals["fading"]));
    EXPECT_FALSE(luabind::object_cast<bool>(globals["nothing_playing"]));
    CSoundEntity* e = luabind::object_cast<CSoundEntity*>(globals["sound_entity"]);
    ASSERT_NE(nullptr, e);
    EXPECT_TRUE(engine.Manager().Owns(e));
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_FLOAT_EQ(0.5f, track->GetVolume());

    // The entity is the manager's: once deleted, the script's value reports it.
    engine.Frame(0);  // admitted
    e->Destroy();
    engine.Frame(0);
    ScriptHost::GetInstance()->RunString("ok = pcall(function() return sound_entity:IsPlaying() end)");
    EXPECT_FALSE(luabind::object_cast<bool>(globals["ok"]));
    // The script's values are dropped so that collection finds nothing still pointing at deleted
    // entities.
    ScriptHost::GetInstance()->RunString("sound_entity = nil nothing = nil collectgarbage()");
}
