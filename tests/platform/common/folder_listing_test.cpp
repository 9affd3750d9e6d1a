// A folder's listing shared by a batch of saves: the folder is read once for
// the whole batch, and each save still finds and removes what it would find
// and remove on its own.
#include "folder_listing.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "paths.h"
#include "safe_file.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> g_removed;
void RecordRemoved(const std::string& path) { g_removed.push_back(path); }

class FolderListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/veilmark-listing-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        g_removed.clear();
        platform::SetRemovedTemporaryReporter(&RecordRemoved);
    }
    void TearDown() override {
        platform::SetRemovedTemporaryReporter(nullptr);
        fs::remove_all(folder);
    }
    // A save as the game's writers make one: the name resolved ignoring
    // case, then the file replaced.
    int Save(const std::string& name, const std::string& bytes) const {
        return platform::ReplaceFileContents(platform::ResolvePath((folder / name).string()), bytes);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

// Within a batch: a file made by an earlier save of the batch is found by a
// later one under another case, a file that was there is found so too, a
// stale temporary of each file saved goes (with a row) and a link named
// like one stays; the folder is read once. After the batch, a save sees the
// folder as it is again.
TEST_F(FolderListingTest, ABatchReadsItsFolderOnceAndEachSaveFindsWhatItWouldAlone) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string dead = std::to_string(child);
    WriteFile(folder / ("Anna.xml." + dead + "-1.tmp"), "half a save");
    WriteFile(folder / ("CASE.XML." + dead + "-2.tmp"), "half a save");
    WriteFile(folder / "CASE.XML", "old");
    WriteFile(folder / "elsewhere", "someone's");
    fs::create_symlink(folder / "elsewhere", folder / ("Bob.xml." + dead + "-3.tmp"));

    {
        const platform::SharedFolderListing batch(folder.string());
        const unsigned long before = platform::FolderReadsForTesting();
        ASSERT_EQ(Save("Anna.xml", "1"), 0);
        ASSERT_EQ(Save("ANNA.XML", "2"), 0);
        ASSERT_EQ(Save("case.xml", "3"), 0);
        ASSERT_EQ(Save("Bob.xml", "4"), 0);
        EXPECT_EQ(platform::FolderReadsForTesting() - before, 1u);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"Anna.xml", "Bob.xml", "Bob.xml." + dead + "-3.tmp", "CASE.XML",
                                                 "elsewhere"}));
    EXPECT_EQ(ReadFile(folder / "Anna.xml"), "2");
    EXPECT_EQ(ReadFile(folder / "CASE.XML"), "3");
    EXPECT_EQ(ReadFile(folder / "elsewhere"), "someone's");
    std::sort(g_removed.begin(), g_removed.end());
    EXPECT_EQ(g_removed, (std::vector<std::string>{(folder / ("Anna.xml." + dead + "-1.tmp")).string(),
                                                   (folder / ("CASE.XML." + dead + "-2.tmp")).string()}));

    WriteFile(folder / "Late.xml", "made after the batch");
    ASSERT_EQ(Save("late.xml", "5"), 0);
    EXPECT_EQ(ReadFile(folder / "Late.xml"), "5");
    EXPECT_FALSE(fs::exists(folder / "late.xml"));
}

}  // namespace
