// The engine's own sound members: the run-time loaded sound library ("bass.dll")
// and the streams loaded from files for it. The engine keeps them in one record
// so the library glue stays in one place.
#pragma once

#include <windows.h>

#include "engine2d/TARN.h"

// A stream loaded from a file keeps the file's bytes alive for the library.
struct tarnStreamRecord {
    HSTREAM hstream;
    void* data;
    tarnStreamRecord* next;
};

struct tarnSoundMembers {
    HMODULE hBass = nullptr;           // the library's module, null while not loaded
    bool bSilent = false;              // loaded, but running without an output device
    tarnStreamRecord* streams = nullptr;  // newest first
};
