// The engine's own sound operations over the run-time loaded sound library.
// The game switches TARN_USESOUND off, so the library is normally never loaded
// and every operation answers with its "no sound" value.
//
// Loading checks for the library and its version. The playback glue is not in
// place yet: a library that loads runs in silent mode (loaded, no output).
#include "engine2d/TARN_Impl.h"

namespace {
typedef DWORD(WINAPI* GetVersionFunc)();
}

bool TARN_Impl::_SoundInit() {
    if (!bUseSound || snd.hBass) return true;

    snd.hBass = LoadLibraryA("bass.dll");
    if (!snd.hBass) {
        _PostError("Can't load BASS.DLL");
        return false;
    }

    GetVersionFunc getVersion = (GetVersionFunc)(void*)GetProcAddress(snd.hBass, "BASS_GetVersion");
    if (!getVersion || HIWORD(getVersion()) != 0x0203) {
        _PostError("Incorrect BASS.DLL version");
        FreeLibrary(snd.hBass);
        snd.hBass = nullptr;
        return false;
    }

    System_Log("BASS Init failed, using no sound");
    snd.bSilent = true;
    return true;
}

void TARN_Impl::_SoundDone() {
    if (snd.hBass) {
        FreeLibrary(snd.hBass);
        snd.hBass = nullptr;
    }
    while (snd.streams) {
        tarnStreamRecord* next = snd.streams->next;
        Resource_Free(snd.streams->data);
        delete snd.streams;
        snd.streams = next;
    }
    snd.bSilent = false;
}

// The volumes reach the library only while it is loaded with an output device.
void TARN_Impl::_SetMusVolume(int) {}
void TARN_Impl::_SetStreamVolume(int) {}
void TARN_Impl::_SetFXVolume(int) {}

HEFFECT TARN_Impl::Effect_Load(const char*, uint32_t) { return (snd.hBass && snd.bSilent) ? 1 : 0; }
void TARN_Impl::Effect_Free(HEFFECT) {}
HCHANNEL TARN_Impl::Effect_Play(HEFFECT) { return 0; }
HCHANNEL TARN_Impl::Effect_PlayEx(HEFFECT, int, int, float, bool) { return 0; }

HMUSIC TARN_Impl::Music_Load(const char*, uint32_t) { return 0; }
void TARN_Impl::Music_Free(HMUSIC) {}
HCHANNEL TARN_Impl::Music_Play(HMUSIC, bool, int, int, int) { return 0; }
void TARN_Impl::Music_SetAmplification(HMUSIC, int) {}
int TARN_Impl::Music_GetAmplification(HMUSIC) { return 0; }
int TARN_Impl::Music_GetLength(HMUSIC) { return 0; }
void TARN_Impl::Music_SetPos(HMUSIC, int, int) {}
bool TARN_Impl::Music_GetPos(HMUSIC, int*, int*) { return false; }
void TARN_Impl::Music_SetInstrVolume(HMUSIC, int, int) {}
int TARN_Impl::Music_GetInstrVolume(HMUSIC, int) { return 0; }
void TARN_Impl::Music_SetChannelVolume(HMUSIC, int, int) {}
int TARN_Impl::Music_GetChannelVolume(HMUSIC, int) { return 0; }

HSTREAM TARN_Impl::Stream_Load(const char*, uint32_t) { return (snd.hBass && snd.bSilent) ? 1 : 0; }
void TARN_Impl::Stream_Free(HSTREAM) {}
HCHANNEL TARN_Impl::Stream_Play(HSTREAM, bool, int) { return 0; }

void TARN_Impl::Channel_SetPanning(HCHANNEL, int) {}
void TARN_Impl::Channel_SetVolume(HCHANNEL, int) {}
void TARN_Impl::Channel_SetPitch(HCHANNEL, float) {}
void TARN_Impl::Channel_Pause(HCHANNEL) {}
void TARN_Impl::Channel_Resume(HCHANNEL) {}
void TARN_Impl::Channel_Stop(HCHANNEL) {}
void TARN_Impl::Channel_PauseAll() {}
void TARN_Impl::Channel_ResumeAll() {}
void TARN_Impl::Channel_StopAll() {}
bool TARN_Impl::Channel_IsPlaying(HCHANNEL) { return false; }
float TARN_Impl::Channel_GetLength(HCHANNEL) { return -1.0f; }
float TARN_Impl::Channel_GetPos(HCHANNEL) { return -1.0f; }
void TARN_Impl::Channel_SetPos(HCHANNEL, float) {}
void TARN_Impl::Channel_SlideTo(HCHANNEL, float, int, int, float) {}
bool TARN_Impl::Channel_IsSliding(HCHANNEL) { return false; }
