#pragma once

#include "collect/CommandHost.h"
#include "collect/ModelSlots.h"
#include "platform/Dispatch.h"

namespace yoklama::bench {

// A command host without a window or a console: all records, no delete, files
// data.txt and backup.txt in one folder; it counts log lines and keeps the
// last status.
class QuietHost final : public CommandHost {
public:
    QuietHost(TerminalTable table, QString folder) : m_table(std::move(table)), m_folder(std::move(folder)) {}

    std::size_t logged = 0;
    QString lastStatus;

    const TerminalTable& terminalTable() const override { return m_table; }
    void setStatus(int, const QString& s) override { lastStatus = s; }
    QString status(int) const override { return lastStatus; }
    void logLine(std::string_view) override { ++logged; }
    void setCurrentRow(int) override {}
    void pumpMessages() override {}
    void sleepMs(int) override {}
    bool allRecordsChecked() const override { return true; }
    bool newRecordsChecked() const override { return false; }
    bool deleteChecked() const override { return false; }
    QString dataFolder() const override { return m_folder; }
    QString dataFileName() const override { return QStringLiteral("data.txt"); }
    QString backupFolder() const override { return m_folder; }
    QString backupFileName() const override { return QStringLiteral("backup.txt"); }
    int desen() const override { return 1; }
    ModelSlots& modelSlots() override { return m_slots; }
    platform::ControlFactory& controls() override { return m_controls; }

private:
    TerminalTable m_table;
    QString m_folder;
    ModelSlots m_slots;
    platform::ControlHost m_controls;
};

} // namespace yoklama::bench
