#include "collect/EnrolTemplate.h"
#include "runs/TableRuns.h"
#include "support/FakeWindow.h"
#include "support/RecordingControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using ::testing::HasSubstr;

class MemoPanel : public EnrolPanel {
public:
    std::vector<std::string> memo;
    std::string personText() const override { return "1"; }
    std::string fingerText() const override { return "0"; }
    std::vector<std::string> memoLines() const override { return memo; }
    void clearMemo() override { memo.clear(); }
    void appendMemoLines(const std::vector<std::string>& lines) override {
        memo.insert(memo.end(), lines.begin(), lines.end());
    }
};

// One enrolment action on one model: the operation whose failure makes it
// fail, and the call that puts the terminal back into operation.
struct EnrolCase {
    const char* name;
    int gridRow;
    bool read;
    const char* operation;
    const char* enableCall;
};

void PrintTo(const EnrolCase& c, std::ostream* os) {
    *os << c.name;
}

const EnrolCase Cases[] = {
    {"M1Read", 1, true, "DownloadEnrolData", "SetTerminalEnabled(3,1)"},
    {"M1Write", 1, false, "UploadEnrolData", "SetTerminalEnabled(3,1)"},
    {"QuorvexRead", 2, true, "DownloadEnrolData", "SetTerminalEnabled(4,1)"},
    {"QuorvexWrite", 2, false, "UploadEnrolData", "SetTerminalEnabled(4,1)"},
};

class EnrolOutcomeTest : public ::testing::TestWithParam<EnrolCase> {
public:
    std::vector<std::string> events;
    test::RecordingFactory factory{events};
    test::FakeWindow host{factory, events};
    MemoPanel panel;

    void SetUp() override {
        host.table = {TReader{1, "127.0.0.1", 4370, 3, 9, "M1 (SBXPC)"},
                      TReader{2, "127.0.0.1", 4371, 4, 8, "Quorvex"}};
        factory.script.enrol = std::vector<std::int32_t>(6917, 5);
        panel.memo = std::vector<std::string>(354, "5");
    }
    void run() {
        if (GetParam().read)
            runReadEnrolData(host, panel, GetParam().gridRow);
        else
            runWriteEnrolData(host, panel, GetParam().gridRow);
    }
    std::string detail() const {
        const int i = GetParam().gridRow - 1;
        return host.details.count(i) ? host.details.at(i).toStdString() : "";
    }
};

// The tooltip tells the outcome of the last action: a read or write that
// succeeds must not leave the reason of an earlier failure standing, or the
// operator is told that a good template failed.
TEST_P(EnrolOutcomeTest, ASuccessDoesNotKeepTheReasonOfAnEarlierFailure) {
    factory.script.results[GetParam().operation] = false;
    run();
    ASSERT_THAT(detail(), HasSubstr("başarısız"));

    factory.script.results.clear();
    run();
    EXPECT_EQ(detail(), "") << "the earlier failure still shows after a success";
}

// A terminal the sequence took out of operation that does not come back (the
// connection dropped during the transfer of the template) stays locked for
// its users: that must be said, as the collection says it.
TEST_P(EnrolOutcomeTest, ATerminalThatIsNotEnabledAgainIsReported) {
    factory.script.results[GetParam().operation] = false;
    factory.script.failCalls[GetParam().enableCall] = 100;
    run();
    EXPECT_THAT(events, ::testing::Contains(GetParam().enableCall));
    EXPECT_THAT(detail(), HasSubstr("devre dışı")) << "the failed re-enable is silent";
}

INSTANTIATE_TEST_SUITE_P(Enrolment, EnrolOutcomeTest, ::testing::ValuesIn(Cases),
                         [](const auto& p) { return std::string(p.param.name); });

// A write whose memo had lines that were no number says so; the next write of
// a clean memo must not repeat it.
TEST(EnrolNoteTest, ACleanWriteDoesNotRepeatTheRejectedLinesOfTheLastOne) {
    std::vector<std::string> events;
    test::RecordingFactory factory{events};
    test::FakeWindow host{factory, events};
    host.table = {TReader{1, "127.0.0.1", 4371, 4, 8, "Quorvex"}};
    MemoPanel panel;
    panel.memo = {"1", "2a"};
    runWriteEnrolData(host, panel, 1);
    ASSERT_THAT(host.details[0].toStdString(), HasSubstr("0 gönderildi: 2"));
    panel.memo = {"1", "2"};
    runWriteEnrolData(host, panel, 1);
    EXPECT_EQ(host.details[0].toStdString(), "");
}

} // namespace
} // namespace yoklama
