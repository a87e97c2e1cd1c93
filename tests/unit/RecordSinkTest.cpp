#include "collect/RecordSink.h"
#include "platform/Errors.h"
#include "support/FakeCommandHost.h"
#include "support/RecordingControl.h"

#include "platform/Process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yoklama {
namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class RecordSinkTest : public ::testing::Test {
protected:
    std::vector<std::string> events;
    test::RecordingFactory factory{events};
    test::FakeCommandHost host{factory, events};
    QTemporaryDir dir;
    void SetUp() override {
        host.folder = dir.path() + "/";
        host.bfolder = dir.path() + "/";
    }
};

TEST_F(RecordSinkTest, AppendsLinesWithCrLfToBothFilesAndTheLog) {
    {
        QFile f(dir.filePath("data.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier\r\n");
    }
    RecordSink sink(host);
    sink.Open();
    sink.Write("a");
    sink.Write("b");
    sink.Close();
    EXPECT_EQ(contents(dir.filePath("data.txt")), "earlier\r\na\r\nb\r\n");
    EXPECT_EQ(contents(dir.filePath("backup.txt")), "a\r\nb\r\n");
    EXPECT_EQ(host.log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(RecordSinkTest, FolderTextRunsStraightIntoTheFileName) {
    host.folder = dir.path() + "/veri"; // no trailing separator
    RecordSink sink(host);
    sink.Open();
    sink.Write("x");
    sink.Close();
    EXPECT_EQ(contents(dir.filePath("veridata.txt")), "x\r\n");
}

TEST_F(RecordSinkTest, BackupEqualToDataFailsAtTheSecondOpenAndReleasesTheFirst) {
    host.bfile = host.file;
    RecordSink sink(host);
    try {
        sink.Open();
        FAIL() << "the second writer was let in";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("data.txt"), std::string::npos) << e.what();
    }
    // The data file was closed again: a new writer gets it.
    host.bfile = "other.txt";
    RecordSink again(host);
    EXPECT_NO_THROW(again.Open());
    again.Close();

    // The same file by another name, a hard or a symbolic link, is named as such.
    ASSERT_EQ(::link(dir.filePath("data.txt").toLocal8Bit().constData(),
                     dir.filePath("hard.txt").toLocal8Bit().constData()),
              0);
    ASSERT_TRUE(QFile::link(dir.filePath("data.txt"), dir.filePath("soft.txt")));
    for (const char* name : {"hard.txt", "soft.txt"}) {
        host.bfile = name;
        RecordSink linked(host);
        try {
            linked.Open();
            FAIL() << name;
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find("yedek dosyası veri dosyasının kendisi"), std::string::npos)
                << e.what();
        }
    }
}

TEST_F(RecordSinkTest, OpenFailureNamesTheFile) {
    host.folder = dir.path() + "/missing/";
    RecordSink sink(host);
    try {
        sink.Open();
        FAIL();
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("missing/data.txt"), std::string::npos) << e.what();
    }
}

TEST_F(RecordSinkTest, DiskFullIsReportedAtTheLineThatFailed) {
    host.folder = "/dev/";
    host.file = "full";
    RecordSink sink(host);
    sink.Open();
    try {
        sink.Write("001,004711,01,2021/11/10,08:05:00");
        FAIL() << "writing to a full device succeeded";
    } catch (const IoError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("/dev/full"), std::string::npos) << what;
        EXPECT_NE(what.find(std::strerror(ENOSPC)), std::string::npos) << what;
    }
    sink.Abandon();
    // The line reached neither the backup file nor the log: nothing claims it
    // was written.
    EXPECT_EQ(contents(dir.filePath("backup.txt")), "");
    EXPECT_TRUE(host.log.empty());
}

TEST_F(RecordSinkTest, EveryLineIsInBothFilesBeforeWriteReturns) {
    RecordSink sink(host);
    sink.Open();
    sink.Write("001,004711,01,2021/11/10,08:05:00");
    // Read by another open while ours is still open: nothing waits in a buffer
    // of this process, so a terminal that counts the record as delivered at the
    // next fetch loses nothing if the process dies now.
    EXPECT_EQ(contents(dir.filePath("data.txt")), "001,004711,01,2021/11/10,08:05:00\r\n");
    EXPECT_EQ(contents(dir.filePath("backup.txt")), "001,004711,01,2021/11/10,08:05:00\r\n");
    sink.Close();
}

// A file whose last line was left unfinished (a crash, a power cut, another
// program) gets its line end before our first line, never a merged line.
TEST_F(RecordSinkTest, UnfinishedLastLineIsEndedBeforeTheFirstNewLine) {
    const struct {
        QByteArray before, after;
    } cases[] = {
        {"", "x\r\n"},
        {"a\r\n", "a\r\nx\r\n"},
        {"a\n", "a\nx\r\n"},
        {"001,0000270", "001,0000270\r\nx\r\n"},
        {"a\r\nb\r", "a\r\nb\r\nx\r\n"},
    };
    for (const auto& c : cases) {
        for (const char* name : {"data.txt", "backup.txt"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.before);
        }
        RecordSink sink(host);
        sink.Open();
        sink.Write("x");
        sink.Close();
        EXPECT_EQ(contents(dir.filePath("data.txt")), c.after) << c.before.toStdString();
        EXPECT_EQ(contents(dir.filePath("backup.txt")), c.after) << c.before.toStdString();
    }
}

