#include "Tessarin/System/GameLog.h"

#include "Tessarin/Core/Engine.h"
#include "platform/common/paths.h"
#include "platform/common/safe_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

std::string GameLog::Escape(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\n': escaped += "<br />\n"; break;
        case '\t': escaped += c; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char code[8];
                std::snprintf(code, sizeof code, "\\x%02X", byte);
                escaped += code;
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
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
    m_lastBody.clear();
    m_repeats = 0;
    m_repeatRow.clear();
    WriteWhole(m_fileText + m_footer);
}

bool GameLog::WriteWhole(const std::string& text)
{
    // The whole new text replaces the file in one step: a full disk or a
    // crash leaves the previous file as it was, never half of the new one.
    return Written(platform::ReplaceFileContents(platform::ResolvePath(m_path), ToFileText(text)));
}

bool GameLog::Written(int error)
{
    if (error == 0) {
        m_failing = false;
        return true;
    }
    // The log is the reporting channel, so its own failure can only go to
    // standard error; a log that stays unwritable says so once, not per row.
    if (!m_failing)
        std::fprintf(stderr, "The game log \"%s\" cannot be written: %s\n", m_path.c_str(), std::strerror(error));
    m_failing = true;
    return false;
}

std::string GameLog::Stamp() const
{
    const std::tm now = Now();
    return TwoDigits(now.tm_hour) + ":" + TwoDigits(now.tm_min) + ":" + TwoDigits(now.tm_sec) + ":  ";
}

void GameLog::Append(const std::string& rowBody)
{
    if (m_path.empty()) {
        EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
        m_path = engine ? engine->GetSavePath("Log.html") : std::string("Log.html");
        WriteHeader();
    }
    if (!m_lastBody.empty() && rowBody == m_lastBody) {
        ++m_repeats;
        WriteRepeats();
    } else {
        WriteRow(rowBody);
    }
}

void GameLog::WriteRow(const std::string& rowBody)
{
    const std::string row = ToFileText(kRowOpen + Stamp() + kRowMiddle + rowBody + kRowClose);
    // The row goes where the footer starts, and the footer follows it again.
    const std::string footer = kFooter;
    int error = platform::ReplaceFileEnd(platform::ResolvePath(m_path), footer, row + footer);
    if (error == EILSEQ || error == ENOENT)
        error = Repair(row);
    // Only a row that is in the file can be counted up by its repeats.
    m_lastBody = Written(error) ? rowBody : std::string();
    m_repeats = 0;
    m_repeatRow.clear();
}

void GameLog::WriteRepeats()
{
    // The count row follows the repeated row, stamped with the time of the
    // latest repeat; it is written again in place at every repeat, so the
    // file is complete and its count current after each one.
    const size_t tagEnd = m_lastBody.find("</STRONG></FONT>");
    const std::string tag = tagEnd == std::string::npos ? std::string() : m_lastBody.substr(0, tagEnd + 16);
    const std::string count = std::to_string(m_repeats) + (m_repeats == 1 ? " more time)" : " more times)");
    const std::string repeatRow = ToFileText(kRowOpen + Stamp() + kRowMiddle + tag + "(repeated " + count + kRowClose);
    const std::string footer = kFooter;
    int error = platform::ReplaceFileEnd(platform::ResolvePath(m_path), m_repeatRow + footer, repeatRow + footer);
    if (error == EILSEQ || error == ENOENT) {
        // The file changed under the log: the row is written afresh.
        WriteRow(std::string(m_lastBody));
        return;
    }
    if (Written(error))
        m_repeatRow = repeatRow;
}

int GameLog::Repair(const std::string& row)
{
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
    return platform::ReplaceFileContents(platform::ResolvePath(m_path), stored + row + footer);
}

bool GameLog::ReadStored(std::string& stored) const
{
    // Read without waiting: a named pipe in the log's place would otherwise
    // hold the start until something wrote into it.
    return platform::ReadRegularFile(platform::ResolvePath(m_path), stored) == 0;
}
