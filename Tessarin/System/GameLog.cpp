#include "Tessarin/System/GameLog.h"

#include "Tessarin/Core/Engine.h"
#include "platform/common/paths.h"
#include "platform/common/safe_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

GameLog* s_log = nullptr;

// The run of hyphens that separates start blocks.
#define RULE                                                                                       \
    "--------------------------------------------------------------------------------------------" \
    "--------------------------------------------------------------------------------------------" \
    "----------------------------------------"

const char* const kHeader =
    "<html>\n"
    "<head>\n"
    "<title>Game log</title></head>\n"
    "<body>\n"
    "\t\t<P><FONT face=\"Arial\" color=\"#999999\">\n"
    "\t\t\t<TABLE id=\"Table1\" cellSpacing=\"0\" cellPadding=\"0\" border=\"0\">\n"
    "\t\t\t\t<TBODY>\n";
const int kHeaderLines = 7;

const char* const kBlockOpen =
    "\t\t\t\t\t<TR>\n"
    "\t\t\t\t\t\t<TD colSpan=\"2\" height=\"19\"><FONT color=\"#999999\" size=\"2\">"
    RULE
    "</FONT>\n"
    "\t\t\t</TD></TR>\n"
    "\t\t\t<TR>\n"
    "\t\t\t\t<TD width=\"96\" colSpan=\"2\" height=\"1\">\n"
    "\t\t\t\t\t<P><STRONG><FONT color=\"black\" size=\"2\">";

const char* const kBlockComputer =
    "</FONT></STRONG></P>\n"
    "\t\t\t\t</TD>\n"
    "\t\t\t</TR>\n"
    "\t\t\t\t\t<TR>\n"
    "\t\t\t\t\t\t<TD colSpan=\"2\" height=\"19\"><FONT color=\"#999999\" size=\"2\">"
    RULE
    "</FONT>\n"
    "\t\t\t</TD></TR>\n"
    "\t\t\t<TR>\n"
    "\t\t\t\t<TD width=\"96\" colSpan=\"2\" height=\"1\">\n"
    "\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">Computername: ";

const char* const kBlockOS =
    "</FONT></P>\n"
    "\t\t\t\t</TD>\n"
    "\t\t\t</TR>\n"
    "\t\t\t<TR>\n"
    "\t\t\t\t<TD width=\"96\" colSpan=\"2\" height=\"1\">\n"
    "\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">OS: ";

const char* const kBlockLanguage =
    "</FONT></P>\n"
    "\t\t\t\t</TD>\n"
    "\t\t\t</TR>\n"
    "\t\t\t<TR>\n"
    "\t\t\t\t<TD width=\"96\" colSpan=\"2\" height=\"1\">\n"
    "\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">Language: ";

const char* const kBlockProcessor =
    "</FONT></P>\n"
    "\t\t\t\t</TD>\n"
    "</TR>\n"
    "\t\t\t<TR>\n"
    "\t\t\t\t<TD width=\"96\" colSpan=\"2\" height=\"1\">\n"
    "\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">Processor: ";

const char* const kBlockVideo =
    "</FONT></P>\n"
    "\t\t\t\t</TD>\n"
    "</TR>\n"
    "\t\t\t<TR>\n"
    "\t\t\t\t<TD width=\"96\" colSpan=\"2\" height=\"1\">\n"
    "\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">Video: ";

const char* const kBlockMemory =
    "</FONT></P>\n"
    "\t\t\t\t</TD>\n"
    "\t\t\t</TR>\n"
    "\t\t\t<TR>\n"
    "\t\t\t\t<TD colSpan=\"2\" height=\"1\">\n"
    "\t\t\t\t\t<P><FONT color=\"black\" size=\"2\">Memory status: ";

