// The HTML game log "Log.html": a header describing the machine at every
// start, the start blocks and rows of the last five earlier starts, and one
// table row per reported event, tagged "Info:", "Debug:", "Error:" or
// "Warning:" and stamped with the time of day. A start replaces the whole
// file crash-safely; a row is written in place before the closing text, which
// follows it again, so a row costs the same however long the log is and the
// file on disk is complete after each one, also when the disk is full. A row
// that repeats the one before it (an error raised every frame) is not written
// again: one count row after it says how many more times it came.
#pragma once

#include <ctime>
#include <functional>
#include <string>

class GameLog {
public:
    // The six texts of the start block's system report.
    struct SystemReport {
        std::string computerName;
        std::string os;
        std::string language;
        std::string processor;
        std::string video;
        std::string memory;
    };

    // The single log, created on first use and destroyed at process exit.
    static GameLog* GetInstance();

    void Info(const std::string& text);
    void Debug(const std::string& text);
    void Error(const std::string& text);
    void Warning(const std::string& text);

    // A text made safe for a row, which takes its text as mark-up: "&", "<",
    // ">" and double quotes become entities, a line break becomes "<br />"
    // before it, and other control bytes and DEL become "\xNN". Texts that
    // hold bytes read from files pass through it.
    static std::string Escape(const std::string& text);

    // The full name of the log file (the save folder followed by "Log.html"),
    // set by the engine's start-up before it writes the header. Rows written
    // while it is empty pick the engine object's save folder themselves.
    void SetPath(const std::string& path) { m_path = path; }
    const std::string& GetPath() const { return m_path; }

    // Rewrites the file: header, what remains of the earlier starts, and a
    // new start block describing the machine.
    void WriteHeader();

    // Writes one row with the given body before the footer; the same body as
    // the row before only counts up that row's repeats.
    void Append(const std::string& rowBody);

    // The texts of the system report, each from the platform's own sources.
    static std::string GetComputerNameText();
    static std::string GetOSText();
    static std::string GetLanguageText();
    static std::string GetProcessorText();
    static std::string GetVideoText();
    static std::string GetMemoryText();

    // Replace the local clock and the system report, so that the file's text
    // can be checked exactly. Empty functions restore the real ones.
    void SetClock(const std::function<std::tm()>& clock) { m_clock = clock; }
    void SetSystemReportSource(const std::function<SystemReport()>& source) { m_report = source; }

    // The closing text that ends the file (no line end).
    static const char* const kFooter;

private:
    GameLog() {}
    GameLog(const GameLog&) = delete;
    GameLog& operator=(const GameLog&) = delete;
    static void DestroyInstance();

    std::tm Now() const;
    SystemReport Report() const;
    std::string StartBlock() const;
    std::string Stamp() const;
    bool WriteWhole(const std::string& text);
    // Puts the row at the end of the file, repairing a file that changed
    // under the log; resets the run of repeats to this row.
    void WriteRow(const std::string& rowBody);
    // Writes the count row of the current run of repeats.
    void WriteRepeats();
    // The file rewritten whole around a new row, for a file that no longer
    // ends where the log left it (gone, cut short, or not a file of this log).
    int Repair(const std::string& row);
    // Every write's result passes here: the one place where a log that
    // cannot be written is noticed (and said on standard error, once until
    // a write succeeds again). True when it was written.
    bool Written(int error);
    // The file's bytes as stored; false when it cannot be read.
    bool ReadStored(std::string& stored) const;

    std::string m_path;
    std::string m_fileText;
    std::string m_footer;
    // The body of the last row written, how many more times it came since,
    // and the count row that says so at the end of the file (as stored).
    std::string m_lastBody;
    long long m_repeats = 0;
    std::string m_repeatRow;
    bool m_failing = false;
    std::function<std::tm()> m_clock;
    std::function<SystemReport()> m_report;
};
