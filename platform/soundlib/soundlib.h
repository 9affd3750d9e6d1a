/* Our own small sound library, built as libbass.so in the program folder and
 * loaded at run time by the engine layer ("bass.dll" through LoadLibraryA).
 * This header gives its entry points (looked up by name with GetProcAddress),
 * their function types, and the values they take. All of it plays through
 * the process's one mixer.
 *
 * Handles are 32-bit: samples, channels (a playback of a sample), streams
 * (which are channels too) and musics; 0 is none. Volumes are 0..100, pans
 * -100..100, frequencies in frames per second, lengths and positions in bytes
 * of 16-bit samples (frames × channels × 2).
 *
 * Tracker music modules are not decoded: loading one fails.
 */
#ifndef VEILMARK_SOUNDLIB_H
#define VEILMARK_SOUNDLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t SLDWORD;
typedef uint64_t SLQWORD;
typedef int SLBOOL;
typedef uint32_t SLHANDLE;

/* The version: its high word is 0x0203. */
#define SOUNDLIB_VERSION 0x02030000u

/* Devices for BASS_Init: -1 the default output (device 1), 0 no sound. */
#define SOUNDLIB_DEVICE_DEFAULT (-1)
#define SOUNDLIB_DEVICE_NOSOUND 0

/* Sample and stream flags. */
#define SOUNDLIB_SAMPLE_8BITS 0x1u      /* 8-bit unsigned data (SampleCreate) */
#define SOUNDLIB_SAMPLE_MONO 0x2u       /* one channel */
#define SOUNDLIB_SAMPLE_LOOP 0x4u       /* playback loops */
#define SOUNDLIB_SAMPLE_OVERVOL 0x10000u /* a full sample replaces its quietest playback */
#define SOUNDLIB_STREAM_DECODE 0x200000u /* decode only, read with ChannelGetData */

/* Configuration options: global volumes (0..100) of samples, streams, musics. */
#define SOUNDLIB_CONFIG_SAMPLE_VOLUME 4u
#define SOUNDLIB_CONFIG_STREAM_VOLUME 5u
#define SOUNDLIB_CONFIG_MUSIC_VOLUME 6u

/* BASS_ChannelIsActive. */
#define SOUNDLIB_ACTIVE_STOPPED 0u
#define SOUNDLIB_ACTIVE_PLAYING 1u
#define SOUNDLIB_ACTIVE_PAUSED 3u

/* BASS_ChannelSetAttributes and BASS_ChannelSlideAttributes: leave unchanged. */
#define SOUNDLIB_KEEP_FREQ (-1)
#define SOUNDLIB_KEEP_VOLUME (-1)
#define SOUNDLIB_KEEP_PAN (-101)

typedef struct SoundLibSampleInfo {
    SLDWORD freq;   /* default playback frequency */
    SLDWORD volume; /* default volume 0..100 */
    int32_t pan;    /* default pan -100..100 */
    SLDWORD flags;
    SLDWORD length; /* bytes */
    SLDWORD max;    /* simultaneous playbacks */
} SoundLibSampleInfo;

typedef struct SoundLibChannelInfo {
    SLDWORD freq;  /* the data's own frequency */
    SLDWORD chans;
    SLDWORD flags;
} SoundLibChannelInfo;

/* Entry point types, named after the entry points. */
typedef SLDWORD (*SoundLib_GetVersion)(void);
typedef const char* (*SoundLib_GetDeviceDescription)(SLDWORD device);
typedef SLBOOL (*SoundLib_Init)(int device, SLDWORD freq, SLDWORD flags, void* window, const void* reserved);
typedef SLBOOL (*SoundLib_Free)(void);
typedef SLBOOL (*SoundLib_Start)(void);
typedef SLBOOL (*SoundLib_Pause)(void);
typedef SLBOOL (*SoundLib_Stop)(void);
typedef SLDWORD (*SoundLib_SetConfig)(SLDWORD option, SLDWORD value);
typedef SLHANDLE (*SoundLib_SampleLoad)(SLBOOL mem, const void* file, SLQWORD offset, SLDWORD length,
                                        SLDWORD max, SLDWORD flags);
typedef void* (*SoundLib_SampleCreate)(SLDWORD length, SLDWORD freq, SLDWORD max, SLDWORD flags);
typedef SLHANDLE (*SoundLib_SampleCreateDone)(void);
typedef SLBOOL (*SoundLib_SampleGetInfo)(SLHANDLE sample, SoundLibSampleInfo* info);
typedef SLHANDLE (*SoundLib_SampleGetChannel)(SLHANDLE sample, SLBOOL onlyNew);
typedef SLBOOL (*SoundLib_SampleFree)(SLHANDLE sample);
typedef SLHANDLE (*SoundLib_MusicLoad)(SLBOOL mem, const void* file, SLQWORD offset, SLDWORD length,
                                       SLDWORD flags, SLDWORD freq);
typedef SLBOOL (*SoundLib_MusicFree)(SLHANDLE music);
typedef SLDWORD (*SoundLib_MusicGetOrders)(SLHANDLE music);
typedef SLDWORD (*SoundLib_MusicGetOrderPosition)(SLHANDLE music);
typedef SLDWORD (*SoundLib_MusicSetAttribute)(SLHANDLE music, SLDWORD attribute, SLDWORD value);
typedef SLDWORD (*SoundLib_MusicGetAttribute)(SLHANDLE music, SLDWORD attribute);
typedef SLHANDLE (*SoundLib_StreamCreateFile)(SLBOOL mem, const void* file, SLQWORD offset, SLQWORD length,
                                              SLDWORD flags);
typedef SLBOOL (*SoundLib_StreamFree)(SLHANDLE stream);
typedef SLBOOL (*SoundLib_ChannelGetInfo)(SLHANDLE channel, SoundLibChannelInfo* info);
typedef SLBOOL (*SoundLib_ChannelGetAttributes)(SLHANDLE channel, SLDWORD* freq, SLDWORD* volume, int* pan);
typedef SLBOOL (*SoundLib_ChannelSetAttributes)(SLHANDLE channel, int freq, int volume, int pan);
typedef SLBOOL (*SoundLib_ChannelSlideAttributes)(SLHANDLE channel, int freq, int volume, int pan,
                                                  SLDWORD timeMs);
typedef SLDWORD (*SoundLib_ChannelIsSliding)(SLHANDLE channel);
typedef SLBOOL (*SoundLib_ChannelSetFlags)(SLHANDLE channel, SLDWORD flags);
typedef SLDWORD (*SoundLib_ChannelGetData)(SLHANDLE channel, void* buffer, SLDWORD length);
typedef SLBOOL (*SoundLib_ChannelPlay)(SLHANDLE channel, SLBOOL restart);
typedef SLBOOL (*SoundLib_ChannelPause)(SLHANDLE channel);
typedef SLBOOL (*SoundLib_ChannelStop)(SLHANDLE channel);
typedef SLDWORD (*SoundLib_ChannelIsActive)(SLHANDLE channel);
typedef SLQWORD (*SoundLib_ChannelGetLength)(SLHANDLE channel);
typedef SLQWORD (*SoundLib_ChannelGetPosition)(SLHANDLE channel);
typedef SLBOOL (*SoundLib_ChannelSetPosition)(SLHANDLE channel, SLQWORD position);
typedef SLQWORD (*SoundLib_ChannelSeconds2Bytes)(SLHANDLE channel, float seconds);
typedef float (*SoundLib_ChannelBytes2Seconds)(SLHANDLE channel, SLQWORD position);

#ifdef __cplusplus
}
#endif

#endif
