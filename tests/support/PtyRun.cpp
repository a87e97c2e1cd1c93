#include "support/PtyRun.h"

#include <QProcessEnvironment>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace yoklama::test {
namespace {

std::vector<QByteArray> environmentWith(const QStringList& env) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& kv : env)
        e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    std::vector<QByteArray> out;
    for (const QString& kv : e.toStringList())
        out.push_back(kv.toLocal8Bit());
    return out;
}

std::vector<char*> pointers(std::vector<QByteArray>& texts) {
    std::vector<char*> out;
    for (auto& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

int exitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

} // namespace

PtyRun runOnPty(const QString& program, const QStringList& args, const QStringList& env, int timeoutMs) {
    PtyRun run;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return run;
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);

    std::vector<QByteArray> argTexts{program.toLocal8Bit()};
    for (const auto& a : args)
        argTexts.push_back(a.toLocal8Bit());
    std::vector<QByteArray> envTexts = environmentWith(env);
    std::vector<char*> argv = pointers(argTexts);
    std::vector<char*> envp = pointers(envTexts);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, slave, 1);
    posix_spawn_file_actions_adddup2(&fa, slave, 2);
    posix_spawn_file_actions_addclose(&fa, slave);
    posix_spawn_file_actions_addclose(&fa, master);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(slave);
    if (rc != 0) {
        ::close(master);
        return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    bool ended = false;
    bool timedOut = false;
    char buf[4096];
    while (true) {
        pollfd p{master, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                run.screen.append(buf, static_cast<qsizetype>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break; // EIO: every writer of the terminal has closed it
        }
        if (ready < 0 && errno != EINTR)
            break;
        // Nothing to read: the program may have ended with a child holding the
        // terminal, or not be ending at all.
        if (!ended && ::waitpid(pid, &status, WNOHANG) == pid)
            ended = true;
        if (ended)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            timedOut = true;
            break;
        }
    }
    ::close(master);
    if (!ended && ::waitpid(pid, &status, 0) != pid)
        return run;
    run.exitCode = timedOut ? -1 : exitCodeOf(status);
    return run;
}

} // namespace yoklama::test
