// Formatting plus RecordSink for 1,000,000 records against writing the same
// ready-made bytes to two files with a plain buffered std::FILE* loop.
#include "BenchHost.h"
#include "collect/RecordLine.h"
#include "collect/RecordSink.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace yoklama;

constexpr int Records = 1000000;

std::vector<RecordValues> makeRecords() {
    std::mt19937 rng(7);
    std::vector<RecordValues> out(Records);
    for (auto& v : out)
        v = {7,
             static_cast<std::int32_t>(rng() % 100000),
             7,
             2026,
             12,
             static_cast<std::int32_t>(1 + rng() % 28),
             static_cast<std::int32_t>(rng() % 24),
             static_cast<std::int32_t>(rng() % 60),
             static_cast<std::int32_t>(rng() % 60)};
    return out;
}

const std::vector<RecordValues>& records() {
    static const auto r = makeRecords();
    return r;
}

// The ready-made lines, CR LF included, in one buffer.
const std::vector<std::string>& readyLines() {
    static const auto lines = [] {
        std::vector<std::string> out;
        out.reserve(Records);
        char buf[MaxRecordLine];
        for (const auto& v : records()) {
            const std::size_t n = formatRecordLine6(buf, v);
            out.emplace_back(buf, n);
            out.back() += "\r\n";
        }
        return out;
    }();
    return lines;
}

void BM_RawTwoFiles(benchmark::State& state) {
    const auto& lines = readyLines();
    QTemporaryDir dir;
    for (auto _ : state) {
        std::FILE* a = std::fopen(dir.filePath("data.txt").toLocal8Bit().constData(), "ab");
        std::FILE* b = std::fopen(dir.filePath("backup.txt").toLocal8Bit().constData(), "ab");
        for (const auto& l : lines) {
            std::fwrite(l.data(), 1, l.size(), a);
            std::fwrite(l.data(), 1, l.size(), b);
        }
        std::fclose(a);
        std::fclose(b);
        state.PauseTiming();
        QFile::remove(dir.filePath("data.txt"));
        QFile::remove(dir.filePath("backup.txt"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_RawTwoFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FormatAndSink(benchmark::State& state) {
    const auto& recs = records();
    QTemporaryDir dir;
    bench::QuietHost host({}, dir.path() + "/");
    for (auto _ : state) {
        RecordSink sink(host);
        sink.Open();
        char line[MaxRecordLine];
        for (const auto& v : recs)
            sink.Write(std::string_view(line, formatRecordLine6(line, v)));
        sink.Close();
        state.PauseTiming();
        QFile::remove(dir.filePath("data.txt"));
        QFile::remove(dir.filePath("backup.txt"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_FormatAndSink)->Unit(benchmark::kMillisecond)->UseRealTime();

// For reference: the C library's formatting alone.
void BM_SnprintfOnly(benchmark::State& state) {
    const auto& recs = records();
    char buf[128];
    std::size_t total = 0;
    for (auto _ : state) {
        for (const auto& v : recs)
            total += static_cast<std::size_t>(
                std::snprintf(buf, sizeof buf, "%.3d,%.6d,%.2d,%.4d/%.2d/%.2d,%.2d:%.2d:%.2d", v[0], v[1],
                              v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_SnprintfOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FormatOnly(benchmark::State& state) {
    const auto& recs = records();
    char buf[MaxRecordLine];
    std::size_t total = 0;
    for (auto _ : state) {
        for (const auto& v : recs)
            total += formatRecordLine6(buf, v);
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_FormatOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
