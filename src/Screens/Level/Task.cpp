#include "src/Screens/Level/Task.h"

#include "Tessarin/Resources/Localization.h"
#include "Tessarin/Script/BindingRegistry.h"
#include "Tessarin/Script/Console.h"
#include "Tessarin/Script/ScriptHost.h"

namespace {

// The sets start with the bucket count the task list was tuned for.
const size_t kBuckets = 11;

}  // namespace

CTask::CTask(const std::string& singular) : CTask(singular, std::string(), false) {}

CTask::CTask(const std::string& singular, const std::string& plural) : CTask(singular, plural, false) {}

CTask::CTask(const std::string& singular, const std::string& plural, bool activeObjectTask)
    : m_singular(singular), m_plural(plural), m_toFind(kBuckets), m_inFlight(kBuckets),
      m_activeObject(activeObjectTask)
{
    CheckKey(m_singular);
    CheckKey(m_plural);
}

void CTask::CheckKey(const std::string& key)
{
    if (key.empty())
        return;
    Tessarin::CLocalization* table = Tessarin::CLocalization::GetInstance();
    std::string line;
    if (!table->HasString(key))
        line = "ERROR: std::string \"" + key + "\" was not found in localization";
    else if (table->GetString(key).empty())
        line = "WARNING: std::string \"" + key + "\" has empty localization";
    else
        return;
    Tessarin::PrintToConsole(line);
    Tessarin::CConsole::GetInstance()->ShowOutput();
}

void CTask::AddObject(const std::string& name)
{
    m_toFind.insert(name);
}

bool CTask::HasObject(const std::string& name) const
{
    return m_toFind.count(name) != 0;
}

void CTask::OnObjectFound(const std::string& name)
{
    m_toFind.erase(name);
    m_inFlight.insert(name);
}

void CTask::OnFindAnimationEnded(const std::string& name)
{
    m_inFlight.erase(name);
}

namespace {

// "CTask" is a value class: a task a script constructs belongs to its script
// value; every task handed to a script ("GetTask", "GetTasks", the panel's
// "UpdateTaskCaption") is a copy the script owns. Scripts never hold a
// pointer into a level's task list.
bool RegisterTaskBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<CTask>("CTask")
            .def(luabind::constructor<const std::string&>())
            .def(luabind::constructor<const std::string&, const std::string&>())
            .def(luabind::constructor<const std::string&, const std::string&, bool>())
            .def("AddObject", &CTask::AddObject)
            .def("HasObject", &CTask::HasObject)
            .def("GetTextSingular", &CTask::GetTextSingular)
            .def("GetTextPlural", &CTask::GetTextPlural)
            .def("IsActiveObjectTask", &CTask::IsActiveObjectTask)
            .def("GetNumberOfObjects", &CTask::GetNumberOfObjects)
            .def("GetNumberOfObjectsWithFindAnimationPlaying", &CTask::GetNumberOfObjectsWithFindAnimationPlaying)
            .def("OnObjectFound", &CTask::OnObjectFound)
    ];
    return true;
}

const bool s_taskBindingsRegistered = RegisterBinding(BindingOrder::Task, &RegisterTaskBindings);

}  // namespace
