#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>

namespace yoklama::platform {
class AutomationFactory;
class ControlFactory;
class ControlHost;
class DataProtection;
} // namespace yoklama::platform

namespace yoklama::cli {

// Where yoklama-cli finds what lies outside it. systemEnvironment() gives the
// executable's: its folder, the console, the user's key and the registered
// controls and automation servers; the tests put their own in.
struct CliEnvironment {
    QString exeDir; // the window's folder: its settings file is there by default
    // Where the window keeps its users' settings instead (settingsPlaceFor);
    // empty: beside it.
    QString userFolder;
    std::FILE* in = stdin; // the template of enrol write without a file
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    std::function<std::unique_ptr<platform::DataProtection>()> protection;
    std::function<std::unique_ptr<platform::ControlFactory>()> controls;
    std::function<std::unique_ptr<platform::AutomationFactory>()> automation;
    // check-controls: the system's registered controls, and the folder the
    // program loads its libraries from (empty: exeDir).
    std::function<std::unique_ptr<platform::ControlHost>()> controlHost;
    QString libraryFolder;
    // Whether a stream is a terminal the operator watches; none: never.
    std::function<bool(std::FILE*)> isTerminal;
};
CliEnvironment systemEnvironment();

// SIGINT, SIGTERM and SIGHUP stop the run at the next record boundary instead
// of killing it between a fetch and its lines; SIGXFSZ becomes the write error
// it stands for. Install before anything else.
void installSignalHandlers();

// yoklama-cli from its arguments (the program name first) to its exit code:
// the options, the settings, the run lock, then the command.
int runCli(const QStringList& arguments, const CliEnvironment& env);

} // namespace yoklama::cli
