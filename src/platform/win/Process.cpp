#include "platform/Process.h"
#include "platform/win/WinText.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

namespace yoklama::platform {
namespace {

void (*stopHandler)(int) = nullptr;

UINT consoleCodePageBefore = 0;

void restoreConsoleCodePage() {
    // What is still buffered is shown in the code page it was written for; the
    // console outlives the process, and its command prompt shows the code page
    // it had before.
    std::fflush(stdout);
    std::fflush(stderr);
    SetConsoleOutputCP(consoleCodePageBefore);
}

// The C library's console output would take the text for the ANSI code page
// in text mode, and write unbuffered text a byte at a time, which splits the
// letters UTF-8 writes in two or more bytes. Its bytes go to the console as
// written, a buffer at a time: the program flushes where a line is to be seen
// at once, and the console starts a new line at a line feed.
void writeWholeBuffers(std::FILE* stream) {
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
    std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
}

bool isConsole(DWORD which) {
    DWORD mode = 0;
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (stopHandler == nullptr)
        return FALSE;
    // The handler takes the signal that stands for the request elsewhere.
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    stopHandler(interrupt ? SIGINT : SIGTERM);
    if (!interrupt) {
        // A closed console window, a logoff or a shutdown ends the process as
        // soon as this handler returns: keep it here, so that the work reaches
        // its next safe point and the process ends by itself (the system
        // ends it after its own grace period otherwise).
        Sleep(INFINITE);
    }
    return TRUE;
}

} // namespace

void reportFileSizeLimitAsError() {
    // Windows has no file size limit that ends a process: a write beyond what
    // the file system takes fails with its error already.
}

void reportBrokenPipeAsError() {
    // Windows has no signal for it: the write fails with its error already.
}

void showUtf8OnConsole() {
    const bool out = isConsole(STD_OUTPUT_HANDLE);
    const bool err = isConsole(STD_ERROR_HANDLE);
    if (consoleCodePageBefore != 0 || (!out && !err))
        return;
    const UINT before = GetConsoleOutputCP();
    if (before == 0 || !SetConsoleOutputCP(CP_UTF8))
        return;
    consoleCodePageBefore = before;
    std::atexit(restoreConsoleCodePage);
    if (out)
        writeWholeBuffers(stdout);
    if (err)
        writeWholeBuffers(stderr);
}

bool isTerminal(std::FILE* stream) {
    // _isatty says yes to every character device, NUL among them: only a
    // console has a console mode.
    if (stream == nullptr)
        return false;
    const int fd = _fileno(stream);
    if (fd < 0)
        return false;
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

void showSystemMessagesInTurkish() {
    // The system's texts come from FormatMessage, which gives them in the
    // language of the user's Windows, and a Turkish site runs a Turkish one;
    // asking for Turkish where the system has no such texts would give none.
}

// The console events reach the handler as the signals that stand for them
// elsewhere (onConsoleEvent); the operator knows them by what was done.
const char* stopRequestName(int signal) {
    return signal == SIGINT ? "Ctrl+C"
                            : "kapatma isteği (konsol penceresi, oturum ya da bilgisayar kapatıldı)";
}

const char* stopRequestsText() {
    return "Ctrl+C (ya da Ctrl+Break) ya da konsol penceresinin, oturumun veya bilgisayarın kapatılması";
}

void onStopRequest(void (*handler)(int)) {
    stopHandler = handler;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

std::string userSettingsFolder() {
    PWSTR folder = nullptr;
    // The roaming one: the settings follow the user to another computer of the
    // domain, as the keys that protect the passwords in them do.
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder);
    std::string text;
    if (SUCCEEDED(hr) && folder != nullptr && *folder != L'\0')
        text = win::utf8(folder) + "\\Yoklama";
    CoTaskMemFree(folder);
    return text;
}

bool openWithFileBrowser(const std::string& target) {
    const std::wstring parameter = win::wide(target);
    ShellExecuteW(nullptr, L"open", L"explorer.exe", parameter.c_str(), nullptr, SW_SHOW);
    return true;
}

std::int64_t currentProcessId() {
    return static_cast<std::int64_t>(GetCurrentProcessId());
}

bool processRunning(std::int64_t pid) {
    if (pid <= 0 || pid > 0xFFFFFFFFll)
        return false;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (h == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
}

std::string processStartMark(std::int64_t pid) {
    if (pid <= 0 || pid > 0xFFFFFFFFll)
        return {};
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (h == nullptr)
        return {};
    FILETIME created{}, exited{}, kernel{}, user{};
    const bool ok = GetProcessTimes(h, &created, &exited, &kernel, &user);
    CloseHandle(h);
    if (!ok)
        return {};
    // The creation time is absolute: no number taken over after a restart
    // shares it.
    return std::to_string((static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
}

} // namespace yoklama::platform