// A file size limit that cuts a line in the middle: the signal does not end
// the process, the write fails at that line and the file is cut back to its
// last whole line.
TEST_F(RecordSinkTest, LineCutByTheFileSizeLimitIsTakenBackWhole) {
    platform::reportFileSizeLimitAsError();
    const std::string line = "001,004711,01,2021/11/10,08:05:00"; // 35 bytes with CR LF
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit lim = old;
    lim.rlim_cur = 100; // two whole lines and part of a third
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    int written = 0;
    std::string what;
    {
        RecordSink sink(host);
        sink.Open();
        try {
            for (; written < 10; ++written)
                sink.Write(line);
        } catch (const IoError& e) {
            what = e.what();
        }
    }
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(written, 2);
    EXPECT_NE(what.find(std::strerror(EFBIG)), std::string::npos) << what;
    const QByteArray two = QByteArray::fromStdString(line + "\r\n" + line + "\r\n");
    EXPECT_EQ(contents(dir.filePath("data.txt")), two);
    EXPECT_EQ(contents(dir.filePath("backup.txt")), two);
    EXPECT_EQ(host.log.size(), 2u);
}

// Gathered lines: the log shows a line only once both files hold it, and the
// files always agree on the lines they hold.
TEST_F(RecordSinkTest, BufferedLinesReachTheLogOnlyWithBothFiles) {
    RecordSink sink(host);
    sink.Open();
    const std::string line(60, '7');
    std::size_t n = 0;
    for (; n < 10000; ++n) {
        sink.WriteBuffered(line);
        if (n % 499 != 0)
            continue;
        const QByteArray data = contents(dir.filePath("data.txt"));
        ASSERT_EQ(data, contents(dir.filePath("backup.txt"))) << n;
        ASSERT_EQ(static_cast<std::size_t>(data.count('\n')), host.log.size()) << n;
        ASSERT_EQ(sink.linesWritten(), host.log.size()) << n;
    }
    sink.Close();
    EXPECT_EQ(host.log.size(), n);
    EXPECT_EQ(contents(dir.filePath("data.txt")), QByteArray::fromStdString([&] {
                  std::string all;
                  for (std::size_t i = 0; i < n; ++i)
                      all += line + "\r\n";
                  return all;
              }()));
}

// A block the backup file refuses is taken back from the data file too, so the
// data file never holds a line the backup file and the log lack.
TEST_F(RecordSinkTest, BlockTheBackupRefusesIsTakenBackFromTheDataFile) {
    {
        QFile f(dir.filePath("data.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier\r\n");
    }
    host.bfolder = "/dev/";
    host.bfile = "full";
    RecordSink sink(host);
    sink.Open();
    sink.WriteBuffered("a");
    sink.WriteBuffered("b");
    try {
        sink.Flush();
        FAIL() << "a full backup device took the block";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
    }
    sink.Flush(); // nothing is gathered any more
    sink.Abandon();
    EXPECT_EQ(contents(dir.filePath("data.txt")), "earlier\r\n");
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(sink.linesWritten(), 0u);
}

// The file size limit reached inside a block: the data file is cut back to
// the block's start, the backup file never gets it.
TEST_F(RecordSinkTest, BlockCutByTheFileSizeLimitLeavesBothFilesAtTheLastBlock) {
    platform::reportFileSizeLimitAsError();
    const std::string line(98, 'x'); // 100 bytes with CR LF
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit lim = old;
    lim.rlim_cur = 300 * 1024; // one block of 256 KiB and part of the next
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    std::string what;
    std::size_t written = 0;
    {
        RecordSink sink(host);
        sink.Open();
        try {
            for (int i = 0; i < 10000; ++i)
                sink.WriteBuffered(line);
            sink.Close();
        } catch (const IoError& e) {
            what = e.what();
        }
        written = sink.linesWritten();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_NE(what.find(std::strerror(EFBIG)), std::string::npos) << what;
    ASSERT_GT(written, 0u);
    ASSERT_LT(written, 3072u);
    const QByteArray data = contents(dir.filePath("data.txt"));
    EXPECT_EQ(data.size(), static_cast<qsizetype>(written * 100));
    EXPECT_EQ(contents(dir.filePath("backup.txt")), data);
    EXPECT_EQ(host.log.size(), written);
}

// Paths that cannot take appended lines at once fail with a reason instead of
// hanging the run.
TEST_F(RecordSinkTest, FifoAndFolderAreRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    for (const char* name : {"fifo", "folder"}) {
        host.file = name;
        RecordSink sink(host);
        try {
            sink.Open();
            ADD_FAILURE() << name << " was opened";
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace yoklama
