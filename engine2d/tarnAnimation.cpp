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

// What a mode does when a step would leave the strip: past the last frame
// (toward the end) or before the first.
enum class EdgeAction { Wrap, Stop, Turn };

EdgeAction AtEdge(int mode, bool towardEnd)
{
    // By mode word (reverse 1 + ping-pong 2 + loop 4).
    static const EdgeAction atEnd[8] = {EdgeAction::Stop, EdgeAction::Wrap, EdgeAction::Turn, EdgeAction::Stop,
                                        EdgeAction::Wrap, EdgeAction::Wrap, EdgeAction::Turn, EdgeAction::Turn};
    static const EdgeAction beforeFirst[8] = {EdgeAction::Wrap, EdgeAction::Stop, EdgeAction::Stop,
                                              EdgeAction::Turn, EdgeAction::Wrap, EdgeAction::Wrap,
                                              EdgeAction::Turn, EdgeAction::Turn};
    // A mode word outside the table wraps at both ends.
    if (mode < 0 || mode > 7) return EdgeAction::Wrap;
    return towardEnd ? atEnd[mode] : beforeFirst[mode];
}

// n modulo count, from 0 to count - 1.
int WrapFrame(long long n, int count)
{
    long long m = n % count;
    return static_cast<int>(m < 0 ? m + count : m);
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
    nFrames = 1;
    SetFrames(nframes);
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

void tarnAnimation::SetFrames(int n)
{
    if (n < 1) {
        tarn->System_Log("Animation: frame count %d refused", n);
        return;
    }
    nFrames = n;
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

    n = WrapFrame(n, nFrames);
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
    if (next == nFrames || next < 0) {
        switch (AtEdge(Mode, next == nFrames)) {
        case EdgeAction::Stop: bPlaying = false; break;
        case EdgeAction::Turn: nDelta = -nDelta; break;
        case EdgeAction::Wrap: break;
        }
    }
    if (bPlaying) SetFrame(nCurFrame + nDelta);
}

void tarnAnimation::Advance(double steps)
{
    if (steps < 1.0) return;
    // One ordinary step first: it brings a frame left beyond a shortened strip
    // back into it, and puts a mode that turns at both ends on its cycle.
    Step();
    steps -= 1.0;
    if (!bPlaying || steps < 1.0) return;

    if (AtEdge(Mode, true) == EdgeAction::Turn && AtEdge(Mode, false) == EdgeAction::Turn) {
        // Back and forth for ever: the same frames come round every 2 (n - 1) steps.
        double period = nFrames > 1 ? 2.0 * (nFrames - 1.0) : 2.0;
        steps = std::fmod(steps, period);
    }

    // From one end of the strip to the next, each in one go: the frames between
    // the ends are passed in order and only the ends can stop or turn.
    int frame = nCurFrame;
    int delta = nDelta;
    bool moved = false;  // a frame was shown on the way, as stepping would show it
    while (steps >= 1.0) {
        bool towardEnd = delta > 0;
        EdgeAction action = AtEdge(Mode, towardEnd);
        if (action == EdgeAction::Wrap) {
            // Never stops or turns this way: where it lands is a remainder.
            long long n = static_cast<long long>(std::fmod(steps, static_cast<double>(nFrames)));
            frame = WrapFrame(frame + delta * n, nFrames);
            moved = true;
            break;
        }
        // The step that would leave the strip is this many steps away.
        double toEdge = towardEnd ? static_cast<double>(nFrames) - frame : frame + 1.0;
        if (steps < toEdge) {
            frame += delta * static_cast<int>(steps);
            moved = true;
            break;
        }
        if (toEdge > 1.0) {
            frame += delta * static_cast<int>(toEdge - 1.0);
            moved = true;
        }
        steps -= toEdge;
        if (action == EdgeAction::Stop) {
            bPlaying = false;
            break;
        }
        delta = -delta;
        frame = WrapFrame(static_cast<long long>(frame) + delta, nFrames);
        moved = true;
    }
    nDelta = delta;
    if (moved) SetFrame(frame);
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

    // However many frames are due, where they end (and whether the animation
    // stops on the way) is worked out directly, not frame by frame.
    Advance(steps);
}
