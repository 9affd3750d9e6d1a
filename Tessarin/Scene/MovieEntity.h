// The Ogg/Theora movie entity: decodes a movie frame by frame into a texture
// drawn as a sprite centred on the entity, with an optional separate sound
// file. With a sound the picture follows the sound's position, otherwise the
// time that has passed. Each frame can have one dominant colour keyed out and
// its borders faded to transparent. Handed to the entity manager like any
// entity; screens and the application stop and resume it with Stop and Go.
#pragma once

#include "Tessarin/Entities/Entity.h"
#include "engine2d/TARN.h"

#include <audiere.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>

class tarnSprite;

namespace EbrelFramework {

// One logical stream of the movie file.
struct SMovieStream {
    enum Kind { Theora = 1, Unknown = 2 };

    explicit SMovieStream(int serial);
    ~SMovieStream();
    SMovieStream(const SMovieStream&) = delete;
    SMovieStream& operator=(const SMovieStream&) = delete;

    int serial;
    ogg_stream_state state;
    int kind = Unknown;
    bool active = true;           // only the video stream stays active
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    bool ended = false;           // its last page (end of stream) was read
};

// How decoded pictures become texels: the chroma key and the soft edges.
struct SMovieKey {
    bool alpha = false;           // key out the dominant colour
    int mode = 1;                 // the key channel: 0 red, 1 green, 2 blue
    int threshold = 50;           // dominance up to which a pixel stays opaque
    int offset = 10;              // added to the dominance to make the transparency
    int limit = 200;              // dominance above which a pixel is transparent
    bool softEdges = false;       // fade the picture towards its borders
    int softX = 20, softY = 20;   // widths of the fading strips; 0 or less: none
};

// The part of a decoded frame that is the picture, and how its chroma planes
// are subsampled (1: half resolution in that direction).
struct SMoviePicture {
    int x = 0, y = 0, width = 0, height = 0;
    int chromaShiftX = 1, chromaShiftY = 1;
};

class CMovieEntity : public CEntity {
public:
    CMovieEntity();
    ~CMovieEntity() override;

    void Update(float dt) override;
    void Render() override;
    // Pauses the entity and, while a movie plays with a sound, halts the
    // sound where it is.
    void Stop() override;
    // Resumes the entity and, while a movie plays with a sound, the sound.
    void Go() override;
    // Gives the sound the global sound-effect or music volume.
    virtual void ApplyVolume();

    // Script methods. PlayMovie: 1 started, 0 it cannot be (a warning is
    // logged and the entity stays stopped), -1 a movie already plays.
    int PlayMovie(const std::string& movieFile, const std::string& soundFile);
    void StopMovie();
    bool IsPlaying() const { return m_moviePlaying; }
    bool IsMoviePlaying() const { return m_moviePlaying; }
    void SetRepeat(bool repeat) { m_repeat = repeat; }
    // Modes above 2 key blue.
    void SetAlpha(bool on, unsigned char mode);
    void SetAlphaSettings(unsigned char threshold, unsigned char offset, unsigned char limit);
    void SetSoftEdges(bool on) { m_key.softEdges = on; }
    void SetSoftSizeXY(int x, int y);
    void SetUseSfxVolume(bool on);
    void SetDestroyOnEnd(bool on) { m_destroyOnEnd = on; }

    const SMovieKey& GetKey() const { return m_key; }
    tarnSprite* GetSprite() const { return m_sprite; }
    HTEXTURE GetFrameTexture() const { return m_texture; }
    const audiere::OutputStreamPtr& GetSound() const { return m_sound; }

    // One packed source word (Y' << 16 | Cb << 8 | Cr) to an ARGB texel,
    // with the chroma key.
    static uint32_t ConvertPixel(uint32_t word, const SMovieKey& key);
    // Converts the picture of a decoded frame into texels, rows `pitch`
    // texels apart.
    static void WriteFrame(const th_ycbcr_buffer frame, const SMoviePicture& picture, const SMovieKey& key,
                           uint32_t* texels, int pitch);
    // The picture region of a stream's frames; none (width 0) for a pixel
    // format the player does not know.
    static SMoviePicture PictureOf(const th_info& info);

protected:
    bool m_moviePlaying;
    audiere::OutputStreamPtr m_sound;  // the movie's sound, none without one

private:
    bool OpenMovieFile();
    bool ReadPage(ogg_page* page);
    void ReadHeaders();
    // Chooses the first Theora stream whose decoder can be made; false, with
    // the warning, when there is none.
    bool ChooseVideoStream();
    bool ReadPacket(ogg_packet* packet);
    bool CreateFrameSprite();
    void UploadFrame();
    void WriteFrameToTexture(const th_ycbcr_buffer frame);
    void EndOfMovie();
    void Restart();
    void Release();
    void DeleteStreams();
    double FrameEndTime(ogg_int64_t granule) const;
    // A warning row "Movie file <file> <what>", written at most once per
    // PlayMovie for each kind of fault (the flag), so a damaged movie that
    // repeats says it once.
    void ReportFault(const char* what, bool& reported);

    std::map<int, std::unique_ptr<SMovieStream>> m_streams;
    SMovieStream* m_video = nullptr;
    int m_sampleRate = 0;
    std::string m_movieFile;
    std::string m_soundFile;
    tarnSprite* m_sprite = nullptr;
    HTEXTURE m_texture = 0;
    std::ifstream m_file;
    bool m_repeat = false;
    bool m_destroyOnEnd = true;
    SMovieKey m_key;
    ogg_sync_state m_sync;
    bool m_syncReady = false;
    double m_elapsed = 0.0;
    ogg_int64_t m_granule = -1;   // of the last decoded video packet; -1 before the first
    bool m_useSfxVolume = true;
    bool m_damageReported = false;    // pages or pictures that cannot be read
    bool m_cutReported = false;       // the file ends before the movie does
};

// Script function "CreateMovieEntity": a new movie entity handed to the
// entity manager.
CMovieEntity* CreateMovieEntity();

}  // namespace EbrelFramework
