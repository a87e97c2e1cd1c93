#pragma once

#include <QThread>
#include <functional>

class QObject;

namespace yoklama {

// The one thread the window's commands run their terminals' sequences on, one
// command after another. It runs an event loop between commands (on Windows
// the message loop of its own single-threaded apartment, entered at the first
// control it creates), so every control is created, called and freed on it
// and none is ever touched by the window's thread.
class RunWorker {
public:
    RunWorker();
    // Waits for the job under way, if any: the one who ends the worker asks
    // its run to stop first.
    ~RunWorker();
    RunWorker(const RunWorker&) = delete;
    RunWorker& operator=(const RunWorker&) = delete;

    // Runs the job on the worker thread, after those posted before it.
    void post(std::function<void()> job);
    const QThread& thread() const { return m_thread; }

private:
    QThread m_thread;
    QObject* m_context; // lives on the worker thread; freed as it ends
};

} // namespace yoklama
