#include "app/ErrorReport.h"
#include "app/LogPanel.h"
#include "app/ReaderGrid.h"
#include "drivers/ModelRegistry.h"
#include "support/GuiHelpers.h"
#include "support/MainWindowFixture.h"
#include "widgets/DirectoryEdit.h"
#include "widgets/LogoLabel.h"
#include "widgets/TqvzEdit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <stdexcept>

namespace yoklama {
namespace {

using test::answerMessageBox;

const QColor On(64, 128, 128);
const QColor Off(128, 0, 0);

QColor labelColor(QLabel* l) {
    return l->palette().color(QPalette::Window);
}

const QByteArray ThreeTerminals =
    "[READERS]\ncount=3\n"
    "[OUTPUT]\npath=/veri/\npathFile=d.txt\nbackup=/yedek/\nbackupFile=b.txt\nscSil=1\n"
    "[INPUT]\ncsvFile=/a.xlsx\ntxtFile=/b.txt\ncsvFilePath=/in/\n"
    "[READER_1]\nsiraNo=7\nIP=127.0.0.1\nPort=4370\ncihazId=3\nsifre=99\nmodel=M1 (SBXPC)\n"
    "[READER_2]\nsiraNo=8\nIP=127.0.0.2\nmodel=Quorvex\n"
    "[READER_3]\nsiraNo=9\nIP=127.0.0.3\nmodel=bilinmeyen\n";

class MainWindowTest : public test::MainWindowFixture {};

TEST_F(MainWindowTest, LoadSettingsFillsControlsAndGrid) {
    writeIni(ThreeTerminals);
    auto w = makeWindow();
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(TfrmMain::Title));
    EXPECT_EQ(w->edVeriYolu->text(), "/veri/");
    EXPECT_EQ(w->edVeriYolu->initialDir(), "/veri/");
    EXPECT_EQ(w->edVeriDosyasi->text(), "d.txt");
    EXPECT_EQ(w->edYedekYolu->text(), "/yedek/");
    EXPECT_EQ(w->edYedekDosyasi->text(), "b.txt");
    EXPECT_EQ(w->edCsvDosyasi->text(), "/a.xlsx");
    EXPECT_EQ(w->edTxtDosyasi->text(), "/b.txt");
    EXPECT_EQ(w->edCsvDosyaYolu->text(), "/in/");
    EXPECT_TRUE(w->cbSil->isChecked());
    EXPECT_EQ(labelColor(w->lbSil), On);
    ASSERT_EQ(w->terminalTable().size(), 3u);

    auto* g = w->sgReaders;
    EXPECT_EQ(g->rowCount(), 3) << "one data row per terminal (the header is separate)";
    EXPECT_EQ(g->columnCount(), 7);
    const QStringList header = {" S.No",      "               IP",     "   Port", " Şifre", "         Model",
                                "  Cihaz Id", "                 Durum"};
    // The original widths, for an 8-point font: kept in proportion, grown with
    // the font in use until every header shows whole.
    const int widths[] = {30, 100, 40, 30, 90, 50, 130};
    const double scale = static_cast<double>(g->columnWidth(1)) / widths[1];
    EXPECT_GE(scale, 1.0);
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(g->cellText(c, 0), header[c]);
        EXPECT_EQ(g->horizontalHeaderItem(c)->text(), header[c]);
        EXPECT_NEAR(g->columnWidth(c), widths[c] * scale, 1.0) << "column " << c;
        EXPECT_LE(g->fontMetrics().horizontalAdvance(header[c]) + 2, g->columnWidth(c)) << "header " << c;
    }
    for (const ModelEntry& e : modelRegistry())
        EXPECT_LE(g->fontMetrics().horizontalAdvance(
                      " " + QString::fromUtf8(e.model.data(), static_cast<int>(e.model.size()))) +
                      2,
                  g->columnWidth(4))
            << e.model;
    // With a font as small as the one the widths were made for they stay as they were.
    QFont small = g->font();
    small.setPixelSize(6);
    const auto original = ReaderGrid::columnWidthsFor(QFontMetrics(small));
    EXPECT_EQ(std::vector<int>(original.begin(), original.end()),
              std::vector<int>(std::begin(widths), std::end(widths)));
    const QStringList row1 = {" 7", " 127.0.0.1", " 4370", "********", " M1 (SBXPC)", " 3", ""};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(g->cellText(c, 1), row1[c]) << "column " << c;
    EXPECT_EQ(g->cellText(3, 2), g->cellText(3, 1)) << "the same mask for every password";
    EXPECT_EQ(g->cellText(2, 2), " 5005");
}

