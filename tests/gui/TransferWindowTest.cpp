#include "app/ErrorReport.h"
#include "app/LogPanel.h"
#include "app/ReaderGrid.h"
#include "collect/ReadJournal.h"
#include "qtpath/QtPath.h"
#include "support/FileGrowth.h"
#include "support/FingerKeeperTerminals.h"
#include "support/GuiHelpers.h"
#include "support/MainWindowFixture.h"
#include "support/RecordingControl.h"
#include "support/Termsim.h"
#include "widgets/TqvzEdit.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace yoklama {
namespace {

using test::terminal;
using test::Termsim;

class TransferWindowTest : public test::MainWindowFixture {
protected:
    // The registered controls, counted while they live.
    std::shared_ptr<test::CountingFactory> counted =
        std::make_shared<test::CountingFactory>(std::make_shared<platform::ControlHost>());
    TransferWindowTest() { controls = counted; }

    struct Listed {
        int port;
        int device; // 0: no cihazId key
        const char* model;
    };
    // A settings file whose data and backup files go to the test folder and
    // whose terminals are numbered from 1 in the order given.
    void writeTerminals(const std::vector<Listed>& terminals) {
        QString text = QStringLiteral("[READERS]\ncount=%1\n[OUTPUT]\npath=%2/\nbackup=%2/\n")
                           .arg(terminals.size())
                           .arg(dir.path());
        int n = 0;
        for (const Listed& t : terminals) {
            ++n;
            text += QStringLiteral("[READER_%1]\nsiraNo=%1\nIP=127.0.0.1\nPort=%2\n").arg(n).arg(t.port);
            if (t.device != 0)
                text += QStringLiteral("cihazId=%1\n").arg(t.device);
            text += QStringLiteral("model=%1\n").arg(QString::fromUtf8(t.model));
        }
        writeIni(text.toUtf8());
    }
};

TEST_F(TransferWindowTest, TransferButtonCollectsEmulatedTerminals) {
    Termsim sim({terminal("SBXPC", 1, 25), terminal("FP_CLOCK", 2, 15)});
    ASSERT_TRUE(sim.started());
    writeTerminals(
        {{sim.at(0).port, 1, "M1 (SBXPC)"}, {sim.at(1).port, 2, "Quorvex"}, {1, 0, "FaceID HanVon"}});
    auto w = makeWindow();
    w->show();
    w->sgReaders->setStatus(3, "eski durum");

    // Look at the buttons while the run pumps messages.
    bool seenBusy = false;
    bool editorOpened = false;
    QTimer::singleShot(0, w.get(), [&] {
        seenBusy = w->isBusy() && !w->langSbKayitlariAktar->isEnabled() && !w->langSbYeni->isEnabled() &&
                   !w->langSbSil->isEnabled() && !w->langSbDuzelt->isEnabled();
        // A double click on the grid would edit the table under the running command.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                editorOpened = true;
                modal->close();
            }
        });
        emit w->sgReaders->cellDoubleClicked(0, 0);
    });
    QTest::mouseClick(w->langSbKayitlariAktar, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    EXPECT_TRUE(seenBusy);
    EXPECT_FALSE(editorOpened);
    EXPECT_TRUE(w->langSbKayitlariAktar->isEnabled());
    EXPECT_TRUE(w->langSbYeni->isEnabled());

    EXPECT_EQ(w->sgReaders->status(1), "Ok.");
    EXPECT_EQ(w->sgReaders->status(2), "Ok.");
    EXPECT_EQ(w->sgReaders->status(3), "eski durum");
    EXPECT_EQ(w->sgReaders->currentGridRow(), 3) << "the selection followed the run";
    EXPECT_EQ(w->mLog->lineCount(), 40);
    EXPECT_TRUE(w->mLog->line(0).startsWith("001,"));
    EXPECT_TRUE(w->mLog->line(39).startsWith("002,"));
    QCoreApplication::processEvents();
    EXPECT_EQ(w->mLog->model()->rowCount(), 40);
    QFile data(dir.filePath("data.txt"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(data.readAll().count("\r\n"), 40);
    EXPECT_EQ(test::liveSdkObjects(*counted), 0);
}

// The window's boxes and folders reach the collection: the read mode, the
// delete box (clear only with it), and the data and backup files each in their
// own folder, byte for byte.
struct WindowCase {
    const char* name;
    bool all;
    bool del;
    QByteArray lines; // in both files
    int recordsAfter; // on the terminal
    int readMarkAfter;
};
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowModeTest : public TransferWindowTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowModeTest, CollectsWithTheBoxesAndFoldersItShows) {
    const WindowCase& c = GetParam();
    // Three records, the first already handed out.
    QJsonArray records;
    for (const auto& [person, time] :
         {std::pair{4711, "2021-11-10T08:05:07"}, std::pair{12, "2022-01-02T17:30:59"},
          std::pair{99, "2022-03-04T05:06:07"}})
        records.append(QJsonObject{{"person", person}, {"time", time}, {"verify", 1}, {"inout", 0}});
    Termsim sim({QJsonObject{{"family", "SBXPC"}, {"device", 3}, {"records", records}, {"readMark", 1}}});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(QDir(dir.path()).mkpath("veri") && QDir(dir.path()).mkpath("yedek"));
    writeIni(QStringLiteral("[READERS]\ncount=1\n[OUTPUT]\npath=%1/veri/\npathFile=veri.txt\n"
                            "backup=%1/yedek/\nbackupFile=yedek.txt\nscSil=0\n"
                            "[READER_1]\nsiraNo=7\nIP=127.0.0.1\nPort=%2\ncihazId=3\nmodel=M1 (SBXPC)\n")
                 .arg(dir.path())
                 .arg(sim.at(0).port)
                 .toUtf8());
    auto w = makeWindow();
    w->show();
    ASSERT_FALSE(w->cbSil->isChecked());
    ASSERT_TRUE(w->cbYeniKayitlar->isChecked());
    if (c.all)
        w->cbTumKayitlar->click();
    if (c.del)
        w->cbSil->click();
    ASSERT_EQ(w->cbTumKayitlar->isChecked(), c.all);
    ASSERT_EQ(w->cbYeniKayitlar->isChecked(), !c.all);
    QTest::mouseClick(w->langSbKayitlariAktar, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));

    EXPECT_EQ(w->sgReaders->status(1), "Ok.");
    const auto bytes = [this](const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(bytes("veri/veri.txt"), c.lines);
    EXPECT_EQ(bytes("yedek/yedek.txt"), c.lines);
    // Beside the data file only the journal of unfinished reads, with no
    // entry left once the terminal is back in operation.
    EXPECT_EQ(QDir(dir.filePath("veri")).entryList(QDir::Files),
              (QStringList{"veri.txt", QString::fromUtf8(JournalFileName)}));
    JournalContent journal;
    EXPECT_EQ(JournalFile::read(toPath(dir.filePath("veri/") + JournalFileName), journal),
              JournalFile::State::Read);
    EXPECT_TRUE(journal.entries.empty());
    EXPECT_EQ(QDir(dir.filePath("yedek")).entryList(QDir::Files), QStringList{"yedek.txt"});
    const QJsonObject s = sim.state(0);
    EXPECT_EQ(s["recordCount"].toInt(), c.recordsAfter);
    EXPECT_EQ(s["readMark"].toInt(), c.readMarkAfter);
    EXPECT_TRUE(s["enabled"].toBool());
}

const QByteArray LaterLines = "007,000012,07,2022/01/02,17:30:59\r\n007,000099,07,2022/03/04,05:06:07\r\n";
const QByteArray AllLines = "007,004711,07,2021/11/10,08:05:07\r\n" + LaterLines;

INSTANTIATE_TEST_SUITE_P(Boxes, WindowModeTest,
                         ::testing::Values(WindowCase{"NewKeep", false, false, LaterLines, 3, 3},
                                           WindowCase{"NewDelete", false, true, LaterLines, 0, 0},
                                           WindowCase{"AllKeep", true, false, AllLines, 3, 1},
                                           WindowCase{"AllDelete", true, true, AllLines, 0, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// The reason of a failure sits in the status cell's tooltip; the status texts
// stay as they are. Closing the window while the run pumps messages is refused
// with a notice that leaves the run going (no terminal is cut off in the middle
// of its transfer, and none waits, disabled, for the notice to be answered).
TEST_F(TransferWindowTest, FailureReasonIsTheStatusTooltipAndCloseWaitsForTheRun) {
    QJsonObject refusing = terminal("SBXPC", 1, 5);
    refusing["faults"] = QJsonObject{{"refuse", true}};
    QJsonObject slow = terminal("SBXPC", 1, 7);
    slow["faults"] = QJsonObject{{"delayMs", 300}};
    Termsim sim({refusing, slow});
    ASSERT_TRUE(sim.started());
    writeTerminals({{sim.at(0).port, 1, "M1 (SBXPC)"}, {sim.at(1).port, 1, "M1 (SBXPC)"}});
    auto w = makeWindow();
    w->show();
    w->sgReaders->setStatusDetail(2, "önceki hata");

    test::MessageBoxAnswers modal({QMessageBox::Ok}); // a modal box would hold the run: noted here
    QString noticeWhileRunning;
    QTimer::singleShot(0, w.get(), [&] {
        w->close();
        auto* notice = w->findChild<QMessageBox*>("busyNotice");
        if (w->isBusy() && notice != nullptr && notice->isVisible())
            noticeWhileRunning = notice->text();
    });
    QTest::mouseClick(w->langSbKayitlariAktar, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    EXPECT_TRUE(modal.texts().isEmpty()) << modal.texts().join('|').toStdString();
    EXPECT_TRUE(noticeWhileRunning.contains("sürüyor"))
        << "shown at once: " << noticeWhileRunning.toStdString();
    const auto* notice = w->findChild<QMessageBox*>("busyNotice");
    EXPECT_TRUE(notice == nullptr || !notice->isVisible()) << "the notice closes when the run ends";
    EXPECT_TRUE(w->isVisible()) << "the window stayed open";
    EXPECT_TRUE(sim.state(1)["enabled"].toBool()) << "the slow terminal was put back into operation";

    EXPECT_EQ(w->sgReaders->status(1), "Fail.");
    const QString why = w->sgReaders->statusDetail(1);
    EXPECT_TRUE(why.startsWith("bağlantı başarısız: ")) << why.toStdString();
    EXPECT_TRUE(why.contains(QString::fromLocal8Bit(std::strerror(ECONNREFUSED)))) << why.toStdString();
    EXPECT_EQ(w->sgReaders->status(2), "Ok.");
    EXPECT_EQ(w->sgReaders->statusDetail(2), "") << "a success clears the old reason";
    EXPECT_EQ(w->mLog->lineCount(), 7);
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// A Finger Keeper terminal in the window: its own status texts, its lines in
// the log panel, and the reason of one that cannot be reached as the tooltip.
TEST_F(TransferWindowTest, FingerKeeperTerminalsShowTheirOwnStatusTexts) {
    QJsonArray records;
    records.append(
        QJsonObject{{"person", 4711}, {"time", "2021-03-05T08:07:09"}, {"verify", 2}, {"inout", 1}});
    Termsim sim(
        {QJsonObject{{"family", "FKAttend"}, {"device", 1}, {"records", records}},
         QJsonObject{{"family", "FKAttend"}, {"device", 1}, {"faults", QJsonObject{{"refuse", true}}}}});
    ASSERT_TRUE(sim.started());
    writeIni(
        QStringLiteral("[READERS]\ncount=2\n[OUTPUT]\npath=%1/\nbackup=%1/\n"
                       "[READER_1]\nsiraNo=1\nIP=127.0.0.1\nPort=%2\ncihazId=1\nmodel=Finger Keeper 01\n"
                       "[READER_2]\nsiraNo=2\nIP=127.0.0.1\nPort=%3\ncihazId=1\nmodel=Finger Keeper 01\n")
            .arg(dir.path())
            .arg(sim.at(0).port)
            .arg(sim.at(1).port)
            .toUtf8());
    auto w = makeWindow();
    w->show();
    QTest::mouseClick(w->langSbKayitlariAktar, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    EXPECT_EQ(w->sgReaders->status(1), QString::fromUtf8(" Kayıtlar AKTARILDI."));
    EXPECT_EQ(w->sgReaders->statusDetail(1), "");
    EXPECT_EQ(w->sgReaders->status(2), QString::fromUtf8(" Aktarılacak Kayıt YOK."));
    EXPECT_TRUE(w->sgReaders->statusDetail(2).contains(QString::fromUtf8("bağlantı başarısız")))
        << w->sgReaders->statusDetail(2).toStdString();
    ASSERT_EQ(w->mLog->lineCount(), 1);
    EXPECT_TRUE(w->mLog->line(0).startsWith("001,0000004711,1,2021")) << w->mLog->line(0).toStdString();
    EXPECT_EQ(test::liveSdkObjects(*counted), 0);
}

// A run that stops on a file error (here the data folder is gone when the
// Finger Keeper terminal comes) leaves no stage text behind: the terminal shows
// its failure text with the reason as the tooltip, it is back in operation, and
// the error is reported once the buttons are back.
TEST_F(TransferWindowTest, AFileErrorAtAFingerKeeperTerminalLeavesNoStageText) {
    Termsim sim({test::fkTerminal(1, {test::rec(4711, "2021-03-05T08:07:09")})});
    ASSERT_TRUE(sim.started());
    // A folder that is a file: the open fails, once the terminal is reached.
    QFile plain(dir.filePath("eksik"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    writeIni(
        QStringLiteral("[READERS]\ncount=1\n[OUTPUT]\npath=%1/eksik/\nbackup=%1/\n"
                       "[READER_1]\nsiraNo=1\nIP=127.0.0.1\nPort=%2\ncihazId=1\nmodel=Finger Keeper 01\n")
            .arg(dir.path())
            .arg(sim.at(0).port)
            .toUtf8());
    auto w = makeWindow();
    w->show();
    QStringList reported;
    bool busyWhenReported = true;
    const ExceptionReporter old = setExceptionReporter([&](QWidget*, const QString& message) {
        reported << message;
        busyWhenReported = !w->langSbKayitlariAktar->isEnabled();
    });
    const auto restore = qScopeGuard([&] { setExceptionReporter(old); });
    QTest::mouseClick(w->langSbKayitlariAktar, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));

    EXPECT_EQ(w->sgReaders->status(1).toStdString(), " Bağlantı YOK.");
    const QString why = w->sgReaders->statusDetail(1);
    EXPECT_TRUE(why.contains(dir.filePath("eksik/data.txt"))) << why.toStdString();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(dir.filePath("eksik/data.txt"))) << reported[0].toStdString();
    EXPECT_FALSE(busyWhenReported) << "the box waits for the end of the run";
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 1) << "nothing was cleared";
    EXPECT_TRUE(w->langSbKayitlariAktar->isEnabled());
    EXPECT_EQ(test::liveSdkObjects(*counted), 0);
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// The enrolment tab against emulated terminals: a Quorvex template read into
// the memo, changed, written back and read again; an M1 template of the
// person and finger of the fields.
TEST_F(TransferWindowTest, EnrolmentTemplatesGoThroughTheMemo) {
    Termsim sim(
        {QJsonObject{{"family", "FP_CLOCK"},
                     {"device", 1},
                     {"templates",
                      QJsonArray{QJsonObject{{"person", 1}, {"finger", 0}, {"size", 354}, {"seed", 3}}}}},
         QJsonObject{{"family", "SBXPC"},
                     {"device", 1},
                     {"templates",
                      QJsonArray{QJsonObject{{"person", 7}, {"finger", 2}, {"size", 6917}, {"seed", 4}}}}}});
    ASSERT_TRUE(sim.started());
    writeTerminals({{sim.at(0).port, 1, "Quorvex"}, {sim.at(1).port, 1, "M1 (SBXPC)"}});
    auto w = makeWindow();
    w->show();
    w->sgReaders->setCurrentGridRow(1);
    QTest::mouseClick(w->SbOku, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    QStringList lines = w->mParmakIzi->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 354);
    lines[0] = "-12345";
    lines[1] = "12a";
    w->mParmakIzi->setPlainText(lines.join('\n'));
    QTest::mouseClick(w->sbYaz, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    EXPECT_TRUE(w->sgReaders->statusDetail(1).contains("0 gönderildi: 2"))
        << w->sgReaders->statusDetail(1).toStdString();
    w->mParmakIzi->clear();
    QTest::mouseClick(w->SbOku, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    const QStringList again = w->mParmakIzi->toPlainText().split('\n');
    ASSERT_EQ(again.size(), 354);
    EXPECT_EQ(again[0], "-12345");
    EXPECT_EQ(again[1], "0");
    EXPECT_EQ(again.mid(2), lines.mid(2));
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());

    w->sgReaders->setCurrentGridRow(2);
    w->edPersonel->setText("7");
    w->edParmakNo->setText("2");
    QTest::mouseClick(w->SbOku, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    EXPECT_EQ(w->mParmakIzi->toPlainText().split('\n').size(), 6917);
    EXPECT_TRUE(sim.state(1)["enabled"].toBool());
    EXPECT_EQ(test::liveSdkObjects(*counted), 0);
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

TEST_F(TransferWindowTest, ClockAndDoorButtonsReachTheTerminals) {
    Termsim sim({QJsonObject{{"family", "SBXPC"}, {"device", 1}},
                 QJsonObject{{"family", "FKAttend"}, {"device", 1}},
                 QJsonObject{{"family", "FP_CLOCK"}, {"device", 1}, {"admins", QJsonArray{1, 2}}}});
    ASSERT_TRUE(sim.started());
    writeTerminals({{sim.at(0).port, 1, "M1 (SBXPC)"},
                    {sim.at(1).port, 1, "Finger Keeper 01"},
                    {sim.at(2).port, 1, "Quorvex"}});
    auto w = makeWindow();
    w->show();
    bool busyWhilePumping = false;
    QTimer::singleShot(0, w.get(),
                       [&] { busyWhilePumping = w->isBusy() && !w->langSbKayitlariAktar->isEnabled(); });
    QTest::mouseClick(w->langSbSaatTarihAyarla, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    EXPECT_TRUE(busyWhilePumping) << "the Finger Keeper clock lets the window repaint";
    EXPECT_EQ(w->sgReaders->status(1), "Ok.");
    EXPECT_EQ(w->sgReaders->status(2), QString::fromUtf8(" Saat & Tarih Ayarlandı."));
    EXPECT_EQ(w->sgReaders->status(3), "Ok.");
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(sim.state(i)["clockSetCount"].toInt(), 1) << i;

    w->sgReaders->setStatus(2, "eski");
    QTest::mouseClick(w->langFreeSbOpenDoor, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    EXPECT_EQ(sim.state(0)["doorCommands"].toArray(), QJsonArray{3});
    EXPECT_EQ(w->sgReaders->status(2), "eski") << "no door on a Finger Keeper terminal";
    EXPECT_EQ(w->sgReaders->currentGridRow(), 3);

    w->sgReaders->setCurrentGridRow(1);
    QTest::mouseClick(w->langSbYoneticiSil, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    EXPECT_EQ(sim.state(2)["adminCount"].toInt(), 2) << "only the selected terminal, an M1 one";
    w->sgReaders->setCurrentGridRow(3);
    QTest::mouseClick(w->langSbYoneticiSil, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    EXPECT_EQ(sim.state(2)["adminCount"].toInt(), 0);
    EXPECT_EQ(test::liveSdkObjects(*counted), 0);
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// The window killed in the middle of a collection left a terminal out of
// operation: the window says so when it starts, naming the terminal and since
// when; a run still at work (a process that runs: here the one that started
// this test) or another computer's is not taken for one that has gone.
TEST_F(TransferWindowTest, ATerminalLeftDisabledIsToldWhenTheWindowStarts) {
    writeTerminals({{4370, 1, "M1 (SBXPC)"}, {4371, 1, "Quorvex"}, {4372, 1, "Nideka X 659 U"}});
    const auto entry = [&](int siraNo, int port, const char* model, std::int64_t pid,
                           const std::string& host) {
        JournalEntry e;
        e.siraNo = siraNo;
        e.ip = "127.0.0.1";
        e.port = port;
        e.device = 1;
        e.model = model;
        e.dataPath = (dir.path() + "/data.txt").toStdString();
        e.backupPath = (dir.path() + "/backup.txt").toStdString();
        e.stage = JournalStage::Writing;
        e.pid = pid;
        e.host = host;
        e.since = "2027-01-04 10:11:12";
        return e;
    };
    // A process number no process has: the run has gone.
    const std::string here = QSysInfo::machineHostName().toStdString();
    JournalFile::update(toPath(dir.filePath(JournalFileName)), [&](JournalContent& c, JournalFile::State) {
        c.entries = {entry(1, 4370, "M1 (SBXPC)", 0x7ffffff0, here),
                     entry(2, 4371, "Quorvex", ::getppid(), here),
                     entry(3, 4372, "Nideka X 659 U", 0x7ffffff0, "another-computer")};
    });
    auto w = makeWindow();
    ASSERT_EQ(w->mLog->lineCount(), 1);
    EXPECT_EQ(
        w->mLog->line(0).toStdString(),
        "Terminal : 127.0.0.1:4370, Hata : 1. terminal 127.0.0.1:4370 (M1 (SBXPC)) 2027-01-04 10:11:12 "
        "tarihinden beri devre dışı olabilir: onu devre dışı bırakan çalışma yarıda kaldı; ona ulaşan ilk "
        "komut onu önce yeniden etkinleştirir");
}

} // namespace
} // namespace yoklama

namespace yoklama {
namespace {

// The window collects a terminal whose read a killed run cut short: it writes
// none of the killed run's lines again, and its reason column says so.
TEST_F(TransferWindowTest, AReadCutShortIsNotWrittenAgainByTheWindow) {
    constexpr int Records = 200'000;
    Termsim sim({test::terminal("SBXPC", 1, Records)});
    ASSERT_TRUE(sim.started());
    writeIni(QStringLiteral("[READERS]\ncount=1\n[OUTPUT]\npath=%1/\npathFile=data.txt\nbackup=%1/\n"
                            "backupFile=backup.txt\nscSil=0\n"
                            "[READER_1]\nsiraNo=1\nIP=127.0.0.1\nPort=%2\ncihazId=1\nmodel=M1 (SBXPC)\n")
                 .arg(dir.path())
                 .arg(sim.at(0).port)
                 .toUtf8());
    QProcess cli;
    cli.start(test::binDir() + "/yoklama-cli", {"collect", "--settings", ini, "--new"});
    ASSERT_TRUE(cli.waitForStarted());
    ASSERT_TRUE(test::waitUntilFileHolds(dir.filePath("data.txt"), 1'000'000, cli));
    ASSERT_EQ(cli.state(), QProcess::Running) << "the run ended before the kill";
    ::kill(static_cast<pid_t>(cli.processId()), SIGKILL);
    cli.waitForFinished(30000);

    auto w = makeWindow();
    w->show();
    EXPECT_TRUE(w->mLog->line(0).contains("devre dışı olabilir")) << w->mLog->line(0).toStdString();
    QTest::mouseClick(w->langSbKayitlariAktar, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    EXPECT_EQ(w->sgReaders->status(1), "Ok.");
    EXPECT_TRUE(w->sgReaders->statusDetail(1).contains("zaten dosyalardaydı; yeniden yazılmadı"))
        << w->sgReaders->statusDetail(1).toStdString();
    QFile data(dir.filePath("data.txt"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    const QByteArray bytes = data.readAll();
    QFile backup(dir.filePath("backup.txt"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bytes == backup.readAll());
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    EXPECT_EQ(lines.size(), Records);
    EXPECT_EQ(QSet<QByteArray>(lines.begin(), lines.end()).size(), Records) << "M1 lines are unique";
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
}

} // namespace
} // namespace yoklama
