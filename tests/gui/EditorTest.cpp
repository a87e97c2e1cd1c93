#include "app/ReaderGrid.h"
#include "app/TfrmInsertEditReader.h"
#include "controls/TqvzEdit.h"
#include "settings/SettingsFile.h"
#include "support/GuiHelpers.h"
#include "support/MainWindowFixture.h"

#include <QTest>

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

TEST_F(EditorTest, EditWithAnUnknownModelSelectsNoItemAndKeepsTheRowStatus) {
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
    EXPECT_EQ(w->sgReaders->status(2), "Fail.");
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

TEST_F(EditorTest, DeleteRenumbersAndStatusTextsStayInTheirRows) {
    writeIni(ThreeTerminals);
    auto w = makeWindow();
    for (int row = 1; row <= 3; ++row)
        w->sgReaders->setStatus(row, QString("durum %1").arg(row));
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
    EXPECT_EQ(w->sgReaders->status(1), "durum 1");
    EXPECT_EQ(w->sgReaders->status(2), "durum 2") << "the row keeps its status text";
    EXPECT_EQ(w->sgReaders->rowCount(), 2);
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

} // namespace
} // namespace yoklama
