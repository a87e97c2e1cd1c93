#pragma once

#include "wire/Protocol.h"

#include <QJsonObject>
#include <QString>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace termsim {

struct Faults {
    bool refuse = false;        // refuse every connection
    std::set<std::string> fail; // operation names that answer failure
    long long dropAfter = -1;   // close after this many records of a bulk answer
    int delayMs = 0;            // delay of every answer
    bool oversize = false;      // a bulk answer announces more than a client takes
    bool blackhole = false;     // takes connections and requests, answers nothing
    bool markAtFetch = false;   // the new-records mark moves past every record a fetch hands out
};

// One emulated terminal: its configuration and everything a client can change.
struct TerminalConfig {
    wire::Family family = wire::Family::SBXPC;
    QString listenHost = QStringLiteral("127.0.0.1");
    quint16 port = 0;
    std::int32_t device = 1;
    std::int32_t password = 0;
    std::vector<wire::Record> records;
    std::uint32_t readMark = 0;
    long long clockOffset = 0; // seconds ahead of the host clock
    std::vector<std::int32_t> admins;
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::int32_t>> templates;
    Faults faults;
    // SDK families that may reach this terminal for the clock sequence alone,
    // beside the ones the family rule gives (accessFor).
    std::set<wire::Family> clockFrom;
};

// Parses one terminal object of a configuration file; throws std::runtime_error
// with a message naming the field.
TerminalConfig parseTerminal(const QJsonObject& o);
// Parses a whole configuration: an array of terminals or {"terminals": [...]}.
std::vector<TerminalConfig> parseConfig(const QByteArray& json);

// What a connection may do, decided by its handshake.
enum class Access : std::uint8_t {
    None,  // no handshake yet: state queries only
    Full,  // the terminal's own SDK: every operation
    Clock, // the SBXPC control on an SB100DSPC or FaceID terminal: its clock sequence only
};

// The access a handshake of the given SDK family earns on a terminal of the given
// family; None refuses the handshake.
Access accessFor(wire::Family terminal, wire::Family sdk);

// What the server sends back for one request.
struct Reply {
    std::vector<unsigned char> frame; // whole frame, length prefix included
    long long truncateAt = -1;        // send only this many bytes, then close
    bool closeAfter = false;
};

// The behaviour of one terminal, free of any networking so that it can be tested
// and fuzzed directly.
class Terminal {
public:
    explicit Terminal(TerminalConfig cfg) : m_cfg(std::move(cfg)) {}

    // Answers one request payload of a connection; access is the connection's
    // state and is set by a successful handshake.
    Reply handle(const unsigned char* payload, std::size_t n, Access& access);

    const TerminalConfig& config() const { return m_cfg; }
    QJsonObject state() const;

    // OLE automation dates in local time.
    static double toOleDate(long long epochSeconds);
    static long long fromOleDate(double days);

private:
    Reply answer(wire::Answer status, const std::vector<unsigned char>& body = {}) const;
    Reply refuse(const std::string& why) const;
    bool failing(wire::Op op) const;

    TerminalConfig m_cfg;
    bool m_enabled = true;
    int m_clockSets = 0;
    std::vector<std::int32_t> m_doorCommands;
    long long m_connections = 0;
};

} // namespace termsim
