#pragma once

#include <QDir>
#include <QString>
#include <filesystem>

namespace yoklama {

// File names between Qt's strings and the standard paths the platform
// interfaces take, and a file name as a message writes it; every such
// conversion in the system goes through here. Both sides hold a name as
// Unicode, so a Turkish folder name passes unchanged.
inline std::filesystem::path toPath(const QString& name) {
    return std::filesystem::path(name.toStdU16String());
}

inline QString toQString(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

// A file name for a message: UTF-8, with the system's own separators (the
// standard path's string() would take the ANSI code page on Windows).
inline std::string pathText(const std::filesystem::path& path) {
    return QDir::toNativeSeparators(toQString(path)).toStdString();
}

} // namespace yoklama
