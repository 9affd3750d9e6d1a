/*
 * Tests the music entity, a scene object that plays a named track from the audio manager. Each
 * test loads two one-second tracks, makes entities on one of them, steps the engine in timed
 * frames, then checks stream position, fading and whether a Lua end function ran. The script
 * counter ended, bumped by MusicEnded, records end calls. Entities made for the same name share
 * one track, so play, pause, fade and stop on one show on the other. Scripts reach the same entity
 * through CreateMusicEntity and its methods.
 */
#include "Tessarin/Scene/MusicEntity.h"

#include "Tessarin/Script/ScriptHost.h"
#include "tests/Tessarin/Scene/SoundTestSupport.h"

#include <gtest/gtest.h>

using EbrelFramework::CMusicTrack;
using Tessarin::CMusicEntity;
using Tessarin::CreateMusicEntity;

namespace {

const std::string kOneSecond = soundtest::AudioFixture("tone_22050_mono.ogg");  // 1.0 s, 22,050 Hz

class MusicEntityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.deviceOpen);
        ASSERT_TRUE(engine.Audio().LoadMusic("Theme", kOneSecond, 1.0f));
        ASSERT_TRUE(engine.Audio().LoadMusic("Other", kOneSecond, 1.0f));
        track = engine.Audio().FindMusic("Theme").get();
        // The Lua global ended restarts at 0 for each test and MusicEnded adds one per call, so
        // Ended() reads how many times the end function ran.
        ScriptHost::GetInstance()->RunString("ended = 0 function MusicEnded() ended = ended + 1 end");
    }
    CMusicEntity* Make(const std::string& name = "Theme")
    {
        CMusicEntity* e = CreateMusicEntity(name);
        // A zero-length frame lets the new entity go through one engine update before the test
        // drives it.
        engine.Frame(0);
        return e;
    }
    int Ended()
    {
        return luabind::object_cast<int>(luabind::globals(ScriptHost::GetInstance()->GetState())["ended"]);
    }
    // Reads the shared track's stream directly, so it reflects play or stop from any entity on
    // Theme.
    bool Playing() { return track->GetStream()->isPlaying(); }

    soundtest::AudioEngine engine;
    CMusicTrack* track = nullptr;
};

}  // namespace

TEST_F(MusicEntityTest, WithoutAnEndFunctionItRepeatsAndWithOneItPlaysOnceAndCallsIt)
{
    CMusicEntity* e = Make();
    EXPECT_FALSE(e->IsInRenderList());
    e->PlayMusic(false);
    // Fifteen 100 ms frames are 1.5 s on a 1 s track. With no end function it loops, so the stream
    // sits at 0.5 s, which is 0.5 × 22,050 = 11,025 samples, give or take 4.
    engine.Frames(15, 100);
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_NEAR(11025, track->GetStream()->getPosition(), 4);

    e->StopMusic(false);
    e->PlayMusic(false, "MusicEnded");
    // At 0.9 s the single play has not finished. Three more frames reach 1.2 s, past the end, so
    // the function runs once and playback stops. Twelve further frames show it does not repeat.
    engine.Frames(9, 100);
    EXPECT_EQ(0, Ended());
    engine.Frames(3, 100);
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_EQ(1, Ended());
    engine.Frames(12, 100);
    EXPECT_EQ(1, Ended());
}

TEST_F(MusicEntityTest, NeitherStopNorDestructionCallsTheEndFunction)
{
    CMusicEntity* e = Make();
    e->PlayMusic(false, "MusicEnded");
    // Stopping part way, after 300 ms, must not count as reaching the end.
    engine.Frame(300);
    e->StopMusic(false);
    EXPECT_FALSE(Playing());
    engine.Frames(12, 100);
    EXPECT_EQ(0, Ended());

    // Destroyed with fading on: stopped and rewound at once, the fading flag
    // left off, the end function dropped.
    e->PlayMusic(true, "MusicEnded");
    EXPECT_TRUE(e->IsFading());
    engine.Frame(300);
    e->Destroy();
    engine.Frame(0);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(0, track->GetStream()->getPosition());
    EXPECT_FALSE(track->IsFading());
    EXPECT_FALSE(track->HasEndCallback());
    engine.Frames(12, 100);
    EXPECT_EQ(0, Ended());
}

