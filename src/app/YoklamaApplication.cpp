#include "app/YoklamaApplication.h"

#include "app/ErrorReport.h"

namespace yoklama {

YoklamaApplication::YoklamaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("yoklama"));
    setApplicationDisplayName(QString());
}

bool YoklamaApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportException(activeWindow(), e);
    } catch (...) {
        reportException(activeWindow(), QStringLiteral("Bilinmeyen hata"));
    }
    return false;
}

} // namespace yoklama
