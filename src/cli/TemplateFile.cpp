#include "cli/TemplateFile.h"

#include "platform/SharedFile.h"
#include "qtpath/QtPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <utility>

namespace yoklama::cli {
namespace {

// The longest template read is 6917 numbers of at most 11 characters: a file
// many times that size is no template.
constexpr qint64 MaxTemplateBytes = 4 * 1024 * 1024;

std::string named(const QString& file) {
    return QDir::toNativeSeparators(file).toStdString();
}

QByteArray joined(const std::vector<std::string>& lines) {
    QByteArray text;
    for (const auto& l : lines) {
        text.append(l.data(), static_cast<qsizetype>(l.size()));
        text.append('\n');
    }
    return text;
}

// A template saved on another system: Notepad's "Unicode" (UTF-16 of either
// byte order, known by its signature) and the old Mac line end (CR alone)
// are read as the numbers they hold, not as lines that are no number.
QByteArray asUtf8(QByteArray text) {
    if (text.startsWith("\xEF\xBB\xBF"))
        return text.mid(3);
    for (const auto& [signature, encoding] : {std::pair{QByteArray("\xFF\xFE"), QStringConverter::Utf16LE},
                                              std::pair{QByteArray("\xFE\xFF"), QStringConverter::Utf16BE}})
        if (text.startsWith(signature)) {
            QStringDecoder decode(encoding);
            return QString(decode(text.mid(2))).toUtf8();
        }
    return text;
}

std::vector<std::string> splitLines(const QByteArray& file) {
    QByteArray text = asUtf8(file);
    std::vector<std::string> lines;
    if (text.isEmpty())
        return lines;
    text.replace("\r\n", "\n").replace('\r', '\n');
    if (text.endsWith('\n'))
        text.chop(1);
    for (const QByteArray& line : text.split('\n'))
        lines.push_back(line.toStdString());
    return lines;
}

} // namespace

std::string templateOutputRefusal(const QString& file) {
    if (const std::string why = platform::SharedAppendFile::refusal(toPath(file)); !why.empty())
        return named(file) + ": " + why;
    const QFileInfo info(file);
    if (info.exists() && !info.isWritable())
        return named(file) + ": bu kullanıcı bu dosyaya yazamaz";
    if (!info.absoluteDir().exists())
        return named(file) + ": klasörü yok (" + named(info.absolutePath()) + ")";
    return {};
}

TemplateText readTemplate(const QString* file, std::FILE* in) {
    TemplateText out;
    QByteArray text;
    if (file != nullptr) {
        if (const std::string why = platform::SharedAppendFile::refusal(toPath(*file)); !why.empty())
            return {{}, named(*file) + ": " + why};
        QFile f(*file);
        if (!f.exists())
            return {{}, named(*file) + ": dosya yok"};
        if (!f.open(QIODevice::ReadOnly))
            return {{}, named(*file) + " okunamadı: " + f.errorString().toStdString()};
        text = f.read(MaxTemplateBytes + 1);
        if (f.error() != QFileDevice::NoError)
            return {{}, named(*file) + " okunamadı: " + f.errorString().toStdString()};
    } else {
        char buf[65536];
        while (text.size() <= MaxTemplateBytes) {
            const std::size_t n = std::fread(buf, 1, sizeof buf, in);
            text.append(buf, static_cast<qsizetype>(n));
            if (n < sizeof buf)
                break;
        }
        if (std::ferror(in))
            return {{}, std::string("standart giriş okunamadı: ") + std::strerror(errno)};
    }
    if (text.size() > MaxTemplateBytes)
        return {{},
                (file != nullptr ? named(*file) : std::string("standart giriş")) + ": " +
                    std::to_string(MaxTemplateBytes / (1024 * 1024)) + " MiB'den büyük; bir şablon değil"};
    out.lines = splitLines(text);
    return out;
}

std::string writeTemplateFile(const QString& file, const std::vector<std::string>& lines) {
    const QByteArray text = joined(lines);
    QSaveFile f(file);
    // Unbuffered: a buffered write of a template that fits in the buffer is
    // only handed to the system when the file is committed, and a full disk
    // there would not stop the rename of the empty file over the old one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return named(file) + " yazılamadı: " + f.errorString().toStdString();
    if (f.write(text) != text.size()) {
        const std::string why = f.errorString().toStdString();
        f.cancelWriting();
        return named(file) + " yazılamadı: " + why;
    }
    if (!f.commit())
        return named(file) + " yazılamadı: " + f.errorString().toStdString();
    return {};
}

std::string writeTemplate(std::FILE* out, const std::vector<std::string>& lines) {
    const QByteArray text = joined(lines);
    errno = 0;
    if (std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), out) !=
            static_cast<std::size_t>(text.size()) ||
        std::fflush(out) != 0)
        return std::string("şablon standart çıkışa yazılamadı: ") + std::strerror(errno != 0 ? errno : EIO);
    return {};
}

} // namespace yoklama::cli
