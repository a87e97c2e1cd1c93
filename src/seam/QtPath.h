#pragma once

#include <QString>
#include <filesystem>

namespace yoklama {

// The seam between Qt's file names and the platform interfaces' paths. Both
// sides hold the name as Unicode, so a Turkish folder name passes unchanged.
inline std::filesystem::path toPath(const QString& name) {
    return std::filesystem::path(name.toStdU16String());
}

inline QString toQString(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

} // namespace yoklama
