// yoklama-cli collect on one emulated Finger Keeper terminal holding 200,000
// records, as a whole process, against the safe floor measured in the same run
// through the same stand-in library: load it, connect, fetch each record,
// format its line, and hand it to the system in both files (one write(2) each)
// before the next fetch. Every measured run's output is checked.
#include "BenchHost.h"
#include "collect/RecordLine.h"
#include "platform/Library.h"
#include "platform/OleDateTime.h"
#include "support/Termsim.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace yoklama;

constexpr int Records = 200000;
test::Termsim& sim() {
    static test::Termsim s({test::terminal("FKAttend", 1, Records)});
    return s;
}

// Lines of a generated store have one length, but the two record values may
// take one digit or two: the check takes the line count.
bool checkAndRemove(benchmark::State& state, const QTemporaryDir& dir) {
    bool ok = true;
    for (const char* name : {"data.txt", "backup.txt"}) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly) || f.readAll().count('\n') != Records)
            ok = false;
        f.close();
        QFile::remove(dir.filePath(name));
    }
    if (!ok)
        state.SkipWithError("a record file does not hold every line");
    return ok;
}

void BM_FkCliCollect(benchmark::State& state) {
    QTemporaryDir dir;
    const auto& a = sim().at(0);
    bench::writeOneTerminalSettings(dir.filePath("yoklama.ini"), dir.path(), a.host, a.port,
                                    QStringLiteral("Finger Keeper 01"));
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
        const bool ok = checkAndRemove(state, dir);
        state.ResumeTiming();
        if (!ok)
            return;
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_FkCliCollect)->Unit(benchmark::kMillisecond)->UseRealTime();

using ConnectFn = int (*)(int, const char*, int, int, int, int, int);
using HandleFn = int (*)(int);
using HandleIntFn = int (*)(int, int);
using GetLogFn = int (*)(int, int*, int*, int*, double*);

void BM_FkSafeFloor(benchmark::State& state) {
    QTemporaryDir dir;
    const auto& a = sim().at(0);
    const QByteArray host = a.host.toLatin1();
    for (auto _ : state) {
        platform::Library::Status status{};
        auto lib = platform::Library::load("FKAttend.dll", &status);
        if (!lib) {
            state.SkipWithError("FKAttend.dll not loaded");
            return;
        }
        const auto connect = reinterpret_cast<ConnectFn>(lib->resolve("FK_ConnectNet"));
        const auto load = reinterpret_cast<HandleIntFn>(lib->resolve("FK_LoadGeneralLogData"));
        const auto next = reinterpret_cast<GetLogFn>(lib->resolve("FK_GetGeneralLogData"));
        const auto disconnect = reinterpret_cast<HandleFn>(lib->resolve("FK_DisConnect"));
        const QByteArray pa = dir.filePath("data.txt").toLocal8Bit();
        const QByteArray pb = dir.filePath("backup.txt").toLocal8Bit();
        const int fa = ::open(pa.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        const int fb = ::open(pb.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        const int h = connect(1, host.constData(), a.port, 5000, 0, 0, 1261);
        if (h <= 0 || load(h, 0) != 1) {
            state.SkipWithError("connect failed");
            return;
        }
        const RegionalSeparators sep;
        char line[MaxRecordLine + 2];
        int person = 0, second = 0, third = 0;
        double date = 0;
        while (next(h, &person, &second, &third, &date) == 1) {
            platform::DateTimeParts t;
            platform::splitOleDate(date, t);
            std::size_t n = formatRecordLineFK(line, {1, person, second, third}, t, sep);
            line[n++] = '\r';
            line[n++] = '\n';
            if (::write(fa, line, n) < 0 || ::write(fb, line, n) < 0)
                state.SkipWithError("write failed");
        }
        disconnect(h);
        ::close(fa);
        ::close(fb);
        state.PauseTiming();
        const bool ok = checkAndRemove(state, dir);
        state.ResumeTiming();
        if (!ok)
            return;
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_FkSafeFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
