// The window on a real X display (Xvfb), its input coming through the X server
// as a mouse and a keyboard would give it, while its commands talk to slow and
// silent emulated terminals. Run by the ctest LiveWindowTest under xvfb-run.
#include "app/LogPanel.h"
#include "app/ReaderGrid.h"
#include "app/RunWorker.h"
#include "app/YoklamaApplication.h"
#include "language/TurkishTexts.h"
#include "support/GuiHelpers.h"
#include "support/MainWindowFixture.h"
#include "support/Termsim.h"
#include "support/ThreadNotingFactory.h"
#include "widgets/DirectoryEdit.h"
#include "widgets/TqvzEdit.h"

#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using test::terminal;
using test::Termsim;

// Calls back at every event of a type that reaches an object.
class EventSpy final : public QObject {
public:
    EventSpy(QObject* watched, QEvent::Type type, std::function<void()> seen)
        : m_type(type), m_seen(std::move(seen)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == m_type)
            m_seen();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

// Where a widget's centre is, as xdotool takes it: relative to its window.
QStringList clickAt(QWidget* widget) {
    const QPoint p = widget->mapTo(widget->window(), widget->rect().center());
    return {"mousemove",
            "--window",
            QString::number(widget->window()->winId()),
            QString::number(p.x()),
            QString::number(p.y()),
            "click",
            "1"};
}

// Sends the input through the X server and returns without waiting: it waits in
// the window's queue until the window's thread reads it.
void sendThroughX(const QStringList& xdotoolArgs) {
    ASSERT_TRUE(QProcess::startDetached("xdotool", xdotoolArgs)) << "xdotool could not be started";
}

class LiveWindowTest : public test::MainWindowFixture {
protected:
    std::shared_ptr<test::ThreadNotingFactory> noting =
        std::make_shared<test::ThreadNotingFactory>(std::make_shared<platform::ControlHost>());
    LiveWindowTest() { controls = noting; }

