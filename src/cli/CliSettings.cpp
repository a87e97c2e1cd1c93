#include "cli/CliSettings.h"

#include "cli/ExitCodes.h"
#include "drivers/ModelRegistry.h"
#include "platform/DataProtection.h"

#include <QDir>
#include <QFileInfo>
#include <string>

namespace yoklama::cli {
namespace {

bool collectsAny(const TerminalTable& table) {
    for (const auto& r : table) {
        const ModelEntry* m = findModel(r.model);
        if (m != nullptr && m->collectRecords != nullptr)
            return true;
    }
    return false;
}

// The model strings this build collects, for the message of a file that lists none.
std::string collectedModels() {
    std::string out;
    for (const auto& m : modelRegistry()) {
        if (m.collectRecords == nullptr)
            continue;
        out += out.empty() ? "\"" : ", \"";
        out.append(m.model).append("\"");
    }
    return out;
}

} // namespace

CliSettings loadCliSettings(const QString& settingsFile, const QString& exeDir, CommandName command,
                            const std::function<std::unique_ptr<platform::DataProtection>()>& protection,
                            std::FILE* err) {
    const auto leave = [](int code) { return CliSettings{std::nullopt, code}; };
    // Anything there but a regular file (a folder, a FIFO, a device) is refused by
    // the reading below, which never waits on it.
    if (!QFileInfo::exists(settingsFile))
        return leave(usageError(err, "ayar dosyası bulunamadı: " +
                                         QDir::toNativeSeparators(settingsFile).toStdString()));

    LoadedSettings loaded;
    try {
        auto key = protection();
        loaded = readSettingsFile(settingsFile, QDir::toNativeSeparators(exeDir) + QDir::separator(), *key);
    } catch (const std::exception& e) {
        return leave(usageError(err, std::string("ayarlar okunamadı: ") + e.what()));
    }
    if (!loaded.damage.isEmpty()) {
        for (const auto& d : loaded.damage)
            std::fprintf(err, "yoklama-cli: %s\n", d.toUtf8().constData());
        return leave(settingsError(err, settingsFile, "bozuk; aktarım yapılmadı"));
    }
    for (const auto& w : loaded.warnings)
        std::fprintf(err, "uyarı: %s\n", w.text.toUtf8().constData());
    if (command == CommandName::Collect && !collectsAny(loaded.values.readers))
        return leave(settingsError(
            err, settingsFile, "bu sürümün aktarabildiği modelde (" + collectedModels() + ") terminal yok"));
    // The table is never empty: a file that lists no terminal still gives one
    // at the default address, which no command is to reach.
    if (command != CommandName::Convert && loaded.listedTerminals == 0)
        return leave(
            settingsError(err, settingsFile, "listelenmiş terminal yok (hiçbir terminal bölümünde IP yok)"));
    return {std::move(loaded), ExitOk};
}

} // namespace yoklama::cli
