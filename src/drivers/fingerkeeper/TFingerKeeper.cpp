#include "drivers/fingerkeeper/TFingerKeeper.h"

#include "collect/RecordLine.h"
#include "platform/CallingConvention.h"
#include "platform/DebugOutput.h"
#include "platform/Library.h"
#include "platform/LocalTime.h"
#include "platform/RegionalSettings.h"
#include "qtpath/QtPath.h"

#include <cstdio>

namespace yoklama {
namespace {

using ConnectNetFn = int(YOKLAMA_STDCALL*)(int, const char*, int, int, int, int, int);
using HandleFn = int(YOKLAMA_STDCALL*)(int);
using HandleIntFn = int(YOKLAMA_STDCALL*)(int, int);
using SetTimeFn = int(YOKLAMA_STDCALL*)(int, double);
using StatusFn = int(YOKLAMA_STDCALL*)(int, int, int*);
using GetLogFn = int(YOKLAMA_STDCALL*)(int, int*, int*, int*, double*);

constexpr const char* Plus = "++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++";

} // namespace

const std::array<const char*, TFingerKeeper::EntryCount> TFingerKeeper::ExportNames = {
    "FK_ConnectNet",          "FK_DisConnect",      "FK_EnableDevice",       "FK_GetDeviceTime",
    "FK_SetDeviceTime",       "FK_GetDeviceStatus", "FK_LoadGeneralLogData", "FK_GetGeneralLogData",
    "FK_EmptyGeneralLogData", "FK_ReadAllUserID",   "FK_GetAllUserID",       "FK_GetEnrollData",
    "FK_PutEnrollData",       "FK_SaveEnrollData",  "FK_DeleteEnrollData",   "FK_EmptyEnrollData"};

std::atomic<int> TFingerKeeper::s_live{0};

int TFingerKeeper::liveInstances() {
    return s_live.load();
}

TFingerKeeper::TFingerKeeper(Environment env, std::int32_t machineNumber, std::string ipAddress,
                             std::int32_t connectArg7, std::int32_t port, std::int32_t connectArg4,
                             std::int32_t connectArg5, std::int32_t password)
    : m_env(std::move(env)) {
    constexpr std::string_view op = "Lumetra.create";
    open(op);
    m_connected = false;
    m_loadStatus = 0;
    m_connectionHandle = 0;
    m_machineNumber = machineNumber;
    m_ipAddress = std::move(ipAddress);
    m_connectArg7 = connectArg7;
    m_port = port;
    m_connectArg4 = connectArg4;
    m_connectArg5 = connectArg5;
    m_password = password;

    // Only the given folder (the executable's) is looked at, for the test and
    // for the load: a file of this name in the current directory or on a search
    // path would run its code in this process.
    const std::filesystem::path file = m_env.folder / LibraryFile;
    platform::Library::Status status{};
    std::string error;
    m_libraryHandle = m_env.folder.empty() ? nullptr : platform::Library::loadPath(file, &status, &error);
    if (m_env.folder.empty())
        status = platform::Library::Status::NotFound;
    if (status == platform::Library::Status::NotFound) {
        m_loadStatus = -1;
        m_lastFailure = std::string(LibraryFile) + " bulunamadı: " + pathText(file);
        trace(op, "FKAttend.dll bulunamadı.");
    } else if (!m_libraryHandle) {
        m_loadStatus = -2;
        m_lastFailure = std::string(LibraryFile) + " kullanılamıyor: " + error;
        trace(op, "FKAttend.dll kullanılamıyor.");
    } else {
        for (int i = 0; i < EntryCount; ++i)
            m_entryPoints[i] = m_libraryHandle->resolve(ExportNames[i]);
    }
    close(op, 75);
}

TFingerKeeper::~TFingerKeeper() {
    constexpr std::string_view op = "Lumetra.destroy";
    open(op);
    if (m_libraryHandle)
        disconnect();
    m_libraryHandle.reset();
    close(op);
}

void TFingerKeeper::trace(std::string_view operation, std::string_view message) const {
    // A line a record costs more than the record itself when nobody reads it.
    if (m_env.trace == nullptr || !m_env.trace->listening())
        return;
    const std::tm t = platform::localTimeNow();
    const std::string sep = m_env.regional != nullptr
                                ? RegionalSeparators::fromSettings("/", m_env.regional->timeSeparator()).time
                                : std::string(":");
    char date[48];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    char hh[16], nn[16], ss[16];
    std::snprintf(hh, sizeof hh, "%02d", t.tm_hour);
    std::snprintf(nn, sizeof nn, "%02d", t.tm_min);
    std::snprintf(ss, sizeof ss, "%02d", t.tm_sec);
    std::string line = "[";
    line.append(date).append(" ").append(hh).append(sep).append(nn).append(sep).append(ss);
    line.append("][").append(operation).append("]-").append(message);
    m_env.trace->write(line);
}

void TFingerKeeper::open(std::string_view operation) const {
    trace(operation, Plus);
}

void TFingerKeeper::close(std::string_view operation, int dashes) const {
    trace(operation, std::string(static_cast<std::size_t>(dashes), '-'));
}

bool TFingerKeeper::connect() {
    constexpr std::string_view op = "Lumetra.connect";
    open(op);
    m_connected = false;
    if (m_loadStatus != 0) {
        close(op);
        return false;
    }
    const auto fn = reinterpret_cast<ConnectNetFn>(m_entryPoints[ConnectNet]);
    if (fn == nullptr) {
        m_lastFailure = std::string(ExportNames[ConnectNet]) + " kütüphanede yok";
        trace(op, "Can not find function in dll...");
        close(op);
        return false;
    }
    // The device number always goes first, on a retry after a failure too.
    m_connectionHandle = fn(m_machineNumber, m_ipAddress.c_str(), m_port, m_connectArg4, m_connectArg5,
                            m_password, m_connectArg7);
    if (m_connectionHandle > 0) {
        m_connected = true;
        close(op);
        return true;
    }
    m_lastFailure = "FK_ConnectNet başarısız (" + m_ipAddress + ":" + std::to_string(m_port) + ")";
    trace(op, "FK_ConnectNet fonksionu BAŞARISIZ.");
    close(op);
    return false;
}

template <class Fn, class Call>
bool TFingerKeeper::flagOperation(std::string_view operation, Entry e, Call call) {
    open(operation);
    m_lastResult = 0;
    const int dashes =
        operation == "Lumetra.readAllGLogData" || operation == "Lumetra.saatTarihYaz" ? 73 : 72;
    if (!m_connected)
        connect();
    if (!m_connected) {
        close(operation, dashes);
        return false;
    }
    const auto fn = reinterpret_cast<Fn>(m_entryPoints[e]);
    if (fn == nullptr) {
        m_lastFailure = std::string(ExportNames[e]) + " kütüphanede yok";
        trace(operation, "Can not find function in dll...");
        close(operation, dashes);
        return false;
    }
    const int result = call(fn);
    m_lastResult = result;
    if (result != 1)
        m_lastFailure = std::string(ExportNames[e]) + " sonucu " + std::to_string(result);
    close(operation, dashes);
    return result == 1;
}

bool TFingerKeeper::cihazDurumuAyarla(std::int32_t flag) {
    return flagOperation<HandleIntFn>("Lumetra.cihazDurumuAyarla", EnableDevice,
                                      [&](HandleIntFn fn) { return fn(m_connectionHandle, flag); });
}

bool TFingerKeeper::cihazStatusuOku(std::int32_t item, std::int32_t& value) {
    return flagOperation<StatusFn>("Lumetra.cihazStatusuOku", GetDeviceStatus, [&](StatusFn fn) {
        int v = 0;
        const int result = fn(m_connectionHandle, item, &v);
        if (result == 1)
            value = v;
        return result;
    });
}

bool TFingerKeeper::saatTarihYaz(double dateTime) {
    return flagOperation<SetTimeFn>("Lumetra.saatTarihYaz", SetDeviceTime,
                                    [&](SetTimeFn fn) { return fn(m_connectionHandle, dateTime); });
}

bool TFingerKeeper::readAllGLogData(std::int32_t flag) {
    return flagOperation<HandleIntFn>("Lumetra.readAllGLogData", LoadGeneralLogData,
                                      [&](HandleIntFn fn) { return fn(m_connectionHandle, flag); });
}

bool TFingerKeeper::getAllGLogData(std::int32_t& person, std::int32_t& second, std::int32_t& third,
                                   double& dateTime) {
    return flagOperation<GetLogFn>("Lumetra.getAllGLogData", GetGeneralLogData, [&](GetLogFn fn) {
        int p = 0, s = 0, t = 0;
        double d = 0;
        const int result = fn(m_connectionHandle, &p, &s, &t, &d);
        person = p;
        second = s;
        third = t;
        dateTime = d;
        return result;
    });
}

bool TFingerKeeper::clearGLogData() {
    return flagOperation<HandleFn>("Lumetra.clearGLogData", EmptyGeneralLogData,
                                   [&](HandleFn fn) { return fn(m_connectionHandle); });
}

void TFingerKeeper::disconnect() {
    constexpr std::string_view op = "Lumetra.disconnet";
    open(op);
    if (const auto fn = reinterpret_cast<HandleFn>(m_entryPoints[DisConnect])) {
        fn(m_connectionHandle);
        m_connected = false;
    }
    close(op);
}

} // namespace yoklama
