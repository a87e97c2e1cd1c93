#pragma once

#include <QColor>
#include <QWidget>

namespace yoklama {

// A Windows colour value: red in the low byte, green in the second, blue in the third.
using TColor = unsigned int;

inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor DefaultColorOnEnter = 16769734; // 0x00FFE2C6, a light blue

inline QColor toQColor(TColor c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
inline TColor fromQColor(const QColor& c) {
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

// The focus-colour behaviour that the three input controls share: the control's
// background is ColorOnEnter while it has the focus and ColorOnExit after it lost it.
class FocusColors {
public:
    explicit FocusColors(QWidget* control);

    TColor colorOnEnter() const { return m_onEnter; }
    TColor colorOnExit() const { return m_onExit; }
    // An equal value changes nothing and sends no notification.
    void setColorOnEnter(TColor c);
    void setColorOnExit(TColor c);

    TColor color() const { return m_color; }
    void setColor(TColor c);

    void entered() { setColor(m_onEnter); }
    void left() { setColor(m_onExit); }

private:
    void notifyColorChanged();

    QWidget* m_control;
    TColor m_onEnter = DefaultColorOnEnter;
    TColor m_onExit = clWhite;
    TColor m_color = clWhite;
};

} // namespace yoklama
