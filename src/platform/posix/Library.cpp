#include "platform/Library.h"
#include "qtpath/QtPath.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <mutex>

namespace yoklama::platform {
namespace {

// Terminals worked at once load and free their library each on its own
// thread, and Qt's count of the loads of one file among its library objects
// is not one step with the look at the handle: loads and frees go one at a
// time.
std::mutex& loadLock() {
    static std::mutex m;
    return m;
}

} // namespace

struct Library::Impl {
    QLibrary lib;
    std::filesystem::path path;
};

Library::Library(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

std::filesystem::path Library::executableFolder() {
    if (QCoreApplication::instance() == nullptr)
        return {};
    return toPath(QCoreApplication::applicationDirPath());
}

std::unique_ptr<Library> Library::load(std::string_view fileName, Status* status, std::string* error) {
    const std::filesystem::path folder = executableFolder();
    // A name with a folder in it could reach outside the executable's folder.
    if (folder.empty() || fileName.empty() || fileName.find_first_of("/\\") != std::string_view::npos) {
        *status = Status::NotFound;
        if (error != nullptr)
            *error = std::string(fileName) + " bulunamadı";
        return nullptr;
    }
    return loadPath(folder / std::filesystem::path(std::u8string(fileName.begin(), fileName.end())), status,
                    error);
}

std::unique_ptr<Library> Library::loadPath(const std::filesystem::path& path, Status* status,
                                           std::string* error) {
    const QString file = toQString(path);
    const QFileInfo info(file);
    if (!info.isFile()) {
        *status = Status::NotFound;
        if (error != nullptr)
            *error = path.string() + " bulunamadı";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->lib.setFileName(info.absoluteFilePath());
    // A library stays mapped once loaded, as a Windows library stays while any
    // load of it is counted: terminals worked at once free theirs on their own
    // threads, and a close beside another thread's load must not take the
    // code from under it.
    impl->lib.setLoadHints(QLibrary::PreventUnloadHint);
    impl->path = path;
    std::unique_lock lock(loadLock());
    if (!impl->lib.load()) {
        *status = Status::CannotLoad;
        if (error != nullptr)
            *error = impl->lib.errorString().toStdString();
        return nullptr;
    }
    lock.unlock();
    *status = Status::Loaded;
    return std::unique_ptr<Library>(new Library(std::move(impl)));
}

Library::~Library() {
    std::lock_guard lock(loadLock());
    m_impl->lib.unload();
}

void* Library::resolve(const char* name) const {
    return reinterpret_cast<void*>(m_impl->lib.resolve(name));
}

const std::filesystem::path& Library::path() const {
    return m_impl->path;
}

} // namespace yoklama::platform
