#include "Tessarin/Scene/MovieEntity.h"

#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/tarnSprite.h"
#include "tests/Tessarin/Scene/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using EbrelFramework::CMovieEntity;

namespace {

// The fixtures (tools/movies/make_movies.cpp): "frames.ogv" is ten flat grey
// 16 x 16 frames at 10 fps, frame f of level 20 + 20 f, beside a Vorbis
// stream of a lower serial number; "frames_sound.ogg" is a 0.65 s sound at
// 22,050 Hz; "quadrants_*.ogv" hold a 24 x 16 picture at (4, 2) of its coded
// frame with key green, red, blue and light grey quadrants and magenta around
// it, in 4:2:0, 4:2:2 and 4:4:4.
std::string Movie(const char* name)
{
    return std::string(VEILMARK_FIXTURES) + "/Tessarin/Scene/" + name;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MovieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("veilmark_movie_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        oldLog = GameLog::GetInstance()->GetPath();
        GameLog::GetInstance()->SetPath((folder / "Log.html").string());
        movie.reset(new CMovieEntity());
    }
    void TearDown() override
    {
        movie.reset();
        GameLog::GetInstance()->SetPath(oldLog);
        std::filesystem::remove_all(folder);
    }

    // Moves the manual clock (and with it the mixer) and updates the movie
    // with that frame time.
    void Advance(uint32_t ms)
    {
        platform::AdvanceManualClock(ms);
        movie->Update(float(ms) / 1000.0f);
    }

    // The texel at a picture position, as the frame texture holds it.
    uint32_t Texel(int x, int y)
    {
        TARN_Impl* tarn = engine.GetTarn();
        const HTEXTURE texture = movie->GetFrameTexture();
        if (!texture)
            return 0xDEADBEEF;
        const int pitch = tarn->Texture_GetWidth(texture, false);
        const uint32_t* texels = tarn->Texture_Lock(texture, true, 0, 0, 0, 0);
        const uint32_t value = texels ? texels[y * pitch + x] : 0xDEADBEEF;
        tarn->Texture_Unlock(texture);
        return value;
    }

    // Which frame of "frames.ogv" the texture shows; -1 when none.
    int Shown()
    {
        const uint32_t texel = Texel(8, 8);
        if (texel >> 24 != 0xFF)
            return -1;
        return int(std::lround((int((texel >> 16) & 0xFF) - 20) / 20.0));
    }

    std::string LogText() { return ReadAll(GameLog::GetInstance()->GetPath()); }

    soundtest::AudioEngineOn<entitytest::StartedEngine> engine;
    std::filesystem::path folder;
    std::string oldLog;
    std::unique_ptr<CMovieEntity> movie;
};

int Channel(uint32_t texel, int shift)
{
    return int((texel >> shift) & 0xFF);
}

}  // namespace

TEST_F(MovieTest, WithoutSoundFramesFollowGameTimeAndTheEndReleasesThePicture)
{
    ASSERT_TRUE(engine.started);
    EXPECT_EQ(1, movie->PlayMovie(Movie("frames.ogv"), ""));
    // Playing from the start call, before any frame is decoded.
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_EQ(-1, movie->PlayMovie(Movie("frames.ogv"), ""));
    ASSERT_TRUE(movie->GetSprite());
    EXPECT_EQ(-1, Shown());
    EXPECT_EQ(16.0f, movie->GetSprite()->GetWidth());
    EXPECT_EQ(8.0f, movie->GetSprite()->hotX);

    struct Step {
        float dt;
        int frame;
    };
    // A frame shows once the clock has passed the end of the frame before
    // it; catching up several frames shows only the newest.
    const Step steps[] = {{0.0f, 0}, {0.05f, 0}, {0.1f, 1}, {0.2f, 3}, {0.6f, 9}};
    float clock = 0;
    for (const Step& s : steps) {
        clock += s.dt;
        SCOPED_TRACE("clock " + std::to_string(clock));
        movie->Update(s.dt);
        EXPECT_EQ(s.frame, Shown());
        EXPECT_TRUE(movie->IsPlaying());
    }
    // Past the last frame: destroy on end (the default) releases everything.
    movie->Update(0.1f);
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_EQ(nullptr, movie->GetSprite());
    EXPECT_EQ(0u, movie->GetFrameTexture());
    EXPECT_EQ(1, movie->PlayMovie(Movie("frames.ogv"), "")) << "an ended movie plays again";
}

