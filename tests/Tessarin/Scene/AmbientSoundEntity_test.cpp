/*
 * A program-loaded ambient track is driven through an entity: play, pause, fade, stop and destroy
 * are checked against the track's stream and the audio's current ambient name. The same calls are
 * then made from a script, and their results are read back from the script's globals.
 */
#include "Tessarin/Scene/AmbientSoundEntity.h"

#include "Tessarin/Script/ScriptHost.h"
#include "tests/Tessarin/Scene/SoundTestSupport.h"

#include <gtest/gtest.h>

using Tessarin::CAmbientSoundEntity;

// Scripts cannot load ambient tracks; program code can, and then the entity
// plays them as repeating music at the sound-effect volume.
TEST(AmbientSoundEntity, PlaysAProgramLoadedTrackRepeatingAndStopsWithItsEntity)
{
    soundtest::AudioEngine engine;
    ASSERT_TRUE(engine.deviceOpen);
    ASSERT_TRUE(engine.Audio().LoadAmbient("Wind", soundtest::AudioFixture("tone_22050_mono.ogg"), 1.0f));
    engine.Audio().SetSoundVolume(0.5f);
    engine.Audio().SetMusicVolume(1.0f);
    auto track = engine.Audio().FindAmbient("Wind");

    CAmbientSoundEntity* e = Tessarin::CreateAmbientSoundEntity("Wind");
    engine.Frame(0);
    // The entity stays out of the render list even after a frame.
    EXPECT_FALSE(e->IsInRenderList());
    e->PlayAmbientSound(false);
    engine.Frames(15, 100);
    EXPECT_TRUE(e->IsPlaying());
    // The stream follows the sound-effect volume of 0.5, not the music volume of 1.
    EXPECT_FLOAT_EQ(0.49f, track->GetStream()->getVolume());
    e->PauseAmbientSound();
    EXPECT_FALSE(e->IsPlaying());
    e->PlayAmbientSound(true);
    EXPECT_TRUE(e->IsFading());
    e->StopAmbientSound(true);
    EXPECT_TRUE(track->IsFadingOut());
    e->PlayAmbientSound(true);
    // It is destroyed while fading in; the next frame must stop the stream and clear the current
    // ambient.
    e->Destroy();
    engine.Frame(0);
    EXPECT_FALSE(track->GetStream()->isPlaying());
    EXPECT_FALSE(track->IsFading());
    EXPECT_EQ("", engine.Audio().GetCurrentAmbientName());

    ScriptHost::GetInstance()->RunString(R"(
        local a = CreateAmbientSoundEntity("Wind")
        a:PlayAmbientSound(false)
        a:SetVolume(0.25)
        a:SetFadingRate(2)
        script_playing = a:IsPlaying()
        script_rate = a:GetFadingRate()
        script_fading = a:IsFading()
        a:StopAmbientSound(false)
    )");
    luabind::object globals = luabind::globals(ScriptHost::GetInstance()->GetState());
    EXPECT_TRUE(luabind::object_cast<bool>(globals["script_playing"]));
    EXPECT_EQ(2.0f, luabind::object_cast<float>(globals["script_rate"]));
    // Playing with false starts no fade, so IsFading stays false even after a fading rate is set.
    EXPECT_FALSE(luabind::object_cast<bool>(globals["script_fading"]));
    EXPECT_FLOAT_EQ(0.25f, track->GetVolume());
}
