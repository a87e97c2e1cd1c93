#include "platform/Process.h"

#include <csignal>
#include <windows.h>

namespace yoklama::platform {
namespace {

void (*stopHandler)(int) = nullptr;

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

void onStopRequest(void (*handler)(int)) {
    stopHandler = handler;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

} // namespace yoklama::platform
