/*
 * Gives the executable its own write, so calls bound to that name are first checked against the
 * one registered fault and only then passed to the next definition, found with dlsym. A WriteFault
 * publishes its address when built and withdraws it when destroyed; in between, write reads its
 * fields and counts the matches in seen.
 */
#include "support/WriteFault.h"

#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace yoklama::test {
namespace {

std::atomic<WriteFault*> g_fault{nullptr};

bool names(int fd, const std::string& suffix) {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminating zero, so the length n bounds the string.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return false;
    const std::string name(target, static_cast<std::size_t>(n));
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

WriteFault::WriteFault(std::string name_, Action action_, int fromWrite_, int error_)
    : name(std::move(name_)), action(action_), fromWrite(fromWrite_), error(error_) {
    g_fault = this;
}

WriteFault::~WriteFault() {
    g_fault = nullptr;
}

} // namespace yoklama::test

extern "C" ssize_t write(int fd, const void* data, size_t n) {
    using yoklama::test::WriteFault;
    static const auto next =
        reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(::dlsym(RTLD_NEXT, "write"));
    WriteFault* f = yoklama::test::g_fault.load();
    // seen moves only for matching files: with fromWrite 2 the first such write passes, later ones
    // fail.
    if (f != nullptr && fd > 2 && yoklama::test::names(fd, f->name) && ++f->seen >= f->fromWrite) {
        if (f->action == WriteFault::Action::Kill)
            ::kill(::getpid(), SIGKILL);
        errno = f->error;
        return -1;
    }
    return next(fd, data, n);
}
