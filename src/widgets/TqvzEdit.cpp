#include "widgets/TqvzEdit.h"

#include <QRegularExpression>
#include <QValidator>
#include <cmath>

namespace yoklama {

TqvzComboBox::TqvzComboBox(QWidget* owner) : FocusColored(owner) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

namespace {

// Whole numbers of 32 bits, typed: an optional minus sign and decimal digits. An
// empty text and a lone minus sign are on their way to a number.
class WholeNumberValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        if (input.isEmpty() || input == QLatin1String("-"))
            return Intermediate;
        static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
        if (!digits.match(input).hasMatch())
            return Invalid;
        bool ok = false;
        (void)input.toInt(&ok, 10);
        return ok ? Acceptable : Invalid;
    }
};

// The value of a text the validator let through; empty and "-" are 0.
double valueOfText(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

} // namespace

qvzTRxCalcEdit::qvzTRxCalcEdit(QWidget* owner) : FocusColored(owner) {
    setValidator(new WholeNumberValidator(this));
    setValue(0);
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_edited = true;
        m_uncommitted = true;
    });
}

double qvzTRxCalcEdit::value() const {
    return m_uncommitted ? valueOfText(text()) : m_value;
}

void qvzTRxCalcEdit::setValue(double v) {
    m_value = v;
    setText(QString::number(static_cast<long long>(std::trunc(v))));
    m_edited = false;
    m_uncommitted = false;
}

int qvzTRxCalcEdit::asInteger() const {
    return static_cast<int>(std::trunc(value()));
}

void qvzTRxCalcEdit::commit() {
    if (!m_uncommitted)
        return;
    m_value = valueOfText(text());
    setText(QString::number(static_cast<long long>(m_value)));
    m_uncommitted = false;
}

void qvzTRxCalcEdit::focusOutEvent(QFocusEvent* e) {
    FocusColored::focusOutEvent(e);
    if (isExit(e))
        commit();
}

} // namespace yoklama
