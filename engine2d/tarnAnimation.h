// A sprite that steps its texture rectangle through a row-major strip of equally
// sized frames on one texture, driven by elapsed time. Frames run to the right
// from the first rectangle and continue on the following rows from x = 0.
#pragma once

#include "engine2d/tarnSprite.h"

// Mode flags.
#define TARNANIM_FWD 0
#define TARNANIM_REV 1
#define TARNANIM_PINGPONG 2
#define TARNANIM_NOPINGPONG 0
#define TARNANIM_LOOP 4
#define TARNANIM_NOLOOP 0

class tarnAnimation : public tarnSprite {
public:
    // Frame rates must be finite, above 0 and at most this many per second;
    // others are refused (logged) and leave the animation's speed as it was.
    static constexpr float MaxFPS = 1000.0f;

    tarnAnimation(HTEXTURE tex, int nframes, float FPS, float x, float y, float w, float h);
    tarnAnimation(const tarnAnimation& anim);
    tarnAnimation& operator=(const tarnAnimation& anim) = default;

    void Play();
    void Stop() { bPlaying = false; }
    void Resume() { bPlaying = true; }
    void Update(float fDeltaTime);
    bool IsPlaying() const { return bPlaying; }

    void SetTextureRect(float x, float y, float w, float h);
    void SetMode(int mode);
    int GetMode() const { return Mode; }
    void SetSpeed(float FPS);
    // Frames per second; 0 while no valid rate was ever given.
    float GetSpeed() const { return fSpeed > 0.0f ? 1.0f / fSpeed : 0.0f; }
    void SetFrame(int n);
    int GetFrame() const { return nCurFrame; }
    // Counts below 1 are refused (logged) and leave the count as it was; an
    // animation made with one has a single frame.
    void SetFrames(int n);
    int GetFrames() const { return nFrames; }
    void Rewind(bool toEnd = false) { SetFrame(toEnd ? nFrames - 1 : 0); }

protected:
    // One step of the frame sequence, as the mode says at the ends of the strip.
    void Step();
    // As many steps as given, computed from one end of the strip to the next.
    void Advance(double steps);
    // The mode's direction and first frame: the last one in reverse.
    void ToStartFrame();

    int32_t orig_width;
    bool bPlaying;
    float fSpeed;  // seconds per frame; 0 while no valid rate was given
    float fSinceLastFrame;
    int32_t Mode;
    int32_t nDelta;
    int32_t nFrames;
    int32_t nCurFrame;
};
