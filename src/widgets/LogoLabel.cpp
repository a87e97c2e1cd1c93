#include "widgets/LogoLabel.h"

namespace yoklama {

void LogoLabel::setPicture(const QPixmap& picture) {
    m_picture = picture;
    updateGeometry();
    showFitting();
}

QSize LogoLabel::sizeHint() const {
    if (m_picture.isNull())
        return QLabel::sizeHint();
    const QMargins m = contentsMargins();
    return m_picture.size() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void LogoLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    showFitting();
}

void LogoLabel::showFitting() {
    const QSize room = contentsRect().size();
    if (m_picture.isNull() || (m_picture.width() <= room.width() && m_picture.height() <= room.height()))
        setPixmap(m_picture);
    else if (!room.isEmpty())
        setPixmap(m_picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace yoklama
