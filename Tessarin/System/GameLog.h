// The HTML game log "Log.html": a header describing the machine at every
// start, the start blocks and rows of the last five earlier starts, and one
// table row per reported event, tagged "Info:", "Debug:", "Error:" or
// "Warning:" and stamped with the time of day. Every header and every row
// replaces the whole file crash-safely, so the file on disk is complete after
// each one, even when the disk is full or the program stops half-way.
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

    // The full name of the log file (the save folder followed by "Log.html"),
    // set by the engine's start-up before it writes the header. Rows written
    // while it is empty pick the engine object's save folder themselves.
    void SetPath(const std::string& path) { m_path = path; }
    const std::string& GetPath() const { return m_path; }

    // Rewrites the file: header, what remains of the earlier starts, and a
    // new start block describing the machine.
    void WriteHeader();

    // Writes one row with the given body before the footer.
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
    bool WriteWhole(const std::string& text);
    // The file's bytes as stored; false when it cannot be read.
    bool ReadStored(std::string& stored) const;

    std::string m_path;
    std::string m_fileText;
    std::string m_footer;
    std::function<std::tm()> m_clock;
    std::function<SystemReport()> m_report;
};
