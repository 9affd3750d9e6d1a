// The binding registry: every source file that makes classes or functions
// visible to scripts has one registration function, and the registry hands
// those functions to the Lua state before the state is used.
//
// Adding a file's script vocabulary:
//
//   1. Write one registration function for the file. It takes the Lua state
//      from the script host (ScriptHost::GetInstance()->GetState(), which
//      applies whatever is still pending first), declares the file's classes
//      and functions with luabind and returns true:
//
//        bool RegisterTimerBindings()
//        {
//            luabind::module(ScriptHost::GetInstance()->GetState())[
//                luabind::class_<Tessarin::Timer>("Timer") ... ];
//            return true;
//        }
//
//   2. Next to it, at file scope, the file's registrar hands the function to
//      the registry with the file's place in the order:
//
//        static const bool s_timerBindingsRegistered =
//            RegisterBinding(BindingOrder::Timer, &RegisterTimerBindings);
//
//   The place is one of the BindingOrder values below. Their order is the
//   order in which the Lua state learns the classes (a base class before the
//   classes derived from it), whatever order the linker runs the registrars
//   in. A new registering file needs a new value here, inserted where its
//   classes belong.
//
//   A registrar runs only when its object file is part of the program, so
//   keep it in the source file of the classes it binds (which the program
//   uses anyway), not in a file of its own that nothing else refers to.
#pragma once

#include <boost/function.hpp>

#include <vector>

typedef boost::function<bool()> BindingFunction;

// The place of each registration function in the order of application. The
// values are ranks only; registrations sharing a rank keep the order in
// which they were added, and functions added without one come after all.
enum class BindingOrder : int {
    Timer = 1,
    Animation,
    RenderClipper,
    Entity,
    SpriteEntity,
    CompositionElement,
    CompositionSequence,
    MouseHolder,
    CreditsText,
    AnimationEffector,
    AutoRegAnimationEffector,
    FramesEffector,
    AnimEntity,
    GUIControl,
    Slider,
    CheckBox,
    TextField,
    TextEntity,
    ButtonEntity,
    ListboxEntity,
    ScreenEntity,
    ScreenEx,
    Console,
    ScreenController,
    SPlayer,
    GameScreen,
    ScriptedGameScreen,
    Task,
    LevelScreen,
    GameState,
    PlayField,
    GameObjectBase,
    GameObject,
    ParticleSystemEntity,
    SoundEntity,
    MusicEntity,
    AmbientSoundEntity,
    Game,
    PreloadManager,
    Desktop,
    MovieEntity,
    NotificationCenter,
    Unordered = 1 << 30,
};

class BindingRegistry {
public:
    // The single registry, created empty on the first call (during static
    // initialisation, by the first registrar) and deleted at process exit.
    static BindingRegistry* GetInstance();

    // Appends the function after every pending function of the same or an
    // earlier place.
    void Add(const BindingFunction& function, BindingOrder order = BindingOrder::Unordered);

    // Calls every pending function in order and forgets them. The list is
    // emptied before the first call, so a function added while a flush runs
    // waits for the next flush. Nothing is caught: an exception from a
    // binding function leaves Flush, and the functions after it are dropped.
    void Flush();

    size_t GetPendingCount() const { return m_pending.size(); }

private:
    struct Entry {
        BindingOrder order;
        BindingFunction function;
    };

    BindingRegistry() {}
    BindingRegistry(const BindingRegistry&) = delete;
    BindingRegistry& operator=(const BindingRegistry&) = delete;
    static void DestroyInstance();

    std::vector<Entry> m_pending;
};

// Adds the function to the registry; always true, so that a file-scope
// registrar constant can be initialised with it.
bool RegisterBinding(const BindingFunction& function);
bool RegisterBinding(BindingOrder order, const BindingFunction& function);
