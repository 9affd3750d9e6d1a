// The script classes of the engine values that the scene classes give to
// scripts: points ("Vector"), rectangles ("Rect") and particle systems with their description
// ("tarnParticleSystem", "tarnParticleSystemInfo"). A "Rect" made without
// coordinates reads (0, 0, 0, 0).
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/Script/ScriptTracked.h"
#include "engine2d/tarnParticleSystem.h"
#include "engine2d/tarnRect.h"
#include "engine2d/tarnVector.h"

#include <luabind/operator.hpp>

// The script operators of "Vector" that the engine's point class has no
// operator for; found by luabind through the point class's namespace.
static tarnVector operator-(const tarnVector& v)
{
    return tarnVector(-v.x, -v.y);
}

static tarnVector operator/(const tarnVector& v, float divisor)
{
    return tarnVector(v.x / divisor, v.y / divisor);
}

// Exact equality of both components: never for a component that is NaN.
static bool operator==(const tarnVector& a, const tarnVector& b)
{
    return a.x == b.x && a.y == b.y;
}

namespace {

float VectorLength(const tarnVector& v)
{
    return v.Length();
}

// Rotates the script's own vector in place and gives that same value back,
// so that a chained call never holds a pointer into a value that the
// collector may take.
luabind::object RotateVector(const luabind::argument& self, float angle)
{
    luabind::object_cast<tarnVector*>(self)->Rotate(angle);
    lua_State* L = self.interpreter();
    self.push(L);
    luabind::object value(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    return value;
}

// The vector's own angle for nil; the signed angle to the other vector
// otherwise. The argument is required.
float VectorAngle(const tarnVector& v, const tarnVector* other)
{
    return v.Angle(other);
}

void FireParticleSystem(tarnParticleSystem& system)
{
    system.Fire();
}

void StopParticleSystem(tarnParticleSystem& system, bool kill)
{
    system.Stop(kill);
}

// The emitter's description, a part of it: a script value of it lives on the
// emitter's lifeline, so it dies with the emitter. The script value of the
// emitter is reached as its handle (luabind hands a bound function the
// holder of the value when asked for it).
luabind::object GetParticleSystemInfo(const Tessarin::ScriptRef<tarnParticleSystem>& system)
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    return Tessarin::BorrowedObject(L, &system.get()->info, system.GetLifeline());
}

void SetParticleSystemInfo(tarnParticleSystem& system, const tarnParticleSystemInfo& info)
{
    system.info = info;
}

// Ownership: a "Vector" or a "Rect" that a script constructs, or receives as a result, is a
// value the script owns (luabind's own copy). A "tarnParticleSystem" is never
// made by a script: it is always borrowed from the entity that owns it, on a
// lifeline the entity cuts when it deletes the emitter (so it compares and
// prints as a tracked value), and its "info" is a part of it, read and
// written in place, whose value dies with the emitter as well.
bool RegisterSceneValueBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<tarnVector>("Vector")
            .def(luabind::constructor<>())
            .def(luabind::constructor<float, float>())
            .def_readwrite("x", &tarnVector::x)
            .def_readwrite("y", &tarnVector::y)
            .def("Length", &VectorLength)
            .def("Rotate", &RotateVector)
            .def("Angle", &VectorAngle)
            .def(-luabind::const_self)
            .def(luabind::const_self + luabind::other<const tarnVector&>())
            .def(luabind::const_self - luabind::other<const tarnVector&>())
            .def(luabind::const_self * float())
            .def(luabind::const_self / float())
            .def(luabind::const_self == luabind::other<const tarnVector&>()),
        luabind::class_<tarnRect>("Rect")
            .def(luabind::constructor<>())
            .def(luabind::constructor<float, float, float, float>())
            .def_readwrite("x1", &tarnRect::x1)
            .def_readwrite("y1", &tarnRect::y1)
            .def_readwrite("x2", &tarnRect::x2)
            .def_readwrite("y2", &tarnRect::y2),
        luabind::class_<tarnParticleSystemInfo>("tarnParticleSystemInfo")
            .def_readwrite("fDirection", &tarnParticleSystemInfo::fDirection)
            .def("__eq", &Tessarin::TrackedEquals)
            .def("__tostring", &Tessarin::TrackedToString),
        luabind::class_<tarnParticleSystem>("tarnParticleSystem")
            .def("Fire", &FireParticleSystem)
            .def("Stop", &StopParticleSystem)
            .property("info", &GetParticleSystemInfo, &SetParticleSystemInfo)
            .def("__eq", &Tessarin::TrackedEquals)
            .def("__tostring", &Tessarin::TrackedToString)
    ];
    return true;
}

const bool s_sceneValueBindingsRegistered = RegisterBinding(BindingOrder::Unordered, &RegisterSceneValueBindings);

}  // namespace
