#include "cli/TerminalChoice.h"

#include "cli/ExitCodes.h"
#include "drivers/ModelRegistry.h"

#include <string>
#include <vector>

namespace yoklama::cli {
namespace {

// The model strings whose entry offers what has says, for the message of a
// terminal whose model has not.
template <class Has> std::string modelsWith(Has has) {
    std::string out;
    for (const auto& m : modelRegistry()) {
        if (!has(m))
            continue;
        out += out.empty() ? "\"" : " ve \"";
        out.append(m.model).append("\"");
    }
    return out;
}

std::string numbers(const std::vector<int>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size() && i < 20; ++i)
        out += (i == 0 ? "" : ", ") + std::to_string(values[i]);
    if (values.size() > 20)
        out += ", …";
    return out;
}

} // namespace

TerminalChoice chooseTerminal(const LoadedSettings& loaded, const CliOptions& options, std::FILE* err) {
    const auto leave = [](int code) { return TerminalChoice{-1, code}; };
    const int siraNo = options.terminal.value_or(0);
    const TerminalTable& table = loaded.values.readers;
    std::vector<int> matches, listedNumbers;
    bool unlistedMatch = false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const bool listed = i < loaded.listed.size() && loaded.listed[i];
        if (listed)
            listedNumbers.push_back(table[i].siraNo);
        if (table[i].siraNo != siraNo)
            continue;
        if (listed)
            matches.push_back(static_cast<int>(i));
        else
            unlistedMatch = true;
    }
    const std::string n = std::to_string(siraNo);
    if (matches.empty()) {
        if (unlistedMatch)
            return leave(
                usageError(err, "sıra numarası " + n +
                                    " olan terminalin ayar dosyasında adresi (IP) yok; ona bağlanılmaz"));
        return leave(usageError(err, "ayar dosyasında sıra numarası " + n +
                                         " olan terminal yok (listedekiler: " + numbers(listedNumbers) +
                                         ")"));
    }
    // Which one the operator meant cannot be told: none is reached.
    if (matches.size() > 1) {
        std::string sections;
        for (const int i : matches)
            sections += (sections.empty() ? "READER_" : ", READER_") + std::to_string(i + 1);
        return leave(usageError(err, "sıra numarası " + n + " birden çok terminalde var (" + sections +
                                         "); ayar dosyasında sıra numaralarını düzeltin"));
    }

    const int index = matches.front();
    const TReader& r = table[static_cast<std::size_t>(index)];
    const ModelEntry* e = findModel(r.model);
    const std::string who =
        n + ". terminal (" + r.IP.toStdString() + ":" + std::to_string(r.Port) + ", \"" + r.model + "\")";
    switch (options.command) {
    case CommandName::Admins:
        if (e == nullptr || e->deleteAdministrators == nullptr)
            return leave(usageError(
                err, who + ": bu modelde yönetici silme yok; yalnız " + modelsWith([](const ModelEntry& m) {
                         return m.deleteAdministrators != nullptr;
                     }) + " terminallerinde var"));
        break;
    case CommandName::EnrolRead:
    case CommandName::EnrolWrite: {
        const bool read = options.command == CommandName::EnrolRead;
        if (e == nullptr || (read ? e->readEnrolData : e->writeEnrolData) == nullptr)
            return leave(usageError(
                err, who + ": bu modelde parmak izi şablonu " + (read ? "okuma" : "yazma") + " yok; yalnız " +
                         modelsWith([](const ModelEntry& m) { return m.readEnrolData != nullptr; }) +
                         " terminallerinde var"));
        if (!read)
            break;
        const bool given = options.person.has_value() || options.finger.has_value();
        // The window's two fields start empty, which such a read refuses: the
        // command line asks for them instead of reaching the terminal first.
        if (e->enrolReadTakesPerson && !(options.person && options.finger))
            return leave(usageError(err, who + ": bu modelden okumak için --person NO ve --finger NO gerekli "
                                               "(pencerenin Personel no ve Parmak no alanları)"));
        if (!e->enrolReadTakesPerson && given)
            std::fprintf(err,
                         "uyarı: %s kişi 1, parmak 0 şablonunu verir; --person ve --finger kullanılmadı\n",
                         who.c_str());
        break;
    }
    default:
        break;
    }
    return {index, ExitOk};
}

} // namespace yoklama::cli
