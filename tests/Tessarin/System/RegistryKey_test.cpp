#include "Tessarin/System/RegistryKey.h"

#include "headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The registry's store lives in a scratch configuration folder.
class RegistryKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / "veilmark_registry_key";
        fs::remove_all(folder);
        fs::create_directories(folder / "config");
        const char* old = std::getenv("XDG_CONFIG_HOME");
        savedConfig = old ? old : "";
        hadConfig = old != nullptr;
        UseConfig(folder / "config");
    }
    void TearDown() override
    {
        if (hadConfig)
            setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        platform::headless::Reset();
        fs::remove_all(folder);
    }
    // Points the store at another folder and forgets what was read.
    void UseConfig(const fs::path& config)
    {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        platform::headless::Reset();
    }

    fs::path folder;
    std::string savedConfig;
    bool hadConfig = false;
};

TEST_F(RegistryKeyTest, CreatesOpensAndRoundTripsValues)
{
    {
        CRegistryKey key("Control Panel\\Desktop");
        EXPECT_TRUE(key.IsOpened());
        EXPECT_TRUE(key.IsCreated());
        EXPECT_EQ("", key.GetString("SCRNSAVE.EXE"));
        const std::string longest(254, 'w');
        EXPECT_TRUE(key.SetString("SCRNSAVE.EXE", "C:\\Saver.scr"));
        EXPECT_TRUE(key.SetString("Longest", longest));
        EXPECT_EQ("C:\\Saver.scr", key.GetString("scrnsave.exe"));
        EXPECT_EQ(longest, key.GetString("Longest"));
        // One character more no longer fits the buffer with its terminator.
        EXPECT_TRUE(key.SetString("TooLong", longest + "w"));
        EXPECT_EQ("", key.GetString("TooLong"));
    }
    // The value was stored: a new object reads it from the file.
    platform::headless::Reset();
    CRegistryKey again("control panel\\desktop");
    EXPECT_TRUE(again.IsOpened());
    EXPECT_FALSE(again.IsCreated());
    EXPECT_EQ("C:\\Saver.scr", again.GetString("SCRNSAVE.EXE"));

    CRegistryKey child(again, "Colors");
    EXPECT_TRUE(child.IsOpened());
    EXPECT_TRUE(child.IsCreated());
    EXPECT_TRUE(child.SetString("Window", "255 255 255"));
    EXPECT_EQ("255 255 255", CRegistryKey("Control Panel\\Desktop\\Colors").GetString("Window"));
}

TEST_F(RegistryKeyTest, ValueFillingTheWholeBufferIsTerminated)
{
    // A value of exactly the buffer's size, stored without a terminating
    // zero, fills every byte the read offers.
    CRegistryKey key("Software\\Quelvane");
    ASSERT_TRUE(key.IsOpened());
    HKEY raw = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quelvane", 0, KEY_ALL_ACCESS, &raw));
    const std::string full(255, 'f');
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(raw, "Full", 0, REG_SZ, reinterpret_cast<const BYTE*>(full.data()),
                                            DWORD(full.size())));
    RegCloseKey(raw);
    EXPECT_EQ(full, key.GetString("Full"));
}

TEST_F(RegistryKeyTest, KeyThatCannotBeCreatedDoesNothing)
{
    // A store whose folder cannot exist (a file stands where it would be).
    std::ofstream(folder / "blocked") << "x";
    UseConfig(folder / "blocked");
    CRegistryKey key("Control Panel\\Desktop");
    EXPECT_FALSE(key.IsOpened());
    EXPECT_FALSE(key.IsCreated());
    EXPECT_EQ("", key.GetString("SCRNSAVE.EXE"));
    EXPECT_FALSE(key.SetString("SCRNSAVE.EXE", "x"));
    CRegistryKey child(key, "Colors");
    EXPECT_FALSE(child.IsOpened());
    EXPECT_FALSE(child.SetString("Window", "x"));
}

}  // namespace
