#include "cli/AdminsCommand.h"

#include "cli/ExitCodes.h"
#include "cli/Summary.h"
#include "platform/Process.h"
#include "runs/TableRuns.h"

namespace yoklama::cli {

const CommandSpec& AdminsCommand::spec() {
    static const CommandSpec spec{
        .command = CommandName::Admins,
        .name = "admins",
        .usage = "--terminal NO [SEÇENEKLER]",
        .help = "sıra numarası --terminal ile verilen terminalin yöneticilerini soru\n"
                "sormadan siler (\"Yöneticileri Sil\"); yalnız Quorvex terminallerinde vardır.\n",
        .options = {Option::Settings, Option::Terminal, Option::Log, Option::Verbose, Option::Quiet,
                    Option::Json},
        .required = {Option::Terminal},
        .make = []() -> std::unique_ptr<Command> { return std::make_unique<AdminsCommand>(); },
    };
    return spec;
}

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
