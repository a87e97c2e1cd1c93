#include "cli/YoklamaCli.h"

#include "cli/CliOptions.h"
#include "cli/CliSettings.h"
#include "cli/Command.h"
#include "cli/ExitCodes.h"
#include "platform/DataProtection.h"
#include "platform/Dispatch.h"
#include "platform/Process.h"
#include "platform/RunLock.h"
#include "qtconvert/QtConvert.h"

#include <QCoreApplication>
#include <QDir>

namespace yoklama::cli {
namespace {

void onStopSignal(int signal) {
    ConsoleHost::requestStop(signal);
}

// A line redrawn in place is for an operator watching standard error, beside
// the status lines: never in the output of --quiet or --json, which a schedule
// reads, and with --verbose only when the record lines go elsewhere.
bool showsProgress(ConsoleHost::Output output, const CliEnvironment& env) {
    const auto terminal = [&env](std::FILE* f) { return env.isTerminal && env.isTerminal(f); };
    if (!terminal(env.err))
        return false;
    return output == ConsoleHost::Output::Normal ||
           (output == ConsoleHost::Output::Verbose && !terminal(env.out));
}

} // namespace

CliEnvironment systemEnvironment() {
    CliEnvironment env;
    env.exeDir = QCoreApplication::applicationDirPath();
    env.protection = [] { return platform::makeDataProtection(); };
    env.controls = [] { return std::make_unique<platform::ControlHost>(); };
    env.automation = [] { return std::make_unique<platform::ControlHost>(); };
    env.isTerminal = platform::isTerminal;
    return env;
}

void installSignalHandlers() {
    platform::onStopRequest(onStopSignal);
    platform::reportFileSizeLimitAsError();
    platform::reportBrokenPipeAsError();
}

int runCli(const QStringList& arguments, const CliEnvironment& env) {
    const ParsedCommandLine parsed = parseCommandLine(arguments, env.out, env.err);
    if (!parsed.options)
        return parsed.exitCode;
    const CliOptions& options = *parsed.options;
    // The window's settings file: "<its executable>.ini" beside it.
    const QString settingsFile =
        options.settingsFile.value_or(settingsFileFor(env.exeDir + QStringLiteral("/yoklama")));

    CliSettings settings =
        loadCliSettings(settingsFile, env.exeDir, options.command, env.protection, env.err);
    if (!settings.loaded)
        return settings.exitCode;
    LoadedSettings& loaded = *settings.loaded;
    const bool del = options.deleteAfter.value_or(loaded.values.scSil);
    const CommandContext context{
        settingsFile, options.output, ConversionInputs{loaded.values.csvFile, loaded.values.txtFile},
        env.out,      env.err,        env.automation};

    // Two runs over the same settings would write the same files and talk to
    // the same terminals: the second one leaves at once.
    platform::RunLock lock;
    switch (lock.tryLock(toPath(settingsFile))) {
    case platform::RunLock::Result::Locked:
        break;
    case platform::RunLock::Result::HeldByAnother:
        std::fprintf(
            env.err,
            "yoklama-cli: aynı ayar dosyasıyla başka bir aktarım ya da dönüştürme sürüyor (%s kilitli)\n",
            QDir::toNativeSeparators(toQString(lock.path())).toUtf8().constData());
        return ExitLocked;
    case platform::RunLock::Result::Failed:
        return settingsError(env.err, settingsFile,
                             "kilitlenemedi: " + pathText(lock.path()) + ": " + lock.error());
    }

    ConsoleHost host(std::move(loaded.values), options.mode, del, options.output, env.controls(), env.out,
                     env.err);
    if (showsProgress(options.output, env))
        host.showProgress();
    return makeCommand(options.command)->run(host, context);
}

} // namespace yoklama::cli
