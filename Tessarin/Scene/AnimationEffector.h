// Keyed animation of an entity: the effector keeps (time, value) keys on seven
// numbered channels and, as its time runs forwards or backwards, writes the
// interpolated values into its target (its parent entity):
//
//   1 local x, 2 local y (then the target's OnPositionChanged),
//   3 angle in radians, 4 opacity clamped to [0, 1],
//   5 scale x and y together, 6 scale x, 7 scale y (then OnScaleChanged).
//
// At the end of the animation it stops, loops, turns round (ping-pong) or
// destroys itself. A new effector is stopped (paused) until Play or Resume.
// It owns its keys, not its target. Whoever makes one hands it to the entity
// manager or updates it itself.
#pragma once

#include "Tessarin/Scene/Effector.h"
#include "engine2d/tarnVector.h"

#include <vector>

namespace EbrelFramework {

class CAnimationEffector : public CEffector {
public:
    enum {
        ModeReverse = 1,
        ModeLoop = 4,
        ModePingPong = 8,
    };
    static const int kChannelCount = 7;

    struct Key {
        float time;
        float value;
    };

    CAnimationEffector();
    ~CAnimationEffector() override;

    // Replaces a key of exactly that time, or adds one; a time later than the
    // duration raises the duration. Channels are 1 to 7: another number is
    // refused with a warning, and so is a time that is not a number.
    void SetKey(int channel, float time, float value);
    // The same as SetKey for each key in order (a later key replaces an
    // earlier one of the same time), in time linear in the number of keys.
    void SetKeys(int channel, const std::vector<Key>& keys);
    // Empties every channel; duration and time stay.
    void EraseAllKeys();
    // Smooth channels interpolate linearly between keys; the others hold each
    // key's value until the next key. Channels outside 1 to 7: refused with a
    // warning, and read as not smooth.
    void SetSmoothMode(int channel, bool on);
    bool IsSmoothMode(int channel) const;

    // Sets the time alone: the current keys and the target stay as they are.
    void SetCurrentTime(float time) { m_time = time; }
    float GetCurrentTime() const { return m_time; }
    float GetDuration() const { return m_duration; }
    void SetDuration(float duration) { m_duration = duration; }
    int GetMode() const { return m_mode; }

    // From the beginning (from the end when reversed), running. Nothing
    // without a target.
    void Play();
    // Runs on from the current time. Nothing without a target.
    void Resume();
    // Every channel to its first (last) key, the values applied, time at 0
    // (at the duration), stopped.
    void ToStart();
    void ToFinish();
    // Sorts each channel's keys by time and cuts a channel that starts before
    // time 0 at 0, with the value the curve has there.
    void PrepareKeys();

    // Advances the time by dt (backwards when reversed) and applies the
    // channels' values; nothing without a target.
    void Update(float dt) override;

    // Read access for tests and tools: the keys of a channel (1 to 7) in
    // their current order, and the index of its current key.
    const std::vector<Key>& GetKeys(int channel) const;
    int GetCurrentKey(int channel) const;

protected:
    typedef void (*Setter)(CEntity* target, float value);

    struct Channel {
        Setter setter;
        std::vector<Key> keys;
        int current;   // -1 before the first key, the key count after the last
        bool smooth;
    };

    void Apply(Channel& channel, float value);
    void UpdateForwards(float dt);
    void UpdateBackwards(float dt);
    // A plain end (no loop, no ping-pong): values of the last (first) keys,
    // time at the end, stopped, and destroyed when asked.
    void EndPlain(bool atFinish);
    static bool ValidChannel(int channel);

    std::vector<Channel> m_channels;
    float m_duration = 0.0f;
    float m_time = 0.0f;
    int m_mode = 2;
    bool m_destroyOnEnd = false;
};

}  // namespace EbrelFramework

// Fills the position channels (1 and 2) of the effector with count + 1 keys
// along the cubic Bezier curve from start through control1 and control2 to
// end, at times startTime to startTime + duration. Note the order: the end
// point comes before the second control point. Nothing for a null effector.
void MakePositionKeysBySpline(EbrelFramework::CAnimationEffector* effector, const tarnVector& start,
                              const tarnVector& control1, const tarnVector& end,
                              const tarnVector& control2, unsigned int count, float duration,
                              float startTime);
