#include "collect/RecordSink.h"
#include "platform/Errors.h"
#include "support/FakeCommandHost.h"
#include "support/RecordingControl.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST_F(RecordSinkTest, DiskFullIsReportedWithTheFileAndTheSystemsReason) {
    host.folder = "/dev/";
    host.file = "full";
    int accepted = 0;
    {
        RecordSink sink(host);
        sink.Open();
        try {
            for (; accepted < 10000; ++accepted)
                sink.Write("001,004711,01,2021/11/10,08:05:00");
            sink.Close();
            FAIL() << "writing to a full device succeeded";
        } catch (const IoError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("/dev/full"), std::string::npos) << what;
            EXPECT_NE(what.find(std::strerror(ENOSPC)), std::string::npos) << what;
        }
    }
    // The backup file still got every line that was accepted before the failure.
    EXPECT_GT(accepted, 0);
    EXPECT_EQ(contents(dir.filePath("backup.txt")).count("\r\n"), accepted);
}

} // namespace
} // namespace yoklama
