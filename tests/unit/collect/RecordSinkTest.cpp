#include "collect/RecordSink.h"
#include "platform/Errors.h"
#include "support/FakeWindow.h"
#include "support/RecordingControl.h"
#include "support/WriteFault.h"

#include "platform/Process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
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
    test::FakeWindow host{factory, events};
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
    RecordSink sink(host);
    sink.Open();
    try {
        test::WriteFault full("/data.txt", test::WriteFault::Action::Fail);
        sink.Write("001,004711,01,2021/11/10,08:05:00");
        FAIL() << "writing to a full disk succeeded";
    } catch (const IoError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("data.txt"), std::string::npos) << what;
        EXPECT_NE(what.find(std::strerror(ENOSPC)), std::string::npos) << what;
    }
    sink.abandon();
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
        sink.writeBuffered(line);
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
    RecordSink sink(host);
    sink.Open();
    sink.writeBuffered("a");
    sink.writeBuffered("b");
    try {
        test::WriteFault full("/backup.txt", test::WriteFault::Action::Fail);
        sink.flush();
        FAIL() << "a full backup disk took the block";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("backup.txt"), std::string::npos) << e.what();
    }
    sink.flush(); // nothing is gathered any more
    sink.abandon();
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
                sink.writeBuffered(line);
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

// Only a regular file keeps what is appended: a device swallows the lines
// (/dev/null) or refuses them, and is refused in either role like a FIFO, a
// socket or a folder, both when asked beforehand and at the open itself.
TEST_F(RecordSinkTest, EveryPathThatIsNoRegularFileIsRefused) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QString socketPath = dir.filePath("socket");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, QFile::encodeName(socketPath).constData(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A block device of our own where the system lets us make one (loop 0).
    const bool block =
        ::mknod(QFile::encodeName(dir.filePath("block")).constData(), S_IFBLK | 0600, makedev(7, 0)) == 0;
    const struct {
        QString folder, file;
        const char* kind;
    } cases[] = {
        {"/dev/", "null", "karakter aygıtı"},   {"/dev/", "full", "karakter aygıtı"},
        {"/dev/", "zero", "karakter aygıtı"},   {dir.path() + "/", "block", "blok aygıtı"},
        {dir.path() + "/", "fifo", "FIFO"},     {dir.path() + "/", "socket", "soket"},
        {dir.path() + "/", "folder", "klasör"},
    };
    for (const auto& c : cases) {
        if (c.file == "block" && !block)
            continue;
        for (const bool asBackup : {false, true}) {
            SCOPED_TRACE(c.file.toStdString() + (asBackup ? " as backup" : " as data"));
            host.folder = asBackup ? dir.path() + "/" : c.folder;
            host.file = asBackup ? "data.txt" : c.file;
            host.bfolder = asBackup ? c.folder : dir.path() + "/";
            host.bfile = asBackup ? c.file : "backup.txt";
            const std::string path = (c.folder + c.file).toStdString();
            const std::string why = RecordSink::refusal(host);
            EXPECT_NE(why.find(asBackup ? "yedek dosyası " + path : "veri dosyası " + path),
                      std::string::npos)
                << why;
            EXPECT_NE(why.find(std::string("normal bir dosya değil (") + c.kind + ")"), std::string::npos)
                << why;
            RecordSink sink(host);
            try {
                sink.Open();
                ADD_FAILURE() << "opened";
            } catch (const IoError& e) {
                // A folder is refused by the system itself.
                const std::string reason = c.file == "folder"
                                               ? std::string(std::strerror(EISDIR))
                                               : "normal bir dosya değil (" + std::string(c.kind);
                EXPECT_NE(std::string(e.what()).find(path + " açılamadı: " + reason), std::string::npos)
                    << e.what();
            }
        }
    }
    ::close(sock);
    // A file that is there, or not yet, can take lines; a link to a file too.
    host.folder = host.bfolder = dir.path() + "/";
    host.file = "data.txt";
    host.bfile = "new.txt";
    QFile(dir.filePath("data.txt")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(dir.filePath("data.txt"), dir.filePath("link.txt")));
    EXPECT_EQ(RecordSink::refusal(host), "");
    host.file = "link.txt";
    EXPECT_EQ(RecordSink::refusal(host), "");
}

