/*
 * Loads a whole file into memory, splits it into lines and refuses it by exception when it breaks
 * a limit or holds a NUL byte. The bytes are complete before splitting starts, because the lines
 * are views into them. Checks on single lines come last and stop at the first bad one.
 */
#include "convert/TextInput.h"

#include "convert/ConversionLines.h"
#include "platform/Errors.h"

#include <QFile>
#include <cstring>

namespace yoklama {

TextInput::TextInput(const QString& path, const InputLimits& limits) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw IoError(QStringLiteral("%1 okunamadı: %2").arg(path, f.errorString()).toStdString());
    const auto tooLarge = [&] {
        return ConversionError(QStringLiteral("%1 dönüştürülemedi: dosya çok büyük (en çok %2 bayt)")
                                   .arg(path)
                                   .arg(limits.fileBytes)
                                   .toStdString());
    };
    // Refuses an oversized file before reading any of it; a file of exactly fileBytes still
    // passes.
    if (static_cast<std::uint64_t>(f.size()) > limits.fileBytes)
        throw tooLarge();
    // Read to the end rather than to the size: the file may grow meanwhile.
    char buf[64 * 1024];
    for (;;) {
        const qint64 n = f.read(buf, sizeof buf);
        if (n < 0)
            throw IoError(QStringLiteral("%1 okunamadı: %2").arg(path, f.errorString()).toStdString());
        if (n == 0)
            break;
        // Checked before the append, so m_bytes never grows past the limit even when the size
        // reported earlier was smaller.
        if (m_bytes.size() + static_cast<std::uint64_t>(n) > limits.fileBytes)
            throw tooLarge();
        m_bytes.append(buf, static_cast<std::size_t>(n));
    }
    // From here on m_bytes must not change, or the views in m_lines would dangle.
    m_lines = splitLines(m_bytes);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const std::string_view line = m_lines[i];
        if (std::memchr(line.data(), '\0', line.size()) != nullptr)
            throw ConversionError(
                QStringLiteral("%1 dönüştürülemedi: bir metin dosyası değil (%2. satırda NUL karakteri var)")
                    .arg(path)
                    .arg(i + 1)
                    .toStdString());
        // The length leaves out the line end, and a line of exactly lineBytes is accepted.
        if (line.size() > limits.lineBytes)
            throw ConversionError(
                QStringLiteral("%1 dönüştürülemedi: %2. satır çok uzun (%3 bayt; en çok %4)")
                    .arg(path)
                    .arg(i + 1)
                    .arg(line.size())
                    .arg(limits.lineBytes)
                    .toStdString());
    }
}

} // namespace yoklama
