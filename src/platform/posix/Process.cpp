#include "platform/Process.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <libintl.h>
#include <sstream>
#include <unistd.h>

namespace yoklama::platform {

void reportFileSizeLimitAsError() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void reportBrokenPipeAsError() {
    std::signal(SIGPIPE, SIG_IGN);
}

void showUtf8OnConsole() {
    // A terminal here shows what the locale says, and the messages follow it.
}

bool isTerminal(std::FILE* stream) {
    return stream != nullptr && ::isatty(::fileno(stream)) == 1;
}

void showSystemMessagesInTurkish() {
    if (std::setlocale(LC_MESSAGES, "tr_TR.UTF-8") == nullptr)
        return;
    // A language list in the environment would win over the messages' locale
    // for every text the C library translates.
    ::unsetenv("LANGUAGE");
    // The C library gives its texts in the character set of the environment's
    // locale, and an ASCII one would turn the Turkish letters into question
    // marks; the program's texts are UTF-8 whatever the environment.
    ::bind_textdomain_codeset("libc", "UTF-8");
}

const char* stopRequestName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT sinyali";
    case SIGTERM:
        return "SIGTERM sinyali";
    case SIGHUP:
        return "SIGHUP sinyali";
    default:
        return "bir sinyal";
    }
}

const char* stopRequestsText() {
    return "bir sinyal (SIGINT, SIGTERM, SIGHUP)";
}

void onStopRequest(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &sa, nullptr);
}

// Settings stay beside the program here, as the window has always kept them.
std::string userSettingsFolder() {
    return {};
}

bool openWithFileBrowser(const std::string&) {
    return false;
}

std::int64_t currentProcessId() {
    return static_cast<std::int64_t>(::getpid());
}

bool processRunning(std::int64_t pid) {
    if (pid <= 0 || pid != static_cast<pid_t>(pid))
        return false;
    // EPERM: it runs, under another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string processStartMark(std::int64_t pid) {
    if (pid <= 0 || pid != static_cast<pid_t>(pid))
        return {};
    std::ifstream boot("/proc/sys/kernel/random/boot_id");
    std::string bootId;
    std::getline(boot, bootId);
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream stat;
    stat << statFile.rdbuf();
    // The name in parentheses may hold blanks; the start time is the 20th
    // field after it, in clock ticks since the boot.
    const std::string text = stat.str();
    const std::size_t close = text.rfind(')');
    if (bootId.empty() || close == std::string::npos)
        return {};
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    if (!fields)
        return {};
    return bootId + "/" + field;
}

} // namespace yoklama::platform
