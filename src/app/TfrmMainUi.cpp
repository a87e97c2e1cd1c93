#include "app/TfrmMainUi.h"

#include "app/LogPanel.h"
#include "app/ReaderGrid.h"
#include "widgets/DirectoryEdit.h"
#include "widgets/LogoLabel.h"
#include "widgets/TqvzEdit.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace yoklama {
namespace {

constexpr TColor LabelOnColor = 8421440; // RGB 64, 128, 128
constexpr TColor LabelOffColor = 128;    // RGB 128, 0, 0

void setLabelColor(QLabel* label, TColor c) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, toQColor(c));
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
}

QToolButton* speedButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// An open-file dialog of the window's own (not the desktop's), so that it
// behaves the same on every platform and under the tests.
QFileDialog* openDialog(QWidget* parent, const char* name, const QString& title, const QString& filter) {
    auto* d = new QFileDialog(parent, title, QString(), filter);
    d->setObjectName(QString::fromLatin1(name));
    d->setFileMode(QFileDialog::ExistingFile);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    return d;
}

QLabel* modeLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAutoFillBackground(true);
    l->setMargin(3);
    setLabelColor(l, LabelOffColor);
    return l;
}

template <typename Widget> Widget* named(Widget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QPixmap designedLogo() {
    QPixmap pm(160, 48);
    pm.fill(QColor(64, 128, 128));
    QPainter p(&pm);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(18);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("Yoklama"));
    return pm;
}

} // namespace

void setModeLabelOn(QLabel* label, bool on) {
    setLabelColor(label, on ? LabelOnColor : LabelOffColor);
}

