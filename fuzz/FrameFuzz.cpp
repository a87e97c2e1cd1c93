// libFuzzer target for the frame decoders of both sides of the terminal protocol:
// the client's answer decoders and termsim's request handling, frame by frame.
#include "termsim/Terminal.h"
#include "wire/Protocol.h"

#include <cstddef>
#include <cstdint>

namespace {

const termsim::TerminalConfig& config() {
    static const termsim::TerminalConfig cfg = [] {
        termsim::TerminalConfig c;
        c.device = 1;
        c.password = 0;
        for (int i = 0; i < 50; ++i)
            c.records.push_back(wire::Record{i, 1, 0, 2026, 12, 1, 8, static_cast<std::uint8_t>(i), 0});
        c.templates[{1, 0}] = std::vector<std::int32_t>(354, 7);
        c.faults.dropAfter = 10;
        return c;
    }();
    return cfg;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Client side: the bytes as an answer.
    if (size >= 4) {
        try {
            wire::frameLength(data, wire::MaxAnswerBytes);
        } catch (const wire::ProtocolError&) {
        }
    }
    std::vector<wire::Record> records;
    std::vector<std::int32_t> ints;
    std::uint32_t mark = 0;
    try {
        wire::decodeRecords(data, size, &records, &mark);
    } catch (const wire::ProtocolError&) {
    }
    try {
        wire::decodeInts(data, size, &ints);
    } catch (const wire::ProtocolError&) {
    }
    try {
        (void)wire::decodeInt(data, size);
        (void)wire::decodeDouble(data, size);
    } catch (const wire::ProtocolError&) {
    }

    // Server side: the bytes as a stream of request frames on one connection to
    // a fresh terminal.
    termsim::Terminal terminal(config());
    // The first byte also picks the connection's state: before or after a
    // handshake of the terminal's own SDK or of the control that sets its clock.
    static constexpr termsim::Access Starts[] = {termsim::Access::None, termsim::Access::Full,
                                                 termsim::Access::Clock, termsim::Access::None};
    termsim::Access access = size > 0 ? Starts[data[0] & 3] : termsim::Access::None;
    const std::uint8_t* p = data;
    std::size_t left = size;
    while (left >= 4) {
        std::uint32_t len = 0;
        try {
            len = wire::frameLength(p, wire::MaxRequestBytes);
        } catch (const wire::ProtocolError&) {
            break; // termsim closes the connection
        }
        if (len > left - 4)
            break;
        try {
            const termsim::Reply r = terminal.handle(p + 4, len, access);
            if (r.frame.size() < 5)
                __builtin_trap();
            if (r.closeAfter)
                break;
        } catch (const wire::ProtocolError&) {
            break;
        }
        p += 4 + len;
        left -= 4 + len;
    }
    return 0;
}
