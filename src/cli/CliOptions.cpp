#include "cli/CliOptions.h"

#include "cli/ExitCodes.h"
#include "collect/IntegerText.h"
#include "platform/Process.h"

#include <QCommandLineParser>

namespace yoklama::cli {
namespace {

const char* Help = "Kullanım: yoklama-cli collect|clock|door|convert [SEÇENEKLER]\n"
                   "          yoklama-cli admins --terminal NO [SEÇENEKLER]\n"
                   "          yoklama-cli enrol read|write --terminal NO [--file DOSYA] [SEÇENEKLER]\n"
                   "          yoklama-cli check-controls [--model MODEL] [--json]\n"
                   "\n"
                   "collect: ayar dosyasındaki her terminalin kayıtlarını veri ve yedek dosyalarına\n"
                   "aktarır, pencerenin \"Kayıtları Aktar\" düğmesiyle aynı işi yapar.\n"
                   "clock (ya da set-clock): her terminalin saatini bilgisayarın saatine ayarlar\n"
                   "(\"Saat & Tarih Ayarla\").\n"
                   "door (ya da open-door): kapısı açılabilen her terminalin kapısını açar\n"
                   "(\"Kapıyı Aç\").\n"
                   "convert: ayar dosyasının INPUT bölümündeki tablo dosyasını (csvFile) ve metin\n"
                   "dosyasını (txtFile), hangisi varsa, veri ve yedek dosyalarına satır olarak ekler\n"
                   "(\"Dönüştür\").\n"
                   "admins: sıra numarası --terminal ile verilen terminalin yöneticilerini soru\n"
                   "sormadan siler (\"Yöneticileri Sil\"); yalnız Quorvex terminallerinde vardır.\n"
                   "enrol read: terminalden parmak izi şablonunu okur (\"Parmak İzi Verisi\", \"Oku\"),\n"
                   "satır başına bir sayı olarak DOSYA'ya (verilmezse standart çıkışa) yazar: Quorvex\n"
                   "kişi 1, parmak 0 şablonunu verir (354 satır); M1 (SBXPC) --person ve --finger ile\n"
                   "verilen kişinin parmağını (6917 satır).\n"
                   "enrol write: DOSYA'daki (verilmezse standart girişteki) şablonun ilk 354 satırını\n"
                   "terminale kişi 1, parmak 0 olarak yazar (\"Yaz\"); sayı olmayan satır 0 gönderilir\n"
                   "ve standart hataya yazılır. Hiç sayı olmayan (boş) bir şablon gönderilmez.\n"
                   "check-controls: hiçbir terminale bağlanmadan, her modelin üreticisinin denetimini\n"
                   "(ActiveX) ve kütüphanesini (FKAttend.dll) denetler: kayıtlı mı, hangi bit için,\n"
                   "dosyası yerinde mi, oluşturulup başlatılabiliyor mu, ve programın çağırdığı her\n"
                   "işlem aynı dağıtım kimliği, bağımsız değişken sayısı ve türleriyle var mı. Model\n"
                   "başına bir satır, her fark için bir satır yazar; her şey uyuyorsa 0, bir fark ya\n"
                   "da eksik varsa 1 ile çıkar. İlk aktarımdan önce çalıştırın.\n"
                   "--new, --all, --delete ve --no-delete convert, admins, enrol ve check-controls ile\n"
                   "kullanılmaz;\n"
                   "--terminal yalnız admins ve enrol ile kullanılır.\n"
                   "\n"
                   "Seçenekler:\n"
                   "  --settings DOSYA   ayar dosyası (--settings=DOSYA da olur; varsayılan: pencerenin\n"
                   "                     kullandığı yoklama.ini, Windows'ta %%APPDATA%%\\Yoklama içinde,\n"
                   "                     Linux'ta programın yanında)\n"
                   "  --new              yalnız yeni kayıtları oku (varsayılan)\n"
                   "  --all              tüm kayıtları oku\n"
                   "  --delete           başarılı aktarımdan sonra terminaldeki kayıtları sil\n"
                   "  --no-delete        silme (varsayılan: ayar dosyasındaki scSil)\n"
                   "  --terminal NO      admins ve enrol: ayar dosyasında sıra numarası (siraNo) NO olan\n"
                   "                     terminal\n"
                   "  --file DOSYA       enrol: şablon dosyası (read: bütünüyle yazılır ya da hiç\n"
                   "                     değişmez; write: okunur)\n"
                   "  --person NO        enrol read, M1 (SBXPC): personel no (pencerede boş; M1 için\n"
                   "                     gerekli)\n"
                   "  --finger NO        enrol read, M1 (SBXPC): parmak no (pencerede boş; M1 için gerekli)\n"
                   "  --model MODEL      check-controls: yalnız bu modeli denetle (ör. \"M1 (SBXPC)\")\n"
                   "  --jobs N           collect, clock ve door: aynı anda en çok N terminal (1-256;\n"
                   "                     varsayılan 1: birbiri ardınca, tablo sırasıyla)\n"
                   "  --log DOSYA        çalışmanın sonunda DOSYA'ya tek satırlık bir JSON kaydı ekle\n"
                   "                     (başlangıç ve bitiş zamanı, komut, ayar dosyası, her terminalin\n"
                   "                     ya da girdinin sonucu, satırları ve nedeni, çıkış kodu)\n"
                   "  --verbose          yazılan her kayıt satırını da göster\n"
                   "  -q, --quiet        yalnız hataları ve nedenlerini (standart hataya) yaz\n"
                   "  --json             sonucu standart çıkışa tek bir JSON belgesi olarak yaz\n"
                   "  -v, --version      sürümü göster\n"
                   "  -h, --help         bu yardımı göster\n"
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
                   "  4  %s ile durduruldu; o anki terminalin\n"
                   "     o ana kadar okunan kayıtları yazıldı, terminal silinmedi\n"
                   "  5  aynı ayar dosyasıyla başka bir aktarım ya da dönüştürme sürüyor\n"
                   "  6  iş başarılı (0 olacaktı), ama --log dosyasına satırı yazılamadı\n";

} // namespace

const char* commandText(CommandName command) {
    switch (command) {
    case CommandName::Collect:
        return "collect";
    case CommandName::Clock:
        return "clock";
    case CommandName::Door:
        return "door";
    case CommandName::Convert:
        return "convert";
    case CommandName::Admins:
        return "admins";
    case CommandName::EnrolRead:
        return "enrol read";
    case CommandName::EnrolWrite:
        return "enrol write";
    case CommandName::CheckControls:
        return "check-controls";
    }
    return "";
}

bool takesOneTerminal(CommandName command) {
    return command == CommandName::Admins || command == CommandName::EnrolRead ||
           command == CommandName::EnrolWrite;
}

namespace {

// A number the operator gives on the command line: decimal, within 32 bits.
std::optional<int> decimal(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok && !text.trimmed().isEmpty() ? std::optional<int>(v) : std::nullopt;
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    const auto leave = [](int code) { return ParsedCommandLine{std::nullopt, code}; };
    QCommandLineParser parser;
    const QCommandLineOption settingsOpt("settings", {}, "DOSYA");
    const QCommandLineOption newOpt("new"), allOpt("all"), deleteOpt("delete"), noDeleteOpt("no-delete");
    const QCommandLineOption verboseOpt("verbose"), jsonOpt("json");
    const QCommandLineOption quietOpt(QStringList{"q", "quiet"});
    const QCommandLineOption helpOpt(QStringList{"h", "help"});
    const QCommandLineOption versionOpt(QStringList{"v", "version"});
    const QCommandLineOption terminalOpt("terminal", {}, "NO"), fileOpt("file", {}, "DOSYA");
    const QCommandLineOption personOpt("person", {}, "NO"), fingerOpt("finger", {}, "NO");
    const QCommandLineOption logOpt("log", {}, "DOSYA"), modelOpt("model", {}, "MODEL");
    const QCommandLineOption jobsOpt("jobs", {}, "N");
    parser.addOptions({settingsOpt, newOpt, allOpt, deleteOpt, noDeleteOpt, verboseOpt, quietOpt, jsonOpt,
                       helpOpt, versionOpt, terminalOpt, fileOpt, personOpt, fingerOpt, logOpt, modelOpt,
                       jobsOpt});
    if (!parser.parse(arguments))
        return leave(usageError(err, parser.errorText().toStdString()));
    if (parser.isSet(helpOpt)) {
        // What stops a run is told as this system knows it.
        std::fprintf(out, Help, platform::stopRequestsText());
        return leave(ExitOk);
    }
    if (parser.isSet(versionOpt)) {
        std::fprintf(out, "yoklama-cli %s\n", YOKLAMA_VERSION);
        return leave(ExitOk);
    }
    QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return leave(usageError(err, "bir komut gerekli"));
    const QString name = args.takeFirst();
    CliOptions o;
    // The longer names of the clock and door commands are the same commands.
    if (name == "collect")
        o.command = CommandName::Collect;
    else if (name == "clock" || name == "set-clock")
        o.command = CommandName::Clock;
    else if (name == "door" || name == "open-door")
        o.command = CommandName::Door;
    else if (name == "convert")
        o.command = CommandName::Convert;
    else if (name == "admins")
        o.command = CommandName::Admins;
    else if (name == "check-controls")
        o.command = CommandName::CheckControls;
    else if (name == "enrol") {
        // The panel's two buttons: which one is the second word.
        const QString action = args.isEmpty() ? QString() : args.takeFirst();
        if (action == "read")
            o.command = CommandName::EnrolRead;
        else if (action == "write")
            o.command = CommandName::EnrolWrite;
        else if (action.isEmpty())
            return leave(usageError(err, "enrol için read ya da write gerekli"));
        else
            return leave(usageError(err, "enrol için bilinmeyen işlem: " + action.toStdString() +
                                             " (read ya da write)"));
    } else
        return leave(usageError(err, "bilinmeyen komut: " + name.toStdString()));
    const std::string command = commandText(o.command);
    // The clock and door commands have always taken them, and passed them by.
    const bool check = o.command == CommandName::CheckControls;
    const bool collectionOptions = o.command == CommandName::Convert || takesOneTerminal(o.command) || check;
    if (collectionOptions && (parser.isSet(newOpt) || parser.isSet(allOpt) || parser.isSet(deleteOpt) ||
                              parser.isSet(noDeleteOpt)))
        return leave(
            usageError(err, "--new, --all, --delete ve --no-delete " + command + " ile kullanılmaz"));
    if (!args.isEmpty())
        return leave(usageError(err, "fazla bağımsız değişken: " + args[0].toStdString()));
    if (parser.isSet(newOpt) && parser.isSet(allOpt))
        return leave(usageError(err, "--new ve --all birlikte kullanılamaz"));
    if (parser.isSet(deleteOpt) && parser.isSet(noDeleteOpt))
        return leave(usageError(err, "--delete ve --no-delete birlikte kullanılamaz"));
    const int outputs =
        int(parser.isSet(verboseOpt)) + int(parser.isSet(quietOpt)) + int(parser.isSet(jsonOpt));
    if (outputs > 1)
        return leave(usageError(err, "--verbose, --quiet ve --json birlikte kullanılamaz"));
    // The check reads no settings and reaches no terminal.
    for (const auto* opt : {&settingsOpt, &logOpt})
        if (check && parser.isSet(*opt))
            return leave(usageError(err, "--" + opt->names().constFirst().toStdString() +
                                             " check-controls ile kullanılmaz"));
    if (parser.isSet(modelOpt) && !check)
        return leave(usageError(err, "--model yalnız check-controls ile kullanılır"));
    for (const auto* opt :
         {&settingsOpt, &terminalOpt, &fileOpt, &personOpt, &fingerOpt, &logOpt, &modelOpt, &jobsOpt})
        if (parser.values(*opt).size() > 1)
            return leave(
                usageError(err, "--" + opt->names().constFirst().toStdString() + " bir kez verilir"));

    if (takesOneTerminal(o.command) != parser.isSet(terminalOpt))
        return leave(
            usageError(err, parser.isSet(terminalOpt)
                                ? "--terminal yalnız admins ve enrol ile kullanılır"
                                : command + " için --terminal NO gerekli (terminalin sıra numarası)"));
    if (parser.isSet(terminalOpt)) {
        o.terminal = decimal(parser.value(terminalOpt));
        if (!o.terminal)
            return leave(usageError(err, "--terminal bir sıra numarası ister: '" +
                                             parser.value(terminalOpt).toStdString() + "' sayı değil"));
    }
    const bool enrol = o.command == CommandName::EnrolRead || o.command == CommandName::EnrolWrite;
    if (parser.isSet(fileOpt) && !enrol)
        return leave(usageError(err, "--file yalnız enrol read ve enrol write ile kullanılır"));
    if (parser.isSet(fileOpt) && parser.value(fileOpt).isEmpty())
        return leave(usageError(err, "--file için bir dosya adı gerekli"));
    // The write always sends person 1, finger 0, whatever the fields hold.
    for (const auto* opt : {&personOpt, &fingerOpt}) {
        if (!parser.isSet(*opt))
            continue;
        const std::string optName = "--" + opt->names().constFirst().toStdString();
        if (o.command != CommandName::EnrolRead)
            return leave(usageError(err, optName + " yalnız enrol read ile kullanılır (yazma her zaman kişi "
                                                   "1, parmak 0 olarak gönderir)"));
        if (!parseInt32(parser.value(*opt).toStdString()))
            return leave(usageError(err, optName + ": '" + parser.value(*opt).toStdString() +
                                             "' geçerli bir tamsayı değil"));
    }
    // The template and the JSON document cannot share standard output.
    if (o.command == CommandName::EnrolRead && !parser.isSet(fileOpt) && parser.isSet(jsonOpt))
        return leave(usageError(err, "--json ile şablon standart çıkışa yazılamaz: --file DOSYA verin"));
    if (parser.isSet(jobsOpt)) {
        // Only the commands that walk the whole table work terminals at once.
        if (o.command != CommandName::Collect && o.command != CommandName::Clock &&
            o.command != CommandName::Door)
            return leave(usageError(err, "--jobs yalnız collect, clock ve door ile kullanılır"));
        const std::optional<int> jobs = decimal(parser.value(jobsOpt));
        if (!jobs || *jobs < 1 || *jobs > MaxJobs)
            return leave(usageError(err, "--jobs 1 ile " + std::to_string(MaxJobs) +
                                             " arasında bir sayı ister: '" +
                                             parser.value(jobsOpt).toStdString() + "'"));
        o.jobs = *jobs;
    }
    if (parser.isSet(logOpt) && parser.value(logOpt).isEmpty())
        return leave(usageError(err, "--log için bir dosya adı gerekli"));

    if (parser.isSet(settingsOpt))
        o.settingsFile = parser.value(settingsOpt);
    o.mode = parser.isSet(allOpt) ? ConsoleHost::ReadMode::All : ConsoleHost::ReadMode::New;
    if (parser.isSet(deleteOpt) || parser.isSet(noDeleteOpt))
        o.deleteAfter = parser.isSet(deleteOpt);
    o.output = parser.isSet(jsonOpt)      ? ConsoleHost::Output::Json
               : parser.isSet(quietOpt)   ? ConsoleHost::Output::Quiet
               : parser.isSet(verboseOpt) ? ConsoleHost::Output::Verbose
                                          : ConsoleHost::Output::Normal;
    if (parser.isSet(fileOpt))
        o.templateFile = parser.value(fileOpt);
    if (parser.isSet(personOpt))
        o.person = parser.value(personOpt);
    if (parser.isSet(fingerOpt))
        o.finger = parser.value(fingerOpt);
    if (parser.isSet(logOpt))
        o.logFile = parser.value(logOpt);
    if (parser.isSet(modelOpt))
        o.model = parser.value(modelOpt);
    return {o, ExitOk};
}

} // namespace yoklama::cli
