#include "platform/Process.h"

#include <csignal>
#include <initializer_list>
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

void onStopRequest(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &sa, nullptr);
}

} // namespace yoklama::platform