TEST_F(MainWindowTest, RebuildingTheGridKeepsTheStatusColumn) {
    writeIni(ThreeTerminals);
    auto w = makeWindow();
    w->sgReaders->setStatus(2, "Ok.");
    w->LoadSettings();
    EXPECT_EQ(w->sgReaders->status(2), "Ok.");
    EXPECT_EQ(w->sgReaders->status(1), "");
}

// The offscreen screen is 800 x 600, a small office screen: the window opens
// within it, with the plain font and with the larger ones of a desktop session
// (an X display gives taller text than the offscreen platform), and what does
// not fit is scrolled to, never cut off. Where the screen has room for the
// designed size, nothing scrolls and the logo keeps its whole width.
TEST_F(MainWindowTest, OpensWithinTheScreen) {
    const QFont plain = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(plain); });
    for (const int points : {0, 10, 11, 12}) {
        SCOPED_TRACE(testing::Message() << points << " pt");
        if (points > 0) {
            QFont f = plain;
            f.setPointSize(points);
            QApplication::setFont(f);
        }
        writeIni(ThreeTerminals);
        auto w = makeWindow();
        w->show();
        QApplication::processEvents();
        const QRect screen = w->screen()->availableGeometry();
        ASSERT_LT(screen.width(), 1000) << "a screen smaller than the designed size shows the fault";
        EXPECT_LE(w->frameGeometry().width(), screen.width());
        EXPECT_LE(w->frameGeometry().height(), screen.height());
        EXPECT_LE(w->minimumSizeHint().width(), screen.width());
        EXPECT_LE(w->minimumSizeHint().height(), screen.height());
        // A narrow window shows the logo smaller and whole, never cut at an edge.
        EXPECT_LE(w->imgLogo->pixmap().width(), w->imgLogo->contentsRect().width());
        EXPECT_LE(w->imgLogo->pixmap().height(), w->imgLogo->contentsRect().height());
        EXPECT_GT(w->imgLogo->pixmap().width(), 0);
        auto* scroll = w->findChild<QScrollArea*>(QStringLiteral("mainScroll"));
        ASSERT_NE(scroll, nullptr);
        // The conversion's button, lowest on the page, and the close button,
        // rightmost in the bar, can be brought into view.
        for (QWidget* b : std::initializer_list<QWidget*>{w->langSbCsvDenDonustur, w->langSbKapat}) {
            scroll->ensureWidgetVisible(b, 0, 0);
            QApplication::processEvents();
            const QRect at(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(at)) << b->objectName().toStdString();
        }
        if (points == 0) {
            w->resize(1000, 680);
            QApplication::processEvents();
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
            EXPECT_EQ(w->imgLogo->pixmap().size(), w->imgLogo->picture().size());
        }
    }
}

// The status column takes the width the other columns leave, so no empty band
// stays right of it: after every resize of the grid, with the vertical scroll
// bar coming and going, and after the list is rebuilt. The other columns keep
// their widths; too narrow a grid scrolls instead of cutting the status column.
TEST_F(MainWindowTest, TheStatusColumnTakesTheRestOfTheGridsWidth) {
    ReaderGrid g;
    g.setUpRows(3);
    g.show();
    const auto widths = ReaderGrid::columnWidthsFor(g.fontMetrics());
    int others = 0;
    for (int c = 0; c < ReaderGrid::StatusColumn; ++c)
        others += widths[static_cast<std::size_t>(c)];
    const struct {
        int width;
        int height;
        int rows;
    } sizes[] = {{900, 300, 3},         {1400, 300, 3}, {1400, 200, 40}, {1400, 300, 3},
                 {others + 20, 300, 3}, {700, 300, 40}, {1100, 300, 2}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << ", " << size.rows << " rows");
        g.setUpRows(size.rows);
        g.resize(size.width, size.height);
        QApplication::processEvents();
        for (int c = 0; c < ReaderGrid::StatusColumn; ++c)
            EXPECT_EQ(g.columnWidth(c), widths[static_cast<std::size_t>(c)]) << "column " << c;
        EXPECT_EQ(g.verticalScrollBar()->isVisible(), size.rows > 10);
        const int rest = g.viewport()->width() - others;
        EXPECT_EQ(g.columnWidth(ReaderGrid::StatusColumn), std::max(rest, widths[6]));
        EXPECT_EQ(g.horizontalScrollBar()->isVisible(), rest < widths[6]);
    }

    // In the window, as the operator sees it: the last column ends at the grid's edge.
    writeIni(ThreeTerminals);
    auto w = makeWindow();
    w->show();
    w->resize(1000, 680); // the designed size, on a screen that has room for it
    QApplication::processEvents();
    auto* grid = w->sgReaders;
    EXPECT_EQ(grid->columnViewportPosition(6) + grid->columnWidth(6), grid->viewport()->width());
    EXPECT_GT(grid->columnWidth(6), widths[6]);
}

