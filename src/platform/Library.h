#pragma once

#include <QString>
#include <memory>

namespace yoklama::platform {

// A run-time loaded library whose exports are resolved by name.
class Library {
public:
    enum class Status { Loaded, NotFound, CannotLoad };

    // Loads a library by bare file name with the platform's search order: the
    // executable's folder first, then the current directory.
    static std::unique_ptr<Library> load(const QString& fileName, Status* status, QString* error = nullptr);
    // Loads exactly this path.
    static std::unique_ptr<Library> loadPath(const QString& path, Status* status, QString* error = nullptr);

    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The export's address, or null when the library does not export that name.
    void* resolve(const char* name) const;
    const QString& path() const { return m_path; }

private:
    Library(void* handle, QString path) : m_handle(handle), m_path(std::move(path)) {}
    void* m_handle;
    QString m_path;
};

} // namespace yoklama::platform
