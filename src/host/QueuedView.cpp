#include "host/QueuedView.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

namespace yoklama {

struct QueuedView::Queue {
    QPointer<QObject> context;
    std::mutex lock;
    std::deque<std::function<void()>> calls;
    bool drainPosted = false;

    void add(std::function<void()> call, const std::shared_ptr<Queue>& self) {
        {
            const std::lock_guard guard(lock);
            calls.push_back(std::move(call));
            if (drainPosted)
                return;
            drainPosted = true;
        }
        // One drain at a time: it takes everything that came until it runs.
        // Without a context (it is gone) nothing is shown any more.
        if (QObject* c = context.data())
            QMetaObject::invokeMethod(
                c, [self] { self->drain(); }, Qt::QueuedConnection);
    }

    void drain() {
        std::deque<std::function<void()>> batch;
        {
            const std::lock_guard guard(lock);
            batch.swap(calls);
            drainPosted = false;
        }
        for (auto& call : batch)
            call();
    }
};

QueuedView::QueuedView(ResultView& to, QObject* context) : m_queue(std::make_shared<Queue>()), m_to(to) {
    m_queue->context = context;
}

QueuedView::~QueuedView() = default;

void QueuedView::post(std::function<void()> call) {
    m_queue->add(std::move(call), m_queue);
}

void QueuedView::setStatus(int index, const QString& text) {
    post([&to = m_to, index, text] { to.setStatus(index, text); });
}

void QueuedView::reportResult(int index, const TerminalResult& result) {
    post([&to = m_to, index, result] { to.reportResult(index, result); });
}

void QueuedView::logLine(std::string_view line) {
    post([&to = m_to, l = std::string(line)] { to.logLine(l); });
}

void QueuedView::logErrorLine(std::string_view line) {
    post([&to = m_to, l = std::string(line)] { to.logErrorLine(l); });
}

void QueuedView::logNoticeLine(std::string_view line) {
    post([&to = m_to, l = std::string(line)] { to.logNoticeLine(l); });
}

void QueuedView::clearLog() {
    post([&to = m_to] { to.clearLog(); });
}

void QueuedView::warningBox(const QString& caption, const QString& text) {
    post([&to = m_to, caption, text] { to.warningBox(caption, text); });
}

void QueuedView::setCurrentRow(int gridRow) {
    post([&to = m_to, gridRow] { to.setCurrentRow(gridRow); });
}

void QueuedView::setRecordLines(int index, std::size_t dataLines, std::size_t backupLines) {
    post([&to = m_to, index, dataLines, backupLines] { to.setRecordLines(index, dataLines, backupLines); });
}

void QueuedView::recordCountRead(int index, std::int64_t count) {
    post([&to = m_to, index, count] { to.recordCountRead(index, count); });
}

} // namespace yoklama
