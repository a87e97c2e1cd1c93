#include "cli/ConsoleWorkers.h"

#include "host/ForwardingHost.h"
#include "platform/DebugOutput.h"

#include <QThread>
#include <functional>
#include <vector>

namespace yoklama {
namespace {

// The trace of a terminal's library, one line at a time among the terminals.
class LockedTrace final : public platform::DebugOutput {
public:
    LockedTrace(platform::DebugOutput& to, std::mutex& mutex) : m_to(to), m_mutex(mutex) {}
    void write(std::string_view line) override {
        std::lock_guard lock(m_mutex);
        m_to.write(line);
    }
    bool listening() const override { return m_to.listening(); }

private:
    platform::DebugOutput& m_to;
    std::mutex& m_mutex;
};

// One terminal's console, on its own thread. What the walk one terminal after
// another prints when the terminal ends is kept until the walk hands the
// terminal back; the rest goes to the console under the lock.
class ConsoleTerminalHost final : public ForwardingHost {
public:
    ConsoleTerminalHost(ConsoleHost& console, std::mutex& mutex, RecordFiles& files, int index)
        : ForwardingHost(console), m_console(console), m_mutex(mutex), m_files(files), m_index(index),
          m_trace(console.debugOutput(), mutex) {}

    void setStatus(int index, const QString& text) override {
        m_kept.push_back([index, text](ConsoleHost& c) { c.setStatus(index, text); });
    }
    void reportResult(int index, const TerminalResult& result) override {
        m_kept.push_back([index, result](ConsoleHost& c) { c.reportResult(index, result); });
    }
    void setRecordLines(int index, std::size_t dataLines, std::size_t backupLines) override {
        m_kept.push_back([index, dataLines, backupLines](ConsoleHost& c) {
            c.setRecordLines(index, dataLines, backupLines);
        });
    }
    // The combined progress line shows no terminal's own count.
    void recordCountRead(int, std::int64_t) override {}
    void logLine(std::string_view line) override {
        std::lock_guard lock(m_mutex);
        m_console.lineOf(m_index, line);
    }
    void logErrorLine(std::string_view line) override {
        std::lock_guard lock(m_mutex);
        m_console.logErrorLine(line);
    }
    void warningBox(const QString& caption, const QString& text) override {
        std::lock_guard lock(m_mutex);
        m_console.warningBox(caption, text);
    }
    void clearLog() override {}
    // The walk moves the row, in table order.
    void setCurrentRow(int) override {}
    void pumpMessages() override {}
    void sleepMs(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
    platform::DebugOutput& debugOutput() override { return m_trace; }
    RecordFiles* recordFiles() override { return &m_files; }

    // Gives the console what was kept, in the order it came.
    void handTo(ConsoleHost& console) {
        for (const auto& call : m_kept)
            call(console);
        m_kept.clear();
    }

private:
    ConsoleHost& m_console;
    std::mutex& m_mutex;
    RecordFiles& m_files;
    const int m_index;
    LockedTrace m_trace;
    std::vector<std::function<void(ConsoleHost&)>> m_kept;
};

} // namespace

std::unique_ptr<CommandHost> ConsoleWorkers::hostFor(int index, RecordFiles& files) {
    std::lock_guard lock(m_mutex);
    return std::make_unique<ConsoleTerminalHost>(m_console, m_mutex, files, index);
}

void ConsoleWorkers::ended(int index, CommandHost* terminal) {
    std::lock_guard lock(m_mutex);
    m_console.setCurrentRow(index + 1);
    if (terminal != nullptr)
        static_cast<ConsoleTerminalHost*>(terminal)->handTo(m_console);
}

void ConsoleWorkers::running(int count) {
    std::lock_guard lock(m_mutex);
    m_console.showRunning(count);
}

} // namespace yoklama
