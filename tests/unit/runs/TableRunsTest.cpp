#include "runs/TableRuns.h"
#include "support/FakeWindow.h"
#include "support/RecordingControl.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using ::testing::ElementsAre;
using Events = std::vector<std::string>;

class TableRunsTest : public ::testing::Test {
public:
    Events events;
    test::RecordingFactory factory{events};
    test::FakeWindow host{factory, events};
    QTemporaryDir noLibrary;

    void SetUp() override {
        // The Finger Keeper terminal's library is not there: its sequence fails
        // without touching the network.
        host.libraries = std::filesystem::path(noLibrary.path().toStdString());
        int n = 0;
        for (const char* m : {"M1 (SBXPC)", "M2 (SB100DSP)", "Quorvex", "Finger Keeper 01", "Nideka X 659 U",
                              "FaceID HanVon", "Bilinmeyen", ""})
            host.table.push_back(TReader{++n, "127.0.0.1", 4370 + n, n, 0, m});
        for (int i = 0; i < static_cast<int>(host.table.size()); ++i)
            host.statuses[i] = "eski";
    }
    // The calls that reached a control, by the port they connected to.
    int connectsTo(int port) const {
        const std::string p = std::string(",").append(std::to_string(port)).append(",");
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const std::string& e) {
            return e.rfind("ConnectNetwork(", 0) == 0 && e.find(p) != std::string::npos;
        }));
    }
};

TEST_F(TableRunsTest, ClockReachesEveryTerminalByItsModel) {
    runSetClock(host);
    EXPECT_EQ(host.rows, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // M1 sequence for M1, M2, FaceID, unlisted and empty; Quorvex its own;
    // Nideka the M1 one and then its own.
    for (int port : {4371, 4372, 4376, 4377, 4378})
        EXPECT_EQ(connectsTo(port), 1) << port;
    EXPECT_EQ(connectsTo(4373), 1);
    EXPECT_EQ(connectsTo(4375), 2);
    EXPECT_NE(std::find(events.begin(), events.end(), "SelectDevice(5,3,38400)"), events.end());
    for (int i : {0, 1, 2, 4, 5, 6, 7})
        EXPECT_EQ(host.status(i), "Ok.") << i;
    EXPECT_EQ(host.status(3), " Bağlantı YOK.");
    EXPECT_NE(host.details[3].indexOf("FKAttend.dll bulunamadı"), -1);
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
}

TEST_F(TableRunsTest, ClockFailuresCarryTheirReason) {
    factory.script.results["SyncTerminalClock"] = false;
    runSetClock(host);
    EXPECT_EQ(host.status(0), "Fail.");
    EXPECT_EQ(host.details[0], "saat ayarı başarısız");
    EXPECT_EQ(host.status(4), "Fail.") << "the Nideka sequence's own status stands";
}

TEST_F(TableRunsTest, DoorOpensOnlyWhereAModelHasADoor) {
    runOpenDoor(host);
    EXPECT_EQ(host.rows, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    for (int i : {0, 1, 2})
        EXPECT_EQ(host.status(i), "Ok.") << i;
    for (int i : {3, 4, 5, 6, 7})
        EXPECT_EQ(host.status(i), "eski") << i;
    for (int port : {4374, 4375, 4376, 4377, 4378})
        EXPECT_EQ(connectsTo(port), 0) << port;
    // M2 and Quorvex wait a second between their two door commands.
    EXPECT_EQ(std::count(events.begin(), events.end(), "sleep(1000)"), 2);
}

TEST_F(TableRunsTest, AdministratorsOfTheSelectedQuorvexTerminalOnly) {
    host.table.push_back(TReader{9, "127.0.0.1", 4379, 9, 0, "Quorvex"});
    runDeleteAdministrators(host, 9);
    EXPECT_EQ(connectsTo(4379), 1);
    EXPECT_EQ(connectsTo(4373), 0);
    EXPECT_EQ(host.status(8), "Ok.");
    EXPECT_NE(std::find(events.begin(), events.end(), "ClearAdministrators(9)"), events.end());

    events.clear();
    runDeleteAdministrators(host, 1); // an M1 terminal: nothing happens
    runDeleteAdministrators(host, 0); // the header row stands for the first terminal
    runDeleteAdministrators(host, 99);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(host.status(0), "eski");
    EXPECT_TRUE(host.rows.empty()) << "the current row stays where the operator put it";
}

} // namespace
} // namespace yoklama
