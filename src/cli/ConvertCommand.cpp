#include "cli/ConvertCommand.h"

#include "cli/ExitCodes.h"
#include "cli/Summary.h"
#include "platform/Dispatch.h"
#include "platform/Process.h"

namespace yoklama::cli {

const CommandSpec& ConvertCommand::spec() {
    static const CommandSpec spec{
        .command = CommandName::Convert,
        .name = "convert",
        .usage = "[SEÇENEKLER]",
        .help = "ayar dosyasının INPUT bölümündeki tablo dosyasını (csvFile) ve metin\n"
                "dosyasını (txtFile), hangisi varsa, veri ve yedek dosyalarına satır olarak ekler\n"
                "(\"Dönüştür\").\n",
        .options = {Option::Settings, Option::Log, Option::Verbose, Option::Quiet, Option::Json},
        .make = []() -> std::unique_ptr<Command> { return std::make_unique<ConvertCommand>(); },
    };
    return spec;
}

int ConvertCommand::run(ConsoleHost& host, const CommandContext& context) {
    const ConsoleHost::Output output = context.output;
    const bool talk = output == ConsoleHost::Output::Normal || output == ConsoleHost::Output::Verbose;
    const std::unique_ptr<platform::AutomationFactory> automation = context.automation();
    ConversionResult result;
    QString error;
    try {
        runConversion(host.run(), *automation, context.inputs, result);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    const bool stopped = host.stopRequested() && !error.isEmpty();
    if (talk)
        printConversionReport(context.out, context.inputs, result);
    int code = ExitOk;
    if (stopped) {
        code = ExitSignal;
        std::fprintf(context.err, "yoklama-cli: %s ile durduruldu: %s\n",
                     platform::stopRequestName(ConsoleHost::stopSignal()), error.toUtf8().constData());
    } else if (!error.isEmpty()) {
        code = ExitRunStopped;
        std::fprintf(context.err, "yoklama-cli: dönüştürme durdu: %s\n", error.toUtf8().constData());
    } else if (result.sheet.outcome == ConversionStep::NoSpreadsheet) {
        code = ExitTerminalFailed;
    }
    report(context,
           conversionJson(context.settingsFile, code, context.inputs, result, stopped ? QString() : error,
                          stopped ? QString::fromLatin1(signalName(ConsoleHost::stopSignal())) : QString()));
    return code;
}

} // namespace yoklama::cli
