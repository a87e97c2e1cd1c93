#include "platform/Library.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace yoklama::platform {

Library::Library(std::unique_ptr<QLibrary> lib, QString path)
    : m_lib(std::move(lib)), m_path(std::move(path)) {}

std::unique_ptr<Library> Library::load(const QString& fileName, Status* status, QString* error) {
    // A name with a folder in it could reach outside the executable's folder.
    if (QCoreApplication::instance() == nullptr || fileName.contains(QLatin1Char('/')) ||
        fileName.contains(QLatin1Char('\\'))) {
        *status = Status::NotFound;
        if (error != nullptr)
            *error = QStringLiteral("%1 bulunamadı").arg(fileName);
        return nullptr;
    }
    return loadPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + fileName, status, error);
}

std::unique_ptr<Library> Library::loadPath(const QString& path, Status* status, QString* error) {
    if (!QFileInfo(path).isFile()) {
        *status = Status::NotFound;
        if (error != nullptr)
            *error = QStringLiteral("%1 bulunamadı").arg(path);
        return nullptr;
    }
    auto lib = std::make_unique<QLibrary>(QFileInfo(path).absoluteFilePath());
    if (!lib->load()) {
        *status = Status::CannotLoad;
        if (error != nullptr)
            *error = lib->errorString();
        return nullptr;
    }
    *status = Status::Loaded;
    return std::unique_ptr<Library>(new Library(std::move(lib), path));
}

Library::~Library() {
    m_lib->unload();
}

void* Library::resolve(const char* name) const {
    return reinterpret_cast<void*>(m_lib->resolve(name));
}

} // namespace yoklama::platform