TEST_F(MainWindowTest, GridPaintsCurrentOddAndEvenRows) {
    writeIni(ThreeTerminals);
    auto w = makeWindow();
    w->show();
    w->resize(1000, 680); // every column in view
    auto* g = w->sgReaders;
    g->setCurrentGridRow(2);
    QApplication::processEvents();
    const QImage img = g->viewport()->grab().toImage();
    auto sample = [&](int row) {
        const QRect r = g->visualRect(g->model()->index(row - 1, 6));
        return img.pixelColor(r.right() - 4, r.center().y());
    };
    EXPECT_EQ(sample(1), QColor(255, 255, 255)) << "odd row";
    EXPECT_EQ(sample(2), QColor(152, 201, 241)) << "current row";
    EXPECT_EQ(sample(3), QColor(255, 255, 255)) << "odd row";
    g->setCurrentGridRow(1);
    QApplication::processEvents();
    const QImage img2 = g->viewport()->grab().toImage();
    const QRect r2 = g->visualRect(g->model()->index(1, 6));
    EXPECT_EQ(img2.pixelColor(r2.right() - 4, r2.center().y()), QColor(239, 239, 239)) << "even row";

    const QImage head = g->horizontalHeader()->grab().toImage();
    EXPECT_EQ(head.pixelColor(g->columnViewportPosition(6) + 120, head.height() / 2), QColor(239, 239, 239))
        << "the header is row 0, an even row";
    EXPECT_EQ(g->rowColor(0), QColor(239, 239, 239));
}

TEST_F(MainWindowTest, TheWindowStartsReadingNewRecords) {
    auto w = makeWindow();
    EXPECT_TRUE(w->cbYeniKayitlar->isChecked());
    EXPECT_FALSE(w->cbTumKayitlar->isChecked());
    EXPECT_EQ(labelColor(w->lbYeniKayitlar), On);
    EXPECT_EQ(labelColor(w->lbTumKayitlar), Off);
    EXPECT_FALSE(w->cbSil->isChecked());
    EXPECT_EQ(labelColor(w->lbSil), Off) << "an unchanged delete box keeps the colour it had";
}

struct BoxCase {
    const char* name;
    bool allBefore; // else new records checked before
    bool clickAll;  // else the new-records box is clicked
    bool allAfter;
};
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class ModeBoxTest : public MainWindowTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(ModeBoxTest, ExactlyOneReadModeStaysChecked) {
    auto w = makeWindow();
    w->show();
    if (GetParam().allBefore)
        w->cbTumKayitlar->setChecked(true);
    ASSERT_EQ(w->cbTumKayitlar->isChecked(), GetParam().allBefore);
    QTest::mouseClick(GetParam().clickAll ? w->cbTumKayitlar : w->cbYeniKayitlar, Qt::LeftButton);
    const bool all = GetParam().allAfter;
    EXPECT_EQ(w->cbTumKayitlar->isChecked(), all);
    EXPECT_EQ(w->cbYeniKayitlar->isChecked(), !all);
    EXPECT_EQ(labelColor(w->lbTumKayitlar), all ? On : Off);
    EXPECT_EQ(labelColor(w->lbYeniKayitlar), all ? Off : On);
}

