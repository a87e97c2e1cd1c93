#include "host/TerminalRun.h"

#include "platform/DebugOutput.h"
#include "platform/Library.h"
#include "platform/RegionalSettings.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace yoklama {

ResultView::~ResultView() = default;

// What every copy of one run shares, from whichever thread it is used.
struct TerminalRun::Shared {
    std::atomic<bool> stop{false};
    std::mutex toldLock;
    std::set<std::string> told;
};

TerminalRun::TerminalRun(RunSettings settings, ResultView& view, platform::ControlFactory& controls)
    : m_settings(std::make_shared<const RunSettings>(std::move(settings))), m_view(&view),
      m_controls(&controls), m_libraryFolder(platform::Library::executableFolder()),
      m_debugOutput(platform::makeDebugOutput()), m_regional(platform::makeRegionalSettings()),
      m_shared(std::make_shared<Shared>()) {}

TerminalRun TerminalRun::reportingTo(ResultView& view) const {
    TerminalRun run(*this);
    run.m_view = &view;
    return run;
}

bool TerminalRun::stopRequested() const {
    return m_shared->stop.load(std::memory_order_relaxed) || (m_stopCheck && m_stopCheck());
}

void TerminalRun::requestStop() const {
    m_shared->stop.store(true, std::memory_order_relaxed);
}

void TerminalRun::sleepMs(int ms) const {
    if (m_sleep)
        m_sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool TerminalRun::firstTelling(const std::string& notice) const {
    const std::lock_guard lock(m_shared->toldLock);
    return m_shared->told.insert(notice).second;
}

void TerminalRun::forgetTold() const {
    const std::lock_guard lock(m_shared->toldLock);
    m_shared->told.clear();
}

} // namespace yoklama
