#include "Tessarin/Scene/MovieEntity.h"

#include "Tessarin/Audio/AudioManager.h"
#include "Tessarin/Core/Engine.h"
#include "Tessarin/Scene/EntityHandOver.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnSprite.h"
#include "platform/common/paths.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace EbrelFramework {

namespace {

const int kReadBlock = 4096;
// The largest coded frame side the engine makes textures for.
const unsigned kLargestPicture = 4096;

TARN_Impl* Tarn()
{
    CEngine* engine = CEngine::GetInstance();
    return engine ? engine->GetTarn() : nullptr;
}

AudioManager* Audio()
{
    CEngine* engine = CEngine::GetInstance();
    return engine ? engine->GetAudioManager() : nullptr;
}

// The next complete page of the sync state; bytes skipped to find one (a
// page that fails its checksum, or bytes that are no page) are passed over,
// and `skipped` says so.
bool PageOut(ogg_sync_state* sync, ogg_page* page, bool& skipped)
{
    for (;;) {
        const int result = ogg_sync_pageout(sync, page);
        if (result >= 0)
            return result == 1;
        skipped = true;
    }
}

}  // namespace

// ---------------------------------------------------------------- streams

SMovieStream::SMovieStream(int serialNumber) : serial(serialNumber)
{
    ogg_stream_init(&state, serialNumber);
    th_info_init(&info);
    th_comment_init(&comment);
}

SMovieStream::~SMovieStream()
{
    ogg_stream_clear(&state);
    if (setup)
        th_setup_free(setup);
    if (decoder)
        th_decode_free(decoder);
    th_comment_clear(&comment);
    th_info_clear(&info);
}

// ---------------------------------------------------------------- entity

CMovieEntity::CMovieEntity() : m_moviePlaying(false)
{
    std::memset(&m_sync, 0, sizeof(m_sync));
}

CMovieEntity::~CMovieEntity()
{
    StopMovie();
    Release();
}

void CMovieEntity::SetAlpha(bool on, unsigned char mode)
{
    m_key.alpha = on;
    m_key.mode = std::min<int>(mode, 2);
}

void CMovieEntity::SetAlphaSettings(unsigned char threshold, unsigned char offset, unsigned char limit)
{
    m_key.threshold = threshold;
    m_key.offset = offset;
    m_key.limit = limit;
}

void CMovieEntity::SetSoftSizeXY(int x, int y)
{
    m_key.softX = x;
    m_key.softY = y;
}

void CMovieEntity::SetUseSfxVolume(bool on)
{
    m_useSfxVolume = on;
    ApplyVolume();
}

void CMovieEntity::ApplyVolume()
{
    if (!m_sound)
        return;
    AudioManager* audio = Audio();
    if (!audio)
        return;
    m_sound->setVolume(m_useSfxVolume ? audio->GetSoundVolume() : audio->GetMusicVolume());
}

void CMovieEntity::Stop()
{
    CEntity::Stop();
    if (m_moviePlaying && m_sound)
        m_sound->stop();
}

void CMovieEntity::Go()
{
    CEntity::Go();
    if (m_moviePlaying && m_sound)
        m_sound->play();
}

bool CMovieEntity::OpenMovieFile()
{
    if (m_file.is_open())
        m_file.close();
    m_file.clear();
    // Only a file is opened: a named pipe or a device in the movie's place
    // would hold the open until something wrote into it.
    const std::string path = platform::ResolvePath(m_movieFile);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    m_file.open(path, std::ios::binary);
    if (!m_file.is_open())
        return false;
    m_file.seekg(0);
    m_file.clear();
    return true;
}

int CMovieEntity::PlayMovie(const std::string& movieFile, const std::string& soundFile)
{
    if (m_moviePlaying)
        return -1;
    // A movie that ended holding its resources goes first, as StopMovie
    // would take it.
    Release();

    m_movieFile = movieFile;
    m_damageReported = false;
    m_cutReported = false;
    if (!OpenMovieFile()) {
        GameLog::GetInstance()->Warning("Can't open movie file: " + GameLog::Escape(movieFile));
        return 0;
    }
    m_soundFile = soundFile;
    ogg_sync_init(&m_sync);
    m_syncReady = true;

    ReadHeaders();
    if (!ChooseVideoStream()) {
        Release();
        return 0;
    }
    if (!CreateFrameSprite()) {
        GameLog::GetInstance()->Warning("Can't create the frame texture of movie file: " + GameLog::Escape(movieFile));
        Release();
        return 0;
    }

    // The sound, when there is an audio device and the file opens; otherwise
    // the movie runs by the time that passes.
    AudioManager* audio = Audio();
    if (!soundFile.empty() && audio) {
        audiere::AudioDevicePtr probe(audiere::AdrOpenDevice(nullptr, nullptr));
        if (probe) {
            audiere::SampleSourcePtr source(audiere::AdrOpenSampleSource(soundFile.c_str()));
            if (source) {
                int channels = 0, rate = 0;
                audiere::SampleFormat format;
                source->getFormat(channels, rate, format);
                audiere::AudioDevicePtr device = audio->GetDevice();
                audiere::OutputStreamPtr sound;
                if (device && rate > 0)
                    sound = audiere::AdrOpenSound(device.get(), source.get(), false);
                if (sound) {
                    m_sound = sound;
                    m_sampleRate = rate;
                    m_sound->setRepeat(false);
                    m_sound->play();
                    ApplyVolume();
                }
            } else {
                // The movie still plays, clocked by the time that passes.
                GameLog::GetInstance()->Warning("Can't open the sound file " + GameLog::Escape(soundFile) +
                                                " of movie file " + GameLog::Escape(movieFile) +
                                                "; the movie plays without sound.");
            }
        }
    }

    m_moviePlaying = true;
    m_elapsed = 0.0;
    m_granule = -1;
    return 1;
}

