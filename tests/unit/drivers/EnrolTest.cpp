#include "collect/EnrolTemplate.h"
#include "platform/Errors.h"
#include "runs/TableRuns.h"
#include "support/FakeWindow.h"
#include "support/RecordingControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <numeric>

namespace yoklama {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Events = std::vector<std::string>;

class FakePanel : public EnrolPanel {
public:
    std::string person = "5", finger = "2";
    std::vector<std::string> memo = {"eski"};
    std::string personText() const override { return person; }
    std::string fingerText() const override { return finger; }
    std::vector<std::string> memoLines() const override { return memo; }
    void clearMemo() override { memo.clear(); }
    void appendMemoLines(const std::vector<std::string>& lines) override {
        memo.insert(memo.end(), lines.begin(), lines.end());
    }
};

std::vector<std::int32_t> values(int n) {
    std::vector<std::int32_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = (i % 2 == 0 ? 1 : -1) * (i * 7919 + 3);
    return v;
}

class EnrolTest : public ::testing::Test {
public:
    Events events;
    test::RecordingFactory factory{events};
    test::FakeWindow host{factory, events};
    FakePanel panel;

    void SetUp() override {
        host.table = {TReader{1, "127.0.0.1", 4370, 3, 9, "M1 (SBXPC)"},
                      TReader{2, "127.0.0.1", 4371, 4, 8, "Quorvex"},
                      TReader{3, "127.0.0.1", 4372, 5, 0, "M2 (SB100DSP)"}};
    }
    std::string detail(int i) const { return host.details.count(i) ? host.details.at(i).toStdString() : ""; }
};

TEST_F(EnrolTest, M1ReadUsesTheFieldsAndFillsTheMemoWith6917Lines) {
    factory.script.enrol = values(6917);
    runReadEnrolData(host, panel, 1);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(3,&127.0.0.1,4370,9)",
                                    "SetTerminalEnabled(3,0)", "DownloadEnrolData(3,5,3,2,&,&v,&)",
                                    "SetTerminalEnabled(3,1)", "CloseConnection()"));
    ASSERT_EQ(panel.memo.size(), 6917u);
    EXPECT_EQ(panel.memo[0], "3");
    EXPECT_EQ(panel.memo[1], "-7922");
    EXPECT_EQ(panel.memo[6916], std::to_string(6916 * 7919 + 3));
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
    EXPECT_EQ(detail(0), "");
}

// After a failed connection the M1 read still downloads and still enables;
// a failed download keeps the memo and says why in the tooltip.
TEST_F(EnrolTest, M1ReadAfterAFailedConnectionStillDownloadsAndEnables) {
    factory.script.results["ConnectNetwork"] = false;
    factory.script.results["DownloadEnrolData"] = false;
    runReadEnrolData(host, panel, 1);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(3,&127.0.0.1,4370,9)",
                                    "DownloadEnrolData(3,5,3,2,&,&v,&)", "SetTerminalEnabled(3,1)",
                                    "CloseConnection()"));
    EXPECT_EQ(panel.memo, std::vector<std::string>{"eski"});
    EXPECT_EQ(detail(0), "şablon okunamadı: bağlantı başarısız");
}

// A terminal the M1 sequences could not take out of operation gets its
// template read or written all the same, as before; the outcome is a warning
// that names the step, never a clean success.
TEST_F(EnrolTest, M1TemplateOnATerminalThatWouldNotBeDisabledIsWarned) {
    factory.script.failCalls = {{"SetTerminalEnabled(3,0)", 2}};
    factory.script.failureText = "Terminal meşgul";
    factory.script.enrol = values(6917);
    runReadEnrolData(host, panel, 1);
    EXPECT_EQ(panel.memo.size(), 6917u);
    EXPECT_EQ(host.results[0].outcome, Outcome::Warning);
    EXPECT_EQ(detail(0), "terminali devre dışı bırakma başarısız: Terminal meşgul");

    runWriteEnrolData(host, panel, 1);
    EXPECT_THAT(events, ::testing::Contains(::testing::StartsWith("UploadEnrolData(3,1,3,0,0,")));
    EXPECT_EQ(host.results[0].outcome, Outcome::Warning);
    EXPECT_EQ(detail(0), "terminali devre dışı bırakma başarısız: Terminal meşgul");
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
}

