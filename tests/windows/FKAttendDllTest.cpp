// The stand-in FKAttend.dll as the Windows program meets it: loaded by full
// path through the program's own library loader, its exports found by their
// plain names and called with the standard calling convention, talking over
// Winsock to a termsim that runs natively on Linux.
#include "Termsim.h"
#include "platform/CallingConvention.h"
#include "platform/Library.h"

#include <array>
#include <gtest/gtest.h>

namespace yoklama::platform {
namespace {

using namespace yoklama::test;

using ConnectNetFn = int(YOKLAMA_STDCALL*)(int, const char*, int, int, int, int, int);
using HandleFn = int(YOKLAMA_STDCALL*)(int);
using HandleIntFn = int(YOKLAMA_STDCALL*)(int, int);
using StatusFn = int(YOKLAMA_STDCALL*)(int, int, int*);
using GetLogFn = int(YOKLAMA_STDCALL*)(int, int*, int*, int*, double*);
using ConnectCallFn = int(YOKLAMA_STDCALL*)(int, int*);

const char* const ExportNames[] = {
    "FK_ConnectNet",          "FK_DisConnect",      "FK_EnableDevice",       "FK_GetDeviceTime",
    "FK_SetDeviceTime",       "FK_GetDeviceStatus", "FK_LoadGeneralLogData", "FK_GetGeneralLogData",
    "FK_EmptyGeneralLogData", "FK_ReadAllUserID",   "FK_GetAllUserID",       "FK_GetEnrollData",
    "FK_PutEnrollData",       "FK_SaveEnrollData",  "FK_DeleteEnrollData",   "FK_EmptyEnrollData"};

std::unique_ptr<Library> load(const std::filesystem::path& path) {
    Library::Status status{};
    std::string error;
    auto library = Library::loadPath(path, &status, &error);
    EXPECT_EQ(status, Library::Status::Loaded) << error;
    return library;
}

template <class Fn> Fn exported(const Library& library, const char* name) {
    return reinterpret_cast<Fn>(library.resolve(name));
}

TEST(FKAttendDllTest, ExportsGoByTheirPlainNames) {
    const auto library = load(Library::executableFolder() / L"FKAttend.dll");
    ASSERT_NE(library, nullptr);
    for (const char* name : ExportNames)
        EXPECT_NE(library->resolve(name), nullptr) << name;
    EXPECT_EQ(library->resolve("FKTest_ConnectCall"), nullptr) << "the test build's own";
}

// A collection of new records as the Finger Keeper driver makes it.
TEST(FKAttendDllTest, CollectsNewRecordsFromTermsim) {
    const auto library = load(Library::executableFolder() / L"FKAttend.dll");
    ASSERT_NE(library, nullptr);
    const int port = termsimPort(FKAttendTerminal);
    ASSERT_NE(port, 0);
    const int device = termsimTerminals()[FKAttendTerminal].device;

    const int handle =
        exported<ConnectNetFn>(*library, "FK_ConnectNet")(device, "127.0.0.1", port, 3000, 0, 0, 0);
    ASSERT_GT(handle, 0);
    const auto enable = exported<HandleIntFn>(*library, "FK_EnableDevice");
    ASSERT_EQ(enable(handle, 0), 1);
    std::string state = termsimState(FKAttendTerminal);
    EXPECT_EQ(stateValue(state, "enabled"), 0);
    const long long stored = stateValue(state, "recordCount");
    const long long markBefore = stateValue(state, "readMark");

    int count = -1;
    ASSERT_EQ(exported<StatusFn>(*library, "FK_GetDeviceStatus")(handle, 6, &count), 1);
    EXPECT_EQ(count, stored);

    ASSERT_EQ(exported<HandleIntFn>(*library, "FK_LoadGeneralLogData")(handle, 1), 1);
    const auto next = exported<GetLogFn>(*library, "FK_GetGeneralLogData");
    int person = 0, verify = 0, inout = 0;
    double date = 0;
    int result = 0;
    long long fetched = 0;
    while ((result = next(handle, &person, &verify, &inout, &date)) == 1) {
        ++fetched;
        EXPECT_GE(person, 1);
        // 2026-12-01 and later, as automation dates.
        EXPECT_GE(date, 46357.0);
        EXPECT_LT(date, 46400.0);
    }
    EXPECT_EQ(result, 0) << "the end of the read was told to the terminal";
    EXPECT_EQ(fetched, stored - markBefore);
    EXPECT_EQ(stateValue(termsimState(FKAttendTerminal), "readMark"), stored);

    ASSERT_EQ(enable(handle, 1), 1);
    EXPECT_EQ(exported<HandleFn>(*library, "FK_DisConnect")(handle), 1);
    EXPECT_EQ(stateValue(termsimState(FKAttendTerminal), "enabled"), 1);
}

// The test build lacks two exports and keeps each connection attempt's
// arguments, in the order the caller passed them.
TEST(FKAttendDllTest, TheTestBuildKeepsTheConnectionArguments) {
    const auto library = load(Library::executableFolder() / L"fk-test-build" / L"FKAttend.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->resolve("FK_SetDeviceTime"), nullptr);
    EXPECT_EQ(library->resolve("FK_EmptyGeneralLogData"), nullptr);
    const auto connectCall = exported<ConnectCallFn>(*library, "FKTest_ConnectCall");
    ASSERT_NE(connectCall, nullptr);

    const int port = termsimPort(FKAttendTestBuildTerminal);
    const int device = termsimTerminals()[FKAttendTestBuildTerminal].device;
    const int handle =
        exported<ConnectNetFn>(*library, "FK_ConnectNet")(device, "127.0.0.1", port, 2500, 11, 0, 13);
    EXPECT_GT(handle, 0);
    std::array<int, 6> args{};
    ASSERT_EQ(connectCall(0, args.data()), 1);
    EXPECT_EQ(args, (std::array<int, 6>{device, port, 2500, 11, 0, 13}));
    EXPECT_EQ(connectCall(1, args.data()), 0);
    EXPECT_EQ(exported<HandleFn>(*library, "FK_DisConnect")(handle), 1);
}

} // namespace
} // namespace yoklama::platform
