#pragma once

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
// The result of a run over the terminals as one JSON document, for a scheduler
// that reads it; stopped names the signal that stopped the run, if any.
void printRunJson(std::FILE* out, const ConsoleHost& host, const QString& settingsFile, int exitCode,
                  const QString& stopped);

// One line per input file of a conversion and its summary line.
void printConversionReport(std::FILE* out, const ConversionInputs& inputs, const ConversionResult& result);
// The conversion's result as one JSON document.
void printConversionJson(std::FILE* out, const QString& settingsFile, int exitCode,
                         const ConversionInputs& inputs, const ConversionResult& result, const QString& error,
                         const QString& stopped);

} // namespace cli
} // namespace yoklama
