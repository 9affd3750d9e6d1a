/*
 * Keeps the lifeline that a tracked object shares with its script values, and gives tracked
 * classes their script comparison and printing. The lifeline is made on first request, marked dead
 * by the destructor, and can be renewed so that later values use a fresh one. Comparison and
 * printing reach each value's pointer through luabind's instance lookup, which raises
 * ScriptObjectDeleted for a dead value. They catch that and answer false or "deleted" instead.
 */
#include "Tessarin/Script/ScriptTracked.h"

#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>

#include <cstdio>

namespace Tessarin {

CScriptTracked::~CScriptTracked()
{
    CutScriptLifeline();
}

const std::shared_ptr<ScriptLifeline>& CScriptTracked::GetScriptLifeline()
{
    if (!m_lifeline) {
        m_lifeline = std::make_shared<ScriptLifeline>();
        // The lifeline outlives the object, so it keeps the kind for the error message.
        m_lifeline->kind = m_kind;
    }
    return m_lifeline;
}

void CScriptTracked::CutScriptLifeline()
{
    if (m_lifeline)
        m_lifeline->alive = false;
}

void CScriptTracked::RenewScriptLifeline()
{
    CutScriptLifeline();
    // Old values keep the dead line; the next GetScriptLifeline makes a live one.
    m_lifeline.reset();
}

namespace {

using luabind::detail::object_rep;

object_rep* InstanceOf(const luabind::argument& value)
{
    lua_State* L = value.interpreter();
    value.push(L);
    // Null when the value is no instance of a bound class (a number, nil).
    object_rep* rep = luabind::detail::get_instance(L, -1);
    lua_pop(L, 1);
    return rep;
}

// The id of the class the value was made as.
luabind::detail::class_id OwnClass(const object_rep* rep)
{
    return rep->crep()->classes().get(rep->crep()->type());
}

}  // namespace

bool TrackedEquals(const luabind::argument& a, const luabind::argument& b)
{
    object_rep* first = InstanceOf(a);
    object_rep* second = InstanceOf(b);
    if (!first || !second)
        return false;
    try {
        // Both as the first value's class, or else as the second's.
        luabind::detail::class_id id = OwnClass(first);
        void* p = first->get_instance(id).first;
        void* q = second->get_instance(id).first;
        // A Base value gives no pointer as Derived, so retry with the second value's own class.
        if (!q) {
            id = OwnClass(second);
            p = first->get_instance(id).first;
            q = second->get_instance(id).first;
        }
        // Two null pointers never count as equal.
        return p && p == q;
    } catch (const ScriptObjectDeleted&) {
        // Two distinct values of deleted objects: Lua already answered true
        // for a value compared with itself.
        return false;
    }
}

std::string TrackedToString(const luabind::argument& value)
{
    object_rep* rep = InstanceOf(value);
    if (!rep)
        return "?";
    const std::string name = rep->crep()->name();
    try {
        void* p = rep->get_instance(OwnClass(rep)).first;
        char address[32];
        std::snprintf(address, sizeof(address), "%p", p);
        return name + " object: " + address;
    } catch (const ScriptObjectDeleted&) {
        return name + " object: deleted";
    }
}

}  // namespace Tessarin
