#include "cli/CliHelp.h"

#include "cli/Command.h"
#include "cli/OptionTable.h"
#include "platform/Process.h"

#include <algorithm>

namespace yoklama::cli {
namespace {

// What the help says between the commands' paragraphs and the options.
const char* const HelpRules =
    "--new, --all, --delete ve --no-delete convert, admins, enrol ve check-controls ile\n"
    "kullanılmaz;\n"
    "--terminal yalnız admins ve enrol ile kullanılır.\n";
// And after the options, around what stops a run on this system.
const char* const HelpOutcomes =
    "\n"
    "Her terminal için bir durum satırı ve sonunda bir özet yazar.\n"
    "Başarısız her terminal için nedeni standart hataya yazılır.\n"
    "Aynı ayar dosyasıyla ikinci bir aktarım, ilki sürerken başlamaz.\n"
    "\n"
    "Çıkış kodları:\n"
    "  0  her terminal uyarısız başarılı: \"Ok.\", \" Kayıtlar AKTARILDI.\" ya da\n"
    "     bağlantısı kurulup aktarılacak kaydı olmayan \" Aktarılacak Kayıt YOK.\"\n"
    "  1  en az bir terminal başarısız ya da uyarılı (devre dışı kalmış olabilir,\n"
    "     tarihi için yazılmayan ya da yeniden gelebilecek kayıtlar; standart hataya\n"
    "     yazılan satırına bakın); dönüştürmede tablo programı bulunamadı, tablo\n"
    "     dosyası dönüştürülmedi; admins ve enrol: terminalde yapılamadı (nedeni\n"
    "     standart hataya yazılır)\n"
    "  2  kullanım veya ayar dosyası hatası; --terminal listede yok ya da o terminalin\n"
    "     modelinde bu komut yok; --log ya da --file normal bir dosya değil ya da\n"
    "     kayıt dosyalarından biri; enrol write: şablon okunamadı ya da hiç sayı yok\n"
    "     (terminale bir şey gönderilmedi)\n"
    "  3  aktarım ya da dönüştürme bir hatayla durdu (dönüştürmede o ana kadar\n"
    "     yazılan satırlar dosyalarda kalır; kaç satır olduğu standart hataya yazılır);\n"
    "     enrol read: okunan şablon yazılamadı (eski dosya olduğu gibi kalır)\n"
    "  4  ";
const char* const HelpAfterStop = " ile durduruldu; o anki terminalin\n"
                                  "     o ana kadar okunan kayıtları yazıldı, terminal silinmedi\n"
                                  "  5  aynı ayar dosyasıyla başka bir aktarım ya da dönüştürme sürüyor\n"
                                  "  6  iş başarılı (0 olacaktı), ama --log dosyasına satırı yazılamadı\n";

// The options' column of the help is this wide; the text under an option's
// first line starts below the first.
constexpr std::size_t OptionColumn = 19;

// The usage lines: commands that follow each other with the same synopsis
// share a line, and two-word names of the same first word share it too
// ("enrol read|write").
std::string usageLines() {
    std::string text;
    const auto& table = commandTable();
    for (std::size_t i = 0; i < table.size();) {
        std::size_t end = i + 1;
        while (end < table.size() && table[end]->usage == table[i]->usage)
            ++end;
        const std::string& first = table[i]->name;
        const std::size_t space = first.find(' ');
        std::string names = first;
        for (std::size_t k = i + 1; k < end; ++k) {
            const std::string& name = table[k]->name;
            const bool sameWord =
                space != std::string::npos && name.compare(0, space + 1, first, 0, space + 1) == 0;
            names += "|" + (sameWord ? name.substr(space + 1) : name);
        }
        text += (i == 0 ? "Kullanım: " : "          ") + std::string("yoklama-cli ") + names + " " +
                table[i]->usage + "\n";
        i = end;
    }
    return text;
}

std::string commandParagraphs() {
    std::string text;
    for (const CommandSpec* spec : commandTable()) {
        text += spec->name;
        for (std::size_t i = 0; i < spec->aliases.size(); ++i)
            text +=
                (i == 0 ? " (ya da " : ", ") + spec->aliases[i] + (i + 1 == spec->aliases.size() ? ")" : "");
        text += ": " + spec->help;
    }
    return text;
}

std::string optionLines() {
    std::string text;
    for (const OptionSpec& option : optionTable()) {
        std::string names =
            option.shortName != 0 ? std::string{'-', option.shortName, ',', ' '} : std::string();
        names += longName(option);
        if (option.valueName != nullptr)
            names += std::string(" ") + option.valueName;
        names.resize(std::max(names.size() + 1, OptionColumn), ' ');
        std::string help = option.help;
        for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, 2 + OptionColumn, ' ');
        text += "  " + names + help + "\n";
    }
    return text;
}

} // namespace

std::string helpText() {
    // What stops a run is told as this system knows it.
    return usageLines() + "\n" + commandParagraphs() + HelpRules + "\nSeçenekler:\n" + optionLines() +
           HelpOutcomes + platform::stopRequestsText() + HelpAfterStop;
}

} // namespace yoklama::cli
