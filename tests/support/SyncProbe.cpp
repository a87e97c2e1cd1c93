#include "support/SyncProbe.h"

#include <cerrno>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace yoklama::test {
namespace {

std::vector<std::string>* g_events = nullptr;
std::string g_failing;
int g_error = 0;

// Notes the call; false when it is to fail.
bool note(const char* call, int fd) {
    if (g_events == nullptr)
        return true;
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    std::string name = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string("?");
    name = name.substr(name.find_last_of('/') + 1);
    g_events->push_back(std::string(call) + "(" + name + ")");
    return g_failing.empty() || name != g_failing;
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
    g_failing.clear();
}

void SyncProbe::failSyncOf(const std::string& name, int error) {
    g_failing = name;
    g_error = error;
}

int failed() {
    errno = g_error;
    return -1;
}

} // namespace yoklama::test

extern "C" int fdatasync(int fd) {
    if (!yoklama::test::note("fdatasync", fd))
        return yoklama::test::failed();
    static const auto next = yoklama::test::real<int (*)(int)>("fdatasync");
    return next(fd);
}

extern "C" int fsync(int fd) {
    if (!yoklama::test::note("fsync", fd))
        return yoklama::test::failed();
    static const auto next = yoklama::test::real<int (*)(int)>("fsync");
    return next(fd);
}