TEST_F(MovieTest, WithSoundFramesFollowTheSoundPositionAndStopHaltsBoth)
{
    ASSERT_TRUE(engine.deviceOpen);
    engine.Audio().SetSoundVolume(0.5f);
    movie->SetDestroyOnEnd(false);
    ASSERT_EQ(1, movie->PlayMovie(Movie("frames.ogv"), Movie("frames_sound.ogg")));
    ASSERT_TRUE(movie->GetSound());
    EXPECT_TRUE(movie->GetSound()->isPlaying());

    Advance(0);
    EXPECT_EQ(0, Shown());
    EXPECT_FLOAT_EQ(0.5f, movie->GetSound()->getVolume());
    // Game time alone does not move the picture; the sound's position does.
    movie->Update(5.0f);
    EXPECT_EQ(0, Shown());
    Advance(250);
    EXPECT_EQ(2, Shown());

    movie->Stop();
    EXPECT_TRUE(movie->IsPaused());
    EXPECT_FALSE(movie->GetSound()->isPlaying());
    platform::AdvanceManualClock(300);
    movie->Go();
    Advance(0);
    EXPECT_EQ(2, Shown()) << "the halted sound did not move";
    Advance(100);
    EXPECT_EQ(3, Shown());

    // The global volumes reach the sound at the next update.
    engine.Audio().SetSoundVolume(0.25f);
    movie->Update(0);
    EXPECT_FLOAT_EQ(0.25f, movie->GetSound()->getVolume());
    movie->SetUseSfxVolume(false);
    EXPECT_FLOAT_EQ(engine.Audio().GetMusicVolume(), movie->GetSound()->getVolume());

    // The sound (0.65 s) ends before the video (1 s): the rest is decoded
    // unseen and the movie ends; with destroy on end off the last frame
    // written stays until StopMovie.
    Advance(200);
    EXPECT_EQ(5, Shown());
    Advance(300);
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_EQ(5, Shown());
    EXPECT_FALSE(movie->GetSound()->isPlaying());
    movie->StopMovie();
    EXPECT_EQ(nullptr, movie->GetSprite());
    EXPECT_FALSE(movie->GetSound());
}

TEST_F(MovieTest, RepeatRestartsFromTheFirstFrameAndRewindsTheSound)
{
    ASSERT_TRUE(engine.deviceOpen);
    movie->SetRepeat(true);
    ASSERT_EQ(1, movie->PlayMovie(Movie("frames.ogv"), Movie("frames_sound.ogg")));
    const HTEXTURE texture = movie->GetFrameTexture();
    Advance(600);
    EXPECT_EQ(5, Shown());
    Advance(100);  // the sound has ended
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_EQ(texture, movie->GetFrameTexture());
    EXPECT_TRUE(movie->GetSound()->isPlaying());
    EXPECT_EQ(0, movie->GetSound()->getPosition());
    Advance(0);
    EXPECT_EQ(0, Shown());
    Advance(150);
    EXPECT_EQ(1, Shown());
}

TEST_F(MovieTest, KeysAndSoftensThePictureRegionInEveryChromaFormat)
{
    for (const char* name : {"quadrants_420.ogv", "quadrants_422.ogv", "quadrants_444.ogv"}) {
        SCOPED_TRACE(name);
        movie.reset(new CMovieEntity());
        movie->SetAlpha(true, 1);
        movie->SetSoftEdges(true);
        movie->SetSoftSizeXY(4, 4);
        ASSERT_EQ(1, movie->PlayMovie(Movie(name), ""));
        // The sprite covers the coded frame from the picture's even offsets
        // (4, 2): ((4 + 32 + 1) & ~1) - 4 by ((2 + 32 + 1) & ~1) - 2.
        EXPECT_EQ(32.0f, movie->GetSprite()->GetWidth());
        EXPECT_EQ(32.0f, movie->GetSprite()->GetHeight());
        movie->Update(0);

        // Key green (40, 200, 40): partly transparent, green replaced by blue.
        uint32_t t = Texel(6, 5);
        EXPECT_NEAR(85, Channel(t, 24), 20);
        EXPECT_NEAR(40, Channel(t, 8), 12);
        // Red, blue and light grey stay opaque, right up to the quadrant
        // borders, where a picture read at the wrong place shows its
        // neighbour's colour (or the magenta around it).
        struct Probe {
            int x, y, r, g, b;
        };
        const Probe probes[] = {{18, 5, 200, 40, 40}, {13, 5, 200, 40, 40}, {6, 11, 40, 40, 200},
                                {6, 8, 40, 40, 200},  {18, 11, 200, 200, 200}, {13, 9, 200, 200, 200}};
        for (const Probe& p : probes) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            t = Texel(p.x, p.y);
            EXPECT_EQ(255, Channel(t, 24));
            EXPECT_NEAR(p.r, Channel(t, 16), 25);
            EXPECT_NEAR(p.g, Channel(t, 8), 25);
            EXPECT_NEAR(p.b, Channel(t, 0), 25);
        }
        // Soft edges: the borders fade to transparent.
        EXPECT_EQ(0, Channel(Texel(0, 8), 24));
        EXPECT_EQ(0, Channel(Texel(18, 0), 24));
        EXPECT_EQ(255 / 4, Channel(Texel(23, 8), 24));
        EXPECT_EQ(2 * 2 * 255 / 16, Channel(Texel(2, 2), 24));
        // Beyond the picture the power-of-two surface is transparent.
        EXPECT_EQ(0u, Texel(24, 3));
        EXPECT_EQ(0u, Texel(31, 15));
    }
}

