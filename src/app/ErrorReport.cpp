#include "app/ErrorReport.h"

#include <QMessageBox>

namespace yoklama {
namespace {

void messageBox(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QStringLiteral("Hata"), message);
}

ExceptionReporter& reporter() {
    static ExceptionReporter r = messageBox;
    return r;
}

} // namespace

void reportException(QWidget* parent, const std::exception& e) {
    reportException(parent, QString::fromUtf8(e.what()));
}

void reportException(QWidget* parent, const QString& message) {
    reporter()(parent, message);
}

ExceptionReporter setExceptionReporter(ExceptionReporter r) {
    ExceptionReporter old = std::move(reporter());
    reporter() = std::move(r);
    return old;
}

} // namespace yoklama