// An invalid field or a short array ends the read with an error for the
// operator, but the terminal is back in operation and released first.
TEST_F(EnrolTest, M1ReadErrorsReleaseTheTerminalFirst) {
    panel.person = "12a";
    try {
        runReadEnrolData(host, panel, 1);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), "'12a' geçerli bir tamsayı değil");
    }
    EXPECT_THAT(events,
                ElementsAre("create", "ConnectNetwork(3,&127.0.0.1,4370,9)", "SetTerminalEnabled(3,0)",
                            "SetTerminalEnabled(3,1)", "CloseConnection()"));
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
    EXPECT_THAT(detail(0), HasSubstr("12a"));

    events.clear();
    panel.person = "5";
    panel.finger = " $A";
    factory.script.enrol = values(100);
    EXPECT_THROW(runReadEnrolData(host, panel, 1), ConversionError);
    EXPECT_EQ(events.at(3), "DownloadEnrolData(3,5,3,10,&,&v,&)");
    EXPECT_EQ(panel.memo.size(), 100u) << "the lines before the end of the array stay";
    EXPECT_EQ(events.back(), "CloseConnection()");
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
}

TEST_F(EnrolTest, QuorvexReadAsksForPersonOneFingerZeroAndGives354Lines) {
    factory.script.enrol = values(400);
    panel.person = "not read";
    runReadEnrolData(host, panel, 2);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4371,8)", "SelectDevice(4)",
                                    "SetTerminalEnabled(4,0)", "DownloadEnrolData(4,1,4,0,&,&v,&)",
                                    "SetTerminalEnabled(4,1)", "CloseConnection()"));
    EXPECT_EQ(panel.memo.size(), 354u);
}

// The download is chained: nothing after a failed connection. A failed download
// still puts the terminal back into operation.
TEST_F(EnrolTest, QuorvexReadFailuresLeaveTheMemoAndTheTerminalInOperation) {
    factory.script.results["SelectDevice"] = false;
    runReadEnrolData(host, panel, 2);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4371,8)", "SelectDevice(4)",
                                    "CloseConnection()"));
    EXPECT_EQ(detail(1), "şablon okunamadı: cihaz seçimi başarısız");

    events.clear();
    factory.script.results.clear();
    factory.script.results["DownloadEnrolData"] = false;
    runReadEnrolData(host, panel, 2);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4371,8)", "SelectDevice(4)",
                                    "SetTerminalEnabled(4,0)", "DownloadEnrolData(4,1,4,0,&,&v,&)",
                                    "SetTerminalEnabled(4,1)", "CloseConnection()"));
    EXPECT_EQ(panel.memo, std::vector<std::string>{"eski"});

    // The download is in the chain after taking the terminal out of operation.
    events.clear();
    factory.script.results.clear();
    factory.script.failCalls["SetTerminalEnabled(4,0)"] = 1;
    runReadEnrolData(host, panel, 2);
    EXPECT_THAT(events,
                ElementsAre("create", "ConnectNetwork(&127.0.0.1,4371,8)", "SelectDevice(4)",
                            "SetTerminalEnabled(4,0)", "SetTerminalEnabled(4,1)", "CloseConnection()"));
    EXPECT_EQ(detail(1), "şablon okunamadı: terminali devre dışı bırakma başarısız");
}

