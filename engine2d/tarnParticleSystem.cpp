/*
 * Runs one particle emitter over a fixed array of MAX_PARTICLES slots, whose first nParticlesAlive
 * entries are the live particles. Its behaviour comes from a tarnParticleSystemInfo. That record
 * is either decoded by Read from a 128-byte little-endian file image or copied from a caller's
 * record, and Init then resets the run state. fAge doubles as the emitter state: -2 is stopped, -1
 * is emitting without end, and any value from 0 up is the seconds since Fire. Update ages and
 * moves the live particles, drops expired ones, and then emits new ones along the path from the
 * previous location to the current one; Render and RenderWithOpacity draw them through Draw with
 * the record's sprite.
 */
#include "engine2d/tarnParticleSystem.h"

#include <cmath>
#include <cstring>

#include "engine2d/tarnFailure.h"

// Shared by every instance; each constructor sets it with tarnCreate and the destructor pairs that
// with Release.
TARN* tarnParticleSystem::tarn = nullptr;

namespace {

const float kPi = 3.14159265358979323846f;

uint32_t U32At(const unsigned char* p)
{
    // Assembles the value least significant byte first whatever the host order, so bytes 01 00 00
    // 00 give 1.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int32_t I32At(const unsigned char* p)
{
    uint32_t u = U32At(p);
    int32_t i;
    // Copies the bits rather than converting, so bytes FF FF FF FF read as -1.
    std::memcpy(&i, &u, sizeof i);
    return i;
}

float F32At(const unsigned char* p)
{
    uint32_t u = U32At(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

tarnColorRGB ColorAt(const unsigned char* p)
{
    // Four consecutive floats, 16 bytes, in the order of the constructor's arguments.
    return tarnColorRGB(F32At(p), F32At(p + 4), F32At(p + 8), F32At(p + 12));
}

// An emission count that is safe to convert and to loop over: no particle
// beyond the limit can be born in one update anyway.
int ClampCount(float count)
{
    // The negated test also catches NaN, for which every comparison is false.
    if (!(count > 0.0f)) return 0;
    if (count > static_cast<float>(MAX_PARTICLES)) return MAX_PARTICLES;
    // Truncates, so 3.7 gives 3; counts above the limit were already cut to MAX_PARTICLES above.
    return static_cast<int>(count);
}

}  // namespace

bool tarnParticleSystemInfo::Read(const unsigned char* d, unsigned size)
{
    // This one size check guards every read below, the last of which ends at byte 124 + 4 = 128.
    if (!d || size < FileSize) return false;
    // Offset 0 holds a sprite slot that has no meaning in a file.
    nEmission = I32At(d + 4);
    fLifetime = F32At(d + 8);
    fParticleLifeMin = F32At(d + 12);
    fParticleLifeMax = F32At(d + 16);
    fDirection = F32At(d + 20);
    fSpread = F32At(d + 24);
    // A single byte; bytes 29 to 31 are padding and are not read.
    bRelative = d[28] != 0;
    fSpeedMin = F32At(d + 32);
    fSpeedMax = F32At(d + 36);
    fGravityMin = F32At(d + 40);
    fGravityMax = F32At(d + 44);
    fRadialAccelMin = F32At(d + 48);
    fRadialAccelMax = F32At(d + 52);
    fTangentialAccelMin = F32At(d + 56);
    fTangentialAccelMax = F32At(d + 60);
    fSizeStart = F32At(d + 64);
    fSizeEnd = F32At(d + 68);
    fSizeVar = F32At(d + 72);
    fSpinStart = F32At(d + 76);
    fSpinEnd = F32At(d + 80);
    fSpinVar = F32At(d + 84);
    colColorStart = ColorAt(d + 88);
    colColorEnd = ColorAt(d + 104);
    fColorVar = F32At(d + 120);
    fAlphaVar = F32At(d + 124);
    return true;
}

tarnParticleSystem::tarnParticleSystem(const char* filename, tarnSprite* sprite)
{
    tarn = tarnCreate(TARN_VERSION);

    // Starts from a value-initialized record, and Read writes nothing when it fails, so a failed
    // load leaves that empty record in place.
    info = tarnParticleSystemInfo();
    uint32_t size = 0;
    void* data = filename ? tarn->Resource_Load(filename, &size) : nullptr;
    if (data) {
        if (!info.Read(static_cast<const unsigned char*>(data), size))
            tarnReportFailure(tarn, "Particle system " + tarnPrintable(filename) + " has incorrect format.");
        // The image is needed only while Read copies its fields out, so it is freed at once,
        // whether or not it parsed.
        tarn->Resource_Free(data);
    }
    // Set after Read, which never touches the sprite slot.
    info.sprite = sprite;
    Init();
}

tarnParticleSystem::tarnParticleSystem(const tarnParticleSystemInfo* psi)
{
    tarn = tarnCreate(TARN_VERSION);
    info = *psi;
    Init();
}

tarnParticleSystem::tarnParticleSystem(const tarnParticleSystem& ps)
{
    *this = ps;
    tarn = tarnCreate(TARN_VERSION);
}

tarnParticleSystem::~tarnParticleSystem()
{
    tarn->Release();
}

void tarnParticleSystem::Init()
{
    vecLocation = tarnVector(0.0f, 0.0f);
    vecPrevLocation = tarnVector(0.0f, 0.0f);
    fTx = fTy = 0.0f;
    fScale = 1.0f;
    fEmissionResidue = 0.0f;
    nParticlesAlive = 0;
    fAge = -2.0f;
    rectBoundingBox.Clear();
    bUpdateBoundingBox = false;
}

void tarnParticleSystem::Fire()
{
    // A record lifetime of -1 gives an age of -1, which Update never advances, so emission goes on
    // until Stop; an empty record with lifetime 0 stops on its first Update.
    fAge = (info.fLifetime == -1.0f) ? -1.0f : 0.0f;
}

void tarnParticleSystem::Stop(bool bKillParticles)
{
    fAge = -2.0f;
    // Without killing, the live particles keep moving and fading in Update until each reaches its
    // terminal age.
    if (bKillParticles) {
        nParticlesAlive = 0;
        rectBoundingBox.Clear();
    }
}

void tarnParticleSystem::MoveTo(float x, float y)
{
    // While stopped, both ends of the emission segment jump to the new point. While running, the
    // old location stays as the segment start, so the next Update spreads births along the move.
    if (fAge == -2.0f) {
        vecPrevLocation = tarnVector(x, y);
    } else {
        vecPrevLocation = vecLocation;
    }
    vecLocation = tarnVector(x, y);
}

void tarnParticleSystem::FireAt(float x, float y)
{
    // Stopping first makes MoveTo treat the move as a jump, so no particles are strewn between the
    // old point and the new one.
    Stop();
    MoveTo(x, y);
    Fire();
}

tarnRect* tarnParticleSystem::GetBoundingBox(tarnRect* rect) const
{
    *rect = rectBoundingBox;
    // The box is kept in unscaled particle coordinates; it is scaled here but not shifted by the
    // offset that Draw adds.
    rect->x1 *= fScale;
    rect->y1 *= fScale;
    rect->x2 *= fScale;
    rect->y2 *= fScale;
    return rect;
}

void tarnParticleSystem::Update(float fDeltaTime)
{
    if (fAge >= 0.0f) {
        fAge += fDeltaTime;
        // Example: lifetime 2, age 1.9 and step 0.2 give 2.1, so the emitter stops and this same
        // frame emits nothing.
        if (fAge >= info.fLifetime) fAge = -2.0f;
    }

    // When tracking, the box is rebuilt each frame from the positions the particles reach in that
    // frame.
    if (bUpdateBoundingBox) rectBoundingBox.Clear();

    // Live particles.
    for (int i = 0; i < nParticlesAlive;) {
        tarnParticle* par = &particles[i];
        par->fAge += fDeltaTime;
        if (par->fAge >= par->fTerminalAge) {
            // The last live particle takes this slot and is examined next.
            *par = particles[nParticlesAlive - 1];
            --nParticlesAlive;
            continue;
        }

        // Radial acceleration acts along the unit vector from the emitter to the particle, and
        // negative values pull inward. Tangential acceleration uses that vector turned a quarter,
        // from (x, y) to (-y, x).
        tarnVector accel = par->vecLocation - vecLocation;
        accel.Normalize();
        tarnVector accel2 = accel;
        accel *= par->fRadialAccel;
        float ang = accel2.x;
        accel2.x = -accel2.y;
        accel2.y = ang;
        accel2 *= par->fTangentialAccel;
        par->vecVelocity += (accel + accel2) * fDeltaTime;
        par->vecVelocity.y += par->fGravity * fDeltaTime;

        par->vecLocation += par->vecVelocity * fDeltaTime;
        par->fSpin += par->fSpinDelta * fDeltaTime;
        par->fSize += par->fSizeDelta * fDeltaTime;
        par->colColor += par->colColorDelta * fDeltaTime;

        if (bUpdateBoundingBox) rectBoundingBox.Encapsulate(par->vecLocation.x, par->vecLocation.y);
        ++i;
    }

    // New particles.
    if (fAge != -2.0f) {
        // Fractions carry over: 30 per second at 0.05 s gives 1.5, so one particle is born and 0.5
        // is kept; the next frame reaches 2.0 and emits two.
        float needed = info.nEmission * fDeltaTime + fEmissionResidue;
        int count;
        if (std::isfinite(needed)) {
            float whole = std::trunc(needed);
            fEmissionResidue = needed - whole;
            count = ClampCount(whole);
        } else {
            // Beyond any float: as many as there is room for, or none.
            fEmissionResidue = 0.0f;
            // Positive infinity fills the array; NaN and negative infinity fail the test and emit
            // none.
            count = needed > 0.0f ? MAX_PARTICLES : 0;
        }

        // Births beyond a full array are dropped and are not kept in the residue.
        for (int n = 0; n < count && nParticlesAlive < MAX_PARTICLES; ++n) {
            tarnParticle* par = &particles[nParticlesAlive];
            TARN* e = tarn;

            par->fAge = 0.0f;
            par->fTerminalAge = e->Random_Float(info.fParticleLifeMin, info.fParticleLifeMax);

            // A random point on the segment the emitter moved along this frame, plus up to 2 units
            // of jitter on each axis.
            par->vecLocation = vecPrevLocation + (vecLocation - vecPrevLocation) * e->Random_Float(0.0f, 1.0f);
            par->vecLocation.x += e->Random_Float(-2.0f, 2.0f);
            par->vecLocation.y += e->Random_Float(-2.0f, 2.0f);

            // Subtracting a quarter turn makes direction 0 point up (cos 0, sin -1). The spread is
            // centred on that direction, so a spread of 1 gives plus or minus 0.5.
            float ang = info.fDirection - kPi / 2 + e->Random_Float(0.0f, info.fSpread) - info.fSpread / 2.0f;
            // Turns the cone by the angle Angle gives for the reversed movement vector, plus a
            // quarter turn.
            if (info.bRelative) ang += (vecPrevLocation - vecLocation).Angle() + kPi / 2;
            par->vecVelocity.x = std::cos(ang);
            par->vecVelocity.y = std::sin(ang);
            par->vecVelocity *= e->Random_Float(info.fSpeedMin, info.fSpeedMax);

            par->fGravity = e->Random_Float(info.fGravityMin, info.fGravityMax);
            par->fRadialAccel = e->Random_Float(info.fRadialAccelMin, info.fRadialAccelMax);
            par->fTangentialAccel = e->Random_Float(info.fTangentialAccelMin, info.fTangentialAccelMax);

            // The start size is drawn between fSizeStart and the point fSizeVar of the way toward
            // fSizeEnd, and the delta reaches fSizeEnd exactly at the terminal age. Example: start
            // 10, end 30, var 0.5 draws from 10 to 20; a draw of 16 with a 2 s life grows by 7 per
            // second.
            par->fSize = e->Random_Float(info.fSizeStart,
                                         info.fSizeStart + (info.fSizeEnd - info.fSizeStart) * info.fSizeVar);
            par->fSizeDelta = (info.fSizeEnd - par->fSize) / par->fTerminalAge;

            par->fSpin = e->Random_Float(info.fSpinStart,
                                         info.fSpinStart + (info.fSpinEnd - info.fSpinStart) * info.fSpinVar);
            par->fSpinDelta = (info.fSpinEnd - par->fSpin) / par->fTerminalAge;

            const tarnColorRGB& c0 = info.colColorStart;
            const tarnColorRGB& c1 = info.colColorEnd;
            // Colour works the same way as size, with fColorVar for r, g and b and fAlphaVar for
            // alpha; each channel ends at colColorEnd.
            par->colColor.r = e->Random_Float(c0.r, c0.r + (c1.r - c0.r) * info.fColorVar);
            par->colColor.g = e->Random_Float(c0.g, c0.g + (c1.g - c0.g) * info.fColorVar);
            par->colColor.b = e->Random_Float(c0.b, c0.b + (c1.b - c0.b) * info.fColorVar);
            par->colColor.a = e->Random_Float(c0.a, c0.a + (c1.a - c0.a) * info.fAlphaVar);
            par->colColorDelta.r = (c1.r - par->colColor.r) / par->fTerminalAge;
            par->colColorDelta.g = (c1.g - par->colColor.g) / par->fTerminalAge;
            par->colColorDelta.b = (c1.b - par->colColor.b) / par->fTerminalAge;
            par->colColorDelta.a = (c1.a - par->colColor.a) / par->fTerminalAge;

            if (bUpdateBoundingBox) rectBoundingBox.Encapsulate(par->vecLocation.x, par->vecLocation.y);
            ++nParticlesAlive;
        }
    }

    // Without a new MoveTo, the next frame's segment has zero length instead of repeating this
    // one.
    vecPrevLocation = vecLocation;
}

void tarnParticleSystem::Draw(float opacity)
{
    tarnSprite* spr = info.sprite;
    if (!spr) return;  // a system without a sprite has nothing to draw with

    // The colour of the sprite's first vertex, restored after drawing and supplying the RGB in the
    // second colour mode.
    uint32_t col = spr->GetColor(0);
    for (int i = 0; i < nParticlesAlive; ++i) {
        const tarnParticle& par = particles[i];
        uint32_t c;
        if (info.colColorStart.r >= 0.0f) {
            tarnColorRGB pc = par.colColor;
            pc.a *= opacity;
            c = pc.GetHWColor();
        } else {
            // Example: alpha 0.5 at full opacity gives 127.5, stored as 127 in the top byte. The
            // range test keeps the int conversion defined and turns NaN or negative values into 0.
            float alpha = par.colColor.a * 255.0f * opacity;
            uint32_t a = (alpha > 0.0f && alpha < 2147483648.0f) ? static_cast<uint32_t>(static_cast<int>(alpha)) : 0;
            c = (col & 0x00FFFFFF) | (a << 24);
        }
        spr->SetColor(c);
        // Positions and size are scaled about the origin, and positions are then shifted by the
        // offset from SetOffset.
        spr->RenderEx(par.vecLocation.x * fScale + fTx, par.vecLocation.y * fScale + fTy,
                      par.fSpin * par.fAge, par.fSize * fScale);
    }
    spr->SetColor(col);
}

void tarnParticleSystem::Render()
{
    Draw(1.0f);
}

void tarnParticleSystem::RenderWithOpacity(float opacity)
{
    Draw(opacity);
}
