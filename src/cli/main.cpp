// yoklama-cli: the headless companion of the window, for scheduled collection
// and conversion.
#include "cli/YoklamaCli.h"
#include "language/TurkishTexts.h"
#include "platform/Process.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    // Before anything else: a stop asked for while the program starts must not
    // kill it with a default action.
    yoklama::cli::installSignalHandlers();
    yoklama::platform::showUtf8OnConsole();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(YOKLAMA_VERSION));
    // Before the options are read: their errors are the toolkit's texts.
    yoklama::useTurkishTexts(app);
    return yoklama::cli::runCli(QCoreApplication::arguments(), yoklama::cli::systemEnvironment());
}
