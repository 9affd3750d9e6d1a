// The engine's own sound operations over the run-time loaded sound library
// ("bass.dll", our libbass.so in the program folder). The library is loaded
// while TARN_USESOUND is on; the game switches that state off, so there every
// operation answers with its "no sound" value.
#include "engine2d/TARN_Impl.h"
#include "platform/soundlib/soundlib.h"

namespace {

// The library's entry points, looked up by name when it loads and kept for
// the process.
struct SoundLibrary {
    SoundLib_GetVersion GetVersion;
    SoundLib_GetDeviceDescription GetDeviceDescription;
    SoundLib_Init Init;
    SoundLib_Free Free;
    SoundLib_Start Start;
    SoundLib_Pause Pause;
    SoundLib_Stop Stop;
    SoundLib_SetConfig SetConfig;
    SoundLib_SampleLoad SampleLoad;
    SoundLib_SampleCreate SampleCreate;
    SoundLib_SampleCreateDone SampleCreateDone;
    SoundLib_SampleGetInfo SampleGetInfo;
    SoundLib_SampleGetChannel SampleGetChannel;
    SoundLib_SampleFree SampleFree;
    SoundLib_MusicLoad MusicLoad;
    SoundLib_MusicFree MusicFree;
    SoundLib_MusicGetOrders MusicGetOrders;
    SoundLib_MusicGetOrderPosition MusicGetOrderPosition;
    SoundLib_MusicSetAttribute MusicSetAttribute;
    SoundLib_MusicGetAttribute MusicGetAttribute;
    SoundLib_StreamCreateFile StreamCreateFile;
    SoundLib_StreamFree StreamFree;
    SoundLib_ChannelGetInfo ChannelGetInfo;
    SoundLib_ChannelGetAttributes ChannelGetAttributes;
    SoundLib_ChannelSetAttributes ChannelSetAttributes;
    SoundLib_ChannelSlideAttributes ChannelSlideAttributes;
    SoundLib_ChannelIsSliding ChannelIsSliding;
    SoundLib_ChannelSetFlags ChannelSetFlags;
    SoundLib_ChannelGetData ChannelGetData;
    SoundLib_ChannelPlay ChannelPlay;
    SoundLib_ChannelPause ChannelPause;
    SoundLib_ChannelStop ChannelStop;
    SoundLib_ChannelIsActive ChannelIsActive;
    SoundLib_ChannelGetLength ChannelGetLength;
    SoundLib_ChannelGetPosition ChannelGetPosition;
    SoundLib_ChannelSetPosition ChannelSetPosition;
    SoundLib_ChannelSeconds2Bytes ChannelSeconds2Bytes;
    SoundLib_ChannelBytes2Seconds ChannelBytes2Seconds;
};
// The one table of entry points for the whole process, filled by Find and FindAll. Its pointers
// stay set after the library is unloaded, so each method below checks snd.hBass before calling
// through it.
SoundLibrary bass;

// GetProcAddress gives null for a name the module does not export. The cast through void* turns
// its generic function pointer into the typed pointer F. The result says whether the name was
// found.
template <typename F>
bool Find(HMODULE module, const char* name, F* entry) {
    *entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return *entry != nullptr;
}

// Every entry point or none: a library missing one is not the library asked for.
bool FindAll(HMODULE m) {
    // The && chain stops at the first missing name: the entries found before it stay filled and
    // the rest stay as they were. On false the caller unloads the library, and snd.hBass then
    // gates every later call.
    return Find(m, "BASS_GetVersion", &bass.GetVersion) &&
           Find(m, "BASS_GetDeviceDescription", &bass.GetDeviceDescription) && Find(m, "BASS_Init", &bass.Init) &&
           Find(m, "BASS_Free", &bass.Free) && Find(m, "BASS_Start", &bass.Start) &&
           Find(m, "BASS_Pause", &bass.Pause) && Find(m, "BASS_Stop", &bass.Stop) &&
           Find(m, "BASS_SetConfig", &bass.SetConfig) && Find(m, "BASS_SampleLoad", &bass.SampleLoad) &&
           Find(m, "BASS_SampleCreate", &bass.SampleCreate) &&
           Find(m, "BASS_SampleCreateDone", &bass.SampleCreateDone) &&
           Find(m, "BASS_SampleGetInfo", &bass.SampleGetInfo) &&
           Find(m, "BASS_SampleGetChannel", &bass.SampleGetChannel) &&
           Find(m, "BASS_SampleFree", &bass.SampleFree) && Find(m, "BASS_MusicLoad", &bass.MusicLoad) &&
           Find(m, "BASS_MusicFree", &bass.MusicFree) && Find(m, "BASS_MusicGetOrders", &bass.MusicGetOrders) &&
           Find(m, "BASS_MusicGetOrderPosition", &bass.MusicGetOrderPosition) &&
           Find(m, "BASS_MusicSetAttribute", &bass.MusicSetAttribute) &&
           Find(m, "BASS_MusicGetAttribute", &bass.MusicGetAttribute) &&
           Find(m, "BASS_StreamCreateFile", &bass.StreamCreateFile) &&
           Find(m, "BASS_StreamFree", &bass.StreamFree) && Find(m, "BASS_ChannelGetInfo", &bass.ChannelGetInfo) &&
           Find(m, "BASS_ChannelGetAttributes", &bass.ChannelGetAttributes) &&
           Find(m, "BASS_ChannelSetAttributes", &bass.ChannelSetAttributes) &&
           Find(m, "BASS_ChannelSlideAttributes", &bass.ChannelSlideAttributes) &&
           Find(m, "BASS_ChannelIsSliding", &bass.ChannelIsSliding) &&
           Find(m, "BASS_ChannelSetFlags", &bass.ChannelSetFlags) &&
           Find(m, "BASS_ChannelGetData", &bass.ChannelGetData) &&
           Find(m, "BASS_ChannelPlay", &bass.ChannelPlay) && Find(m, "BASS_ChannelPause", &bass.ChannelPause) &&
           Find(m, "BASS_ChannelStop", &bass.ChannelStop) &&
           Find(m, "BASS_ChannelIsActive", &bass.ChannelIsActive) &&
           Find(m, "BASS_ChannelGetLength", &bass.ChannelGetLength) &&
           Find(m, "BASS_ChannelGetPosition", &bass.ChannelGetPosition) &&
           Find(m, "BASS_ChannelSetPosition", &bass.ChannelSetPosition) &&
           Find(m, "BASS_ChannelSeconds2Bytes", &bass.ChannelSeconds2Bytes) &&
           Find(m, "BASS_ChannelBytes2Seconds", &bass.ChannelBytes2Seconds);
}

// A music position: order in the low word, row in the high word.
SLQWORD MusicPosition(int order, int row) { return 0x80000000u | (DWORD(row) << 16) | WORD(order); }

// The channel's flags with the loop flag set or cleared.
SLDWORD LoopFlags(HCHANNEL chn, bool loop) {
    // Zeroed so that a failed query leaves the flags at 0; then only the loop bit, or nothing,
    // comes back.
    SoundLibChannelInfo info = {};
    bass.ChannelGetInfo(chn, &info);
    // Every other flag is kept, and clearing before or-ing means two calls with the same loop
    // value give the same flags.
    return (info.flags & ~SOUNDLIB_SAMPLE_LOOP) | (loop ? SOUNDLIB_SAMPLE_LOOP : 0u);
}

// pitch × a frequency, truncated, kept within what an int holds (NaN gives 0).
int ScaledFrequency(float pitch, SLDWORD freq) {
    // Worked in double so a large pitch times a large frequency neither wraps nor loses the clamp;
    // e.g. pitch 1.5 and freq 44100 give 66150.0, returned as 66150.
    const double f = double(pitch) * double(freq);
    // The negated test catches zero, negative and NaN alike, since every comparison with NaN is
    // false.
    if (!(f > 0)) return 0;
    return f >= 2147483647.0 ? 2147483647 : int(f);
}

// pitch × the channel's own frequency.
int Frequency(HCHANNEL chn, float pitch) {
    // A failed query leaves freq at 0, and ScaledFrequency then returns 0.
    SoundLibChannelInfo info = {};
    bass.ChannelGetInfo(chn, &info);
    return ScaledFrequency(pitch, info.freq);
}

// Seconds to whole milliseconds; negative or NaN give 0.
DWORD Milliseconds(float seconds) {
    // e.g. 0.25 seconds gives 250.0 and returns 250; 1.0009 seconds truncates to 1000.
    const double ms = double(seconds) * 1000.0;
    if (!(ms > 0)) return 0;
    // From about 4294967.3 seconds up the result clamps to the largest DWORD instead of wrapping.
    return ms >= 4294967295.0 ? 0xFFFFFFFFu : DWORD(ms);
}

}  // namespace

