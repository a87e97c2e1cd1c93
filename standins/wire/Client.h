#pragma once

#include "Protocol.h"

#include <string>
#include <vector>

namespace wire {

// Name of the environment variable that lets the stand-ins reach emulators on
// addresses other than this machine's loopback.
inline constexpr const char* AllowRemoteVariable = "YOKLAMA_ALLOW_REMOTE_TERMINALS";

// Whether the address text is a loopback address (127.0.0.0/8, ::1, "localhost").
bool isLoopbackAddress(const std::string& host);

// A blocking protocol connection to one emulated terminal. Every failure throws
// ProtocolError with a message fit for the operator.
class Client {
public:
    Client() = default;
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Opens the connection within the timeout. Addresses beyond this machine fail
    // at once unless YOKLAMA_ALLOW_REMOTE_TERMINALS=1.
    void connect(const std::string& host, int port, int connectTimeoutMs = DefaultConnectTimeoutMs);
    void setAnswerTimeout(int ms) { m_answerTimeoutMs = ms; }
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // Sends one finished request frame with a single write and reads the answer
    // payload (status byte first) into answer.
    void call(const std::vector<unsigned char>& frame, std::vector<unsigned char>& answer);

private:
    void readExactly(unsigned char* p, std::size_t n, long long deadlineMs);
    int m_fd = -1;
    int m_answerTimeoutMs = DefaultAnswerTimeoutMs;
};

} // namespace wire
