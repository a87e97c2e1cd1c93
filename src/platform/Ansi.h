#pragma once

#include <QString>
#include <string>

namespace yoklama::platform {

// Conversion between wide text and the system's 8-bit code page. On Windows that
// is the ANSI code page; here it is the locale's, UTF-8. Invalid bytes never fail:
// they become replacement characters.
inline QString fromAnsi(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string toAnsi(const QString& text) {
    return text.toStdString();
}

} // namespace yoklama::platform
