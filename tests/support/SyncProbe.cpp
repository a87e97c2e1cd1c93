#include "support/SyncProbe.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace yoklama::test {
namespace {

std::vector<std::string>* g_events = nullptr;

void note(const char* call, int fd) {
    if (g_events == nullptr)
        return;
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    std::string name = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string("?");
    name = name.substr(name.find_last_of('/') + 1);
    g_events->push_back(std::string(call) + "(" + name + ")");
}

template <class F> F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

SyncProbe::SyncProbe(std::vector<std::string>& events) {
    g_events = &events;
}

SyncProbe::~SyncProbe() {
    g_events = nullptr;
}

} // namespace yoklama::test

extern "C" int fdatasync(int fd) {
    yoklama::test::note("fdatasync", fd);
    static const auto next = yoklama::test::real<int (*)(int)>("fdatasync");
    return next(fd);
}

extern "C" int fsync(int fd) {
    yoklama::test::note("fsync", fd);
    static const auto next = yoklama::test::real<int (*)(int)>("fsync");
    return next(fd);
}