const char* const kBlockClose =
    "\t\t\t\t\t</FONT></P>\n"
    "\t\t\t\t</TD>\n"
    "\t\t\t</TR>\n"
    "\t\t\t<TR>\n"
    "\t\t\t\t<TD colSpan=\"2\" height=\"17\"><FONT color=\"#999999\" size=\"2\">"
    RULE
    "</FONT>\n"
    "\t\t\t\t</TD>\n"
    "\t\t\t</TR>\n";

const char* const kRowOpen =
    "<TR>\n"
    "\t<TD width=\"12\" height=\"8\" valign=\"TOP\"><FONT color=\"#999999\" size=\"2\">\n";
const char* const kRowMiddle =
    "\t\t</FONT></TD>\t<TD width=\"1800\" height=\"8\"><FONT size=\"2\">\n"
    "\t<FONT color=\"black\" size=\"2\">\n";
const char* const kRowClose = "\t</FONT></TD>\n</TR>\n";

const char* const kInfoTag = "\t\t<STRONG><FONT color=\"black\">Info:</FONT>\n\t\t</STRONG></FONT>";
const char* const kDebugTag = "\t\t<STRONG><FONT color=\"green\">Debug:</FONT>\n\t\t</STRONG></FONT>";
const char* const kErrorTag = "\t\t<STRONG><FONT color=\"red\">Error:</FONT>\n\t\t</STRONG></FONT>";
const char* const kWarningTag =
    "\t\t<STRONG><FONT color=\"blue\">Warning:</FONT>\n\t\t</STRONG></FONT>";

const char* const kComputerName = "Computername:";
// Start blocks of earlier runs that survive a new start.
const int kKeptStarts = 5;

// The file is a text file of the Windows program: every line end is stored
// as a carriage return and a line feed, and read back as a line feed.
std::string ToFileText(const std::string& text)
{
    std::string stored;
    stored.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            stored += '\r';
        stored += c;
    }
    return stored;
}

std::string FromFileText(const std::string& stored)
{
    std::string text;
    text.reserve(stored.size());
    for (std::string::size_type i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n')
            continue;
        text += stored[i];
    }
    return text;
}

std::string TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// The log is where failures are reported, so its own failure goes to
// standard error: once for a file, as every later row would fail alike.
void TellUnwritable(const std::string& path, int error)
{
    static std::string told;
    if (error == 0 || path == told)
        return;
    told = path;
    std::fprintf(stderr, "The game log \"%s\" cannot be written: %s\n", path.c_str(), std::strerror(error));
}

}  // namespace

const char* const GameLog::kFooter =
    "</TBODY></TABLE></FONT><FONT color=\"#999999\"></P></FONT></body></html>";

GameLog* GameLog::GetInstance()
{
    if (!s_log) {
        s_log = new GameLog();
        std::atexit(&GameLog::DestroyInstance);
    }
    return s_log;
}

void GameLog::DestroyInstance()
{
    delete s_log;
    s_log = nullptr;
}

void GameLog::Info(const std::string& text)
{
    Append(kInfoTag + text);
}

void GameLog::Debug(const std::string& text)
{
    Append(kDebugTag + text);
}

void GameLog::Error(const std::string& text)
{
    Append(kErrorTag + text);
}

void GameLog::Warning(const std::string& text)
{
    Append(kWarningTag + text);
}

std::tm GameLog::Now() const
{
    if (m_clock)
        return m_clock();
    std::time_t now = std::time(nullptr);
    std::tm* local = std::localtime(&now);
    return local ? *local : std::tm();
}

GameLog::SystemReport GameLog::Report() const
{
    if (m_report)
        return m_report();
    SystemReport report;
    report.computerName = GetComputerNameText();
    report.os = GetOSText();
    report.language = GetLanguageText();
    report.processor = GetProcessorText();
    report.video = GetVideoText();
    report.memory = GetMemoryText();
    return report;
}