bool CMovieEntity::ReadPage(ogg_page* page)
{
    bool skipped = false;
    bool found = false;
    if (!m_file.good()) {
        found = PageOut(&m_sync, page, skipped);
    } else {
        for (;;) {
            if (PageOut(&m_sync, page, skipped)) {
                found = true;
                break;
            }
            char* buffer = ogg_sync_buffer(&m_sync, kReadBlock);
            if (!buffer)
                break;
            m_file.read(buffer, kReadBlock);
            const std::streamsize read = m_file.gcount();
            ogg_sync_wrote(&m_sync, long(read));
            if (read <= 0) {
                found = PageOut(&m_sync, page, skipped);
                break;
            }
        }
    }
    // Damage in the headers leaves no video stream, which is said then.
    if (skipped && m_video)
        ReportFault("is damaged: some of its data cannot be read; it plays what it can.", m_damageReported);
    return found;
}

void CMovieEntity::ReportFault(const char* what, bool& reported)
{
    if (reported)
        return;
    reported = true;
    GameLog::GetInstance()->Warning("Movie file " + GameLog::Escape(m_movieFile) + " " + what);
}

void CMovieEntity::ReadHeaders()
{
    ogg_page page;
    while (ReadPage(&page)) {
        const int serial = ogg_page_serialno(&page);
        if (ogg_page_bos(&page) && !m_streams.count(serial))
            m_streams[serial].reset(new SMovieStream(serial));
        auto found = m_streams.find(serial);
        if (found == m_streams.end())
            continue;
        SMovieStream& stream = *found->second;
        ogg_stream_pagein(&stream.state, &page);
        if (ogg_page_eos(&page))
            stream.ended = true;

        ogg_packet packet;
        while (ogg_stream_packetpeek(&stream.state, &packet) == 1) {
            const int result = th_decode_headerin(&stream.info, &stream.comment, &stream.setup, &packet);
            if (result == TH_ENOTFORMAT || result > 0) {
                if (result > 0)
                    stream.kind = SMovieStream::Theora;
                ogg_stream_packetout(&stream.state, &packet);
                continue;
            }
            // The first picture (or a damaged header): it stays for the
            // first decode.
            return;
        }
    }
}

SMoviePicture CMovieEntity::PictureOf(const th_info& info)
{
    SMoviePicture picture;
    switch (info.pixel_fmt) {
    case TH_PF_420: picture.chromaShiftX = 1; picture.chromaShiftY = 1; break;
    case TH_PF_422: picture.chromaShiftX = 1; picture.chromaShiftY = 0; break;
    case TH_PF_444: picture.chromaShiftX = 0; picture.chromaShiftY = 0; break;
    default: return picture;
    }
    // The decoder checks that the picture lies inside the coded frame.
    picture.x = int(info.pic_x);
    picture.y = int(info.pic_y);
    picture.width = int(info.pic_width);
    picture.height = int(info.pic_height);
    return picture;
}

