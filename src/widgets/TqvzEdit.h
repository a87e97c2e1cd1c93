#pragma once

#include "widgets/FocusColors.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>

namespace yoklama {

// Adds ColorOnEnter/ColorOnExit to a toolkit control: the colour changes first,
// then the control's own focus handling runs.
template <class Base> class FocusColored : public Base {
public:
    explicit FocusColored(QWidget* owner) : Base(owner) {}

    TColor ColorOnEnter() const { return m_colors.colorOnEnter(); }
    TColor ColorOnExit() const { return m_colors.colorOnExit(); }
    void setColorOnEnter(TColor c) { m_colors.setColorOnEnter(c); }
    void setColorOnExit(TColor c) { m_colors.setColorOnExit(c); }
    // The current background colour.
    TColor Color() const { return m_colors.color(); }

protected:
    void focusInEvent(QFocusEvent* e) override {
        m_colors.entered();
        Base::focusInEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        if (isExit(e))
            m_colors.left();
        Base::focusOutEvent(e);
    }

    // Whether a loss of the focus is the control's exit. The control's own popup
    // (its drop-down list, its context menu) and another window becoming active
    // take the keyboard away for a while without the focus leaving the control:
    // its window gives it back when the popup closes or the window is active again.
    // While the popup opens, the toolkit may move the focus into it more than once,
    // not always saying why, so the popup is recognised by whom it belongs to.
    bool isExit(const QFocusEvent* e) const {
        if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
            return false;
        for (const QWidget* w = QApplication::activePopupWidget(); w != nullptr; w = w->parentWidget())
            if (w == this)
                return false;
        return true;
    }

private:
    FocusColors m_colors{this};
};

// Single-line edit with focus colours.
class TqvzEdit : public FocusColored<QLineEdit> {
    Q_OBJECT
public:
    explicit TqvzEdit(QWidget* owner = nullptr) : FocusColored(owner) {}
};

// Combo box with focus colours; accepts typed text.
class TqvzComboBox : public FocusColored<QComboBox> {
    Q_OBJECT
public:
    explicit TqvzComboBox(QWidget* owner = nullptr);
};

// Numeric edit holding a floating-point value, read as an integer truncated toward
// zero. It shows and takes whole numbers only ("5005"): a keystroke that would make
// the text anything but an optional minus sign and decimal digits within 32 bits is
// not taken, so "12-" stays "12". The text is committed to the value when the
// control is left and whenever the value is read; an empty text or a lone minus
// sign is 0 and then shows "0". No earlier value ever hides behind the text.
class qvzTRxCalcEdit : public FocusColored<QLineEdit> {
    Q_OBJECT
public:
    explicit qvzTRxCalcEdit(QWidget* owner = nullptr);

    double value() const;
    void setValue(double v);
    int asInteger() const;
    void setAsInteger(int v) { setValue(v); }
    // Takes the text as the value and shows it in the number format.
    void commit();
    // Whether the operator changed the text since the value was last set.
    bool isEdited() const { return m_edited; }

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    double m_value = 0;
    bool m_edited = false;
    bool m_uncommitted = false;
};

} // namespace yoklama
