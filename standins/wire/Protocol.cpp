/*
 * Turns the protocol's codes into names and the bodies of answers into values. The decoders expect
 * the bytes after the status byte and read them through a Reader, which throws ProtocolError when
 * they run out. Lists start with a count, which is checked against the bytes present before the
 * caller's list is changed. RecordBlock instead keeps the received buffer itself and decodes a
 * record when asked for it.
 */
#include "Protocol.h"

namespace wire {

const char* familyName(Family f) {
    switch (f) {
    case Family::SBXPC:
        return "SBXPC";
    case Family::SB100DSPC:
        return "SB100DSPC";
    case Family::FP_CLOCK:
        return "FP_CLOCK";
    case Family::FK524PXN:
        return "FK524PXN";
    case Family::FKAttend:
        return "FKAttend";
    case Family::FaceID:
        return "FaceID";
    }
    // Reached by a value outside the enumeration, such as a byte 7 cast to Family.
    return "?";
}

// Compares with familyName, so each spelling stands in one place; case matters. A new family must
// be added to this list too. When nothing matches, *out is left as it was.
bool familyFromName(std::string_view name, Family* out) {
    for (auto f : {Family::SBXPC, Family::SB100DSPC, Family::FP_CLOCK, Family::FK524PXN, Family::FKAttend,
                   Family::FaceID}) {
        if (name == familyName(f)) {
            *out = f;
            return true;
        }
    }
    return false;
}

const char* opName(Op op) {
    switch (op) {
    case Op::Hello:
        return "connect";
    case Op::SelectDevice:
        return "selectDevice";
    case Op::Enable:
        return "enable";
    case Op::SyncClock:
        return "syncClock";
    case Op::SetTime:
        return "setTime";
    case Op::GetTime:
        return "getTime";
    case Op::Status:
        return "status";
    case Op::ReadRecords:
        return "readRecords";
    case Op::AckRead:
        return "ackRead";
    case Op::ClearRecords:
        return "clearRecords";
    case Op::Door:
        return "door";
    case Op::ClearAdmins:
        return "clearAdmins";
    case Op::GetEnroll:
        return "getEnroll";
    case Op::PutEnroll:
        return "putEnroll";
    case Op::DeleteEnroll:
        return "deleteEnroll";
    case Op::EmptyEnroll:
        return "emptyEnroll";
    case Op::ListUsers:
        return "listUsers";
    case Op::State:
        return "state";
    }
    return "?";
}

std::int32_t decodeInt(const unsigned char* body, std::size_t n) {
    Reader r(body, n);
    return r.i32();
}

double decodeDouble(const unsigned char* body, std::size_t n) {
    Reader r(body, n);
    return r.f64();
}

void decodeRecords(const unsigned char* body, std::size_t n, std::vector<Record>* records,
                   std::uint32_t* mark) {
    Reader r(body, n);
    const std::uint32_t count = r.u32();
    *mark = r.u32();
    // Checked before the clear, so when this throws the caller's list keeps its old content,
    // though *mark is already written.
    r.need(static_cast<std::size_t>(count) * RecordBytes);
    records->clear();
    records->reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        records->push_back(r.record());
}

void RecordBlock::take(std::vector<unsigned char>& answer, std::size_t offset) {
    if (offset > answer.size())
        throw ProtocolError("kısa mesaj");
    Reader r(answer.data() + offset, answer.size() - offset);
    const std::uint32_t count = r.u32();
    const std::uint32_t mark = r.u32();
    r.need(static_cast<std::size_t>(count) * RecordBytes);
    // Swapped only after the checks, so a throw leaves both sides unchanged. With offset 1 and two
    // records the answer has 1 + 8 + 26 = 35 bytes; m_first is 9 and at(1) reads from byte 22.
    m_bytes.swap(answer);
    m_first = offset + 8;
    m_count = count;
    m_mark = mark;
}

void RecordBlock::clear() {
    m_bytes.clear();
    // clear alone would keep the capacity, which after a large read can be many megabytes.
    m_bytes.shrink_to_fit();
    m_first = 0;
    m_count = 0;
    m_mark = 0;
}

void decodeInts(const unsigned char* body, std::size_t n, std::vector<std::int32_t>* values) {
    Reader r(body, n);
    const std::uint32_t count = r.u32();
    // Three values need 12 bytes after the count; a count of 0 gives an empty list.
    r.need(static_cast<std::size_t>(count) * 4);
    values->resize(count);
    for (auto& v : *values)
        v = r.i32();
}

} // namespace wire