bool CMovieEntity::ChooseVideoStream()
{
    m_video = nullptr;
    for (auto& entry : m_streams) {
        SMovieStream& stream = *entry.second;
        stream.active = false;
        if (m_video || stream.kind != SMovieStream::Theora)
            continue;
        // A stream whose headers are incomplete or damaged, or whose picture
        // is empty, too large or in an unknown format, cannot be shown.
        const th_info& info = stream.info;
        const SMoviePicture picture = PictureOf(info);
        if (picture.width <= 0 || picture.height <= 0 || info.frame_width > kLargestPicture ||
            info.frame_height > kLargestPicture || info.fps_numerator == 0 || info.fps_denominator == 0 ||
            !stream.setup)
            continue;
        stream.decoder = th_decode_alloc(&stream.info, stream.setup);
        if (!stream.decoder)
            continue;
        int level = 0;
        th_decode_ctl(stream.decoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
        stream.active = true;
        m_video = &stream;
    }
    if (!m_video) {
        GameLog::GetInstance()->Warning("Can't find theora stream in file: " + GameLog::Escape(m_movieFile));
        return false;
    }
    return true;
}

bool CMovieEntity::ReadPacket(ogg_packet* packet)
{
    for (;;) {
        const int result = ogg_stream_packetout(&m_video->state, packet);
        if (result == 1)
            return true;
        if (result < 0) {
            // A gap in the data: the packets after it follow.
            ReportFault("is damaged: some of its data cannot be read; it plays what it can.", m_damageReported);
            continue;
        }
        ogg_page page;
        if (!ReadPage(&page))
            return false;
        auto found = m_streams.find(ogg_page_serialno(&page));
        if (found != m_streams.end() && found->second->active) {
            ogg_stream_pagein(&found->second->state, &page);
            if (ogg_page_eos(&page))
                found->second->ended = true;
        }
    }
}

double CMovieEntity::FrameEndTime(ogg_int64_t granule) const
{
    if (granule < 0 || !m_video)
        return -1.0;
    const ogg_int64_t frame = th_granule_frame(m_video->decoder, granule);
    return double(frame + 1) * double(m_video->info.fps_denominator) / double(m_video->info.fps_numerator);
}

void CMovieEntity::Update(float dt)
{
    if (!m_moviePlaying)
        return;
    m_elapsed += dt;
    double clock = m_elapsed;
    bool soundEnded = false;
    if (m_sound) {
        clock = double(m_sound->getPosition()) / m_sampleRate;
        if (!m_sound->isPlaying()) {
            clock = double(m_sound->getLength()) / m_sampleRate;
            soundEnded = true;
        }
        ApplyVolume();
    }

    double shownUntil = FrameEndTime(m_granule);
    if (shownUntil >= clock && !soundEnded)
        return;
    int result = -1;
    bool decoded = false;
    while (shownUntil < clock || soundEnded) {
        ogg_packet packet;
        if (!ReadPacket(&packet)) {
            // A file that ends before the last page of its movie, with no
            // damage seen that would have lost that page, was cut short.
            if (!m_video->ended && !m_damageReported)
                ReportFault("ends before its last picture: the file is cut short.", m_cutReported);
            EndOfMovie();
            return;
        }
        result = th_decode_packetin(m_video->decoder, &packet, &m_granule);
        if (result < 0)
            ReportFault("is damaged: some of its pictures cannot be decoded; it plays what it can.",
                        m_damageReported);
        decoded = true;
        shownUntil = FrameEndTime(m_granule);
    }
    // Only the newest picture of the catching up is shown.
    if (decoded && result == 0)
        UploadFrame();
}

void CMovieEntity::EndOfMovie()
{
    if (m_repeat) {
        Restart();
    } else if (m_destroyOnEnd) {
        StopMovie();
    } else {
        // The last picture stays on screen until StopMovie.
        m_moviePlaying = false;
        if (m_sound)
            m_sound->stop();
    }
}

void CMovieEntity::DeleteStreams()
{
    m_video = nullptr;
    m_streams.clear();
}

void CMovieEntity::Restart()
{
    DeleteStreams();
    if (m_sound) {
        m_sound->reset();
        m_sound->play();
    }
    m_elapsed = 0.0;
    m_granule = -1;
    if (!OpenMovieFile()) {
        GameLog::GetInstance()->Warning("Can't open movie file: " + GameLog::Escape(m_movieFile));
        Release();
        m_moviePlaying = false;
        return;
    }
    ogg_sync_reset(&m_sync);
    ReadHeaders();
    if (!ChooseVideoStream()) {
        Release();
        m_moviePlaying = false;
    }
}

void CMovieEntity::Release()
{
    DeleteStreams();
    if (m_sound) {
        m_sound->stop();
        m_sound = nullptr;
    }
    m_sampleRate = 0;
    delete m_sprite;
    m_sprite = nullptr;
    if (m_texture) {
        if (TARN_Impl* tarn = Tarn())
            tarn->Texture_Free(m_texture);
        m_texture = 0;
    }
    if (m_syncReady) {
        ogg_sync_clear(&m_sync);
        m_syncReady = false;
    }
    if (m_file.is_open())
        m_file.close();
    m_elapsed = 0.0;
    m_granule = -1;
}

void CMovieEntity::StopMovie()
{
    // A movie that ended with destroy on end off still holds its resources.
    if (m_moviePlaying || m_video || m_sound || m_sprite)
        Release();
    m_moviePlaying = false;
}

void CMovieEntity::Render()
{
    if (!m_sprite)
        return;
    const float opacity = std::min(1.0f, std::max(0.0f, GetScrOpacity()));
    m_sprite->SetColor((uint32_t(opacity * 255.0f) << 24) | 0x00FFFFFFu, -1);
    m_sprite->RenderEx(GetScrX(), GetScrY(), GetScrAngle(), GetScrScaleX(), GetScrScaleY());
}

// ---------------------------------------------------------------- the frame texture

bool CMovieEntity::CreateFrameSprite()
{
    TARN_Impl* tarn = Tarn();
    if (!tarn || !m_video)
        return false;
    // The sprite covers the coded frame measured from the picture's even
    // offsets (for a picture at (0, 0) the frame itself), so that a movie
    // stands where its author placed the picture in the frame. The picture
    // is written from the texture's corner; the texels beyond it stay
    // transparent.
    const th_info& info = m_video->info;
    const int w = int(((info.pic_x + info.frame_width + 1) & ~1u) - (info.pic_x & ~1u));
    const int h = int(((info.pic_y + info.frame_height + 1) & ~1u) - (info.pic_y & ~1u));
    if (m_texture)
        tarn->Texture_Free(m_texture);
    m_texture = tarn->Texture_Create(w, h);
    if (!m_texture)
        return false;
    // The surface is rounded up to powers of two: what lies beyond the
    // picture is cleared once, so filtering at the picture's edges never
    // reads old memory.
    if (uint32_t* texels = tarn->Texture_Lock(m_texture, false, 0, 0, 0, 0)) {
        const size_t count =
            size_t(tarn->Texture_GetWidth(m_texture, false)) * size_t(tarn->Texture_GetHeight(m_texture, false));
        std::fill(texels, texels + count, 0u);
        tarn->Texture_Unlock(m_texture);
    }
    delete m_sprite;
    m_sprite = new tarnSprite(m_texture, 0.0f, 0.0f, float(w), float(h));
    m_sprite->SetHotSpot(float(w / 2), float(h / 2));
    return true;
}

void CMovieEntity::UploadFrame()
{
    th_ycbcr_buffer frame;
    if (th_decode_ycbcr_out(m_video->decoder, frame) != 0)
        return;
    WriteFrameToTexture(frame);
}

void CMovieEntity::WriteFrameToTexture(const th_ycbcr_buffer frame)
{
    TARN_Impl* tarn = Tarn();
    if (!tarn || !m_texture)
        return;
    const int pitch = tarn->Texture_GetWidth(m_texture, false);
    uint32_t* texels = tarn->Texture_Lock(m_texture, false, 0, 0, 0, 0);
    if (!texels) {
        GameLog::GetInstance()->Warning("Theora: Can't lock texture");
        return;
    }
    WriteFrame(frame, PictureOf(m_video->info), m_key, texels, pitch);
    tarn->Texture_Unlock(m_texture);
}

CMovieEntity* CreateMovieEntity()
{
    return Tessarin::HandToEntityManager(new CMovieEntity());
}

}  // namespace EbrelFramework