bool TARN_Impl::_SoundInit() {
    // Returns true with nothing loaded while sound is switched off, and true again when the
    // library is already loaded, so a repeated call does nothing.
    if (!bUseSound || snd.hBass) return true;

    snd.hBass = LoadLibraryA("bass.dll");
    if (!snd.hBass) {
        _PostError("Can't load BASS.DLL");
        return false;
    }

    // The version entry is looked up and checked before the rest, so a library whose version high
    // word differs is refused without looking up the full set.
    if (!Find(snd.hBass, "BASS_GetVersion", &bass.GetVersion) || HIWORD(bass.GetVersion()) != 0x0203 ||
        !FindAll(snd.hBass)) {
        _PostError("Incorrect BASS.DLL version");
        // Unloading and clearing hBass leaves every sound method answering with its no-sound
        // value.
        FreeLibrary(snd.hBass);
        snd.hBass = nullptr;
        return false;
    }
    snd.bSilent = false;

    // If the default device cannot start, the library is started on its no-sound device and
    // bSilent is set. After that, Effect_Load and Stream_Load return 1 without reading any data.
    if (!bass.Init(SOUNDLIB_DEVICE_DEFAULT, DWORD(nSampleRate), 0, hwnd, nullptr)) {
        System_Log("BASS Init failed, using no sound");
        bass.Init(SOUNDLIB_DEVICE_NOSOUND, DWORD(nSampleRate), 0, hwnd, nullptr);
        snd.bSilent = true;
    } else {
        const char* description = bass.GetDeviceDescription(1);
        System_Log("Sound Device: %s", description ? description : "");
        System_Log("Sample rate: %ld\n", long(nSampleRate));
    }

    // Run only after hBass is set, because each setter does nothing while it is null; this pushes
    // the volumes kept on the engine into the library.
    _SetFXVolume(nFXVolume);
    _SetMusVolume(nMusVolume);
    _SetStreamVolume(nStreamVolume);
    return true;
}

