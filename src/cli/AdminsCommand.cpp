#include "cli/AdminsCommand.h"

#include "cli/ExitCodes.h"
#include "cli/Summary.h"
#include "commands/CommandRuns.h"
#include "platform/Process.h"

namespace yoklama::cli {

int AdminsCommand::run(ConsoleHost& host, const CommandContext& context) {
    const int index = context.terminal;
    // A stop asked for before the terminal is reached leaves it untouched; once
    // reached, the few calls of the deletion run to their end.
    if (host.stopRequested()) {
        std::fprintf(context.err, "yoklama-cli: %s ile durduruldu; terminale başlanmadı.\n",
                     platform::stopRequestName(ConsoleHost::stopSignal()));
        report(context, oneTerminalJson(host, index, context.settingsFile, ExitSignal,
                                        QString::fromLatin1(signalName(ConsoleHost::stopSignal()))));
        return ExitSignal;
    }
    try {
        // The row moved to it, as the window's selection, so that the host
        // reports the terminal when it is done.
        host.setCurrentRow(index + 1);
        runDeleteAdministrators(host.run(), index + 1);
        host.finish();
    } catch (const std::exception& e) {
        host.finish();
        std::fprintf(context.err, "yoklama-cli: yönetici silme durdu: %s\n", e.what());
        QJsonObject doc = oneTerminalJson(host, index, context.settingsFile, ExitRunStopped, {});
        doc["error"] = QString::fromUtf8(e.what());
        report(context, doc);
        return ExitRunStopped;
    }
    if (host.stopRequested())
        std::fprintf(context.err, "yoklama-cli: %s geldi; terminaldeki işlem sonuna kadar yapıldı.\n",
                     platform::stopRequestName(ConsoleHost::stopSignal()));
    const int code = oneTerminalExitCode(host, index);
    report(context, oneTerminalJson(host, index, context.settingsFile, code, {}));
    return code;
}

} // namespace yoklama::cli
