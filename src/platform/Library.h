#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace yoklama::platform {

// A run-time loaded library whose exports are resolved by name.
class Library {
public:
    enum class Status { Loaded, NotFound, CannotLoad };

    // The folder of the running executable: the only place libraries are loaded
    // from by bare name.
    static std::filesystem::path executableFolder();

    // Loads a library by bare file name from the executable's folder only: never
    // from the current directory or a search path, where a planted file of the
    // same name would run its code in this process.
    static std::unique_ptr<Library> load(std::string_view fileName, Status* status,
                                         std::string* error = nullptr);
    // Loads exactly this path. NotFound when no file is there; CannotLoad when
    // one is and the platform refuses it (error: the platform's text, UTF-8).
    static std::unique_ptr<Library> loadPath(const std::filesystem::path& path, Status* status,
                                             std::string* error = nullptr);

    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The export's address, or null when the library does not export that name.
    void* resolve(const char* name) const;
    const std::filesystem::path& path() const;

private:
    struct Impl;
    explicit Library(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace yoklama::platform
