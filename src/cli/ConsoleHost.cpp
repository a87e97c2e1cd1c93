#include "cli/ConsoleHost.h"

#include "platform/DebugOutput.h"
#include "platform/Dispatch.h"

#include <algorithm>
#include <csignal>

namespace yoklama {
namespace {
volatile std::sig_atomic_t g_stopSignal = 0;
}

ConsoleHost::ConsoleHost(SettingsValues settings, ReadMode mode, bool deleteAfter, Output output,
                         std::unique_ptr<platform::ControlFactory> controls, std::FILE* out, std::FILE* err)
    : m_settings(std::move(settings)), m_mode(mode), m_delete(deleteAfter), m_output(output),
      m_controls(std::move(controls)), m_out(out), m_err(err), m_run(runSettings(), *this, *m_controls) {
    m_run.setStopCheck([] { return g_stopSignal != 0; });
    m_trace = platform::makeDebugOutput();
    m_run.setDebugOutput(m_trace);
}

RunSettings ConsoleHost::runSettings() const {
    RunSettings s;
    s.table = m_settings.readers;
    s.allRecords = m_mode == ReadMode::All;
    s.newRecords = m_mode == ReadMode::New;
    s.deleteRecords = m_delete;
    s.dataFolder = m_settings.path;
    s.dataFileName = m_settings.pathFile;
    s.backupFolder = m_settings.backup;
    s.backupFileName = m_settings.backupFile;
    s.desen = m_settings.desen;
    return s;
}

ConsoleHost::~ConsoleHost() = default;

ConsoleHost::Outcome ConsoleHost::outcome(int index) const {
    const auto it = m_results.find(index);
    if (it == m_results.end())
        return Outcome::NotRun;
    switch (it->second.outcome) {
    case yoklama::Outcome::NotRun:
        return Outcome::NotRun;
    case yoklama::Outcome::Ok:
    case yoklama::Outcome::NothingToDo:
        return Outcome::Ok;
    case yoklama::Outcome::Warning:
        return Outcome::Warning;
    case yoklama::Outcome::Failed:
        break;
    }
    return Outcome::Failed;
}

std::size_t ConsoleHost::skippedRecords(int index) const {
    const auto it = m_results.find(index);
    return it == m_results.end() ? 0 : it->second.skipped;
}

void ConsoleHost::setStatus(int index, const QString& text) {
    m_status[index] = text;
    // A terminal's line is printed when it is done (a clock of a Nideka terminal
    // passes two sequences, and the second one's text stands); --verbose shows
    // every stage as it comes.
    if (m_output == Output::Verbose)
        printStatusLine(index, text);
}

void ConsoleHost::printStatusLine(int index, const QString& text) {
    clearProgress();
    const TReader& r = m_settings.readers[static_cast<std::size_t>(index)];
    std::fprintf(m_out, "%3d  %s:%d  %s  %s\n", r.siraNo, r.IP.toUtf8().constData(), r.Port, r.model.c_str(),
                 text.toUtf8().constData());
    std::fflush(m_out);
}

void ConsoleHost::requestStop(int signal) {
    g_stopSignal = signal;
}

int ConsoleHost::stopSignal() {
    return g_stopSignal;
}

bool ConsoleHost::stopRequested() const {
    return g_stopSignal != 0;
}

void ConsoleHost::reportResult(int index, const TerminalResult& result) {
    m_results[index] = result;
    if (!result.statusText.isNull())
        m_status[index] = result.statusText;
}

QString ConsoleHost::statusDetail(int index) const {
    const auto it = m_results.find(index);
    return it == m_results.end() ? QString() : it->second.reason;
}

std::size_t ConsoleHost::recordLines(int index) const {
    if (const auto f = m_fileLines.find(index); f != m_fileLines.end())
        return f->second.first;
    const auto it = m_lines.find(index);
    return it == m_lines.end() ? 0 : it->second;
}

std::size_t ConsoleHost::backupLines(int index) const {
    if (const auto f = m_fileLines.find(index); f != m_fileLines.end())
        return f->second.second;
    const auto it = m_lines.find(index);
    return it == m_lines.end() ? 0 : it->second;
}

std::size_t ConsoleHost::totalLines(bool data) const {
    std::size_t n = 0;
    for (const auto& [index, lines] : m_lines)
        if (m_fileLines.count(index) == 0)
            n += lines;
    for (const auto& [index, lines] : m_fileLines)
        n += data ? lines.first : lines.second;
    return n;
}

QString ConsoleHost::status(int index) const {
    const auto it = m_status.find(index);
    return it == m_status.end() ? QString() : it->second;
}

void ConsoleHost::warningBox(const QString& caption, const QString& text) {
    clearProgress();
    std::fprintf(m_err, "yoklama-cli: %s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    std::fflush(m_err);
}

void ConsoleHost::logErrorLine(std::string_view line) {
    ++m_errorLines;
    clearProgress();
    std::fprintf(m_err, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void ConsoleHost::logNoticeLine(std::string_view line) {
    clearProgress();
    std::fprintf(m_err, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void ConsoleHost::printRecordLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), m_out);
    std::fputc('\n', m_out);
}

namespace {

// The trace of a terminal library, on the terminal the progress line is on:
// each trace line begins where the progress line was.
class TraceBesideProgress final : public platform::DebugOutput {
public:
    TraceBesideProgress(std::shared_ptr<platform::DebugOutput> to, ProgressLine& progress)
        : m_to(std::move(to)), m_progress(progress) {}
    void write(std::string_view line) override {
        m_progress.clear();
        m_to->write(line);
    }
    bool listening() const override { return m_to->listening(); }

private:
    std::shared_ptr<platform::DebugOutput> m_to;
    ProgressLine& m_progress;
};

} // namespace

void ConsoleHost::showProgress(ProgressLine::Now now) {
    m_progress = std::make_unique<ProgressLine>(m_err, std::move(now));
    m_run.setDebugOutput(std::make_shared<TraceBesideProgress>(m_trace, *m_progress));
}

void ConsoleHost::beginProgress() {
    const TReader& r = m_settings.readers[static_cast<std::size_t>(m_current)];
    m_progress->begin(std::to_string(r.siraNo) + ". terminal " + r.IP.toStdString() + ":" +
                      std::to_string(r.Port));
}

void ConsoleHost::showRunning(int count) {
    m_combined = true;
    if (!m_progress)
        return;
    const std::string label = std::to_string(count) + " terminal çalışıyor";
    if (!m_progress->begun())
        m_progress->begin(label);
    else
        m_progress->relabel(label);
}

void ConsoleHost::countForProgress() {
    // Records without a count come from a terminal whose connection steps
    // failed and that is read all the same.
    if (!m_progress->begun()) {
        if (m_combined)
            return;
        beginProgress();
    }
    m_progress->record();
}

void ConsoleHost::recordCountRead(int index, std::int64_t count) {
    if (!m_progress || m_combined || index != m_current)
        return;
    if (!m_progress->begun())
        beginProgress();
    // New records are some of those the terminal holds; all records are all.
    m_progress->setCount(count, m_mode == ReadMode::All);
}

void ConsoleHost::setCurrentRow(int gridRow) {
    reportEnded();
    m_current = gridRow - 1;
    m_started = std::max(m_started, gridRow);
}

void ConsoleHost::finish() {
    reportEnded();
    if (m_progress)
        m_progress->end();
    m_current = -1;
}

void ConsoleHost::reportEnded() {
    if (m_current < 0)
        return;
    // The line of terminals worked at once goes on over the run.
    if (m_progress && m_combined)
        m_progress->clear();
    else if (m_progress)
        m_progress->end();
    const int index = m_current;
    m_current = -1;
    const TReader& r = m_settings.readers[static_cast<std::size_t>(index)];
    if (m_status.count(index) == 0) {
        if (talksOnStdout())
            std::fprintf(m_out, "%3d  %s:%d  %s  (bu model için yok; atlandı)\n", r.siraNo,
                         r.IP.toUtf8().constData(), r.Port, r.model.c_str());
        return;
    }
    if (m_output == Output::Normal)
        printStatusLine(index, status(index));
    if (outcome(index) == Outcome::Warning)
        ++m_warnings;
    const QString detail = statusDetail(index);
    if (detail.isEmpty())
        return;
    std::fprintf(m_err, "yoklama-cli: %d. terminal %s:%d (%s): %s: %s\n", r.siraNo, r.IP.toUtf8().constData(),
                 r.Port, r.model.c_str(), status(index).toUtf8().constData(), detail.toUtf8().constData());
    std::fflush(m_err);
}

void ConsoleHost::pumpMessages() {
    std::fflush(m_out);
}

} // namespace yoklama