std::string GameLog::StartBlock() const
{
    const std::tm now = Now();
    const std::string date = TwoDigits(now.tm_mday) + "." + TwoDigits(now.tm_mon + 1) + "." +
                             std::to_string(now.tm_year + 1900) + ", " + TwoDigits(now.tm_hour) +
                             ":" + TwoDigits(now.tm_min);
    const SystemReport report = Report();
    return kBlockOpen + date + kBlockComputer + report.computerName + kBlockOS + report.os +
           kBlockLanguage + report.language + kBlockProcessor + report.processor + kBlockVideo +
           report.video + kBlockMemory + report.memory + kBlockClose;
}

void GameLog::WriteHeader()
{
    // The old file as lines, each keeping its line end; the line after the
    // last line end is the footer of a complete file.
    std::vector<std::string> lines(1);
    bool ours = false;
    std::string stored;
    if (ReadStored(stored)) {
        const std::string old = FromFileText(stored);
        ours = old.find(kComputerName) != std::string::npos;
        for (char c : old) {
            lines.back() += c;
            if (c == '\n')
                lines.emplace_back();
        }
    }

    m_fileText = kHeader;
    const int n = static_cast<int>(lines.size());
    if (ours) {
        // Keep everything between the old header and the old footer, or,
        // with five or more earlier starts, from the table row of the fifth
        // last computer name on.
        int start = kHeaderLines;
        int count = 0;
        for (int i = n - 2; i >= kHeaderLines; --i) {
            if (lines[i].find(kComputerName) != std::string::npos && ++count == kKeptStarts) {
                start = i - 2;
                break;
            }
        }
        for (int i = start; i <= n - 2; ++i)
            m_fileText += lines[i];
    }
    m_fileText += StartBlock();
    m_footer = kFooter;
    WriteWhole(m_fileText + m_footer);
}

bool GameLog::WriteWhole(const std::string& text)
{
    // The whole new text replaces the file in one step: a full disk or a
    // crash leaves the previous file as it was, never half of the new one.
    const int error = platform::ReplaceFileContents(platform::ResolvePath(m_path), ToFileText(text));
    TellUnwritable(m_path, error);
    return error == 0;
}

void GameLog::Append(const std::string& rowBody)
{
    if (m_path.empty()) {
        EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
        m_path = engine ? engine->GetSavePath("Log.html") : std::string("Log.html");
        WriteHeader();
    }

    const std::tm now = Now();
    const std::string row = kRowOpen + TwoDigits(now.tm_hour) + ":" + TwoDigits(now.tm_min) + ":" +
                            TwoDigits(now.tm_sec) + ":  " + kRowMiddle + rowBody + kRowClose;

    // The row goes where the footer starts, and the footer follows it again;
    // the file is written whole, the old one staying until the new one is
    // complete.
    std::string stored;
    const bool read = ReadStored(stored);
    const std::string footer = kFooter;
    const bool complete = read && stored.size() >= footer.size() &&
                          stored.compare(stored.size() - footer.size(), footer.size(), footer) == 0;
    if (complete) {
        stored.resize(stored.size() - footer.size());
    } else if (read && stored.find(kComputerName) != std::string::npos) {
        // A file of this log that lost its end (cut short by something
        // else): its complete lines and every row in them are kept.
        const std::string::size_type lineEnd = stored.rfind('\n');
        stored.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
    } else {
        // Gone, or not a file of this log: a fresh file is started.
        m_fileText = kHeader + StartBlock();
        m_footer = footer;
        stored = ToFileText(m_fileText);
    }
    const std::string text = stored + ToFileText(row) + footer;
    TellUnwritable(m_path, platform::ReplaceFileContents(platform::ResolvePath(m_path), text));
}

bool GameLog::ReadStored(std::string& stored) const
{
    std::ifstream in(platform::ResolvePath(m_path), std::ios::binary);
    if (!in)
        return false;
    try {
        stored.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return false;  // a folder opens, and fails only when read
    }
    return !in.bad();
}
