// The window during a large collection, under the offscreen platform:
//  - collecting 200,000 records with the log panel showing every line, against
//    the same collection headless; the longest stretch without event processing
//    is what the operator sees as a frozen window;
//  - collecting from a terminal whose every answer takes 1.5 s (one reached
//    over a slow network): the longest stretch without event processing while
//    the worker waits in the terminal's calls;
//  - the log panel after a million lines: append time, memory, scrolling.
// Prints its figures; run it from the release build (bench/README.md).
#include "BenchHost.h"
#include "app/LogPanel.h"
#include "app/TfrmMain.h"
#include "app/YoklamaApplication.h"
#include "host/TerminalRun.h"
#include "platform/DataProtection.h"
#include "platform/Dispatch.h"
#include "qtpath/QtPath.h"
#include "runs/TableRuns.h"
#include "support/Termsim.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

using namespace yoklama;

constexpr int Records = 200000;

long rssKiB() {
    QFile f("/proc/self/statm");
    f.open(QIODevice::ReadOnly);
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// How long the window went without processing events while it collected: a
// timer that should fire every 5 ms, whose longest gap between two firings is
// the longest time the window did not react, from the click until the log
// shows every line.
struct WindowRun {
    double worst = 0; // s
    double run = 0;   // s, click to the run's end
    double shown = 0; // s, click to every line shown
};

WindowRun collectInWindow(TfrmMain& w) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start();
    QCoreApplication::processEvents();
    last = clock.elapsed();
    const qint64 start = clock.elapsed();
    w.langSbKayitlariAktarClick();
    while (w.isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 runEnd = clock.elapsed();
    while (w.mLog->model()->rowCount() < w.mLog->lineCount())
        QCoreApplication::processEvents();
    w.mLog->scrollToBottom();
    w.repaint();
    QCoreApplication::processEvents();
    const qint64 shown = clock.elapsed();
    worst = std::max(worst, shown - last);
    tick.stop();
    return {worst / 1000.0, (runEnd - start) / 1000.0, (shown - start) / 1000.0};
}

std::unique_ptr<TfrmMain> windowOver(const QTemporaryDir& dir, const TReader& reader) {
    bench::writeOneTerminalSettings(dir.filePath("yoklama.ini"), dir.path(), reader.IP, reader.Port);
    MainWindowOptions o{dir.filePath("yoklama.ini"),
                        dir.path() + "/",
                        platform::makeDataProtection(toPath(dir.filePath("key"))),
                        [](const SettingsWarnings&) {},
                        nullptr,
                        nullptr};
    auto w = std::make_unique<TfrmMain>(o);
    w->resize(1000, 700);
    w->show();
    w->cbTumKayitlar->setChecked(true);
    QCoreApplication::processEvents();
    return w;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    YoklamaApplication app(argc, argv);
    QJsonObject slowTerminal = test::terminal("SBXPC", 1, 20);
    slowTerminal["faults"] = QJsonObject{{"delayMs", 1500}};
    test::Termsim sim({test::terminal("SBXPC", 1, Records), slowTerminal});
    if (!sim.started()) {
        std::fprintf(stderr, "termsim did not start\n");
        return 1;
    }
    QTemporaryDir dir;
    const TReader reader{1, sim.at(0).host, sim.at(0).port, 1, 0, "M1 (SBXPC)"};

    // Headless.
    double headless = 1e9;
    for (int i = 0; i < 3; ++i) {
        bench::QuietHost host({reader}, dir.path() + "/");
        QElapsedTimer t;
        t.start();
        runTransfer(host);
        headless = std::min(headless, t.elapsed() / 1000.0);
        QFile::remove(dir.filePath("data.txt"));
        QFile::remove(dir.filePath("backup.txt"));
    }

    // The window.
    {
        const auto w = windowOver(dir, reader);
        const WindowRun r = collectInWindow(*w);
        std::printf("collect %d records, headless (in process):        %.3f s\n", Records, headless);
        std::printf("collect %d records, window (click to log shown):  %.3f s (run %.3f s)\n", Records,
                    r.shown, r.run);
        std::printf(
            "longest time the window did not react:             %.3f s (limit: headless + 0.5 = %.3f s)\n",
            r.worst, headless + 0.5);
        std::printf("status: %s, log lines: %lld\n", qPrintable(w->status(0)),
                    static_cast<long long>(w->mLog->lineCount()));
    }

    // The window and a terminal that answers 1.5 s late.
    {
        QTemporaryDir slowDir;
        const TReader slow{1, sim.at(1).host, sim.at(1).port, 1, 0, "M1 (SBXPC)"};
        const auto w = windowOver(slowDir, slow);
        const WindowRun r = collectInWindow(*w);
        std::printf("collect 20 records, every answer 1.5 s late:      run %.3f s\n", r.run);
        std::printf("longest time the window did not react:             %.3f s (target: at most 0.100 s)\n",
                    r.worst);
        std::printf("status: %s, log lines: %lld\n", qPrintable(w->status(0)),
                    static_cast<long long>(w->mLog->lineCount()));
    }

    // A million lines in the log panel.
    LogPanel log;
    log.resize(800, 600);
    log.show();
    QCoreApplication::processEvents();
    const long before = rssKiB();
    QElapsedTimer t;
    t.start();
    char line[64];
    for (int i = 0; i < 1000000; ++i) {
        const int n = std::snprintf(line, sizeof line, "001,%.6d,01,2026/12/01,08:%.2d:%.2d", i % 1000000,
                                    i % 60, i % 60);
        log.appendLine(std::string_view(line, static_cast<std::size_t>(n)));
    }
    const double appendS = t.elapsed() / 1000.0;
    t.restart();
    log.flush();
    log.repaint();
    QCoreApplication::processEvents();
    const double flushS = t.elapsed() / 1000.0;
    const long after = rssKiB();
    t.restart();
    for (int i = 0; i < 20; ++i) {
        log.verticalScrollBar()->setValue(i % 2 ? 0 : log.verticalScrollBar()->maximum() / (i + 1));
        log.repaint();
    }
    const double scrollMs = t.elapsed() / 20.0;
    std::printf("log panel, 1,000,000 lines: append %.3f s, show %.3f s, memory +%ld MiB, one scroll+repaint "
                "%.2f ms\n",
                appendS, flushS, (after - before) / 1024, scrollMs);
    return 0;
}
