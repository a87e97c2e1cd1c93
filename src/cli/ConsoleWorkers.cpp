#include "cli/ConsoleWorkers.h"

#include "platform/DebugOutput.h"

#include <functional>
#include <vector>

namespace yoklama {
namespace {

// The trace of the terminals' libraries, one line at a time among them.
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
class ConsoleTerminalView final : public ResultView {
public:
    ConsoleTerminalView(ConsoleHost& console, std::mutex& mutex, int index)
        : m_console(console), m_mutex(mutex), m_index(index) {}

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
    void logNoticeLine(std::string_view line) override {
        std::lock_guard lock(m_mutex);
        m_console.logNoticeLine(line);
    }
    void warningBox(const QString& caption, const QString& text) override {
        std::lock_guard lock(m_mutex);
        m_console.warningBox(caption, text);
    }
    void clearLog() override {}
    // The walk moves the row, in table order.
    void setCurrentRow(int) override {}
    void pumpMessages() override {}

    // Gives the console what was kept, in the order it came.
    void handTo(ConsoleHost& console) {
        for (const auto& call : m_kept)
            call(console);
        m_kept.clear();
    }

private:
    ConsoleHost& m_console;
    std::mutex& m_mutex;
    const int m_index;
    std::vector<std::function<void(ConsoleHost&)>> m_kept;
};

} // namespace

std::unique_ptr<ResultView> ConsoleWorkers::viewFor(int index) {
    return std::make_unique<ConsoleTerminalView>(m_console, m_mutex, index);
}

std::shared_ptr<platform::DebugOutput> ConsoleWorkers::traceFor(int) {
    if (!m_trace)
        m_trace = std::make_shared<LockedTrace>(m_console.run().debugOutput(), m_mutex);
    return m_trace;
}

void ConsoleWorkers::ended(int index, ResultView* view) {
    std::lock_guard lock(m_mutex);
    m_console.setCurrentRow(index + 1);
    if (view != nullptr)
        static_cast<ConsoleTerminalView*>(view)->handTo(m_console);
}

void ConsoleWorkers::running(int count) {
    std::lock_guard lock(m_mutex);
    m_console.showRunning(count);
}

} // namespace yoklama
