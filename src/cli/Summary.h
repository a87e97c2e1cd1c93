#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdio>

namespace yoklama {
class ConsoleHost;
struct ConversionInputs;
struct ConversionResult;

namespace cli {

// How the terminals of a run ended, as the summary counts them.
struct TerminalCounts {
    int ok = 0; // warnings included
    int failed = 0;
    int skipped = 0;    // reached, and nothing for this command
    int notStarted = 0; // not reached because a signal stopped the run
};
TerminalCounts countTerminals(const ConsoleHost& host);

// The summary line of a run over the terminals.
void printRunSummary(std::FILE* out, const ConsoleHost& host, const TerminalCounts& counts);
// 0 when every terminal succeeded without a warning, 4 after a stop signal, else 1.
int runExitCode(const ConsoleHost& host, const TerminalCounts& counts);
// One terminal as the JSON documents and the run history give it: number,
// address, model, status, outcome, lines and reason.
QJsonObject terminalJson(const ConsoleHost& host, int index);
// The result of a run over the terminals as one JSON document, for a scheduler
// that reads it; stopped names the signal that stopped the run, if any.
QJsonObject runJson(const ConsoleHost& host, const QString& settingsFile, int exitCode,
                    const QString& stopped);
// The result of a command on one terminal, shaped like runJson's with that
// terminal alone.
QJsonObject oneTerminalJson(const ConsoleHost& host, int index, const QString& settingsFile, int exitCode,
                            const QString& stopped);
// The exit code of a command on one terminal from how it ended: 0 ok, 1 failed
// or a warning.
int oneTerminalExitCode(const ConsoleHost& host, int index);
// A JSON document of a command, indented, on out.
void printJson(std::FILE* out, const QJsonObject& document);

// One line per input file of a conversion and its summary line.
void printConversionReport(std::FILE* out, const ConversionInputs& inputs, const ConversionResult& result);
// The conversion's result as one JSON document.
QJsonObject conversionJson(const QString& settingsFile, int exitCode, const ConversionInputs& inputs,
                           const ConversionResult& result, const QString& error, const QString& stopped);

} // namespace cli
} // namespace yoklama
