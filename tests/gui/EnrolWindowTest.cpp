#include "app/ReaderGrid.h"
#include "support/GuiHelpers.h"
#include "support/MainWindowFixture.h"
#include "support/Termsim.h"

#include <QPlainTextEdit>
#include <QTest>

namespace yoklama {
namespace {

using test::Termsim;

class EnrolWindowTest : public test::MainWindowFixture {};

// An operator reads a Quorvex terminal that holds no template yet (the
// tooltip rightly says the read failed), writes a template with one mistyped
// line (rightly noted), then reads the template back successfully. After each
// action the tooltip must tell that action's outcome; a read that worked must
// not still say that a read failed or that lines were sent as 0.
TEST_F(EnrolWindowTest, TheTooltipTellsTheLastEnrolmentActionOnly) {
    Termsim sim({QJsonObject{{"family", "FP_CLOCK"}, {"device", 1}}});
    ASSERT_TRUE(sim.started());
    writeIni(QStringLiteral("[READERS]\ncount=1\n[OUTPUT]\npath=%1/\nbackup=%1/\n"
                            "[READER_1]\nsiraNo=1\nIP=127.0.0.1\nPort=%2\ncihazId=1\nmodel=Quorvex\n")
                 .arg(dir.path())
                 .arg(sim.at(0).port)
                 .toUtf8());
    auto w = makeWindow();
    w->show();
    w->sgReaders->setCurrentGridRow(1);

    QTest::mouseClick(w->SbOku, Qt::LeftButton);

    ASSERT_TRUE(test::waitForRun(*w));
    ASSERT_TRUE(w->sgReaders->statusDetail(1).contains(QString::fromUtf8("şablon okunamadı")))
        << w->sgReaders->statusDetail(1).toStdString();

    w->mParmakIzi->setPlainText("11\n22\n3g\n44");
    QTest::mouseClick(w->sbYaz, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    EXPECT_EQ(w->sgReaders->statusDetail(1), QString::fromUtf8("1 satır sayı değil, 0 gönderildi: 3"));

    w->mParmakIzi->clear();
    QTest::mouseClick(w->SbOku, Qt::LeftButton);
    ASSERT_TRUE(test::waitForRun(*w));
    const QStringList lines = w->mParmakIzi->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 354) << "the read worked";
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"11", "22", "0", "44"}));
    EXPECT_EQ(w->sgReaders->statusDetail(1).toStdString(), "")
        << "a successful read still shows the last write's note";
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
}

} // namespace
} // namespace yoklama
