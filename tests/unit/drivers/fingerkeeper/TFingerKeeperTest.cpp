#include "drivers/fingerkeeper/TFingerKeeper.h"
#include "drivers/fingerkeeper/FingerKeeperDriver.h"
#include "platform/Errors.h"
#include "platform/Library.h"
#include "support/FakeWindow.h"
#include "support/FingerKeeperTerminals.h"
#include "support/FixedPlatform.h"
#include "support/RecordingControl.h"
#include "support/Termsim.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using test::fkTerminal;
using test::rec;
using test::Termsim;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string Plus(72, '+');
const std::string Dash72(72, '-');

std::filesystem::path binFolder() {
    return std::filesystem::path(test::binDir().toStdString());
}
std::filesystem::path testBuildFolder() {
    return binFolder() / "fk-test-build";
}

// The wrapper itself against the stand-in library, its trace read through the sink.
class TFingerKeeperTest : public ::testing::Test {
protected:
    test::RecordingTrace trace;
    test::FixedRegionalSettings regional;
    QTemporaryDir dir;

    std::unique_ptr<TFingerKeeper> make(const std::filesystem::path& folder,
                                        const QString& host = "127.0.0.1", int port = 1, int device = 1,
                                        int password = 0) {
        return std::make_unique<TFingerKeeper>(
            TFingerKeeper::Environment{folder, &trace, &regional}, device, host.toStdString(),
            fingerkeeper::ConnectArg7, port, fingerkeeper::ConnectArg4, fingerkeeper::ConnectArg5, password);
    }
    // The trace without its time stamps, after checking their form.
    std::vector<std::string> messages(const char* timeSeparator = ":") {
        const QRegularExpression stamp(
            QStringLiteral("^\\[\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d%1\\d\\d%1\\d\\d\\](.*)$")
                .arg(QRegularExpression::escape(timeSeparator)));
        std::vector<std::string> out;
        for (const auto& l : trace.lines) {
            const auto m = stamp.match(QString::fromStdString(l));
            EXPECT_TRUE(m.hasMatch()) << l;
            out.push_back(m.captured(1).toStdString());
        }
        trace.lines.clear();
        return out;
    }
};

TEST_F(TFingerKeeperTest, AFolderWithoutTheLibraryGivesMinusOneAndNoCall) {
    auto fk = make(std::filesystem::path(dir.path().toStdString()));
    EXPECT_EQ(fk->loadStatus(), -1);
    EXPECT_THAT(messages(),
                ElementsAre("[Lumetra.create]-" + Plus, "[Lumetra.create]-FKAttend.dll bulunamadı.",
                            "[Lumetra.create]-" + std::string(75, '-')));
    EXPECT_FALSE(fk->connect());
    EXPECT_THAT(messages(), ElementsAre("[Lumetra.connect]-" + Plus, "[Lumetra.connect]-" + Dash72));
    EXPECT_FALSE(fk->cihazDurumuAyarla(1));
    EXPECT_THAT(messages(),
                ElementsAre("[Lumetra.cihazDurumuAyarla]-" + Plus, "[Lumetra.connect]-" + Plus,
                            "[Lumetra.connect]-" + Dash72, "[Lumetra.cihazDurumuAyarla]-" + Dash72));
    fk.reset();
    // Nothing loaded: the destroy does not disconnect.
    EXPECT_THAT(messages(), ElementsAre("[Lumetra.destroy]-" + Plus, "[Lumetra.destroy]-" + Dash72));
}

// The library is looked for in the given folder only: one in the current
// directory is never taken.
TEST_F(TFingerKeeperTest, ALibraryInTheCurrentDirectoryIsNotLooked) {
    ASSERT_TRUE(QFile::copy(test::binDir() + "/FKAttend.dll", dir.filePath("FKAttend.dll")));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QTemporaryDir empty;
    auto fk = make(std::filesystem::path(empty.path().toStdString()));
    QDir::setCurrent(before);
    EXPECT_EQ(fk->loadStatus(), -1);
}

