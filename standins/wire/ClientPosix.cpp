// The protocol client's sockets on POSIX systems.
#include "Client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wire {
namespace {

std::string errnoText(int e) {
    return std::strerror(e);
}

} // namespace

// Decides by the text alone, with no name lookup; any name but "localhost" is not loopback.
bool isLoopbackAddress(const std::string& host) {
    if (host == "localhost")
        return true;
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
        ::close(static_cast<int>(m_socket));
        // Resetting to -1 makes a second close harmless; the system may already have given the old
        // number to another file.
        m_socket = -1;
    }
}

void Client::openSocket(const std::string& host, const std::string& service, bool namesAllowed,
                        int connectTimeoutMs) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // Without remote permission only numeric addresses are accepted, so no name is ever looked up.
    // That is why "localhost" is replaced by its number below.
    hints.ai_flags = namesAllowed ? 0 : AI_NUMERICHOST;
    addrinfo* res = nullptr;
    const char* name = host == "localhost" ? "127.0.0.1" : host.c_str();
    if (::getaddrinfo(name, service.c_str(), &hints, &res) != 0 || res == nullptr)
        throw ProtocolError("adres çözülemedi: " + host);

    // Non-blocking from the start: connect returns at once and poll keeps the time, and later recv
    // and send report EAGAIN instead of hanging past the deadline.
    const int fd = ::socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        ::freeaddrinfo(res);
        throw ProtocolError("soket açılamadı: " + errnoText(errno));
    }
    int rc = ::connect(fd, res->ai_addr, res->ai_addrlen);
    ::freeaddrinfo(res);
    if (rc != 0 && errno != EINPROGRESS) {
        const int e = errno;
        ::close(fd);
        throw ProtocolError(host + ":" + service + " bağlantı kurulamadı: " + errnoText(e));
    }
    if (rc != 0) {
        pollfd p{fd, POLLOUT, 0};
        rc = ::poll(&p, 1, connectTimeoutMs);
        // poll also wakes for a connection that failed; SO_ERROR tells the two apart, 0 meaning
        // connected.
        int err = 0;
        socklen_t len = sizeof err;
        if (rc == 0) {
            ::close(fd);
            throw ProtocolError(host + ":" + service + " bağlantı zaman aşımı (" +
                                std::to_string(connectTimeoutMs) + " ms)");
        }
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (rc < 0 || err != 0) {
            ::close(fd);
            throw ProtocolError(host + ":" + service +
                                " bağlantı kurulamadı: " + errnoText(err != 0 ? err : errno));
        }
    }
    // Sends small request frames at once instead of holding them back to be merged with later
    // data.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Stored last, so every throw above leaves the client closed.
    m_socket = fd;
}

void Client::readExactly(unsigned char* p, std::size_t n, long long deadlineMs) {
    const int fd = static_cast<int>(m_socket);
    while (n > 0) {
        // TCP may deliver a frame in pieces: a 4-byte header can come as 1 byte and then 3, so the
        // loop goes on until n is used up.
        const ssize_t got = ::recv(fd, p, n, 0);
        if (got > 0) {
            p += got;
            n -= static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0) {
            close();
            throw ProtocolError("terminal bağlantıyı kapattı");
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            // Saved first, because close may overwrite errno.
            const int e = errno;
            close();
            throw ProtocolError("okuma hatası: " + errnoText(e));
        }
        const long long left = deadlineMs - nowMs();
        pollfd pf{fd, POLLIN, 0};
        // Only 0 from poll is a timeout. An interrupted wait or a socket error goes round to recv,
        // which reports it, and the time left is worked out afresh. It never exceeds the int
        // timeout, so the cast holds it.
        if (left <= 0 || ::poll(&pf, 1, static_cast<int>(left)) == 0) {
            close();
            throw ProtocolError("terminal yanıt vermedi (" + std::to_string(m_answerTimeoutMs) + " ms)");
        }
    }
}

void Client::sendAll(const std::vector<unsigned char>& frame, long long deadlineMs) {
    const int fd = static_cast<int>(m_socket);
    std::size_t sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; otherwise SIGPIPE could
        // end the whole process.
        const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pf{fd, POLLOUT, 0};
            const long long left = deadlineMs - nowMs();
            if (left > 0 && ::poll(&pf, 1, static_cast<int>(left)) > 0)
                continue;
        }
        const int e = errno;
        close();
        throw ProtocolError("yazma hatası: " + errnoText(e));
    }
}

} // namespace wire
