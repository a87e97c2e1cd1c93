#pragma once

#include "Protocol.h"

#include <cstdint>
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
    bool isOpen() const { return m_socket >= 0; }
    void close();

    // Sends one finished request frame with a single write and reads the answer
    // payload (status byte first) into answer.
    void call(const std::vector<unsigned char>& frame, std::vector<unsigned char>& answer);

private:
    // The platform's part (ClientPosix.cpp, ClientWinsock.cpp, one of them
    // built): the socket of an address already checked, whole writes and reads
    // within a deadline. Each failure closes the connection and throws.
    void openSocket(const std::string& host, const std::string& service, bool namesAllowed,
                    int connectTimeoutMs);
    void sendAll(const std::vector<unsigned char>& frame, long long deadlineMs);
    void readExactly(unsigned char* p, std::size_t n, long long deadlineMs);
    static long long nowMs();

    // A file descriptor, or a Winsock SOCKET (a handle, which fits here and
    // is never negative); -1 when closed.
    std::intptr_t m_socket = -1;
    int m_answerTimeoutMs = DefaultAnswerTimeoutMs;
};

} // namespace wire
