// yoklama-cli collect --jobs over a site of many emulated terminals of all five
// models, each answering 200 ms late (a site reached over a VPN) and holding
// 500 records, as whole processes. Each benchmark measures, in the same run,
// the slowest of the models' terminals collected alone (one terminal of each
// model, one process each) and reports the ratio of the whole site's
// collection to it, and the peak memory of the process:
//  - BM_Jobs/20/20: 20 terminals, 20 at once (target: within 1.5x);
//  - BM_Jobs/200/50: 200 terminals, 50 at once (target: within 6x; peak
//    memory within 16 bytes a record held plus a fixed cost a running
//    terminal, bench/README.md);
//  - BM_Jobs/20/1: the same 20 one after another, as before --jobs.
// Every measured run's output is checked: both files hold every line, equal.
#include "support/Termsim.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using namespace yoklama;

constexpr int Records = 500;
constexpr int DelayMs = 200;

struct Model {
    const char* family;
    const char* model;
};
constexpr Model Models[] = {{"SBXPC", "M1 (SBXPC)"},
                            {"SB100DSPC", "M2 (SB100DSP)"},
                            {"FP_CLOCK", "Quorvex"},
                            {"FK524PXN", "Nideka X 659 U"},
                            {"FKAttend", "Finger Keeper 01"}};

// One termsim serving the site: terminal i is of model i % 5.
test::Termsim& site(int terminals) {
    static std::map<int, std::unique_ptr<test::Termsim>> sites;
    auto& s = sites[terminals];
    if (!s) {
        QJsonArray config;
        for (int i = 0; i < terminals; ++i) {
            QJsonObject t = test::terminal(Models[i % 5].family, 1, Records, i + 1);
            t["faults"] = QJsonObject{{"delayMs", DelayMs}};
            config.append(t);
        }
        s = std::make_unique<test::Termsim>(config);
    }
    return *s;
}

// A settings file listing the given terminals of the site, record files in
// folder.
void writeSettings(const QString& path, const QString& folder, const test::Termsim& sim,
                   const std::vector<int>& terminals) {
    QString text = QStringLiteral("[READERS]\ncount=%1\n[OUTPUT]\npath=%2/\npathFile=data.txt\nbackup=%2/\n"
                                  "backupFile=backup.txt\n")
                       .arg(terminals.size())
                       .arg(folder);
    int n = 1;
    for (const int i : terminals)
        text += QStringLiteral("[READER_%1]\nsiraNo=%2\nIP=%3\nPort=%4\ncihazId=1\nsifre=0\nmodel=%5\n")
                    .arg(n++)
                    .arg(i + 1)
                    .arg(sim.at(static_cast<std::size_t>(i)).host)
                    .arg(sim.at(static_cast<std::size_t>(i)).port)
                    .arg(Models[i % 5].model);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8());
}

struct Run {
    double ms = -1;
    long maxRssKiB = -1;
    int exitCode = -1;
};

// Where each run's standard error goes, to tell why one failed.
QString& errorFile() {
    static QString path;
    return path;
}

// The last line a failed run wrote on standard error.
std::string lastError() {
    QFile f(errorFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    return lines.isEmpty() ? std::string() : lines.last().toStdString();
}

// Runs yoklama-cli with its standard output thrown away: its wall time and its
// peak resident memory, or ms -1 when it did not exit 0.
Run runCli(const QStringList& args) {
    std::vector<QByteArray> store{(QCoreApplication::applicationDirPath() + "/yoklama-cli").toLocal8Bit()};
    for (const auto& a : args)
        store.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (auto& s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray err = errorFile().toLocal8Bit();
    if (!err.isEmpty())
        posix_spawn_file_actions_addopen(&fa, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return {};
    int status = 0;
    rusage ru{};
    if (::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status))
        return {};
    if (WEXITSTATUS(status) != 0)
        return {-1, -1, WEXITSTATUS(status)};
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return {took.count(), ru.ru_maxrss, 0};
}

// Both files hold every line of the terminals, and the same bytes.
bool checkAndRemove(const QTemporaryDir& dir, int terminals) {
    QFile data(dir.filePath("data.txt")), backup(dir.filePath("backup.txt"));
    bool ok = data.open(QIODevice::ReadOnly) && backup.open(QIODevice::ReadOnly);
    if (ok) {
        const QByteArray d = data.readAll();
        ok = d.count('\n') == static_cast<qsizetype>(terminals) * Records && d == backup.readAll();
    }
    data.remove();
    backup.remove();
    QFile::remove(dir.filePath("yarim-aktarimlar.jnl"));
    return ok;
}

void BM_Jobs(benchmark::State& state) {
    const int terminals = static_cast<int>(state.range(0));
    const int jobs = static_cast<int>(state.range(1));
    test::Termsim& sim = site(terminals);
    if (!sim.started()) {
        state.SkipWithError("termsim did not start");
        return;
    }
    QTemporaryDir dir;
    const QString ini = dir.filePath("yoklama.ini");
    errorFile() = dir.filePath("stderr.txt");

    // The floor: each model's first terminal alone, in a process of its own.
    double slowestAlone = 0;
    for (int m = 0; m < 5; ++m) {
        writeSettings(ini, dir.path(), sim, {m});
        const Run alone = runCli({"collect", "--all", "--no-delete", "--settings", ini});
        if (alone.ms < 0 || !checkAndRemove(dir, 1)) {
            const std::string why = "a terminal alone failed: " + lastError();
            state.SkipWithError(why.c_str());
            return;
        }
        slowestAlone = std::max(slowestAlone, alone.ms);
    }
    const long rest = runCli({"--help"}).maxRssKiB;

    std::vector<int> all(static_cast<std::size_t>(terminals));
    for (int i = 0; i < terminals; ++i)
        all[static_cast<std::size_t>(i)] = i;
    writeSettings(ini, dir.path(), sim, all);
    double total = 0;
    long peak = 0;
    for (auto _ : state) {
        const Run r =
            runCli({"collect", "--all", "--no-delete", "--jobs", QString::number(jobs), "--settings", ini});
        state.PauseTiming();
        const bool ok = r.ms >= 0 && checkAndRemove(dir, terminals);
        state.ResumeTiming();
        if (!ok) {
            const std::string why = r.ms < 0 ? "the collection failed (exit code " +
                                                   std::to_string(r.exitCode) + "): " + lastError()
                                             : std::string("the collection lost lines");
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(r.ms / 1000.0);
        total += r.ms;
        peak = std::max(peak, r.maxRssKiB);
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["slowest_alone_ms"] = slowestAlone;
    state.counters["ratio"] = mean / slowestAlone;
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
    state.counters["rest_MiB"] = static_cast<double>(rest) / 1024.0;
    // At most jobs terminals hold their read at once; what is above the
    // process at rest and 16 bytes a record held is the cost of a running
    // terminal.
    const double held = static_cast<double>(std::min(jobs, terminals)) * Records;
    state.counters["KiB_per_running_terminal"] =
        (static_cast<double>(peak - rest) * 1024.0 - 16.0 * held) / 1024.0 / std::min(jobs, terminals);
}
BENCHMARK(BM_Jobs)
    ->Args({20, 20})
    ->Args({200, 50})
    ->Args({20, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace
