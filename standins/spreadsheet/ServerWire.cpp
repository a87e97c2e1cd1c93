/*
 * Writes numbers, texts and cells as bytes and reads them back. The put functions append to a
 * string, and Reader takes the same fields off the front of a view, so the two must agree on order
 * and width. Numbers go low byte first, texts behind a byte count, and cells behind a tag that is
 * their position in the variant. Reads pass through Reader::take, which throws when bytes run
 * short.
 */
#include "Server.h"

#include <cstring>

namespace standins::sheet::wire {

void putU32(std::string& out, std::uint32_t v) {
    // 258, or 0x0102, becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i) & 0xFF);
}

void putI32(std::string& out, std::int32_t v) {
    putU32(out, static_cast<std::uint32_t>(v));
}

void putDouble(std::string& out, double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(out, static_cast<std::uint32_t>(bits));
    putU32(out, static_cast<std::uint32_t>(bits >> 32));
}

void putText(std::string& out, std::string_view s) {
    putU32(out, static_cast<std::uint32_t>(s.size()));
    out += s;
}

void putCell(std::string& out, const Cell& cell) {
    out += static_cast<char>(cell.index());
    if (auto d = std::get_if<double>(&cell))
        putDouble(out, *d);
    else if (auto s = std::get_if<std::string>(&cell))
        putText(out, *s);
    else if (auto b = std::get_if<bool>(&cell))
        out += static_cast<char>(*b ? 1 : 0);
    else if (auto t = std::get_if<DateTime>(&cell))
        putDouble(out, t->days);
    else if (auto e = std::get_if<ErrorValue>(&cell))
        putText(out, e->text);
}

std::string_view Reader::take(std::size_t n) {
    if (n > m_frame.size())
        throw BookError("okuyucu süreçten eksik yanıt geldi");
    const std::string_view part = m_frame.substr(0, n);
    m_frame.remove_prefix(n);
    return part;
}

std::uint8_t Reader::byte() {
    return static_cast<std::uint8_t>(take(1)[0]);
}

std::uint32_t Reader::u32() {
    const std::string_view b = take(4);
    std::uint32_t v = 0;
    // Starting from the last byte undoes the low-first order. The unsigned cast keeps bytes above
    // 0x7F from spreading their sign into the higher bits.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
    return v;
}

std::int32_t Reader::i32() {
    return static_cast<std::int32_t>(u32());
}

double Reader::number() {
    const std::uint64_t low = u32();
    const std::uint64_t bits = low | static_cast<std::uint64_t>(u32()) << 32;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string Reader::text() {
    const std::uint32_t n = u32();
    // A length beyond the frame throws in take, before any string is allocated.
    return std::string(take(n));
}

Cell Reader::cell() {
    switch (byte()) {
    case 0:
        return Empty{};
    case 1:
        return number();
    case 2:
        return text();
    case 3:
        return byte() != 0;
    case 4:
        return DateTime{number()};
    case 5:
        return ErrorValue{text()};
    default:
        throw BookError("okuyucu süreçten tanınmayan bir hücre geldi");
    }
}

} // namespace standins::sheet::wire
