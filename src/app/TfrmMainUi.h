#pragma once

class QCheckBox;
class QFileDialog;
class QLabel;
class QMainWindow;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QWidget;

namespace yoklama {
class DirectoryEdit;
class LogoLabel;
class LogPanel;
class ReaderGrid;
class TqvzEdit;

// The main window's widgets, by the names its handlers use, and how they are laid
// out; the window adds the handlers. The panels are built in the order the
// widgets take the keyboard focus, so that order is the tab order.
struct TfrmMainUi {
    // Button bar.
    QToolButton* langSbYeni = nullptr;
    QToolButton* langSbDuzelt = nullptr;
    QToolButton* langSbSil = nullptr;
    QToolButton* langSbKayitlariAktar = nullptr;
    QToolButton* langSbSaatTarihAyarla = nullptr;
    QToolButton* langFreeSbOpenDoor = nullptr;
    QToolButton* langSbYoneticiSil = nullptr;
    QToolButton* langSbKapat = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    LogoLabel* imgLogo = nullptr;

    ReaderGrid* sgReaders = nullptr;
    QTabWidget* PageControl1 = nullptr;

    // Records page: output files, collection modes, the conversion box, the log.
    QWidget* tsKayitlar = nullptr;
    DirectoryEdit* edVeriYolu = nullptr;
    TqvzEdit* edVeriDosyasi = nullptr;
    DirectoryEdit* edYedekYolu = nullptr;
    TqvzEdit* edYedekDosyasi = nullptr;
    QCheckBox* cbTumKayitlar = nullptr;
    QCheckBox* cbYeniKayitlar = nullptr;
    QCheckBox* cbSil = nullptr;
    QLabel* lbTumKayitlar = nullptr;
    QLabel* lbYeniKayitlar = nullptr;
    QLabel* lbSil = nullptr;
    LogPanel* mLog = nullptr;

    // Conversion box.
    DirectoryEdit* edCsvDosyaYolu = nullptr;
    TqvzEdit* edCsvDosyasi = nullptr;
    TqvzEdit* edTxtDosyasi = nullptr;
    QToolButton* sbCsvAc = nullptr;
    QToolButton* sbTxtAc = nullptr;
    QToolButton* langSbCsvDenDonustur = nullptr;
    QFileDialog* odCsvFile = nullptr;
    QFileDialog* odTxtFile = nullptr;

    // Enrolment data page.
    QWidget* TsEnrolData = nullptr;
    TqvzEdit* edPersonel = nullptr;
    TqvzEdit* edParmakNo = nullptr;
    QToolButton* SbOku = nullptr;
    QToolButton* sbYaz = nullptr;
    QPlainTextEdit* mParmakIzi = nullptr;

    // Builds every panel into the window, which owns the widgets.
    void setupUi(QMainWindow* window);

private:
    QWidget* setupButtonBar(QWidget* parent);
    void setupRecordsPage(QMainWindow* window);
    QWidget* setupConversionBox(QMainWindow* window, QWidget* parent);
    void setupEnrolmentPage();
};

// Colours a collection-mode label for its box checked (on) or not.
void setModeLabelOn(QLabel* label, bool on);

} // namespace yoklama
