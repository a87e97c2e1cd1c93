#pragma once

#include "controls/FocusColors.h"

#include <QComboBox>
#include <QDoubleSpinBox>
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
        m_colors.left();
        Base::focusOutEvent(e);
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

// Numeric edit holding a floating-point value, read as an integer truncated toward zero.
class qvzTRxCalcEdit : public FocusColored<QDoubleSpinBox> {
    Q_OBJECT
public:
    explicit qvzTRxCalcEdit(QWidget* owner = nullptr);
    int asInteger() const;
    void setAsInteger(int v);
    // Whether the operator changed the text since the value was last set.
    bool isEdited() const { return m_edited; }

private:
    bool m_edited = false;
};

} // namespace yoklama
