// Formatting plus RecordSink for 1,000,000 records against the floor that obeys
// the same rule (every line handed to the system in both files before the next
// one): ready-made lines, one write(2) per line and file. A 64 KiB-buffered
// std::FILE* loop shows what the rule costs.
#include "BenchHost.h"
#include "collect/RecordLine.h"
#include "collect/RecordSink.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>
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

std::uint64_t totalBytes() {
    std::uint64_t n = 0;
    for (const auto& l : readyLines())
        n += l.size();
    return n;
}

// Both files must hold every line; a benchmark that lost lines measures nothing.
bool checkAndRemove(benchmark::State& state, const QTemporaryDir& dir) {
    const auto want = static_cast<qint64>(totalBytes());
    bool ok = true;
    for (const char* name : {"data.txt", "backup.txt"}) {
        if (QFileInfo(dir.filePath(name)).size() != want)
            ok = false;
        QFile::remove(dir.filePath(name));
    }
    if (!ok)
        state.SkipWithError("a file does not hold every line");
    return ok;
}

int openAppend(const QTemporaryDir& dir, const char* name) {
    return ::open(dir.filePath(name).toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                  0644);
}

void BM_RawTwoFilesLineByLine(benchmark::State& state) {
    const auto& lines = readyLines();
    QTemporaryDir dir;
    for (auto _ : state) {
        const int a = openAppend(dir, "data.txt");
        const int b = openAppend(dir, "backup.txt");
        for (const auto& l : lines) {
            if (::write(a, l.data(), l.size()) < 0 || ::write(b, l.data(), l.size()) < 0)
                state.SkipWithError("write failed");
        }
        ::close(a);
        ::close(b);
        state.PauseTiming();
        const bool ok = checkAndRemove(state, dir);
        state.ResumeTiming();
        if (!ok)
            return;
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_RawTwoFilesLineByLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// For reference: what buffering 64 KiB at a time (as the sink did before) would
// save; it breaks the rule, since a fetch could then count lines still in memory.
void BM_RawTwoFilesBuffered64K(benchmark::State& state) {
    const auto& lines = readyLines();
    QTemporaryDir dir;
    std::vector<char> bufA(65536), bufB(65536);
    for (auto _ : state) {
        std::FILE* a = std::fopen(dir.filePath("data.txt").toLocal8Bit().constData(), "ab");
        std::FILE* b = std::fopen(dir.filePath("backup.txt").toLocal8Bit().constData(), "ab");
        std::setvbuf(a, bufA.data(), _IOFBF, bufA.size());
        std::setvbuf(b, bufB.data(), _IOFBF, bufB.size());
        for (const auto& l : lines) {
            std::fwrite(l.data(), 1, l.size(), a);
            std::fwrite(l.data(), 1, l.size(), b);
        }
        std::fclose(a);
        std::fclose(b);
        state.PauseTiming();
        const bool ok = checkAndRemove(state, dir);
        state.ResumeTiming();
        if (!ok)
            return;
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_RawTwoFilesBuffered64K)->Unit(benchmark::kMillisecond)->UseRealTime();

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
        const bool ok = checkAndRemove(state, dir) && host.logged == std::size_t{Records};
        host.logged = 0;
        state.ResumeTiming();
        if (!ok)
            return;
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
