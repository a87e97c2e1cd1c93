#include "cli/ConsoleHost.h"
#include "platform/DebugOutput.h"
#include "platform/Dispatch.h"

#include <QString>
#include <chrono>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace yoklama {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using Counted = ConsoleHost::Outcome;

// A console host over a table of terminals, its two streams in temporary files.
class ConsoleHostTest : public ::testing::Test {
public:
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::unique_ptr<ConsoleHost> host;

    void SetUp() override {
        ASSERT_NE(out, nullptr);
        ASSERT_NE(err, nullptr);
        SettingsValues settings;
        for (int i = 1; i <= 6; ++i)
            settings.readers.push_back(TReader{i, "127.0.0.1", 4370 + i, i, 0, "M1 (SBXPC)"});
        host = std::make_unique<ConsoleHost>(settings, ConsoleHost::ReadMode::New, false,
                                             ConsoleHost::Output::Normal,
                                             std::make_unique<platform::ControlHost>(), out, err);
    }
    void TearDown() override {
        host.reset();
        std::fclose(out);
        std::fclose(err);
    }
    static std::string text(std::FILE* f) {
        std::fflush(f);
        std::string s;
        std::rewind(f);
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            s.append(buf, n);
        return s;
    }
    // Runs the terminal at a table index to its result, as a walk over the
    // table does.
    void end(int index, const TerminalResult& result) {
        host->setCurrentRow(index + 1);
        host->setStatus(index, result.statusText);
        host->reportResult(index, result);
    }
};

// The summary, the exit code and --json count a terminal by the outcome its
// sequence reported, whatever its status text says: a failure shown as "Ok."
// fails the run, a success shown as " Bağlantı YOK." does not, and a text
// shown without a result counts as no result at all.
TEST_F(ConsoleHostTest, TheOutcomeAloneDecidesHowATerminalCounts) {
    end(0, {Outcome::Failed, "Ok.", ""});
    end(1, {Outcome::Ok, " Bağlantı YOK.", ""});
    end(2, {Outcome::Warning, "Ok.", "okumanın sonu terminale bildirilemedi"});
    end(3, {Outcome::NothingToDo, " Aktarılacak Kayıt YOK.", ""});
    host->setCurrentRow(5);
    host->setStatus(4, "Ok.");
    host->finish();

    EXPECT_EQ(host->outcome(0), Counted::Failed);
    EXPECT_EQ(host->outcome(1), Counted::Ok);
    EXPECT_EQ(host->outcome(2), Counted::Warning);
    EXPECT_EQ(host->outcome(3), Counted::Ok) << "nothing to collect counts as ok";
    EXPECT_EQ(host->outcome(4), Counted::NotRun) << "a status text is no result";
    EXPECT_EQ(host->outcome(5), Counted::NotRun);
    EXPECT_EQ(host->warnings(), 1);
    EXPECT_EQ(host->status(0), "Ok.");
    EXPECT_EQ(host->statusDetail(2), "okumanın sonu terminale bildirilemedi");
    EXPECT_THAT(text(out), HasSubstr("  1  127.0.0.1:4371  M1 (SBXPC)  Ok.\n"));
    EXPECT_THAT(text(err), HasSubstr("3. terminal 127.0.0.1:4373 (M1 (SBXPC)): Ok.: okumanın sonu"));
}

// A warning is counted by its outcome, with or without a reason to print.
TEST_F(ConsoleHostTest, AWarningCountsWithoutAReason) {
    end(0, {Outcome::Warning, "Ok.", ""});
    host->finish();
    EXPECT_EQ(host->warnings(), 1);
    EXPECT_EQ(text(err), "");
}

// A terminal that passes two sequences (a Nideka clock) ends as the second
// one reported; the records it left out come with its result.
TEST_F(ConsoleHostTest, TheLastResultOfATerminalStands) {
    host->setCurrentRow(1);
    host->reportResult(0, {Outcome::Ok, "Ok.", ""});
    host->reportResult(0, {Outcome::Failed, "Fail.", "saat ayarı başarısız", 3});
    host->finish();
    EXPECT_EQ(host->outcome(0), Counted::Failed);
    EXPECT_EQ(host->status(0), "Fail.");
    EXPECT_EQ(host->skippedRecords(0), 3u);
    EXPECT_EQ(host->warnings(), 0);
}

// Error lines come through their own call: a record line is counted as one
// whatever it begins with, and only error lines reach standard error.
TEST_F(ConsoleHostTest, ErrorLinesAreToldByTheirCallNotByTheirText) {
    host->setCurrentRow(1);
    host->logLine("Terminal : 127.0.0.1:4371, Hata : bir kayıt satırı gibi");
    host->logErrorLine("Terminal : 127.0.0.1:4371, Hata : okuma sırasında bağlantı koptu");
    host->logErrorLine("bağlantı koptu");
    host->finish();
    EXPECT_EQ(host->recordLines(0), 1u);
    EXPECT_EQ(host->recordLines(), 1u);
    EXPECT_EQ(host->errorLines(), 2u);
    EXPECT_EQ(text(err), "Terminal : 127.0.0.1:4371, Hata : okuma sırasında bağlantı koptu\n"
                         "bağlantı koptu\n");
}

