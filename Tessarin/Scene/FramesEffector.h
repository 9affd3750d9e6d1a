// Drives the frames of a game object's animation by a timetable: keys say
// which frame must show at which time, and the effector steps the frames one
// at a time so that each key's frame is reached at the key's time. Its mode
// plays the keys once forwards or backwards, loops, or turns round at the
// ends:
//
//   mode  start      at the last key forwards   at the first key backwards
//    0    forwards   stop                        stop
//    1    backwards  stop                        stop
//    4    forwards   restart                     stop
//    5    backwards  stop                        restart (from the last key)
//    8    forwards   turn round                  stop
//    9    backwards  stop                        turn round
//   12    forwards   turn round                  turn round
//   13    backwards  turn round                  turn round
//   other values start by their lowest bit and stop at both ends.
//
// The target is the effector's parent, a game object; the animation is always
// the one that object shows now, so an object given a new animation is
// followed. "CreateFramesEffector" hands the effector to the entity manager,
// which owns it; it is destroyed with its target.
#pragma once

#include "Tessarin/Scene/Effector.h"

#include <map>

namespace Tessarin {

class CAnimation;
class CGameObjectBase;

class CFramesEffector : public EbrelFramework::CEffector {
public:
    CFramesEffector();
    ~CFramesEffector() override;

    // The object becomes the target; its animation stops playing by itself
    // and shows the start frame. Null is refused with a log line.
    void AttachToGameObject(CGameObjectBase* object);
    // The mode and the direction; the start frame when a target is attached.
    virtual void SetMode(int mode);
    // The key of that time shows this frame (a key of the same time is
    // replaced). A frame outside the animation's wraps round as SetFrame
    // wraps it; a time that is not a number is refused with a log line.
    virtual void SetKey(float time, int frame);
    // Starts from the start frame towards the first key (backwards: the last
    // key). True when it runs, also when it was running already; false
    // without keys or without a target.
    virtual bool Play();

    // Steps the frames due in this frame time. A step interval of 0 steps
    // once per update; the stepping ends where the run stops or restarts.
    void Update(float dt) override;

    // Whether a run is under way (a stopped run is not).
    bool IsPlaying() const { return m_playing; }
    int GetMode() const { return m_mode; }
    int GetDirection() const { return m_direction; }
    float GetInterval() const { return m_interval; }
    const std::map<float, int>& GetKeys() const { return m_keys; }

private:
    enum class EndAction { Stop, Restart, TurnRound };

    // The animation of the target game object; null without one.
    CAnimation* GetAnimation() const;
    // The frame a key stands for in the animation shown now.
    int KeyFrame(std::map<float, int>::const_iterator key) const;
    void ShowStartFrame(CAnimation* animation);
    EndAction AtEnd(bool forwards) const;
    void NextKey();
    void Halt();

    std::map<float, int> m_keys;
    std::map<float, int>::iterator m_current;
    int m_mode = 0;
    float m_timer = -1.0f;
    bool m_restartPending = false;
    float m_interval = 0.0f;
    int m_direction = 1;
    int m_step = 0;
    bool m_playing = false;
};

// A new frames effector, handed to the entity manager.
CFramesEffector* CreateFramesEffector();

}  // namespace Tessarin
