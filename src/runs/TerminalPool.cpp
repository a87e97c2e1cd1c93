#include "runs/TerminalPool.h"

#include "collect/RecordFiles.h"
#include "host/TerminalRun.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace yoklama {
namespace {

// One terminal of the walk.
struct Slot {
    std::unique_ptr<ResultView> view;
    std::optional<TerminalRun> run; // reporting to view
    std::thread thread;
    bool reached = false; // handed a sequence, or found to have none
    bool running = false;
    bool done = false;
    std::exception_ptr error;
};

class Pool {
public:
    Pool(TerminalRun& run, TerminalWorkers& workers, bool linesApart)
        : m_run(run), m_workers(workers), m_linesApart(linesApart), m_files(run),
          m_slots(run.terminalTable().size()) {}

    ~Pool() {
        // Only when the walk itself raised: no thread may outlive its slot.
        for (Slot& s : m_slots)
            if (s.thread.joinable())
                s.thread.join();
    }

    void run(const std::function<Sequence(const std::string&)>& pick,
             const std::function<void(TerminalRun&, int)>& before) {
        const auto n = static_cast<int>(m_slots.size());
        for (int i = 0; i < n; ++i) {
            if (!waitForRoom(i))
                break;
            const Sequence s = pick(table(i).model);
            std::unique_lock lock(m_mutex);
            Slot& slot = m_slots[static_cast<std::size_t>(i)];
            slot.reached = true;
            if (s == nullptr) {
                slot.done = true;
                continue;
            }
            lock.unlock();
            slot.view = m_workers.viewFor(i);
            slot.run.emplace(m_run.reportingTo(*slot.view));
            slot.run->setRecordFiles(&m_files);
            if (auto trace = m_workers.traceFor(i))
                slot.run->setDebugOutput(std::move(trace));
            lock.lock();
            slot.running = true;
            ++m_running;
            slot.thread = std::thread([this, &slot, i, s, &before] { work(slot, i, s, before); });
            lock.unlock();
            tellRunning();
        }
        // Every terminal started ends before the walk does.
        for (;;) {
            handBack();
            std::unique_lock lock(m_mutex);
            if (m_running == 0)
                break;
            m_changed.wait_for(lock, std::chrono::milliseconds(50));
        }
        handBack();
        for (Slot& s : m_slots)
            if (s.error)
                std::rethrow_exception(s.error);
    }

private:
    const TReader& table(int i) const { return m_run.terminalTable()[static_cast<std::size_t>(i)]; }

    // Whether the terminal may not run beside one that runs: the same
    // terminal by its address, or lines that begin alike.
    bool conflicts(int i) const {
        const TReader& r = table(i);
        for (std::size_t k = 0; k < m_slots.size(); ++k) {
            if (!m_slots[k].running)
                continue;
            const TReader& o = table(static_cast<int>(k));
            if ((o.IP == r.IP && o.Port == r.Port) || (m_linesApart && o.siraNo == r.siraNo))
                return true;
        }
        return false;
    }

    // Waits until the terminal at i may start, handing back what ended
    // meanwhile; false when the walk is to start no more.
    bool waitForRoom(int i) {
        for (;;) {
            handBack();
            if (m_run.stopRequested())
                return false;
            std::unique_lock lock(m_mutex);
            if (m_failed)
                return false;
            if (m_running < m_workers.jobs() && !conflicts(i))
                return true;
            // A signal wakes no condition: look at the stop request often.
            m_changed.wait_for(lock, std::chrono::milliseconds(50));
        }
    }

    void work(Slot& slot, int i, Sequence s, const std::function<void(TerminalRun&, int)>& before) {
        std::exception_ptr error;
        try {
            if (before)
                before(*slot.run, i);
            s(*slot.run, i);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(m_mutex);
        slot.error = error;
        m_failed = m_failed || error != nullptr;
        slot.running = false;
        slot.done = true;
        --m_running;
        m_changed.notify_all();
    }

    // Hands back, in table order, every terminal that ended after all before
    // it did; the view of each goes with it.
    void handBack() {
        for (;;) {
            std::unique_lock lock(m_mutex);
            if (m_next >= m_slots.size() || !m_slots[m_next].reached || !m_slots[m_next].done)
                break;
            Slot& slot = m_slots[m_next++];
            lock.unlock();
            if (slot.thread.joinable())
                slot.thread.join();
            tellRunning();
            m_workers.ended(static_cast<int>(m_next - 1), slot.view.get());
            slot.run.reset();
            slot.view.reset();
        }
        tellRunning();
    }

    void tellRunning() {
        int running = 0;
        {
            std::lock_guard lock(m_mutex);
            running = m_running;
        }
        if (running != m_shownRunning) {
            m_shownRunning = running;
            m_workers.running(running);
        }
    }

    TerminalRun& m_run;
    TerminalWorkers& m_workers;
    const bool m_linesApart;
    RecordFiles m_files;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
    int m_shownRunning = -1;
    bool m_failed = false;
    std::size_t m_next = 0; // the next terminal to hand back
};

} // namespace

void runTerminalPool(TerminalRun& run, TerminalWorkers& workers,
                     const std::function<Sequence(const std::string& model)>& pick, bool linesApart,
                     const std::function<void(TerminalRun&, int)>& before) {
    Pool(run, workers, linesApart).run(pick, before);
}

} // namespace yoklama
