// The conversion's handlers in the window, under the offscreen platform, with
// the real spreadsheet stand-in.
#include "app/ErrorReport.h"
#include "app/LogPanel.h"
#include "convert/Conversion.h"
#include "platform/Dispatch.h"
#include "qtpath/QtPath.h"
#include "support/ConversionFiles.h"
#include "support/GuiHelpers.h"
#include "support/MainWindowFixture.h"
#include "widgets/DirectoryEdit.h"
#include "widgets/TqvzEdit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

namespace yoklama {
namespace {

QString fixture(const char* name) {
    return QStringLiteral(YOKLAMA_TEST_DATA "/convert/") + QString::fromUtf8(name);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the next message box with OK and notes what it showed.
void answerOk(Box* seen) {
    test::whenModal([seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr)
            return;
        *seen = {box->windowTitle(), box->text(), box->icon()};
        box->button(QMessageBox::Ok)->click();
    });
}

class ConversionWindowTest : public test::MainWindowFixture {
protected:
    QString text = dir.filePath("kayitlar.txt");

    void writeSettings(const QString& sheet, const QString& textFile) {
        writeIni(test::conversionSettings(dir.path(), sheet, textFile));
    }
    void writeText(const QByteArray& bytes) { test::writeBytes(text, bytes); }
    QByteArray data() const { return readFile(dir.filePath("data.txt")); }
    QByteArray backup() const { return readFile(dir.filePath("backup.txt")); }
};

TEST_F(ConversionWindowTest, TheButtonConvertsBothInputsAndTheLogShowsTheText) {
    writeSettings(fixture("records.csv"), text);
    writeText("Sıra\tTerminal\tPersonel\r\n1\t7\t12\t\t\t\t2021/03/05,08:07:09\r\n\r\n");
    auto w = makeWindow();
    w->show();
    w->mLog->appendLine(std::string_view("önceki satır"));
    EXPECT_TRUE(w->langSbCsvDenDonustur->isEnabled());
    EXPECT_TRUE(w->sbCsvAc->isEnabled());
    EXPECT_TRUE(w->sbTxtAc->isEnabled());

    QTest::mouseClick(w->langSbCsvDenDonustur, Qt::LeftButton);

    const QByteArray sheetLines = "012,000345,12,2021/03/05,08:07:09\r\n007,000012,07,2021-03-05 08:07:09\r\n"
                                  "-005,000000,-05,44260.5\r\n1234,1234567,1234,Ağustos öğleden sonra\r\n"
                                  "003,004711,03,\r\n002,000009,02,1999-12-31 23:59:59\r\n";
    const QByteArray textLines = "007,000012,00,2021/03/05,08:07:09\r\n000,000000,00,\r\n";
    EXPECT_EQ(data(), sheetLines + textLines);
    EXPECT_EQ(backup(), data());
    EXPECT_EQ(w->mLog->lines(), (QStringList{"007,000012,00,2021/03/05,08:07:09", "000,000000,00,"}));
    EXPECT_TRUE(w->langSbCsvDenDonustur->isEnabled()) << "the buttons come back";
    EXPECT_FALSE(w->isBusy());
}

TEST_F(ConversionWindowTest, WithoutTheSpreadsheetApplicationAWarningAndTheTextStillConverts) {
    QByteArray registry;
    for (const QByteArray& line : readFile(toQString(platform::ControlHost::defaultRegistry())).split('\n')) {
        if (!line.startsWith("Excel.Application"))
            registry += line + "\n";
    }
    QFile reg(dir.filePath("controls.reg"));
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    reg.write(registry);
    reg.close();
    automation = std::make_shared<platform::ControlHost>(toPath(reg.fileName()));
    writeSettings(fixture("records.xlsx"), text);
    writeText("h\n1\t7\t12\t\t\t\tt\n");
    auto w = makeWindow();
    w->show();

    Box seen;
    answerOk(&seen);
    QTest::mouseClick(w->langSbCsvDenDonustur, Qt::LeftButton);
    EXPECT_EQ(seen.title, QString::fromUtf8(NoSpreadsheetCaption));
    EXPECT_EQ(seen.text, QString::fromUtf8(NoSpreadsheetText));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(data(), "007,000012,00,t\r\n");
    EXPECT_EQ(backup(), data());
}

TEST_F(ConversionWindowTest, AFailureIsReportedAndTheLinesBeforeItStay) {
    writeSettings(fixture("bad-cell.xlsx"), text);
    writeText("h\n1\t7\t12\t\t\t\tt\n");
    auto w = makeWindow();
    w->show();
    QString reported;
    auto old = setExceptionReporter([&](QWidget*, const QString& m) { reported = m; });
    QTest::mouseClick(w->langSbCsvDenDonustur, Qt::LeftButton);
    setExceptionReporter(old);
    EXPECT_EQ(reported, fixture("bad-cell.xlsx") +
                            " dönüştürülemedi: satır 4, sütun 3: '12a' geçerli bir tamsayı değil (" +
                            fixture("bad-cell.xlsx") +
                            " dosyasından 2 satır veri ve yedek dosyalarına yazıldı)");
    EXPECT_EQ(data(), "001,000100,01,a\r\n001,000101,01,b\r\n");
    EXPECT_EQ(backup(), data());
    EXPECT_TRUE(w->langSbCsvDenDonustur->isEnabled());
}

// Notes the pointer's shape at every call into the spreadsheet application.
class CursorWitness final : public platform::AutomationFactory {
public:
    CursorWitness(std::shared_ptr<platform::AutomationFactory> real, std::vector<int>& shapes)
        : m_real(std::move(real)), m_shapes(shapes) {}
    std::unique_ptr<platform::AutomationObject> createAutomation(std::string_view progId) override {
        return std::make_unique<Object>(m_real->createAutomation(progId), m_shapes);
    }

private:
    class Object final : public platform::AutomationObject {
    public:
        Object(std::shared_ptr<platform::AutomationObject> inner, std::vector<int>& shapes)
            : m_inner(std::move(inner)), m_shapes(shapes) {}
        platform::OleVariant call(std::string_view member, platform::InvokeKind kind,
                                  std::span<platform::OleVariant> args) override {
            const QCursor* c = QApplication::overrideCursor();
            m_shapes.push_back(c != nullptr ? c->shape() : -1);
            platform::OleVariant v = m_inner->call(member, kind, args);
            if (auto o = v.get<std::shared_ptr<platform::AutomationObject>>(); o != nullptr && *o)
                return platform::OleVariant(
                    std::shared_ptr<platform::AutomationObject>(std::make_shared<Object>(*o, m_shapes)));
            return v;
        }

