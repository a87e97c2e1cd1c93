#include "widgets/FocusColors.h"

#include <QCoreApplication>
#include <QEvent>

namespace yoklama {

FocusColors::FocusColors(QWidget* control) : m_control(control) {
    m_control->setAutoFillBackground(true);
    setColor(clWhite);
}

void FocusColors::setColorOnEnter(TColor c) {
    if (c == m_onEnter)
        return;
    m_onEnter = c;
    notifyColorChanged();
}

void FocusColors::setColorOnExit(TColor c) {
    if (c == m_onExit)
        return;
    m_onExit = c;
    notifyColorChanged();
}

void FocusColors::setColor(TColor c) {
    m_color = c;
    QPalette pal = m_control->palette();
    pal.setColor(QPalette::Base, toQColor(c));
    m_control->setPalette(pal);
}

void FocusColors::notifyColorChanged() {
    // The colour-changed notification makes the control repaint; its current
    // background stays as it is.
    QEvent ev(QEvent::PaletteChange);
    QCoreApplication::sendEvent(m_control, &ev);
    m_control->update();
}

} // namespace yoklama
