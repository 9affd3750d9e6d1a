/*
 * Drives seven properties of the effector's parent entity (x, y, angle, opacity, scale, scale x,
 * scale y) from per-channel lists of timed keys, moving linearly between neighbouring keys or
 * holding the earlier key's value. SetKey and SetKeys gather keys in any order, and PrepareKeys
 * sorts and trims them whenever Play or Resume starts a run. Update then moves one shared time
 * forwards or backwards and steps each channel's current key index, writing values through the
 * channel's setter. Mode flags choose a plain end, a loop or ping-pong, and
 * MakePositionKeysBySpline turns a cubic Bezier curve into x and y keys.
 */
#include "Tessarin/Scene/AnimationEffector.h"

#include "Tessarin/System/GameLog.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

namespace EbrelFramework {

namespace {

// One setter per property; the constructor's table puts them in channel order, so channel 1 writes
// x and channel 7 writes scale y.
void SetTargetX(CEntity* target, float value)
{
    target->SetX(value);
}

void SetTargetY(CEntity* target, float value)
{
    target->SetY(value);
}

void SetTargetAngle(CEntity* target, float value)
{
    target->SetAngle(value);
}

void SetTargetOpacity(CEntity* target, float value)
{
    target->SetOpacity(value);
}

void SetTargetScale(CEntity* target, float value)
{
    target->SetScale(value);
}

void SetTargetScaleX(CEntity* target, float value)
{
    target->SetScaleX(value);
}

void SetTargetScaleY(CEntity* target, float value)
{
    target->SetScaleY(value);
}

// GetKeys returns this for an unknown channel, so callers always get a valid list.
const std::vector<CAnimationEffector::Key> kNoKeys;

void WarnChannel(const char* operation, int channel)
{
    GameLog::GetInstance()->Warning(std::string("AnimationEffector::") + operation + ": channel " +
                                    std::to_string(channel) + " does not exist (1 to 7); ignored.");
}

// The value between two keys at the time, in double precision.
double Between(const CAnimationEffector::Key& from, const CAnimationEffector::Key& to, float time)
{
    // Linear interpolation: from {time 1, value 10} to {time 3, value 30} at time 2 gives 10 + 1 *
    // 20 / 2 = 20. SetKey and SetKeys keep one key per time, so the two times differ.
    return double(from.value) +
           (double(time) - double(from.time)) * (double(to.value) - double(from.value)) /
               (double(to.time) - double(from.time));
}

}  // namespace

CAnimationEffector::CAnimationEffector()
{
    // The table is indexed by channel minus one. A current index of -1 means no key has been
    // reached yet, and channels start smooth.
    static const Setter setters[kChannelCount] = {SetTargetX,       SetTargetY,     SetTargetAngle,
                                                  SetTargetOpacity, SetTargetScale, SetTargetScaleX,
                                                  SetTargetScaleY};
    m_channels.resize(kChannelCount);
    for (int i = 0; i < kChannelCount; ++i) {
        m_channels[i].setter = setters[i];
        m_channels[i].current = -1;
        m_channels[i].smooth = true;
    }
    // A new effector does not run until it is started.
    m_paused = true;
}

CAnimationEffector::~CAnimationEffector()
{
    EraseAllKeys();
}

// Callers number channels from 1; m_channels is indexed from 0.
bool CAnimationEffector::ValidChannel(int channel)
{
    return channel >= 1 && channel <= kChannelCount;
}

void CAnimationEffector::SetKey(int channel, float time, float value)
{
    if (!ValidChannel(channel)) {
        WarnChannel("SetKey", channel);
        return;
    }
    // Keys are sorted by time: a time that is not a number has no place.
    if (std::isnan(time)) {
        GameLog::GetInstance()->Warning("AnimationEffector::SetKey: a key time that is not a number is ignored.");
        return;
    }
    std::vector<Key>& keys = m_channels[channel - 1].keys;
    // A key at the same time replaces the old one. The new key is appended unsorted, and
    // PrepareKeys restores the order. m_duration is the latest key time of all channels.
    keys.erase(std::remove_if(keys.begin(), keys.end(), [time](const Key& k) { return k.time == time; }),
               keys.end());
    keys.push_back(Key{time, value});
    if (time > m_duration)
        m_duration = time;
}

void CAnimationEffector::SetKeys(int channel, const std::vector<Key>& added)
{
    if (!ValidChannel(channel)) {
        WarnChannel("SetKeys", channel);
        return;
    }
    // What SetKey one key at a time leaves: the old keys of other times in
    // their order, then each new time once, where its last key went in.
    std::unordered_set<float> times;
    std::vector<Key> fresh;
    bool skipped = false;
    // Walking backwards lets the last key of each time win. Added {1,a},{2,b},{1,c} gives fresh =
    // {1,c},{2,b}, which goes in reversed as {2,b},{1,c}, exactly what three SetKey calls leave.
    for (auto it = added.rbegin(); it != added.rend(); ++it) {
        if (std::isnan(it->time)) {
            skipped = true;
            continue;
        }
        if (times.insert(it->time).second)
            fresh.push_back(*it);
    }
    if (skipped)
        GameLog::GetInstance()->Warning("AnimationEffector::SetKey: a key time that is not a number is ignored.");
    std::vector<Key>& keys = m_channels[channel - 1].keys;
    // Old keys at any of the new times are removed in one pass.
    keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const Key& k) { return times.count(k.time) != 0; }),
               keys.end());
    keys.insert(keys.end(), fresh.rbegin(), fresh.rend());
    for (const Key& key : fresh)
        if (key.time > m_duration)
            m_duration = key.time;
}

