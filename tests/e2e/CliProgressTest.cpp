#include "support/CliFixture.h"
#include "support/PtyRun.h"
#include "support/Termsim.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using test::terminal;
using test::Termsim;
using CliProgressTest = test::CliFixture;

// What stays on the screen once every redrawn line is gone: a drawing begins
// with a carriage return and lasts until the next one, and the last clearing
// ends with one. A line that was not cleared stays, joined to what follows.
QByteArray withoutRedrawnLines(const QByteArray& screen) {
    return QString::fromUtf8(screen).remove(QRegularExpression("\r[^\r\n]*(?=\r)")).remove('\r').toUtf8();
}

// Run at a terminal, the collection shows each terminal's progress against
// its count and clears it before the terminal's status line; nothing else on
// the screen changes, and the record files get the very bytes of a run whose
// output goes to pipes. --quiet and --json show no progress.
TEST_F(CliProgressTest, ShowsProgressAtATerminalAndWritesTheSameFiles) {
    Termsim sim({terminal("SBXPC", 1, 3000), terminal("FK524PXN", 2, 2000, 2)});
    ASSERT_TRUE(sim.started());
    writeSettings(sim, {{1, "M1 (SBXPC)", 1, 0}, {2, "Nideka X 659 U", 2, 1}}, "scSil=0");
    const test::CliRun piped = collect({"--all"});
    ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    EXPECT_FALSE(piped.err.contains('\r')) << "no progress into a pipe";
    const QByteArray data = file("data.txt");
    const QByteArray backup = file("backup.txt");
    ASSERT_EQ(data.count("\r\n"), 5000);
    ASSERT_TRUE(QFile::remove(dir.filePath("data.txt")));
    ASSERT_TRUE(QFile::remove(dir.filePath("backup.txt")));

    const QStringList env{"XDG_CONFIG_HOME=" + dir.filePath("config")};
    const test::PtyRun tty = test::runOnPty(cliPath(), {"collect", "--settings", ini, "--all"}, env);
    ASSERT_EQ(tty.exitCode, 0) << tty.screen.toStdString();
    EXPECT_EQ(file("data.txt"), data);
    EXPECT_EQ(file("backup.txt"), backup);

    const QString screen = QString::fromUtf8(tty.screen);
    for (std::size_t i = 0; i < 2; ++i) {
        const QString where =
            QStringLiteral("%1. terminal %2:%3: ").arg(i + 1).arg(sim.at(i).host).arg(sim.at(i).port);
        const QString count = i == 0 ? "0 / 3.000 kayıt" : "0 / 2.000 kayıt";
        const qsizetype drawn = screen.indexOf("\r  " + where + count);
        EXPECT_NE(drawn, -1) << where.toStdString() << "\n" << tty.screen.toStdString();
        const QString status =
            QStringLiteral("%1  %2:%3  ").arg(i + 1, 3).arg(sim.at(i).host).arg(sim.at(i).port);
        const qsizetype line = screen.indexOf(status);
        ASSERT_GT(line, drawn) << tty.screen.toStdString();
        EXPECT_TRUE(QRegularExpression("\r +\r$").match(screen.left(line)).hasMatch())
            << "cleared before the status line: " << screen.left(line).right(200).toStdString();
    }
    EXPECT_EQ(withoutRedrawnLines(tty.screen).toStdString(), (piped.out + piped.err).toStdString());

    for (const char* option : {"--quiet", "--json"}) {
        const test::PtyRun other =
            test::runOnPty(cliPath(), {"collect", "--settings", ini, "--all", option}, env);
        EXPECT_EQ(other.exitCode, 0) << option;
        EXPECT_FALSE(other.screen.contains('\r')) << option << ": " << other.screen.toStdString();
    }
}

} // namespace
} // namespace yoklama
