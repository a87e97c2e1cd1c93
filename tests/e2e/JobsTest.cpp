// yoklama-cli --jobs: terminals worked at once into one pair of record files.
// What a walk one terminal after another gives, the parallel walk gives too:
// the same lines, both files equal, every line whole, the same account of the
// run; and a terminal that fails, hangs, is killed or stopped touches no other.
#include "support/CliFixture.h"
#include "support/FileGrowth.h"
#include "support/FingerKeeperTerminals.h"
#include "support/Termsim.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <csignal>

namespace yoklama {
namespace {

using test::CliRun;
using test::terminal;
using test::Termsim;

// A record line of any layout: the first field the terminal's siraNo, then
// the person, whole up to its line end.
const QRegularExpression WholeLine(R"(^\d{3},\d{6,10},\d+,\d{4}/\d{2}/\d{2},\d{2}:\d{2}:\d{2}(,\d+,\d+)?$)");

// The lines of a file, each checked to be whole.
QList<QByteArray> wholeLines(const QByteArray& content, const char* name) {
    QList<QByteArray> lines;
    if (content.isEmpty() || content == "<missing>")
        return lines;
    EXPECT_TRUE(content.endsWith("\r\n")) << name << " ends in half a line";
    lines = content.split('\n');
    lines.removeLast();
    for (auto& l : lines) {
        EXPECT_TRUE(l.endsWith('\r')) << name << ": " << l.toStdString();
        l.chop(1);
        EXPECT_TRUE(WholeLine.match(QString::fromLatin1(l)).hasMatch()) << name << ": " << l.toStdString();
    }
    return lines;
}

QList<QByteArray> sorted(QList<QByteArray> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The records of every terminal of the run, as their lines begin: how many
// lines of each siraNo a file holds.
std::map<int, int> linesPerTerminal(const QList<QByteArray>& lines) {
    std::map<int, int> n;
    for (const QByteArray& l : lines)
        ++n[l.left(3).toInt()];
    return n;
}

class JobsTest : public test::CliFixture {
protected:
    // Moves the record files of a run aside, under a name of its own.
    void keepAs(const QString& prefix) {
        for (const char* name : {"data.txt", "backup.txt", "reddedilen.txt", "yarim-aktarimlar.jnl"}) {
            QFile::remove(dir.filePath(prefix + name));
            QFile::rename(dir.filePath(name), dir.filePath(prefix + name));
        }
    }
};

QJsonArray fkRecords(int n, int rejected) {
    QJsonArray records;
    for (int i = 0; i < n; ++i) {
        const QString time = QStringLiteral("2021-03-%1T08:%2:%3")
                                 .arg(1 + i / 3600 % 28, 2, 10, QChar('0'))
                                 .arg(i / 60 % 60, 2, 10, QChar('0'))
                                 .arg(i % 60, 2, 10, QChar('0'));
        records.append(test::rec(100 + i, time.toLatin1().constData()));
    }
    for (int i = 0; i < rejected; ++i)
        records.append(test::rec(900 + i, "1999-12-31T23:59:59"));
    return records;
}

// Two terminals of every model, answering a little late so that they overlap,
// collected one after another and eight at once, with both Quorvex layouts:
// the same lines in both runs (the rejected records too), both files byte for
// byte equal, the same status lines and summary, the same document.
class SameLinesTest : public JobsTest, public ::testing::WithParamInterface<int> {};

TEST_P(SameLinesTest, EightAtOnceGiveTheLinesOfOneAfterAnother) {
    const int desen = GetParam();
    QJsonArray terminals;
    const char* families[] = {"SBXPC", "SB100DSPC", "FP_CLOCK", "FK524PXN"};
    for (int copy = 0; copy < 2; ++copy) {
        for (int f = 0; f < 4; ++f) {
            QJsonObject t = terminal(families[f], 1, 3000 + 100 * f, 7 * copy + f + 1);
            t["faults"] = QJsonObject{{"delayMs", 20}};
            terminals.append(t);
        }
        terminals.append(test::fkTerminal(1, fkRecords(2000, 3 + copy), QJsonObject{{"delayMs", 20}}));
    }
    Termsim sim(terminals);
    ASSERT_TRUE(sim.started());
    const char* models[] = {"M1 (SBXPC)", "M2 (SB100DSP)", "Quorvex", "Nideka X 659 U", "Finger Keeper 01"};
    std::vector<test::CliReader> readers;
    for (std::size_t i = 0; i < 10; ++i)
        readers.push_back({static_cast<int>(i + 1), models[i % 5], 1, i});
    writeSettings(sim, readers, QStringLiteral("desen=%1").arg(desen));

    const CliRun one = collect({"--all", "--no-delete"});
    EXPECT_EQ(one.exitCode, 1) << "the rejected records warn: " << one.err.toStdString();
    keepAs("one-");
    const CliRun oneJson = collect({"--all", "--no-delete", "--json"});
    keepAs("one-json-");
    const CliRun eightJson = collect({"--all", "--no-delete", "--jobs", "8", "--json"});
    keepAs("eight-json-");
    const CliRun eight = collect({"--all", "--no-delete", "--jobs", "8"});
    const QByteArray data = file("data.txt");
    const QByteArray backup = file("backup.txt");
    const QByteArray rejected = file("reddedilen.txt");

    EXPECT_EQ(eight.exitCode, one.exitCode) << eight.err.toStdString();
    EXPECT_EQ(eight.out, one.out) << "status lines and summary in table order";
    EXPECT_EQ(eight.err, one.err);
    EXPECT_EQ(eightJson.out, oneJson.out);
    EXPECT_TRUE(data == backup) << "the two files differ";
    const QList<QByteArray> oneLines = wholeLines(file("one-data.txt"), "one-data.txt");
    const QList<QByteArray> lines = wholeLines(data, "data.txt");
    EXPECT_EQ(oneLines.size(), 2 * (3000 + 3100 + 3200 + 3300 + 2000));
    EXPECT_TRUE(sorted(lines) == sorted(oneLines)) << "other lines";
    EXPECT_TRUE(lines != oneLines) << "the terminals were collected one after another";
    EXPECT_EQ(linesPerTerminal(lines), linesPerTerminal(oneLines));
    EXPECT_TRUE(sorted(wholeLines(rejected, "reddedilen.txt")) ==
                sorted(wholeLines(file("one-reddedilen.txt"), "one-reddedilen.txt")));
    EXPECT_EQ(rejected.count('\n'), 7);
    for (std::size_t i = 0; i < sim.size(); ++i) {
        EXPECT_TRUE(sim.state(i)["enabled"].toBool()) << i;
        EXPECT_GT(sim.state(i)["recordCount"].toInt(), 0) << "nothing cleared";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SameLinesTest, ::testing::Values(1, 2),
                         [](const auto& p) { return "desen" + std::to_string(p.param); });

} // namespace
} // namespace yoklama
