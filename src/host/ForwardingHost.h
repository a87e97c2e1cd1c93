#pragma once

#include "host/CommandHost.h"

namespace yoklama {

// A host that passes everything on to another one, so that a sequence run as
// part of a larger one can have a single call kept back (its result, say)
// while the window or the console still sees the rest as it happens.
class ForwardingHost : public CommandHost {
public:
    explicit ForwardingHost(CommandHost& to) : m_to(to) {}

    const TerminalTable& terminalTable() const override { return m_to.terminalTable(); }
    void setStatus(int index, const QString& text) override { m_to.setStatus(index, text); }
    void reportResult(int index, const TerminalResult& result) override { m_to.reportResult(index, result); }
    void logLine(std::string_view line) override { m_to.logLine(line); }
    void logErrorLine(std::string_view line) override { m_to.logErrorLine(line); }
    void clearLog() override { m_to.clearLog(); }
    void warningBox(const QString& caption, const QString& text) override { m_to.warningBox(caption, text); }
    void setCurrentRow(int gridRow) override { m_to.setCurrentRow(gridRow); }
    void pumpMessages() override { m_to.pumpMessages(); }
    void sleepMs(int ms) override { m_to.sleepMs(ms); }
    bool stopRequested() const override { return m_to.stopRequested(); }
    bool allRecordsChecked() const override { return m_to.allRecordsChecked(); }
    bool newRecordsChecked() const override { return m_to.newRecordsChecked(); }
    bool deleteChecked() const override { return m_to.deleteChecked(); }
    QString dataFolder() const override { return m_to.dataFolder(); }
    QString dataFileName() const override { return m_to.dataFileName(); }
    QString backupFolder() const override { return m_to.backupFolder(); }
    QString backupFileName() const override { return m_to.backupFileName(); }
    int desen() const override { return m_to.desen(); }
    platform::ControlFactory& controls() override { return m_to.controls(); }
    std::filesystem::path libraryFolder() const override { return m_to.libraryFolder(); }
    platform::DebugOutput& debugOutput() override { return m_to.debugOutput(); }
    const platform::RegionalSettings& regionalSettings() override { return m_to.regionalSettings(); }
    void setRecordLines(int index, std::size_t dataLines, std::size_t backupLines) override {
        m_to.setRecordLines(index, dataLines, backupLines);
    }
    void recordCountRead(int index, std::int64_t count) override { m_to.recordCountRead(index, count); }
    RecordFiles* recordFiles() override { return m_to.recordFiles(); }

protected:
    CommandHost& target() { return m_to; }

private:
    CommandHost& m_to;
};

} // namespace yoklama
