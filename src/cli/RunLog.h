#pragma once

#include "cli/CliOptions.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <string>

namespace yoklama::cli {

// The run history of --log: one JSON line a run appended to a file, written
// whole with its line end in one write as the record lines are, so that a
// reader never meets half a run. A last line a killed run left unfinished is
// cut away before the next line; another program's unfinished text gets a
// line end instead.
class RunLog {
public:
    // Every line begins so (the keys are in order): how a line of this history
    // is told from another program's text.
    static constexpr const char* LineStart = "{\"command\":\"";

    // The run starts now.
    RunLog(QString file, CommandName command, QString settingsFile);

    const QString& file() const { return m_file; }
    // Why the history cannot be kept in the file (a folder, a device, a FIFO),
    // checked before anything else is done; empty when it can.
    std::string refusal() const;

    // The run's line: the command's report (its JSON document, or nothing when
    // it did not get that far) with the start and end of the run, the command,
    // the settings file and the exit code. Returns the exit code to leave
    // with: ExitLogFailed in place of 0 when the line could not be appended
    // (said on err); any other code stays.
    int append(int exitCode, const QJsonObject& report, std::FILE* err);

    // The line itself, without its line end.
    QByteArray line(int exitCode, const QJsonObject& report, const QDateTime& end) const;

private:
    QString m_file;
    CommandName m_command;
    QString m_settingsFile;
    QDateTime m_start;
};

} // namespace yoklama::cli
