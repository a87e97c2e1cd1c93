#include "collect/RecordFiles.h"
#include "collect/RecordSink.h"
#include "host/ResultView.h"
#include "host/TerminalRun.h"
#include "platform/Errors.h"
#include "support/FakeWindow.h"
#include "support/RecordingControl.h"
#include "support/WriteFault.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

namespace yoklama {
namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The log the terminals' threads share, under a lock.
class LockedView final : public ForwardingView {
public:
    LockedView(ResultView& to, std::mutex& mutex) : ForwardingView(to), m_mutex(mutex) {}
    void logLine(std::string_view line) override {
        std::lock_guard lock(m_mutex);
        ForwardingView::logLine(line);
    }

private:
    std::mutex& m_mutex;
};

// One terminal's copy of the run: its lines go into the run's shared files.
TerminalRun terminalOf(const TerminalRun& run, ResultView& view, RecordFiles& files) {
    TerminalRun mine = run.reportingTo(view);
    mine.setRecordFiles(&files);
    return mine;
}

std::string lineOf(int terminal, int record) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3d,%.6d,%.2d,2021/11/10,08:05:00", terminal, record, terminal);
    return buf;
}

class RecordFilesTest : public ::testing::Test {
protected:
    std::vector<std::string> events;
    test::RecordingFactory factory{events};
    test::FakeWindow host{factory, events};
    QTemporaryDir dir;
    std::mutex logMutex;
    LockedView view{host, logMutex};
    void SetUp() override {
        host.folder = dir.path() + "/";
        host.bfolder = dir.path() + "/";
    }
};

// Terminals worked at once write into one pair of files: both take the lines in
// the same order (one lock around each line's two writes), so they stay byte for
// byte equal, every line whole and each terminal's lines in the order they came.
TEST_F(RecordFilesTest, TerminalsAtOnceLeaveBothFilesEqualWithWholeLines) {
    {
        QFile f(dir.filePath("data.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier\r\n");
        QFile b(dir.filePath("backup.txt"));
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write("earlier\r\n");
    }
    constexpr int Terminals = 8;
    constexpr int Records = 3000;
    TerminalRun& run = host;
    RecordFiles files(run);
    std::vector<std::thread> threads;
    std::vector<std::string> notes(Terminals);
    for (int t = 1; t <= Terminals; ++t)
        threads.emplace_back([&, t] {
            TerminalRun mine = terminalOf(run, view, files);
            RecordSink sink(mine);
            sink.Open();
            notes[static_cast<std::size_t>(t - 1)] = sink.repairNote();
            for (int r = 0; r < Records; ++r)
                sink.Write(lineOf(t, r));
            EXPECT_EQ(sink.dataLines(), static_cast<std::size_t>(Records));
            sink.Close(t % 2 == 0);
        });
    for (std::thread& th : threads)
        th.join();

    const QByteArray data = contents(dir.filePath("data.txt"));
    ASSERT_EQ(data, contents(dir.filePath("backup.txt"))) << "the two files differ";
    const QList<QByteArray> lines = data.split('\n');
    ASSERT_EQ(lines.size(), 1 + Terminals * Records + 1); // "earlier" and the empty tail
    EXPECT_EQ(lines.front(), "earlier\r");
    std::map<int, int> next;
    bool interleaved = false;
    int last = 0;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const int t = lines[i].left(3).toInt();
        ASSERT_EQ(lines[i], QByteArray::fromStdString(lineOf(t, next[t]++) + "\r")) << "line " << i;
        interleaved = interleaved || (last != 0 && t != last && next[last] < Records);
        last = t;
    }
    for (int t = 1; t <= Terminals; ++t)
        EXPECT_EQ(next[t], Records) << t;
    EXPECT_TRUE(interleaved) << "the terminals were worked one after another";
    EXPECT_EQ(host.log.size(), static_cast<std::size_t>(Terminals * Records));
    // The files are closed with the last terminal: another writer gets them.
    RecordSink after(run);
    EXPECT_NO_THROW(after.Open());
}

