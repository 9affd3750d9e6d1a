#include "Tessarin/System/GameLog.h"

#include "Tessarin/Core/Engine.h"
#include "platform/common/safe_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

const char kFooter[] = "</TBODY></TABLE></FONT><FONT color=\"#999999\"></P></FONT></body></html>";

// The log with a fixed clock (day given per start, 09:07:03) and a fixed
// system report, writing into a scratch folder.
class GameLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("veilmark_gamelog_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = folder / "Log.html";
        log->SetPath(path.string());
        log->SetClock([this] {
            std::tm t = {};
            t.tm_mday = day;
            t.tm_mon = 1;
            t.tm_year = 111;
            t.tm_hour = 9;
            t.tm_min = 7;
            t.tm_sec = 3;
            return t;
        });
        log->SetSystemReportSource([this] {
            GameLog::SystemReport report;
            report.computerName = computerName;
            report.os = "Linux 6.1.0";
            report.language = "English (United States)";
            report.processor = "GenuineIntel, Test CPU, ~2400 Mhz";
            report.video = "Software Device, D3D Driver: vm.so, Version: 1.0.0.0, MaxSimultaneousTextures: 2";
            report.memory = "physical 1024.0 mb (available 512.0 mb), virtual 2048.0 mb (available 1024.0 mb)";
            return report;
        });
    }
    void TearDown() override
    {
        log->SetClock(nullptr);
        log->SetSystemReportSource(nullptr);
        log->SetPath("");
        fs::remove_all(folder);
    }

    // One start of the program with its own computer name and date, and
    // two rows.
    void Start(int n)
    {
        computerName = "pc" + std::to_string(n);
        day = n;
        log->WriteHeader();
        log->Info("first row of start " + std::to_string(n));
        log->Warning("second row of start " + std::to_string(n));
    }

    GameLog* log = GameLog::GetInstance();
    fs::path folder;
    fs::path path;
    std::string computerName = "veilmark-test";
    int day = 5;
};

}  // namespace

TEST_F(GameLogTest, FirstRunIsHeaderStartBlockRowAndFooter) {
    log->WriteHeader();
    const std::string header = ReadFile(path);
    EXPECT_EQ(std::string(kFooter), header.substr(header.size() - 70));
    log->Info("<b>markup</b> & text");
    EXPECT_EQ(ReadFile(VEILMARK_FIXTURES "/Tessarin/System/first_run_with_row_log.html"), ReadFile(path));
}

TEST_F(GameLogTest, TagsAndTimeStamps) {
    log->WriteHeader();
    log->Debug("d");
    log->Error("e");
    log->Warning("w");
    const std::string text = ReadFile(path);
    EXPECT_NE(std::string::npos, text.find("09:07:03:  \t\t</FONT></TD>\t<TD"));
    EXPECT_NE(std::string::npos, text.find("<FONT color=\"green\">Debug:</FONT>\r\n\t\t</STRONG></FONT>d\t</FONT>"));
    EXPECT_NE(std::string::npos, text.find("<FONT color=\"red\">Error:</FONT>\r\n\t\t</STRONG></FONT>e\t</FONT>"));
    EXPECT_NE(std::string::npos, text.find("<FONT color=\"blue\">Warning:</FONT>\r\n\t\t</STRONG></FONT>w\t</FONT>"));
    EXPECT_LT(text.find(">d\t"), text.find(">e\t"));
    EXPECT_LT(text.find(">e\t"), text.find(">w\t"));
    EXPECT_EQ(std::string(kFooter), text.substr(text.size() - 70));
    EXPECT_NE(std::string::npos, text.find("05.02.2011, 09:07</FONT>"));
}

TEST_F(GameLogTest, ThreeEarlierStartsAllRemain) {
    for (int n = 1; n <= 3; ++n)
        Start(n);
    const std::string before = ReadFile(path);
    Start(4);
    const std::string after = ReadFile(path);
    // Everything between the old header and footer is kept as it was.
    EXPECT_EQ(before.substr(0, before.size() - 70), after.substr(0, before.size() - 70));
    for (int n = 1; n <= 4; ++n) {
        EXPECT_NE(std::string::npos, after.find("Computername: pc" + std::to_string(n) + "<"));
        EXPECT_NE(std::string::npos, after.find("0" + std::to_string(n) + ".02.2011, 09:07"));
        EXPECT_NE(std::string::npos, after.find("second row of start " + std::to_string(n)));
    }
}

