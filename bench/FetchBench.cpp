// Fetching a whole record store from one emulated terminal: through each stand-in
// SDK (by dispatch id, or the library's exports) against a bare protocol client
// of the same family reading the same bulk answer from the same terminal.
#include "platform/Dispatch.h"
#include "platform/Library.h"
#include "support/Termsim.h"
#include "wire/Session.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <string>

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

// What one terminal's records add up to, read once outside the measurement by
// the bare client: every measured read must deliver the same count and the same
// persons in the same order, or it is reported as an error instead of a figure.
struct Reference {
    std::size_t count = 0;
    std::int64_t persons = 0; // sum of (position + 1) * person
};

const wire::Family Families[] = {wire::Family::SBXPC, wire::Family::SB100DSPC, wire::Family::FP_CLOCK,
                                 wire::Family::FK524PXN, wire::Family::FKAttend};

bool readBare(std::size_t terminal, wire::RecordBlock& recs, std::string& error) {
    const auto& a = sim().at(terminal);
    wire::Session s;
    if (!s.open(a.host.toStdString(), a.port, Families[terminal], 0) || !s.readRecords(1, false, &recs)) {
        error = s.lastError();
        return false;
    }
    return true;
}

std::int64_t weighedPersons(const wire::RecordBlock& recs) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < recs.size(); ++i)
        sum += static_cast<std::int64_t>(i + 1) * recs.at(i).person;
    return sum;
}

const Reference& reference(std::size_t terminal) {
    static std::map<std::size_t, Reference> known;
    auto it = known.find(terminal);
    if (it == known.end()) {
        wire::RecordBlock recs;
        std::string error;
        Reference r;
        if (readBare(terminal, recs, error))
            r = Reference{recs.size(), weighedPersons(recs)};
        it = known.emplace(terminal, r).first;
    }
    return it->second;
}

// The floor of each stand-in: the same bulk read of the same terminal, over a
// bare protocol client of that terminal's family, with no dispatch call per
// record.
void BM_BareClient(benchmark::State& state, std::size_t terminal) {
    const Reference& want = reference(terminal);
    if (want.count != Records) {
        state.SkipWithError("reference read failed");
        return;
    }
    for (auto _ : state) {
        wire::RecordBlock recs;
        std::string error;
        if (!readBare(terminal, recs, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const std::int64_t persons = weighedPersons(recs);
        if (recs.size() != want.count || persons != want.persons) {
            state.SkipWithError("the read differs from the reference");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK_CAPTURE(BM_BareClient, SBXPC, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BareClient, SB100DSPC, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BareClient, FP_CLOCK, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BareClient, FK524PXN, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BareClient, FKAttend, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Connect, start reading all records and fetch every one by dispatch id.
template <int Values>
void fetchThrough(benchmark::State& state, const char* clsid, std::size_t terminal, bool m1Connect,
                  int startId, int fetchId, int personAt) {
    platform::ControlHost host;
    const auto& a = sim().at(terminal);
    const Reference& want = reference(terminal);
    for (auto _ : state) {
        auto c = host.create(clsid);
        OleVariant ip(a.host.toStdString());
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
        std::size_t n = 0;
        std::int64_t persons = 0;
        while (platform::toBool(c->invoke(fetchId, args)))
            persons += static_cast<std::int64_t>(++n) * v[personAt];
        if (n != want.count || persons != want.persons) {
            state.SkipWithError("the records differ from the bare client's");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Records);
}

void BM_Control_SBXPC(benchmark::State& s) {
    fetchThrough<10>(s, "{2894E36D-6941-48E0-ABF9-0D38241884FB}", 0, true, 17, 18, 1);
}
void BM_Control_SB100DSPC(benchmark::State& s) {
    fetchThrough<9>(s, "{15DB6EAF-4D11-4ECF-A342-2A446B85A58B}", 1, false, 13, 14, 1);
}
void BM_Control_FP_CLOCK(benchmark::State& s) {
    fetchThrough<9>(s, "{87733EE1-D095-442B-A200-6DE90C5C8318}", 2, false, 13, 14, 1);
}
void BM_Control_FK524PXN(benchmark::State& s) {
    fetchThrough<8>(s, "{5AB97943-73D7-4385-BF44-5E4FFCFEBE8C}", 3, false, 10, 27, 0);
}
BENCHMARK(BM_Control_SBXPC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Control_SB100DSPC)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Control_FP_CLOCK)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Control_FK524PXN)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FKAttend(benchmark::State& state) {
    platform::Library::Status status{};
    auto lib = platform::Library::load("FKAttend.dll", &status);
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
    const Reference& want = reference(4);
    for (auto _ : state) {
        const int h = connect(1, host.constData(), a.port, 5000, 0, 0, 1234);
        if (h <= 0 || load(h, 0) != 1) {
            state.SkipWithError("connect or load failed");
            return;
        }
        int p = 0, v2 = 0, v3 = 0;
        std::size_t n = 0;
        std::int64_t persons = 0;
        double d = 0;
        while (get(h, &p, &v2, &v3, &d) == 1)
            persons += static_cast<std::int64_t>(++n) * p;
        disconnect(h);
        if (n != want.count || persons != want.persons) {
            state.SkipWithError("the records differ from the bare client's");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_FKAttend)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
