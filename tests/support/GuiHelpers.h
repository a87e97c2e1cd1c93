#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

namespace yoklama::test {

// Acts on the next modal window (dialog or message box) once it is shown.
inline void whenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// Answers the next message box with the given button.
inline void answerMessageBox(QMessageBox::StandardButton button, QString* text = nullptr) {
    whenModal([button, text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr)
            return;
        if (text != nullptr)
            *text = box->text();
        box->button(button)->click();
    });
}

} // namespace yoklama::test
