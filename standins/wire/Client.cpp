// What the protocol client does alike on every platform: which addresses it
// may reach, and one request with its answer. The sockets themselves are in
// ClientPosix.cpp and ClientWinsock.cpp.
#include "Client.h"

#include <chrono>
#include <cstdlib>

namespace wire {
namespace {

// Only the exact text "1" allows remote addresses; unset, empty or "true" all keep them refused.
bool remoteAllowed() {
    const char* v = std::getenv(AllowRemoteVariable);
    return v != nullptr && std::string(v) == "1";
}

} // namespace

long long Client::nowMs() {
    using namespace std::chrono;
    // The steady clock keeps deadlines unaffected when the system time is set.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Client::~Client() {
    close();
}

void Client::connect(const std::string& host, int port, int connectTimeoutMs) {
    // Closed before the checks, so a refused host or port leaves the client closed, not on its
    // former connection.
    close();
    const bool remote = remoteAllowed();
    if (!isLoopbackAddress(host) && !remote)
        throw ProtocolError(host +
                            " bu makinenin dışında; öykünücüler yalnız 127.0.0.0/8 ve ::1 adreslerinde "
                            "aranır (" +
                            std::string(AllowRemoteVariable) + "=1 başka adreslere izin verir)");
    if (port <= 0 || port > 65535)
        throw ProtocolError("geçersiz port " + std::to_string(port));
    openSocket(host, std::to_string(port), remote, connectTimeoutMs);
}

void Client::call(const std::vector<unsigned char>& frame, std::vector<unsigned char>& answer) {
    if (m_socket < 0)
        throw ProtocolError("bağlantı yok");
    // One deadline covers the write, the header and the payload: of 5000 ms, 1200 spent sending
    // leave 3800 for the answer.
    const long long deadline = nowMs() + m_answerTimeoutMs;
    sendAll(frame, deadline);
    unsigned char header[4];
    readExactly(header, 4, deadline);
    std::uint32_t len = 0;
    try {
        // frameLength only throws, so the connection is closed here: after a bad length, the place
        // where the next frame starts is unknown.
        len = frameLength(header, MaxAnswerBytes);
    } catch (const ProtocolError&) {
        close();
        throw;
    }
    answer.resize(len);
    readExactly(answer.data(), len, deadline);
}

} // namespace wire
