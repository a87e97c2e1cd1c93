#pragma once

#include "cli/ConsoleHost.h"
#include "runs/TerminalPool.h"

#include <memory>
#include <mutex>

namespace yoklama {

// yoklama-cli's --jobs: the console as the terminals worked at once see it.
// Each terminal's view keeps what the console prints for it when it ends (its
// stages, its result, its lines per file) and hands it to the console in
// table order, so the status lines, the summary, --json and --log read as a
// walk one terminal after another; record lines, error lines, the trace and
// the progress line reach the console as they come, one at a time.
class ConsoleWorkers final : public TerminalWorkers {
public:
    ConsoleWorkers(ConsoleHost& console, int jobs) : m_console(console), m_jobs(jobs) {}

    int jobs() const override { return m_jobs; }
    std::unique_ptr<ResultView> viewFor(int index) override;
    std::shared_ptr<platform::DebugOutput> traceFor(int index) override;
    void ended(int index, ResultView* view) override;
    void running(int count) override;

private:
    ConsoleHost& m_console;
    const int m_jobs;
    std::mutex m_mutex; // one terminal at a time on the console
    std::shared_ptr<platform::DebugOutput> m_trace;
};

} // namespace yoklama
