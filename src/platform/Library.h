#pragma once

#include <QString>
#include <memory>

class QLibrary;

namespace yoklama::platform {

// A run-time loaded library whose exports are resolved by name.
class Library {
public:
    enum class Status { Loaded, NotFound, CannotLoad };

    // Loads a library by bare file name from the executable's folder only: never
    // from the current directory or a search path, where a planted file of the
    // same name would run its code in this process.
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
    Library(std::unique_ptr<QLibrary> lib, QString path);
    std::unique_ptr<QLibrary> m_lib;
    QString m_path;
};

} // namespace yoklama::platform
