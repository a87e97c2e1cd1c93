#include "settings/SettingsFile.h"

#include <QDir>

#include "platform/DataProtection.h"
#include "platform/Errors.h"
#include "platform/ProfileFile.h"
#include "qtpath/QtPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <utility>

namespace yoklama {
namespace {

// The profile file's values are UTF-8; invalid bytes (a file edited by hand)
// become replacement characters, never a failure.
QString fromProfile(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
std::string toProfile(const QString& text) {
    return text.toStdString();
}

QString readText(const platform::ProfileFile& ini, const char* section, const char* key, const QString& def) {
    auto v = ini.value(section, key);
    return v ? fromProfile(*v) : def;
}

std::string readerSection(std::size_t n) {
    return "READER_" + std::to_string(n);
}

// A password is either a plain integer (files written before protection, or by
// hand) or a protected value; anything else loads as the default and is kept as
// stored.
int readPassword(const platform::ProfileFile& ini, const std::string& section, platform::DataProtection& dp,
                 std::size_t n, StoredPassword& stored, SettingsWarnings& warnings) {
    auto text = ini.value(section, "sifre");
    if (!text || text->empty())
        return 0;
    if (auto plain = platform::parseProfileInteger(*text))
        return *plain;
    stored.text = *text;
    if (dp.looksProtected(*text)) {
        // What the key's refusal or the system says goes once before the
        // terminals' warnings: it is the same for every value it stopped.
        const auto explain = [&warnings](const std::string& reason) {
            const SettingsWarning why{SettingsWarningKind::PasswordKey, QString::fromUtf8(reason)};
            if (!warnings.contains(why))
                warnings.prepend(why);
        };
        try {
            if (auto secret = dp.unprotect(*text))
                stored.value = platform::parseProfileInteger(*secret);
            else if (auto why = dp.whyNotOpened(*text))
                explain(*why);
        } catch (const IoError& e) {
            explain(e.what());
        }
    }
    if (stored.value)
        return *stored.value;
    warnings << SettingsWarning{
        SettingsWarningKind::Password,
        QStringLiteral("%1 numaralı terminalin (%2) şifresi okunamadı; şifre 0 alındı. "
                       "Dosyadaki şifre, bu terminale yeni şifre girilene kadar korunur.")
            .arg(n)
            .arg(QString::fromStdString(section))};
    return 0;
}

// A "[READERS] count" the loading cannot take as written: it would drop
// terminals the file lists or invent ones it does not, without a word. Sections
// above the count are normal (deleting keeps them), and so is a count of 0 (what
// deleting the last terminal writes); a file without any READERS or READER_n
// section is a hand-made one that lists no terminal.
std::optional<QString> countDamage(const platform::ProfileFile& ini, const QString& where) {
    const auto text = ini.value("READERS", "count");
    const bool second = ini.hasSection(readerSection(2));
    if (!text) {
        if (!second)
            return std::nullopt;
        return QStringLiteral("%1: [READERS] count anahtarı yok, ama dosyada [READER_2] bölümü var; "
                              "yalnız ilk terminal yüklenirdi.")
            .arg(where);
    }
    const auto count = platform::parseProfileInteger(*text);
    if (!count)
        return QStringLiteral("%1: [READERS] count değeri \"%2\" geçerli bir tamsayı değil; yalnız ilk "
                              "terminal yüklenirdi.")
            .arg(where, fromProfile(*text));
    if (*count > MaxTerminals)
        return QStringLiteral("%1: [READERS] count değeri %2; en fazla %3 terminal yüklenebilir.")
            .arg(where)
            .arg(*count)
            .arg(MaxTerminals);
    if (*count < 0 && second)
        return QStringLiteral("%1: [READERS] count değeri %2, ama dosyada [READER_2] bölümü var; yalnız ilk "
                              "terminal yüklenirdi.")
            .arg(where)
            .arg(*count);
    int missing = 0;
    int first = 0;
    for (int n = 1; n <= *count; ++n) {
        if (ini.hasSection(readerSection(static_cast<std::size_t>(n))))
            continue;
        if (missing++ == 0)
            first = n;
    }
    if (missing == 0)
        return std::nullopt;
    const QString absent = missing == 1
                               ? QStringLiteral("[READER_%1] bölümü").arg(first)
                               : QStringLiteral("[READER_%1] ve %2 bölüm daha").arg(first).arg(missing - 1);
    return QStringLiteral("%1: [READERS] count değeri %2, ama dosyada %3 yok; yerine varsayılan terminaller "
                          "yüklenirdi.")
        .arg(where)
        .arg(*count)
        .arg(absent);
}

} // namespace

LoadedSettings readSettingsFile(const QString& file, const QString& exeFolder, platform::DataProtection& dp) {
    const platform::ProfileFile ini(toPath(file));
    LoadedSettings out;
    SettingsValues& v = out.values;

    int count = ini.readInteger("READERS", "count", 1);
    v.path = readText(ini, "OUTPUT", "path", exeFolder);
    v.pathFile = readText(ini, "OUTPUT", "pathFile", QStringLiteral("data.txt"));
    v.backup = readText(ini, "OUTPUT", "backup", exeFolder);
    v.csvFilePath = readText(ini, "INPUT", "csvFilePath", {});
    v.csvFile = readText(ini, "INPUT", "csvFile", {});
    v.txtFile = readText(ini, "INPUT", "txtFile", {});
    v.backupFile = readText(ini, "OUTPUT", "backupFile", QStringLiteral("backup.txt"));
    v.scSil = ini.readBool("OUTPUT", "scSil", false);
    v.desen = ini.readInteger("OUTPUT", "desen", 1);

    if (!ini.readError().empty())
        out.damage << QStringLiteral("%1 okunamadı: %2")
                          .arg(QDir::toNativeSeparators(file), QString::fromStdString(ini.readError()));
    if (ini.nulOffset() >= 0)
        out.damage << QStringLiteral("%1: %2. baytta NUL (0) baytı var; dosyanın ondan sonrası okunamıyor.")
                          .arg(QDir::toNativeSeparators(file))
                          .arg(ini.nulOffset() + 1);
    // A path cut at the length limit names another file: the records would go
    // there, or another file would be converted.
    struct PathKey {
        const char* section;
        const char* key;
        const char* consequence;
    };
    static constexpr const char* ToAnotherFile = "kayıtlar başka bir dosyaya giderdi";
    static constexpr const char* AnotherInput = "başka bir dosya dönüştürülebilirdi";
    static constexpr PathKey PathKeys[] = {
        {"OUTPUT", "path", ToAnotherFile},      {"OUTPUT", "pathFile", ToAnotherFile},
        {"OUTPUT", "backup", ToAnotherFile},    {"OUTPUT", "backupFile", ToAnotherFile},
        {"INPUT", "csvFile", AnotherInput},     {"INPUT", "txtFile", AnotherInput},
        {"INPUT", "csvFilePath", AnotherInput},
    };
    for (const PathKey& p : PathKeys) {
        if (ini.isCut(p.section, p.key))
            out.damage << QStringLiteral("%1: [%2] %3 değeri %4 bayttan uzun; kesilirdi ve %5.")
                              .arg(QDir::toNativeSeparators(file), QString::fromLatin1(p.section),
                                   QString::fromLatin1(p.key))
                              .arg(platform::ProfileFile::MaxValueLength)
                              .arg(QString::fromUtf8(p.consequence));
    }
    if (auto d = countDamage(ini, QDir::toNativeSeparators(file)))
        out.damage << *d;
    for (const QString& d : std::as_const(out.damage))
        out.warnings << SettingsWarning{SettingsWarningKind::Damage, d};
    out.fingerprint = ini.fingerprint();

    count = std::clamp(count, 1, MaxTerminals);
    v.readers.resize(static_cast<std::size_t>(count));
    v.passwords.resize(v.readers.size());
    for (std::size_t n = 1; n <= v.readers.size(); ++n) {
        const std::string section = readerSection(n);
        out.listed.push_back(ini.value(section, "IP").has_value());
        if (out.listed.back())
            ++out.listedTerminals;
        TReader& r = v.readers[n - 1];
        const TReader def;
        r.siraNo = ini.readInteger(section, "siraNo", def.siraNo);
        r.IP = readText(ini, section.c_str(), "IP", def.IP);
        r.Port = ini.readInteger(section, "Port", def.Port);
        r.cihazId = ini.readInteger(section, "cihazId", def.cihazId);
        r.sifre = readPassword(ini, section, dp, n, v.passwords[n - 1], out.warnings);
        r.model = ini.readString(section, "model", def.model);
    }
    return out;
}

namespace {

QString changedMessage(const QString& file, const std::string& loaded, const std::string& now) {
    const std::string absent = platform::ProfileFile::AbsentFingerprint;
    const QString what = loaded == absent ? QStringLiteral("okunduğunda yoktu, sonradan oluşturulmuş")
                         : now == absent  ? QStringLiteral("okunduktan sonra silinmiş ya da taşınmış")
                                          : QStringLiteral("okunduktan sonra değişmiş");
    return QStringLiteral("Ayar dosyası kaydedilmedi: %1 %2; başkasının yazdığının üzerine yazılmadı.")
        .arg(QDir::toNativeSeparators(file), what);
}

} // namespace

QString terminalLimitMessage() {
    return QStringLiteral("En fazla %1 terminal kaydedilebilir.")
        .arg(QLocale(QLocale::Turkish).toString(MaxTerminals));
}

std::string writeSettingsFile(const QString& file, const SettingsValues& v, platform::DataProtection& dp,
                              const std::optional<std::string>& loadedFingerprint) {
    // A count above the limit would be saved and then cut at the next load.
    if (v.readers.size() > static_cast<std::size_t>(MaxTerminals))
        throw SettingsError(terminalLimitMessage().toStdString());
    platform::ProfileFile ini(toPath(file));
    // The keys are merged into the bytes read just now; when those are not the
    // bytes the values came from, someone else wrote the file meanwhile and the
    // save would undo that.
    if (loadedFingerprint && ini.fingerprint() != *loadedFingerprint)
        throw SettingsFileChanged(changedMessage(file, *loadedFingerprint, ini.fingerprint()).toStdString());
    ini.writeInteger("READERS", "count", static_cast<int>(v.readers.size()));
    ini.writeString("OUTPUT", "path", toProfile(v.path));
    ini.writeString("OUTPUT", "pathFile", toProfile(v.pathFile));
    ini.writeString("OUTPUT", "backup", toProfile(v.backup));
    ini.writeString("OUTPUT", "backupFile", toProfile(v.backupFile));
    ini.writeBool("OUTPUT", "scSil", v.scSil);
    ini.writeString("INPUT", "csvFile", toProfile(v.csvFile));
    ini.writeString("INPUT", "txtFile", toProfile(v.txtFile));
    ini.writeString("INPUT", "csvFilePath", toProfile(v.csvFilePath));
    for (std::size_t n = 1; n <= v.readers.size(); ++n) {
        const std::string section = readerSection(n);
        const TReader& r = v.readers[n - 1];
        ini.writeInteger(section, "siraNo", r.siraNo);
        ini.writeString(section, "IP", toProfile(r.IP));
        ini.writeInteger(section, "Port", r.Port);
        ini.writeInteger(section, "cihazId", r.cihazId);
        const StoredPassword* stored = n <= v.passwords.size() ? &v.passwords[n - 1] : nullptr;
        if (stored != nullptr && !stored->text.empty() && (!stored->value || *stored->value == r.sifre))
            ini.writeString(section, "sifre", stored->text);
        else
            ini.writeString(section, "sifre", dp.protect(std::to_string(r.sifre)));
        ini.writeString(section, "model", r.model);
    }
    ini.save();
    return ini.fingerprint();
}

QString settingsFileFor(const QString& executablePath) {
    const QFileInfo fi(executablePath);
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".ini");
}

namespace {

// Copies the old place's settings file to `file` in the user folder; the
// reason when that could not be done whole (then nothing is left behind).
QString copySettings(const QString& old, const QString& file, const QString& oldFolder) {
    const QString where = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    QFile in(old);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 okunamadı (%2)").arg(QDir::toNativeSeparators(old), in.errorString());
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return QStringLiteral("%1 okunamadı (%2)").arg(QDir::toNativeSeparators(old), in.errorString());
    // Written under a name of its own and given the settings file's name only
    // once whole; unbuffered, so that a full disk shows at the write.
    const QString part = file + QStringLiteral(".kopya-%1").arg(QCoreApplication::applicationPid());
    QFile copy(part);
    const auto fail = [&copy](const QString& why) {
        copy.close();
        copy.remove();
        return why;
    };
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return QStringLiteral("%1 klasörüne yazılamadı (%2)").arg(where, copy.errorString());
    if (copy.write(bytes) != bytes.size() || !copy.flush()) {
        // A write cut short with no error from the system has run out of room.
        const QString reason =
            copy.error() == QFileDevice::NoError ? QStringLiteral("diskte yer kalmamış") : copy.errorString();
        return fail(QStringLiteral("%1 klasörüne yazılamadı (%2)").arg(where, reason));
    }
    copy.close();
    try {
        platform::ProfileFile ini(toPath(QDir::toNativeSeparators(part)));
        for (const char* key : {"path", "backup"}) {
            if (ini.value("OUTPUT", key))
                continue;
            // A save keeps only what was read, and nothing after a NUL byte is:
            // the copy would lose the rest of the file without a word, and the
            // key may be among what was lost. The old place still tells the damage.
            if (ini.nulOffset() >= 0)
                return fail(
                    QStringLiteral("%1: %2. baytta NUL (0) baytı var; dosyanın ondan sonrası okunamıyor")
                        .arg(QDir::toNativeSeparators(old))
                        .arg(ini.nulOffset() + 1));
            ini.writeString("OUTPUT", key,
                            toProfile(QDir::toNativeSeparators(oldFolder) + QDir::separator()));
        }
        ini.save();
    } catch (const std::exception& e) {
        return fail(QString::fromStdString(e.what()));
    }
    // Never over a file another start of the program copied meanwhile: that one
    // is as good, and may already hold changes.
    if (!QFile::rename(part, file)) {
        const QString why = QStringLiteral("%1 oluşturulamadı").arg(QDir::toNativeSeparators(file));
        fail(why);
        return QFileInfo::exists(file) ? QString() : why;
    }
    return {};
}

} // namespace

SettingsPlace settingsPlaceFor(const QString& executablePath, const QString& userFolder) {
    const QString old = settingsFileFor(executablePath);
    const QString oldFolder = QFileInfo(old).absolutePath();
    if (userFolder.isEmpty())
        return {old, oldFolder, {}};
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(userFolder));
    const QString file = folder + QLatin1Char('/') + QFileInfo(old).fileName();
    // The folder is made at once: the settings are saved there, and the
    // records go there while the settings name no folder.
    QString why;
    if (!QDir().mkpath(folder))
        why = QStringLiteral("klasör oluşturulamadı");
    else if (QFileInfo::exists(file) || !QFileInfo::exists(old))
        return {file, folder, {}};
    else
        why = copySettings(old, file, oldFolder);
    if (why.isEmpty())
        return {file, folder, {}};
    return {old, oldFolder,
            QStringLiteral("Ayarlar %1 klasöründe tutulamıyor: %2. Ayarlar programın yanındaki %3 "
                           "dosyasında kalıyor.")
                .arg(QDir::toNativeSeparators(folder), why, QDir::toNativeSeparators(old))};
}

} // namespace yoklama
