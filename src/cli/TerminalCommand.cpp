#include "cli/TerminalCommand.h"

#include "cli/ConsoleWorkers.h"
#include "cli/ExitCodes.h"
#include "cli/Summary.h"
#include "platform/Process.h"
#include "runs/TableRuns.h"

namespace yoklama::cli {
namespace {

// What the commands that walk the table take. The clock and door commands
// have always taken the collection options too, and passed them by.
constexpr OptionSet TableOptions{Option::Settings, Option::New,  Option::All, Option::Delete,
                                 Option::NoDelete, Option::Jobs, Option::Log, Option::Verbose,
                                 Option::Quiet,    Option::Json};

} // namespace

const CommandSpec& CollectCommand::spec() {
    static const CommandSpec spec{
        .command = CommandName::Collect,
        .name = "collect",
        .usage = "[SEÇENEKLER]",
        .help = "ayar dosyasındaki her terminalin kayıtlarını veri ve yedek dosyalarına\n"
                "aktarır, pencerenin \"Kayıtları Aktar\" düğmesiyle aynı işi yapar.\n",
        .options = TableOptions,
        .make = []() -> std::unique_ptr<Command> { return std::make_unique<CollectCommand>(); },
    };
    return spec;
}

const CommandSpec& ClockCommand::spec() {
    static const CommandSpec spec{
        .command = CommandName::Clock,
        .name = "clock",
        .aliases = {"set-clock"},
        .usage = "[SEÇENEKLER]",
        .help = "her terminalin saatini bilgisayarın saatine ayarlar\n"
                "(\"Saat & Tarih Ayarla\").\n",
        .options = TableOptions,
        .make = []() -> std::unique_ptr<Command> { return std::make_unique<ClockCommand>(); },
    };
    return spec;
}

const CommandSpec& DoorCommand::spec() {
    static const CommandSpec spec{
        .command = CommandName::Door,
        .name = "door",
        .aliases = {"open-door"},
        .usage = "[SEÇENEKLER]",
        .help = "kapısı açılabilen her terminalin kapısını açar\n"
                "(\"Kapıyı Aç\").\n",
        .options = TableOptions,
        .make = []() -> std::unique_ptr<Command> { return std::make_unique<DoorCommand>(); },
    };
    return spec;
}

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
