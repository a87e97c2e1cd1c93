// Stand-in of FKAttend.dll: the sixteen exports of the Finger Keeper library,
// served by an emulated terminal. Results: 1 success; 0 failure or no further
// data; FK_ConnectNet returns a handle above 0 or 0. Argument 4 of FK_ConnectNet
// is the answer timeout in milliseconds; arguments 5 and 7 are accepted and not
// used. Date-times are OLE automation dates in local time.
#include "wire/Session.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#if defined(_WIN32)
#define FK_API extern "C" __declspec(dllexport) int __stdcall
#else
#define FK_API extern "C" __attribute__((visibility("default"))) int
#endif

namespace {

struct Connection {
    wire::Session session;
    int device = 0;
    wire::RecordBlock records;
    std::size_t next = 0;
    bool reading = false;
    bool readNew = false;
    std::vector<std::int32_t> users;
    std::size_t nextUser = 0;
};

std::mutex g_mutex;
std::map<int, std::unique_ptr<Connection>> g_connections;
int g_nextHandle = 1;

Connection* find(int handle) {
    std::lock_guard lock(g_mutex);
    const auto it = g_connections.find(handle);
    return it == g_connections.end() ? nullptr : it->second.get();
}

double oleDate(const wire::Record& r) {
    // Days from 1899-12-30 to the record's date (proleptic Gregorian).
    auto daysFromCivil = [](int y, unsigned m, unsigned d) {
        y -= m <= 2;
        const int era = (y >= 0 ? y : y - 399) / 400;
        const auto yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + static_cast<int>(doe) - 719468;
    };
    const int days = daysFromCivil(r.year, r.month, r.day) - daysFromCivil(1899, 12, 30);
    return days + (r.hour * 3600 + r.minute * 60 + r.second) / 86400.0;
}

} // namespace

#if defined(YOKLAMA_FK_TEST_BUILD)
// The test build keeps every connection attempt's arguments, so that a test can
// see what a caller passed, in which order.
namespace {
std::vector<std::array<int, 6>> g_connectCalls;
}

// The attempt at index i (machine, port, argument 4, argument 5, password,
// argument 7); 0 when there is none.
FK_API FKTest_ConnectCall(int i, int* args) {
    std::lock_guard lock(g_mutex);
    if (i < 0 || static_cast<std::size_t>(i) >= g_connectCalls.size() || args == nullptr)
        return 0;
    std::copy(g_connectCalls[static_cast<std::size_t>(i)].begin(),
              g_connectCalls[static_cast<std::size_t>(i)].end(), args);
    return 1;
}
#endif

FK_API FK_ConnectNet(int machine, const char* ip, int port, int timeoutMs, int arg5, int password, int arg7) {
#if defined(YOKLAMA_FK_TEST_BUILD)
    {
        std::lock_guard lock(g_mutex);
        g_connectCalls.push_back({machine, port, timeoutMs, arg5, password, arg7});
    }
#else
    (void)arg5;
    (void)arg7;
#endif
    if (ip == nullptr)
        return 0;
    auto c = std::make_unique<Connection>();
    if (!c->session.open(ip, port, wire::Family::FKAttend, password,
                         timeoutMs > 0 ? timeoutMs : wire::DefaultAnswerTimeoutMs) ||
        !c->session.simple(wire::Op::SelectDevice, machine))
        return 0;
    c->device = machine;
    std::lock_guard lock(g_mutex);
    const int h = g_nextHandle++;
    g_connections[h] = std::move(c);
    return h;
}

FK_API FK_DisConnect(int handle) {
    std::lock_guard lock(g_mutex);
    g_connections.erase(handle);
    return 1;
}

FK_API FK_EnableDevice(int handle, int flag) {
    Connection* c = find(handle);
    return c != nullptr && c->session.withInt(wire::Op::Enable, c->device, flag) ? 1 : 0;
}

FK_API FK_GetDeviceTime(int handle, double* date) {
    Connection* c = find(handle);
    return c != nullptr && date != nullptr && c->session.getTime(c->device, date) ? 1 : 0;
}