namespace {

using EbrelFramework::CMovieEntity;

CMovieEntity* ScriptCreateMovieEntity()
{
    return Tessarin::HandToEntityManagerFromScript(new CMovieEntity());
}

// Ownership: "CreateMovieEntity" hands its entity to the entity manager at
// once and the script gets a borrowed value (Tessarin/Script/
// ScriptTracked.h) that reports a script error once the manager has deleted
// the entity; before start-up, with no entity manager, the script value owns
// it. No script constructor. Stop, Go and the other entity methods come from
// the script base "CEntity" and reach the virtual operations.
bool RegisterMovieEntityBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CMovieEntity, EbrelFramework::CEntity>("MovieEntity")
            .def("PlayMovie", &CMovieEntity::PlayMovie)
            .def("StopMovie", &CMovieEntity::StopMovie)
            .def("IsPlaying", &CMovieEntity::IsPlaying)
            .def("SetRepeat", &CMovieEntity::SetRepeat)
            .def("SetAlpha", &CMovieEntity::SetAlpha)
            .def("SetAlphaSettings", &CMovieEntity::SetAlphaSettings)
            .def("SetSoftEdges", &CMovieEntity::SetSoftEdges)
            .def("SetSoftSizeXY", &CMovieEntity::SetSoftSizeXY)
            .def("SetUseSfxVolume", &CMovieEntity::SetUseSfxVolume)
            .def("SetDestroyOnEnd", &CMovieEntity::SetDestroyOnEnd),
        luabind::def("CreateMovieEntity", &ScriptCreateMovieEntity)
    ];
    return true;
}

const bool s_movieEntityBindingsRegistered =
    RegisterBinding(BindingOrder::MovieEntity, &RegisterMovieEntityBindings);

}  // namespace
