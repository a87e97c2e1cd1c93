#pragma once

#include "settings/TReader.h"

#include <QDialog>

class QToolButton;

namespace yoklama {
class TqvzEdit;
class TqvzComboBox;
class qvzTRxCalcEdit;

// The modal editor of one terminal. Tag is 1 after Save and 0 otherwise.
class TfrmInsertEditReader : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInsertEditReader(QWidget* parent = nullptr);

    int Tag = 0;

    qvzTRxCalcEdit* edSiraNo;
    TqvzEdit* edIp;
    qvzTRxCalcEdit* edPort;
    qvzTRxCalcEdit* edCihazNo;
    qvzTRxCalcEdit* edSifre;
    TqvzComboBox* cbModel;
    QToolButton* langSbKaydet;
    QToolButton* langSbVazgec;

    // Fills the inputs from a terminal; the model box selects the item equal to its
    // model, or none.
    void setReader(const TReader& r);
    // The terminal as the inputs now stand; numbers truncated toward zero.
    TReader reader() const;
    // Whether the operator typed in the password field since it was filled.
    bool sifreTyped() const;

    void langSbKaydetClick();
    void langSbVazgecClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

} // namespace yoklama
