/*
 * Tests a task built from a singular and a plural localisation key. Building one checks each key
 * against the localisation table and prints exact console lines. Object names move from listed, to
 * found with a find animation playing, to gone, with counts that follow each step. Scripts can
 * build and query the same class. The fixture reads only the console lines printed since the
 * marker it last printed, so Mark must run before the first NewConsoleLines call.
 */
#include "src/Screens/Level/Task.h"

#include "Tessarin/Resources/Localization.h"
#include "Tessarin/Script/Console.h"
#include "tests/src/Screens/LevelTestSupport.h"

#include <deque>
#include <string>
#include <vector>

using Tessarin::CConsole;

namespace {

class TaskTest : public leveltest::LevelTest {
protected:
    // The console lines printed since the last call, oldest first.
    std::vector<std::string> NewConsoleLines()
    {
        // Walks the output from its front until the current marker, putting each line at the start
        // of the result, so the result is in reverse of the deque's order; then a new marker is
        // printed.
        const std::deque<std::string>& output = CConsole::GetInstance()->GetOutput();
        std::vector<std::string> lines;
        for (const std::string& line : output) {
            if (line == m_marker)
                break;
            lines.insert(lines.begin(), line);
        }
        Mark();
        return lines;
    }
    void Mark()
    {
        // The counter makes each marker unique, so an older marker still in the output cannot end
        // the scan early.
        m_marker = "--- mark " + std::to_string(++m_marks);
        CConsole::GetInstance()->Print(m_marker);
        // Hiding the console after each mark means a later visibility check reflects only what
        // happened since this mark.
        CConsole::GetInstance()->SetVisible(false);
    }

private:
    std::string m_marker;
    int m_marks = 0;
};

}  // namespace

// Each given key is checked against the table, the singular first, with the
// exact console lines; the task keeps its keys whatever the check says.
TEST_F(TaskTest, KeysAreCheckedAgainstTheLocalisationTable)
{
    struct Case {
        std::string singular, plural;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"TASK_KEY", "", {}},
        {"", "", {}},
        {"NO_SUCH_KEY", "", {"ERROR: std::string \"NO_SUCH_KEY\" was not found in localization"}},
        {"TASK_EMPTY", "", {"WARNING: std::string \"TASK_EMPTY\" has empty localization"}},
        {"TASK_FEATHER", "TASK_FEATHERS", {}},
        {"NO_ONE", "TASK_EMPTY",
         {"ERROR: std::string \"NO_ONE\" was not found in localization",
          "WARNING: std::string \"TASK_EMPTY\" has empty localization"}},
    };
    // Without this mark, the first case would also collect lines printed during SetUp.
    Mark();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.singular + "/" + c.plural);
        const CTask task(c.singular, c.plural);
        EXPECT_EQ(c.lines, NewConsoleLines());
        EXPECT_EQ(c.singular, task.GetTextSingular());
        EXPECT_EQ(c.plural, task.GetTextPlural());
    }
    // A missing key shows the console.
    const CTask missing("NO_SUCH_KEY");
    // The last NewConsoleLines call hid the console, so only this constructor can have made it
    // visible.
    EXPECT_TRUE(CConsole::GetInstance()->IsVisible());
}

// A name passes through to find, in flight and gone; the counts follow.
TEST_F(TaskTest, ObjectNamesPassThroughThreeStates)
{
    CTask task("TASK_FEATHER", "TASK_FEATHERS", true);
    EXPECT_TRUE(task.IsActiveObjectTask());
    task.AddObject("Feather1");
    // The repeated name is counted once, so two names are listed, not three.
    task.AddObject("Feather1");
    task.AddObject("Feather2");
    EXPECT_EQ(2u, task.GetNumberOfObjects());

    // Finding a name takes it off the list and starts its find animation.
    task.OnObjectFound("Feather1");
    EXPECT_FALSE(task.HasObject("Feather1"));
    EXPECT_TRUE(task.HasObject("Feather2"));
    EXPECT_EQ(1u, task.GetNumberOfObjects());
    EXPECT_EQ(1u, task.GetNumberOfObjectsWithFindAnimationPlaying());

    // A name never added still joins the flight.
    task.OnObjectFound("Stranger");
    EXPECT_EQ(1u, task.GetNumberOfObjects());
    EXPECT_EQ(2u, task.GetNumberOfObjectsWithFindAnimationPlaying());

    task.OnFindAnimationEnded("Feather1");
    // The second end for the same name changes nothing, so the count drops only from 2 to 1.
    task.OnFindAnimationEnded("Feather1");
    EXPECT_EQ(1u, task.GetNumberOfObjectsWithFindAnimationPlaying());

    // Copies are independent.
    CTask copy = task;
    copy.OnObjectFound("Feather2");
    EXPECT_TRUE(task.HasObject("Feather2"));
    EXPECT_FALSE(copy.HasObject("Feather2"));
}

// The script class: three constructors and every method.
TEST_F(TaskTest, ScriptsMakeAndAskTasks)
{
    Run(R"(
        local one = CTask("TASK_KEY")
        local two = CTask("TASK_FEATHER", "TASK_FEATHERS")
        local three = CTask("TASK_FEATHER", "TASK_FEATHERS", true)
        two:AddObject("A")
        two:AddObject("B")
        two:OnObjectFound("A")
        task_results = {
            one:GetTextSingular(), one:GetTextPlural(), tostring(one:IsActiveObjectTask()),
            two:GetTextPlural(), tostring(three:IsActiveObjectTask()),
            two:GetNumberOfObjects(), two:GetNumberOfObjectsWithFindAnimationPlaying(),
            tostring(two:HasObject("A")), tostring(two:HasObject("B")),
        }
    )");
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::object results = luabind::globals(L)["task_results"];
    ASSERT_EQ(LUA_TTABLE, luabind::type(results));
    std::vector<std::string> got;
    // The table holds nine entries, read by Lua's 1-based index.
    for (int i = 1; i <= 9; ++i) {
        luabind::object value = results[i];
        lua_State* S = value.interpreter();
        value.push(S);
        // lua_tostring turns numbers such as 1 into "1" and returns null for other types, which
        // are recorded as "?".
        got.push_back(lua_tostring(S, -1) ? lua_tostring(S, -1) : "?");
        lua_pop(S, 1);
    }
    const std::vector<std::string> expected = {"TASK_KEY", "", "false", "TASK_FEATHERS", "true", "1", "1",
                                               "false", "true"};
    EXPECT_EQ(expected, got);
}