// A console host whose standard output and standard error are one screen, as
// at a terminal, showing its progress line by a clock the test moves.
class ProgressTest : public ::testing::Test {
public:
    std::FILE* screen = std::tmpfile();
    std::unique_ptr<ConsoleHost> host;
    ProgressLine::Clock::time_point now{};
    int clockReads = 0;

    void SetUp() override { ASSERT_NE(screen, nullptr); }
    void TearDown() override {
        host.reset();
        std::fclose(screen);
    }
    void make(ConsoleHost::ReadMode mode, const char* ip = "127.0.0.1") {
        SettingsValues settings;
        for (int i = 1; i <= 2; ++i)
            settings.readers.push_back(TReader{i, ip, 4370 + i, i, 0, "M1 (SBXPC)"});
        host = std::make_unique<ConsoleHost>(settings, mode, false, ConsoleHost::Output::Normal,
                                             std::make_unique<platform::ControlHost>(), screen, screen);
        host->showProgress([this] {
            ++clockReads;
            return now;
        });
    }
    void at(int ms) { now = ProgressLine::Clock::time_point{} + std::chrono::milliseconds(ms); }
    void records(int n) {
        for (int i = 0; i < n; ++i)
            host->logLine("001,004711,01,2021/11/10,08:05:07");
    }
    std::string shown() { return ConsoleHostTest::text(screen); }
    static std::string cleared(std::size_t columns) {
        std::string s(columns + 2, ' '); // built in place: g++ 12 warns of "\r" + a temporary at -O2
        s.front() = s.back() = '\r';
        return s;
    }
    static std::size_t columns(const std::string& s) {
        return static_cast<std::size_t>(QString::fromStdString(s).size());
    }
};

