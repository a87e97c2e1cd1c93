/*
 * Carries out each terminal operation as one request and one answer. start begins a frame in
 * m_request, the operation appends its arguments, and send completes the frame, passes it to the
 * client and judges the status byte. Operations that return data then decode m_answer through
 * decoded, which turns a malformed body into a false result. The buffers and the error text are
 * shared by all operations, so calls on one session must not overlap.
 */
#include "Session.h"

namespace wire {

// The Writer refers to m_request, so what callers append lands in the frame. SelectDevice for
// device 1 gives a payload of 5 bytes: the operation byte and a 4-byte integer.
Writer Session::start(Op op) {
    m_error.clear();
    beginFrame(m_request);
    Writer w(m_request);
    w.u8(static_cast<std::uint8_t>(op));
    return w;
}

bool Session::send() {
    finishFrame(m_request);
    try {
        m_client.call(m_request, m_answer);
    } catch (const ProtocolError& e) {
        m_error = e.what();
        return false;
    }
    // The first byte exists, because frameLength rejects an empty payload.
    const auto status = static_cast<Answer>(m_answer[0]);
    if (status == Answer::Ok)
        return true;
    // Only a refusal brings its own text; any other status gets the fixed one. The connection
    // stays open in both cases, whereas a transport error has closed it.
    m_error =
        status == Answer::Refused ? std::string(m_answer.begin() + 1, m_answer.end()) : "işlem başarısız";
    return false;
}

bool Session::open(const std::string& host, int port, Family family, std::int32_t password,
                   int answerTimeoutMs, int connectTimeoutMs) {
    // Set before connecting because the Hello below already waits for an answer under this limit.
    m_client.setAnswerTimeout(answerTimeoutMs);
    try {
        m_client.connect(host, port, connectTimeoutMs);
    } catch (const ProtocolError& e) {
        m_error = e.what();
        return false;
    }
    Writer w = start(Op::Hello);
    w.u8(static_cast<std::uint8_t>(family));
    w.i32(password);
    if (!send()) {
        // A refused Hello leaves the socket open, so it is closed here; isOpen then does not
        // report a session the terminal rejected.
        m_client.close();
        return false;
    }
    return true;
}

bool Session::simple(Op op, std::int32_t device) {
    start(op).i32(device);
    return send();
}

bool Session::withInt(Op op, std::int32_t device, std::int32_t value) {
    Writer w = start(op);
    w.i32(device);
    w.i32(value);
    return send();
}

bool Session::setTime(std::int32_t device, double oleDate) {
    Writer w = start(Op::SetTime);
    w.i32(device);
    w.f64(oleDate);
    return send();
}

bool Session::getTime(std::int32_t device, double* oleDate) {
    start(Op::GetTime).i32(device);
    // Decoding runs only after an Ok status, and *oleDate is assigned only once the body has been
    // decoded, so a failure leaves it unchanged.
    return send() && decoded([&] { *oleDate = decodeDouble(body(), bodySize()); });
}

bool Session::status(std::int32_t device, std::int32_t index, std::int32_t* value) {
    Writer w = start(Op::Status);
    w.i32(device);
    w.i32(index);
    return send() && decoded([&] { *value = decodeInt(body(), bodySize()); });
}

bool Session::readRecords(std::int32_t device, bool newOnly, RecordBlock* records) {
    Writer w = start(Op::ReadRecords);
    w.i32(device);
    w.u8(newOnly ? 1 : 0);
    // Frees the previous read before the next answer arrives, so the two are not held together,
    // and a failed read leaves the block empty instead of showing old records.
    records->clear();
    // Offset 1 skips the status byte. take swaps the buffers, so m_answer no longer holds this
    // answer afterwards.
    return send() && decoded([&] { records->take(m_answer, 1); });
}

// readRecords does not acknowledge by itself; the caller passes the block's mark here once it has
// the records.
bool Session::ackRead(std::int32_t device, std::uint32_t mark) {
    Writer w = start(Op::AckRead);
    w.i32(device);
    w.u32(mark);
    return send();
}

bool Session::getEnroll(std::int32_t device, std::int32_t person, std::int32_t finger,
                        std::vector<std::int32_t>* values) {
    Writer w = start(Op::GetEnroll);
    w.i32(device);
    w.i32(person);
    w.i32(finger);
    return send() && decoded([&] { decodeInts(body(), bodySize(), values); });
}

bool Session::putEnroll(std::int32_t device, std::int32_t person, std::int32_t finger,
                        const std::vector<std::int32_t>& values) {
    Writer w = start(Op::PutEnroll);
    w.i32(device);
    w.i32(person);
    w.i32(finger);
    w.u32(static_cast<std::uint32_t>(values.size()));
    // Copies the integers as they lie in memory, which matches the wire on a little-endian host.
    // Three values make a payload of 1 + 12 + 4 + 12 = 29 bytes; an empty list sends just the
    // count 0.
    w.bytes(values.data(), values.size() * 4);
    return send();
}

bool Session::enrollOp(Op op, std::int32_t device, std::int32_t person, std::int32_t finger) {
    Writer w = start(op);
    w.i32(device);
    w.i32(person);
    w.i32(finger);
    return send();
}

bool Session::listUsers(std::int32_t device, std::vector<std::int32_t>* persons) {
    start(Op::ListUsers).i32(device);
    return send() && decoded([&] { decodeInts(body(), bodySize(), persons); });
}

} // namespace wire
