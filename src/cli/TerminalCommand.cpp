#include "cli/TerminalCommand.h"

#include "cli/ConsoleWorkers.h"
#include "cli/ExitCodes.h"
#include "cli/Summary.h"
#include "commands/CommandRuns.h"
#include "platform/Process.h"

namespace yoklama::cli {

int TerminalCommand::run(ConsoleHost& host, const CommandContext& context) {
    ConsoleWorkers workers(host, context.jobs);
    try {
        runSequence(host.run(), context.jobs > 1 ? &workers : nullptr);
        host.finish();
    } catch (const std::exception& e) {
        host.finish();
        std::fprintf(context.err, "yoklama-cli: %s durdu: %s\n", stoppedName(), e.what());
        QJsonObject doc = runJson(host, context.settingsFile, ExitRunStopped, {});
        doc["error"] = QString::fromUtf8(e.what());
        report(context, doc);
        return ExitRunStopped;
    }

    const TerminalCounts counts = countTerminals(host);
    if (context.output == ConsoleHost::Output::Normal || context.output == ConsoleHost::Output::Verbose)
        printRunSummary(context.out, host, counts);
    const int code = runExitCode(host, counts);
    if (host.stopRequested())
        std::fprintf(context.err, "yoklama-cli: %s ile durduruldu; %d terminale başlanmadı.\n",
                     platform::stopRequestName(ConsoleHost::stopSignal()), counts.notStarted);
    report(context, runJson(host, context.settingsFile, code,
                            host.stopRequested() ? QString::fromLatin1(signalName(ConsoleHost::stopSignal()))
                                                 : QString()));
    return code;
}

void CollectCommand::runSequence(TerminalRun& run, TerminalWorkers* workers) {
    runTransfer(run, workers);
}

void ClockCommand::runSequence(TerminalRun& run, TerminalWorkers* workers) {
    runSetClock(run, workers);
}

void DoorCommand::runSequence(TerminalRun& run, TerminalWorkers* workers) {
    runOpenDoor(run, workers);
}

} // namespace yoklama::cli
