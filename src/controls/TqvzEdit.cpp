/*
 * Sets up an editable combo box and a two-decimal numeric edit that tracks typing.
 */
#include "controls/TqvzEdit.h"

#include <cmath>
#include <limits>

namespace yoklama {

TqvzComboBox::TqvzComboBox(QWidget* owner) : FocusColored(owner) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

qvzTRxCalcEdit::qvzTRxCalcEdit(QWidget* owner) : FocusColored(owner) {
    setDecimals(2);
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setGroupSeparatorShown(false);
    setValue(0);
    // textEdited fires for typing but not for setValue, so program-set values leave the flag
    // alone.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_edited = true; });
}

void qvzTRxCalcEdit::setAsInteger(int v) {
    setValue(v);
    m_edited = false;
}

int qvzTRxCalcEdit::asInteger() const {
    // 2.75 gives 2 and -2.75 gives -2; the constructor's range keeps the cast within int.
    return static_cast<int>(std::trunc(value()));
}

} // namespace yoklama
