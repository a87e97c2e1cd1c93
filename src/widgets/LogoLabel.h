#pragma once

#include <QLabel>
#include <QPixmap>

namespace yoklama {

// The window's logo: its picture whole where the window has room for it, and
// scaled down, its shape kept, where the window is narrow (an 800 x 600
// screen), never cut off at an edge.
class LogoLabel final : public QLabel {
public:
    using QLabel::QLabel;

    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }

    // The layout offers the picture's own size and may give less.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {1, 1}; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void showFitting();

    QPixmap m_picture;
};

} // namespace yoklama
