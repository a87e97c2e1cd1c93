#include "app/ReaderGrid.h"
#include "support/MainWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

namespace yoklama {
namespace {

// What one message box showed. Every box is answered as it comes: Yes where it
// asks, else OK.
struct ShownBox {
    QString caption;
    QString text;
    QString details;
    QRect frame;                 // as it opened
    QRect expanded;              // with its details shown
    bool buttonOnScreen = false; // its OK or Yes button, both times
};

class BoxRecorder {
public:
    BoxRecorder() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<ShownBox> boxes;

    // The boxes other than the delete question.
    std::vector<ShownBox> warnings() const {
        std::vector<ShownBox> out;
        for (const ShownBox& b : boxes)
            if (!b.text.contains("silmek istediğinizden"))
                out.push_back(b);
        return out;
    }

private:
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->property("recorded").toBool())
            return;
        box->setProperty("recorded", true);
        QAbstractButton* answer = box->button(QMessageBox::Yes);
        if (answer == nullptr)
            answer = box->button(QMessageBox::Ok);
        const QRect screen = box->screen()->availableGeometry();
        const auto onScreen = [&] {
            return answer != nullptr &&
                   screen.contains(QRect(answer->mapToGlobal(QPoint(0, 0)), answer->size()));
        };
        ShownBox shown{box->windowTitle(),   box->text(), box->detailedText(),
                       box->frameGeometry(), {},          onScreen()};
        shown.expanded = shown.frame;
        for (QAbstractButton* b : box->buttons()) {
            if (box->buttonRole(b) != QMessageBox::ActionRole)
                continue;
            b->click(); // the details
            QApplication::processEvents();
            shown.expanded = box->frameGeometry();
            shown.buttonOnScreen = shown.buttonOnScreen && onScreen();
        }
        boxes.push_back(shown);
        if (answer != nullptr)
            answer->click();
        else
            box->reject();
    }

    QTimer m_timer;
};

class SettingsWarningBoxTest : public test::MainWindowFixture {
public:
    QTemporaryDir otherUser;
    std::shared_ptr<platform::DataProtection> otherKey =
        platform::makeDataProtection(toPath(otherUser.filePath("key")));

    // A terminal section whose password this user's key cannot read.
    QByteArray foreignTerminal(int n) const {
        return QStringLiteral("[READER_%1]\nsiraNo=%1\nIP=127.0.0.%2\nmodel=M1 (SBXPC)\nsifre=")
                   .arg(n)
                   .arg(n % 250 + 1)
                   .toUtf8() +
               QByteArray::fromStdString(otherKey->protect(std::to_string(n))) + "\n";
    }
    QByteArray foreignTerminals(int count) const {
        QByteArray text = "[READERS]\ncount=" + QByteArray::number(count) + "\n";
        for (int n = 1; n <= count; ++n)
            text += foreignTerminal(n);
        return text;
    }
    // The window as the operator has it: its warnings in message boxes.
    std::unique_ptr<TfrmMain> makeBoxWindow() {
        MainWindowOptions o{ini, dir.path() + "/", protection, {}, controls, automation};
        auto w = std::make_unique<TfrmMain>(o);
        w->show();
        return w;
    }
};

// Each box is titled with what it reports and fits an 800x600 screen whatever
// it lists: a long list is summed up, with the whole list in the box's
// scrollable details. A short one is shown whole.
struct BoxCase {
    const char* name;
    std::function<QByteArray(const SettingsWarningBoxTest&)> file;
    bool refusedKey; // the password key is a file of the wrong length
    std::vector<const char*> captions;
    std::vector<const char*> said; // in the text of the box of the same index
    std::vector<int> detailLines;  // of the box of the same index (0: no details)
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxCaseTest : public SettingsWarningBoxTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxCaseTest, CaptionTextAndSize) {
    const BoxCase& c = GetParam();
    writeIni(c.file(*this));
    if (c.refusedKey) {
        QFile key(dir.filePath("short.key"));
        ASSERT_TRUE(key.open(QIODevice::WriteOnly));
        key.write("kısa");
        key.close();
        ASSERT_TRUE(key.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        protection = platform::makeDataProtection(toPath(key.fileName()));
    }
    BoxRecorder recorder;
    auto w = makeBoxWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.boxes.size() >= c.captions.size(); }, 10000));
    QTest::qWait(50);
    ASSERT_EQ(recorder.boxes.size(), c.captions.size());
    for (std::size_t i = 0; i < c.captions.size(); ++i) {
        const ShownBox& b = recorder.boxes[i];
        SCOPED_TRACE(b.caption.toStdString() + ": " + b.text.toStdString());
        EXPECT_EQ(b.caption.toStdString(), c.captions[i]);
        EXPECT_TRUE(b.text.contains(QString::fromUtf8(c.said[i])));
        EXPECT_EQ(b.details.isEmpty() ? 0 : b.details.split('\n').size(), c.detailLines[i]);
        for (const QRect& r : {b.frame, b.expanded}) {
            EXPECT_LE(r.width(), 800);
            EXPECT_LE(r.height(), 600);
        }
        EXPECT_TRUE(b.buttonOnScreen);
        if (c.detailLines[i] > 0) {
            EXPECT_GT(b.expanded.height(), b.frame.height()) << "the details were opened";
        }
    }
}