void CAnimationEffector::EraseAllKeys()
{
    for (Channel& channel : m_channels) {
        channel.keys.clear();
        // Back before the first key, so a later forward run picks up key 0 again.
        channel.current = -1;
    }
}

void CAnimationEffector::SetSmoothMode(int channel, bool on)
{
    if (!ValidChannel(channel)) {
        WarnChannel("SetSmoothMode", channel);
        return;
    }
    m_channels[channel - 1].smooth = on;
}

bool CAnimationEffector::IsSmoothMode(int channel) const
{
    if (!ValidChannel(channel)) {
        WarnChannel("IsSmoothMode", channel);
        return false;
    }
    return m_channels[channel - 1].smooth;
}

const std::vector<CAnimationEffector::Key>& CAnimationEffector::GetKeys(int channel) const
{
    // Unlike the setters, an unknown channel here logs nothing and gives an empty list.
    return ValidChannel(channel) ? m_channels[channel - 1].keys : kNoKeys;
}

int CAnimationEffector::GetCurrentKey(int channel) const
{
    return ValidChannel(channel) ? m_channels[channel - 1].current : -1;
}

// If a setter detaches the effector, later channels in the same pass write nothing.
void CAnimationEffector::Apply(Channel& channel, float value)
{
    // A setter reaches the target's notifications, which may detach us.
    if (CEntity* target = GetParent())
        channel.setter(target, value);
}

// Stable sort by time, then cut keys before 0 so a run never starts inside a segment. Keys
// {-2,0},{2,40} become {0,20},{2,40}: 0 + 40 * 2 / 4 = 20.
void CAnimationEffector::PrepareKeys()
{
    for (Channel& channel : m_channels) {
        std::vector<Key>& keys = channel.keys;
        if (keys.empty())
            continue;
        std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
        if (keys.front().time >= 0.0f)
            continue;
        size_t next = 0;
        while (next < keys.size() && keys[next].time < 0.0f)
            ++next;
        if (next == keys.size())
            continue;   // every key before 0: left as it is
        // A key already at 0 makes every earlier key needless.
        if (keys[next].time == 0.0f) {
            keys.erase(keys.begin(), keys.begin() + next);
            continue;
        }
        // The last key before 0 moves to 0 with the curve's value there.
        Key& prev = keys[next - 1];
        const Key& after = keys[next];
        prev.value = prev.value + (after.value - prev.value) * (0.0f - prev.time) / (after.time - prev.time);
        prev.time = 0.0f;
        keys.erase(keys.begin(), keys.begin() + (next - 1));
    }
}

// Writes each channel's first value and rewinds the time. A current index of -1 lets
// UpdateForwards enter key 0 once the time reaches it.
void CAnimationEffector::ToStart()
{
    for (Channel& channel : m_channels) {
        channel.current = -1;
        if (!channel.keys.empty())
            Apply(channel, channel.keys.front().value);
    }
    m_time = 0.0f;
    Stop();
}

// Writes each channel's last value. A current index one past the last key is where UpdateBackwards
// starts.
void CAnimationEffector::ToFinish()
{
    for (Channel& channel : m_channels) {
        channel.current = static_cast<int>(channel.keys.size());
        if (!channel.keys.empty())
            Apply(channel, channel.keys.back().value);
    }
    m_time = m_duration;
    Stop();
}

// Starts from the end that matches the direction; with no parent nothing happens.
void CAnimationEffector::Play()
{
    if (!GetParent())
        return;
    PrepareKeys();
    if (m_mode & ModeReverse)
        ToFinish();
    else
        ToStart();
    Go();
}

// Keeps the time and the current indices, so the run goes on from where it stood.
void CAnimationEffector::Resume()
{
    if (!GetParent())
        return;
    PrepareKeys();
    Go();
}

void CAnimationEffector::Update(float dt)
{
    if (!GetParent())
        return;
    if (m_mode & ModeReverse)
        UpdateBackwards(dt);
    else
        UpdateForwards(dt);
}

