#include "cli/ExitCodes.h"

#include <QDir>
#include <csignal>

namespace yoklama::cli {

int usageError(std::FILE* err, const std::string& message) {
    std::fprintf(err, "yoklama-cli: %s\n(yardım için: yoklama-cli --help)\n", message.c_str());
    return ExitUsage;
}

int settingsError(std::FILE* err, const QString& file, const std::string& message) {
    std::fprintf(err, "yoklama-cli: ayar dosyası %s: %s\n",
                 QDir::toNativeSeparators(file).toUtf8().constData(), message.c_str());
    return ExitUsage;
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
#if defined(SIGHUP) // no hang-up signal on Windows
    case SIGHUP:
        return "SIGHUP";
#endif
    default:
        return "bir";
    }
}

} // namespace yoklama::cli
