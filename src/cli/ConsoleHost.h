#pragma once

#include "cli/ProgressLine.h"
#include "host/ResultView.h"
#include "host/TerminalRun.h"
#include "settings/SettingsFile.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace yoklama {
namespace platform {
class ControlFactory;
}

// yoklama-cli's side of a run: the settings file in place of the window's
// controls, the console in place of the grid and the log panel. The run's
// sequences share the console's one thread and call it directly.
class ConsoleHost final : public ResultView {
public:
    enum class ReadMode { New, All };
    // Normal: a status line per terminal (Verbose: and every record line).
    // Quiet: only failures, their reasons and error lines, on standard error.
    // Json: as Quiet; the caller prints one JSON document at the end.
    enum class Output { Normal, Verbose, Quiet, Json };
    // How the summary, the exit code and --json count a terminal: by the
    // outcome its sequence reported alone (nothing to collect counts as ok).
    enum class Outcome { NotRun, Ok, Warning, Failed };

    ConsoleHost(SettingsValues settings, ReadMode mode, bool deleteAfter, Output output,
                std::unique_ptr<platform::ControlFactory> controls, std::FILE* out, std::FILE* err);
    ~ConsoleHost() override;

    // The run the commands hand their sequences, reporting here.
    TerminalRun& run() { return m_run; }

    const TerminalTable& terminalTable() const { return m_settings.readers; }
    const QString& dataFolder() const { return m_settings.path; }
    void setStatus(int index, const QString& text) override;
    QString status(int index) const;
    // The reason goes to standard error when the terminal is reported, one line
    // per terminal.
    void reportResult(int index, const TerminalResult& result) override;
    QString statusDetail(int index) const;
    bool stopRequested() const;
    // Counted for the terminal at work; printed with --verbose.
    void logLine(std::string_view line) override { lineOf(m_current, line); }
    // A record line of the terminal at a table index, among terminals worked
    // at once.
    void lineOf(int index, std::string_view line) {
        ++m_lines[index];
        if (m_progress && (m_combined || index >= 0))
            countForProgress();
        if (m_output == Output::Verbose)
            printRecordLine(line);
    }
    // Terminals worked at once: the progress line shows how many run, the
    // records of all of them so far and their rate, e.g.
    // "  3 terminal çalışıyor: 12.345 kayıt, 48.210 kayıt/sn".
    void showRunning(int count);
    // Counted and printed on standard error.
    void logErrorLine(std::string_view line) override;
    // Printed on standard error, not counted: no failure.
    void logNoticeLine(std::string_view line) override;
    // What the console printed stays printed.
    void clearLog() override {}
    // A warning goes to standard error.
    void warningBox(const QString& caption, const QString& text) override;
    // Moving to the next terminal reports the previous one.
    void setCurrentRow(int gridRow) override;
    // Reports the last terminal; call after the run, also one an error ended.
    void finish();
    void pumpMessages() override;

    // Shows each terminal's progress on standard error, redrawn in place, for an
    // operator at a terminal; the line is cleared before anything else this
    // host prints, the run's trace lines included. The record lines of --verbose do not clear it: show it
    // with
    // --verbose only where standard output is not that terminal.
    void showProgress(ProgressLine::Now now = &ProgressLine::Clock::now);
    // The count is shown against the records as they come.
    void recordCountRead(int index, std::int64_t count) override;

    // Asks the run to stop at the next record boundary; safe to call from a
    // signal handler.
    static void requestStop(int signal);
    // The signal that asked the run to stop, or 0.
    static int stopSignal();

    // Record lines that reached the data file, in all and for one terminal, and
    // those that reached the backup file: fewer when the backup file refused a
    // line the data file kept.
    std::size_t recordLines() const { return totalLines(true); }
    std::size_t recordLines(int index) const;
    std::size_t backupLines() const { return totalLines(false); }
    std::size_t backupLines(int index) const;
    void setRecordLines(int index, std::size_t dataLines, std::size_t backupLines) override {
        m_fileLines[index] = {dataLines, backupLines};
    }
    std::size_t errorLines() const { return m_errorLines; }
    // Terminals the run reached, in table order.
    int startedCount() const { return m_started; }
    // Terminals that succeeded with a warning (one that may be left disabled).
    int warnings() const { return m_warnings; }
    Outcome outcome(int index) const;
    // Records of a terminal that were read and left out of the files.
    std::size_t skippedRecords(int index) const;

private:
    RunSettings runSettings() const;
    bool talksOnStdout() const { return m_output == Output::Normal || m_output == Output::Verbose; }
    // Reports the terminal that has just ended: its status line, or that it was
    // skipped, and its reason on standard error.
    void reportEnded();
    void printStatusLine(int index, const QString& text);
    std::size_t totalLines(bool data) const;
    void beginProgress();
    void countForProgress();
    void printRecordLine(std::string_view line);
    void clearProgress() {
        if (m_progress)
            m_progress->clear();
    }

    SettingsValues m_settings;
    ReadMode m_mode;
    bool m_delete;
    Output m_output;
    std::unique_ptr<platform::ControlFactory> m_controls;
    std::FILE* m_out;
    std::FILE* m_err;
    std::map<int, QString> m_status;
    std::map<int, TerminalResult> m_results;
    std::map<int, std::size_t> m_lines;
    std::map<int, std::pair<std::size_t, std::size_t>> m_fileLines; // data, backup

    std::size_t m_errorLines = 0;
    int m_current = -1; // table index of the terminal being collected
    int m_started = 0;
    int m_warnings = 0;
    std::unique_ptr<ProgressLine> m_progress; // none: not shown
    bool m_combined = false;                  // one line for the terminals worked at once
    std::shared_ptr<platform::DebugOutput> m_trace;
    TerminalRun m_run;
};

} // namespace yoklama