INSTANTIATE_TEST_SUITE_P(Table, ModeBoxTest,
                         ::testing::Values(BoxCase{"newThenAll", false, true, true},
                                           BoxCase{"allThenAll", true, true, false},
                                           BoxCase{"allThenNew", true, false, false},
                                           BoxCase{"newThenNew", false, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The keyboard walks the window panel by panel: the button bar, the grid, the
// records page (output files, modes, conversion, log) and the enrolment page.
TEST_F(MainWindowTest, TabOrderWalksThePanelsInOrder) {
    auto w = makeWindow();
    QStringList order;
    for (QWidget* x = w->nextInFocusChain(); x != w.get(); x = x->nextInFocusChain()) {
        if ((x->focusPolicy() & Qt::TabFocus) == 0 || qobject_cast<QTabBar*>(x->parentWidget()) != nullptr)
            continue;
        QString name = x->objectName();
        // A folder edit takes the focus in its line and its chooser button.
        if (auto* folder = qobject_cast<DirectoryEdit*>(x->parentWidget()))
            name = folder->objectName() + (x == folder->chooserButton() ? "/seç" : "");
        if (!name.isEmpty() && !name.startsWith("qt_"))
            order << name;
    }
    EXPECT_EQ(order.join(' ').toStdString(),
              "langSbYeni langSbDuzelt langSbSil langSbKayitlariAktar langSbSaatTarihAyarla "
              "langFreeSbOpenDoor langSbYoneticiSil langSbKapat SpeedButton1 sgReaders PageControl1 "
              "edVeriYolu edVeriYolu/seç edVeriDosyasi edYedekYolu edYedekYolu/seç edYedekDosyasi "
              "cbTumKayitlar cbYeniKayitlar cbSil edCsvDosyaYolu edCsvDosyaYolu/seç edCsvDosyasi "
              "edTxtDosyasi sbCsvAc sbTxtAc langSbCsvDenDonustur mLog edPersonel edParmakNo SbOku sbYaz "
              "mParmakIzi");
}

TEST_F(MainWindowTest, DeleteBoxColoursItsLabel) {
    auto w = makeWindow();
    w->cbSil->setChecked(true);
    EXPECT_EQ(labelColor(w->lbSil), On);
    w->cbSil->setChecked(false);
    EXPECT_EQ(labelColor(w->lbSil), Off);
}

TEST_F(MainWindowTest, ClosingAsksAndSavesOnlyOnYes) {
    writeIni(ThreeTerminals);
    auto w = makeWindow();
    w->show();
    w->edVeriDosyasi->setText("yeni.txt");
    QString question;
    answerMessageBox(QMessageBox::No, &question);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(question, "Programı kapatmak istediğinizden eminmisiniz?");
    EXPECT_FALSE(iniText().contains("yeni.txt"));

    answerMessageBox(QMessageBox::Yes);
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(iniText().contains("pathFile=yeni.txt"));
}

TEST_F(MainWindowTest, UnwritableSettingsAreReportedAtClosing) {
    // A Turkish Windows file (code page 1254) cannot hold a Cyrillic folder name.
    writeIni(ThreeTerminals + "[EXTRA]\nyer=Kay\xFDtlar\n");
    const QByteArray before = iniText();
    auto w = makeWindow();
    w->show();
    w->edVeriYolu->setText("/veri/Данные/");
    QStringList texts;
    test::answerMessageBoxes({QMessageBox::Yes, QMessageBox::No}, &texts);
    EXPECT_FALSE(w->close()) << "the operator chose to stay";
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].contains(ini)) << texts[1].toStdString();

    test::answerMessageBoxes({QMessageBox::Yes, QMessageBox::Yes});
    EXPECT_TRUE(w->close()) << "closing without saving when the operator accepts it";
    EXPECT_EQ(iniText(), before);
}

// A close that arrives inside a command's message pump is refused with a notice
// that does not hold the command: the notice is not modal, the command runs to
// its end while it stays open, more closes show the same notice, not another,
// and it closes when the command ends.
TEST_F(MainWindowTest, CloseDuringACommandLeavesTheCommandRunningAndOneNoticeOpen) {
    writeIni(ThreeTerminals);
    auto w = makeWindow();
    w->show();
    test::MessageBoxAnswers modal({QMessageBox::Ok}); // a modal box would be answered (and noted) here
    int steps = 0;
    bool noticeOpenWhileRunning = false;
    qsizetype noticesWhileRunning = 0;
    QPointer<QMessageBox> notice;
    w->runBusy([&](TerminalRun&) {
        for (int i = 0; i < 3; ++i) {
            QTimer::singleShot(0, w.get(), [&] { w->close(); });
            w->pumpMessages();
            ++steps;
            notice = w->findChild<QMessageBox*>("busyNotice");
            noticeOpenWhileRunning = notice != nullptr && notice->isVisible();
        }
        noticesWhileRunning = w->findChildren<QMessageBox*>().size();
    });
    EXPECT_TRUE(modal.texts().isEmpty())
        << "a modal box inside the pump: " << modal.texts().join('|').toStdString();
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(noticeOpenWhileRunning);
    EXPECT_EQ(noticesWhileRunning, 1) << "one notice for three closes";
    EXPECT_TRUE(w->isVisible()) << "the window stayed open";
    ASSERT_FALSE(notice.isNull());
    EXPECT_EQ(notice->windowModality(), Qt::NonModal);
    EXPECT_EQ(notice->windowTitle(), "Program kapatılamıyor");
    EXPECT_EQ(notice->text(), "Bir işlem sürüyor. Bitmesini bekleyin, sonra kapatın.");
    EXPECT_FALSE(notice->isVisible()) << "closed when the command ended";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->findChildren<QMessageBox*>().isEmpty());
}

