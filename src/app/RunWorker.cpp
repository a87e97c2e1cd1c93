#include "app/RunWorker.h"

#include <QMetaObject>
#include <QObject>

namespace yoklama {

RunWorker::RunWorker() : m_context(new QObject) {
    m_thread.setObjectName(QStringLiteral("yoklama-run"));
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

RunWorker::~RunWorker() {
    m_thread.quit();
    m_thread.wait();
}

void RunWorker::post(std::function<void()> job) {
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

} // namespace yoklama
