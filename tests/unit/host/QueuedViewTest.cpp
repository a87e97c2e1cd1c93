#include "host/QueuedView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace yoklama {
namespace {

// Notes every call with the thread it was made on.
class NotingView final : public ResultView {
public:
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;

    void setStatus(int index, const QString& text) override {
        note("status " + std::to_string(index) + " " + text.toStdString());
    }
    void reportResult(int index, const TerminalResult& r) override {
        note("result " + std::to_string(index) + " " + r.statusText.toStdString() + "|" +
             r.reason.toStdString());
    }
    void logLine(std::string_view line) override { note("line " + std::string(line)); }
    void logErrorLine(std::string_view line) override { note("error " + std::string(line)); }
    void logNoticeLine(std::string_view line) override { note("notice " + std::string(line)); }
    void clearLog() override { note("clear"); }
    void warningBox(const QString& caption, const QString& text) override {
        note("box " + caption.toStdString() + "|" + text.toStdString());
    }
    void setCurrentRow(int gridRow) override { note("row " + std::to_string(gridRow)); }
    void pumpMessages() override { note("pump"); }
    void setRecordLines(int index, std::size_t data, std::size_t backup) override {
        note("lines " + std::to_string(index) + " " + std::to_string(data) + " " + std::to_string(backup));
    }
    void recordCountRead(int index, std::int64_t count) override {
        note("count " + std::to_string(index) + " " + std::to_string(count));
    }

private:
    void note(std::string call) {
        calls.push_back(std::move(call));
        threads.push_back(std::this_thread::get_id());
    }
};

// Processes events until the view holds n calls (or a few seconds passed).
bool waitFor(const NotingView& view, std::size_t n) {
    QElapsedTimer t;
    t.start();
    while (view.calls.size() < n && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return view.calls.size() == n;
}

// Every call reaches the view as it was made, on the view's thread and only
// when that thread processes its events: a run's thread never calls the view.
TEST(QueuedViewTest, EachCallReachesTheViewOnItsThreadWhole) {
    QObject context;
    NotingView target;
    QueuedView view(target, &context);
    std::thread run([&] {
        view.clearLog();
        view.setCurrentRow(1);
        view.setStatus(0, QStringLiteral(" Bağlanıyor."));
        view.recordCountRead(0, 2);
        std::string line = "001,000001,01,2027/01/04,08:00:00";
        view.logLine(line);
        line.assign("gone"); // the queued line is a copy of its own
        view.logErrorLine("Terminal : 127.0.0.1:4370, Hata : koptu");
        view.logNoticeLine("Terminal : 127.0.0.1:4370, etkinleştirildi");
        view.setRecordLines(0, 1, 1);
        view.pumpMessages();
        view.reportResult(0, {Outcome::Failed, QStringLiteral("Fail."), QStringLiteral("okuma: koptu")});
        view.warningBox(QStringLiteral("Başlık"), QStringLiteral("Metin"));
        view.post([&] { target.calls.emplace_back("posted"); });
    });
    run.join();
    EXPECT_TRUE(target.calls.empty()) << "made on the run's thread";
    ASSERT_TRUE(waitFor(target, 11));
    EXPECT_EQ(target.calls,
              (std::vector<std::string>{"clear", "row 1", "status 0  Bağlanıyor.", "count 0 2",
                                        "line 001,000001,01,2027/01/04,08:00:00",
                                        "error Terminal : 127.0.0.1:4370, Hata : koptu",
                                        "notice Terminal : 127.0.0.1:4370, etkinleştirildi", "lines 0 1 1",
                                        "result 0 Fail.|okuma: koptu", "box Başlık|Metin", "posted"}))
        << "the pump is not passed on: the view's thread runs its own loop";
    for (std::thread::id id : target.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

// Runs on several threads at once: each one's calls keep their order, none is
// lost or doubled, all are made on the view's thread, and they come in a few
// batches rather than one event a call.
TEST(QueuedViewTest, CallsOfSeveralThreadsInterleaveWholeEachInItsOrder) {
    QObject context;
    NotingView target;
    QueuedView view(target, &context);
    constexpr int Threads = 6;
    constexpr int Lines = 5000;
    std::vector<std::thread> runs;
    for (int t = 0; t < Threads; ++t)
        runs.emplace_back([&view, t] {
            for (int n = 0; n < Lines; ++n)
                view.logLine(std::to_string(t) + ":" + std::to_string(n));
        });
    for (auto& r : runs)
        r.join();
    int drains = 0;
    QElapsedTimer timer;
    timer.start();
    while (target.calls.size() < Threads * Lines && timer.elapsed() < 10000) {
        const std::size_t before = target.calls.size();
        QCoreApplication::sendPostedEvents();
        drains += target.calls.size() > before;
    }
    ASSERT_EQ(target.calls.size(), std::size_t{Threads * Lines});
    std::map<int, int> next;
    for (const std::string& c : target.calls) {
        const std::string line = c.substr(5);
        const int t = std::stoi(line.substr(0, line.find(':')));
        const int n = std::stoi(line.substr(line.find(':') + 1));
        ASSERT_EQ(n, next[t]) << "thread " << t << " out of order or a line lost or doubled";
        ++next[t];
    }
    for (std::thread::id id : target.threads)
        ASSERT_EQ(id, std::this_thread::get_id());
    EXPECT_LE(drains, 2) << "every call queued after the threads ended comes in one batch";
}

// A view whose window is gone gets nothing more: the calls queued for it are
// dropped with the context, not made on a destroyed view.
TEST(QueuedViewTest, NothingReachesAViewWhoseContextIsGone) {
    NotingView target;
    auto context = std::make_unique<QObject>();
    QueuedView view(target, context.get());
    view.logLine("before");
    context.reset();
    view.logLine("after");
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(target.calls.empty());
}

} // namespace
} // namespace yoklama