// The folder choosers run a loop of their own: opened from a click the
// command's message pump delivers, one would hold the command, and a terminal
// it took out of operation, until closed. Their buttons are off like the
// command buttons while a command runs.
TEST_F(MainWindowTest, NoFolderChooserOpensInsideACommand) {
    writeIni(ThreeTerminals);
    auto w = makeWindow();
    w->show();
    QStringList opened; // dialogs that had to be closed to let the command go on
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened << modal->windowTitle();
            modal->close();
        }
    });
    closer.start(100);
    const QList<DirectoryEdit*> choosers{w->edVeriYolu, w->edYedekYolu, w->edCsvDosyaYolu};
    w->runBusy([&](TerminalRun&) {
        for (DirectoryEdit* d : choosers)
            QTimer::singleShot(0, d->chooserButton(), &QToolButton::click);
        w->pumpMessages();
    });
    EXPECT_TRUE(opened.isEmpty()) << opened.join(',').toStdString();
    for (DirectoryEdit* d : choosers)
        EXPECT_TRUE(d->chooserButton()->isEnabled()) << "back once the command ended";
}

// The window's own warning box, for what arrives while a command pumps
// messages, waits for the command's end: opened inside the pump, it would hold
// the command until it is answered.
TEST_F(MainWindowTest, WarningsArrivingDuringACommandAreShownAfterIt) {
    writeIni(QByteArray(ThreeTerminals).replace("count=3", "count=abc"));
    MainWindowOptions o{ini, dir.path() + "/", protection, {}, controls, automation};
    auto w = std::make_unique<TfrmMain>(o);
    w->show();
    test::MessageBoxAnswers boxes({QMessageBox::Ok});
    qsizetype shownWhileRunning = -1;
    w->runBusy([&](TerminalRun&) {
        w->pumpMessages();
        w->pumpMessages();
        shownWhileRunning = boxes.texts().size();
    });
    EXPECT_EQ(shownWhileRunning, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); }, 5000)) << "never shown";
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(ini + ": [READERS] count")) << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains("kaydedilmeyecek")) << boxes.texts()[0].toStdString();
}

TEST_F(MainWindowTest, BusyStateLocksTheButtonsAndRestoresThemAfterAnException) {
    auto w = makeWindow();
    const QList<QToolButton*> buttons = {w->langSbYeni, w->langSbDuzelt, w->langSbSil};
    bool sawDisabled = false;
    EXPECT_THROW(w->runBusy([&](TerminalRun&) {
        sawDisabled = w->isBusy();
        for (auto* b : buttons)
            sawDisabled = sawDisabled && !b->isEnabled();
        throw std::runtime_error("boom");
    }),
                 std::runtime_error);
    EXPECT_TRUE(sawDisabled);
    EXPECT_FALSE(w->isBusy());
    for (auto* b : buttons)
        EXPECT_TRUE(b->isEnabled());
}

// An object whose event handler throws, as a handler of the window might.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error("beklenmeyen durum");
        return QObject::event(e);
    }
};

