// Script values of objects that the program can delete while scripts still
// hold them: entities (the entity manager deletes them after Destroy) and the
// objects that live inside them (a screen's timer).
//
// OWNERSHIP RULE for every class derived from Tessarin::CScriptTracked:
//
//   * One owner per object, recorded in the object (GetOwnership):
//       Program  - the C++ code that created it (a parent object, a
//                  composition sequence that took it back from the entity
//                  manager, a test);
//       Script   - the script values that refer to it: the object was made
//                  by a script constructor bound with ScriptRef<T> as the
//                  class's held type and has not been handed over;
//       Manager  - the entity manager, from EntityManager::AddEntity until
//                  it deletes the entity.
//   * A script value never owns an object unless the owner is Script. When
//     the last script value of a Script-owned object is collected, the object
//     is deleted. Handing the object to the entity manager moves it from
//     Script to Manager, so collecting its values later deletes nothing.
//   * Every script value shares a lifeline with its object. The object's
//     destructor cuts it, and every later use of such a value from a script
//     is a script error ("attempt to use a deleted entity"), never a read of
//     freed memory. Comparing or printing such a value is not an error.
//
// How a binding keeps the rule:
//   * Pointers (T*, const T*) and references (T&) to tracked objects that a
//     bound function returns, or that program code passes into a script, are
//     pushed as borrowed values through the luabind converters below. No
//     policy is needed, and adopt() must never be used on them.
//   * A class that has a script constructor names ScriptRef<T> as its held
//     type: luabind::class_<T, luabind::bases<...>, Tessarin::ScriptRef<T>>.
//     The constructed object then belongs to its script value (unless its
//     own constructor already handed it to the entity manager). Never bind a
//     script constructor of a tracked class without that held type: luabind
//     would own the object on its own and delete it a second time.
//   * A plain object that cannot carry a lifeline itself (an engine animation
//     or particle system) and that its owner deletes or replaces goes to
//     scripts through PushBorrowed with a lifeline the owner keeps for it in
//     a ScriptLifelineSlot: the owner cuts the slot when it deletes or lets
//     go of the object, and script values of it then raise the same error.
//     Such a value never owns its object.
//   * Every tracked class's registration defines "__eq" as TrackedEquals and
//     "__tostring" as TrackedToString (a derived class inherits them from its
//     base), so that luabind's own comparison and printing, which cannot
//     report an error, never touch a value whose object is gone.
#pragma once

#include <luabind/luabind.hpp>
#include <luabind/detail/make_instance.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Tessarin {

// Shared by a tracked object and every script value that refers to it.
struct ScriptLifeline {
    bool alive = true;
    int scriptValues = 0;   // script values (and their transient copies)
    const char* kind = "object";
};

// Raised when a script uses a value whose object was deleted. luabind turns
// it into a script error with this message.
class ScriptObjectDeleted : public std::runtime_error {
public:
    explicit ScriptObjectDeleted(const char* kind)
        : std::runtime_error(std::string("attempt to use a deleted ") + kind) {}
};

class CScriptTracked {
public:
    enum class Ownership { Program, Script, Manager };

    Ownership GetOwnership() const { return m_ownership; }
    void SetOwnership(Ownership ownership) { m_ownership = ownership; }

    // The lifeline, made on first use.
    const std::shared_ptr<ScriptLifeline>& GetScriptLifeline();

protected:
    // kind names the object in the error message ("entity", "timer").
    explicit CScriptTracked(const char* kind) : m_kind(kind) {}
    CScriptTracked(const CScriptTracked&) = delete;
    CScriptTracked& operator=(const CScriptTracked&) = delete;
    // Cuts the lifeline: the script values of this object are dead from now.
    ~CScriptTracked();

    // Derived destructors that run code which may reach scripts can cut the
    // lifeline earlier, so that a script sees the object as gone at once.
    void CutScriptLifeline();
    // Cuts the lifeline and lets the next use make a new one. A destructor
    // that still hands the object to scripts does so on the new line, as
    // the base part that is left: values made before (perhaps as a derived
    // class whose part is gone) stay dead.
    void RenewScriptLifeline();

private:
    std::shared_ptr<ScriptLifeline> m_lifeline;
    const char* m_kind;
    Ownership m_ownership = Ownership::Program;
};

struct BorrowTag {};

// A script value's handle to a tracked object, used by luabind as the
// object's holder. The handle made from a raw pointer by a script
// constructor gives the object to the script; a borrowed one changes no
// ownership. Whichever handle of a Script-owned object goes last deletes it.
template <class T>
class ScriptRef {
public:
    ScriptRef() : m_object(nullptr) {}

    // A script constructor's new object: owned by the script unless the
    // object already belongs to someone else (a constructor that handed
    // itself to the entity manager).
    explicit ScriptRef(T* object) : m_object(object)
    {
        if (!object)
            return;
        if (object->GetOwnership() == CScriptTracked::Ownership::Program)
            object->SetOwnership(CScriptTracked::Ownership::Script);
        Attach();
    }

    ScriptRef(T* object, BorrowTag) : m_object(object)
    {
        if (object)
            Attach();
    }

    // A borrowed value that lives on the given lifeline (its owner's) rather
    // than the object's own.
    ScriptRef(T* object, std::shared_ptr<ScriptLifeline> life, BorrowTag) : m_object(object), m_life(std::move(life))
    {
        if (m_life)
            ++m_life->scriptValues;
    }

    ScriptRef(const ScriptRef& other) : m_object(other.m_object), m_life(other.m_life)
    {
        if (m_life)
            ++m_life->scriptValues;
    }
    ScriptRef(ScriptRef&& other) noexcept : m_object(other.m_object), m_life(std::move(other.m_life))
    {
        other.m_object = nullptr;
    }
    ScriptRef& operator=(ScriptRef other)
    {
        std::swap(m_object, other.m_object);
        std::swap(m_life, other.m_life);
        return *this;
    }
    ~ScriptRef() { Reset(); }