#if !defined(YOKLAMA_FK_TEST_BUILD) // the test build lacks this export and FK_EmptyGeneralLogData
FK_API FK_SetDeviceTime(int handle, double date) {
    Connection* c = find(handle);
    return c != nullptr && c->session.setTime(c->device, date) ? 1 : 0;
}
#endif

FK_API FK_GetDeviceStatus(int handle, int item, int* value) {
    Connection* c = find(handle);
    std::int32_t v = 0;
    if (c == nullptr || value == nullptr || !c->session.status(c->device, item, &v))
        return 0;
    *value = v;
    return 1;
}

FK_API FK_LoadGeneralLogData(int handle, int newOnly) {
    Connection* c = find(handle);
    if (c == nullptr)
        return 0;
    c->reading = false;
    c->next = 0;
    if (!c->session.readRecords(c->device, newOnly != 0, &c->records))
        return 0;
    c->reading = true;
    c->readNew = newOnly != 0;
    return 1;
}

FK_API FK_GetGeneralLogData(int handle, int* person, int* verify, int* inout, double* date) {
    Connection* c = find(handle);
    if (c == nullptr || !c->reading || person == nullptr || verify == nullptr || inout == nullptr ||
        date == nullptr)
        return 0;
    if (c->next < c->records.size()) {
        const wire::Record r = c->records.at(c->next++);
        *person = r.person;
        *verify = r.verify;
        *inout = r.inout;
        *date = oleDate(r);
        return 1;
    }
    // Everything was handed out: only now do the new records count as collected.
    // A result other than 1 and 0 ends the read too: -2 says the terminal
    // could not be told, so the same records come with its next read.
    c->reading = false;
    const bool told = !c->readNew || c->session.ackRead(c->device, c->records.mark());
    c->records.clear();
    return told ? 0 : -2;
}

#if !defined(YOKLAMA_FK_TEST_BUILD)
FK_API FK_EmptyGeneralLogData(int handle) {
    Connection* c = find(handle);
    return c != nullptr && c->session.simple(wire::Op::ClearRecords, c->device) ? 1 : 0;
}
#endif

FK_API FK_ReadAllUserID(int handle) {
    Connection* c = find(handle);
    if (c == nullptr || !c->session.listUsers(c->device, &c->users))
        return 0;
    c->nextUser = 0;
    return 1;
}

FK_API FK_GetAllUserID(int handle, int* person) {
    Connection* c = find(handle);
    if (c == nullptr || person == nullptr || c->nextUser >= c->users.size())
        return 0;
    *person = c->users[c->nextUser++];
    return 1;
}

// count: in, the capacity of data; out, the template's size.
FK_API FK_GetEnrollData(int handle, int person, int finger, int* data, int* count) {
    Connection* c = find(handle);
    std::vector<std::int32_t> values;
    if (c == nullptr || count == nullptr || !c->session.getEnroll(c->device, person, finger, &values))
        return 0;
    const int capacity = *count;
    *count = static_cast<int>(values.size());
    if (data == nullptr || capacity < static_cast<int>(values.size()))
        return 0;
    std::copy(values.begin(), values.end(), data);
    return 1;
}

FK_API FK_PutEnrollData(int handle, int person, int finger, const int* data, int count) {
    Connection* c = find(handle);
    if (c == nullptr || count < 0 || (count > 0 && data == nullptr))
        return 0;
    return c->session.putEnroll(c->device, person, finger, std::vector<std::int32_t>(data, data + count)) ? 1
                                                                                                          : 0;
}

// Templates are stored as they are put; saving has nothing left to do.
FK_API FK_SaveEnrollData(int handle) {
    return find(handle) != nullptr ? 1 : 0;
}

FK_API FK_DeleteEnrollData(int handle, int person, int finger) {
    Connection* c = find(handle);
    return c != nullptr && c->session.enrollOp(wire::Op::DeleteEnroll, c->device, person, finger) ? 1 : 0;
}

FK_API FK_EmptyEnrollData(int handle) {
    Connection* c = find(handle);
    return c != nullptr && c->session.simple(wire::Op::EmptyEnroll, c->device) ? 1 : 0;
}