void TARN_Impl::_SoundDone() {
    // The library is stopped and freed before the stream records are released: it reads each
    // recorded stream's data while the stream lives, so that memory goes only once the library is
    // gone.
    if (snd.hBass) {
        bass.Stop();
        bass.Free();
        FreeLibrary(snd.hBass);
        snd.hBass = nullptr;
    }
    // Runs even with no library loaded; each record owns a buffer from Resource_Load, released
    // through Resource_Free.
    while (snd.streams) {
        tarnStreamRecord* next = snd.streams->next;
        Resource_Free(snd.streams->data);
        delete snd.streams;
        snd.streams = next;
    }
    snd.bSilent = false;
}

void TARN_Impl::_SetMusVolume(int vol) {
    // The value goes to the library as a config setting without translation. With no library
    // loaded the call is dropped.
    if (snd.hBass) bass.SetConfig(SOUNDLIB_CONFIG_MUSIC_VOLUME, DWORD(vol));
}

void TARN_Impl::_SetStreamVolume(int vol) {
    if (snd.hBass) bass.SetConfig(SOUNDLIB_CONFIG_STREAM_VOLUME, DWORD(vol));
}

void TARN_Impl::_SetFXVolume(int vol) {
    if (snd.hBass) bass.SetConfig(SOUNDLIB_CONFIG_SAMPLE_VOLUME, DWORD(vol));
}

// ---------------------------------------------------------------- effects

