// A composition played as one: an ordered list of composition elements that
// the sequence owns, updates and draws, on one clock with a duration, a speed,
// an optional start delay and an optional stop time, played once (then
// stopping or destroying itself and calling a script end action) or
// cyclically. The sequence is itself an element without an animation, so
// sequences nest, and a render clipper that can restrict its drawing to a
// rectangle. Parent elements can be declared by element names and are looked
// up when the sequence next plays, updates or draws.
//
// A top-level sequence hands itself to the entity manager the first time it is
// attached to a parent entity; the entity manager then updates and draws it.
// List order is update order; drawing runs the other way, so the first
// element is drawn on top.
//
// Ownership: the sequence owns its elements. An element already owned by a
// sequence (this one or another), the entity manager's, the sequence itself,
// or a sequence that this one hangs in cannot be added: one owner, no cycle.
// A sequence that another sequence owns does not join the entity manager when
// it is attached.
#pragma once

#include "Tessarin/Core/RefCounter.h"
#include "Tessarin/Core/ScriptInvocationArg.h"
#include "Tessarin/Entities/RenderClipper.h"
#include "Tessarin/Scene/CompositionElement.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tessarin {

class CCompositionSequence : public CCompositionElement, public CRenderClipper {
public:
    typedef CInvocationArg<CCompositionSequence*> EndAction;

    // Stopped (the entity paused), not registered, clock at 0, duration 1
    // but not set, speed 1, destroyed at its end.
    CCompositionSequence();
    // The end action, the parent names and the elements go (each element with
    // its last holder), then the element and entity parts.
    ~CCompositionSequence() override;

    void Update(float dt) override;
    void Render() override;
    // The first attachment hands the sequence to the entity manager, unless
    // another sequence owns it.
    void OnAttached() override;

    void SetTransformDirty(bool dirty) override;
    // Nested in another sequence: the element's own visibility there;
    // otherwise the entity's visible flag.
    void SetVisible(bool visible) override;
    void Rewind(float time) override;
    void Rewind(bool toEnd) override;

    // False (logged, nothing changes) for what cannot be owned here; see
    // above. An element the entity manager holds as pending is taken back.
    bool AddElement(CCompositionElement* element);
    // Deletes the element unless something still runs it (then it goes when
    // that finishes). Nothing for an element not in the list.
    void RemoveElement(CCompositionElement* element);
    // The named element becomes the child element of the other when the
    // sequence next resolves them. Ignored for empty or equal names.
    void RegisterParentInfo(const std::string& child, const std::string& parent);
    // The first element in list order with exactly this entity name.
    CCompositionElement* GetElementByName(const std::string& name) const;
    const std::vector<std::shared_ptr<CCompositionElement>>& GetElements() const { return m_elements; }

    void SetDuration(float seconds);
    float GetDuration() const { return m_duration; }
    bool IsDurationSet() const { return m_durationSet; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_speed; }
    void SetCyclic(bool cyclic) { m_cyclic = cyclic; }
    bool IsCyclic() const { return m_cyclic; }
    void SetDestroysOnEnd(bool on) { m_destroysOnEnd = on; }
    bool IsDestroysOnEnd() const { return m_destroysOnEnd; }
    void SetConsiderParentOpacity(bool on) { m_considerParentOpacity = on; }
    float GetCurrentTime() const { return m_currentTime; }
    bool IsSequencePaused() const { return m_sequencePaused; }
    bool IsDelayed() const { return m_delayed; }
    float GetStopTime() const { return m_stopTime; }
    bool IsRegistered() const { return m_registered; }

    // From the start: parent names resolved, element durations raised to the
    // sequence's, everything rewound, running.
    void Play();
    // As Play, but the clock waits for the delay first.
    void PlayWithDelay(float delay);
    // From the start time, pausing itself when the clock reaches the stop
    // time (-1: none).
    void PlayFrom(float start, float stop);
    void PlayFrom(float start);
    // The sequence's own pause: the clock and the elements stand.
    void Pause() { m_sequencePaused = true; }
    // Continues a paused sequence; restarts one that is not paused.
    void Resume();

    // The end action calls the global script function of that name, or that
    // method of the object, with the sequence; script errors are reported and
    // go no further.
    void SetEndAction(const std::string& function);
    void SetEndAction(const std::string& function, const luabind::object& object);
    void SetEndAction(EndAction* action) { m_endAction = action; }

private:
    void ResolveParentInfo();
    void RaiseEffectorDurations();
    void InvokeEndAction();
    // Whether the element is this sequence or one this sequence hangs in.
    bool IsThisOrAbove(const CCompositionElement* element) const;

    bool m_speedSet = false;
    bool m_durationSet = false;
    bool m_cyclic = false;
    bool m_delayed = false;
    bool m_destroysOnEnd = true;
    bool m_sequencePaused = false;
    bool m_registered = false;
    bool m_considerParentOpacity = true;
    std::vector<std::shared_ptr<CCompositionElement>> m_elements;
    std::unordered_map<std::string, std::string> m_parentInfo;
    float m_duration = 1.0f;
    float m_currentTime = 0.0f;
    float m_speed = 1.0f;
    float m_delay = 0.0f;
    float m_stopTime = -1.0f;
    CPointer<EndAction> m_endAction;
};

// A new, empty sequence; not handed to the entity manager.
CCompositionSequence* CreateCompositionSequence();

}  // namespace Tessarin