TEST_F(MovieTest, DamagedFilesFailWithAWarningAndLeaveTheEntityStopped)
{
    const std::string frames = ReadAll(Movie("frames.ogv"));
    auto write = [&](const char* name, const std::string& bytes) {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    // One page per picture follows the header pages: cut off the last few,
    // or damage the pictures' bytes (their pages then fail their checksums).
    std::vector<size_t> pages;
    for (size_t at = frames.find("OggS"); at != std::string::npos; at = frames.find("OggS", at + 1))
        pages.push_back(at);
    ASSERT_GT(pages.size(), 10u);
    std::string flipped = frames;
    for (size_t i = pages[6] + 40; i < flipped.size(); i += 7)
        flipped[i] = char(flipped[i] ^ 0x5A);

    struct Case {
        const char* what;
        std::string path;
        int result;
        const char* warning;  // before the file's name
        const char* fault;    // for a movie that plays: after the file's name, null for none
    };
    const Case cases[] = {
        {"missing", (folder / "none.ogv").string(), 0, "Can't open movie file: ", nullptr},
        {"not Ogg", write("junk.ogv", std::string(5000, 'J')), 0, "Can't find theora stream in file: ", nullptr},
        {"sound only", std::string(VEILMARK_FIXTURES) + "/audio/tone.ogg", 0, "Can't find theora stream in file: ",
         nullptr},
        {"cut in the headers", write("headers.ogv", frames.substr(0, 1500)), 0,
         "Can't find theora stream in file: ", nullptr},
        {"whole", Movie("frames.ogv"), 1, nullptr, nullptr},
        {"cut in the pictures", write("short.ogv", frames.substr(0, pages[pages.size() - 3])), 1, nullptr,
         " ends before its last picture: the file is cut short."},
        {"damaged pictures", write("flipped.ogv", flipped), 1, nullptr,
         " is damaged: some of its data cannot be read; it plays what it can."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(GameLog::GetInstance()->GetPath());
        movie.reset(new CMovieEntity());
        EXPECT_EQ(c.result, movie->PlayMovie(c.path, ""));
        if (c.warning) {
            EXPECT_NE(std::string::npos, LogText().find(c.warning + c.path)) << LogText();
            EXPECT_FALSE(movie->IsPlaying());
            EXPECT_EQ(nullptr, movie->GetSprite());
            continue;
        }
        // Damage after the headers: the movie plays what it can and ends,
        // saying once what is wrong with the file, also when it repeats.
        movie->SetRepeat(true);
        for (int i = 0; i < 25; ++i)
            movie->Update(0.1f);
        movie->SetRepeat(false);
        for (int i = 0; i < 30 && movie->IsPlaying(); ++i)
            movie->Update(0.1f);
        EXPECT_FALSE(movie->IsPlaying());
        const std::string log = LogText();
        EXPECT_EQ(std::string::npos, log.find("Warning:", log.find("Warning:") + 1)) << log;
        if (c.fault) {
            EXPECT_NE(std::string::npos, log.find("Movie file " + c.path + c.fault)) << log;
        } else {
            EXPECT_EQ(std::string::npos, log.find("Warning:")) << log;
        }
    }

    // A sound file that cannot be opened: the movie plays without sound,
    // and says so.
    std::filesystem::remove(GameLog::GetInstance()->GetPath());
    movie.reset(new CMovieEntity());
    const std::string noise = write("noise.ogg", std::string(3000, '\x5A'));
    EXPECT_EQ(1, movie->PlayMovie(Movie("frames.ogv"), noise));
    EXPECT_FALSE(movie->GetSound());
    EXPECT_NE(std::string::npos, LogText().find("Can't open the sound file " + noise)) << LogText();

    // A named pipe in the movie's place is never opened (that would wait for
    // a writer): it is told as a file that cannot be opened, at once (an
    // alarm ends a start that waited).
    const std::string pipe = (folder / "pipe.ogv").string();
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    EXPECT_EXIT(
        {
            alarm(20);
            movie.reset(new CMovieEntity());
            const bool told = LogText().find("Can't open movie file: " + pipe) == std::string::npos &&
                              movie->PlayMovie(pipe, "") == 0 &&
                              LogText().find("Can't open movie file: " + pipe) != std::string::npos;
            std::exit(told ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MovieTest, DrawsCentredWithTheEntitysOpacityAndScriptsDriveIt)
{
    ASSERT_EQ(1, movie->PlayMovie(Movie("quadrants_444.ogv"), ""));
    movie->Update(0);
    movie->SetXY(32, 24);
    movie->SetOpacity(0.5f);
    TARN_Impl* tarn = engine.GetTarn();
    ASSERT_TRUE(tarn->Gfx_BeginScene());
    tarn->Gfx_Clear(0xFF000000);
    movie->Render();
    tarn->Gfx_EndScene();
    EXPECT_EQ(0x7Fu << 24 | 0xFFFFFF, movie->GetSprite()->GetColor(0));
    // The 32 x 32 sprite spans (16, 8) to (48, 40), the 24 x 16 picture in
    // its top left corner: red top right at half strength over black; the
    // rest of the sprite is transparent and the surround untouched.
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(D3D_OK, tarn->pD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const char*>(locked.pBits) + y * locked.Pitch)[x];
    };
    EXPECT_NEAR(100, Channel(pixel(34, 12), 16), 15);
    EXPECT_NEAR(20, Channel(pixel(34, 12), 8), 15);
    EXPECT_NEAR(100, Channel(pixel(38, 20), 8), 15) << "light grey bottom right";
    EXPECT_EQ(0u, pixel(44, 30) & 0xFFFFFF) << "the sprite beyond the picture";
    EXPECT_EQ(0u, pixel(14, 12) & 0xFFFFFF);
    EXPECT_EQ(0u, pixel(38, 41) & 0xFFFFFF);
    surface->UnlockRect();
    surface->Release();

    // The script class, on an entity the entity manager owns.
    ScriptHost::GetInstance()->RunString(
        "m = CreateMovieEntity()\n"
        "m:SetAlpha(true, 7)\n"
        "m:SetAlphaSettings(1, 2, 3)\n"
        "m:SetSoftEdges(true)\n"
        "m:SetSoftSizeXY(0, -1)\n"
        "m:SetRepeat(false)\n"
        "m:SetDestroyOnEnd(true)\n"
        "m:SetUseSfxVolume(false)\n"
        "script_missing = m:PlayMovie('" + (folder / "none.ogv").string() + "', '')\n"
        "script_result = m:PlayMovie('" + Movie("frames.ogv") + "', '')\n"
        "script_playing = m:IsPlaying()\n"
        "m:StopMovie()\n"
        "script_stopped = not m:IsPlaying()\n");
    luabind::object globals = luabind::globals(ScriptHost::GetInstance()->GetState());
    EXPECT_EQ(0, luabind::object_cast<int>(globals["script_missing"]));
    EXPECT_EQ(1, luabind::object_cast<int>(globals["script_result"]));
    EXPECT_TRUE(luabind::object_cast<bool>(globals["script_playing"]));
    EXPECT_TRUE(luabind::object_cast<bool>(globals["script_stopped"]));
    CMovieEntity* scripted = luabind::object_cast<CMovieEntity*>(globals["m"]);
    ASSERT_TRUE(scripted);
    EXPECT_EQ(2, scripted->GetKey().mode);
    EXPECT_EQ(3, scripted->GetKey().limit);
    EXPECT_EQ(-1, scripted->GetKey().softY);
    EXPECT_EQ(Tessarin::CScriptTracked::Ownership::Manager, scripted->GetOwnership());
}