HEFFECT TARN_Impl::Effect_Load(const char* filename, uint32_t size) {
    // Without a library, 0 means failure; in silent mode 1 comes back with no sample made and no
    // data read.
    if (!snd.hBass) return 0;
    if (snd.bSilent) return 1;

    const void* data;
    uint32_t length = size;
    // A nonzero size means filename points at that many bytes of sound data in memory, owned by
    // the caller. Zero means it names a resource, which is loaded here and freed at the end.
    if (size) {
        data = filename;
    } else {
        data = Resource_Load(filename, &length);
        if (!data) return 0;
    }

    HEFFECT hs = bass.SampleLoad(TRUE, data, 0, length, 4, SOUNDLIB_SAMPLE_OVERVOL);
    if (!hs) {
        // Not a sample the library loads directly: decode it as a stream and
        // copy the decoded data into a new sample.
        HSTREAM hstrm = bass.StreamCreateFile(TRUE, data, 0, length, SOUNDLIB_STREAM_DECODE);
        if (hstrm) {
            SoundLibChannelInfo info = {};
            bass.ChannelGetInfo(hstrm, &info);
            // The decoded length in bytes; it sizes the new sample and the copy into it.
            const SLQWORD bytes = bass.ChannelGetLength(hstrm);
            // The sample holds all the decoded bytes, which are copied into it
            // whole; it plays once unless a playback asks to loop.
            void* buffer = bytes < 0xFFFFFFFFu
                               ? bass.SampleCreate(SLDWORD(bytes), info.freq, 2, info.flags | SOUNDLIB_SAMPLE_OVERVOL)
                               : nullptr;
            // A length of 0xFFFFFFFF or more cannot be passed as a 32-bit size, so no sample is
            // made and this path reports not enough memory.
            if (!buffer) {
                bass.StreamFree(hstrm);
                _PostError("Can't create sound effect: Not enough memory");
            } else {
                // Fills the sample's buffer with all the decoded bytes. SampleCreateDone then
                // yields the sample handle, and the decoding stream is freed on both outcomes.
                bass.ChannelGetData(hstrm, buffer, SLDWORD(bytes));
                hs = bass.SampleCreateDone();
                bass.StreamFree(hstrm);
                if (!hs) _PostError("Can't create sound effect");
            }
        } else {
            _PostError("Can't create sound effect");
        }
    }

    // Freed on every path, success or failure, but only when this function loaded it.
    if (!size) Resource_Free(const_cast<void*>(data));
    return hs;
}

void TARN_Impl::Effect_Free(HEFFECT eff) {
    if (snd.hBass) bass.SampleFree(eff);
}

HCHANNEL TARN_Impl::Effect_Play(HEFFECT eff) {
    if (!snd.hBass) return 0;
    // The channel plays with the sample's own attributes; Effect_PlayEx is the variant that sets
    // them.
    HCHANNEL chn = bass.SampleGetChannel(eff, FALSE);
    bass.ChannelPlay(chn, TRUE);
    return chn;
}

HCHANNEL TARN_Impl::Effect_PlayEx(HEFFECT eff, int volume, int pan, float pitch, bool loop) {
    if (!snd.hBass) return 0;
    SoundLibSampleInfo info = {};
    bass.SampleGetInfo(eff, &info);
    HCHANNEL chn = bass.SampleGetChannel(eff, FALSE);
    // The sample's default frequency scaled by pitch: 1.0 plays at the stored rate and 2.0 at
    // twice it, while a pitch of 0 or less gives 0.
    bass.ChannelSetAttributes(chn, ScaledFrequency(pitch, info.freq), volume, pan);
    bass.ChannelSetFlags(chn, LoopFlags(chn, loop));
    bass.ChannelPlay(chn, TRUE);
    return chn;
}

// ---------------------------------------------------------------- music modules

HMUSIC TARN_Impl::Music_Load(const char* filename, uint32_t size) {
    if (!snd.hBass) return 0;
    const void* data;
    uint32_t length = size;
    if (size) {
        data = filename;
    } else {
        data = Resource_Load(filename, &length);
        if (!data) return 0;
    }
    // Pre-scan for the length, reset positions on position changes, ramping.
    HMUSIC hm = bass.MusicLoad(TRUE, data, 0, length, 0x420200u, 0);
    // The error is posted, yet the resource buffer is still freed below and 0 is returned.
    if (!hm) _PostError("Can't load music");
    if (!size) Resource_Free(const_cast<void*>(data));
    return hm;
}

void TARN_Impl::Music_Free(HMUSIC mus) {
    if (snd.hBass) bass.MusicFree(mus);
}

HCHANNEL TARN_Impl::Music_Play(HMUSIC mus, bool loop, int volume, int order, int row) {
    if (!snd.hBass) return 0;
    const DWORD pos = bass.MusicGetOrderPosition(mus);
    // An order or row of -1 keeps that part of the current position. E.g. order -1 and row 0, with
    // the module at order 4 row 12, start order 4 again from row 0.
    if (order == -1) order = LOWORD(pos);
    if (row == -1) row = HIWORD(pos);
    // The module handle itself serves as the channel for every call here and is what the method
    // returns.
    bass.ChannelSetPosition(mus, MusicPosition(order, row));
    bass.ChannelSetAttributes(mus, SOUNDLIB_KEEP_FREQ, volume, 0);
    bass.ChannelSetFlags(mus, LoopFlags(mus, loop));
    // Passed FALSE where effects and streams pass TRUE.
    bass.ChannelPlay(mus, FALSE);
    return mus;
}

