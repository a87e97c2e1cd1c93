// Every dialog of the window (its message boxes, the conversion's file
// choosers, the folder chooser, the terminal editor) shows no text of the
// toolkit's in English. What counts as such a text comes from the toolkit
// itself: the English sources of its Turkish translation, and what its
// dialogs show when no translation is installed.
#include "app/ErrorReport.h"
#include "convert/Conversion.h"
#include "platform/Dispatch.h"
#include "qtpath/QtPath.h"
#include "support/ConversionFiles.h"
#include "support/DialogTexts.h"
#include "support/MainWindowFixture.h"
#include "widgets/DirectoryEdit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <functional>

namespace yoklama {
namespace {

using test::ShownText;

// The contexts of the toolkit's texts a dialog of ours can show.
const QSet<QString> DialogContexts = {
    "QMessageBox",
    "QDialogButtonBox",
    "QPlatformTheme",
    "QGnomeTheme",
    "QFileDialog",
    "QFileSystemModel",
    "QAbstractFileIconProvider",
    "QLineEdit",
    "QWidgetTextControl",
    "QUnicodeControlCharacterMenu",
    "QComboBox",
    "QDialog",
    "QScrollBar",
    "QAbstractSpinBox",
};

// The English source texts of those contexts in the toolkit's Turkish
// translation (the file the programs build in, as text).
QSet<QString> translatedSources() {
    QFile ts(QStringLiteral(YOKLAMA_QTBASE_TS));
    EXPECT_TRUE(ts.open(QIODevice::ReadOnly)) << YOKLAMA_QTBASE_TS;
    QSet<QString> sources;
    QXmlStreamReader xml(&ts);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source") && DialogContexts.contains(context)) {
            const QString source = test::asRead(xml.readElementText());
            // A text with a place for a value is never shown as it stands.
            if (!source.contains(QLatin1Char('%')) && !source.isEmpty())
                sources.insert(source);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return sources;
}

// While it lives, the toolkit speaks as it does out of the box: no translator
// and an English default locale.
class UntranslatedToolkit {
public:
    UntranslatedToolkit() : m_translators(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
        for (QTranslator* t : m_translators)
            QCoreApplication::removeTranslator(t);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~UntranslatedToolkit() {
        for (QTranslator* t : m_translators)
            QCoreApplication::installTranslator(t);
        QLocale::setDefault(m_locale);
    }
    UntranslatedToolkit(const UntranslatedToolkit&) = delete;
    UntranslatedToolkit& operator=(const UntranslatedToolkit&) = delete;

private:
    QList<QTranslator*> m_translators;
    QLocale m_locale;
};

void makeFolderWithFiles(const QString& folder) {
    ASSERT_TRUE(QDir().mkpath(folder + "/alt"));
    for (const char* name : {"kayitlar.txt", "tablo.xlsx", "tablo.csv"}) {
        QFile f(folder + "/" + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1");
    }
}

void addWords(QSet<QString>& words, const std::vector<ShownText>& texts) {
    for (const ShownText& t : texts)
        if (!t.isData)
            words.insert(t.text);
}

// What the toolkit's own message box (every standard button and a detail
// text), file chooser and folder chooser show without a translation.
QSet<QString> untranslatedDialogWords() {
    QSet<QString> words;
    UntranslatedToolkit english;
    QMessageBox box(QMessageBox::Warning, QString(), QString(), QMessageBox::NoButton);
    for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
        box.addButton(QMessageBox::StandardButton(b));
    box.setDetailedText(QStringLiteral("-"));
    box.show();
    addWords(words, test::shownTextsWithDetails(&box));

    QTemporaryDir folder;
    makeFolderWithFiles(folder.path());
    // The file choosers' type column names a file's type as the toolkit's
    // type database does in the default locale's language.
    for (const QFileInfo& entry : QDir(folder.path()).entryInfoList(QDir::Files))
        words.insert(QMimeDatabase().mimeTypeForFile(entry).comment());
    for (const auto mode : {QFileDialog::ExistingFile, QFileDialog::Directory}) {
        QFileDialog d(nullptr, QString(), folder.path());
        d.setFileMode(mode);
        d.setOption(QFileDialog::DontUseNativeDialog, true);
        d.setOption(QFileDialog::ShowDirsOnly, mode == QFileDialog::Directory);
        d.setViewMode(QFileDialog::Detail);
        test::DialogCatcher catcher({});
        d.open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !catcher.caught().empty(); }, 5000));
        if (!catcher.caught().empty())
            addWords(words, catcher.caught().front().texts);
    }
    return words;
}

// The toolkit's English defaults, from both sources.
const QSet<QString>& englishDefaults() {
    static const QSet<QString> words = translatedSources() + untranslatedDialogWords();
    return words;
}

// The ways the window opens a dialog: each names the dialogs it shows, by
// title, and the buttons that answer its message boxes in turn.
class ToolkitTextsTest;
struct DialogCase {
    const char* name;
    std::vector<QMessageBox::StandardButton> answers;
    std::function<std::unique_ptr<TfrmMain>(ToolkitTextsTest&)> open;
    QStringList titles;
};
void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

class ToolkitTextsTest : public test::MainWindowFixture, public ::testing::WithParamInterface<DialogCase> {
public:
    QString inputs = dir.filePath("girdi");

