#pragma once

#include "host/ResultView.h"
#include "host/TerminalRun.h"
#include "platform/Dispatch.h"

#include <QFile>
#include <optional>

namespace yoklama::bench {

// A run without a window or a console: all records, no delete, files data.txt
// and backup.txt in one folder; its view counts log lines and keeps the last
// status.
class QuietHost final : public ResultView {
public:
    QuietHost(TerminalTable table, QString folder) : m_table(std::move(table)), m_folder(std::move(folder)) {}

    // A run over these settings, reporting here.
    operator TerminalRun&() {
        RunSettings s;
        s.table = m_table;
        s.allRecords = true;
        s.newRecords = false;
        s.deleteRecords = false;
        s.dataFolder = m_folder;
        s.dataFileName = QStringLiteral("data.txt");
        s.backupFolder = m_folder;
        s.backupFileName = QStringLiteral("backup.txt");
        s.desen = 1;
        m_run.emplace(std::move(s), *this, m_controls);
        return *m_run;
    }

    std::size_t logged = 0;
    QString lastStatus;
    QString lastDetail;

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

private:
    TerminalTable m_table;
    QString m_folder;
    platform::ControlHost m_controls;
    std::optional<TerminalRun> m_run;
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