    void writeTerminals(const std::vector<std::pair<int, const char*>>& terminals) {
        QString text = QStringLiteral("[READERS]\ncount=%1\n[OUTPUT]\npath=%2/\nbackup=%2/\n")
                           .arg(terminals.size())
                           .arg(dir.path());
        int n = 0;
        for (const auto& [port, model] : terminals) {
            ++n;
            text += QStringLiteral("[READER_%1]\nsiraNo=%1\nIP=127.0.0.1\nPort=%2\ncihazId=1\nmodel=%3\n")
                        .arg(n)
                        .arg(port)
                        .arg(QString::fromUtf8(model));
        }
        writeIni(text.toUtf8());
    }
    std::unique_ptr<TfrmMain> shownWindow() {
        auto w = makeWindow();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Waits until the worker is inside a call into a terminal's control.
    bool waitForACall() {
        return QTest::qWaitFor([&] { return noting->inCall(); }, 10000);
    }
    // Every control was created, called and freed on the worker's thread, and
    // none on the window's.
    void expectEveryControlOnTheWorker(const TfrmMain& w) {
        const QThread* worker = &w.worker().thread();
        const auto seen = noting->controls();
        EXPECT_FALSE(seen.empty());
        for (const auto& c : seen) {
            EXPECT_EQ(c.created, worker);
            EXPECT_EQ(c.freed, worker);
            for (QThread* t : c.called)
                EXPECT_EQ(t, worker);
        }
    }
    QByteArray read(const QString& name) const {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// While the worker waits inside a terminal's call (a terminal that never
// answers), the window repaints and acts on the operator's input: a click on a
// box that is not locked toggles it then, not when the call is over.
TEST_F(LiveWindowTest, TheWindowRepaintsAndAnswersInsideASlowTerminalsCall) {
    qputenv("YOKLAMA_TERMINAL_TIMEOUT_MS", "4000");
    QJsonObject silent = terminal("SBXPC", 1, 5);
    silent["faults"] = QJsonObject{{"blackhole", true}};
    Termsim sim({silent});
    ASSERT_TRUE(sim.started());
    writeTerminals({{sim.at(0).port, "M1 (SBXPC)"}});
    auto w = shownWindow();

    bool toggled = false;
    bool toggledInsideTheCall = false;
    QObject::connect(w->cbSil, &QCheckBox::toggled, w.get(), [&] {
        toggled = true;
        toggledInsideTheCall = noting->inCall() && w->isBusy();
    });
    int paintsInsideTheCall = 0;
    EventSpy paints(w->sgReaders->viewport(), QEvent::Paint, [&] {
        if (noting->inCall())
            ++paintsInsideTheCall;
    });

    QTest::mouseClick(w->langSbKayitlariAktar, Qt::LeftButton);
    ASSERT_TRUE(waitForACall()) << "the click came back only after the run";
    sendThroughX(clickAt(w->cbSil));
    w->sgReaders->viewport()->update();
    (void)QTest::qWaitFor([&] { return (toggled && paintsInsideTheCall > 0) || !noting->inCall(); }, 10000);
    EXPECT_TRUE(toggledInsideTheCall) << "the click was acted on only after the call";
    EXPECT_GT(paintsInsideTheCall, 0) << "no repaint while the terminal's call went on";

    ASSERT_TRUE(test::waitForRun(*w));
    EXPECT_EQ(w->sgReaders->status(1), "Fail.");
    expectEveryControlOnTheWorker(*w);
    qunsetenv("YOKLAMA_TERMINAL_TIMEOUT_MS");
}

// A click on a greyed command button during a run is refused as it is made,
// and nothing of it is acted on once the buttons are back; the folder and file
// fields are locked, so typing there changes neither them nor where the run
// writes.
TEST_F(LiveWindowTest, ADisabledButtonAndTheFolderFieldsChangeNothingThenOrAfter) {
    QJsonObject slow = terminal("SBXPC", 1, 10);
    slow["faults"] = QJsonObject{{"delayMs", 700}};
    Termsim sim({slow});
    ASSERT_TRUE(sim.started());
    writeTerminals({{sim.at(0).port, "M1 (SBXPC)"}});
    auto w = shownWindow();
    w->cbTumKayitlar->setChecked(true);
    const QString folder = w->edVeriYolu->text();

    QTest::mouseClick(w->langSbKayitlariAktar, Qt::LeftButton);
    ASSERT_TRUE(waitForACall()) << "the click came back only after the run";
    EXPECT_FALSE(w->langFreeSbOpenDoor->isEnabled());
    EXPECT_FALSE(w->edVeriYolu->isEnabled());
    EXPECT_FALSE(w->edVeriDosyasi->isEnabled());
    EXPECT_FALSE(w->edYedekYolu->isEnabled());
    EXPECT_FALSE(w->edYedekDosyasi->isEnabled());
    // xdotool's "type" takes the rest of its arguments as text: one run each.
    QStringList toFolder = clickAt(w->langFreeSbOpenDoor);
    toFolder << clickAt(w->edVeriYolu) << "key"
             << "ctrl+a"
             << "type"
             << "/tmp/baska/";
    QStringList toFile = clickAt(w->edVeriDosyasi);
    toFile << "type"
           << "x";
    for (const QStringList& input : {toFolder, toFile}) {
        QProcess xdotool;
        xdotool.start("xdotool", input);
        ASSERT_TRUE(xdotool.waitForFinished(10000));
    }
    EXPECT_TRUE(w->isBusy()) << "the input came after the run: the test shows nothing";

    ASSERT_TRUE(test::waitForRun(*w));
    QTest::qWait(500); // anything acted on after the run would be under way by now
    EXPECT_FALSE(w->isBusy()) << "a command started after the run";
    EXPECT_EQ(sim.state(0)["doorCommands"].toArray(), QJsonArray{}) << "the door opened";
    EXPECT_EQ(w->edVeriYolu->text().toStdString(), folder.toStdString());
    EXPECT_EQ(w->edVeriDosyasi->text().toStdString(), "data.txt");
    EXPECT_EQ(read("data.txt").count("\r\n"), 10) << "the lines went where the run began to write";
    EXPECT_EQ(read("backup.txt"), read("data.txt"));
    EXPECT_EQ(w->sgReaders->status(1), "Ok.");
    expectEveryControlOnTheWorker(*w);
}

// Kapat during a run asks at once whether to stop; a stop ends the run at its
// next safe point, the terminal back in operation and nothing cleared although
// the delete box is ticked, no later terminal started, and then the window
// closes.
TEST_F(LiveWindowTest, KapatDuringARunStopsItAtASafePointThenCloses) {
    QJsonObject first = terminal("SBXPC", 1, 30);
    first["faults"] = QJsonObject{{"delayMs", 400}};
    QJsonObject second = terminal("SBXPC", 1, 30, 2);
    Termsim sim({first, second});
    ASSERT_TRUE(sim.started());
    writeTerminals({{sim.at(0).port, "M1 (SBXPC)"}, {sim.at(1).port, "M1 (SBXPC)"}});
    auto w = shownWindow();
    w->cbTumKayitlar->setChecked(true);
    w->cbSil->setChecked(true);

    QTest::mouseClick(w->langSbKayitlariAktar, Qt::LeftButton);
    ASSERT_TRUE(waitForACall()) << "the click came back only after the run";
    QTest::mouseClick(w->langSbKapat, Qt::LeftButton);
    auto* notice = w->findChild<QMessageBox*>("busyNotice");
    ASSERT_NE(notice, nullptr) << "no notice when Kapat was pressed";
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(w->isBusy());
    EXPECT_TRUE(w->isVisible());
    ASSERT_NE(notice->button(QMessageBox::Yes), nullptr);
    notice->button(QMessageBox::Yes)->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 30000)) << "the window did not close";
    EXPECT_FALSE(w->isBusy());
    const QJsonObject stopped = sim.state(0);
    EXPECT_TRUE(stopped["enabled"].toBool()) << "left out of operation";
    EXPECT_EQ(stopped["recordCount"].toInt(), 30) << "cleared although the run was stopped";
    EXPECT_EQ(sim.state(1)["recordCount"].toInt(), 30);
    EXPECT_EQ(w->sgReaders->status(2), "") << "a terminal after the stop was started";
    const QByteArray data = read("data.txt");
    EXPECT_LT(data.count("\r\n"), 30) << "the run was not stopped";
    EXPECT_TRUE(data.isEmpty() || data.endsWith("\r\n")) << "a line cut in half";
    EXPECT_EQ(read("backup.txt"), data);
    expectEveryControlOnTheWorker(*w);
}

// Each of the window's terminal commands creates, calls and frees its controls
// on the worker, never on the window's thread.
TEST_F(LiveWindowTest, EveryCommandUsesItsControlsOnTheWorkerOnly) {
    Termsim sim(
        {terminal("SBXPC", 1, 5),
         QJsonObject{{"family", "FP_CLOCK"},
                     {"device", 1},
                     {"admins", QJsonArray{1, 2}},
                     {"templates", QJsonArray{QJsonObject{{"person", 1}, {"finger", 0}, {"size", 354}}}}}});
    ASSERT_TRUE(sim.started());
    writeTerminals({{sim.at(0).port, "M1 (SBXPC)"}, {sim.at(1).port, "Quorvex"}});
    auto w = shownWindow();
    w->sgReaders->setCurrentGridRow(2);
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{w->langSbKayitlariAktar, w->langSbSaatTarihAyarla,
                                                 w->langFreeSbOpenDoor, w->langSbYoneticiSil, w->SbOku}) {
        SCOPED_TRACE(b->objectName().toStdString());
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(test::waitForRun(*w));
    }
    EXPECT_EQ(sim.state(1)["adminCount"].toInt(), 0);
    EXPECT_EQ(w->mParmakIzi->toPlainText().split('\n').size(), 354);
    EXPECT_GE(noting->controls().size(), 7u);
    expectEveryControlOnTheWorker(*w);
}

} // namespace
} // namespace yoklama

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    ::testing::InitGoogleTest(&argc, argv);
    yoklama::YoklamaApplication app(argc, argv);
    if (!yoklama::useTurkishTexts(app))
        return 3;
    return RUN_ALL_TESTS();
}