// The pair is opened (and mended) once for the terminals that share it, and
// stays open while one of them writes: the system's lock would refuse a second
// open of the same files.
TEST_F(RecordFilesTest, ThePairIsOpenedOnceAndClosedWithTheLastTerminal) {
    {
        QFile f(dir.filePath("data.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("001,000001,01,2021/11/10,08:05:00\r\n001,0000"); // cut by a kill
        QFile b(dir.filePath("backup.txt"));
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write("001,000001,01,2021/11/10,08:05:00\r\n");
    }
    TerminalRun& run = host;
    RecordFiles files(run);
    TerminalRun a = terminalOf(run, view, files), b = terminalOf(run, view, files);
    RecordSink first(a), second(b);
    first.Open();
    EXPECT_NE(first.repairNote().find("hiçbir dosyada tam olmadığı için kesildi"), std::string::npos)
        << first.repairNote();
    second.Open();
    EXPECT_EQ(second.repairNote(), "") << "the second terminal found the files open and mended";
    first.Write(lineOf(1, 2));
    first.Close();
    second.Write(lineOf(2, 1));
    {
        RecordSink other(run); // another writer while one terminal still holds them
        EXPECT_THROW(other.Open(), IoError);
    }
    second.Close();
    const QByteArray want = QByteArray::fromStdString("001,000001,01,2021/11/10,08:05:00\r\n" + lineOf(1, 2) +
                                                      "\r\n" + lineOf(2, 1) + "\r\n");
    EXPECT_EQ(contents(dir.filePath("data.txt")), want);
    EXPECT_EQ(contents(dir.filePath("backup.txt")), want);
}

// A line one file refuses (a full disk) fails that terminal and every one that
// writes after it, even once there is room again: the files hold no line behind
// a missing one, and no terminal that writes later is taken for collected.
TEST_F(RecordFilesTest, AFullDiskFailsEveryTerminalThatWritesAfterIt) {
    struct Case {
        const char* file;
        int fromWrite;
        std::size_t dataLines; // in the data file after the fault
    };
    const Case cases[] = {{"/backup.txt", 1, 2}, {"/data.txt", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile::remove(dir.filePath("data.txt"));
        QFile::remove(dir.filePath("backup.txt"));
        TerminalRun& run = host;
        RecordFiles files(run);
        TerminalRun a = terminalOf(run, view, files), b = terminalOf(run, view, files);
        RecordSink first(a), second(b);
        first.Open();
        second.Open();
        first.Write(lineOf(1, 1));
        std::string firstWhy, secondWhy;
        {
            test::WriteFault full(c.file, test::WriteFault::Action::Fail, c.fromWrite);
            try {
                first.Write(lineOf(1, 2));
            } catch (const IoError& e) {
                firstWhy = e.what();
            }
        }
        try {
            second.Write(lineOf(2, 1)); // room again
        } catch (const IoError& e) {
            secondWhy = e.what();
        }
        EXPECT_NE(firstWhy.find(std::strerror(ENOSPC)), std::string::npos) << firstWhy;
        EXPECT_NE(secondWhy.find("bu çalışmada bir satırı alamadı"), std::string::npos) << secondWhy;
        EXPECT_NE(secondWhy.find(std::strerror(ENOSPC)), std::string::npos) << "the reason names the cause";
        first.abandon();
        second.abandon();
        const QByteArray data = contents(dir.filePath("data.txt"));
        EXPECT_EQ(data.count('\n'), static_cast<qsizetype>(c.dataLines));
        EXPECT_EQ(data.indexOf(QByteArray::fromStdString(lineOf(2, 1))), -1);
        EXPECT_EQ(contents(dir.filePath("backup.txt")).indexOf(QByteArray::fromStdString(lineOf(2, 1))), -1);
    }
}

// The rejected-records file is shared the same way: opened once, whole lines,
// and a refused line fails every later one.
TEST_F(RecordFilesTest, TheRejectedRecordsFileIsSharedUnderTheSameRules) {
    RecordFiles files(host);
    const QString path = dir.filePath("reddedilen.txt");
    EXPECT_EQ(files.attachRejected(path), 0);
    EXPECT_EQ(files.attachRejected(path), 0) << "a second terminal finds it open";
    EXPECT_THROW(files.attachRejected(dir.filePath("other.txt")), IoError);
    files.writeRejected("a\r\n", 3);
    {
        test::WriteFault full("/reddedilen.txt", test::WriteFault::Action::Fail);
        EXPECT_THROW(files.writeRejected("b\r\n", 3), IoError);
    }
    EXPECT_THROW(files.writeRejected("c\r\n", 3), IoError);
    files.detachRejected(false);
    EXPECT_EQ(files.rejectedSize(), 3) << "open while the other terminal holds it";
    files.detachRejected(true);
    EXPECT_EQ(files.rejectedSize(), -1);
    EXPECT_EQ(contents(path), "a\r\n");
}

} // namespace
} // namespace yoklama
