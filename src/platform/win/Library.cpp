#include "platform/Library.h"

#include "platform/win/WinText.h"

namespace yoklama::platform {

struct Library::Impl {
    HMODULE module = nullptr;
    std::filesystem::path path;
};

Library::Library(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

std::filesystem::path Library::executableFolder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0)
            return {};
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        name.resize(name.size() * 2);
    }
    return std::filesystem::path(name).parent_path();
}

std::unique_ptr<Library> Library::load(std::string_view fileName, Status* status, std::string* error) {
    const std::filesystem::path folder = executableFolder();
    // A name with a folder or a drive in it could reach outside the
    // executable's folder.
    if (folder.empty() || fileName.empty() || fileName.find_first_of("/\\:") != std::string_view::npos) {
        *status = Status::NotFound;
        if (error != nullptr)
            *error = std::string(fileName) + " bulunamadı";
        return nullptr;
    }
    return loadPath(folder / win::wide(fileName), status, error);
}

std::unique_ptr<Library> Library::loadPath(const std::filesystem::path& path, Status* status,
                                           std::string* error) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        *status = Status::NotFound;
        if (error != nullptr)
            *error = win::pathText(path) + " bulunamadı";
        return nullptr;
    }
    std::error_code ec;
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    // The libraries it depends on come from its own folder and the system's,
    // never from the current directory or the search path.
    impl->module = LoadLibraryExW((ec ? path : full).c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (impl->module == nullptr) {
        *status = Status::CannotLoad;
        if (error != nullptr)
            *error = win::pathText(path) + " yüklenemedi: " + win::systemMessage(GetLastError());
        return nullptr;
    }
    *status = Status::Loaded;
    return std::unique_ptr<Library>(new Library(std::move(impl)));
}

Library::~Library() {
    FreeLibrary(m_impl->module);
}

void* Library::resolve(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(m_impl->module, name));
}

const std::filesystem::path& Library::path() const {
    return m_impl->path;
}

} // namespace yoklama::platform