TEST(ApplicationTest, AnEscapedExceptionIsReportedAndTheApplicationGoesOn) {
    QString reported;
    auto old = setExceptionReporter([&](QWidget*, const QString& m) { reported = m; });
    Thrower t;
    QEvent e(QEvent::User);
    QApplication::sendEvent(&t, &e);
    EXPECT_EQ(reported, "beklenmeyen durum");
    QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
    reported.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(reported, "beklenmeyen durum");
    setExceptionReporter(old);
}

TEST_F(MainWindowTest, LogoIsLoadedFromTheCurrentDirectoryAndABadOneIsReported) {
    const QString oldCwd = QDir::currentPath();
    QTemporaryDir cwd;
    ASSERT_TRUE(QDir(cwd.path()).mkpath("img"));
    QDir::setCurrent(cwd.path());
    QString reported;
    auto old = setExceptionReporter([&](QWidget*, const QString& m) { reported = m; });

    {
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save("img/logo.jpg", "JPEG"));
        auto w = makeWindow();
        w->show();
        EXPECT_TRUE(reported.isEmpty());
        EXPECT_EQ(w->imgLogo->picture().size(), QSize(20, 10));
        EXPECT_EQ(w->imgLogo->pixmap().size(), QSize(20, 10));
    }
    {
        QFile f("img/logo.jpg");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a picture");
        f.close();
        auto w = makeWindow();
        w->show();
        EXPECT_TRUE(reported.contains("img/logo.jpg")) << reported.toStdString();
        EXPECT_TRUE(w->isVisible());
    }
    setExceptionReporter(old);
    QDir::setCurrent(oldCwd);
}

TEST_F(MainWindowTest, OperatorIsToldWhichPasswordCouldNotBeRead) {
    writeIni("[READERS]\ncount=2\n[READER_2]\nsifre=P1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==\n");
    auto w = makeWindow();
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_TRUE(warnings.join(' ').contains("READER_2"));
    EXPECT_EQ(w->terminalTable()[1].sifre, 0);
}

TEST_F(MainWindowTest, TurkishWindowsSettingsShowTheirLettersAndCloseUnchanged) {
    const QByteArray sifre = QByteArray::fromStdString(protection->protect("99"));
    const QByteArray file = "[READERS]\r\ncount=1\r\n\r\n\r\n"
                            "[OUTPUT]\r\npath=C:\\Kay\xFDtlar\\\r\npathFile=g\xFCnl\xFCk.txt\r\n"
                            "backup=D:\\Yedek\\\r\nbackupFile=backup.txt\r\nscSil=1\r\n\r\n\r\n"
                            "[INPUT]\r\ncsvFile=\r\ntxtFile=\r\ncsvFilePath=\r\n\r\n\r\n"
                            "[READER_1]\r\nsiraNo=1\r\nIP=127.0.0.1\r\nPort=5005\r\ncihazId=1\r\nsifre=" +
                            sifre + "\r\nmodel=Giri\xFE Kap\xFDs\xFD\r\n";
    writeIni(file);
    auto w = makeWindow();
    EXPECT_EQ(w->edVeriYolu->text(), "C:\\Kayıtlar\\");
    EXPECT_EQ(w->edVeriDosyasi->text(), "günlük.txt");
    EXPECT_EQ(w->sgReaders->cellText(4, 1), " Giriş Kapısı");
    w->show();
    answerMessageBox(QMessageBox::Yes);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(iniText(), file) << "every closing saves, and nothing changed";
}

TEST(LogPanelTest, AppendsReachTheViewInOneBatch) {
    LogPanel log;
    for (int i = 0; i < 1000; ++i)
        log.appendLine(QString::number(i));
    EXPECT_EQ(log.lineCount(), 1000);
    EXPECT_EQ(log.model()->rowCount(), 0) << "nothing reaches the view inside a loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(log.model()->rowCount(), 1000);
    EXPECT_EQ(log.line(999), "999");
    log.selectionModel()->select(log.model()->index(7, 0), QItemSelectionModel::Select);
    log.selectionModel()->select(log.model()->index(3, 0), QItemSelectionModel::Select);
    QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "3\n7") << "selected lines are copied in order";
    log.clear();
    EXPECT_EQ(log.lineCount(), 0);
    EXPECT_EQ(log.model()->rowCount(), 0);
}

} // namespace
} // namespace yoklama
