#pragma once

#include "host/CommandHost.h"
#include "platform/Dispatch.h"

#include <QFile>

namespace yoklama::bench {

// A command host without a window or a console: all records, no delete, files
// data.txt and backup.txt in one folder; it counts log lines and keeps the
// last status.
class QuietHost final : public CommandHost {
public:
    QuietHost(TerminalTable table, QString folder) : m_table(std::move(table)), m_folder(std::move(folder)) {}

    std::size_t logged = 0;
    QString lastStatus;
    QString lastDetail;

    const TerminalTable& terminalTable() const override { return m_table; }
    void setStatus(int, const QString& s) override { lastStatus = s; }
    void reportResult(int, const TerminalResult& result) override {
        if (!result.statusText.isNull())
            lastStatus = result.statusText;
        lastDetail = result.reason;
    }
    void logLine(std::string_view) override { ++logged; }
    void logErrorLine(std::string_view) override { ++logged; }
    void logNoticeLine(std::string_view) override { ++logged; }
    void clearLog() override {}
    void warningBox(const QString&, const QString&) override {}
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
    platform::ControlFactory& controls() override { return m_controls; }

private:
    TerminalTable m_table;
    QString m_folder;
    platform::ControlHost m_controls;
};

// Writes a settings file with one M1 terminal at host:port whose record files go
// to folder.
inline void writeOneTerminalSettings(const QString& file, const QString& folder, const QString& host,
                                     int port, const QString& model = QStringLiteral("M1 (SBXPC)")) {
    QFile ini(file);
    ini.open(QIODevice::WriteOnly);
    ini.write(
        QStringLiteral("[READERS]\ncount=1\n[OUTPUT]\npath=%1/\nbackup=%1/\n[READER_1]\nsiraNo=1\nIP=%2\n"
                       "Port=%3\ncihazId=1\nsifre=0\nmodel=%4\n")
            .arg(folder, host)
            .arg(port)
            .arg(model)
            .toUtf8());
}

} // namespace yoklama::bench