// A run without loop or ping-pong ends on the last keys (forwards) or the first keys (backwards).
void CAnimationEffector::EndPlain(bool atFinish)
{
    for (Channel& channel : m_channels) {
        if (!channel.keys.empty())
            Apply(channel, atFinish ? channel.keys.back().value : channel.keys.front().value);
    }
    m_time = atFinish ? m_duration : 0.0f;
    Stop();
    if (m_destroyOnEnd)
        Destroy();
}

void CAnimationEffector::UpdateForwards(float dt)
{
    m_time += dt;
    // Written as a negated test so that a time that is not a number also counts as past the end.
    if (!(m_time <= m_duration)) {
        if (m_mode & ModePingPong) {
            // Ping-pong turns round at the end and plays back from the last keys.
            m_mode = ModeReverse | ModePingPong;
            ToFinish();
            Go();
        } else if (m_mode & ModeLoop) {
            ToStart();
            Go();
        } else {
            EndPlain(true);
        }
        return;
    }
    // A channel whose first key comes after the current time stays at -1 and writes nothing until
    // the time reaches it.
    for (Channel& channel : m_channels) {
        if (channel.current == -1 && !channel.keys.empty() && channel.keys.front().time <= m_time)
            channel.current = 0;
    }
    // Only an index with a following key writes. The index moves at most one key per update, and
    // the key it reaches is written exactly.
    for (Channel& channel : m_channels) {
        const int i = channel.current;
        if (i < 0 || i >= static_cast<int>(channel.keys.size()) - 1)
            continue;
        const Key from = channel.keys[i];
        const Key to = channel.keys[i + 1];
        // Without smoothing, the value holds at the earlier key until the next key's time.
        Apply(channel, channel.smooth ? static_cast<float>(Between(from, to, m_time)) : from.value);
        if (to.time <= m_time) {
            channel.current = i + 1;
            Apply(channel, to.value);
        }
    }
}

void CAnimationEffector::UpdateBackwards(float dt)
{
    m_time -= dt;
    // A time that is not a number (a script's SetCurrentTime) is past the
    // start, as forwards it is past the end: the run ends on the first keys
    // instead of writing no-number values into the target for ever.
    if (!(m_time >= 0.0f)) {
        if (m_mode & ModePingPong) {
            // Back at the start, ping-pong turns forwards again.
            m_mode = ModePingPong;
            ToStart();
            Go();
        } else if (m_mode & ModeLoop) {
            ToFinish();
            Go();
        } else {
            EndPlain(false);
        }
        return;
    }
    for (Channel& channel : m_channels) {
        const int count = static_cast<int>(channel.keys.size());
        // The index leaves the one-past-last position once the time has gone back to the last key.
        if (channel.current == count && count != 0 && channel.keys.back().time >= m_time)
            channel.current = count - 1;
    }
    for (Channel& channel : m_channels) {
        const int i = channel.current;
        // Mirrors the forward pass: the segment runs from key i down to key i - 1.
        if (i <= 0 || i >= static_cast<int>(channel.keys.size()))
            continue;
        const Key from = channel.keys[i];
        const Key to = channel.keys[i - 1];
        Apply(channel, channel.smooth ? static_cast<float>(Between(from, to, m_time)) : from.value);
        if (to.time >= m_time) {
            channel.current = i - 1;
            Apply(channel, to.value);
        }
    }
}

}  // namespace EbrelFramework

void MakePositionKeysBySpline(EbrelFramework::CAnimationEffector* effector, const tarnVector& start,
                              const tarnVector& control1, const tarnVector& end,
                              const tarnVector& control2, unsigned int count, float duration,
                              float startTime)
{
    if (!effector)
        return;
    // A count of 0 makes the one key at the start.
    const float step = count ? 1.0f / static_cast<float>(count) : 0.0f;
    float t = 0.0f;
    // The keys go in together: one at a time, each would look through every
    // key before it.
    std::vector<EbrelFramework::CAnimationEffector::Key> xs, ys;
    xs.reserve(size_t(count) + 1);
    ys.reserve(size_t(count) + 1);
    // count + 1 samples; counted in 64 bits so that the largest count still
    // has its last sample.
    for (unsigned long long n = 0; n <= count; ++n) {
        const float u = 1.0f - t;
        const float b0 = u * u * u;
        const float b1 = 3.0f * t * u * u;
        const float b2 = 3.0f * t * t * u;
        const float b3 = t * t * t;
        // Sample times are spread evenly from startTime to startTime + duration.
        const float time = t * duration + startTime;
        // control2 takes the third Bernstein weight and end the fourth, whatever the order of the
        // parameters.
        const float x = b0 * start.x + b1 * control1.x + b2 * control2.x + b3 * end.x;
        const float y = b0 * start.y + b1 * control1.y + b2 * control2.y + b3 * end.y;
        xs.push_back({time, x});
        ys.push_back({time, y});
        t += step;
    }
    // Channel 1 is x and channel 2 is y, matching the setter table.
    effector->SetKeys(1, xs);
    effector->SetKeys(2, ys);
}
