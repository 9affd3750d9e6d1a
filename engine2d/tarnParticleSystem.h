// A particle emitter: emits particles at a rate for a lifetime (or until
// stopped), moves each under speed, gravity, radial and tangential acceleration,
// changes its size, spin and colour over its life and draws the live ones with
// one sprite. Its behaviour is a 128-byte record that particle files hold.
#pragma once

#include "engine2d/TARN.h"
#include "engine2d/tarnColor.h"
#include "engine2d/tarnRect.h"
#include "engine2d/tarnSprite.h"
#include "engine2d/tarnVector.h"

#define MAX_PARTICLES 500

// The particle-system record. In a file it is exactly 128 bytes, little-endian,
// laid out as the comments give; its first four bytes are a sprite slot that
// readers ignore.
struct tarnParticleSystemInfo {
    static constexpr unsigned FileSize = 128;

    tarnSprite* sprite;          //   0: the sprite drawing the particles
    int nEmission;               //   4: particles per second
    float fLifetime;             //   8: seconds; -1 emits until stopped
    float fParticleLifeMin;      //  12
    float fParticleLifeMax;      //  16
    float fDirection;            //  20: radians, 0 up, clockwise on screen
    float fSpread;               //  24: full width of the emission cone
    bool bRelative;              //  28: add the emitter's own direction of movement
    float fSpeedMin;             //  32
    float fSpeedMax;             //  36
    float fGravityMin;           //  40
    float fGravityMax;           //  44
    float fRadialAccelMin;       //  48
    float fRadialAccelMax;       //  52
    float fTangentialAccelMin;   //  56
    float fTangentialAccelMax;   //  60
    float fSizeStart;            //  64
    float fSizeEnd;              //  68
    float fSizeVar;              //  72
    float fSpinStart;            //  76
    float fSpinEnd;              //  80
    float fSpinVar;              //  84
    tarnColorRGB colColorStart;  //  88: r below 0 keeps the sprite's own RGB
    tarnColorRGB colColorEnd;    // 104
    float fColorVar;             // 120
    float fAlphaVar;             // 124

    // Reads the fields from a file image; false (and nothing read) when it is
    // shorter than a whole record. The sprite slot is left alone.
    bool Read(const unsigned char* data, unsigned size);
};

struct tarnParticle {
    tarnVector vecLocation;
    tarnVector vecVelocity;
    float fGravity;
    float fRadialAccel;
    float fTangentialAccel;
    float fSpin;
    float fSpinDelta;
    float fSize;
    float fSizeDelta;
    tarnColorRGB colColor;
    tarnColorRGB colColorDelta;
    float fAge;
    float fTerminalAge;
};

class tarnParticleSystem {
public:
    // A file that cannot be loaded or is shorter than a record leaves the
    // system with an empty record: it emits nothing and stops when fired.
    tarnParticleSystem(const char* filename, tarnSprite* sprite);
    tarnParticleSystem(const tarnParticleSystemInfo* psi);
    tarnParticleSystem(const tarnParticleSystem& ps);
    tarnParticleSystem& operator=(const tarnParticleSystem& ps) = default;
    ~tarnParticleSystem();

    void Render();
    void RenderWithOpacity(float opacity);
    void FireAt(float x, float y);
    void Fire();
    void Stop(bool bKillParticles = false);
    void Update(float fDeltaTime);
    void MoveTo(float x, float y);
    void SetOffset(float x, float y) { fTx = x; fTy = y; }
    void GetOffset(float* x, float* y) const { *x = fTx; *y = fTy; }
    void SetScale(float scale) { fScale = scale; }
    float GetScale() const { return fScale; }
    void TrackBoundingBox(bool bTrack) { bUpdateBoundingBox = bTrack; }

    int GetParticlesAlive() const { return nParticlesAlive; }
    float GetAge() const { return fAge; }
    void GetPosition(float* x, float* y) const { *x = vecLocation.x; *y = vecLocation.y; }
    tarnRect* GetBoundingBox(tarnRect* rect) const;

    tarnParticleSystemInfo info;

protected:
    void Init();
    void Draw(float opacity);

    static TARN* tarn;

    float fAge;
    float fEmissionResidue;
    tarnVector vecPrevLocation;
    tarnVector vecLocation;
    float fTx, fTy;
    float fScale;
    int nParticlesAlive;
    tarnRect rectBoundingBox;
    bool bUpdateBoundingBox;
    tarnParticle particles[MAX_PARTICLES];
};
