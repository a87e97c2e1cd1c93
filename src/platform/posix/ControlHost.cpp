#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "qtpath/QtPath.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <mutex>

namespace yoklama::platform {

struct ControlHost::Impl {
    QString registryFile;
};

std::filesystem::path ControlHost::defaultRegistry() {
    return toPath(QCoreApplication::applicationDirPath() + QStringLiteral("/controls.reg"));
}

ControlHost::ControlHost(std::filesystem::path registryFile) : m_impl(std::make_unique<Impl>()) {
    m_impl->registryFile = toQString(registryFile);
}

ControlHost::~ControlHost() = default;

namespace {

// The library registered for a class identifier, or an empty text.
QString registeredLibrary(const QString& registryFile, const QString& clsid) {
    QFile f(registryFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const auto eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.left(eq).trimmed().compare(clsid.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        const QString lib = line.mid(eq + 1).trimmed();
        return QFileInfo(lib).isAbsolute() ? lib
                                           : QFileInfo(registryFile).absolutePath() + QLatin1Char('/') + lib;
    }
    return {};
}

using CreateControl = DispatchObject* (*)(const char*);
using CreateAutomation = AutomationObject* (*)(const char*);

// Loads the registered library of a name and resolves its entry; null when the
// name is not registered or the library has no such entry.
void* registeredEntry(const QString& registryFile, const QString& name, const char* entry) {
    const QString lib = registeredLibrary(registryFile, name);
    if (lib.isEmpty())
        return nullptr;
    // Control libraries stay loaded for the life of the process, as in-process
    // servers do: the QLibrary object may go, the library stays. Terminals
    // worked at once create their controls each on its own thread, and Qt's
    // count of one file's loads is not one step with its look at the handle:
    // two loads at once count one of them twice, and the library's record
    // then outlives the process's end.
    static std::mutex loading;
    const std::lock_guard one(loading);
    QLibrary library(lib);
    if (!QFileInfo(lib).isFile())
        throw DispatchError(QStringLiteral("Denetim bulunamadı: %1").arg(lib).toStdString());
    if (!library.load())
        throw DispatchError(
            QStringLiteral("Denetim yüklenemedi: %1 (%2)").arg(lib, library.errorString()).toStdString());
    return reinterpret_cast<void*>(library.resolve(entry));
}

DispatchError notRegistered(const QString& name) {
    return DispatchError(QStringLiteral("Sınıf kayıtlı değil: %1").arg(name).toStdString());
}

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::unique_ptr<DispatchObject> ControlHost::create(std::string_view clsidText) {
    const QString clsid = fromUtf8(clsidText);
    auto create =
        reinterpret_cast<CreateControl>(registeredEntry(m_impl->registryFile, clsid, "YoklamaCreateControl"));
    if (create == nullptr)
        throw notRegistered(clsid);
    std::unique_ptr<DispatchObject> obj(create(clsid.trimmed().toUpper().toLatin1().constData()));
    if (!obj)
        throw notRegistered(clsid);
    return obj;
}

ControlRegistration ControlHost::registration(std::string_view clsidText) {
    ControlRegistration r;
    const QString lib = registeredLibrary(m_impl->registryFile, fromUtf8(clsidText));
    if (lib.isEmpty())
        return r;
    r.registered = true;
    r.file = toPath(lib);
    r.fileExists = QFileInfo(lib).isFile();
    return r;
}

std::unique_ptr<AutomationObject> ControlHost::createAutomation(std::string_view progIdText) {
    const QString progId = fromUtf8(progIdText);
    auto create = reinterpret_cast<CreateAutomation>(
        registeredEntry(m_impl->registryFile, progId, "YoklamaCreateAutomation"));
    if (create == nullptr)
        throw notRegistered(progId);
    std::unique_ptr<AutomationObject> obj(create(progId.trimmed().toLatin1().constData()));
    if (!obj)
        throw notRegistered(progId);
    return obj;
}

} // namespace yoklama::platform