TEST_F(TFingerKeeperTest, AFileThatIsNoLibraryGivesMinusTwo) {
    QFile bad(dir.filePath("FKAttend.dll"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("MZ but nothing else");
    bad.close();
    auto fk = make(std::filesystem::path(dir.path().toStdString()));
    EXPECT_EQ(fk->loadStatus(), -2);
    EXPECT_THAT(messages(),
                ElementsAre("[Lumetra.create]-" + Plus, "[Lumetra.create]-FKAttend.dll kullanılamıyor.",
                            "[Lumetra.create]-" + std::string(75, '-')));
    EXPECT_THAT(fk->lastFailure(), HasSubstr("kullanılamıyor"));
}

// Every operation after a failed connection tries again, each time with the
// device number first and the fixed arguments after the terminal's own.
TEST_F(TFingerKeeperTest, EveryOperationConnectsAgainWithTheDeviceNumberFirst) {
    platform::Library::Status status{};
    // Held for the whole test, so the library keeps its record of the calls.
    const auto lib = platform::Library::loadPath(testBuildFolder() / "FKAttend.dll", &status);
    ASSERT_EQ(status, platform::Library::Status::Loaded);
    using CallFn = int (*)(int, int*);
    const auto call = reinterpret_cast<CallFn>(lib->resolve("FKTest_ConnectCall"));
    ASSERT_NE(call, nullptr);
    int first = 0;
    for (int args[6]; call(first, args) == 1;)
        ++first;

    Termsim sim({fkTerminal(6, {}, QJsonObject{{"refuse", true}})});
    ASSERT_TRUE(sim.started());
    auto fk = make(testBuildFolder(), sim.at(0).host, sim.at(0).port, 6, 42);
    ASSERT_EQ(fk->loadStatus(), 0);
    messages();
    EXPECT_FALSE(fk->connect());
    EXPECT_THAT(messages(), ElementsAre("[Lumetra.connect]-" + Plus,
                                        "[Lumetra.connect]-FK_ConnectNet fonksionu BAŞARISIZ.",
                                        "[Lumetra.connect]-" + Dash72));
    EXPECT_FALSE(fk->cihazDurumuAyarla(0));
    // The inner connect's lines sit between the operation's own.
    EXPECT_THAT(messages(),
                ElementsAre("[Lumetra.cihazDurumuAyarla]-" + Plus, "[Lumetra.connect]-" + Plus,
                            "[Lumetra.connect]-FK_ConnectNet fonksionu BAŞARISIZ.",
                            "[Lumetra.connect]-" + Dash72, "[Lumetra.cihazDurumuAyarla]-" + Dash72));
    std::int32_t count = 0;
    EXPECT_FALSE(fk->cihazStatusuOku(6, count));
    EXPECT_FALSE(fk->readAllGLogData(1));
    int args[6];
    int attempts = 0;
    for (int i = first; call(i, args) == 1; ++i, ++attempts)
        EXPECT_THAT(args, ElementsAre(6, sim.at(0).port, 5000, 0, 42, fingerkeeper::ConnectArg7)) << i;
    EXPECT_EQ(attempts, 4);
}

TEST_F(TFingerKeeperTest, AMissingExportFailsOnlyItsOperation) {
    Termsim sim({fkTerminal(1, {rec(5, "2021-03-05T08:07:09")})});
    ASSERT_TRUE(sim.started());
    auto fk = make(testBuildFolder(), sim.at(0).host, sim.at(0).port);
    ASSERT_EQ(fk->loadStatus(), 0);
    EXPECT_FALSE(fk->hasEntry(TFingerKeeper::SetDeviceTime));
    EXPECT_FALSE(fk->hasEntry(TFingerKeeper::EmptyGeneralLogData));
    EXPECT_TRUE(fk->hasEntry(TFingerKeeper::EnableDevice));
    ASSERT_TRUE(fk->connect());
    messages();
    EXPECT_FALSE(fk->saatTarihYaz(45000.5));
    EXPECT_THAT(messages(), ElementsAre("[Lumetra.saatTarihYaz]-" + Plus,
                                        "[Lumetra.saatTarihYaz]-Can not find function in dll...",
                                        "[Lumetra.saatTarihYaz]-" + std::string(73, '-')));
    EXPECT_FALSE(fk->clearGLogData());
    EXPECT_TRUE(fk->cihazDurumuAyarla(1));
    EXPECT_EQ(sim.state(0)["recordCount"].toInt(), 1);
}

TEST_F(TFingerKeeperTest, AReadOnAConnectedWrapperTracesTwoLinesARecord) {
    Termsim sim({fkTerminal(3, {rec(4711, "2021-03-05T08:07:09", 2, 1)})});
    ASSERT_TRUE(sim.started());
    regional.time = ".";
    auto fk = make(binFolder(), sim.at(0).host, sim.at(0).port, 3);
    ASSERT_EQ(fk->loadStatus(), 0);
    messages(".");
    ASSERT_TRUE(fk->connect());
    ASSERT_TRUE(fk->readAllGLogData(0));
    EXPECT_THAT(messages("."), ElementsAre("[Lumetra.connect]-" + Plus, "[Lumetra.connect]-" + Dash72,
                                           "[Lumetra.readAllGLogData]-" + Plus,
                                           "[Lumetra.readAllGLogData]-" + std::string(73, '-')));
    std::int32_t person = 0, second = 0, third = 0;
    double date = 0;
    ASSERT_TRUE(fk->getAllGLogData(person, second, third, date));
    EXPECT_THAT(messages("."),
                ElementsAre("[Lumetra.getAllGLogData]-" + Plus, "[Lumetra.getAllGLogData]-" + Dash72));
    EXPECT_EQ(person, 4711);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 1);
    EXPECT_FALSE(fk->getAllGLogData(person, second, third, date));
    fk->disconnect();
    messages(".");
    fk.reset();
    // The destroy disconnects once more.
    EXPECT_THAT(messages("."), ElementsAre("[Lumetra.destroy]-" + Plus, "[Lumetra.disconnet]-" + Plus,
                                           "[Lumetra.disconnet]-" + Dash72, "[Lumetra.destroy]-" + Dash72));
}

// The clock sequence through the real library, in this process.
class TFingerKeeperSetClockTest : public ::testing::Test {
protected:
    std::vector<std::string> events;
    test::RecordingFactory factory{events};
    test::FakeWindow host{factory, events};

    void SetUp() override { host.libraries = binFolder(); }
    void terminalAt(const Termsim& sim, int device) {
        host.table = {TReader{1, sim.at(0).host, sim.at(0).port, device, 0, "Finger Keeper 01"}};
    }
    std::string detail() const { return host.details.count(0) ? host.details.at(0).toStdString() : "<none>"; }
};

TEST_F(TFingerKeeperSetClockTest, SetsTheClockAndPutsTheTerminalBackIntoOperation) {
    Termsim sim({fkTerminal(4, {})});
    ASSERT_TRUE(sim.started());
    terminalAt(sim, 4);
    fingerkeeper::SetClock(host, 0);
    EXPECT_THAT(events, ElementsAre("status( Bağlanıyor...)", "pump", "status( Saat & Tarih Ayarlandı.)"));
    EXPECT_EQ(detail(), "");
    const QJsonObject s = sim.state(0);
    EXPECT_EQ(s["clockSetCount"].toInt(), 1);
    EXPECT_TRUE(s["enabled"].toBool());
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
    // Every operation traced, the wrapper destroyed at the end.
    ASSERT_FALSE(host.trace.lines.empty());
    EXPECT_THAT(host.trace.lines.back(), HasSubstr("][Lumetra.destroy]-" + Dash72));
}

// No pump and no clock call when the connection or the disable failed; the
// closing enable still runs (and connects once more for it).
TEST_F(TFingerKeeperSetClockTest, FailuresEndWithNoConnectionAndAReason) {
    const struct {
        const char* name;
        QJsonObject faults;
        const char* reason;
    } cases[] = {
        {"unreachable", QJsonObject{{"refuse", true}}, "bağlantı başarısız"},
        {"disable refused", QJsonObject{{"fail", QJsonArray{"enable"}}},
         "terminali devre dışı bırakma başarısız"},
        {"clock refused", QJsonObject{{"fail", QJsonArray{"setTime"}}}, "saat ayarı başarısız"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        Termsim sim({fkTerminal(4, {}, c.faults)});
        ASSERT_TRUE(sim.started());
        terminalAt(sim, 4);
        fingerkeeper::SetClock(host, 0);
        EXPECT_EQ(events.back(), "status( Bağlantı YOK.)");
        EXPECT_EQ(std::count(events.begin(), events.end(), "pump"),
                  std::string(c.name) == "clock refused" ? 1 : 0);
        EXPECT_THAT(detail(), HasSubstr(c.reason));
        EXPECT_EQ(test::liveSdkObjects(factory), 0);
    }
}

// The commands write nothing to the log panel. A terminal that goes away after
// it was taken out of operation may stay disabled: that is said in the status
// detail (which yoklama-cli prints on standard error), and only there.
TEST_F(TFingerKeeperSetClockTest, ATerminalLeftDisabledIsToldInTheDetailAndNotInTheLog) {
    auto sim = std::make_unique<Termsim>(QJsonArray{fkTerminal(4, {})});
    ASSERT_TRUE(sim->started());
    terminalAt(*sim, 4);
    // The one pump comes between taking the terminal out of operation and
    // setting its clock.
    host.onPump = [&] { sim.reset(); };
    fingerkeeper::SetClock(host, 0);
    EXPECT_EQ(host.status(0), " Bağlantı YOK.");
    EXPECT_TRUE(host.log.empty()) << host.log.front();
    EXPECT_THAT(detail(), HasSubstr("saat ayarı başarısız"));
    EXPECT_THAT(detail(), HasSubstr("; terminal devre dışı kalmış olabilir"));
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
}

// An error raised while the sequence lets the window repaint ends the command:
// the terminal is put back into operation first, and its cell says it failed,
// and why, instead of the stage it was at.
TEST_F(TFingerKeeperSetClockTest, AnErrorDuringThePumpEndsWithTheFailureTextAndTheReason) {
    Termsim sim({fkTerminal(4, {})});
    ASSERT_TRUE(sim.started());
    terminalAt(sim, 4);
    host.onPump = [] { throw IoError("pencere hatası"); };
    EXPECT_THROW(fingerkeeper::SetClock(host, 0), IoError);
    EXPECT_EQ(host.status(0).toStdString(), " Bağlantı YOK.");
    ASSERT_EQ(host.results.count(0), 1u);
    EXPECT_EQ(host.results[0].outcome, Outcome::Failed);
    EXPECT_THAT(detail(), HasSubstr("pencere hatası"));
    EXPECT_TRUE(sim.state(0)["enabled"].toBool());
    EXPECT_EQ(test::liveSdkObjects(factory), 0);
}

TEST_F(TFingerKeeperSetClockTest, WithoutTheLibraryNoConnectionIsTriedAndTheTraceSaysWhy) {
    QTemporaryDir empty;
    host.libraries = std::filesystem::path(empty.path().toStdString());
    Termsim sim({fkTerminal(4, {})});
    ASSERT_TRUE(sim.started());
    terminalAt(sim, 4);
    fingerkeeper::SetClock(host, 0);
    EXPECT_THAT(events, ElementsAre("status( Bağlanıyor...)", "status( Bağlantı YOK.)"));
    EXPECT_THAT(detail(), HasSubstr("FKAttend.dll bulunamadı"));
    ASSERT_GE(host.trace.lines.size(), 3u);
    EXPECT_THAT(host.trace.lines[1], HasSubstr("][Lumetra.create]-FKAttend.dll bulunamadı."));
    EXPECT_THAT(host.trace.lines[2], HasSubstr("][Lumetra.create]-" + std::string(75, '-')));
    EXPECT_EQ(sim.state(0)["clockSetCount"].toInt(), 0);
}

} // namespace
} // namespace yoklama
