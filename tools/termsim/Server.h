#pragma once

#include "Terminal.h"

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace termsim {

// Serves one terminal on its own address: one logged-in client at a time, state
// queries at any time, a malformed frame closes only its own connection.
class TerminalServer : public QObject {
    Q_OBJECT
public:
    explicit TerminalServer(TerminalConfig cfg, QObject* parent = nullptr);
    ~TerminalServer() override;

    // Starts listening; throws std::runtime_error with the reason.
    void start();
    QString host() const;
    quint16 port() const { return m_port; }
    Terminal& terminal() { return m_terminal; }

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket* s);
    void send(QTcpSocket* s, const Reply& r);
    void drop(QTcpSocket* s);

    Terminal m_terminal;
    QTcpServer m_server;
    int m_refusingFd = -1; // bound but not listening: connections are refused
    quint16 m_port = 0;
    QTcpSocket* m_active = nullptr; // the logged-in client
};

} // namespace termsim
