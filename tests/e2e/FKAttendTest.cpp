/*
 * Drives the exports of FKAttend.dll with a simulated terminal at the other end, and checks how
 * Library finds and loads such a file. The fixture loads the library from the test binaries'
 * folder, and fn turns an export's name into a typed function pointer. The long test follows one
 * handle from connect to disconnect, then compares the simulator's own state with what the calls
 * reported. The LibraryTest cases need no terminal and look only at the returned pointer, the
 * status and the error text.
 */
#include "platform/Library.h"
#include "support/Termsim.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using platform::Library;
using test::Termsim;

// The exports as the library declares them (no calling convention on this platform).
using ConnectNet = int (*)(int, const char*, int, int, int, int, int);
using OneInt = int (*)(int);
using TwoInts = int (*)(int, int);
using SetTime = int (*)(int, double);
using GetTime = int (*)(int, double*);
using Status = int (*)(int, int, int*);
using GetLog = int (*)(int, int*, int*, int*, double*);
using GetUser = int (*)(int, int*);
using GetEnroll = int (*)(int, int, int, int*, int*);
using PutEnroll = int (*)(int, int, int, const int*, int);
using DeleteEnroll = int (*)(int, int, int);

const char* const Exports[] = {
    "FK_ConnectNet",          "FK_DisConnect",      "FK_EnableDevice",       "FK_GetDeviceTime",
    "FK_SetDeviceTime",       "FK_GetDeviceStatus", "FK_LoadGeneralLogData", "FK_GetGeneralLogData",
    "FK_EmptyGeneralLogData", "FK_ReadAllUserID",   "FK_GetAllUserID",       "FK_GetEnrollData",
    "FK_PutEnrollData",       "FK_SaveEnrollData",  "FK_DeleteEnrollData",   "FK_EmptyEnrollData"};

class FKAttendTest : public ::testing::Test {
protected:
    std::unique_ptr<Library> lib;
    void SetUp() override {
        Library::Status status{};
        lib = Library::loadPath((test::binDir() + "/FKAttend.dll").toStdString(), &status);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use lib
        // without a null check.
        ASSERT_EQ(status, Library::Status::Loaded);
    }
    // The cast is unchecked: F must match the export's real signature, and an unknown name yields
    // a null pointer that must not be called. Use the result only while lib is alive.
    template <class F> F fn(const char* name) { return reinterpret_cast<F>(lib->resolve(name)); }
};

TEST_F(FKAttendTest, ExportsAllSixteenByName) {
    for (const char* e : Exports)
        EXPECT_NE(lib->resolve(e), nullptr) << e;
    // The counter-check: without it, a resolve that returned something for any name would pass the
    // loop above.
    EXPECT_EQ(lib->resolve("FK_NoSuchFunction"), nullptr);
}