    // The object; null for an empty handle. A handle whose object was
    // deleted raises ScriptObjectDeleted: luabind reaches objects only
    // through here, inside calls that turn the exception into a script error.
    T* get() const
    {
        if (m_life && !m_life->alive)
            throw ScriptObjectDeleted(m_life->kind);
        return m_object;
    }

    // Whether the handle refers to an object that still exists.
    bool IsAlive() const { return m_life && m_life->alive; }

    // The lifeline the value lives on: a part of the object handed to
    // scripts lives on the same one.
    const std::shared_ptr<ScriptLifeline>& GetLifeline() const { return m_life; }

private:
    void Attach()
    {
        m_life = m_object->GetScriptLifeline();
        ++m_life->scriptValues;
    }

    void Reset()
    {
        if (!m_life)
            return;
        std::shared_ptr<ScriptLifeline> life = std::move(m_life);
        T* object = m_object;
        m_object = nullptr;
        if constexpr (std::is_base_of<CScriptTracked, T>::value) {
            if (--life->scriptValues == 0 && life->alive &&
                object->GetOwnership() == CScriptTracked::Ownership::Script)
                delete object;
        } else {
            --life->scriptValues;
            (void)object;
        }
    }

    T* m_object;
    std::shared_ptr<ScriptLifeline> m_life;
};

template <class T>
T* get_pointer(const ScriptRef<T>& ref)
{
    return ref.get();
}

// Pushes a tracked object as a borrowed script value; null pushes nil.
template <class T>
void PushTracked(lua_State* L, T* object)
{
    if (!object) {
        lua_pushnil(L);
        return;
    }
    // A script class derived in Lua from a bound class keeps its own value.
    if (luabind::get_back_reference(L, object))
        return;
    typedef typename std::remove_const<T>::type Object;
    luabind::detail::make_instance(L, ScriptRef<Object>(const_cast<Object*>(object), BorrowTag()));
}

// The lifeline an owner keeps for a plain object it owns (see the rule
// above). Made on first use; Cut ends it for every script value of the
// object, and the next use of the slot makes a new one for the next object.
class ScriptLifelineSlot {
public:
    explicit ScriptLifelineSlot(const char* kind) : m_kind(kind) {}
    ScriptLifelineSlot(const ScriptLifelineSlot&) = delete;
    ScriptLifelineSlot& operator=(const ScriptLifelineSlot&) = delete;
    ~ScriptLifelineSlot() { Cut(); }

    const std::shared_ptr<ScriptLifeline>& Get()
    {
        if (!m_lifeline) {
            m_lifeline = std::make_shared<ScriptLifeline>();
            m_lifeline->kind = m_kind;
        }
        return m_lifeline;
    }

    void Cut()
    {
        if (m_lifeline)
            m_lifeline->alive = false;
        m_lifeline.reset();
    }

private:
    std::shared_ptr<ScriptLifeline> m_lifeline;
    const char* m_kind;
};

// Pushes a plain object as a borrowed script value living on the owner's
// lifeline; null pushes nil.
template <class T>
void PushBorrowed(lua_State* L, T* object, const std::shared_ptr<ScriptLifeline>& life)
{
    if (!object) {
        lua_pushnil(L);
        return;
    }
    typedef typename std::remove_const<T>::type Object;
    luabind::detail::make_instance(L, ScriptRef<Object>(const_cast<Object*>(object), life, BorrowTag()));
}

// The same value as an object, for bindings that return it.
template <class T>
luabind::object BorrowedObject(lua_State* L, T* object, const std::shared_ptr<ScriptLifeline>& life)
{
    PushBorrowed(L, object, life);
    luabind::object value(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    return value;
}

// The "__eq" and "__tostring" of tracked classes: a deleted object compares
// equal to nothing but itself and prints as deleted.
bool TrackedEquals(const luabind::argument& a, const luabind::argument& b);
std::string TrackedToString(const luabind::argument& value);

}  // namespace Tessarin

namespace luabind {

// Every pointer or reference to a tracked object crosses into scripts as a
// borrowed ScriptRef; the conversions from scripts are luabind's own, which
// reach the object through ScriptRef::get.
template <class T>
struct default_converter<T*, typename std::enable_if<std::is_base_of<Tessarin::CScriptTracked, T>::value &&
                                                     !std::is_const<T>::value>::type>
    : detail::pointer_converter {
    using detail::pointer_converter::apply;
    void apply(lua_State* L, T* object) { Tessarin::PushTracked(L, object); }
};

template <class T>
struct default_converter<const T*, typename std::enable_if<std::is_base_of<Tessarin::CScriptTracked, T>::value>::type>
    : detail::const_pointer_converter {
    using detail::const_pointer_converter::apply;
    void apply(lua_State* L, const T* object) { Tessarin::PushTracked(L, object); }
};

template <class T>
struct default_converter<T&, typename std::enable_if<std::is_base_of<Tessarin::CScriptTracked, T>::value &&
                                                     !std::is_const<T>::value>::type>
    : detail::ref_converter {
    using detail::ref_converter::apply;
    void apply(lua_State* L, T& object) { Tessarin::PushTracked(L, &object); }
};

// A pointer held in a const variable: luabind::object(L, pointer) and
// luabind::push ask for the converter of exactly that type, which would
// otherwise be luabind's plain pointer converter.
template <class T>
struct default_converter<T* const, typename std::enable_if<std::is_base_of<Tessarin::CScriptTracked, T>::value>::type>
    : default_converter<T*> {
};

}  // namespace luabind
