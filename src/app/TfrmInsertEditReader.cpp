#include "app/TfrmInsertEditReader.h"

#include "drivers/ModelRegistry.h"
#include "widgets/TqvzEdit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace yoklama {

TfrmInsertEditReader::TfrmInsertEditReader(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmInsertEditReader"));
    setWindowTitle(QStringLiteral("Terminal Bilgileri"));
    setModal(true);

    edSiraNo = new qvzTRxCalcEdit(this);
    edSiraNo->setObjectName(QStringLiteral("edSiraNo"));
    edIp = new TqvzEdit(this);
    edIp->setObjectName(QStringLiteral("edIp"));
    edPort = new qvzTRxCalcEdit(this);
    edPort->setObjectName(QStringLiteral("edPort"));
    edCihazNo = new qvzTRxCalcEdit(this);
    edCihazNo->setObjectName(QStringLiteral("edCihazNo"));
    edSifre = new qvzTRxCalcEdit(this);
    edSifre->setObjectName(QStringLiteral("edSifre"));
    edSifre->setEchoMode(QLineEdit::Password);
    cbModel = new TqvzComboBox(this);
    cbModel->setObjectName(QStringLiteral("cbModel"));
    for (const ModelEntry& e : modelRegistry())
        cbModel->addItem(QString::fromUtf8(e.model.data(), static_cast<qsizetype>(e.model.size())));

    // Designed values of a new terminal.
    edIp->setText(QStringLiteral("192.168.1.224"));
    edPort->setAsInteger(5005);
    edCihazNo->setAsInteger(1);
    edSifre->setAsInteger(0);
    cbModel->setCurrentIndex(0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Sıra No"), edSiraNo);
    form->addRow(QStringLiteral("IP Adresi"), edIp);
    form->addRow(QStringLiteral("Port"), edPort);
    form->addRow(QStringLiteral("Cihaz No"), edCihazNo);
    form->addRow(QStringLiteral("Şifre"), edSifre);
    form->addRow(QStringLiteral("Model"), cbModel);

    langSbKaydet = new QToolButton(this);
    langSbKaydet->setObjectName(QStringLiteral("langSbKaydet"));
    langSbKaydet->setText(QStringLiteral("Kaydet"));
    langSbKaydet->setAutoRaise(true);
    langSbVazgec = new QToolButton(this);
    langSbVazgec->setObjectName(QStringLiteral("langSbVazgec"));
    langSbVazgec->setText(QStringLiteral("Vazgeç"));
    langSbVazgec->setAutoRaise(true);
    connect(langSbKaydet, &QToolButton::clicked, this, &TfrmInsertEditReader::langSbKaydetClick);
    connect(langSbVazgec, &QToolButton::clicked, this, &TfrmInsertEditReader::langSbVazgecClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(langSbKaydet);
    buttons->addWidget(langSbVazgec);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
}

void TfrmInsertEditReader::setReader(const TReader& r) {
    edSiraNo->setAsInteger(r.siraNo);
    edIp->setText(r.IP);
    edPort->setAsInteger(r.Port);
    edCihazNo->setAsInteger(r.cihazId);
    edSifre->setAsInteger(r.sifre);
    cbModel->setCurrentIndex(
        cbModel->findText(QString::fromStdString(r.model), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

TReader TfrmInsertEditReader::reader() const {
    TReader r;
    r.siraNo = edSiraNo->asInteger();
    r.IP = edIp->text();
    r.Port = edPort->asInteger();
    r.cihazId = edCihazNo->asInteger();
    r.sifre = edSifre->asInteger();
    r.model = cbModel->currentText().toStdString();
    return r;
}

bool TfrmInsertEditReader::sifreTyped() const {
    return edSifre->isEdited();
}

void TfrmInsertEditReader::langSbKaydetClick() {
    // The speed button takes no focus, so the input being typed in is never left.
    for (auto* e : {edSiraNo, edPort, edCihazNo, edSifre})
        e->commit();
    Tag = 1;
    accept();
}

void TfrmInsertEditReader::langSbVazgecClick() {
    Tag = 0;
    reject();
}

void TfrmInsertEditReader::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        langSbVazgecClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace yoklama
