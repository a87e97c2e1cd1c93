#include "cli/RunLog.h"

#include "cli/ExitCodes.h"
#include "platform/SharedFile.h"
#include "qtpath/QtPath.h"

#include <QDir>
#include <QJsonDocument>
#include <QThread>
#include <exception>

namespace yoklama::cli {
namespace {

QString timeText(const QDateTime& t) {
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// Makes the end of the file a line end: a torn line of ours (a run killed while
// its line was written, whose rest no file holds) is cut away, other text gets
// its line end. Returns what was done, for the operator, or empty.
std::string mendLastLine(platform::SharedAppendFile& f) {
    if (f.size() == 0 || !f.readable() || f.readTail(1) == "\n")
        return {};
    // The start of the last line: read back further until a line end or the
    // file's beginning is in view.
    std::string tail;
    std::size_t want = 4096;
    std::size_t start = std::string::npos;
    for (;;) {
        tail = f.readTail(want);
        start = tail.rfind('\n');
        if (start != std::string::npos || static_cast<std::int64_t>(tail.size()) >= f.size())
            break;
        want *= 4;
    }
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    const std::int64_t lineAt = f.size() - static_cast<std::int64_t>(tail.size() - from);
    if (tail.compare(from, std::char_traits<char>::length(RunLog::LineStart), RunLog::LineStart) == 0) {
        const std::int64_t cut = f.size() - lineAt;
        f.cutTo(lineAt);
        return "son satır yarım kalmıştı (" + std::to_string(cut) +
               " bayt; yazılırken kesilen bir çalışmanın), "
               "kesildi";
    }
    f.endLastLine();
    return "son satırın satır sonu yoktu, eklendi";
}

} // namespace

RunLog::RunLog(QString file, CommandName command, QString settingsFile)
    : m_file(std::move(file)), m_command(command), m_settingsFile(std::move(settingsFile)),
      m_start(QDateTime::currentDateTime()) {}

std::string RunLog::refusal() const {
    return platform::SharedAppendFile::refusal(toPath(m_file));
}

QByteArray RunLog::line(int exitCode, const QJsonObject& report, const QDateTime& end) const {
    QJsonObject doc = report;
    doc.remove(QStringLiteral("command"));
    doc["start"] = timeText(m_start);
    doc["end"] = timeText(end);
    doc["settings"] = QDir::toNativeSeparators(m_settingsFile);
    doc["exitCode"] = exitCode;
    // The command first whatever the other keys, which come sorted: that is
    // how a line of ours is known at the file's end.
    return QByteArray(LineStart) + commandText(m_command) + "\"," +
           QJsonDocument(doc).toJson(QJsonDocument::Compact).mid(1);
}

int RunLog::append(int exitCode, const QJsonObject& report, std::FILE* err) {
    const QByteArray text = line(exitCode, report, QDateTime::currentDateTime()) + "\r\n";
    const std::string name = QDir::toNativeSeparators(m_file).toStdString();
    platform::SharedAppendFile f;
    std::string why;
    // Runs over other settings files may keep their history in the same file:
    // one that is appending now is waited for a moment.
    for (int attempt = 0; attempt < 10; ++attempt) {
        try {
            f.open(toPath(m_file), platform::SharedAppendFile::LastLine::Keep);
            why.clear();
            break;
        } catch (const std::exception& e) {
            why = e.what();
            QThread::msleep(100);
        }
    }
    try {
        if (!why.empty())
            throw std::runtime_error(why);
        if (const std::string mended = mendLastLine(f); !mended.empty())
            std::fprintf(err, "yoklama-cli: çalışma günlüğü %s: %s\n", name.c_str(), mended.c_str());
        f.append(text.constData(), static_cast<std::size_t>(text.size()));
        f.close();
    } catch (const std::exception& e) {
        f.abandon();
        std::fprintf(err, "yoklama-cli: çalışma günlüğüne satır yazılamadı (%s): %s\n", name.c_str(),
                     e.what());
        std::fflush(err);
        return exitCode == ExitOk ? ExitLogFailed : exitCode;
    }
    return exitCode;
}

} // namespace yoklama::cli