    private:
        std::shared_ptr<platform::AutomationObject> m_inner;
        std::vector<int>& m_shapes;
    };
    std::shared_ptr<platform::AutomationFactory> m_real;
    std::vector<int>& m_shapes;
};

TEST_F(ConversionWindowTest, TheWaitCursorShowsWhileAConversionRuns) {
    std::vector<int> shapes;
    automation = std::make_shared<CursorWitness>(std::make_shared<platform::ControlHost>(), shapes);
    writeSettings(fixture("records.xlsx"), QString());
    auto w = makeWindow();
    w->show();
    QTest::mouseClick(w->langSbCsvDenDonustur, Qt::LeftButton);
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(std::count(shapes.begin(), shapes.end(), Qt::WaitCursor), static_cast<long>(shapes.size()));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pointer comes back";
    EXPECT_EQ(data().count('\n'), 6);
}

// Both choosers open in the folder of edCsvDosyaYolu; a chosen file's full
// path fills the chooser's edit, a cancelled dialog changes nothing.
struct ChooserCase {
    const char* name;
    QToolButton* TfrmMain::*button;
    QFileDialog* TfrmMain::*dialog;
    TqvzEdit* TfrmMain::*edit;
    const char* file; // a name the dialog's first filter shows
};
void PrintTo(const ChooserCase& c, std::ostream* os) {
    *os << c.name;
}

class FileChooserTest : public ConversionWindowTest, public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(FileChooserTest, OpensInTheInputFolderAndFillsItsEdit) {
    const ChooserCase& c = GetParam();
    QTemporaryDir inputs;
    QFile f(inputs.filePath(c.file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    writeSettings(QString(), QString());
    auto w = makeWindow();
    w->show();
    w->edCsvDosyaYolu->setText(inputs.path());
    (w.get()->*c.edit)->setText("önceki");

    QString openedIn;
    QString dialogName;
    test::whenModal([&](QWidget* m) {
        auto* d = qobject_cast<QFileDialog*>(m);
        if (d == nullptr)
            return;
        openedIn = d->directory().absolutePath();
        dialogName = d->objectName();
        d->reject();
    });
    QTest::mouseClick(w.get()->*c.button, Qt::LeftButton);
    EXPECT_EQ(openedIn, QDir(inputs.path()).absolutePath());
    EXPECT_EQ(dialogName, (w.get()->*c.dialog)->objectName());
    EXPECT_EQ((w.get()->*c.edit)->text(), "önceki") << "cancelled";

    test::whenModal([&](QWidget* m) {
        auto* d = qobject_cast<QFileDialog*>(m);
        if (d == nullptr)
            return;
        // Typed as the operator would: the dialog lists its folder in the background.
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QFileInfo(f.fileName()).fileName());
        static_cast<QDialog*>(d)->accept(); // the dialog's own accept checks the file
        // A dialog that refused the choice would wait for ever.
        if (d->isVisible()) {
            ADD_FAILURE() << "the dialog did not take " << f.fileName().toStdString();
            d->reject();
        }
    });
    QTest::mouseClick(w.get()->*c.button, Qt::LeftButton);
    EXPECT_EQ((w.get()->*c.edit)->text(), f.fileName());
}

INSTANTIATE_TEST_SUITE_P(Choosers, FileChooserTest,
                         ::testing::Values(ChooserCase{"sheet", &TfrmMain::sbCsvAc, &TfrmMain::odCsvFile,
                                                       &TfrmMain::edCsvDosyasi, "girdi.xlsx"},
                                           ChooserCase{"text", &TfrmMain::sbTxtAc, &TfrmMain::odTxtFile,
                                                       &TfrmMain::edTxtDosyasi, "girdi.txt"}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace yoklama
