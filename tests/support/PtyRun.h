#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace yoklama::test {

struct PtyRun {
    int exitCode = -1; // -1: it did not end in time, -2: a signal ended it
    QByteArray screen; // everything the terminal received
};

// Runs a program as an operator at a terminal would: its standard output and
// standard error on one pseudo-terminal (raw, so its bytes arrive as written),
// standard input from the null device, the test's environment with env's
// NAME=value entries over it.
PtyRun runOnPty(const QString& program, const QStringList& args, const QStringList& env = {},
                int timeoutMs = 120000);

} // namespace yoklama::test