TEST_F(EnrolTest, WritesSend354LenientValuesAsPersonOneFingerZero) {
    const struct {
        const char* name;
        std::vector<std::string> memo;
        std::vector<std::pair<int, std::int32_t>> expected; // index, value
        std::size_t rejected;
    } cases[] = {
        {"empty memo", {}, {{0, 0}, {353, 0}}, 0},
        {"lenient lines",
         {"7", "12a", "", "-5", "$1F", " 0x10", "abc"},
         {{0, 7}, {1, 0}, {2, 0}, {3, -5}, {4, 31}, {5, 16}, {6, 0}, {7, 0}},
         2},
        {"400 lines", std::vector<std::string>(400, "9"), {{0, 9}, {353, 9}}, 0},
    };
    for (const char* model : {"M1 (SBXPC)", "Quorvex"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(model) + ": " + c.name);
            host.details.clear();
            panel.memo = c.memo;
            panel.person = "77";
            runWriteEnrolData(host, panel, std::string(model) == "Quorvex" ? 2 : 1);
            ASSERT_EQ(factory.script.uploaded.size(), 354u);
            for (const auto& [i, v] : c.expected)
                EXPECT_EQ(factory.script.uploaded[static_cast<std::size_t>(i)], v) << i;
            const int row = std::string(model) == "Quorvex" ? 1 : 0;
            if (c.rejected > 0)
                EXPECT_EQ(detail(row), "3 satır sayı değil, 0 gönderildi: 2, 3, 7");
            else
                EXPECT_EQ(detail(row), "");
            EXPECT_EQ(panel.memo, c.memo) << "a write leaves the memo";
        }
    }
    EXPECT_THAT(events, ::testing::Contains("UploadEnrolData(3,1,3,0,0,&[array],2580)"));
    EXPECT_THAT(events, ::testing::Contains("UploadEnrolData(4,1,4,0,0,&[array],2580)"));
}

// Both uploads run after a failed connection; the Quorvex one then enables
// only when written, and a terminal it disabled is always enabled again.
TEST_F(EnrolTest, WritesAfterAFailedConnectionStillUpload) {
    panel.memo = {"1", "2"};
    factory.script.results["ConnectNetwork"] = false;
    runWriteEnrolData(host, panel, 1);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(3,&127.0.0.1,4370,9)",
                                    "UploadEnrolData(3,1,3,0,0,&[array],2580)", "SetTerminalEnabled(3,1)",
                                    "CloseConnection()"));
    events.clear();
    factory.script.results["UploadEnrolData"] = false;
    runWriteEnrolData(host, panel, 2);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4371,8)",
                                    "UploadEnrolData(4,1,4,0,0,&[array],2580)", "CloseConnection()"));
    EXPECT_THAT(detail(1), HasSubstr("şablon yazılamadı: bağlantı başarısız"));

    events.clear();
    factory.script.results.clear();
    factory.script.results["UploadEnrolData"] = false;
    runWriteEnrolData(host, panel, 2);
    EXPECT_THAT(events, ElementsAre("create", "ConnectNetwork(&127.0.0.1,4371,8)", "SelectDevice(4)",
                                    "SetTerminalEnabled(4,0)", "UploadEnrolData(4,1,4,0,0,&[array],2580)",
                                    "SetTerminalEnabled(4,1)", "CloseConnection()"));
    EXPECT_EQ(detail(1), "şablon yazılamadı: şablon yükleme başarısız");
}

TEST_F(EnrolTest, OtherModelsAndRowsPastTheTableDoNothing) {
    runReadEnrolData(host, panel, 3);
    runWriteEnrolData(host, panel, 3);
    runReadEnrolData(host, panel, 10);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(panel.memo, std::vector<std::string>{"eski"});
    // The header row stands for the first terminal.
    factory.script.enrol = values(6917);
    runReadEnrolData(host, panel, 0);
    EXPECT_EQ(events.at(1), "ConnectNetwork(3,&127.0.0.1,4370,9)");
}

TEST(TemplateTest, NoArrayIsAnError) {
    FakePanel p;
    EXPECT_THROW(fillMemo(p, platform::OleVariant(5), 3), ConversionError);
    platform::VariantArray a;
    a.lowerBound = 1; // index 0 is not there
    a.items = {platform::OleVariant(1), platform::OleVariant(2)};
    EXPECT_THROW(fillMemo(p, platform::OleVariant(a), 1), ConversionError);
    EXPECT_TRUE(p.memo.empty());
}

} // namespace
} // namespace yoklama
