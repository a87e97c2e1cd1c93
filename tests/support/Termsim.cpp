#include "support/Termsim.h"

#include <QCoreApplication>
#include <QFile>

namespace yoklama::test {

QString binDir() {
    return QCoreApplication::applicationDirPath();
}

Termsim::Termsim(const QJsonArray& terminals) {
    const QString config = m_dir.filePath("termsim.json");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QJsonDocument(terminals).toJson());
    f.close();
    m_process.setProgram(binDir() + "/termsim");
    m_process.setArguments({"--config", config});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return;
    while (!m_process.canReadLine()) {
        // A terminal of millions of generated records takes seconds to build.
        if (!m_process.waitForReadyRead(60000))
            return;
    }
    const QJsonObject ready = QJsonDocument::fromJson(m_process.readLine()).object();
    for (const auto& t : ready.value("terminals").toArray())
        m_addresses.push_back({t.toObject().value("host").toString(), t.toObject().value("port").toInt()});
}

Termsim::~Termsim() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QJsonObject Termsim::state(std::size_t i) const {
    QProcess p;
    p.start(binDir() + "/termsim", {"state", QStringLiteral("%1:%2").arg(at(i).host).arg(at(i).port)});
    if (!p.waitForFinished(10000) || p.exitCode() != 0) {
        ADD_FAILURE() << "termsim state failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonObject terminal(const char* family, int device, int count, int seed) {
    QJsonObject gen{{"count", count}, {"start", "2026-12-01T08:00:00"}, {"persons", 50}, {"seed", seed}};
    return QJsonObject{{"family", family}, {"device", device}, {"generate", gen}};
}

} // namespace yoklama::test