// A backup file that refuses a line (its disk is full) leaves that line in the
// data file alone: the terminal may count the record as delivered already. The
// error says which file holds how many lines, and the next open, with room
// again, gives the backup file the line.
TEST_F(RecordSinkTest, LineTheBackupRefusesStaysInTheDataFileAndTheCountsSayWhere) {
    const std::string lines[] = {"001,000001,01,2021/11/10,08:05:00", "001,000002,01,2021/11/10,08:06:00",
                                 "001,000003,01,2021/11/10,08:07:00"};
    std::string what;
    RecordSink sink(host);
    sink.Open();
    {
        test::WriteFault full("/backup.txt", test::WriteFault::Action::Fail, 3);
        try {
            for (const auto& l : lines)
                sink.Write(l);
            ADD_FAILURE() << "a full backup disk took every line";
        } catch (const IoError& e) {
            what = e.what();
        }
    }
    sink.abandon();
    EXPECT_NE(what.find("backup.txt yazılamadı: " + std::string(std::strerror(ENOSPC))), std::string::npos)
        << what;
    EXPECT_NE(what.find("veri dosyasında 3, yedekte 2 satır"), std::string::npos) << what;
    EXPECT_EQ(sink.dataLines(), 3u);
    EXPECT_EQ(sink.backupLines(), 2u);
    EXPECT_EQ(sink.linesWritten(), 2u);
    EXPECT_EQ(host.log.size(), 2u) << "the log shows what both files hold";
    const QByteArray all =
        QByteArray::fromStdString(lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n");
    EXPECT_EQ(contents(dir.filePath("data.txt")), all);
    EXPECT_EQ(contents(dir.filePath("backup.txt")), all.left(70));

    RecordSink next(host);
    next.Open();
    next.Close();
    EXPECT_EQ(contents(dir.filePath("backup.txt")), all);
    EXPECT_NE(next.repairNote().find("backup.txt: eksik 1 satır veri dosyasından eklendi"), std::string::npos)
        << next.repairNote();
}

// A run cut short inside a record's writes, at every byte of the record: the
// next open leaves both files with the same whole lines, the record once or not
// at all, and says what it mended. Lines go to the data file first: a kill
// leaves the data file cut (nothing in the backup file) or whole with the
// backup file cut or without the line; a power cut may also keep the backup
// file's write and lose the data file's.
TEST_F(RecordSinkTest, RecordCutAtEveryByteIsMendedAtTheNextOpen) {
    const std::string history = "001,004711,01,2021/11/10,08:05:00\r\n001,004712,01,2021/11/10,08:06:00\r\n";
    const std::string record = "001,000014,01,2021/11/10,08:07:00\r\n";
    const std::string next = "001,000015,01,2021/11/10,08:08:00";
    enum Cut { DataCutBackupWithout, BackupCutDataWhole, DataCutBackupWhole };
    for (const Cut cut : {DataCutBackupWithout, BackupCutDataWhole, DataCutBackupWhole}) {
        for (std::size_t i = cut == DataCutBackupWhole ? 1 : 0; i <= record.size(); ++i) {
            const std::string part = record.substr(0, i);
            std::string data = history, backup = history;
            switch (cut) {
            case DataCutBackupWithout:
                data += part;
                break;
            case BackupCutDataWhole:
                data += record;
                backup += part;
                break;
            case DataCutBackupWhole:
                data += part;
                backup += record;
                break;
            }
            SCOPED_TRACE("case " + std::to_string(cut) + ", " + std::to_string(i) + " bytes: '" + part + "'");
            for (const auto& [name, text] : {std::pair{"data.txt", data}, std::pair{"backup.txt", backup}}) {
                QFile f(dir.filePath(name));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(text.data(), static_cast<qint64>(text.size()));
            }
            // The record stays only where one file holds it whole (its CR
            // included: only the LF is missing then).
            const bool kept = cut != DataCutBackupWithout || i >= record.size() - 1;
            const std::string expected = history + (kept ? record : "") + next + "\r\n";
            RecordSink sink(host);
            sink.Open();
            sink.Write(next);
            sink.Close();
            EXPECT_EQ(contents(dir.filePath("data.txt")).toStdString(), expected);
            EXPECT_EQ(contents(dir.filePath("backup.txt")).toStdString(), expected);
            const std::string note = sink.repairNote();
            if (data == backup) {
                EXPECT_EQ(note, "");
            } else if (!kept) {
                EXPECT_NE(note.find("data.txt: yarım kalan son satırı '" + part + "' hiçbir dosyada tam " +
                                    "olmadığı için kesildi"),
                          std::string::npos)
                    << note;
            } else {
                EXPECT_NE(note, "") << "a mended file is reported";
                EXPECT_EQ(note.find("kesildi"), std::string::npos) << note;
            }
        }
    }
}

// An unfinished last line that the other file does not show to be ours (no
// shared line before it, a CR inside it, a history of other lines) keeps the
// old rule: a line end before ours, and a note. So does a whole line the
// backup holds beyond the data file: the data file gets no line of it.
TEST_F(RecordSinkTest, UnfinishedLineOfAnotherProgramGetsItsLineEnd) {
    const std::string a = "001,004711,01,2021/11/10,08:05:00\r\n";
    const std::string b = "001,004712,01,2021/11/10,08:06:00\r\n";
    const std::string c = "001,004713,01,2021/11/10,08:07:00\r\n";
    const struct {
        const char* name;
        std::string data, backup, dataAfter, backupAfter;
        bool backupThere = true;
    } cases[] = {
        {"new backup file", a + "001,00", "", a + "001,00\r\n", "", false},
        {"the same unfinished line in both", a + "001,00", a + "001,00", a + "001,00\r\n", a + "001,00\r\n"},
        {"lines of another program", "x\ny\nz", "x\ny\n", "x\ny\nz\r\n", "x\ny\n"},
        {"other history", a + b + "001,00", c, a + b + "001,00\r\n", c},
        {"a CR inside", a + "x\ry", a, a + "x\ry\r\n", a},
        {"backup ahead by a whole line", a, a + b, a, a + b},
        {"no line end anywhere", "001,00", "001,0", "001,00\r\n", "001,0\r\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        for (const auto& [name, text] : {std::pair{"data.txt", k.data}, std::pair{"backup.txt", k.backup}}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text.data(), static_cast<qint64>(text.size()));
        }
        if (!k.backupThere) {
            ASSERT_TRUE(QFile::remove(dir.filePath("backup.txt")));
        }
        RecordSink sink(host);
        sink.Open();
        sink.Close();
        EXPECT_EQ(contents(dir.filePath("data.txt")).toStdString(), k.dataAfter);
        EXPECT_EQ(contents(dir.filePath("backup.txt")).toStdString(), k.backupAfter);
        if (k.dataAfter != k.data) {
            EXPECT_NE(sink.repairNote().find("data.txt: son satırı"), std::string::npos) << sink.repairNote();
        } else if (k.backupAfter == k.backup) {
            EXPECT_EQ(sink.repairNote(), "");
        }
    }
}

// A run cut short before the backup file got its first line (killed inside
// its first block, its disk full at the first line) leaves it empty: the next
// open gives it the data file's whole lines and cuts the torn one.
TEST_F(RecordSinkTest, AnEmptyBackupFileThatWasThereCatchesUpWithTheDataFile) {
    const std::string whole = "001,004711,01,2021/11/10,08:05:00\r\n001,004712,01,2021/11/10,08:06:00\r\n";
    for (const std::string& torn : {std::string(), std::string("001,0047")}) {
        SCOPED_TRACE("'" + torn + "'");
        for (const auto& [name, text] :
             {std::pair{"data.txt", whole + torn}, std::pair{"backup.txt", std::string()}}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text.data(), static_cast<qint64>(text.size()));
        }
        RecordSink sink(host);
        sink.Open();
        sink.Close();
        EXPECT_EQ(contents(dir.filePath("data.txt")).toStdString(), whole);
        EXPECT_EQ(contents(dir.filePath("backup.txt")).toStdString(), whole);
        EXPECT_NE(sink.repairNote().find("backup.txt: eksik 2 satır veri dosyasından eklendi"),
                  std::string::npos)
            << sink.repairNote();
    }
}

