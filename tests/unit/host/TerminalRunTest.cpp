#include "host/TerminalRun.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace yoklama {
namespace {

class CountingView final : public ResultView {
public:
    int statuses = 0;
    void setStatus(int, const QString&) override { ++statuses; }
    void reportResult(int, const TerminalResult&) override {}
    void logLine(std::string_view) override {}
    void logErrorLine(std::string_view) override {}
    void logNoticeLine(std::string_view) override {}
    void clearLog() override {}
    void warningBox(const QString&, const QString&) override {}
    void setCurrentRow(int) override {}
    void pumpMessages() override {}
};

RunSettings twoTerminals() {
    RunSettings s;
    s.table = {TReader{1, "127.0.0.1", 4370, 1, 0, "M1 (SBXPC)"},
               TReader{2, "127.0.0.2", 4371, 2, 0, "Quorvex"}};
    s.dataFolder = QStringLiteral("/veri/");
    s.desen = 2;
    return s;
}

// The copies of one run, on any thread, share its settings, its stop and its
// notices told once; reportingTo changes only where the results go.
TEST(TerminalRunTest, CopiesShareTheSettingsTheStopAndTheToldNotices) {
    platform::ControlHost controls;
    CountingView first, second;
    const TerminalRun run(twoTerminals(), first, controls);
    const TerminalRun other = run.reportingTo(second);
    EXPECT_EQ(&other.settings(), &run.settings()) << "one copy of the settings";
    EXPECT_EQ(other.terminalTable().size(), 2u);
    EXPECT_EQ(other.desen(), 2);
    EXPECT_EQ(other.dataFolder(), "/veri/");

    other.setStatus(0, QStringLiteral("Ok."));
    EXPECT_EQ(first.statuses, 0);
    EXPECT_EQ(second.statuses, 1);

    std::vector<std::thread> threads;
    std::atomic<int> firsts{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, copy = run] {
            for (int n = 0; n < 100; ++n)
                firsts += copy.firstTelling("günlük okunamadı " + std::to_string(n)) ? 1 : 0;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(firsts.load(), 100) << "each notice told once over all threads";
    EXPECT_FALSE(other.firstTelling("günlük okunamadı 7"));
    run.forgetTold();
    EXPECT_TRUE(other.firstTelling("günlük okunamadı 7"));

    EXPECT_FALSE(other.stopRequested());
    std::thread([copy = other] { copy.requestStop(); }).join();
    EXPECT_TRUE(run.stopRequested()) << "a stop asked on any copy stops them all";
}

// A stop check given by the starter counts beside the run's own flag.
TEST(TerminalRunTest, TheStartersCheckAlsoStops) {
    platform::ControlHost controls;
    CountingView view;
    TerminalRun run(twoTerminals(), view, controls);
    bool asked = false;
    run.setStopCheck([&] { return asked; });
    EXPECT_FALSE(run.stopRequested());
    asked = true;
    EXPECT_TRUE(run.stopRequested());
}

} // namespace
} // namespace yoklama
