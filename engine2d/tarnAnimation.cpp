#include "engine2d/tarnAnimation.h"

#include <climits>
#include <cmath>

namespace {

// Truncation toward zero held inside the int range (NaN gives 0), for frame
// sizes and positions that may come from a script.
int TruncToInt(float v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

tarnAnimation::tarnAnimation(HTEXTURE texture, int nframes, float FPS, float x, float y, float w,
                             float h)
    : tarnSprite(texture, x, y, w, h)
{
    orig_width = texture ? tarn->Texture_GetWidth(texture, true) : 0;
    fSinceLastFrame = -1.0f;
    fSpeed = 0.0f;
    SetSpeed(FPS);
    bPlaying = false;
    nFrames = nframes;
    Mode = TARNANIM_FWD | TARNANIM_LOOP;
    nDelta = 1;
    nCurFrame = 0;
    SetFrame(0);
}

tarnAnimation::tarnAnimation(const tarnAnimation& anim)
    : tarnSprite(anim),
      orig_width(anim.orig_width),
      bPlaying(anim.bPlaying),
      fSpeed(anim.fSpeed),
      fSinceLastFrame(anim.fSinceLastFrame),
      Mode(anim.Mode),
      nDelta(anim.nDelta),
      nFrames(anim.nFrames),
      nCurFrame(anim.nCurFrame)
{
}

void tarnAnimation::SetSpeed(float FPS)
{
    if (!(FPS > 0.0f && FPS <= MaxFPS)) {
        tarn->System_Log("Animation: frame rate %g refused", static_cast<double>(FPS));
        return;
    }
    fSpeed = 1.0f / FPS;
}

void tarnAnimation::ToStartFrame()
{
    if (Mode & TARNANIM_REV) {
        nDelta = -1;
        SetFrame(nFrames - 1);
    } else {
        nDelta = 1;
        SetFrame(0);
    }
}

void tarnAnimation::SetMode(int mode)
{
    Mode = mode;
    ToStartFrame();
}

void tarnAnimation::Play()
{
    bPlaying = true;
    fSinceLastFrame = -1.0f;
    ToStartFrame();
}

void tarnAnimation::SetTextureRect(float x, float y, float w, float h)
{
    tarnSprite::SetTextureRect(x, y, w, h);
    SetFrame(nCurFrame);
}

void tarnAnimation::SetFrame(int n)
{
    int frameW = TruncToInt(width);
    // Columns of the rows after the first. With no whole frame across the image
    // (no texture, a created texture or render target, a frame wider than the
    // image or under one pixel wide) the strip does not wrap.
    int columns = frameW >= 1 ? orig_width / frameW : 0;

    if (nFrames >= 1) {
        n %= nFrames;
        if (n < 0) n += nFrames;
    } else {
        n = 0;
    }
    nCurFrame = n;

    float fx = tx + n * width;
    float fy = ty;
    if (columns >= 1 && fx > orig_width - width) {
        // Frames past those of the first row, counted in 64 bits: a far-off
        // rectangle must not overflow the count.
        long long m = static_cast<long long>(n) - TruncToInt(orig_width - tx) / frameW;
        fx = width * static_cast<float>(m % columns);
        fy = ty + height * static_cast<float>(1 + m / columns);
    }

    WriteTexCoords(fx, fy, width, height);
    ReapplyFlips();
}

void tarnAnimation::Step()
{
    int next = nCurFrame + nDelta;
    if (next == nFrames) {
        switch (Mode) {
        case TARNANIM_FWD | TARNANIM_NOPINGPONG | TARNANIM_NOLOOP:
        case TARNANIM_REV | TARNANIM_PINGPONG | TARNANIM_NOLOOP:
            bPlaying = false;
            break;
        case TARNANIM_FWD | TARNANIM_PINGPONG | TARNANIM_NOLOOP:
        case TARNANIM_FWD | TARNANIM_PINGPONG | TARNANIM_LOOP:
        case TARNANIM_REV | TARNANIM_PINGPONG | TARNANIM_LOOP:
            nDelta = -nDelta;
            break;
        }
    } else if (next < 0) {
        switch (Mode) {
        case TARNANIM_REV | TARNANIM_NOPINGPONG | TARNANIM_NOLOOP:
        case TARNANIM_FWD | TARNANIM_PINGPONG | TARNANIM_NOLOOP:
            bPlaying = false;
            break;
        case TARNANIM_REV | TARNANIM_PINGPONG | TARNANIM_NOLOOP:
        case TARNANIM_FWD | TARNANIM_PINGPONG | TARNANIM_LOOP:
        case TARNANIM_REV | TARNANIM_PINGPONG | TARNANIM_LOOP:
            nDelta = -nDelta;
            break;
        }
    }
    if (bPlaying) SetFrame(nCurFrame + nDelta);
}

void tarnAnimation::Update(float fDeltaTime)
{
    if (!bPlaying) return;

    if (fSinceLastFrame == -1.0f)
        fSinceLastFrame = 0.0f;
    else
        fSinceLastFrame += fDeltaTime;

    if (!std::isfinite(fSinceLastFrame)) {
        fSinceLastFrame = 0.0f;
        return;
    }
    if (!(fSpeed > 0.0f)) {
        // No valid rate yet: time does not pile up for a later one.
        fSinceLastFrame = 0.0f;
        return;
    }
    if (fSinceLastFrame < fSpeed) return;

    // The whole frames due, by division, and the time left over. The count is
    // exact at multiples of the frame time, as repeated subtraction would be.
    double steps = std::floor(static_cast<double>(fSinceLastFrame) / fSpeed);
    float rest = static_cast<float>(fSinceLastFrame - steps * fSpeed);
    if (rest < 0.0f) {
        steps -= 1.0;
        rest += fSpeed;
    } else if (rest >= fSpeed) {
        steps += 1.0;
        rest -= fSpeed;
    }
    fSinceLastFrame = rest;

    // Past a few rounds of the strip the sequence only repeats (or has stopped),
    // so a huge count is brought down by whole periods of the current mode.
    if (nFrames < 1) return;
    // Only the four ping-pong modes turn at the ends; every other word wraps.
    bool turns = Mode == (TARNANIM_FWD | TARNANIM_PINGPONG) || Mode == (TARNANIM_REV | TARNANIM_PINGPONG) ||
                 Mode == (TARNANIM_FWD | TARNANIM_PINGPONG | TARNANIM_LOOP) ||
                 Mode == (TARNANIM_REV | TARNANIM_PINGPONG | TARNANIM_LOOP);
    double period = turns ? 2.0 * (nFrames > 1 ? nFrames - 1 : 1) : nFrames;
    double settle = 2.0 * period + 2.0 * nFrames;
    if (steps > settle) steps = settle + std::fmod(steps - settle, period);

    for (long long i = 0; i < static_cast<long long>(steps) && bPlaying; ++i) Step();
}
