#include "Server.h"

#include <QHostAddress>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace termsim {

TerminalServer::TerminalServer(TerminalConfig cfg, QObject* parent)
    : QObject(parent), m_terminal(std::move(cfg)) {}

TerminalServer::~TerminalServer() {
    if (m_refusingFd >= 0)
        ::close(m_refusingFd);
}

QString TerminalServer::host() const {
    return m_terminal.config().listenHost;
}

void TerminalServer::start() {
    const auto& cfg = m_terminal.config();
    const QHostAddress addr(cfg.listenHost);
    if (addr.isNull())
        throw std::runtime_error("geçersiz dinleme adresi: " + cfg.listenHost.toStdString());
    if (cfg.faults.refuse) {
        // Bind the port without listening, so that connections are refused the
        // way a terminal that is switched off refuses them.
        const bool v6 = addr.protocol() == QAbstractSocket::IPv6Protocol;
        m_refusingFd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage ss{};
        socklen_t len = 0;
        if (v6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
            a->sin6_family = AF_INET6;
            a->sin6_port = htons(cfg.port);
            const Q_IPV6ADDR ip = addr.toIPv6Address();
            std::memcpy(&a->sin6_addr, &ip, 16);
            len = sizeof(sockaddr_in6);
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&ss);
            a->sin_family = AF_INET;
            a->sin_port = htons(cfg.port);
            a->sin_addr.s_addr = htonl(addr.toIPv4Address());
            len = sizeof(sockaddr_in);
        }
        if (m_refusingFd < 0 || ::bind(m_refusingFd, reinterpret_cast<sockaddr*>(&ss), len) != 0)
            throw std::runtime_error("adres bağlanamadı: " + cfg.listenHost.toStdString());
        ::getsockname(m_refusingFd, reinterpret_cast<sockaddr*>(&ss), &len);
        m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
        return;
    }
    if (!m_server.listen(addr, cfg.port))
        throw std::runtime_error(QStringLiteral("%1:%2 dinlenemiyor: %3")
                                     .arg(cfg.listenHost)
                                     .arg(cfg.port)
                                     .arg(m_server.errorString())
                                     .toStdString());
    m_port = m_server.serverPort();
    connect(&m_server, &QTcpServer::newConnection, this, &TerminalServer::onNewConnection);
}

void TerminalServer::onNewConnection() {
    while (QTcpSocket* s = m_server.nextPendingConnection()) {
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        s->setProperty("access", static_cast<int>(Access::None));
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            if (m_active == s)
                m_active = nullptr;
            s->deleteLater();
        });
    }
}

void TerminalServer::drop(QTcpSocket* s) {
    if (m_active == s)
        m_active = nullptr;
    s->abort();
}

void TerminalServer::onReadyRead(QTcpSocket* s) {
    // A client waits for each answer, so a connection has at most one request
    // under way; a delayed answer holds the rest of its input until it is sent.
    if (s->property("pending").toBool())
        return;
    while (s->bytesAvailable() >= 4) {
        unsigned char header[4];
        s->peek(reinterpret_cast<char*>(header), 4);
        std::uint32_t len = 0;
        try {
            len = wire::frameLength(header, wire::MaxRequestBytes);
        } catch (const wire::ProtocolError&) {
            drop(s);
            return;
        }
        if (s->bytesAvailable() < 4 + static_cast<qint64>(len))
            return;
        s->skip(4);
        const QByteArray payload = s->read(len);
        auto access = static_cast<Access>(s->property("access").toInt());
        const auto firstOp = static_cast<wire::Op>(static_cast<unsigned char>(payload[0]));
        // A terminal that hangs, or a link that swallows everything on its
        // way: the connection stands and no answer ever comes, until the
        // client gives up on its own timeout. Its state is still told.
        if (m_terminal.config().faults.blackhole && firstOp != wire::Op::State)
            continue;
        if (firstOp == wire::Op::Hello && m_active != nullptr && m_active != s) {
            const std::string busy = "terminal başka bir bağlantıya hizmet veriyor";
            Reply r;
            wire::beginFrame(r.frame);
            r.frame.push_back(static_cast<unsigned char>(wire::Answer::Refused));
            r.frame.insert(r.frame.end(), busy.begin(), busy.end());
            wire::finishFrame(r.frame);
            r.closeAfter = true;
            send(s, r);
            return;
        }
        Reply reply;
        try {
            reply = m_terminal.handle(reinterpret_cast<const unsigned char*>(payload.constData()),
                                      static_cast<std::size_t>(payload.size()), access);
        } catch (const wire::ProtocolError&) {
            drop(s);
            return;
        }
        if (access != Access::None && m_active == nullptr)
            m_active = s;
        s->setProperty("access", static_cast<int>(access));
        send(s, reply);
        if (reply.closeAfter || s->property("pending").toBool())
            return;
    }
}

void TerminalServer::send(QTcpSocket* s, const Reply& r) {
    const auto write = [this, s, r] {
        const qint64 n = r.truncateAt >= 0
                             ? std::min<qint64>(r.truncateAt, static_cast<qint64>(r.frame.size()))
                             : static_cast<qint64>(r.frame.size());
        s->write(reinterpret_cast<const char*>(r.frame.data()), n);
        if (r.closeAfter) {
            if (m_active == s)
                m_active = nullptr;
            s->disconnectFromHost();
        }
    };
    const int delay = m_terminal.config().faults.delayMs;
    if (delay <= 0) {
        write();
        return;
    }
    s->setProperty("pending", true);
    QTimer::singleShot(delay, s, [this, s, write] {
        write();
        s->setProperty("pending", false);
        if (s->state() == QAbstractSocket::ConnectedState && s->bytesAvailable() > 0)
            onReadyRead(s);
    });
}

} // namespace termsim
