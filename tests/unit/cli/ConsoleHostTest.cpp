#include "cli/ConsoleHost.h"
#include "platform/Dispatch.h"

#include <QString>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace yoklama {
namespace {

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

} // namespace
} // namespace yoklama
