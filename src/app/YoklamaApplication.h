#pragma once

#include <QApplication>

namespace yoklama {

// The application object. An exception that escapes a handler is shown in a
// message box here and the application keeps running; it never unwinds through
// the toolkit's event loop.
class YoklamaApplication : public QApplication {
    Q_OBJECT
public:
    YoklamaApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace yoklama
