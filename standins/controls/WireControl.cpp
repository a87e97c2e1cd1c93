#include "WireControl.h"

#include <cstdlib>
#include <string>

namespace standins {

using yoklama::DispatchError;
using yoklama::platform::VariantArray;

// atoi gives 0 for text that is no number, so an unset, unparsable, zero or negative setting falls
// back to the default. connect calls this each time, so a changed setting applies from the next
// connection.
int answerTimeoutMs() {
    if (const char* v = std::getenv("YOKLAMA_TERMINAL_TIMEOUT_MS")) {
        const int ms = std::atoi(v);
        if (ms > 0)
            return ms;
    }
    return wire::DefaultAnswerTimeoutMs;
}

Args::Args(std::span<OleVariant> args, const char* method, std::size_t expected)
    : m_args(args), m_method(method) {
    // The count must match exactly; the accessors index m_args without a check and rely on callers
    // staying below expected.
    if (args.size() != expected)
        throw DispatchError(std::string(m_method) + ": " + std::to_string(expected) +
                            " bağımsız değişken bekleniyor, " + std::to_string(args.size()) + " geldi");
}

// Indexes count from 0 but the message counts from 1, so a bad index 0 is reported as argument 1.
void Args::bad(std::size_t i, const char* want) const {
    throw DispatchError(std::string(m_method) + ": " + std::to_string(i + 1) + ". bağımsız değişken " + want +
                        " olmalı");
}

// The kinds were checked against the declaration before a method runs: what
// is read here is what the declaration names.
std::int32_t Args::integer(std::size_t i) const {
    if (auto x = m_args[i].get<std::int32_t>())
        return *x;
    if (auto r = m_args[i].get<std::int32_t*>())
        return **r;
    bad(i, "tamsayı");
}

const std::string& Args::text(std::size_t i) const {
    if (auto s = m_args[i].get<std::string>())
        return *s;
    if (auto r = m_args[i].get<std::string*>())
        return **r;
    bad(i, "metin");
}

void Args::setRef(std::size_t i, std::int32_t value) const {
    if (auto r = m_args[i].get<std::int32_t*>()) {
        **r = value;
        return;
    }
    bad(i, "tamsayı başvurusu");
}

void Args::requireRefs(std::size_t first, std::size_t last) const {
    for (std::size_t i = first; i <= last; ++i) {
        if (!m_args[i].holds<std::int32_t*>())
            bad(i, "tamsayı başvurusu");
    }
}

OleVariant& Args::variantRef(std::size_t i) const {
    if (auto r = m_args[i].get<OleVariant*>())
        return **r;
    bad(i, "değişken başvurusu");
}

namespace {

const ClassDeclarations& declarationsFor(std::string_view clsid) {
    const ClassDeclarations* d = declarationsOf(clsid);
    if (d == nullptr)
        throw DispatchError("Denetim bildirimi yok: " + std::string(clsid));
    return *d;
}

} // namespace

WireControl::WireControl(wire::Family family, std::string_view clsid)
    : m_family(family), m_declarations(declarationsFor(clsid)) {}

OleVariant WireControl::invoke(yoklama::platform::DispatchId member, std::span<OleVariant> args) {
    checkCall(m_declarations, member, args);
    const auto it = m_methods.find(member.id);
    if (it == m_methods.end())
        throw DispatchError(yoklama::platform::memberNotFoundText(member));
    return it->second(args);
}

// The lambda keeps the bare name pointer, so callers must pass a string that outlives the control,
// such as a literal. The same holds for the other helpers that take a name.
void WireControl::deviceOp(int dispId, const char* name, wire::Op op) {
    method(dispId, [this, name, op](std::span<OleVariant> args) {
        Args a(args, name, 1);
        return result(m_session.simple(op, a.integer(0)));
    });
}

void WireControl::deviceValueOp(int dispId, const char* name, wire::Op op) {
    method(dispId, [this, name, op](std::span<OleVariant> args) {
        Args a(args, name, 2);
        return result(m_session.withInt(op, a.integer(0), a.integer(1)));
    });
}

void WireControl::closeOp(int dispId) {
    method(dispId, [this](std::span<OleVariant> args) {
        Args a(args, "CloseConnection", 0);
        disconnect();
        return OleVariant();
    });
}

void WireControl::statusOp(int dispId) {
    method(dispId, [this](std::span<OleVariant> args) {
        Args a(args, "ReadStatusValue", 3);
        a.requireRefs(2, 2);
        std::int32_t v = 0;
        const bool ok = m_session.status(a.integer(0), a.integer(1), &v);
        // On failure the caller's variable keeps its old value.
        if (ok)
            a.setRef(2, v);
        return result(ok);
    });
}

void WireControl::startReadOp(int dispId, const char* name, bool newOnly) {
    method(dispId, [this, name, newOnly](std::span<OleVariant> args) {
        Args a(args, name, 1);
        return result(startRead(a.integer(0), newOnly));
    });
}

// Expects the device plus one reference per value: with values = 4 there are 5 arguments, and v[0]
// to v[3] go to arguments 1 to 4. The order function returns ten slots, so values must not exceed
// 10.
void WireControl::fetchOp(int dispId, const char* name, std::size_t values, RecordValues order) {
    method(dispId, [this, name, values, order](std::span<OleVariant> args) {
        Args a(args, name, values + 1);
        // This must come before nextRecord, which advances the read: a bad reference found later
        // would cost the caller that record.
        a.requireRefs(1, values);
        const std::int32_t device = a.integer(0);
        const wire::Record* r = nextRecord(device);
        if (r != nullptr) {
            const std::array<std::int32_t, 10> v = order(device, *r);
            for (std::size_t i = 0; i < values; ++i)
                a.setRef(i + 1, v[i]);
        }
        return result(r != nullptr);
    });
}

void WireControl::enrolOps(int downloadId, int uploadId) {
    method(downloadId, [this](std::span<OleVariant> args) {
        Args a(args, "DownloadEnrolData", 7);
        a.setRef(4, 0);
        a.setRef(6, 0);
        return result(downloadEnroll(a.integer(0), a.integer(1), a.integer(3), a.variantRef(5)));
    });
    method(uploadId, [this](std::span<OleVariant> args) {
        Args a(args, "UploadEnrolData", 7);
        return result(uploadEnroll(a.integer(0), a.integer(1), a.integer(3), a.variantRef(5)));
    });
}

bool WireControl::connect(const std::string& ip, std::int32_t port, std::int32_t password) {
    // Cleared before the attempt, so a read begun on an earlier connection cannot go on, even if
    // open fails.
    m_readOpen = false;
    return m_session.open(ip, port, m_family, password, answerTimeoutMs());
}

// Records not yet handed out are dropped here without being acknowledged.
void WireControl::disconnect() {
    m_session.close();
    m_readOpen = false;
    m_records.clear();
}

bool WireControl::startRead(std::int32_t device, bool newOnly) {
    // The old read ends first, so after a failed fetch nextRecord returns null instead of
    // leftovers.
    m_readOpen = false;
    m_next = 0;
    if (!m_session.readRecords(device, newOnly, &m_records))
        return false;
    m_readOpen = true;
    m_readDevice = device;
    m_readNew = newOnly;
    return true;
}

const wire::Record* WireControl::nextRecord(std::int32_t device) {
    // Asking for another device returns null but leaves the open read where it was.
    if (!m_readOpen || device != m_readDevice)
        return nullptr;
    if (m_next < m_records.size()) {
        // The copy in m_current lets the returned pointer outlive this call; the next record
        // handed out overwrites it.
        m_current = m_records.at(m_next++);
        return &m_current;
    }
    // Everything was handed out: only now do the records count as collected.
    m_readOpen = false;
    // With two new records, the first two calls return them and the third arrives here. A caller
    // that stops after the second never acknowledges. The mark is taken from the block before it
    // is cleared.
    if (m_readNew)
        m_session.ackRead(device, m_records.mark());
    m_records.clear();
    return nullptr;
}

bool WireControl::downloadEnroll(std::int32_t device, std::int32_t person, std::int32_t finger,
                                 OleVariant& out) {
    std::vector<std::int32_t> values;
    if (!m_session.getEnroll(device, person, finger, &values))
        return false;
    VariantArray a;
    a.items.reserve(values.size());
    for (auto v : values)
        a.items.emplace_back(v);
    // Written only after a successful fetch, so a failure leaves the caller's variant alone.
    out = OleVariant(std::move(a));
    return true;
}

bool WireControl::uploadEnroll(std::int32_t device, std::int32_t person, std::int32_t finger,
                               const OleVariant& data) {
    // The variant must hold the array directly; an empty array passes and is sent as an empty
    // list.
    const auto* a = data.get<VariantArray>();
    if (a == nullptr)
        throw DispatchError("UploadEnrolData: şablon bir dizi olmalı");
    std::vector<std::int32_t> values;
    values.reserve(a->items.size());
    for (const auto& v : a->items)
        values.push_back(yoklama::platform::toInt32(v));
    return m_session.putEnroll(device, person, finger, values);
}

} // namespace standins