TEST_F(GameLogTest, FiveEarlierStartsRemainTheOldestWithoutItsDateRows) {
    for (int n = 1; n <= 5; ++n)
        Start(n);
    Start(6);
    const std::string text = ReadFile(path);
    EXPECT_EQ(6u, Count(text, "Computername:"));
    EXPECT_EQ(std::string::npos, text.find("01.02.2011"));
    EXPECT_NE(std::string::npos, text.find("02.02.2011"));
    EXPECT_NE(std::string::npos, text.find("first row of start 1"));
    // The oldest block now begins at the table row of its computer name,
    // right after the header.
    const std::string afterHeader = text.substr(text.find("<TBODY>\r\n") + 9);
    EXPECT_EQ(0u, afterHeader.find("\t\t\t<TR>\r\n\t\t\t\t<TD width=\"96\" colSpan=\"2\" height=\"1\">\r\n"
                                   "\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">Computername: pc1<"));
}

TEST_F(GameLogTest, SixEarlierStartsKeepTheLastFive) {
    for (int n = 1; n <= 7; ++n)
        Start(n);
    const std::string text = ReadFile(path);
    EXPECT_EQ(6u, Count(text, "Computername:"));
    EXPECT_EQ(std::string::npos, text.find("pc1<"));
    EXPECT_EQ(std::string::npos, text.find("row of start 1"));
    EXPECT_EQ(std::string::npos, text.find("02.02.2011"));
    for (int n = 2; n <= 7; ++n)
        EXPECT_NE(std::string::npos, text.find("second row of start " + std::to_string(n)));
    const std::string afterHeader = text.substr(text.find("<TBODY>\r\n") + 9);
    EXPECT_NE(std::string::npos, afterHeader.substr(0, 200).find("Computername: pc2<"));
}

TEST_F(GameLogTest, EarlierStartsKeptExactly) {
    // The golden first run gives the header and, with its computer name and
    // date exchanged, the start block of any start.
    const std::string golden = ReadFile(VEILMARK_FIXTURES "/Tessarin/System/first_run_with_row_log.html");
    const size_t headerEnd = golden.find("<TBODY>\r\n") + 9;
    const std::string header = golden.substr(0, headerEnd);
    const auto block = [&](int n) {
        std::string text = golden.substr(headerEnd, golden.find("<TR>\r\n\t<TD width=\"12\"") - headerEnd);
        text.replace(text.find("05.02.2011"), 10, "0" + std::to_string(n) + ".02.2011");
        text.replace(text.find("veilmark-test"), 13, "pc" + std::to_string(n));
        return text;
    };
    // Line starts counted back from a position in the stored text.
    const auto lineStart = [](const std::string& text, size_t at, int linesUp) {
        size_t start = text.rfind("\r\n", at) + 2;
        for (int i = 0; i < linesUp; ++i)
            start = text.rfind("\r\n", start - 3) + 2;
        return start;
    };

    for (int earlier : {3, 5, 6}) {
        SCOPED_TRACE(earlier);
        fs::remove(path);
        for (int n = 1; n <= earlier; ++n)
            Start(n);
        const std::string before = ReadFile(path);
        size_t kept = headerEnd;
        if (earlier >= 5) {
            // From the table row (two lines up) of the fifth-last computer name.
            size_t at = before.size();
            for (int i = 0; i < 5; ++i)
                at = before.rfind("Computername:", at - 1);
            kept = lineStart(before, at, 2);
        }
        computerName = "pc" + std::to_string(earlier + 1);
        day = earlier + 1;
        log->WriteHeader();
        EXPECT_EQ(header + before.substr(kept, before.size() - 70 - kept) + block(earlier + 1) + kFooter,
                  ReadFile(path));
    }
}

TEST_F(GameLogTest, ForeignOrDamagedFilesAreReplaced) {
    // A file this log never wrote is not kept at the next start.
    WriteFile(path, "<html>not a game log</html>\r\nline\r\n");
    log->WriteHeader();
    EXPECT_EQ(std::string::npos, ReadFile(path).find("not a game log"));

    // A file of this log cut short (by something else) lost its footer: the
    // row must not overwrite its last 70 bytes blindly, nor drop the rows it
    // holds; its complete lines are kept and the row follows them.
    log->Info("a row before the damage");
    const std::string complete = ReadFile(path);
    const std::string cut = complete.substr(0, complete.size() - 30);
    WriteFile(path, cut);
    log->Info("after the damage");
    std::string text = ReadFile(path);
    EXPECT_EQ(cut.substr(0, cut.rfind("\r\n") + 2), text.substr(0, cut.rfind("\r\n") + 2));
    EXPECT_EQ(1u, Count(text, "<html>"));
    EXPECT_EQ(1u, Count(text, "Computername:"));
    EXPECT_EQ(1u, Count(text, "a row before the damage"));
    EXPECT_NE(std::string::npos, text.find("after the damage\t</FONT></TD>\r\n</TR>\r\n</TBODY>"));
    EXPECT_EQ(std::string(kFooter), text.substr(text.size() - 70));

    // A file removed while the program runs is started again.
    fs::remove(path);
    log->Info("after the removal");
    text = ReadFile(path);
    EXPECT_NE(std::string::npos, text.find("after the removal"));
    EXPECT_EQ(std::string(kFooter), text.substr(text.size() - 70));

    // A named pipe in the log's place is never waited on: it is replaced at
    // once (bounded by an alarm, which would end a start that waited).
    fs::remove(path);
    ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
    EXPECT_EXIT(
        {
            alarm(20);
            log->WriteHeader();
            log->Info("after the pipe");
            std::exit(fs::is_regular_file(path) && ReadFile(path).find("after the pipe") != std::string::npos ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A full disk (every write failing part-way) never cuts the log short: the
// file stays as it was, complete with its footer and every earlier row, and
// the next row that can be written follows them.
TEST_F(GameLogTest, AFullDiskNeverCutsTheLog) {
    Start(1);
    const std::string before = ReadFile(path);
    platform::SetReplaceFailureForTesting(ENOSPC);
    log->Error(std::string(100000, 'x'));
    EXPECT_EQ(before, ReadFile(path)) << "a row";
    computerName = "pc2";
    log->WriteHeader();
    EXPECT_EQ(before, ReadFile(path)) << "a start";
    platform::SetReplaceFailureForTesting(0);

    log->Info("the disk has room again");
    const std::string text = ReadFile(path);
    EXPECT_EQ(before.substr(0, before.size() - 70), text.substr(0, before.size() - 70));
    EXPECT_NE(std::string::npos, text.find("the disk has room again"));
    EXPECT_EQ(std::string(kFooter), text.substr(text.size() - 70));
    EXPECT_EQ(1u, size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator())))
        << "temporary files left behind";
}

TEST_F(GameLogTest, RowBeforeTheSaveFolderIsKnownGoesToTheCurrentFolder) {
    const fs::path old = fs::current_path();
    fs::current_path(folder);
    log->SetPath("");
    log->Warning("early");
    fs::current_path(old);
    EXPECT_EQ("Log.html", log->GetPath());
    const std::string text = ReadFile(folder / "Log.html");
    EXPECT_EQ(0u, text.find("<html>\r\n"));
    EXPECT_NE(std::string::npos, text.find("Computername: veilmark-test<"));
    EXPECT_NE(std::string::npos, text.find("</FONT>early\t</FONT>"));
}

TEST_F(GameLogTest, FirstRowUsesTheEngineSaveFolder) {
    EbrelFramework::CEngine engine;
    engine.SetSaveFolder(folder.string() + "\\Save\\");
    fs::create_directories(folder / "Save");
    log->SetPath("");
    log->Info("into the save folder");
    EXPECT_EQ(folder.string() + "\\Save\\Log.html", log->GetPath());
    EXPECT_NE(std::string::npos, ReadFile(folder / "Save" / "Log.html").find("into the save folder"));

    // A save folder without a final separator still holds the log.
    engine.SetSaveFolder(folder.string() + "\\Save");
    log->SetPath("");
    log->Info("again into the save folder");
    EXPECT_EQ(folder.string() + "\\Save\\Log.html", log->GetPath());
    EXPECT_NE(std::string::npos, ReadFile(folder / "Save" / "Log.html").find("again into the save folder"));
}

// A log that cannot be written is skipped, and says so on standard error,
// once for its file: its rows have nowhere else to go.
TEST_F(GameLogTest, UnwritableFolderIsSkippedWithOneLineOnStandardError) {
    log->SetPath((folder / "missing" / "Log.html").string());
    ::testing::internal::CaptureStderr();
    log->WriteHeader();
    log->Error("dropped");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_EQ(1u, Count(said, "\n")) << said;
    EXPECT_NE(std::string::npos, said.find((folder / "missing" / "Log.html").string() + "\" cannot be written"))
        << said;
}

// A row is written in place at the end of the file: the file is never
// replaced by a new one (a second name of the same file sees every row), and
// it is complete with its footer after each row.
TEST_F(GameLogTest, RowsAreWrittenInPlace) {
    Start(1);
    const fs::path link = folder / "Log.link";
    fs::create_hard_link(path, link);
    for (int n = 0; n < 3; ++n) {
        log->Error("row " + std::to_string(n));
        const std::string text = ReadFile(link);
        EXPECT_NE(std::string::npos, text.find(">row " + std::to_string(n) + "\t</FONT>")) << n;
        EXPECT_EQ(std::string(kFooter), text.substr(text.size() - 70));
    }
    EXPECT_EQ(ReadFile(path), ReadFile(link));
}

// A row that repeats the one before it is written once; one count row after
// it says how many more times it came, and is brought up to date in place.
// A different row closes the run; the count stays where it was.
TEST_F(GameLogTest, RepeatedRowsCollapseIntoACount) {
    Start(1);
    const std::string before = ReadFile(path);
    const std::string prefix = before.substr(0, before.size() - 70);
    const std::string errorTag = "<FONT color=\"red\">Error:</FONT>\r\n\t\t</STRONG></FONT>";
    struct Case {
        int times;
        const char* count;  // the count row's text, or none
    };
    for (const Case& c : {Case{1, nullptr}, Case{2, "(repeated 1 more time)"}, Case{1000, "(repeated 999 more times)"}}) {
        SCOPED_TRACE(c.times);
        WriteFile(path, before);
        log->Info("a different row");  // the run of the case before is closed
        const std::string start = ReadFile(path);
        for (int i = 0; i < c.times; ++i)
            log->Error("bad index");
        std::string text = ReadFile(path);
        EXPECT_EQ(start.substr(0, start.size() - 70), text.substr(0, start.size() - 70));
        EXPECT_EQ(1u, Count(text, "bad index"));
        EXPECT_EQ(c.count ? 1u : 0u, Count(text, "(repeated"));
        if (c.count) {
            EXPECT_NE(std::string::npos, text.find(errorTag + c.count + "\t</FONT></TD>\r\n</TR>\r\n" + kFooter));
        }
        EXPECT_EQ(std::string(kFooter), text.substr(text.size() - 70));

        log->Warning("next");
        log->Error("bad index");
        text = ReadFile(path);
        EXPECT_EQ(2u, Count(text, "bad index"));
        EXPECT_EQ(c.count ? 1u : 0u, Count(text, "(repeated"));
        EXPECT_LT(text.find("bad index"), text.find(">next\t"));
        if (c.count) {
            EXPECT_LT(text.find(c.count), text.find(">next\t"));
        }
    }
    // Rows with the same text but another tag are different rows.
    log->Warning("bad index");
    EXPECT_EQ(3u, Count(ReadFile(path), "bad index"));
    // A new start begins without a run: its first row is written in full.
    log->WriteHeader();
    log->Warning("bad index");
    EXPECT_EQ(4u, Count(ReadFile(path), "bad index"));
}

// A log that cannot be written says so on standard error, once, however
// many rows are lost; once it can be written again, a later failure is
// said again.
TEST_F(GameLogTest, AnUnwritableLogIsSaidOnceOnStandardError) {
    log->SetPath((folder / "missing" / "Log.html").string());
    ::testing::internal::CaptureStderr();
    log->WriteHeader();
    for (int i = 0; i < 5; ++i)
        log->Error("row " + std::to_string(i));
    log->Error("row 4");
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(1u, Count(said, "\n")) << said;
    EXPECT_EQ(1u, Count(said, "Log.html\" cannot be written")) << said;
    EXPECT_NE(std::string::npos, said.find("missing")) << said;

    log->SetPath(path.string());
    log->Info("written");
    log->SetPath((folder / "missing" / "Log.html").string());
    ::testing::internal::CaptureStderr();
    log->Info("lost");
    log->Info("lost again");
    said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(1u, Count(said, "cannot be written")) << said;
}