    std::unique_ptr<TfrmMain> shownWindow(const QByteArray& ini) {
        writeIni(ini);
        auto w = makeWindow();
        w->show();
        return w;
    }
    // A window that shows its own warning box instead of handing the warnings over.
    std::unique_ptr<TfrmMain> windowWithItsWarningBox(const QByteArray& ini) {
        writeIni(ini);
        auto w = std::make_unique<TfrmMain>(
            MainWindowOptions{this->ini, dir.path() + "/", protection, {}, controls, automation});
        w->show();
        return w;
    }
    void withoutTheSpreadsheetApplication() {
        QFile registry(toQString(platform::ControlHost::defaultRegistry()));
        ASSERT_TRUE(registry.open(QIODevice::ReadOnly));
        QByteArray kept;
        for (const QByteArray& line : registry.readAll().split('\n'))
            if (!line.startsWith("Excel.Application"))
                kept += line + "\n";
        test::writeBytes(dir.filePath("controls.reg"), kept);
        automation = std::make_shared<platform::ControlHost>(toPath(dir.filePath("controls.reg")));
    }
    QByteArray conversion(const QString& sheet) {
        makeFolderWithFiles(inputs);
        return test::conversionSettings(dir.path(), sheet, inputs + "/kayitlar.txt")
            .replace(("csvFilePath=" + dir.path() + "/").toUtf8(), ("csvFilePath=" + inputs + "/").toUtf8());
    }
};

const QByteArray ThreeTerminals = "[READERS]\ncount=3\n"
                                  "[READER_1]\nsiraNo=1\nIP=127.0.0.1\nmodel=M1 (SBXPC)\n"
                                  "[READER_2]\nsiraNo=2\nIP=127.0.0.2\nmodel=Quorvex\n"
                                  "[READER_3]\nsiraNo=3\nIP=127.0.0.3\nmodel=Quorvex\n";

QString dataFixture(const char* name) {
    return QStringLiteral(YOKLAMA_TEST_DATA "/convert/") + QString::fromUtf8(name);
}

TEST_P(ToolkitTextsTest, NoDialogShowsAToolkitTextInEnglish) {
    const DialogCase& c = GetParam();
    const QSet<QString>& english = englishDefaults();
    std::unique_ptr<TfrmMain> w;
    test::DialogCatcher catcher(c.answers);
    w = c.open(*this);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return catcher.caught().size() >= static_cast<std::size_t>(c.titles.size()); }, 5000));

    QStringList titles;
    for (const auto& d : catcher.caught())
        titles << d.title;
    EXPECT_EQ(titles, c.titles);
    for (const auto& d : catcher.caught()) {
        SCOPED_TRACE((d.className + " " + d.title).toStdString());
        EXPECT_TRUE(d.listed) << "a file chooser that never listed its folder";
        int buttons = 0;
        for (const ShownText& t : d.texts) {
            buttons += t.where == "button";
            EXPECT_FALSE(english.contains(t.text))
                << t.where.toStdString() << " '" << t.text.toStdString() << "' is the toolkit's English text";
        }
        EXPECT_GT(buttons, 0) << "every dialog shows its buttons";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ToolkitTextsTest,
    ::testing::Values(DialogCase{"closingQuestion",
                                 {QMessageBox::No},
                                 [](ToolkitTextsTest& f) {
                                     auto w = f.shownWindow(ThreeTerminals);
                                     w->close();
                                     return w;
                                 },
                                 {"Program kapatılacak!"}},
                      DialogCase{"deleteQuestion",
                                 {QMessageBox::No},
                                 [](ToolkitTextsTest& f) {
                                     auto w = f.shownWindow(ThreeTerminals);
                                     QTest::mouseClick(w->langSbSil, Qt::LeftButton);
                                     return w;
                                 },
                                 {"Kayıtlı terminal bilgisi silincek..!"}},
                      DialogCase{"busyNotice",
                                 {QMessageBox::Ok},
                                 [](ToolkitTextsTest& f) {
                                     auto w = f.shownWindow(ThreeTerminals);
                                     TfrmMain* window = w.get();
                                     w->runBusy([window](TerminalRun&) {
                                         QTimer::singleShot(0, window, [window] { window->close(); });
                                         window->pumpMessages();
                                     });
                                     return w;
                                 },
                                 {"Program kapatılamıyor"}},
                      DialogCase{"settingsNotSaved",
                                 {QMessageBox::Yes, QMessageBox::No},
                                 [](ToolkitTextsTest& f) {
                                     // A Turkish Windows file (code page 1254) cannot hold a Cyrillic folder
                                     // name.
                                     auto w = f.shownWindow(ThreeTerminals + "[EXTRA]\nyer=Kay\xFDtlar\n");
                                     w->edVeriYolu->setText("/veri/Данные/");
                                     w->close();
                                     return w;
                                 },
                                 {"Program kapatılacak!", "Ayarlar kaydedilemedi"}},
                      DialogCase{"heldWarningOfADamagedFile",
                                 {QMessageBox::Ok},
                                 [](ToolkitTextsTest& f) {
                                     return f.windowWithItsWarningBox(
                                         QByteArray(ThreeTerminals).replace("count=3", "count=abc"));
                                 },
                                 {"Ayar dosyası okunamadı"}},
                      DialogCase{"heldWarningOfAPassword",
                                 {QMessageBox::Ok},
                                 [](ToolkitTextsTest& f) {
                                     return f.windowWithItsWarningBox(
                                         "[READERS]\ncount=1\n[READER_1]\n"
                                         "sifre=P1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==\n");
                                 },
                                 {"Terminal şifresi"}},
                      // More than a few: a summary, with the list behind the details button.
                      DialogCase{"heldWarningOfManyPasswords",
                                 {QMessageBox::Ok},
                                 [](ToolkitTextsTest& f) {
                                     QByteArray file = "[READERS]\ncount=5\n";
                                     for (int n = 1; n <= 5; ++n)
                                         file +=
                                             "[READER_" + QByteArray::number(n) +
                                             "]\nIP=127.0.0.1\n"
                                             "sifre=P1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==\n";
                                     return f.windowWithItsWarningBox(file);
                                 },
                                 {"Terminal şifresi"}},
                      DialogCase{"errorReport",
                                 {QMessageBox::Ok},
                                 [](ToolkitTextsTest& f) {
                                     auto w = f.shownWindow(ThreeTerminals);
                                     reportException(w.get(), QStringLiteral("Bir hata"));
                                     return w;
                                 },
                                 {"Hata"}},
                      DialogCase{"terminalLimit",
                                 {QMessageBox::Ok},
                                 [](ToolkitTextsTest& f) {
                                     auto w = f.shownWindow("[READERS]\ncount=10000\n");
                                     QTest::mouseClick(w->langSbYeni, Qt::LeftButton);
                                     return w;
                                 },
                                 {"Hata"}},
                      DialogCase{"editor",
                                 {},
                                 [](ToolkitTextsTest& f) {
                                     auto w = f.shownWindow(ThreeTerminals);
                                     QTest::mouseClick(w->langSbDuzelt, Qt::LeftButton);
                                     return w;
                                 },
                                 {"Terminal Bilgileri"}},
                      DialogCase{"conversionFailure",
                                 {QMessageBox::Ok},
                                 [](ToolkitTextsTest& f) {
                                     auto w = f.shownWindow(f.conversion(dataFixture("bad-cell.xlsx")));
                                     QTest::mouseClick(w->langSbCsvDenDonustur, Qt::LeftButton);
                                     return w;
                                 },
                                 {"Hata"}},
                      DialogCase{"noSpreadsheetApplication",
                                 {QMessageBox::Ok},
                                 [](ToolkitTextsTest& f) {
                                     f.withoutTheSpreadsheetApplication();
                                     auto w = f.shownWindow(f.conversion(dataFixture("records.xlsx")));
                                     QTest::mouseClick(w->langSbCsvDenDonustur, Qt::LeftButton);
                                     return w;
                                 },
                                 {QString::fromUtf8(NoSpreadsheetCaption)}},
                      DialogCase{"sheetChooser",
                                 {},
                                 [](ToolkitTextsTest& f) {
                                     auto w = f.shownWindow(f.conversion(QString()));
                                     QTest::mouseClick(w->sbCsvAc, Qt::LeftButton);
                                     return w;
                                 },
                                 {"Tablo dosyasını seçin"}},
                      DialogCase{"textChooser",
                                 {},
                                 [](ToolkitTextsTest& f) {
                                     auto w = f.shownWindow(f.conversion(QString()));
                                     QTest::mouseClick(w->sbTxtAc, Qt::LeftButton);
                                     return w;
                                 },
                                 {"Metin dosyasını seçin"}},
                      DialogCase{"folderChooser",
                                 {},
                                 [](ToolkitTextsTest& f) {
                                     auto w = f.shownWindow(f.conversion(QString()));
                                     w->edVeriYolu->setText(f.inputs);
                                     QTest::mouseClick(w->edVeriYolu->chooserButton(), Qt::LeftButton);
                                     return w;
                                 },
                                 {"Klasör seçin"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The list the test above checks against holds the toolkit's English words of
// every kind of text it looks at, so a text is never let through for being
// missing from it.
TEST(ToolkitDefaultsTest, HoldTheEnglishWordsOfEveryKindOfText) {
    const QSet<QString>& english = englishDefaults();
    for (const char* word : {"Yes",
                             "No",
                             "OK",
                             "Cancel",
                             "Show Details...",
                             "Hide Details...",
                             "Look in:",
                             "Directory:",
                             "File name:",
                             "Files of type:",
                             "Choose",
                             "Open",
                             "Name",
                             "Size",
                             "Date Modified",
                             "Folder",
                             "Back",
                             "Detail View",
                             "All Files (*)",
                             "Directories",
                             "New Folder",
                             "Show hidden files",
                             "Copy",
                             "Select All"})
        EXPECT_TRUE(english.contains(QString::fromUtf8(word))) << word;
}

} // namespace
} // namespace yoklama
