// Fetching a whole record store from one emulated terminal: through each stand-in
// SDK (by dispatch id, or the library's exports) against a bare protocol client
// reading the same bulk answer.
#include "platform/Dispatch.h"
#include "platform/Library.h"
#include "support/Termsim.h"
#include "wire/Session.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace yoklama;
using platform::OleVariant;

constexpr int Records = 100000;

// One terminal of each family, 100,000 records each, started once.
test::Termsim& sim() {
    static test::Termsim s({test::terminal("SBXPC", 1, Records), test::terminal("SB100DSPC", 1, Records),
                            test::terminal("FP_CLOCK", 1, Records), test::terminal("FK524PXN", 1, Records),
                            test::terminal("FKAttend", 1, Records)});
    return s;
}

void BM_BareClient(benchmark::State& state) {
    const auto& a = sim().at(0);
    std::int64_t sum = 0;
    for (auto _ : state) {
        wire::Session s;
        if (!s.open(a.host.toStdString(), a.port, wire::Family::SBXPC, 0)) {
            state.SkipWithError(s.lastError().c_str());
            return;
        }
        wire::RecordBlock recs;
        s.readRecords(1, false, &recs);
        for (std::size_t i = 0; i < recs.size(); ++i) {
            const wire::Record r = recs.at(i);
            sum += r.person + r.minute;
        }
        if (recs.size() != Records)
            state.SkipWithError("short read");
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_BareClient)->Unit(benchmark::kMillisecond)->UseRealTime();

// Connect, start reading all records and fetch every one by dispatch id.
template <int Values>
void fetchThrough(benchmark::State& state, const char* clsid, std::size_t terminal, bool m1Connect,
                  int startId, int fetchId) {
    platform::ControlHost host;
    const auto& a = sim().at(terminal);
    std::int64_t sum = 0;
    for (auto _ : state) {
        auto c = host.create(clsid);
        OleVariant ip(a.host);
        std::array<OleVariant, 4> m1{OleVariant(1), OleVariant(&ip), OleVariant(a.port), OleVariant(0)};
        std::array<OleVariant, 3> other{OleVariant(&ip), OleVariant(a.port), OleVariant(0)};
        const bool ok = m1Connect ? platform::toBool(c->invoke(51, m1))
                                  : platform::toBool(c->invoke(terminal == 3 ? 42 : 43, other));
        std::array<OleVariant, 1> dev{OleVariant(1)};
        if (!ok || !platform::toBool(c->invoke(startId, dev))) {
            state.SkipWithError("connect or start failed");
            return;
        }
        std::int32_t v[Values] = {};
        std::array<OleVariant, Values + 1> args;
        args[0] = OleVariant(1);
        for (int i = 0; i < Values; ++i)
            args[static_cast<std::size_t>(i) + 1] = OleVariant(&v[i]);
        int n = 0;
        while (platform::toBool(c->invoke(fetchId, args))) {
            sum += v[1];
            ++n;
        }
        if (n != Records)
            state.SkipWithError("short read");
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * Records);
}

void BM_Control_SBXPC(benchmark::State& s) {
    fetchThrough<10>(s, "{2894E36D-6941-48E0-ABF9-0D38241884FB}", 0, true, 17, 18);
}
void BM_Control_SB100DSPC(benchmark::State& s) {
    fetchThrough<9>(s, "{15DB6EAF-4D11-4ECF-A342-2A446B85A58B}", 1, false, 13, 14);
}
void BM_Control_FP_CLOCK(benchmark::State& s) {
    fetchThrough<9>(s, "{87733EE1-D095-442B-A200-6DE90C5C8318}", 2, false, 13, 14);
}
void BM_Control_FK524PXN(benchmark::State& s) {
    fetchThrough<8>(s, "{5AB97943-73D7-4385-BF44-5E4FFCFEBE8C}", 3, false, 10, 27);
}
BENCHMARK(BM_Control_SBXPC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Control_SB100DSPC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Control_FP_CLOCK)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Control_FK524PXN)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FKAttend(benchmark::State& state) {
    platform::Library::Status status{};
    auto lib = platform::Library::loadPath(QCoreApplication::applicationDirPath() + "/FKAttend.dll", &status);
    if (!lib) {
        state.SkipWithError("FKAttend.dll not loaded");
        return;
    }
    auto connect =
        reinterpret_cast<int (*)(int, const char*, int, int, int, int, int)>(lib->resolve("FK_ConnectNet"));
    auto load = reinterpret_cast<int (*)(int, int)>(lib->resolve("FK_LoadGeneralLogData"));
    auto get =
        reinterpret_cast<int (*)(int, int*, int*, int*, double*)>(lib->resolve("FK_GetGeneralLogData"));
    auto disconnect = reinterpret_cast<int (*)(int)>(lib->resolve("FK_DisConnect"));
    const auto& a = sim().at(4);
    const QByteArray host = a.host.toLatin1();
    double sum = 0;
    for (auto _ : state) {
        const int h = connect(1, host.constData(), a.port, 5000, 0, 0, 1234);
        if (h <= 0 || load(h, 0) != 1) {
            state.SkipWithError("connect or load failed");
            return;
        }
        int p = 0, v2 = 0, v3 = 0, n = 0;
        double d = 0;
        while (get(h, &p, &v2, &v3, &d) == 1) {
            sum += d;
            ++n;
        }
        disconnect(h);
        if (n != Records)
            state.SkipWithError("short read");
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_FKAttend)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
