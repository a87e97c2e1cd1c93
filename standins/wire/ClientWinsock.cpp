// The protocol client's sockets on Windows (Winsock 2). The texts are those
// of the POSIX client; the reasons are the system's own.
#include "Client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/win/WinText.h"

#include <algorithm>
#include <climits>

// Newer than the MinGW headers; Windows 7 SP1 and Wine know it.
#ifndef WSA_FLAG_NO_HANDLE_INHERIT
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80
#endif

namespace wire {
namespace {

std::string socketText(int code) {
    return yoklama::platform::win::systemMessage(static_cast<DWORD>(code));
}

// Winsock is started once per process, on the first use, and left running:
// stopping it from a library's unload would run under the loader's lock, and
// the process's end frees it anyway.
int winsockStartup() {
    // The static runs WSAStartup once, even with several threads arriving together. A failure is
    // remembered too: every later call gets the same code without a new try.
    static const int result = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    return result;
}

void startWinsock() {
    // WSAStartup returns its error code directly, so WSAGetLastError is not asked here.
    if (const int rc = winsockStartup(); rc != 0)
        throw ProtocolError("Winsock başlatılamadı: " + socketText(rc));
}

SOCKET socketOf(std::intptr_t s) {
    return static_cast<SOCKET>(s);
}

// Waits until the socket can be written (or has failed, for a connection
// in progress) or read; false when the time ran out first.
bool waitFor(SOCKET s, bool write, long long ms) {
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    // Winsock reports a failed connection attempt in the exception set, not in the write set;
    // without this a refused connection would look like a timeout.
    FD_SET(s, &failed);
    const long long wait = std::max(0LL, ms);
    // Splits milliseconds into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs. A
    // negative wait was raised to 0, which checks once and returns.
    timeval tv{static_cast<long>(wait / 1000), static_cast<long>((wait % 1000) * 1000)};
    const int rc = ::select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &tv);
    // An error from select also counts as ready: the caller's next socket call then reports the
    // reason. Only 0 means the time ran out.
    return rc != 0;
}

// A socket that no process started from this one inherits.
SOCKET openStreamSocket(int family) {
    SOCKET s = WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    // A system that does not know the no-inherit flag answers WSAEINVAL; the socket is then made
    // without it and the inherit mark is cleared afterwards.
    if (s == INVALID_SOCKET && WSAGetLastError() == WSAEINVAL) {
        s = WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
        if (s != INVALID_SOCKET)
            SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    }
    return s;
}

} // namespace

bool isLoopbackAddress(const std::string& host) {
    if (host == "localhost")
        return true;
    // If Winsock cannot start, only the literal "localhost" passes as loopback, and openSocket
    // then throws the startup reason.
    if (winsockStartup() != 0)
        return false;
    in_addr a4{};
    if (inet_pton(AF_INET, host.c_str(), &a4) == 1)
        return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6{};
    if (inet_pton(AF_INET6, host.c_str(), &a6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&a6);
    return false;
}

void Client::close() {
    if (m_socket >= 0) {
        ::closesocket(socketOf(m_socket));
        // Marks the connection closed, so the destructor or a later connect does not close the
        // same handle again.
        m_socket = -1;
    }
}

void Client::openSocket(const std::string& host, const std::string& service, bool namesAllowed,
                        int connectTimeoutMs) {
    // Must come before getaddrinfo, which fails while Winsock is not started.
    startWinsock();
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = namesAllowed ? 0 : AI_NUMERICHOST;
    addrinfo* res = nullptr;
    const char* name = host == "localhost" ? "127.0.0.1" : host.c_str();
    if (::getaddrinfo(name, service.c_str(), &hints, &res) != 0 || res == nullptr)
        throw ProtocolError("adres çözülemedi: " + host);

    const SOCKET s = openStreamSocket(res->ai_family);
    if (s == INVALID_SOCKET) {
        // Read before freeaddrinfo, which could change the thread's last error.
        const int e = WSAGetLastError();
        ::freeaddrinfo(res);
        throw ProtocolError("soket açılamadı: " + socketText(e));
    }
    // Set before connect, so that connect returns at once with WSAEWOULDBLOCK and waitFor can hold
    // it to the timeout.
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    int rc = ::connect(s, res->ai_addr, static_cast<int>(res->ai_addrlen));
    // Taken right after connect, before the cleanup can replace it, and only on failure, since a
    // success need not reset the last error.
    const int connectError = rc != 0 ? WSAGetLastError() : 0;
    ::freeaddrinfo(res);
    if (rc != 0 && connectError != WSAEWOULDBLOCK) {
        ::closesocket(s);
        throw ProtocolError(host + ":" + service + " bağlantı kurulamadı: " + socketText(connectError));
    }
    if (rc != 0) {
        if (!waitFor(s, true, connectTimeoutMs)) {
            ::closesocket(s);
            throw ProtocolError(host + ":" + service + " bağlantı zaman aşımı (" +
                                std::to_string(connectTimeoutMs) + " ms)");
        }
        // waitFor returns true for a failed attempt as well; SO_ERROR holds the outcome, 0 meaning
        // connected. If the query itself fails, its own error is used.
        int err = 0;
        int len = sizeof err;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
            err = WSAGetLastError();
        if (err != 0) {
            ::closesocket(s);
            throw ProtocolError(host + ":" + service + " bağlantı kurulamadı: " + socketText(err));
        }
    }
    const BOOL one = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    // Stored last: every throw above has closed its own socket and leaves the client closed.
    m_socket = static_cast<std::intptr_t>(s);
}

void Client::readExactly(unsigned char* p, std::size_t n, long long deadlineMs) {
    const SOCKET s = socketOf(m_socket);
    while (n > 0) {
        // Winsock takes the length as an int, so a larger n is read in portions. Answers are
        // limited to 268435456 bytes and fit in one request.
        const int want = static_cast<int>(std::min<std::size_t>(n, INT_MAX));
        const int got = ::recv(s, reinterpret_cast<char*>(p), want, 0);
        if (got > 0) {
            p += got;
            n -= static_cast<std::size_t>(got);
            continue;
        }
        // want is at least 1 here, so 0 can only mean that the peer ended the connection.
        if (got == 0) {
            close();
            throw ProtocolError("terminal bağlantıyı kapattı");
        }
        // Fetched before close, whose own socket call could replace the code.
        const int e = WSAGetLastError();
        if (e != WSAEWOULDBLOCK) {
            close();
            throw ProtocolError("okuma hatası: " + socketText(e));
        }
        const long long left = deadlineMs - nowMs();
        // After a successful wait the loop tries recv again, which either brings data or reports
        // why the socket failed.
        if (left <= 0 || !waitFor(s, false, left)) {
            close();
            throw ProtocolError("terminal yanıt vermedi (" + std::to_string(m_answerTimeoutMs) + " ms)");
        }
    }
}

void Client::sendAll(const std::vector<unsigned char>& frame, long long deadlineMs) {
    const SOCKET s = socketOf(m_socket);
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const int want = static_cast<int>(std::min<std::size_t>(frame.size() - sent, INT_MAX));
        // send may take only part of the frame; the next round continues from sent.
        const int n = ::send(s, reinterpret_cast<const char*>(frame.data() + sent), want, 0);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        const int e = WSAGetLastError();
        if (e == WSAEWOULDBLOCK) {
            // The send buffer is full: wait for room within what is left of the call's deadline,
            // then send again.
            const long long left = deadlineMs - nowMs();
            if (left > 0 && waitFor(s, true, left))
                continue;
        }
        close();
        throw ProtocolError("yazma hatası: " + socketText(e));
    }
}

} // namespace wire
