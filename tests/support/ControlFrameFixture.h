#pragma once

// The control frame run over recording controls: a terminal of one model in a
// fresh folder, every dispatch call, pump and status write in one sequence.
// The frame's own tests (tests/unit/collect/ControlFrameTest.cpp) and each
// model's expectations of it (tests/unit/drivers/<model>/) share it.

#include "runs/TableRuns.h"
#include "settings/TReader.h"
#include "support/FakeWindow.h"
#include "support/RecordingControl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace yoklama::test {

using Events = std::vector<std::string>;

inline const std::string M1Fetch = "FetchNewRecord(1,&,&,&,&,&,&,&,&,&,&)";
inline const std::string M1FetchAll = "FetchRecord(1,&,&,&,&,&,&,&,&,&,&)";

class ControlFrameFixture : public ::testing::Test {
public:
    Events events;
    RecordingFactory factory{events};
    FakeWindow host{factory, events};
    QTemporaryDir dir;

    void SetUp() override {
        host.folder = dir.path() + "/";
        host.bfolder = dir.path() + "/";
        host.table = {TReader{7, "127.0.0.1", 4370, 1, 55, "M1 (SBXPC)"}};
    }
    void model(const char* m) { host.table[0].model = m; }
    // Two records of person 4711 and 12; values 1 to 10 of the M1 control.
    void twoM1Records() {
        factory.script.count = 2;
        factory.script.records = {{1, 4711, 1, 0, 2021, 11, 10, 8, 5, 7},
                                  {1, 12, 1, 1, 2021, 11, 10, 17, 30, 0}};
    }
    QByteArray data() const {
        QFile f(dir.filePath("data.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    Events prefixUntil(const std::string& last) {
        Events out;
        for (const auto& e : events) {
            out.push_back(e);
            if (e == last)
                break;
        }
        return out;
    }
};

// The frame's cells: {model × read mode × count × delete box × failing step}
// → the calls, pumps and status writes in order, and the bytes of both files.
// Every record value differs from every other and from the terminal's numbers,
// so a line built from the wrong value shows. A failing step ends the chain:
// nothing later runs, nothing is cleared, "Fail.", and a terminal that was
// reached is enabled again (over a new connection when it was disabled). A
// failing begin step still lets the first fetch run; what it delivers is
// written, nothing is cleared. Each model's rows are beside its driver's tests.
enum class Mode { New, All };

struct Cell {
    const char* name;
    const char* model;
    Mode mode;
    std::int32_t count;
    bool del;
    const char* failing; // the operation that answers failure, or none
    Events expected;
    QByteArray bytes; // of the data file and of the backup file
    int desen = 1;
};
inline void PrintTo(const Cell& c, std::ostream* os) {
    *os << c.name;
}
inline std::string cellName(const ::testing::TestParamInfo<Cell>& p) {
    return p.param.name;
}

inline const std::map<std::string, std::vector<std::vector<std::int32_t>>> CellRecords = {
    {"M1 (SBXPC)", {{31, 4711, 32, 33, 2021, 11, 10, 8, 5, 7}, {41, 12, 42, 43, 2022, 1, 2, 17, 30, 59}}},
    {"M2 (SB100DSP)", {{31, 4711, 32, 33, 2021, 11, 10, 8, 5}, {41, 12, 42, 43, 2022, 1, 2, 17, 30}}},
    {"Quorvex", {{31, 4711, 32, 33, 2021, 11, 10, 8, 5}, {41, 12, 42, 43, 2022, 1, 2, 17, 30}}},
    {"Nideka X 659 U", {{4711, 32, 33, 2021, 11, 10, 8, 5}, {12, 42, 43, 2022, 1, 2, 17, 30}}},
};

class FrameCellFixture : public ControlFrameFixture, public ::testing::WithParamInterface<Cell> {
protected:
    void SetUp() override {
        ControlFrameFixture::SetUp();
        host.bfolder = dir.path() + "/yedek/";
        ASSERT_TRUE(QDir(dir.path()).mkdir("yedek"));
    }
    QByteArray backup() const {
        QFile f(dir.filePath("yedek/backup.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Runs the cell's terminal and checks its calls and both files.
    void checkCell() {
        const Cell& c = GetParam();
        model(c.model);
        host.fresh = c.mode == Mode::New;
        host.all = c.mode == Mode::All;
        host.del = c.del;
        host.desenValue = c.desen;
        factory.script.count = c.count;
        factory.script.records = CellRecords.at(c.model);
        if (c.failing != nullptr)
            factory.script.results[c.failing] = false;
        runTransfer(host);
        EXPECT_THAT(events, ::testing::ElementsAreArray(c.expected));
        EXPECT_EQ(data(), c.bytes);
        EXPECT_EQ(backup(), c.bytes);
        EXPECT_EQ(liveSdkObjects(factory), 0);
    }
};

inline const QByteArray Missing = "<missing>";
inline const QByteArray M1Lines =
    "007,004711,07,2021/11/10,08:05:07\r\n007,000012,07,2022/01/02,17:30:59\r\n";
inline const QByteArray NineLines =
    "007,004711,07,2021/11/10,08:05:00\r\n007,000012,07,2022/01/02,17:30:00\r\n";
inline const QByteArray QuorvexDesen2Lines =
    "007,0000004711,33,2021/11/10,08:05:00\r\n007,0000000012,43,2022/01/02,17:30:00\r\n";
inline const QByteArray NidekaLines =
    "007,0000004711,7,2021/11/10,08:05:00\r\n007,0000000012,7,2022/01/02,17:30:00\r\n";

inline const std::string M1Connect = "ConnectNetwork(1,&127.0.0.1,4370,55)";
inline const std::string FpConnect = "ConnectNetwork(&127.0.0.1,4370,55)";
inline const std::string NidekaConnect = "ConnectNetwork(127.0.0.1,4370,55)";
inline const std::string NineFetch = "FetchNewRecord(1,&,&,&,&,&,&,&,&,&)";
inline const std::string NineFetchAll = "FetchRecord(1,&,&,&,&,&,&,&,&,&)";
inline const std::string EightFetch = "FetchRecord(1,&,&,&,&,&,&,&,&)";

} // namespace yoklama::test
