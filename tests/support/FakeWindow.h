#pragma once

#include "host/ResultView.h"
#include "host/TerminalRun.h"
#include "platform/Dispatch.h"
#include "support/FixedPlatform.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace yoklama::test {

// A run's settings and its view in memory. Pumps, sleeps and status writes go
// into the same event log as the fake controls' calls, so tests can check their
// order. It stands for a run wherever one is taken: the run is made of the
// fields as they are at that moment, and reports here.
class FakeWindow : public ResultView {
public:
    FakeWindow(platform::ControlFactory& controls, std::vector<std::string>& events)
        : m_controls(controls), m_events(events) {}

    TerminalTable table;
    std::map<int, QString> statuses;
    std::map<int, QString> details;
    std::size_t stopAfterLines = 0; // a stop is asked once the log holds this many lines
    bool stopAsked = false;         // a stop was asked before the command began
    std::function<bool()> stopWhen; // a stop is asked once this holds
    std::vector<std::string> log;
    std::vector<int> rows;
    bool all = false;
    bool fresh = true;
    bool del = false;
    QString folder, file = "data.txt", bfolder, bfile = "backup.txt";
    int desenValue = 1;
    FixedRegionalSettings regional;
    RecordingTrace trace;
    std::filesystem::path libraries; // empty: the executable's folder
    std::map<int, std::size_t> skipped;

    // The run a command or sequence takes; settings changed after it is
    // taken reach the next one only.
    operator TerminalRun&() {
        runTaken();
        RunSettings s;
        s.table = table;
        s.allRecords = all;
        s.newRecords = fresh;
        s.deleteRecords = del;
        s.dataFolder = folder;
        s.dataFileName = file;
        s.backupFolder = bfolder;
        s.backupFileName = bfile;
        s.desen = desenValue;
        m_run.emplace(std::move(s), *this, m_controls);
        if (!libraries.empty())
            m_run->setLibraryFolder(libraries);
        m_run->setDebugOutput(std::shared_ptr<platform::DebugOutput>(std::shared_ptr<void>(), &trace));
        m_run->setRegionalSettings(regionalSettings());
        m_run->setStopCheck([this] { return stopRequested(); });
        m_run->setSleep([this](int ms) { m_events.push_back("sleep(" + std::to_string(ms) + ")"); });
        return *m_run;
    }

    void setStatus(int index, const QString& text) override {
        statuses[index] = text;
        m_events.push_back("status(" + text.toStdString() + ")");
    }
    // The result each terminal ended with; its texts also go into statuses and
    // details, its skipped count (when there are any) into skipped.
    std::map<int, TerminalResult> results;
    void reportResult(int index, const TerminalResult& result) override {
        results[index] = result;
        if (!result.statusText.isNull())
            statuses[index] = result.statusText;
        details[index] = result.reason;
        if (result.skipped > 0)
            skipped[index] = result.skipped;
    }
    QString status(int index) const {
        auto it = statuses.find(index);
        return it == statuses.end() ? QString() : it->second;
    }
    void logLine(std::string_view line) override { log.emplace_back(line); }
    // Error lines go into the log as the panel shows them, and here too.
    std::vector<std::string> errorLines;
    void logErrorLine(std::string_view line) override {
        log.emplace_back(line);
        errorLines.emplace_back(line);
    }
    std::vector<std::string> noticeLines;
    void logNoticeLine(std::string_view line) override {
        log.emplace_back(line);
        noticeLines.emplace_back(line);
    }
    void clearLog() override {
        log.clear();
        m_events.emplace_back("clearLog");
    }
    // Message boxes as "caption|text".
    std::vector<std::string> warnings;
    void warningBox(const QString& caption, const QString& text) override {
        warnings.push_back((caption + "|" + text).toStdString());
        m_events.emplace_back("warningBox");
    }
    void setCurrentRow(int row) override { rows.push_back(row); }
    std::function<void()> onPump; // runs at every pump, after it is noted
    void pumpMessages() override {
        m_events.emplace_back("pump");
        if (onPump)
            onPump();
    }
    bool stopRequested() const {
        return stopAsked || (stopAfterLines > 0 && log.size() >= stopAfterLines) || (stopWhen && stopWhen());
    }
    // Per terminal: lines in the data file and in the backup file.
    std::map<int, std::pair<std::size_t, std::size_t>> fileLines;
    void setRecordLines(int index, std::size_t data, std::size_t backup) override {
        fileLines[index] = {data, backup};
    }
    // Per terminal: the record count its connection steps read, and how many
    // log lines there were when it came.
    std::map<int, std::pair<std::int64_t, std::size_t>> countsRead;
    void recordCountRead(int index, std::int64_t count) override { countsRead[index] = {count, log.size()}; }

protected:
    // The regional settings the run is given: the fixed ones.
    virtual std::shared_ptr<const platform::RegionalSettings> regionalSettings() {
        return {std::shared_ptr<void>(), &regional};
    }
    // Called as a run is taken, before its settings are read.
    virtual void runTaken() {}

private:
    platform::ControlFactory& m_controls;
    std::vector<std::string>& m_events;
    std::optional<TerminalRun> m_run;
};

} // namespace yoklama::test