void TARN_Impl::Music_SetAmplification(HMUSIC music, int ampl) {
    // Attribute 0 is the one both this setter and Music_GetAmplification use.
    if (snd.hBass) bass.MusicSetAttribute(music, 0, DWORD(ampl));
}

int TARN_Impl::Music_GetAmplification(HMUSIC music) {
    return snd.hBass ? int(bass.MusicGetAttribute(music, 0)) : 0;
}

int TARN_Impl::Music_GetLength(HMUSIC music) { return snd.hBass ? int(bass.MusicGetOrders(music)) : 0; }

void TARN_Impl::Music_SetPos(HMUSIC music, int order, int row) {
    // E.g. order 3 and row 5 encode as 0x80050003; the order is cut to its low 16 bits.
    if (snd.hBass) bass.ChannelSetPosition(music, MusicPosition(order, row));
}

bool TARN_Impl::Music_GetPos(HMUSIC music, int* order, int* row) {
    if (!snd.hBass) return false;
    const DWORD pos = bass.MusicGetOrderPosition(music);
    // All ones is taken as failure. Otherwise the low word is the order and the high word the row,
    // and a null out-pointer is skipped.
    if (pos == 0xFFFFFFFFu) return false;
    if (order) *order = LOWORD(pos);
    if (row) *row = HIWORD(pos);
    return true;
}

void TARN_Impl::Music_SetInstrVolume(HMUSIC music, int instr, int volume) {
    // The attribute id is 0x200 plus the instrument index, matching the getter below; the channel
    // pair further down uses 0x100 plus the channel index.
    if (snd.hBass) bass.MusicSetAttribute(music, 0x200u + DWORD(instr), DWORD(volume));
}

int TARN_Impl::Music_GetInstrVolume(HMUSIC music, int instr) {
    return snd.hBass ? int(bass.MusicGetAttribute(music, 0x200u + DWORD(instr))) : 0;
}

void TARN_Impl::Music_SetChannelVolume(HMUSIC music, int channel, int volume) {
    if (snd.hBass) bass.MusicSetAttribute(music, 0x100u + DWORD(channel), DWORD(volume));
}

int TARN_Impl::Music_GetChannelVolume(HMUSIC music, int channel) {
    return snd.hBass ? int(bass.MusicGetAttribute(music, 0x100u + DWORD(channel))) : 0;
}

// ---------------------------------------------------------------- streams

HSTREAM TARN_Impl::Stream_Load(const char* filename, uint32_t size) {
    if (!snd.hBass) return 0;
    // Silent mode returns 1 without reading data, as Effect_Load does.
    if (snd.bSilent) return 1;

    void* data;
    uint32_t length = size;
    if (size) {
        data = const_cast<char*>(filename);
    } else {
        data = Resource_Load(filename, &length);
        if (!data) return 0;
    }
    HSTREAM hs = bass.StreamCreateFile(TRUE, data, 0, length, 0);
    // On failure a buffer loaded here is freed and 0 is returned; caller memory is not touched.
    if (!hs) {
        _PostError("Can't load stream");
        if (!size) Resource_Free(data);
        return 0;
    }
    // Only buffers loaded here are recorded. A stream made from caller memory has no record, so
    // that memory stays the caller's to keep alive.
    if (!size) {
        // The library reads the file data while the stream lives.
        tarnStreamRecord* record = new tarnStreamRecord;
        record->hstream = hs;
        record->data = data;
        record->next = snd.streams;
        snd.streams = record;
    }
    return hs;
}

void TARN_Impl::Stream_Free(HSTREAM stream) {
    if (!snd.hBass) return;
    // Walking by link pointer unlinks a record without special-casing the list head, and at most
    // one record is removed. A stream with no record still reaches StreamFree.
    for (tarnStreamRecord** link = &snd.streams; *link; link = &(*link)->next) {
        if ((*link)->hstream != stream) continue;
        tarnStreamRecord* record = *link;
        *link = record->next;
        Resource_Free(record->data);
        delete record;
        break;
    }
    bass.StreamFree(stream);
}

