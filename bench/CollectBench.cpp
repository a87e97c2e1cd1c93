// yoklama-cli collect on one emulated terminal holding 200,000 records, as a
// whole process, against the bare fetch through the same stand-in control plus
// plain writes of the lines to two files.
#include "BenchHost.h"
#include "collect/RecordLine.h"
#include "platform/Dispatch.h"
#include "support/Termsim.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace yoklama;
using platform::OleVariant;

constexpr int Records = 200000;

test::Termsim& sim() {
    static test::Termsim s({test::terminal("SBXPC", 1, Records)});
    return s;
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
        QFile::remove(dir.filePath("data.txt"));
        QFile::remove(dir.filePath("backup.txt"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_CliCollect)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: fetch through the control, format with snprintf-free code into a
// line, and fwrite it to two plain files.
void BM_BareFetchPlusPlainWrites(benchmark::State& state) {
    QTemporaryDir dir;
    platform::ControlHost host;
    const auto& a = sim().at(0);
    for (auto _ : state) {
        std::FILE* f1 = std::fopen(dir.filePath("data.txt").toLocal8Bit().constData(), "ab");
        std::FILE* f2 = std::fopen(dir.filePath("backup.txt").toLocal8Bit().constData(), "ab");
        auto c = host.create("{2894E36D-6941-48E0-ABF9-0D38241884FB}");
        OleVariant ip(a.host);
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
            std::fwrite(line, 1, n, f1);
            std::fwrite(line, 1, n, f2);
        }
        std::array<OleVariant, 0> none{};
        c->invoke(55, none);
        std::fclose(f1);
        std::fclose(f2);
        state.PauseTiming();
        QFile::remove(dir.filePath("data.txt"));
        QFile::remove(dir.filePath("backup.txt"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_BareFetchPlusPlainWrites)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
