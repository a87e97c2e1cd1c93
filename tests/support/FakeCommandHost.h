#pragma once

#include "host/CommandHost.h"
#include "platform/Dispatch.h"
#include "support/FixedPlatform.h"

#include <QStringList>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace yoklama::test {

// A command host in memory. Pumps, sleeps and status writes go into the same
// event log as the fake controls' calls, so tests can check their order.
class FakeCommandHost : public CommandHost {
public:
    FakeCommandHost(platform::ControlFactory& controls, std::vector<std::string>& events)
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

    const TerminalTable& terminalTable() const override { return table; }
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
    bool stopRequested() const override {
        return stopAsked || (stopAfterLines > 0 && log.size() >= stopAfterLines) || (stopWhen && stopWhen());
    }
    void sleepMs(int ms) override { m_events.push_back("sleep(" + std::to_string(ms) + ")"); }
    bool allRecordsChecked() const override { return all; }
    bool newRecordsChecked() const override { return fresh; }
    bool deleteChecked() const override { return del; }
    QString dataFolder() const override { return folder; }
    QString dataFileName() const override { return file; }
    QString backupFolder() const override { return bfolder; }
    QString backupFileName() const override { return bfile; }
    int desen() const override { return desenValue; }
    platform::ControlFactory& controls() override { return m_controls; }
    std::filesystem::path libraryFolder() const override {
        return libraries.empty() ? CommandHost::libraryFolder() : libraries;
    }
    platform::DebugOutput& debugOutput() override { return trace; }
    const platform::RegionalSettings& regionalSettings() override { return regional; }
    // Per terminal: lines in the data file and in the backup file.
    std::map<int, std::pair<std::size_t, std::size_t>> fileLines;
    void setRecordLines(int index, std::size_t data, std::size_t backup) override {
        fileLines[index] = {data, backup};
    }
    // Per terminal: the record count its connection steps read, and how many
    // log lines there were when it came.
    std::map<int, std::pair<std::int64_t, std::size_t>> countsRead;
    void recordCountRead(int index, std::int64_t count) override { countsRead[index] = {count, log.size()}; }

private:
    platform::ControlFactory& m_controls;
    std::vector<std::string>& m_events;
};

} // namespace yoklama::test