HCHANNEL TARN_Impl::Stream_Play(HSTREAM stream, bool loop, int volume) {
    if (!snd.hBass) return 0;
    SoundLibChannelInfo info = {};
    bass.ChannelGetInfo(stream, &info);
    // Sets the frequency to the one ChannelGetInfo reports and the pan to 0 before playing.
    bass.ChannelSetAttributes(stream, int(info.freq), volume, 0);
    bass.ChannelSetFlags(stream, LoopFlags(stream, loop));
    bass.ChannelPlay(stream, TRUE);
    return stream;
}

// ---------------------------------------------------------------- channels

void TARN_Impl::Channel_SetPanning(HCHANNEL chn, int pan) {
    // The KEEP constants leave the other two attributes as they are; the two setters below follow
    // the same pattern.
    if (snd.hBass) bass.ChannelSetAttributes(chn, SOUNDLIB_KEEP_FREQ, SOUNDLIB_KEEP_VOLUME, pan);
}

void TARN_Impl::Channel_SetVolume(HCHANNEL chn, int volume) {
    if (snd.hBass) bass.ChannelSetAttributes(chn, SOUNDLIB_KEEP_FREQ, volume, SOUNDLIB_KEEP_PAN);
}

void TARN_Impl::Channel_SetPitch(HCHANNEL chn, float pitch) {
    // Frequency scales whatever frequency ChannelGetInfo reports for the channel at this moment.
    if (snd.hBass) bass.ChannelSetAttributes(chn, Frequency(chn, pitch), SOUNDLIB_KEEP_VOLUME, SOUNDLIB_KEEP_PAN);
}

void TARN_Impl::Channel_Pause(HCHANNEL chn) {
    if (snd.hBass) bass.ChannelPause(chn);
}

void TARN_Impl::Channel_Resume(HCHANNEL chn) {
    if (snd.hBass) bass.ChannelPlay(chn, FALSE);
}

void TARN_Impl::Channel_Stop(HCHANNEL chn) {
    if (snd.hBass) bass.ChannelStop(chn);
}

void TARN_Impl::Channel_PauseAll() {
    if (snd.hBass) bass.Pause();
}

void TARN_Impl::Channel_ResumeAll() {
    if (snd.hBass) bass.Start();
}

void TARN_Impl::Channel_StopAll() {
    if (snd.hBass) {
        // Start follows Stop so output runs again for later plays; Channel_PauseAll and
        // Channel_ResumeAll use the same Pause and Start pair.
        bass.Stop();
        bass.Start();
    }
}

bool TARN_Impl::Channel_IsPlaying(HCHANNEL chn) {
    // Only the playing state counts: paused, stalled or stopped channels give false, as does
    // having no library.
    return snd.hBass && bass.ChannelIsActive(chn) == SOUNDLIB_ACTIVE_PLAYING;
}

float TARN_Impl::Channel_GetLength(HCHANNEL chn) {
    // -1 without a library; otherwise the length in bytes is turned into seconds by the library
    // for that channel.
    if (!snd.hBass) return -1.0f;
    return bass.ChannelBytes2Seconds(chn, bass.ChannelGetLength(chn));
}

float TARN_Impl::Channel_GetPos(HCHANNEL chn) {
    if (!snd.hBass) return -1.0f;
    return bass.ChannelBytes2Seconds(chn, bass.ChannelGetPosition(chn));
}

void TARN_Impl::Channel_SetPos(HCHANNEL chn, float seconds) {
    if (snd.hBass) bass.ChannelSetPosition(chn, bass.ChannelSeconds2Bytes(chn, seconds));
}

void TARN_Impl::Channel_SlideTo(HCHANNEL channel, float time, int volume, int pan, float pitch) {
    if (!snd.hBass) return;
    // Only an exact -1 keeps the frequency; any other pitch, 0 included, scales the channel's
    // current frequency. The slide time goes in as milliseconds, e.g. 0.5 seconds becomes 500.
    const int freq = pitch == -1 ? SOUNDLIB_KEEP_FREQ : Frequency(channel, pitch);
    bass.ChannelSlideAttributes(channel, freq, volume, pan, Milliseconds(time));
}

bool TARN_Impl::Channel_IsSliding(HCHANNEL channel) {
    // Any nonzero answer counts as sliding; without a library the result is false.
    return snd.hBass && bass.ChannelIsSliding(channel) != 0;
}