void TfrmMainUi::setupUi(QMainWindow* window) {
    // Everything in one scroll area: on a screen smaller than the window's
    // least size (800 x 600 with a large font) the window still fits, and what
    // lies beyond its edge is scrolled to rather than cut off.
    auto* scroll = named(new QScrollArea(window), "mainScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // the tab order walks the panels, not their frame
    auto* central = new QWidget(scroll);
    scroll->setWidget(central);
    window->setCentralWidget(scroll);
    auto* root = new QVBoxLayout(central);
    root->addWidget(setupButtonBar(central));

    auto* split = new QSplitter(Qt::Vertical, central);
    sgReaders = new ReaderGrid(split);
    split->addWidget(sgReaders);

    PageControl1 = named(new QTabWidget(split), "PageControl1");
    split->addWidget(PageControl1);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    sgReaders->setMinimumHeight(100);
    split->setSizes({220, 380});
    root->addWidget(split, 1);

    setupRecordsPage(window);
    setupEnrolmentPage();
}

// The command buttons and the logo.
QWidget* TfrmMainUi::setupButtonBar(QWidget* parent) {
    auto* pnButtons = named(new QWidget(parent), "pnButtons");
    auto* bar = new QHBoxLayout(pnButtons);
    bar->setContentsMargins(0, 0, 0, 0);
    langSbYeni = speedButton(pnButtons, "langSbYeni", QStringLiteral("Yeni Terminal"));
    langSbDuzelt = speedButton(pnButtons, "langSbDuzelt", QStringLiteral("Düzelt"));
    langSbSil = speedButton(pnButtons, "langSbSil", QStringLiteral("Sil"));
    langSbKayitlariAktar = speedButton(pnButtons, "langSbKayitlariAktar", QStringLiteral("Kayıtları Aktar"));
    langSbSaatTarihAyarla =
        speedButton(pnButtons, "langSbSaatTarihAyarla", QStringLiteral("Saat && Tarih Ayarla"));
    langFreeSbOpenDoor = speedButton(pnButtons, "langFreeSbOpenDoor", QStringLiteral("Kapıyı Aç"));
    langSbYoneticiSil = speedButton(pnButtons, "langSbYoneticiSil", QStringLiteral("Yöneticileri Sil"));
    langSbKapat = speedButton(pnButtons, "langSbKapat", QStringLiteral("Kapat"));
    SpeedButton1 = speedButton(pnButtons, "SpeedButton1", QString());
    SpeedButton1->hide();
    for (auto* b : {langSbYeni, langSbDuzelt, langSbSil})
        bar->addWidget(b);
    bar->addSpacing(16);
    for (auto* b : {langSbKayitlariAktar, langSbSaatTarihAyarla, langFreeSbOpenDoor, langSbYoneticiSil})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(langSbKapat);
    imgLogo = named(new LogoLabel(pnButtons), "imgLogo");
    imgLogo->setPicture(designedLogo());
    // On a narrow screen the logo gives up its width before any button does.
    imgLogo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(imgLogo);
    return pnButtons;
}

// Output settings, collection modes, conversion inputs and the log panel.
void TfrmMainUi::setupRecordsPage(QMainWindow* window) {
    tsKayitlar = named(new QWidget(PageControl1), "tsKayitlar");
    PageControl1->addTab(tsKayitlar, QStringLiteral("Kayıtlar"));
    auto* recLay = new QHBoxLayout(tsKayitlar);
    auto* left = new QVBoxLayout;
    recLay->addLayout(left, 0);

    auto* outBox = new QGroupBox(QStringLiteral("Çıktı dosyaları"), tsKayitlar);
    auto* outForm = new QFormLayout(outBox);
    edVeriYolu = named(new DirectoryEdit(outBox), "edVeriYolu");
    edVeriDosyasi = named(new TqvzEdit(outBox), "edVeriDosyasi");
    edYedekYolu = named(new DirectoryEdit(outBox), "edYedekYolu");
    edYedekDosyasi = named(new TqvzEdit(outBox), "edYedekDosyasi");
    outForm->addRow(QStringLiteral("Veri klasörü"), edVeriYolu);
    outForm->addRow(QStringLiteral("Veri dosyası"), edVeriDosyasi);
    outForm->addRow(QStringLiteral("Yedek klasörü"), edYedekYolu);
    outForm->addRow(QStringLiteral("Yedek dosyası"), edYedekDosyasi);
    left->addWidget(outBox);

    auto* modeBox = new QGroupBox(QStringLiteral("Aktarım"), tsKayitlar);
    auto* modeForm = new QFormLayout(modeBox);
    cbTumKayitlar = named(new QCheckBox(modeBox), "cbTumKayitlar");
    cbYeniKayitlar = named(new QCheckBox(modeBox), "cbYeniKayitlar");
    cbSil = named(new QCheckBox(modeBox), "cbSil");
    lbTumKayitlar = modeLabel(modeBox, "lbTumKayitlar", QStringLiteral("Tüm kayıtlar"));
    lbYeniKayitlar = modeLabel(modeBox, "lbYeniKayitlar", QStringLiteral("Yeni kayıtlar"));
    lbSil = modeLabel(modeBox, "lbSil", QStringLiteral("Aktarımdan sonra terminaldeki kayıtları sil"));
    modeForm->addRow(cbTumKayitlar, lbTumKayitlar);
    modeForm->addRow(cbYeniKayitlar, lbYeniKayitlar);
    modeForm->addRow(cbSil, lbSil);
    left->addWidget(modeBox);

    left->addWidget(setupConversionBox(window, tsKayitlar));
    left->addStretch(1);

    mLog = new LogPanel(tsKayitlar);
    recLay->addWidget(mLog, 1);
}

// The conversion's input files, their open-file dialogs and its button.
QWidget* TfrmMainUi::setupConversionBox(QMainWindow* window, QWidget* parent) {
    auto* convBox = new QGroupBox(QStringLiteral("Dosyadan dönüştür"), parent);
    auto* convForm = new QFormLayout(convBox);
    edCsvDosyaYolu = named(new DirectoryEdit(convBox), "edCsvDosyaYolu");
    edCsvDosyasi = named(new TqvzEdit(convBox), "edCsvDosyasi");
    edTxtDosyasi = named(new TqvzEdit(convBox), "edTxtDosyasi");
    sbCsvAc = speedButton(convBox, "sbCsvAc", QStringLiteral("…"));
    sbTxtAc = speedButton(convBox, "sbTxtAc", QStringLiteral("…"));
    langSbCsvDenDonustur = speedButton(convBox, "langSbCsvDenDonustur", QStringLiteral("Dönüştür"));
    auto withButton = [convBox](QWidget* w, QWidget* b) {
        auto* box = new QWidget(convBox);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(w);
        l->addWidget(b);
        return box;
    };
    convForm->addRow(QStringLiteral("Dosya klasörü"), edCsvDosyaYolu);
    convForm->addRow(QStringLiteral("Tablo dosyası"), withButton(edCsvDosyasi, sbCsvAc));
    convForm->addRow(QStringLiteral("Metin dosyası"), withButton(edTxtDosyasi, sbTxtAc));
    convForm->addRow(QString(), langSbCsvDenDonustur);
    odCsvFile = openDialog(window, "odCsvFile", QStringLiteral("Tablo dosyasını seçin"),
                           QStringLiteral("Tablo dosyaları (*.xlsx *.xls *.ods *.csv);;Tüm dosyalar (*)"));
    odTxtFile = openDialog(window, "odTxtFile", QStringLiteral("Metin dosyasını seçin"),
                           QStringLiteral("Metin dosyaları (*.txt);;Tüm dosyalar (*)"));
    return convBox;
}

// Person and finger numbers, the read and write buttons and the template memo.
void TfrmMainUi::setupEnrolmentPage() {
    TsEnrolData = named(new QWidget(PageControl1), "TsEnrolData");
    PageControl1->addTab(TsEnrolData, QStringLiteral("Parmak İzi Verisi"));
    auto* enrLay = new QVBoxLayout(TsEnrolData);
    auto* enrForm = new QFormLayout;
    edPersonel = named(new TqvzEdit(TsEnrolData), "edPersonel");
    edParmakNo = named(new TqvzEdit(TsEnrolData), "edParmakNo");
    enrForm->addRow(QStringLiteral("Personel no"), edPersonel);
    enrForm->addRow(QStringLiteral("Parmak no"), edParmakNo);
    enrLay->addLayout(enrForm);
    auto* enrButtons = new QHBoxLayout;
    SbOku = speedButton(TsEnrolData, "SbOku", QStringLiteral("Oku"));
    sbYaz = speedButton(TsEnrolData, "sbYaz", QStringLiteral("Yaz"));
    enrButtons->addWidget(SbOku);
    enrButtons->addWidget(sbYaz);
    enrButtons->addStretch(1);
    enrLay->addLayout(enrButtons);
    mParmakIzi = named(new QPlainTextEdit(TsEnrolData), "mParmakIzi");
    enrLay->addWidget(mParmakIzi, 1);
}

} // namespace yoklama
