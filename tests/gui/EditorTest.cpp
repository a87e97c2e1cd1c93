#include "app/ReaderGrid.h"
#include "app/TfrmInsertEditReader.h"
#include "platform/Errors.h"
#include "qtpath/QtPath.h"
#include "settings/SettingsFile.h"
#include "support/GuiHelpers.h"
#include "support/MainWindowFixture.h"
#include "support/OrdinaryUser.h"
#include "widgets/DirectoryEdit.h"
#include "widgets/TqvzEdit.h"

#include <QDir>
#include <QTest>
#include <QTimer>
#include <optional>
#include <sys/stat.h>
#include <tuple>

namespace yoklama {
namespace {

using test::answerMessageBox;
using test::whenModal;

// Acts on the editor dialog once it is shown.
void withEditor(std::function<void(TfrmInsertEditReader*)> act) {
    whenModal([act](QWidget* w) {
        auto* dlg = qobject_cast<TfrmInsertEditReader*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->objectName(), "frmInsertEditReader");
        act(dlg);
    });
}

const QByteArray ThreeTerminals = "[READERS]\ncount=3\n"
                                  "[READER_1]\nsiraNo=5\nIP=127.0.0.1\nmodel=M1 (SBXPC)\n"
                                  "[READER_2]\nsiraNo=9\nIP=127.0.0.2\nmodel=quorvex\n"
                                  "[READER_3]\nsiraNo=11\nIP=127.0.0.3\nmodel=Quorvex\n";

class EditorTest : public test::MainWindowFixture {};

TEST_F(EditorTest, AddProposesTheNextNumberAndStoresWhatWasEntered) {
    writeIni(ThreeTerminals);
    auto w = makeWindow();
    int proposed = 0;
    withEditor([&](TfrmInsertEditReader* d) {
        proposed = d->edSiraNo->asInteger();
        d->edSiraNo->setValue(2); // a duplicate number is stored as entered
        d->edIp->setText("127.0.0.9");
        d->edPort->setValue(12.9);
        d->edCihazNo->setValue(-3.7);
        d->edSifre->setValue(4321);
        d->cbModel->setCurrentIndex(d->cbModel->findText("Quorvex"));
        QTest::mouseClick(d->langSbKaydet, Qt::LeftButton);
    });
    w->langSbYeniClick();
    EXPECT_EQ(proposed, 4);
    ASSERT_EQ(w->terminalTable().size(), 4u);
    const TReader expected{2, "127.0.0.9", 12, -3, 4321, "Quorvex"};
    EXPECT_EQ(w->terminalTable()[3], expected);
    EXPECT_EQ(w->sgReaders->cellText(1, 4), " 127.0.0.9");

    // The terminal survives a restart.
    auto again = makeWindow();
    ASSERT_EQ(again->terminalTable().size(), 4u);
    EXPECT_EQ(again->terminalTable()[3], expected);
}

TEST_F(EditorTest, EscapeAndTheCloseBoxCancel) {
    writeIni(ThreeTerminals);
    const QByteArray before = iniText();
    auto w = makeWindow();
    withEditor([](TfrmInsertEditReader* d) {
        d->edIp->setText("changed");
        QTest::keyClick(d->edIp, Qt::Key_Escape);
    });
    w->langSbYeniClick();
    withEditor([](TfrmInsertEditReader* d) {
        d->edIp->setText("changed");
        d->close();
    });
    w->sgReaders->setCurrentGridRow(2);
    w->langSbDuzeltClick();
    EXPECT_EQ(w->terminalTable().size(), 3u);
    EXPECT_EQ(w->terminalTable()[1].IP, "127.0.0.2");
    EXPECT_EQ(iniText(), before) << "cancel writes nothing";

    TfrmInsertEditReader fresh;
    EXPECT_EQ(fresh.Tag, 0);
}

TEST_F(EditorTest, EditWithAnUnknownModelSelectsNoItemAndClearsTheOldStatus) {
    writeIni(ThreeTerminals);
    auto w = makeWindow();
    w->sgReaders->setStatus(2, "Fail.");
    w->sgReaders->setCurrentGridRow(2);
    int index = 0;
    QString text;
    withEditor([&](TfrmInsertEditReader* d) {
        index = d->cbModel->currentIndex();
        text = d->cbModel->currentText();
        EXPECT_EQ(d->edSiraNo->asInteger(), 9);
        EXPECT_EQ(d->edIp->text(), "127.0.0.2");
        d->cbModel->setEditText("Elle yazılmış model");
        QTest::mouseClick(d->langSbKaydet, Qt::LeftButton);
    });
    w->langSbDuzeltClick();
    EXPECT_EQ(index, -1) << "\"quorvex\" differs in case from every item";
    EXPECT_EQ(text, "");
    EXPECT_EQ(w->terminalTable()[1].model, "Elle yazılmış model");
    EXPECT_EQ(w->sgReaders->status(2), "") << "the status was that of the terminal before the edit";
}

TEST_F(EditorTest, DoubleClickOnTheGridEdits) {
    writeIni(ThreeTerminals);
    auto w = makeWindow();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    bool opened = false;
    withEditor([&](TfrmInsertEditReader* d) {
        opened = true;
        QTest::mouseClick(d->langSbVazgec, Qt::LeftButton);
    });
    const QRect r = w->sgReaders->visualRect(w->sgReaders->model()->index(0, 1));
    QTest::mousePress(w->sgReaders->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(w->sgReaders->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(opened);
}

TEST_F(EditorTest, DeleteAsksAndRenumbers) {
    writeIni(ThreeTerminals);
    auto w = makeWindow();
    w->sgReaders->setCurrentGridRow(2);

    answerMessageBox(QMessageBox::No);
    w->langSbSilClick();
    EXPECT_EQ(w->terminalTable().size(), 3u);

    QString question;
    answerMessageBox(QMessageBox::Yes, &question);
    w->langSbSilClick();
    EXPECT_EQ(question, "Kayıtlı terminal bilgilerini silmek istediğinizden emin misiniz?");
    ASSERT_EQ(w->terminalTable().size(), 2u);
    EXPECT_EQ(w->terminalTable()[0].siraNo, 1);
    EXPECT_EQ(w->terminalTable()[0].IP, "127.0.0.1");
    EXPECT_EQ(w->terminalTable()[1].siraNo, 2);
    EXPECT_EQ(w->terminalTable()[1].IP, "127.0.0.3");
    EXPECT_EQ(w->sgReaders->rowCount(), 2);
    EXPECT_EQ(w->sgReaders->cellText(0, 2), " 2");
}

TEST_F(EditorTest, DeletingTheOnlyTerminalListsItAgain) {
    writeIni("[READERS]\ncount=1\n[READER_1]\nsiraNo=4\nIP=127.0.0.4\n");
    auto w = makeWindow();
    answerMessageBox(QMessageBox::Yes);
    w->langSbSilClick();
    EXPECT_TRUE(iniText().contains("count=0"));
    ASSERT_EQ(w->terminalTable().size(), 1u);
    EXPECT_EQ(w->terminalTable()[0].IP, "127.0.0.4");
}

// The sifre line of section READER_n in the settings text.
QByteArray sifreLine(const QByteArray& text, int n) {
    const QByteArray header = "[READER_" + QByteArray::number(n) + "]";
    qsizetype at = text.indexOf(header);
    if (at < 0)
        return {};
    const qsizetype next = text.indexOf("\n[", at);
    at = text.indexOf("\nsifre=", at);
    if (at < 0 || (next >= 0 && at > next))
        return {};
    return text.mid(at + 1, text.indexOf('\n', at + 1) - at - 1);
}

// What the operator does after the window read a password it could not decrypt
// (READER_2's), and where its stored text must be afterwards.
struct PasswordCase {
    const char* name;
    std::function<void(TfrmMain&)> act;
    int section;       // READER_ section of that terminal afterwards
    const char* typed; // typed into the password field; nullptr: the text is kept
    bool reloads = true;
};

void PrintTo(const PasswordCase& c, std::ostream* os) {
    *os << c.name;
}

void editRow(TfrmMain& w, int row, const char* ip, const char* typedSifre) {
    w.sgReaders->setCurrentGridRow(row);
    withEditor([=](TfrmInsertEditReader* d) {
        d->edIp->setText(ip);
        if (typedSifre != nullptr) {
            d->edSifre->setFocus();
            d->edSifre->selectAll();
            QTest::keyClicks(d->edSifre, typedSifre);
        }
        QTest::mouseClick(d->langSbKaydet, Qt::LeftButton);
    });
    w.langSbDuzeltClick();
}

// A status and its reason belong to their terminal: they move with it when the
// list changes (deleting renumbers the rest, but they stay the same terminals),
// a new terminal has none, and a terminal changed by an edit loses the old one.
// The same when the window keeps the list in memory only.
struct StatusCase {
    const char* name;
    QByteArray file;
    std::function<void(TfrmMain&)> act;
    std::vector<int> from; // per row afterwards: the row whose status it shows; 0: none
    bool inMemory = false;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class StatusFollowsTerminalTest : public test::MainWindowFixture,
                                  public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusFollowsTerminalTest, StatusAndReasonMoveWithTheirTerminal) {
    const auto& c = GetParam();
    writeIni(c.file);
    const QByteArray before = iniText();
    auto w = makeWindow();
    ASSERT_EQ(w->saveRefusal().isEmpty(), !c.inMemory) << w->saveRefusal().toStdString();
    for (int row = 1; row <= w->sgReaders->rowCount(); ++row) {
        w->sgReaders->setStatus(row, QString("durum %1").arg(row));
        w->sgReaders->setStatusDetail(row, QString("neden %1").arg(row));
    }
    c.act(*w);
    ASSERT_EQ(w->sgReaders->rowCount(), static_cast<int>(c.from.size()));
    for (int row = 1; row <= w->sgReaders->rowCount(); ++row) {
        const int from = c.from[std::size_t(row - 1)];
        EXPECT_EQ(w->sgReaders->status(row), from == 0 ? QString() : QString("durum %1").arg(from)) << row;
        EXPECT_EQ(w->sgReaders->statusDetail(row), from == 0 ? QString() : QString("neden %1").arg(from))
            << row;
    }
    if (c.inMemory) {
        EXPECT_EQ(iniText(), before);
    }
}

void addTerminal(TfrmMain& w) {
    withEditor([](TfrmInsertEditReader* d) {
        d->edIp->setText("127.0.0.9");
        QTest::mouseClick(d->langSbKaydet, Qt::LeftButton);
    });
    w.langSbYeniClick();
}

void deleteRow(TfrmMain& w, int row) {
    w.sgReaders->setCurrentGridRow(row);
    answerMessageBox(QMessageBox::Yes);
    w.langSbSilClick();
}

// Three terminals, and a count that names a fourth the file lacks: the window
// keeps that list in memory only.
const QByteArray FourCounted = QByteArray(ThreeTerminals).replace("count=3", "count=4");

INSTANTIATE_TEST_SUITE_P(
    Operations, StatusFollowsTerminalTest,
    ::testing::Values(
        StatusCase{"add", ThreeTerminals, addTerminal, {1, 2, 3, 0}},
        StatusCase{"editChanged",
                   ThreeTerminals,
                   [](TfrmMain& w) { editRow(w, 2, "127.0.0.22", nullptr); },
                   {1, 0, 3}},
        // Row 3: the editor shows its model as stored ("quorvex" of row 2 it cannot).
        StatusCase{"editUnchanged",
                   ThreeTerminals,
                   [](TfrmMain& w) { editRow(w, 3, "127.0.0.3", nullptr); },
                   {1, 2, 3}},
        StatusCase{"editPasswordTyped",
                   ThreeTerminals,
                   [](TfrmMain& w) { editRow(w, 2, "127.0.0.2", "77"); },
                   {1, 0, 3}},
        StatusCase{"deleteMiddle", ThreeTerminals, [](TfrmMain& w) { deleteRow(w, 2); }, {1, 3}},
        StatusCase{"deleteFirst", ThreeTerminals, [](TfrmMain& w) { deleteRow(w, 1); }, {2, 3}},
        StatusCase{"deleteTheOnlyOne",
                   "[READERS]\ncount=1\n[READER_1]\nsiraNo=4\nIP=127.0.0.4\n",
                   [](TfrmMain& w) { deleteRow(w, 1); },
                   {0}},
        StatusCase{"addInMemory", FourCounted, addTerminal, {1, 2, 3, 4, 0}, true},
        StatusCase{"editInMemory",
                   FourCounted,
                   [](TfrmMain& w) { editRow(w, 3, "127.0.0.33", nullptr); },
                   {1, 2, 0, 4},
                   true},
        StatusCase{"deleteInMemory", FourCounted, [](TfrmMain& w) { deleteRow(w, 2); }, {1, 3, 4}, true}),
    [](const auto& p) { return std::string(p.param.name); });

class PasswordKeptTest : public test::MainWindowFixture,
                         public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordKeptTest, UnreadablePasswordSurvivesUntilTypedAnew) {
    const auto& c = GetParam();
    QTemporaryDir otherUser;
    auto otherKey = platform::makeDataProtection(toPath(otherUser.filePath("key")));
    const QByteArray foreign = QByteArray::fromStdString(otherKey->protect("4242"));
    writeIni("[READERS]\ncount=3\n"
             "[READER_1]\nsiraNo=1\nIP=127.0.0.1\nsifre=11\nmodel=M1 (SBXPC)\n"
             "[READER_2]\nsiraNo=2\nIP=127.0.0.2\nsifre=" +
             foreign + "\nmodel=Quorvex\n[READER_3]\nsiraNo=3\nIP=127.0.0.3\nsifre=33\n");
    auto w = makeWindow();
    ASSERT_TRUE(warnings.join(' ').contains("READER_2"));
    EXPECT_EQ(w->terminalTable()[1].sifre, 0);

    warnings.clear();
    c.act(*w);
    const QByteArray text = iniText();
    const QByteArray line = sifreLine(text, c.section);
    if (c.typed == nullptr) {
        EXPECT_EQ(line, "sifre=" + foreign) << text.toStdString();
        EXPECT_EQ(otherKey->unprotect(line.mid(6).toStdString()), "4242");
        if (c.reloads) {
            EXPECT_TRUE(warnings.join(' ').contains(QString("READER_%1").arg(c.section)))
                << "the window still says which terminal it is";
        }
    } else {
        EXPECT_NE(line, "sifre=" + foreign);
        EXPECT_EQ(protection->unprotect(line.mid(6).toStdString()), c.typed);
        EXPECT_EQ(w->terminalTable()[c.section - 1].sifre, std::stoi(c.typed));
    }
    EXPECT_EQ(w->sgReaders->cellText(3, c.section), ReaderGrid::PasswordMask);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, PasswordKeptTest,
    ::testing::Values(
        PasswordCase{"add",
                     [](TfrmMain& w) {
                         withEditor([](TfrmInsertEditReader* d) {
                             QTest::mouseClick(d->langSbKaydet, Qt::LeftButton);
                         });
                         w.langSbYeniClick();
                     },
                     2, nullptr},
        PasswordCase{"editAnother", [](TfrmMain& w) { editRow(w, 3, "127.0.0.33", nullptr); }, 2, nullptr},
        PasswordCase{"editItsAddress", [](TfrmMain& w) { editRow(w, 2, "127.0.0.22", nullptr); }, 2, nullptr},
        PasswordCase{"deleteTheOneAbove",
                     [](TfrmMain& w) {
                         w.sgReaders->setCurrentGridRow(1);
                         answerMessageBox(QMessageBox::Yes);
                         w.langSbSilClick();
                     },
                     1, nullptr},
        PasswordCase{"close",
                     [](TfrmMain& w) {
                         w.show();
                         answerMessageBox(QMessageBox::Yes);
                         EXPECT_TRUE(w.close());
                     },
                     2, nullptr, false},
        PasswordCase{"typedAnew", [](TfrmMain& w) { editRow(w, 2, "127.0.0.2", "4321"); }, 2, "4321"},
        PasswordCase{"typedZero", [](TfrmMain& w) { editRow(w, 2, "127.0.0.2", "0"); }, 2, "0"}),
    [](const auto& p) { return std::string(p.param.name); });

// A save that fails while the list changes: the list, the grid, the selected
// terminal and the file still agree afterwards.
struct FailedSaveCase {
    const char* name;
    const char* operation; // "add", "edit" or "delete"
    bool readOnlyFile;     // else the data folder holds a letter the file's code page lacks
};

void PrintTo(const FailedSaveCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedSaveTest : public test::MainWindowFixture,
                       public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedSaveTest, ListGridSelectionAndFileAgree) {
    const auto& c = GetParam();
    const QString folder = dir.filePath("program");
    ASSERT_TRUE(QDir().mkpath(folder));
    ini = folder + "/yoklama.ini";
    // A Turkish Windows file (code page 1254): a Cyrillic letter cannot be written into it.
    writeIni(ThreeTerminals + "[EXTRA]\nyer=Kay\xFDtlar\n");
    const QByteArray before = iniText();
    (void)protection->protect("0"); // the key exists before the operator's account takes over
    auto w = makeWindow();
    ASSERT_TRUE(w->saveRefusal().isEmpty());
    const TerminalTable table = w->terminalTable();
    for (int row = 1; row <= 3; ++row)
        w->sgReaders->setStatus(row, QString("durum %1").arg(row));
    w->sgReaders->setCurrentGridRow(2);

    std::optional<test::AsOrdinaryUser> user;
    const QString dataFolder = w->edVeriYolu->text();
    if (c.readOnlyFile) {
        test::AsOrdinaryUser::share(dir.path());
        test::AsOrdinaryUser::share(folder);
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        user.emplace();
    } else {
        w->edVeriYolu->setText("/veri/Данные/");
    }
    const std::string op = c.operation;
    if (op == "delete") {
        answerMessageBox(QMessageBox::Yes);
        EXPECT_THROW(w->langSbSilClick(), IoError);
    } else {
        withEditor([](TfrmInsertEditReader* d) {
            d->edIp->setText("127.0.0.99");
            QTest::mouseClick(d->langSbKaydet, Qt::LeftButton);
        });
        EXPECT_THROW(op == "add" ? w->langSbYeniClick() : w->langSbDuzeltClick(), IoError);
    }
    user.reset();

    EXPECT_EQ(w->terminalTable(), table);
    ASSERT_EQ(w->sgReaders->rowCount(), 3);
    for (int row = 1; row <= 3; ++row) {
        const TReader& r = w->terminalTable()[std::size_t(row - 1)];
        EXPECT_EQ(w->sgReaders->cellText(0, row), QString(" %1").arg(r.siraNo));
        EXPECT_EQ(w->sgReaders->cellText(1, row), " " + r.IP);
        EXPECT_EQ(w->sgReaders->status(row), QString("durum %1").arg(row));
    }
    EXPECT_EQ(w->sgReaders->currentGridRow(), 2);
    EXPECT_EQ(w->terminalTable()[1].IP, "127.0.0.2") << "the selected terminal is the one shown";
    EXPECT_EQ(iniText(), before);
    EXPECT_TRUE(w->saveRefusal().isEmpty()) << "a failed write is no refusal: the next save tries again";
    // Once the file can be written again, what the window saves is what it shows.
    if (c.readOnlyFile)
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    else
        w->edVeriYolu->setText(dataFolder);
    w->show();
    answerMessageBox(QMessageBox::Yes);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(makeWindow()->terminalTable(), table);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedSaveTest,
                         ::testing::Values(FailedSaveCase{"addReadOnlyFile", "add", true},
                                           FailedSaveCase{"addForeignLetter", "add", false},
                                           FailedSaveCase{"editReadOnlyFile", "edit", true},
                                           FailedSaveCase{"editForeignLetter", "edit", false},
                                           FailedSaveCase{"deleteReadOnlyFile", "delete", true},
                                           FailedSaveCase{"deleteForeignLetter", "delete", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// A settings file that loaded with damage, or could not be read, is never
// written by the window: it says so once (which file, why), the list stays
// editable in memory, and closing does not save.
struct DamagedCase {
    const char* name;
    std::function<void(const QString& ini)> make;
    const char* reason;          // in what the window says
    bool asOrdinaryUser = false; // root reads any file
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedSettingsTest : public test::MainWindowFixture,
                            public ::testing::WithParamInterface<DamagedCase> {};

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// What is at the settings' path, as far as a rewrite would change it.
struct OnDisk {
    QByteArray bytes;
    mode_t mode = 0;
    uid_t owner = 0;
    bool operator==(const OnDisk&) const = default;
};

OnDisk onDisk(const QString& path) {
    OnDisk d;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return d;
    d.mode = st.st_mode;
    d.owner = st.st_uid;
    if (S_ISREG(st.st_mode)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            d.bytes = f.readAll();
    }
    return d;
}

TEST_P(DamagedSettingsTest, IsNeverWrittenAndTheListStaysEditableInMemory) {
    const auto& c = GetParam();
    c.make(ini);
    const OnDisk before = onDisk(ini);
    std::optional<test::AsOrdinaryUser> user;
    if (c.asOrdinaryUser) {
        test::AsOrdinaryUser::share(dir.path());
        user.emplace();
    }
    auto w = makeWindow();
    const QString told = warnings.join('\n');
    EXPECT_TRUE(told.contains(ini)) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromUtf8(c.reason))) << told.toStdString();
    EXPECT_EQ(told.count("kaydedilmeyecek"), 1) << told.toStdString();
    EXPECT_FALSE(w->saveRefusal().isEmpty());

    const std::size_t n = w->terminalTable().size();
    addTerminal(*w);
    ASSERT_EQ(w->terminalTable().size(), n + 1);
    EXPECT_EQ(w->sgReaders->rowCount(), static_cast<int>(n + 1));
    EXPECT_EQ(w->sgReaders->cellText(1, static_cast<int>(n + 1)), " 127.0.0.9");
    deleteRow(*w, 1);
    ASSERT_EQ(w->terminalTable().size(), n);
    EXPECT_EQ(w->terminalTable().back().IP, "127.0.0.9");
    EXPECT_EQ(w->terminalTable().back().siraNo, static_cast<int>(n)) << "renumbered";
    EXPECT_EQ(w->sgReaders->cellText(0, static_cast<int>(n)), QString(" %1").arg(n));
    if (!user) {
        EXPECT_EQ(onDisk(ini), before) << "nothing written while the list changed";
    }

    w->show();
    {
        test::MessageBoxAnswers answers({QMessageBox::Yes});
        EXPECT_TRUE(w->close());
        EXPECT_EQ(answers.texts(), QStringList{"Programı kapatmak istediğinizden eminmisiniz?"});
    }
    user.reset();
    EXPECT_EQ(onDisk(ini), before) << "closing saved nothing";
    EXPECT_EQ(warnings.join('\n').count("kaydedilmeyecek"), 1) << "said once";
}

const QByteArray ThreeForNul = "[READERS]\ncount=3\n[READER_1]\nsiraNo=1\nIP=127.0.0.1\nmodel=M1 (SBXPC)\n";
const QByteArray ThreeAfterNul = "[READER_2]\nsiraNo=2\nIP=127.0.0.2\nPort=4370\nmodel=Quorvex\n"
                                 "[READER_3]\nsiraNo=3\nIP=127.0.0.3\nPort=4371\nmodel=Quorvex\n";

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedSettingsTest,
    ::testing::Values(DamagedCase{"nulBeforeTheSecondTerminal",
                                  [](const QString& ini) {
                                      writeBytes(ini, ThreeForNul + QByteArray(1, '\0') + ThreeAfterNul);
                                  },
                                  "NUL"},
                      DamagedCase{"unreadableForThisUser",
                                  [](const QString& ini) {
                                      writeBytes(ini, ThreeTerminals);
                                      // Others may write it, not read it.
                                      ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0222), 0);
                                  },
                                  "okunamadı", true},
                      DamagedCase{"outputFolderOverTheLimit",
                                  [](const QString& ini) {
                                      writeBytes(ini, "[OUTPUT]\npath=/tmp/" + QByteArray(2100, 'x') + "/\n" +
                                                          ThreeTerminals);
                                  },
                                  "bayttan uzun"},
                      DamagedCase{"fifo",
                                  [](const QString& ini) {
                                      ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0666), 0);
                                  },
                                  "normal bir dosya değil (FIFO)"},
                      DamagedCase{"countNotANumber",
                                  [](const QString& ini) {
                                      writeBytes(ini,
                                                 QByteArray(ThreeTerminals).replace("count=3", "count=abc"));
                                  },
                                  "[READERS] count değeri \"abc\""}),
    [](const auto& p) { return std::string(p.param.name); });