// A conversion killed between the data file's and the backup file's write of
// a block leaves the backup file a block behind: the next open gives it the
// block, so both files hold the same lines again.
TEST_F(RecordSinkTest, KillBetweenTheWritesOfABlockIsMendedAtTheNextOpen) {
    {
        QFile f(dir.filePath("data.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier\r\n");
        QFile g(dir.filePath("backup.txt"));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("earlier\r\n");
    }
    constexpr int Lines = 20000; // about three blocks
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecordSink sink(host);
        sink.Open();
        // The second block reaches the data file; the process dies before the
        // backup file's write of it.
        test::WriteFault kill("/backup.txt", test::WriteFault::Action::Kill, 2);
        for (int i = 0; i < Lines; ++i)
            sink.writeBuffered("012," + std::to_string(100000 + i) + ",12,2021/03/05,08:07:09");
        sink.Close();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const QByteArray data = contents(dir.filePath("data.txt"));
    const QByteArray backup = contents(dir.filePath("backup.txt"));
    ASSERT_GT(data.size(), backup.size());
    ASSERT_TRUE(data.startsWith(backup));
    const auto behind = data.count('\n') - backup.count('\n');
    ASSERT_GT(behind, 1) << "a block of lines, not one";

    RecordSink sink(host);
    sink.Open();
    sink.Write("after");
    sink.Close();
    EXPECT_EQ(contents(dir.filePath("backup.txt")), data + "after\r\n");
    EXPECT_EQ(contents(dir.filePath("data.txt")), data + "after\r\n");
    EXPECT_NE(sink.repairNote().find("backup.txt: eksik " + std::to_string(behind) +
                                     " satır veri dosyasından eklendi"),
              std::string::npos)
        << sink.repairNote();
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// The same mends in files far larger than the part of their ends the repair
// reads (a glance of 4 KiB, a comparison window of a block and a few lines):
// several megabytes of history before the cut record, which the repair must
// leave as it is.
TEST_F(RecordSinkTest, RecordCutIsMendedInFilesFarLargerThanTheEndRead) {
    std::string history;
    for (int i = 0; history.size() < (6u << 20); ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "001,%06d,01,2021/11/10,08:%02d:%02d\r\n", i % 1000000, i / 60 % 60,
                      i % 60);
        history += line;
    }
    const std::string record = "001,000014,01,2021/11/10,08:07:00\r\n";
    const std::string next = "001,000015,01,2021/11/10,08:08:00";
    enum Cut { DataCutBackupWithout, BackupCutDataWhole, DataCutBackupWhole };
    for (const Cut cut : {DataCutBackupWithout, BackupCutDataWhole, DataCutBackupWhole}) {
        for (const std::size_t i : {std::size_t{1}, std::size_t{11}, record.size() - 2, record.size() - 1}) {
            const std::string part = record.substr(0, i);
            std::string data = history, backup = history;
            (cut == DataCutBackupWithout || cut == DataCutBackupWhole ? data : backup) += part;
            if (cut == BackupCutDataWhole)
                data += record;
            if (cut == DataCutBackupWhole)
                backup += record;
            SCOPED_TRACE("case " + std::to_string(cut) + ", " + std::to_string(i) + " bytes");
            for (const auto& [name, text] :
                 {std::pair{"data.txt", &data}, std::pair{"backup.txt", &backup}}) {
                QFile f(dir.filePath(name));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(text->data(), static_cast<qint64>(text->size()));
            }
            const bool kept = cut != DataCutBackupWithout || i >= record.size() - 1;
            const std::string expected = history + (kept ? record : "") + next + "\r\n";
            RecordSink sink(host);
            sink.Open();
            sink.Write(next);
            sink.Close();
            EXPECT_TRUE(contents(dir.filePath("data.txt")).toStdString() == expected);
            EXPECT_TRUE(contents(dir.filePath("backup.txt")).toStdString() == expected);
            EXPECT_NE(sink.repairNote(), "");
        }
    }
}

} // namespace
} // namespace yoklama
