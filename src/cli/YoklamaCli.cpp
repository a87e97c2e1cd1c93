#include "cli/YoklamaCli.h"

#include "cli/CheckControlsCommand.h"
#include "cli/CliOptions.h"
#include "cli/CliSettings.h"
#include "cli/Command.h"
#include "cli/ExitCodes.h"
#include "cli/OwnFiles.h"
#include "cli/RunLog.h"
#include "cli/TemplateFile.h"
#include "cli/TerminalChoice.h"
#include "collect/TerminalJournal.h"
#include "platform/DataProtection.h"
#include "platform/Dispatch.h"
#include "platform/Process.h"
#include "platform/RunLock.h"
#include "qtpath/QtPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <optional>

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
    env.userFolder = QString::fromStdString(platform::userSettingsFolder());
    env.protection = [] { return platform::makeDataProtection(); };
    env.controls = [] { return std::make_unique<platform::ControlHost>(); };
    env.automation = [] { return std::make_unique<platform::ControlHost>(); };
    env.controlHost = [] { return std::make_unique<platform::ControlHost>(); };
    env.libraryFolder = QCoreApplication::applicationDirPath();
    env.isTerminal = platform::isTerminal;
    return env;
}

void installSignalHandlers() {
    platform::onStopRequest(onStopSignal);
    platform::reportFileSizeLimitAsError();
    platform::reportBrokenPipeAsError();
}

namespace {

// Everything of a run after its options: the settings, the checks of the files
// and terminal the command line names, the run lock, then the command. report
// gets what the run history keeps of it; log is false when no line may be
// appended (the history file could not be told from the system's own files).
int runCommand(const CliOptions& options, const SettingsPlace& place, const CliEnvironment& env,
               const RunLog* log, QJsonObject& report, bool& mayLog) {
    const QString& settingsFile = place.file;
    // Until the settings say which files are the records, nothing is appended.
    mayLog = false;
    CliSettings settings =
        loadCliSettings(settingsFile, place.folder, options.command, env.protection, env.err);
    if (!settings.loaded)
        return settings.exitCode;
    LoadedSettings& loaded = *settings.loaded;
    if (log != nullptr) {
        if (const std::string role = ownFileRole(log->file(), loaded.values, settingsFile); !role.empty())
            return usageError(env.err, "--log " + QDir::toNativeSeparators(log->file()).toStdString() +
                                           ": bu " + role + "; çalışma günlüğü ona yazılmaz");
        mayLog = true;
    }
    int terminal = -1;
    if (takesOneTerminal(options.command)) {
        const TerminalChoice choice = chooseTerminal(loaded, options, env.err);
        if (choice.index < 0)
            return choice.exitCode;
        terminal = choice.index;
    }
    if (options.templateFile) {
        const QString& file = *options.templateFile;
        const std::string name = QDir::toNativeSeparators(file).toStdString();
        if (const std::string role = ownFileRole(file, loaded.values, settingsFile); !role.empty())
            return usageError(env.err, "--file " + name + ": bu " + role + "; şablon dosyası olamaz");
        if (log != nullptr && sameFile(toPath(file), toPath(log->file())))
            return usageError(env.err, "--file " + name + ": bu --log dosyası; şablon dosyası olamaz");
        if (options.command == CommandName::EnrolRead)
            if (const std::string why = templateOutputRefusal(file); !why.empty())
                return usageError(env.err, "--file " + why);
    }
    const bool del = options.deleteAfter.value_or(loaded.values.scSil);
    CommandContext context;
    context.settingsFile = settingsFile;
    context.output = options.output;
    context.inputs = ConversionInputs{loaded.values.csvFile, loaded.values.txtFile};
    context.out = env.out;
    context.err = env.err;
    context.automation = env.automation;
    context.terminal = terminal;
    context.templateFile = options.templateFile;
    context.person = options.person;
    context.finger = options.finger;
    context.in = env.in;
    context.jobs = options.jobs;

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
        report = QJsonObject{{"error", QStringLiteral("başka bir çalışma sürüyor (%1 kilitli)")
                                           .arg(QDir::toNativeSeparators(toQString(lock.path())))}};
        return ExitLocked;
    case platform::RunLock::Result::Failed:
        return settingsError(env.err, settingsFile,
                             "kilitlenemedi: " + pathText(lock.path()) + ": " + lock.error());
    }

    ConsoleHost host(std::move(loaded.values), options.mode, del, options.output, env.controls(), env.out,
                     env.err);
    if (showsProgress(options.output, env))
        host.showProgress();
    // A terminal a run that has gone left out of operation is told first:
    // nobody can clock in on it until a command reaches it.
    QJsonArray leftDisabled;
    for (const JournalEntry& e : terminalsLeftDisabled(host.dataFolder())) {
        const std::string text = leftDisabledText(e);
        std::fprintf(env.err, "yoklama-cli: uyarı: %s\n", text.c_str());
        leftDisabled.append(QString::fromStdString(text));
    }
    const std::unique_ptr<Command> command = makeCommand(options.command);
    const int code = command->run(host, context);
    report = command->report();
    if (!leftDisabled.isEmpty())
        report["leftDisabled"] = leftDisabled;
    // A scheduled run's standard error is seen by no one: its history line
    // keeps the settings' warnings too (passwords that did not open, and why).
    if (!loaded.warnings.isEmpty()) {
        QJsonArray warnings;
        for (const SettingsWarning& w : loaded.warnings)
            warnings.append(w.text);
        report["settingsWarnings"] = warnings;
    }
    return code;
}

} // namespace

int runCli(const QStringList& arguments, const CliEnvironment& env) {
    const ParsedCommandLine parsed = parseCommandLine(arguments, env.out, env.err);
    if (!parsed.options)
        return parsed.exitCode;
    const CliOptions& options = *parsed.options;
    if (options.command == CommandName::CheckControls) {
        const auto host = env.controlHost();
        return runCheckControls(*host, toPath(env.libraryFolder.isEmpty() ? env.exeDir : env.libraryFolder),
                                options.model, options.output, env.out, env.err);
    }
    // The window's settings file, where the window finds it; a file named on the
    // command line takes the record folders' default from beside the program.
    SettingsPlace place{{}, env.exeDir, {}};
    if (options.settingsFile)
        place.file = *options.settingsFile;
    else
        place = settingsPlaceFor(env.exeDir + QStringLiteral("/yoklama"), env.userFolder);
    if (!place.notice.isEmpty())
        std::fprintf(env.err, "uyarı: %s\n", place.notice.toUtf8().constData());
    const QString& settingsFile = place.file;

    std::optional<RunLog> log;
    if (options.logFile) {
        log.emplace(*options.logFile, options.command, settingsFile);
        if (const std::string why = log->refusal(); !why.empty())
            return usageError(env.err, "--log " + QDir::toNativeSeparators(*options.logFile).toStdString() +
                                           ": " + why + "; çalışma günlüğü tutulamaz");
    }
    QJsonObject report;
    bool mayLog = false;
    const int code = runCommand(options, place, env, log ? &*log : nullptr, report, mayLog);
    return log && mayLog ? log->append(code, report, env.err) : code;
}

} // namespace yoklama::cli
