#include "cli/CliOptions.h"

#include "cli/ExitCodes.h"

#include <QCommandLineParser>

namespace yoklama::cli {
namespace {

const char* Help = "Kullanım: yoklama-cli collect|clock|door|convert [SEÇENEKLER]\n"
                   "\n"
                   "collect: ayar dosyasındaki her terminalin kayıtlarını veri ve yedek dosyalarına\n"
                   "aktarır, pencerenin \"Kayıtları Aktar\" düğmesiyle aynı işi yapar.\n"
                   "clock (ya da set-clock): her terminalin saatini bilgisayarın saatine ayarlar\n"
                   "(\"Saat & Tarih Ayarla\").\n"
                   "door (ya da open-door): kapısı açılabilen her terminalin kapısını açar\n"
                   "(\"Kapıyı Aç\").\n"
                   "convert: ayar dosyasının INPUT bölümündeki tablo dosyasını (csvFile) ve metin\n"
                   "dosyasını (txtFile), hangisi varsa, veri ve yedek dosyalarına satır olarak ekler\n"
                   "(\"Dönüştür\"); --new, --all, --delete ve --no-delete onunla kullanılmaz.\n"
                   "\n"
                   "Seçenekler:\n"
                   "  --settings DOSYA   ayar dosyası (--settings=DOSYA da olur; varsayılan: programın\n"
                   "                     yanındaki yoklama.ini, pencerenin kullandığı dosya)\n"
                   "  --new              yalnız yeni kayıtları oku (varsayılan)\n"
                   "  --all              tüm kayıtları oku\n"
                   "  --delete           başarılı aktarımdan sonra terminaldeki kayıtları sil\n"
                   "  --no-delete        silme (varsayılan: ayar dosyasındaki scSil)\n"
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
                   "     dosyası dönüştürülmedi\n"
                   "  2  kullanım veya ayar dosyası hatası\n"
                   "  3  aktarım ya da dönüştürme bir hatayla durdu (dönüştürmede o ana kadar\n"
                   "     yazılan satırlar dosyalarda kalır; kaç satır olduğu standart hataya yazılır)\n"
                   "  4  bir sinyalle (SIGINT, SIGTERM, SIGHUP) durduruldu; o anki terminalin\n"
                   "     o ana kadar okunan kayıtları yazıldı, terminal silinmedi\n"
                   "  5  aynı ayar dosyasıyla başka bir aktarım ya da dönüştürme sürüyor\n";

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
    parser.addOptions({settingsOpt, newOpt, allOpt, deleteOpt, noDeleteOpt, verboseOpt, quietOpt, jsonOpt,
                       helpOpt, versionOpt});
    if (!parser.parse(arguments))
        return leave(usageError(err, parser.errorText().toStdString()));
    if (parser.isSet(helpOpt)) {
        std::fputs(Help, out);
        return leave(ExitOk);
    }
    if (parser.isSet(versionOpt)) {
        std::fprintf(out, "yoklama-cli %s\n", YOKLAMA_VERSION);
        return leave(ExitOk);
    }
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return leave(usageError(err, "bir komut gerekli"));
    const QString& name = args[0];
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
    else
        return leave(usageError(err, "bilinmeyen komut: " + name.toStdString()));
    if (o.command == CommandName::Convert && (parser.isSet(newOpt) || parser.isSet(allOpt) ||
                                              parser.isSet(deleteOpt) || parser.isSet(noDeleteOpt)))
        return leave(usageError(err, "--new, --all, --delete ve --no-delete convert ile kullanılmaz"));
    if (args.size() > 1)
        return leave(usageError(err, "fazla bağımsız değişken: " + args[1].toStdString()));
    if (parser.isSet(newOpt) && parser.isSet(allOpt))
        return leave(usageError(err, "--new ve --all birlikte kullanılamaz"));
    if (parser.isSet(deleteOpt) && parser.isSet(noDeleteOpt))
        return leave(usageError(err, "--delete ve --no-delete birlikte kullanılamaz"));
    const int outputs =
        int(parser.isSet(verboseOpt)) + int(parser.isSet(quietOpt)) + int(parser.isSet(jsonOpt));
    if (outputs > 1)
        return leave(usageError(err, "--verbose, --quiet ve --json birlikte kullanılamaz"));
    if (parser.values(settingsOpt).size() > 1)
        return leave(usageError(err, "--settings bir kez verilir"));

    if (parser.isSet(settingsOpt))
        o.settingsFile = parser.value(settingsOpt);
    o.mode = parser.isSet(allOpt) ? ConsoleHost::ReadMode::All : ConsoleHost::ReadMode::New;
    if (parser.isSet(deleteOpt) || parser.isSet(noDeleteOpt))
        o.deleteAfter = parser.isSet(deleteOpt);
    o.output = parser.isSet(jsonOpt)      ? ConsoleHost::Output::Json
               : parser.isSet(quietOpt)   ? ConsoleHost::Output::Quiet
               : parser.isSet(verboseOpt) ? ConsoleHost::Output::Verbose
                                          : ConsoleHost::Output::Normal;
    return {o, ExitOk};
}

} // namespace yoklama::cli