struct RedrawCase {
    const char* name;
    ConsoleHost::ReadMode mode;
    std::int64_t count; // below zero: no count read
    const char* first;  // drawn when the count came; empty: nothing
    const char* later;  // drawn 256 ms later, after 12,352 records
};
void PrintTo(const RedrawCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressRedrawTest : public ProgressTest, public ::testing::WithParamInterface<RedrawCase> {};

// The line shows the records so far against the count where the terminal gave
// one (all of it for all records, what it holds for new ones) and the rate
// since the terminal's collection began, and it is cleared, whole, when the
// terminal ends.
TEST_P(ProgressRedrawTest, ShowsRecordsCountAndRate) {
    const RedrawCase& c = GetParam();
    make(c.mode);
    host->setCurrentRow(1);
    if (c.count >= 0)
        host->recordCountRead(0, c.count);
    records(12336);
    EXPECT_EQ(shown(), c.first) << "nothing more before a quarter of a second";
    at(256);
    records(16);
    const std::string later = c.later;
    EXPECT_EQ(shown(), std::string(c.first) + "\r" + later);
    host->setStatus(0, "Ok.");
    host->finish();
    EXPECT_EQ(shown(), std::string(c.first) + "\r" + later + cleared(columns(later)) +
                           "  1  127.0.0.1:4371  M1 (SBXPC)  Ok.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressRedrawTest,
    ::testing::Values(RedrawCase{"allRecordsOfACount", ConsoleHost::ReadMode::All, 200000,
                                 "\r  1. terminal 127.0.0.1:4371: 0 / 200.000 kayıt",
                                 "  1. terminal 127.0.0.1:4371: 12.352 / 200.000 kayıt, 48.250 kayıt/sn"},
                      RedrawCase{
                          "newRecordsOfWhatTheTerminalHolds", ConsoleHost::ReadMode::New, 200000,
                          "\r  1. terminal 127.0.0.1:4371: 0 / en çok 200.000 kayıt",
                          "  1. terminal 127.0.0.1:4371: 12.352 / en çok 200.000 kayıt, 48.250 kayıt/sn"},
                      RedrawCase{"noCountRead", ConsoleHost::ReadMode::All, -1, "",
                                 "  1. terminal 127.0.0.1:4371: 12.352 kayıt, 48.250 kayıt/sn"},
                      RedrawCase{"countOfZeroAndRecordsAllTheSame", ConsoleHost::ReadMode::All, 0, "",
                                 "  1. terminal 127.0.0.1:4371: 12.352 kayıt, 48.250 kayıt/sn"},
                      RedrawCase{"moreRecordsThanTheCount", ConsoleHost::ReadMode::All, 10000,
                                 "\r  1. terminal 127.0.0.1:4371: 0 / 10.000 kayıt",
                                 "  1. terminal 127.0.0.1:4371: 12.352 kayıt, 48.250 kayıt/sn"}),
    [](const auto& p) { return std::string(p.param.name); });

// The record path reads the clock once every few records, and the line is
// drawn at most four times a second however fast the records come.
TEST_F(ProgressTest, TheClockIsReadEverySixteenRecordsAndTheLineDrawnFourTimesASecond) {
    make(ConsoleHost::ReadMode::All);
    host->setCurrentRow(1);
    host->recordCountRead(0, 16000);
    clockReads = 0;
    for (int i = 0; i < 1000; ++i) {
        at(i); // a millisecond every 16 records: one second in all
        records(16);
    }
    EXPECT_EQ(clockReads, 1000);
    const std::string s = shown();
    std::size_t draws = 0;
    for (std::size_t at = s.find("\r  1. terminal"); at != std::string::npos;
         at = s.find("\r  1. terminal", at + 1))
        ++draws;
    EXPECT_EQ(draws, 1u + 3u) << "the count at once, then at 250, 500 and 750 ms: " << s;
    EXPECT_NE(s.find("12.016 / 16.000 kayıt, 16.021 kayıt/sn"), std::string::npos) << s;
}

// Nothing else this host prints mixes with the line: it is cleared first, and
// drawn again at the next look at the clock.
TEST_F(ProgressTest, TheLineIsClearedBeforeAnErrorLineATraceAStatusLineOrAReason) {
    make(ConsoleHost::ReadMode::All);
    host->setCurrentRow(1);
    host->recordCountRead(0, 500);
    const std::string first = "  1. terminal 127.0.0.1:4371: 0 / 500 kayıt";
    host->logErrorLine("Terminal : 127.0.0.1:4371, Hata : okuma yavaş");
    EXPECT_EQ(shown(),
              "\r" + first + cleared(columns(first)) + "Terminal : 127.0.0.1:4371, Hata : okuma yavaş\n");

    at(300);
    records(16);
    const std::string again = "  1. terminal 127.0.0.1:4371: 16 / 500 kayıt, 53 kayıt/sn";
    EXPECT_THAT(shown(), EndsWith("\n\r" + again));
    host->run().debugOutput().write("[trace]");
    EXPECT_THAT(shown(), EndsWith("\n\r" + again + cleared(columns(again))));

    at(600);
    records(16);
    host->reportResult(0, {Outcome::Failed, "Fail.", "bağlantı koptu"});
    host->setCurrentRow(2);
    const std::string last = "  1. terminal 127.0.0.1:4371: 32 / 500 kayıt, 53 kayıt/sn";
    EXPECT_THAT(shown(),
                EndsWith("\r" + last + cleared(columns(last)) +
                         "  1  127.0.0.1:4371  M1 (SBXPC)  Fail.\n"
                         "yoklama-cli: 1. terminal 127.0.0.1:4371 (M1 (SBXPC)): Fail.: bağlantı koptu\n"));
    records(16);
    host->setStatus(1, "Ok.");
    host->finish();
    EXPECT_THAT(shown(), EndsWith("Fail.: bağlantı koptu\n  2  127.0.0.1:4372  M1 (SBXPC)  Ok.\n"))
        << "a terminal without its count shows nothing until its first redraw";
}

// A warning box, which the conversion and the window's commands use, clears
// the line too.
TEST_F(ProgressTest, AWarningClearsTheLine) {
    make(ConsoleHost::ReadMode::New);
    host->setCurrentRow(2);
    host->recordCountRead(1, 7);
    host->warningBox("Uyarı", "bir şey");
    const std::string line = "  2. terminal 127.0.0.1:4372: 0 / en çok 7 kayıt";
    EXPECT_EQ(shown(), "\r" + line + cleared(columns(line)) + "yoklama-cli: Uyarı: bir şey\n");
}

// A label too long for the line gives up the rate first, then its end: a line
// that wraps cannot be redrawn in place.
TEST(ProgressLineText, StaysWithinSeventyNineColumns) {
    using namespace std::chrono_literals;
    const auto columns = [](const std::string& s) { return QString::fromStdString(s).size(); };
    const std::string name = "1. terminal giriş-kapısı.örnek.com.tr:21102";
    EXPECT_EQ(ProgressLine::text(name, 12340, 200000, true, 10s),
              "  " + name + ": 12.340 / 200.000 kayıt, 1.234/sn");
    EXPECT_EQ(ProgressLine::text(name, 12340, 200000, false, 10s),
              "  " + name + ": 12.340 / en çok 200.000 kayıt");
    const std::string longer = ProgressLine::text(name + name, 12340, 200000, true, 10s);
    EXPECT_EQ(columns(longer), 79);
    EXPECT_EQ(("  " + name + name).rfind(longer, 0), 0u) << longer;
    const std::string most = ProgressLine::text("2. terminal 10.0.0.1:1", 20648881, 20648881, true, 2s);
    EXPECT_EQ(most, "  2. terminal 10.0.0.1:1: 20.648.881 / 20.648.881 kayıt, 10.324.441 kayıt/sn");
    EXPECT_LE(columns(most), 79);
    EXPECT_EQ(ProgressLine::groupDigits(0), "0");
    EXPECT_EQ(ProgressLine::groupDigits(999), "999");
    EXPECT_EQ(ProgressLine::groupDigits(1000), "1.000");
    EXPECT_EQ(ProgressLine::groupDigits(-5), "0");
}

} // namespace
} // namespace yoklama
