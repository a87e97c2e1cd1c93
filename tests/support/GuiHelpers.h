#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace yoklama::test {

// Lets the window's command, started by a click, run to its end on its worker,
// the window processing its events meanwhile as it would for the operator.
template <class Window> bool waitForRun(const Window& w, int timeoutMs = 60000) {
    return QTest::qWaitFor([&] { return !w.isBusy(); }, timeoutMs);
}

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

// Answers the next message boxes in turn with the given buttons and collects
// their texts.
inline void answerMessageBoxes(std::vector<QMessageBox::StandardButton> buttons,
                               QStringList* texts = nullptr) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    auto next = std::make_shared<std::size_t>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, buttons, texts, next] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        if (texts != nullptr)
            *texts << box->text();
        const auto button = buttons[(*next)++];
        if (*next == buttons.size()) {
            timer->stop();
            timer->deleteLater();
        }
        box->button(button)->click();
    });
    timer->start();
}

// While it lives, answers every modal message box in turn with the given buttons
// (the last one again for any further box) and keeps their texts; a box without
// that button is rejected. Unlike the helpers above it cannot outlive the test,
// so a box that does not come leaves nothing behind, and one that should not
// come is answered and shows in texts() instead of hanging the test.
class MessageBoxAnswers {
public:
    explicit MessageBoxAnswers(std::vector<QMessageBox::StandardButton> buttons)
        : m_buttons(std::move(buttons)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            m_texts << box->text();
            const auto button = m_buttons[std::min(m_next++, m_buttons.size() - 1)];
            if (QAbstractButton* b = box->button(button))
                b->click();
            else
                box->reject();
        });
        m_timer.start();
    }
    MessageBoxAnswers(const MessageBoxAnswers&) = delete;
    MessageBoxAnswers& operator=(const MessageBoxAnswers&) = delete;

    const QStringList& texts() const { return m_texts; }

private:
    QTimer m_timer;
    std::vector<QMessageBox::StandardButton> m_buttons;
    std::size_t m_next = 0;
    QStringList m_texts;
};

} // namespace yoklama::test
