#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace yoklama::test {

// The folder of the built executables and libraries (termsim, yoklama-cli, the
// stand-ins), beside the test executable.
QString binDir();

// A real termsim process serving the terminals of a JSON configuration on
// loopback ports; stopped when the object goes.
class Termsim {
public:
    struct Address {
        QString host;
        int port = 0;
    };

    explicit Termsim(const QJsonArray& terminals);
    ~Termsim();
    Termsim(const Termsim&) = delete;
    Termsim& operator=(const Termsim&) = delete;

    bool started() const { return !m_addresses.empty(); }
    const Address& at(std::size_t i) const { return m_addresses.at(i); }
    std::size_t size() const { return m_addresses.size(); }
    // The terminal's state, asked with "termsim state HOST:PORT".
    QJsonObject state(std::size_t i) const;
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    std::vector<Address> m_addresses;
};

// A terminal object with generated records.
QJsonObject terminal(const char* family, int device, int count, int seed = 1);

} // namespace yoklama::test