// A save over a file that changed on disk since it was loaded is refused the
// same way: said once, the list kept in memory, nothing written from then on.
struct ChangedCase {
    const char* name;
    bool existsAtLoad;
    std::function<void(const QString&)> change;
    const char* what;
};

void PrintTo(const ChangedCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangedOnDiskWindowTest : public test::MainWindowFixture,
                                public ::testing::WithParamInterface<std::tuple<ChangedCase, bool>> {};

TEST_P(ChangedOnDiskWindowTest, IsNotWrittenOver) {
    const auto& [c, atClose] = GetParam();
    if (c.existsAtLoad)
        writeIni(ThreeTerminals);
    auto w = makeWindow();
    ASSERT_TRUE(w->saveRefusal().isEmpty());
    const TerminalTable table = w->terminalTable();
    c.change(ini);
    const OnDisk before = onDisk(ini);
    w->show();
    if (atClose) {
        test::MessageBoxAnswers answers({QMessageBox::Yes, QMessageBox::No});
        EXPECT_FALSE(w->close()) << "the operator chose to stay";
        ASSERT_EQ(answers.texts().size(), 2);
        EXPECT_TRUE(answers.texts()[1].contains(ini)) << answers.texts()[1].toStdString();
        EXPECT_TRUE(answers.texts()[1].contains(QString::fromUtf8(c.what)))
            << answers.texts()[1].toStdString();
    } else {
        addTerminal(*w);
        ASSERT_EQ(w->terminalTable().size(), table.size() + 1) << "the change stays in memory";
        EXPECT_EQ(w->terminalTable().back().IP, "127.0.0.9");
        EXPECT_EQ(w->sgReaders->cellText(1, static_cast<int>(table.size() + 1)), " 127.0.0.9");
        const QString told = warnings.join('\n');
        EXPECT_TRUE(told.contains(ini)) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.what))) << told.toStdString();
        deleteRow(*w, 1);
        EXPECT_EQ(w->terminalTable().size(), table.size());
    }
    EXPECT_EQ(onDisk(ini), before);
    EXPECT_FALSE(w->saveRefusal().isEmpty());
    {
        test::MessageBoxAnswers answers({QMessageBox::Yes});
        EXPECT_TRUE(w->close());
        EXPECT_EQ(answers.texts().size(), 1) << "only the question: the refusal was said";
    }
    EXPECT_EQ(onDisk(ini), before);
    EXPECT_LE(warnings.join('\n').count("kaydedilmedi"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedOnDiskWindowTest,
    ::testing::Combine(
        ::testing::Values(ChangedCase{"edited", true,
                                      [](const QString& p) {
                                          QFile f(p);
                                          ASSERT_TRUE(f.open(QIODevice::Append));
                                          f.write("[READER_4]\nIP=127.0.0.4\n");
                                      },
                                      "okunduktan sonra değişmiş"},
                          ChangedCase{"replaced", true,
                                      [](const QString& p) {
                                          QFile f(p + ".new");
                                          ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                                          f.write("[READERS]\ncount=1\n[READER_1]\nIP=127.0.0.5\n");
                                          f.close();
                                          ASSERT_EQ(::rename(QFile::encodeName(p + ".new").constData(),
                                                             QFile::encodeName(p).constData()),
                                                    0);
                                      },
                                      "okunduktan sonra değişmiş"},
                          ChangedCase{"removed", true,
                                      [](const QString& p) { ASSERT_TRUE(QFile::remove(p)); },
                                      "silinmiş ya da taşınmış"},
                          ChangedCase{"created", false,
                                      [](const QString& p) {
                                          QFile f(p);
                                          ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                                          f.write("[READERS]\ncount=1\n[READER_1]\nIP=127.0.0.6\n");
                                      },
                                      "okunduğunda yoktu"}),
        ::testing::Bool()),
    [](const auto& p) {
        return std::string(std::get<0>(p.param).name) + (std::get<1>(p.param) ? "_atClose" : "_onAdd");
    });

TEST_F(EditorTest, TheTerminalBeyondTheLimitIsRefusedBeforeTheEditorOpens) {
    writeIni("[READERS]\ncount=10000\n");
    const QByteArray before = iniText();
    auto w = makeWindow();
    ASSERT_EQ(w->terminalTable().size(), 10000u);
    bool opened = false;
    QTimer guard; // cancels an editor that should not have opened
    guard.setInterval(5);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<TfrmInsertEditReader*>(QApplication::activeModalWidget())) {
            opened = true;
            QTest::mouseClick(d->langSbKaydet, Qt::LeftButton);
        }
    });
    guard.start();
    try {
        w->langSbYeniClick();
        FAIL() << "a terminal beyond the limit was accepted";
    } catch (const SettingsError& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("10.000"), -1) << e.what();
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(w->terminalTable().size(), 10000u);
    EXPECT_EQ(iniText(), before);
}

