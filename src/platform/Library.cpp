#include "platform/Library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace yoklama::platform {

std::unique_ptr<Library> Library::load(const QString& fileName, Status* status, QString* error) {
    QStringList candidates;
    if (QCoreApplication::instance() != nullptr)
        candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + fileName;
    candidates << QDir::current().absoluteFilePath(fileName);
    for (const QString& c : candidates) {
        if (QFileInfo(c).isFile())
            return loadPath(c, status, error);
    }
    *status = Status::NotFound;
    if (error != nullptr)
        *error = QStringLiteral("%1 bulunamadı").arg(fileName);
    return nullptr;
}

std::unique_ptr<Library> Library::loadPath(const QString& path, Status* status, QString* error) {
    if (!QFileInfo(path).isFile()) {
        *status = Status::NotFound;
        if (error != nullptr)
            *error = QStringLiteral("%1 bulunamadı").arg(path);
        return nullptr;
    }
    void* h = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        *status = Status::CannotLoad;
        if (error != nullptr)
            *error = QString::fromUtf8(::dlerror());
        return nullptr;
    }
    *status = Status::Loaded;
    return std::unique_ptr<Library>(new Library(h, path));
}

Library::~Library() {
    ::dlclose(m_handle);
}

void* Library::resolve(const char* name) const {
    return ::dlsym(m_handle, name);
}

} // namespace yoklama::platform
