// yoklama-cli collect on one emulated terminal holding 200,000 records, as a
// whole process, against floors measured in the same run through the same
// stand-in control:
//  - the safe floor: fetch, format, and hand each line to the system in both
//    files (one write(2) each) before the next fetch, the rule the product keeps;
//  - the buffered floor: the same with 64 KiB buffers, as the product wrote
//    before that rule (it could lose the lines of the last buffer);
//  - the process start alone (yoklama-cli --help).
// BM_CliCollectOnTerminal is the same collection with standard output and
// standard error on a pseudo-terminal, as an operator runs it: the progress
// line is drawn and cleared there.
// Every measured run's output is checked: both files hold every line.
// BM_CliMemory reports the peak memory of collecting one terminal of 5,000,000
// records.
#include "BenchHost.h"
#include "collect/RecordLine.h"
#include "platform/Dispatch.h"
#include "support/PtyRun.h"
#include "support/Termsim.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace yoklama;
using platform::OleVariant;

constexpr int Records = 200000;
// Every generated M1 line: "001,000012,01,2026/12/01,08:00:00" and CR LF.
constexpr qint64 LineBytes = 35;

test::Termsim& sim() {
    static test::Termsim s({test::terminal("SBXPC", 1, Records)});
    return s;
}

bool checkAndRemove(benchmark::State& state, const QTemporaryDir& dir, qint64 records) {
    bool ok = true;
    for (const char* name : {"data.txt", "backup.txt"}) {
        if (QFileInfo(dir.filePath(name)).size() != records * LineBytes)
            ok = false;
        QFile::remove(dir.filePath(name));
    }
    if (!ok)
        state.SkipWithError("a record file does not hold every line");
    return ok;
}