const QByteArray Damaged = "[READERS]\ncount=abc\n";
// Every path key over the length limit: seven things wrong at once.
const QByteArray CutEverywhere = [] {
    const QByteArray longer = QByteArray(2100, 'x');
    return "[OUTPUT]\npath=" + longer + "\npathFile=" + longer + "\nbackup=" + longer +
           "\nbackupFile=" + longer + "\n[INPUT]\ncsvFile=" + longer + "\ntxtFile=" + longer +
           "\ncsvFilePath=" + longer + "\n";
}();
const QByteArray CutPath = "[OUTPUT]\npath=/tmp/" + QByteArray(2100, 'x') + "/\n[READERS]\ncount=1\n";

INSTANTIATE_TEST_SUITE_P(
    Kinds, BoxCaseTest,
    ::testing::Values(BoxCase{"onePassword",
                              [](const SettingsWarningBoxTest& f) {
                                  return "[READERS]\ncount=1\n" + f.foreignTerminal(1);
                              },
                              false,
                              {"Terminal şifresi"},
                              {"1 numaralı terminalin (READER_1) şifresi okunamadı"},
                              {0}},
                      BoxCase{"manyPasswords",
                              [](const SettingsWarningBoxTest& f) { return f.foreignTerminals(250); },
                              false,
                              {"Terminal şifresi"},
                              {"250 terminalin şifresi okunamadı"},
                              {250}},
                      BoxCase{"refusedKeyAndManyPasswords",
                              [](const SettingsWarningBoxTest& f) { return f.foreignTerminals(40); },
                              true,
                              {"Terminal şifresi"},
                              {"short.key"},
                              {40}},
                      BoxCase{"damaged",
                              [](const SettingsWarningBoxTest&) { return Damaged; },
                              false,
                              {"Ayar dosyası okunamadı"},
                              {"kaydedilmeyecek"},
                              {0}},
                      BoxCase{"manyDamages",
                              [](const SettingsWarningBoxTest&) { return CutEverywhere; },
                              false,
                              {"Ayar dosyası okunamadı"},
                              {"7 sorun bulundu; ayrıntılar aşağıda.\n\n"},
                              {7}},
                      BoxCase{"damagedAndAPassword",
                              [](const SettingsWarningBoxTest& f) { return CutPath + f.foreignTerminal(1); },
                              false,
                              {"Ayar dosyası okunamadı", "Terminal şifresi"},
                              {"bayttan uzun", "READER_1"},
                              {0, 0}}),
    [](const auto& p) { return std::string(p.param.name); });

// The kinds come from where the warnings are made, never from their texts: the
// refusal of a save over a file changed on disk is its own box, titled so.
TEST_F(SettingsWarningBoxTest, ASaveOverAChangedFileIsItsOwnBox) {
    writeIni("[READERS]\ncount=2\n[READER_1]\nsiraNo=1\nIP=127.0.0.1\n[READER_2]\nsiraNo=2\nIP=127.0.0.2\n");
    BoxRecorder recorder;
    auto w = makeBoxWindow();
    writeIni("[READERS]\ncount=1\n[READER_1]\nsiraNo=1\nIP=127.0.0.3\n");
    w->sgReaders->setCurrentGridRow(2);
    w->langSbSilClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.warnings().empty(); }, 5000));
    const std::vector<ShownBox> told = recorder.warnings();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].caption.toStdString(), "Ayarlar kaydedilmeyecek");
    EXPECT_TRUE(told[0].text.contains("kaydedilmedi")) << told[0].text.toStdString();
    EXPECT_TRUE(told[0].text.contains("bu oturumda kaydedilmeyecek")) << told[0].text.toStdString();
}

// The sink hears each warning with its kind, as it was made.
TEST_F(SettingsWarningBoxTest, TheSinkHearsEachKind) {
    writeIni(CutPath + foreignTerminal(1));
    auto w = makeWindow();
    EXPECT_EQ(warningKinds,
              (QList<SettingsWarningKind>{SettingsWarningKind::Damage, SettingsWarningKind::Password,
                                          SettingsWarningKind::NotSaved}))
        << warnings.join('\n').toStdString();
}

} // namespace
} // namespace yoklama
