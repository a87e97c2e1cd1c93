#pragma once

#include "Declarations.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "wire/Session.h"

#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>

namespace standins {

using yoklama::platform::DispatchObject;
using yoklama::platform::OleVariant;
using yoklama::platform::VariantBool;

// Checked access to positional dispatch arguments.
class Args {
public:
    Args(std::span<OleVariant> args, const char* method, std::size_t expected);
    std::int32_t integer(std::size_t i) const;
    const std::string& text(std::size_t i) const;
    // A by-reference integer the method fills in.
    void setRef(std::size_t i, std::int32_t value) const;
    // Raises unless the arguments from first to last are integer references.
    void requireRefs(std::size_t first, std::size_t last) const;
    // A by-reference variant the method fills in or reads.
    OleVariant& variantRef(std::size_t i) const;

private:
    [[noreturn]] void bad(std::size_t i, const char* want) const;
    std::span<OleVariant> m_args;
    const char* m_method;
};

// What every stand-in control shares: a connection to an emulated terminal and
// the records of the last read, fetched from it in one answer.
// Every call is checked against the class's declaration first, as a control
// served by the system's type-library dispatch is.
class WireControl : public DispatchObject {
public:
    OleVariant invoke(yoklama::platform::DispatchId member, std::span<OleVariant> args) override;
    std::string lastFailureText() const override { return m_session.lastError(); }
    std::optional<std::vector<yoklama::platform::MemberDeclaration>> declarations() override {
        return m_declarations.members;
    }

protected:
    using Method = std::function<OleVariant(std::span<OleVariant>)>;
    // clsid: the class whose declarations the calls must fit (Controls.idl).
    WireControl(wire::Family family, std::string_view clsid);
    void method(int dispId, Method m) { m_methods[dispId] = std::move(m); }

    static OleVariant result(bool ok) {
        return ok ? yoklama::platform::VariantTrue : yoklama::platform::VariantFalse;
    }

    // The operations the controls share, each registered under the control's own
    // dispatch id and name.
    // (device) -> success of op on the terminal.
    void deviceOp(int dispId, const char* name, wire::Op op);
    // (device, value) -> success of op with the value.
    void deviceValueOp(int dispId, const char* name, wire::Op op);
    // () -> closes the connection.
    void closeOp(int dispId);
    // (device, index, &value) -> the status value.
    void statusOp(int dispId);
    // (device) -> starts a read of new or all records.
    void startReadOp(int dispId, const char* name, bool newOnly);
    // (device, &v1 .. &vN) -> the next record, values in the given order.
    using RecordValues = std::array<std::int32_t, 10> (*)(std::int32_t device, const wire::Record& r);
    void fetchOp(int dispId, const char* name, std::size_t values, RecordValues order);
    // The enrolment download (device, person, device, finger, &a, &data, &b) and
    // upload (device, person, device, finger, n, &data, n).
    void enrolOps(int downloadId, int uploadId);

    bool connect(const std::string& ip, std::int32_t port, std::int32_t password);
    void disconnect();
    bool startRead(std::int32_t device, bool newOnly);
    // The next record of the read, or null at its end (the read mark then moves
    // past what was handed out).
    const wire::Record* nextRecord(std::int32_t device);
    bool downloadEnroll(std::int32_t device, std::int32_t person, std::int32_t finger, OleVariant& out);
    bool uploadEnroll(std::int32_t device, std::int32_t person, std::int32_t finger, const OleVariant& data);

    wire::Session m_session;

private:
    wire::Family m_family;
    const ClassDeclarations& m_declarations;
    std::map<int, Method> m_methods;
    wire::RecordBlock m_records;
    wire::Record m_current;
    std::size_t m_next = 0;
    std::int32_t m_readDevice = 0;
    bool m_readNew = false;
    bool m_readOpen = false;
};

// The answer timeout of the stand-ins in milliseconds: YOKLAMA_TERMINAL_TIMEOUT_MS
// or the protocol's default.
int answerTimeoutMs();

} // namespace standins
