#include "src/Base/DemoApp.h"

#include "Tessarin/Core/StartupFixture.h"
#include "Tessarin/Entities/EntityManager.h"

#include <gtest/gtest.h>

namespace {

class DemoAppTest : public startup::StartupTest {};

const std::vector<std::string> kTeardown = {
    "----HINT: EntityManager is destroyed (0).",
    "----HINT: AudioManager is destroyed (0).",
    "----HINT: ResourceManager is destroyed.",
    "----HINT: TARN is destroyed.",
};

std::vector<std::string> Tail(const std::vector<std::string>& lines, size_t n)
{
    return std::vector<std::string>(lines.end() - std::min(n, lines.size()), lines.end());
}

}  // namespace

TEST_F(DemoAppTest, EscapeOrTheCloseButtonEndTheProgramWithItsTeardown) {
    for (const char* how : {"escape", "close"}) {
        SCOPED_TRACE(how);
        {
            DemoApp app(SaveFolder());
            ASSERT_TRUE(app.Initiate());
            // The demonstration's two entities wait for their admission.
            EXPECT_EQ(2u, app.GetEntityManager()->GetPending().size());
            EXPECT_EQ(1u, app.GetChildren().size());
            if (std::string(how) == "escape") {
                platform::headless::KeyDown("Escape");
            } else {
                platform::headless::Event close;
                close.type = platform::headless::Event::Close;
                platform::headless::PostEvent(close);
            }
            app.Run();
            EXPECT_TRUE(app.IsQuit());
            EXPECT_EQ(2u, app.GetEntityManager()->GetEntities().size());
        }
        EXPECT_EQ(kTeardown, Tail(CoreLogLines(), kTeardown.size()));
        // The window mode is written back to the player's settings.
        EXPECT_NE(std::string::npos, startup::ReadFile(SavePath("app.ini")).find("Windowed=1"));
    }
}