TEST_F(MusicEntityTest, TheFadeArgumentStaysInTheSharedTrack)
{
    CMusicEntity* a = Make();
    CMusicEntity* b = Make();
    a->PlayMusic(true);
    EXPECT_TRUE(b->IsFading());
    // A faded start begins at a fade level of 0.001 on the shared track, and b reports the fade
    // that a started.
    EXPECT_FLOAT_EQ(0.001f, track->GetFadeLevel());
    engine.Frames(2, 100);
    // b stops with a's fade: a fade-out, not a cut.
    b->PauseMusic();
    EXPECT_FALSE(Playing());
    b->PlayMusic(true);  // resumes the paused stream without a new fade-in
    EXPECT_TRUE(Playing());
    EXPECT_GT(track->GetFadeLevel(), 0.01f);
    b->StopMusic(true);
    EXPECT_TRUE(track->IsFadingOut());
    EXPECT_TRUE(a->IsPlaying());
    // A volume of 3 leaves the track at 1.0, and a fading rate of 0 set through a leaves the rate
    // b reads at 0.01.
    a->SetVolume(3.0f);
    EXPECT_EQ(1.0f, track->GetVolume());
    a->SetFadingRate(0.0f);
    EXPECT_EQ(0.01f, b->GetFadingRate());
}

TEST_F(MusicEntityTest, LeavesTheAudioManagersCurrentMusicAlone)
{
    engine.Audio().PlayMusic("Other", false);
    CMusicEntity* e = Make();
    e->PlayMusic(false);
    engine.Frame(100);
    e->StopMusic(false);
    // The entity's own play and stop leave the manager's current track, Other, still named and
    // playing.
    EXPECT_EQ("Other", engine.Audio().GetCurrentMusicName());
    EXPECT_TRUE(engine.Audio().FindMusic("Other")->GetStream()->isPlaying());

    // A name with no loaded track gives an entity whose calls change nothing: it stays not playing
    // and not fading, with rate 1.0.
    CMusicEntity* none = Make("Missing");
    none->PlayMusic(true, "MusicEnded");
    none->StopMusic(true);
    EXPECT_FALSE(none->IsPlaying());
    EXPECT_FALSE(none->IsFading());
    EXPECT_EQ(1.0f, none->GetFadingRate());
}

TEST_F(MusicEntityTest, ScriptsCreateAndDriveIt)
{
    ScriptHost::GetInstance()->RunString(R"(
        m = CreateMusicEntity("Theme")
        m:PlayMusic(false, "MusicEnded")
        playing = m:IsPlaying()
        m:SetFadingRate(3)
        m:SetVolume(0.5)
        rate = m:GetFadingRate()
        m:PauseMusic()
        m:PlayMusic(false)
        fading = m:IsFading()
    )");
    luabind::object globals = luabind::globals(ScriptHost::GetInstance()->GetState());
    EXPECT_TRUE(luabind::object_cast<bool>(globals["playing"]));
    EXPECT_EQ(3.0f, luabind::object_cast<float>(globals["rate"]));
    EXPECT_FALSE(luabind::object_cast<bool>(globals["fading"]));
    EXPECT_FLOAT_EQ(0.5f, track->GetVolume());
    // The second play had no end function: the music repeats.
    engine.Frames(15, 100);
    EXPECT_TRUE(Playing());
    EXPECT_EQ(0, Ended());
    // Stops the stream and drops the script's reference so nothing keeps playing into the next
    // test.
    ScriptHost::GetInstance()->RunString("m:StopMusic(false) m = nil");
}

// The third form: the music plays once, then the method of that name is
// called on the script object, with the object itself.
TEST_F(MusicEntityTest, AScriptObjectHearsTheEndThroughItsMethod)
{
    ScriptHost::GetInstance()->RunString(R"(
        listener = { heard = 0 }
        function listener:OnMusicEnd() self.heard = self.heard + 1 end
        m = CreateMusicEntity("Theme")
        m:PlayMusic(false, "OnMusicEnd", listener)
    )");
    engine.Frames(12, 100);
    ScriptHost::GetInstance()->RunString("heard = listener.heard");
    luabind::object globals = luabind::globals(ScriptHost::GetInstance()->GetState());
    EXPECT_EQ(1, luabind::object_cast<int>(globals["heard"]));
    EXPECT_FALSE(Playing()) << "once, without repeating";
    // The listener's method ran instead of the global MusicEnded, so the counter stays at 0.
    EXPECT_EQ(0, Ended());
    ScriptHost::GetInstance()->RunString("m = nil listener = nil");
}
