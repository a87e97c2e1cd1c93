#pragma once

// The emulated terminals' wire protocol, shared by termsim and the stand-in SDKs.
//
// Every message is one frame: a 32-bit little-endian payload length followed by the
// payload. A request payload starts with an operation byte; an answer payload
// starts with a status byte. Integers are little-endian. See docs/termsim.md.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

inline constexpr std::uint32_t MaxRequestBytes = 1u << 20;  // what termsim accepts
inline constexpr std::uint32_t MaxAnswerBytes = 256u << 20; // what a client accepts
inline constexpr int DefaultConnectTimeoutMs = 3000;
inline constexpr int DefaultAnswerTimeoutMs = 5000;

// The SDK families, each the byte of its Hello. FaceID terminals have no SDK
// of their own: no client says hello as one, the SBXPC control sets their clock.
enum class Family : std::uint8_t {
    SBXPC = 1,
    SB100DSPC = 2,
    FP_CLOCK = 3,
    FK524PXN = 4,
    FKAttend = 5,
    FaceID = 6
};

const char* familyName(Family f);
bool familyFromName(std::string_view name, Family* out);

enum class Op : std::uint8_t {
    Hello = 1,        // u8 family, i32 password
    SelectDevice = 2, // i32 device
    Enable = 3,       // i32 device, i32 flag
    SyncClock = 4,    // i32 device: the terminal clock takes the host's time
    SetTime = 5,      // i32 device, f64 OLE date (local time)
    GetTime = 6,      // i32 device -> f64
    Status = 7,       // i32 device, i32 index -> i32
    ReadRecords = 8,  // i32 device, u8 newOnly -> u32 count, u32 mark, count records
    AckRead = 9,      // i32 device, u32 mark: the client has every record up to mark
    ClearRecords = 10,
    Door = 11, // i32 device, i32 code
    ClearAdmins = 12,
    GetEnroll = 13,    // i32 device, i32 person, i32 finger -> u32 n, n x i32
    PutEnroll = 14,    // i32 device, i32 person, i32 finger, u32 n, n x i32
    DeleteEnroll = 15, // i32 device, i32 person, i32 finger
    EmptyEnroll = 16,  // i32 device
    ListUsers = 17,    // i32 device -> u32 n, n x i32
    State = 18,        // -> UTF-8 JSON text
};

const char* opName(Op op);

enum class Answer : std::uint8_t { Ok = 0, Failed = 1, Refused = 2 };

// One attendance record: 13 bytes on the wire.
struct Record {
    std::int32_t person = 0;
    std::uint8_t verify = 0;
    std::uint8_t inout = 0;
    std::uint16_t year = 0;
    std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const Record&) const = default;
};
inline constexpr std::size_t RecordBytes = 13;

class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Appends little-endian values to a payload.
class Writer {
public:
    explicit Writer(std::vector<unsigned char>& out) : m_out(out) {}
    void u8(std::uint8_t v) { m_out.push_back(v); }
    void u16(std::uint16_t v) { raw(&v, 2); }
    void u32(std::uint32_t v) { raw(&v, 4); }
    void i32(std::int32_t v) { raw(&v, 4); }
    void f64(double v) { raw(&v, 8); }
    void bytes(const void* p, std::size_t n) {
        if (n > 0)
            raw(p, n);
    }
    void record(const Record& r) {
        unsigned char b[RecordBytes];
        std::memcpy(b, &r.person, 4);
        b[4] = r.verify;
        b[5] = r.inout;
        std::memcpy(b + 6, &r.year, 2);
        b[8] = r.month;
        b[9] = r.day;
        b[10] = r.hour;
        b[11] = r.minute;
        b[12] = r.second;
        raw(b, RecordBytes);
    }

private:
    void raw(const void* p, std::size_t n) {
        const std::size_t at = m_out.size();
        m_out.resize(at + n);
        std::memcpy(m_out.data() + at, p, n);
    }
    std::vector<unsigned char>& m_out;
};

// Reads little-endian values from a payload; running past its end throws.
class Reader {
public:
    Reader(const unsigned char* p, std::size_t n) : m_p(p), m_end(p + n) {}
    std::uint8_t u8() { return take<std::uint8_t>(); }
    std::uint16_t u16() { return take<std::uint16_t>(); }
    std::uint32_t u32() { return take<std::uint32_t>(); }
    std::int32_t i32() { return take<std::int32_t>(); }
    double f64() { return take<double>(); }
    Record record() {
        need(RecordBytes);
        Record r;
        std::memcpy(&r.person, m_p, 4);
        r.verify = m_p[4];
        r.inout = m_p[5];
        std::memcpy(&r.year, m_p + 6, 2);
        r.month = m_p[8];
        r.day = m_p[9];
        r.hour = m_p[10];
        r.minute = m_p[11];
        r.second = m_p[12];
        m_p += RecordBytes;
        return r;
    }
    std::string rest() {
        std::string s(reinterpret_cast<const char*>(m_p), static_cast<std::size_t>(m_end - m_p));
        m_p = m_end;
        return s;
    }
    std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_p); }
    void need(std::size_t n) const {
        if (remaining() < n)
            throw ProtocolError("kısa mesaj");
    }

private:
    template <class T> T take() {
        need(sizeof(T));
        T v;
        std::memcpy(&v, m_p, sizeof(T));
        m_p += sizeof(T);
        return v;
    }
    const unsigned char* m_p;
    const unsigned char* m_end;
};

// Starts a frame: reserves the length prefix, which finishFrame fills in.
inline void beginFrame(std::vector<unsigned char>& buf) {
    buf.clear();
    buf.resize(4);
}
inline void finishFrame(std::vector<unsigned char>& buf) {
    const auto n = static_cast<std::uint32_t>(buf.size() - 4);
    std::memcpy(buf.data(), &n, 4);
}

// Decodes the length prefix of a frame; throws for a frame above the limit.
inline std::uint32_t frameLength(const unsigned char* header, std::uint32_t limit) {
    std::uint32_t n;
    std::memcpy(&n, header, 4);
    if (n == 0 || n > limit)
        throw ProtocolError("geçersiz çerçeve uzunluğu " + std::to_string(n));
    return n;
}

// Answer bodies (after the status byte), decoded by the client side. Each throws
// ProtocolError for a body that does not hold what it announces.
std::int32_t decodeInt(const unsigned char* body, std::size_t n);
double decodeDouble(const unsigned char* body, std::size_t n);
void decodeRecords(const unsigned char* body, std::size_t n, std::vector<Record>* records,
                   std::uint32_t* mark);
void decodeInts(const unsigned char* body, std::size_t n, std::vector<std::int32_t>* values);

// The records of one read as they came on the wire, decoded one at a time: a
// read of millions of records holds one copy of them, not two.
class RecordBlock {
public:
    // Takes over an answer whose body (the read's answer after the status byte)
    // starts at offset; the answer's old buffer is handed back in its place.
    // Throws ProtocolError, and takes nothing, when the body does not hold the
    // records it announces.
    void take(std::vector<unsigned char>& answer, std::size_t offset);
    void clear();
    std::size_t size() const { return m_count; }
    std::uint32_t mark() const { return m_mark; }
    Record at(std::size_t i) const {
        return Reader(m_bytes.data() + m_first + i * RecordBytes, RecordBytes).record();
    }

private:
    std::vector<unsigned char> m_bytes;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    std::uint32_t m_mark = 0;
};

} // namespace wire