TEST_F(FKAttendTest, CollectsClocksAndKeepsTemplatesAgainstTermsim) {
    QJsonObject t{
        {"family", "FKAttend"},
        {"device", 6},
        {"password", 12},
        {"records", QJsonArray{QJsonObject{
                        {"person", 4711}, {"time", "2021-03-05T08:07:09"}, {"verify", 2}, {"inout", 1}}}}};
    Termsim sim({t});
    ASSERT_TRUE(sim.started());
    const QByteArray host = sim.at(0).host.toLatin1();
    auto connect = fn<ConnectNet>("FK_ConnectNet");
    // Each refused attempt changes one value of the good call below: here password 13 for 12, next
    // device 7 for 6. A refusal is 0, a usable handle is positive.
    EXPECT_EQ(connect(6, host.constData(), sim.at(0).port, 2000, 0, 13, 1234), 0) << "wrong password";
    EXPECT_EQ(connect(7, host.constData(), sim.at(0).port, 2000, 0, 12, 1234), 0) << "wrong device";
    const int h = connect(6, host.constData(), sim.at(0).port, 2000, 0, 12, 1234);
    ASSERT_GT(h, 0);

    EXPECT_EQ(fn<TwoInts>("FK_EnableDevice")(h, 0), 1);
    // 2030-01-02 03:04:05 as an automation date.
    const double when = 47485.0 + (3 * 3600 + 4 * 60 + 5) / 86400.0;
    EXPECT_EQ(fn<SetTime>("FK_SetDeviceTime")(h, when), 1);
    double got = 0;
    EXPECT_EQ(fn<GetTime>("FK_GetDeviceTime")(h, &got), 1);
    // The clock may run on between the two calls, so five seconds of drift are allowed. The time
    // part of when is 11045 / 86400, about 0.1278 of a day.
    EXPECT_NEAR(got, when, 5.0 / 86400);
    int count = 0;
    EXPECT_EQ(fn<Status>("FK_GetDeviceStatus")(h, 6, &count), 1);
    EXPECT_EQ(count, 1);

    EXPECT_EQ(fn<TwoInts>("FK_LoadGeneralLogData")(h, 1), 1);
    int person = 0, verify = 0, inout = 0;
    double date = 0;
    auto getLog = fn<GetLog>("FK_GetGeneralLogData");
    // Loading has to come first; each call then hands out one record through the pointers, and 0
    // marks the end, as the second call shows.
    ASSERT_EQ(getLog(h, &person, &verify, &inout, &date), 1);
    EXPECT_EQ(person, 4711);
    EXPECT_EQ(verify, 2);
    EXPECT_EQ(inout, 1);
    EXPECT_NEAR(date, 44260.0 + (8 * 3600 + 7 * 60 + 9) / 86400.0, 1e-9); // 2021-03-05 08:07:09
    EXPECT_EQ(getLog(h, &person, &verify, &inout, &date), 0);

    const int values[] = {5, -6, 7};
    EXPECT_EQ(fn<PutEnroll>("FK_PutEnrollData")(h, 9, 1, values, 3), 1);
    EXPECT_EQ(fn<OneInt>("FK_SaveEnrollData")(h), 1);
    int buf[8] = {};
    // Goes in as the capacity of buf and comes back as the number of values stored: 8 in, 3 out.
    int n = 8;
    EXPECT_EQ(fn<GetEnroll>("FK_GetEnrollData")(h, 9, 1, buf, &n), 1);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(buf[1], -6);
    EXPECT_EQ(fn<OneInt>("FK_ReadAllUserID")(h), 1);
    int user = 0;
    EXPECT_EQ(fn<GetUser>("FK_GetAllUserID")(h, &user), 1);
    EXPECT_EQ(user, 9);
    EXPECT_EQ(fn<GetUser>("FK_GetAllUserID")(h, &user), 0);
    EXPECT_EQ(fn<DeleteEnroll>("FK_DeleteEnrollData")(h, 9, 1), 1);
    EXPECT_EQ(fn<DeleteEnroll>("FK_DeleteEnrollData")(h, 9, 1), 0) << "nothing left to delete";
    // Emptying succeeds even though the only template, that of user 9, has just been deleted.
    EXPECT_EQ(fn<OneInt>("FK_EmptyEnrollData")(h), 1);
    EXPECT_EQ(fn<OneInt>("FK_EmptyGeneralLogData")(h), 1);
    EXPECT_EQ(fn<TwoInts>("FK_EnableDevice")(h, 1), 1);
    fn<OneInt>("FK_DisConnect")(h);
    EXPECT_EQ(fn<TwoInts>("FK_EnableDevice")(h, 1), 0) << "a closed handle does nothing";

    const QJsonObject s = sim.state(0);
    EXPECT_EQ(s["recordCount"].toInt(), 0);
    EXPECT_EQ(s["readMark"].toInt(), 0);
    EXPECT_TRUE(s["enabled"].toBool());
    EXPECT_EQ(s["clockSetCount"].toInt(), 1);
    // The prefix leaves the minute's last digit and the seconds open: set to 03:04:05, the clock
    // may run to 03:09:59 before this fails.
    EXPECT_TRUE(s["clock"].toString().startsWith("2030-01-02T03:0"));
}

TEST(LibraryTest, NotFoundAndCannotLoadAreTold) {
    QTemporaryDir dir;
    Library::Status status{};
    std::string error;
    EXPECT_EQ(Library::loadPath(dir.filePath("FKAttend.dll").toStdString(), &status, &error), nullptr);
    EXPECT_EQ(status, Library::Status::NotFound);
    QFile bad(dir.filePath("FKAttend.dll"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a library");
    // Closing flushes the text to disk, so the loader meets a file with wrong content at the path
    // that was missing before.
    bad.close();
    EXPECT_EQ(Library::loadPath(dir.filePath("FKAttend.dll").toStdString(), &status, &error), nullptr);
    EXPECT_EQ(status, Library::Status::CannotLoad);
    EXPECT_FALSE(error.empty());
}

// A library of the same name in the current directory is never loaded: only
// the executable's folder counts, so a file planted where the program is
// started cannot run its code.
TEST(LibraryTest, PlantedLibraryInTheCurrentDirectoryIsNeverLoaded) {
    QTemporaryDir dir;
    // A loadable library under another name: if load looked in the current directory it would
    // succeed, so NotFound below is real evidence.
    ASSERT_TRUE(QFile::copy(test::binDir() + "/FKAttend.dll", dir.filePath("planted.dll")));
    // This one has the right name but cannot be loaded; picking it would give CannotLoad instead
    // of Loaded.
    QFile decoy(dir.filePath("FKAttend.dll"));
    ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
    decoy.write("not the library beside the program");
    decoy.close();
    // The current directory belongs to the whole process, so it is put back at the end for the
    // tests that follow.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    Library::Status status{};
    std::string error;
    EXPECT_EQ(Library::load("planted.dll", &status, &error), nullptr);
    EXPECT_EQ(status, Library::Status::NotFound) << error;
    const auto lib = Library::load("FKAttend.dll", &status, &error);
    EXPECT_EQ(status, Library::Status::Loaded) << error;
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(QFileInfo(QString::fromStdString(lib->path().string())).absolutePath(),
              QFileInfo(test::binDir()).absoluteFilePath());
    EXPECT_NE(lib->resolve("FK_ConnectNet"), nullptr);
    // Names with a folder part are refused too, even "./planted.dll", which does exist in the
    // current directory.
    for (const char* outside : {"../FKAttend.dll", "./planted.dll"}) {
        EXPECT_EQ(Library::load(outside, &status, &error), nullptr) << outside;
        EXPECT_EQ(status, Library::Status::NotFound) << outside;
    }
    QDir::setCurrent(before);
}

} // namespace
} // namespace yoklama