void BM_CliCollect(benchmark::State& state) {
    QTemporaryDir dir;
    const auto& a = sim().at(0);
    bench::writeOneTerminalSettings(dir.filePath("yoklama.ini"), dir.path(), a.host, a.port);
    for (auto _ : state) {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + "/yoklama-cli",
                {"collect", "--all", "--no-delete", "--settings", dir.filePath("yoklama.ini")});
        p.waitForFinished(120000);
        if (p.exitCode() != 0) {
            state.SkipWithError("yoklama-cli failed");
            return;
        }
        state.PauseTiming();
        const bool ok = checkAndRemove(state, dir, Records);
        state.ResumeTiming();
        if (!ok)
            return;
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_CliCollect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CliCollectOnTerminal(benchmark::State& state) {
    QTemporaryDir dir;
    const auto& a = sim().at(0);
    bench::writeOneTerminalSettings(dir.filePath("yoklama.ini"), dir.path(), a.host, a.port);
    qsizetype draws = 0;
    for (auto _ : state) {
        const test::PtyRun run =
            test::runOnPty(QCoreApplication::applicationDirPath() + "/yoklama-cli",
                           {"collect", "--all", "--no-delete", "--settings", dir.filePath("yoklama.ini")});
        if (run.exitCode != 0) {
            state.SkipWithError("yoklama-cli failed");
            return;
        }
        state.PauseTiming();
        draws = run.screen.count("\r  1. terminal ");
        const bool ok = checkAndRemove(state, dir, Records);
        state.ResumeTiming();
        if (!ok)
            return;
        if (draws == 0) {
            state.SkipWithError("no progress line on the terminal");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Records);
    state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_CliCollectOnTerminal)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the process costs before it collects anything.
void BM_CliProcessStart(benchmark::State& state) {
    for (auto _ : state) {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + "/yoklama-cli", {"--help"});
        p.waitForFinished(30000);
        if (p.exitCode() != 0) {
            state.SkipWithError("yoklama-cli --help failed");
            return;
        }
    }
}
BENCHMARK(BM_CliProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floors: fetch through the control, format into a line, write it to two
// plain files, either line by line or through 64 KiB buffers.
template <bool Buffered> void fetchAndWrite(benchmark::State& state) {
    QTemporaryDir dir;
    platform::ControlHost host;
    const auto& a = sim().at(0);
    std::vector<char> bufA(65536), bufB(65536);
    for (auto _ : state) {
        const QByteArray pa = dir.filePath("data.txt").toLocal8Bit();
        const QByteArray pb = dir.filePath("backup.txt").toLocal8Bit();
        const int fa = ::open(pa.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        const int fb = ::open(pb.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        std::FILE* sa = Buffered ? ::fdopen(fa, "ab") : nullptr;
        std::FILE* sb = Buffered ? ::fdopen(fb, "ab") : nullptr;
        if (Buffered) {
            std::setvbuf(sa, bufA.data(), _IOFBF, bufA.size());
            std::setvbuf(sb, bufB.data(), _IOFBF, bufB.size());
        }
        auto c = host.create("{2894E36D-6941-48E0-ABF9-0D38241884FB}");
        // ConnectNetwork takes the address by reference to text (BSTR*).
        std::string ip = a.host.toStdString();
        std::array<OleVariant, 4> conn{OleVariant(1), OleVariant(&ip), OleVariant(a.port), OleVariant(0)};
        std::array<OleVariant, 1> dev{OleVariant(1)};
        if (!platform::toBool(c->invoke(51, conn)) || !platform::toBool(c->invoke(17, dev))) {
            state.SkipWithError("connect failed");
            return;
        }
        std::int32_t v[10] = {};
        std::array<OleVariant, 11> args;
        args[0] = OleVariant(1);
        for (int i = 0; i < 10; ++i)
            args[static_cast<std::size_t>(i) + 1] = OleVariant(&v[i]);
        char line[MaxRecordLine + 2];
        while (platform::toBool(c->invoke(18, args))) {
            std::size_t n = formatRecordLine6(line, {1, v[1], 1, v[4], v[5], v[6], v[7], v[8], v[9]});
            line[n++] = '\r';
            line[n++] = '\n';
            if (Buffered) {
                std::fwrite(line, 1, n, sa);
                std::fwrite(line, 1, n, sb);
            } else if (::write(fa, line, n) < 0 || ::write(fb, line, n) < 0) {
                state.SkipWithError("write failed");
            }
        }
        std::array<OleVariant, 0> none{};
        c->invoke(55, none);
        if (Buffered) {
            std::fclose(sa);
            std::fclose(sb);
        } else {
            ::close(fa);
            ::close(fb);
        }
        state.PauseTiming();
        const bool ok = checkAndRemove(state, dir, Records);
        state.ResumeTiming();
        if (!ok)
            return;
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

void BM_SafeFloor(benchmark::State& state) {
    fetchAndWrite<false>(state);
}
BENCHMARK(BM_SafeFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BufferedFloor(benchmark::State& state) {
    fetchAndWrite<true>(state);
}
BENCHMARK(BM_BufferedFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak resident memory of yoklama-cli collecting one terminal of 5,000,000
// records, and what that is per record above the process at rest.
long maxRssKiB(const QString& program, const QStringList& args) {
    std::vector<QByteArray> store{program.toLocal8Bit()};
    for (const auto& a : args)
        store.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (auto& s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status = 0;
    rusage ru{};
    if (::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return ru.ru_maxrss;
}

void BM_CliMemory(benchmark::State& state) {
    constexpr int Big = 5'000'000;
    static test::Termsim big({test::terminal("SBXPC", 1, Big)});
    QTemporaryDir dir;
    const auto& a = big.at(0);
    bench::writeOneTerminalSettings(dir.filePath("yoklama.ini"), dir.path(), a.host, a.port);
    const QString cli = QCoreApplication::applicationDirPath() + "/yoklama-cli";
    const long rest = maxRssKiB(cli, {"--help"});
    long peak = 0;
    for (auto _ : state) {
        peak = maxRssKiB(cli, {"collect", "--all", "--no-delete", "--settings", dir.filePath("yoklama.ini")});
        state.PauseTiming();
        const bool ok = peak > 0 && checkAndRemove(state, dir, Big);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("collection failed");
            return;
        }
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
    state.counters["rest_MiB"] = static_cast<double>(rest) / 1024.0;
    state.counters["bytes_per_record"] = static_cast<double>(peak - rest) * 1024.0 / Big;
}
BENCHMARK(BM_CliMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
