// termsim: serves emulated attendance terminals on loopback ports.
//   termsim --config FILE.json     serve every terminal of the file
//   termsim state HOST:PORT        print one terminal's state as JSON
#include "Server.h"
#include "wire/Client.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace {

// Returns 2 so that callers can pass it straight on as the exit code; a bad configuration in main
// also ends with 2.
int usage() {
    std::cerr << "Kullanım:\n"
                 "  termsim --config DOSYA.json   dosyadaki her terminali kendi adresinde sunar\n"
                 "  termsim state ADRES:PORT      bir terminalin durumunu JSON olarak yazar\n";
    return 2;
}

// Exits with 0 once the state is printed, 1 when the exchange throws, and 2 when the target has no
// colon.
int printState(const std::string& target) {
    // Searching from the right keeps the colons of an IPv6 host intact: "[::1]:5005" splits into
    // "[::1]" and 5005, and the brackets are then stripped to give "::1".
    const auto colon = target.rfind(':');
    if (colon == std::string::npos)
        return usage();
    std::string host = target.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const int port = std::atoi(target.c_str() + colon + 1);
    try {
        wire::Client c;
        c.connect(host, port);
        std::vector<unsigned char> req;
        // The payload is the operation byte alone; no handshake precedes it, since state queries
        // are allowed at Access::None.
        wire::beginFrame(req);
        req.push_back(static_cast<unsigned char>(wire::Op::State));
        wire::finishFrame(req);
        std::vector<unsigned char> answer;
        c.call(req, answer);
        // The JSON text starts after the answer's first byte.
        std::cout << std::string(answer.begin() + 1, answer.end()) << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "termsim: " << target << ": " << e.what() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Handled before QCoreApplication exists, as the query needs no event loop.
    if (argc == 3 && std::string(argv[1]) == "state")
        return printState(argv[2]);
    if (argc != 3 || std::string(argv[1]) != "--config")
        return usage();

    QCoreApplication app(argc, argv);
    // Without this, writing to a connection the client has closed could kill the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    // Declared after app and outside the try block, so the servers live through exec() and are
    // destroyed before app.
    std::vector<std::unique_ptr<termsim::TerminalServer>> servers;
    QJsonArray listening;
    try {
        QFile f(QString::fromLocal8Bit(argv[2]));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("yapılandırma okunamadı: " + f.errorString().toStdString());
        // One terminal that throws ends the run with 2, before the ready line is printed.
        for (auto& cfg : termsim::parseConfig(f.readAll())) {
            auto s = std::make_unique<termsim::TerminalServer>(std::move(cfg));
            s->start();
            QJsonObject o;
            o["family"] = wire::familyName(s->terminal().config().family);
            o["device"] = s->terminal().config().device;
            o["host"] = s->host();
            o["port"] = s->port();
            const bool v6 = s->host().contains(':');
            // An IPv6 host gets brackets, so the address can be passed back to "termsim state".
            o["address"] = (v6 ? "[" + s->host() + "]" : s->host()) + ":" + QString::number(s->port());
            listening.append(o);
            // Must come last, because the move leaves s null.
            servers.push_back(std::move(s));
        }
    } catch (const std::exception& e) {
        std::cerr << "termsim: " << e.what() << "\n";
        return 2;
    }
    QJsonObject ready;
    ready["terminals"] = listening;
    // Printed only after every start() has returned; endl flushes it before exec() blocks, so a
    // process reading the pipe can wait for this line.
    std::cout << QJsonDocument(ready).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    return QCoreApplication::exec();
}
