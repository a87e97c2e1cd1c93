#include "cli/OptionTable.h"

#include "host/IntegerText.h"

#include <optional>

namespace yoklama::cli {
namespace {

// A number the operator gives on the command line: decimal, within 32 bits.
std::optional<int> decimal(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok && !text.trimmed().isEmpty() ? std::optional<int>(v) : std::nullopt;
}

std::string fileName(const std::string& name, const QString& value, std::optional<QString>& to) {
    if (value.isEmpty())
        return name + " için bir dosya adı gerekli";
    to = value;
    return {};
}

std::string enrolField(const std::string& name, const QString& value, std::optional<QString>& to) {
    if (!parseInt32(value.toStdString()))
        return name + ": '" + value.toStdString() + "' geçerli bir tamsayı değil";
    // Passed on as the window's field holds it.
    to = value;
    return {};
}

// Each terminal worked at once is a thread and an SDK instance of its own:
// a slip of the keyboard (10000) is refused rather than tried.
std::string jobCount(const std::string& name, const QString& value, int& to) {
    const std::optional<int> jobs = decimal(value);
    if (!jobs || *jobs < 1 || *jobs > MaxJobs)
        return name + " 1 ile " + std::to_string(MaxJobs) + " arasında bir sayı ister: '" +
               value.toStdString() + "'";
    to = *jobs;
    return {};
}

constexpr const char* NotWithCollectionOptions = "--new, --all, --delete ve --no-delete {} ile kullanılmaz";

constexpr OptionSpec Options[] = {
    {.id = Option::Settings,
     .name = "settings",
     .valueName = "DOSYA",
     .help = "ayar dosyası (--settings=DOSYA da olur; varsayılan: pencerenin\n"
             "kullandığı yoklama.ini, Windows'ta %APPDATA%\\Yoklama içinde,\n"
             "Linux'ta programın yanında)",
     .apply =
         [](const std::string&, const QString& value, CliOptions& o) {
             o.settingsFile = value;
             return std::string();
         }},
    {.id = Option::New,
     .name = "new",
     .help = "yalnız yeni kayıtları oku (varsayılan)",
     .refusal = NotWithCollectionOptions,
     .apply =
         [](const std::string&, const QString&, CliOptions& o) {
             o.mode = ConsoleHost::ReadMode::New;
             return std::string();
         }},
    {.id = Option::All,
     .name = "all",
     .help = "tüm kayıtları oku",
     .refusal = NotWithCollectionOptions,
     .apply =
         [](const std::string&, const QString&, CliOptions& o) {
             o.mode = ConsoleHost::ReadMode::All;
             return std::string();
         }},
    {.id = Option::Delete,
     .name = "delete",
     .help = "başarılı aktarımdan sonra terminaldeki kayıtları sil",
     .refusal = NotWithCollectionOptions,
     .apply =
         [](const std::string&, const QString&, CliOptions& o) {
             o.deleteAfter = true;
             return std::string();
         }},
    {.id = Option::NoDelete,
     .name = "no-delete",
     .help = "silme (varsayılan: ayar dosyasındaki scSil)",
     .refusal = NotWithCollectionOptions,
     .apply =
         [](const std::string&, const QString&, CliOptions& o) {
             o.deleteAfter = false;
             return std::string();
         }},
    {.id = Option::Terminal,
     .name = "terminal",
     .valueName = "NO",
     .help = "admins ve enrol: ayar dosyasında sıra numarası (siraNo) NO olan\n"
             "terminal",
     .refusal = "--terminal yalnız admins ve enrol ile kullanılır",
     .whenMissing = "--terminal NO gerekli (terminalin sıra numarası)",
     .apply =
         [](const std::string&, const QString& value, CliOptions& o) {
             o.terminal = decimal(value);
             return o.terminal
                        ? std::string()
                        : "--terminal bir sıra numarası ister: '" + value.toStdString() + "' sayı değil";
         }},
    {.id = Option::File,
     .name = "file",
     .valueName = "DOSYA",
     .help = "enrol: şablon dosyası (read: bütünüyle yazılır ya da hiç\n"
             "değişmez; write: okunur)",
     .refusal = "--file yalnız enrol read ve enrol write ile kullanılır",
     .apply = [](const std::string& name, const QString& value,
                 CliOptions& o) { return fileName(name, value, o.templateFile); }},
    {.id = Option::Person,
     .name = "person",
     .valueName = "NO",
     .help = "enrol read, M1 (SBXPC): personel no (pencerede boş; M1 için\n"
             "gerekli)",
     .refusal = "--person yalnız enrol read ile kullanılır (yazma her zaman kişi 1, parmak 0 olarak "
                "gönderir)",
     .apply = [](const std::string& name, const QString& value,
                 CliOptions& o) { return enrolField(name, value, o.person); }},
    {.id = Option::Finger,
     .name = "finger",
     .valueName = "NO",
     .help = "enrol read, M1 (SBXPC): parmak no (pencerede boş; M1 için gerekli)",
     .refusal = "--finger yalnız enrol read ile kullanılır (yazma her zaman kişi 1, parmak 0 olarak "
                "gönderir)",
     .apply = [](const std::string& name, const QString& value,
                 CliOptions& o) { return enrolField(name, value, o.finger); }},
    {.id = Option::Model,
     .name = "model",
     .valueName = "MODEL",
     .help = "check-controls: yalnız bu modeli denetle (ör. \"M1 (SBXPC)\")",
     .refusal = "--model yalnız check-controls ile kullanılır",
     .apply =
         [](const std::string&, const QString& value, CliOptions& o) {
             o.model = value;
             return std::string();
         }},
    {.id = Option::Jobs,
     .name = "jobs",
     .valueName = "N",
     .help = "collect, clock ve door: aynı anda en çok N terminal (1-256;\n"
             "varsayılan 1: birbiri ardınca, tablo sırasıyla)",
     .refusal = "--jobs yalnız collect, clock ve door ile kullanılır",
     .apply = [](const std::string& name, const QString& value,
                 CliOptions& o) { return jobCount(name, value, o.jobs); }},
    {.id = Option::Log,
     .name = "log",
     .valueName = "DOSYA",
     .help = "çalışmanın sonunda DOSYA'ya tek satırlık bir JSON kaydı ekle\n"
             "(başlangıç ve bitiş zamanı, komut, ayar dosyası, her terminalin\n"
             "ya da girdinin sonucu, satırları ve nedeni, çıkış kodu)",
     .apply = [](const std::string& name, const QString& value,
                 CliOptions& o) { return fileName(name, value, o.logFile); }},
    {.id = Option::Verbose,
     .name = "verbose",
     .help = "yazılan her kayıt satırını da göster",
     .apply =
         [](const std::string&, const QString&, CliOptions& o) {
             o.output = ConsoleHost::Output::Verbose;
             return std::string();
         }},
    {.id = Option::Quiet,
     .name = "quiet",
     .shortName = 'q',
     .help = "yalnız hataları ve nedenlerini (standart hataya) yaz",
     .apply =
         [](const std::string&, const QString&, CliOptions& o) {
             o.output = ConsoleHost::Output::Quiet;
             return std::string();
         }},
    {.id = Option::Json,
     .name = "json",
     .help = "sonucu standart çıkışa tek bir JSON belgesi olarak yaz",
     .apply =
         [](const std::string&, const QString&, CliOptions& o) {
             o.output = ConsoleHost::Output::Json;
             return std::string();
         }},
    {.id = Option::Version, .name = "version", .shortName = 'v', .help = "sürümü göster"},
    {.id = Option::Help, .name = "help", .shortName = 'h', .help = "bu yardımı göster"},
};

constexpr bool inOptionOrder() {
    for (std::size_t i = 0; i < std::size(Options); ++i)
        if (static_cast<std::size_t>(Options[i].id) != i)
            return false;
    return std::size(Options) == static_cast<std::size_t>(Option::Help) + 1;
}
static_assert(inOptionOrder(), "one row per Option, in its order: optionSpec looks a row up by it");

constexpr Option NewOrAll[] = {Option::New, Option::All};
constexpr Option DeleteOrNot[] = {Option::Delete, Option::NoDelete};
constexpr Option OneOutput[] = {Option::Verbose, Option::Quiet, Option::Json};
constexpr std::span<const Option> Exclusive[] = {NewOrAll, DeleteOrNot, OneOutput};

} // namespace

std::span<const OptionSpec> optionTable() {
    return Options;
}

const OptionSpec& optionSpec(Option id) {
    return Options[static_cast<std::size_t>(id)];
}

std::string longName(const OptionSpec& option) {
    return std::string("--") + option.name;
}

std::span<const std::span<const Option>> exclusiveGroups() {
    return Exclusive;
}

} // namespace yoklama::cli
