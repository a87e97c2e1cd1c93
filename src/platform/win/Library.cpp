#include "platform/Library.h"

#include "platform/win/WinText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace yoklama::platform {

struct Library::Impl {
    HMODULE module = nullptr;
    std::filesystem::path path;
};

Library::Library(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

namespace {

// The processor a library or program is built for, in the operator's words.
std::string machineText(std::uint16_t machine) {
    switch (machine) {
    case IMAGE_FILE_MACHINE_I386:
        return "32 bit (x86)";
    case IMAGE_FILE_MACHINE_AMD64:
        return "64 bit (x64)";
    case IMAGE_FILE_MACHINE_ARM64:
        return "ARM64";
    default: {
        char text[48];
        std::snprintf(text, sizeof text, "başka bir işlemci (0x%04X)", static_cast<unsigned>(machine));
        return text;
    }
    }
}

std::string thisProgramsMachine() {
    return machineText(sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386);
}

// The processor in the header of a Windows executable file, if it is one.
std::optional<std::uint16_t> machineOf(const std::filesystem::path& path) {
    const HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    char head[4096];
    DWORD n = 0;
    const BOOL read = ReadFile(h, head, sizeof head, &n, nullptr);
    CloseHandle(h);
    if (!read || n < 0x40 || head[0] != 'M' || head[1] != 'Z')
        return std::nullopt;
    std::uint32_t at = 0;
    std::memcpy(&at, head + 0x3C, sizeof at);
    if (at > n - 6 || std::memcmp(head + at, "PE\0\0", 4) != 0)
        return std::nullopt;
    std::uint16_t machine = 0;
    std::memcpy(&machine, head + at + 4, sizeof machine);
    return machine;
}

// The names of the libraries a library imports that are neither loaded in
// this process nor found where the loader looks for them: its own folder and
// the system's. Read from the library mapped as an image, which runs none of
// its code.
std::vector<std::string> missingDependencies(const std::filesystem::path& path) {
    std::vector<std::string> missing;
    const HMODULE mapped = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (mapped == nullptr)
        return missing;
    // The handle of a module mapped as a resource carries flags in its low bits.
    const auto* base =
        reinterpret_cast<const BYTE*>(reinterpret_cast<std::uintptr_t>(mapped) & ~std::uintptr_t(3));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    wchar_t system[MAX_PATH];
    const UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
    const std::filesystem::path systemFolder =
        systemLength > 0 && systemLength < MAX_PATH ? std::filesystem::path(system) : std::filesystem::path();
    if (nt->Signature == IMAGE_NT_SIGNATURE && imports.VirtualAddress != 0 && imports.Size != 0) {
        for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             d->Name != 0; ++d) {
            const std::string name(reinterpret_cast<const char*>(base + d->Name));
            const std::wstring wideName = win::wide(name);
            // The system's API sets are no files.
            if (_strnicmp(name.c_str(), "api-ms-", 7) == 0 || _strnicmp(name.c_str(), "ext-ms-", 7) == 0)
                continue;
            if (GetModuleHandleW(wideName.c_str()) != nullptr)
                continue;
            const auto exists = [](const std::filesystem::path& p) {
                return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
            };
            if (exists(path.parent_path() / wideName) ||
                (!systemFolder.empty() && exists(systemFolder / wideName)))
                continue;
            missing.push_back(name);
        }
    }
    FreeLibrary(mapped);
    return missing;
}

// Why the system refused to load a library that is there, in words that say
// what to do: its own text leaves the file name out ("%1 is not a valid
// application") or names no file at all ("module not found").
std::string refusalText(const std::filesystem::path& path, DWORD code) {
    if (code == ERROR_BAD_EXE_FORMAT) {
        const auto machine = machineOf(path);
        if (!machine)
            return "Windows kütüphanesi değil (bozuk ya da başka türde bir dosya)";
        const std::string own = thisProgramsMachine();
        if (machineText(*machine) != own)
            return machineText(*machine) + " bir kütüphane; bu program " + own + " olduğundan yalnız " + own +
                   " kütüphaneleri yükleyebilir";
        return "bozuk bir Windows kütüphanesi";
    }
    if (code == ERROR_MOD_NOT_FOUND) {
        const std::vector<std::string> missing = missingDependencies(path);
        std::string names;
        for (const std::string& n : missing)
            names += (names.empty() ? "" : ", ") + n;
        if (!names.empty())
            return "gerektirdiği " + names +
                   " bulunamadı (kütüphanenin kendi klasöründe ve Windows'un sistem klasöründe aranır)";
        return "gerektirdiği bir kütüphane ya da onun gerektirdiği bir kütüphane bulunamadı (" +
               win::systemMessage(code) + ")";
    }
    if (code == ERROR_PROC_NOT_FOUND)
        return "gerektirdiği bir kütüphanede beklediği bir işlev yok; o kütüphanenin sürümü uymuyor olabilir "
               "(" +
               win::systemMessage(code) + ")";
    return win::systemMessage(code);
}

} // namespace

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
        const DWORD code = GetLastError();
        *status = Status::CannotLoad;
        if (error != nullptr)
            *error = win::pathText(path) + " yüklenemedi: " + refusalText(ec ? path : full, code);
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