// Typing into a numeric input with real key events, then Save at once (the Save
// button takes no focus): what is stored is what the input shows.
struct NumberCase {
    const char* name;
    const char* field; // object name of the input
    int backspaces;    // pressed at the end of the designed text first
    const char* typed; // then typed; selecting everything first when backspaces is -1
    const char* shown; // the input's text after Save
    int stored;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class NumberEntryTest : public test::MainWindowFixture, public ::testing::WithParamInterface<NumberCase> {};

int storedField(const TReader& r, const std::string& field) {
    if (field == "edSiraNo")
        return r.siraNo;
    if (field == "edPort")
        return r.Port;
    if (field == "edCihazNo")
        return r.cihazId;
    return r.sifre;
}

TEST_P(NumberEntryTest, StoresWhatTheInputShows) {
    const auto& c = GetParam();
    auto w = makeWindow();
    QString designedPort;
    QString shown;
    withEditor([&](TfrmInsertEditReader* d) {
        designedPort = d->edPort->text();
        auto* e = d->findChild<qvzTRxCalcEdit*>(c.field);
        ASSERT_NE(e, nullptr);
        e->setFocus();
        if (c.backspaces < 0)
            QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        for (int n = 0; n < c.backspaces; ++n)
            QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, c.typed);
        QTest::mouseClick(d->langSbKaydet, Qt::LeftButton);
        shown = e->text();
    });
    w->langSbYeniClick();
    EXPECT_EQ(designedPort, "5005") << "whole numbers show no decimal places";
    EXPECT_EQ(shown, c.shown);
    ASSERT_EQ(w->terminalTable().size(), 2u);
    EXPECT_EQ(storedField(w->terminalTable()[1], c.field), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Keys, NumberEntryTest,
                         ::testing::Values(NumberCase{"backspaceToEmpty", "edPort", 4, "", "0", 0},
                                           NumberCase{"backspaceAndRetype", "edPort", 2, "71", "5071", 5071},
                                           NumberCase{"minusOnly", "edSiraNo", -1, "-", "0", 0},
                                           NumberCase{"minusAfterDigits", "edCihazNo", -1, "12-", "12", 12},
                                           NumberCase{"negative", "edCihazNo", -1, "-7", "-7", -7},
                                           NumberCase{"noDecimalPoint", "edSiraNo", -1, "12.9", "129", 129},
                                           NumberCase{"beyond32Bits", "edPort", -1, "99999999999",
                                                      "999999999", 999999999},
                                           NumberCase{"passwordErased", "edSifre", 1, "", "0", 0},
                                           NumberCase{"passwordTyped", "edSifre", -1, "-", "0", 0}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace yoklama
