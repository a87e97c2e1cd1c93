#pragma once

#include "host/ResultView.h"

#include <functional>
#include <memory>

class QObject;

namespace yoklama {

// The channel from a run on another thread (or on several) to a view: each
// call is queued, in the order it was made, and made on the thread the
// context object lives in, when that thread next processes its events. Safe to
// call from any number of threads at once; each thread's calls keep their
// order, and calls of different threads interleave whole.
//
// Calls are handed over in batches (one posted event for however many came
// in meanwhile), so a run that logs a line per record costs the view's thread
// a few events a second, not one a record.
class QueuedView final : public ResultView {
public:
    QueuedView(ResultView& to, QObject* context);
    ~QueuedView() override;

    void setStatus(int index, const QString& text) override;
    void reportResult(int index, const TerminalResult& result) override;
    void logLine(std::string_view line) override;
    void logErrorLine(std::string_view line) override;
    void logNoticeLine(std::string_view line) override;
    void clearLog() override;
    void warningBox(const QString& caption, const QString& text) override;
    void setCurrentRow(int gridRow) override;
    // The view's thread runs its own event loop: there is nothing to let
    // through from here.
    void pumpMessages() override {}
    void setRecordLines(int index, std::size_t dataLines, std::size_t backupLines) override;
    void recordCountRead(int index, std::int64_t count) override;

    // Queues any other call, after those made before it: what the view's
    // thread does once a run has ended, say.
    void post(std::function<void()> call);

private:
    struct Queue;
    std::shared_ptr<Queue> m_queue;
    ResultView& m_to;
};

} // namespace yoklama
