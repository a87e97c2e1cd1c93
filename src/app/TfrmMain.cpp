#include "app/TfrmMain.h"

#include "app/ErrorReport.h"
#include "app/LogPanel.h"
#include "app/ReaderGrid.h"
#include "app/RunWorker.h"
#include "app/SettingsWarningBoxes.h"
#include "app/TfrmInsertEditReader.h"
#include "collect/ControlFrame.h"
#include "collect/TerminalJournal.h"
#include "convert/Conversion.h"
#include "host/EnrolPanel.h"
#include "host/QueuedView.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "platform/Process.h"
#include "runs/TableRuns.h"
#include "widgets/DirectoryEdit.h"
#include "widgets/LogoLabel.h"
#include "widgets/TqvzEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <numeric>
#include <utility>

namespace yoklama {
namespace {

// Said when the window will not write its settings file: what changes and what not.
QString inMemoryOnly(const QString& file) {
    return QStringLiteral("%1 bu oturumda kaydedilmeyecek: terminal listesindeki değişiklikler yalnız "
                          "bellekte kalır, program kapatılırken ayarlar kaydedilmez.")
        .arg(QDir::toNativeSeparators(file));
}

// The window's branding: no web address and no link target are configured.
const QString WebAddress;
const QString LinkTarget;

} // namespace

TfrmMain::TfrmMain(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("frmMain"));
    if (!m_options.controls)
        m_options.controls = std::make_shared<platform::ControlHost>();
    if (!m_options.automation)
        m_options.automation = std::make_shared<platform::ControlHost>();
    if (!m_options.warningSink) {
        m_options.warningSink = [this](const SettingsWarnings& w) {
            m_heldWarnings += w;
            QTimer::singleShot(0, this, [this] { showHeldWarnings(); });
        };
    }
    m_worker = std::make_unique<RunWorker>();
    buildUi();
    // FormCreate
    m_hasWebAddress = !WebAddress.isEmpty();
    LoadSettings();
    // A terminal a run that has gone left out of operation (the window killed
    // in the middle of a collection): nobody can clock in on it until a
    // command reaches it.
    for (const JournalEntry& e : terminalsLeftDisabled(edVeriYolu->text()))
        logErrorLine(errorLine(QString::fromStdString(e.ip), e.port, leftDisabledText(e)));
}

TfrmMain::~TfrmMain() {
    // A window that goes while a command runs (its process ending) lets the
    // command stop at its next safe point, the terminal back in operation,
    // before anything the run uses goes with it.
    if (m_activeRun)
        m_activeRun->requestStop();
    m_worker.reset();
}

void TfrmMain::buildUi() {
    setupUi(this);
    imgLogo->installEventFilter(this);

    wire(langSbYeni, &TfrmMain::langSbYeniClick);
    wire(langSbDuzelt, &TfrmMain::langSbDuzeltClick);
    wire(langSbSil, &TfrmMain::langSbSilClick);
    // The double click is the edit button: not while a command runs.
    connect(sgReaders, &QTableWidget::cellDoubleClicked, this, [this] {
        if (langSbDuzelt->isEnabled())
            guarded([this] { langSbDuzeltClick(); });
    });
    wire(langSbKayitlariAktar, &TfrmMain::langSbKayitlariAktarClick);
    wire(langSbSaatTarihAyarla, &TfrmMain::langSbSaatTarihAyarlaClick);
    wire(langFreeSbOpenDoor, &TfrmMain::langFreeSbOpenDoorClick);
    wire(langSbYoneticiSil, &TfrmMain::langSbYoneticiSilClick);
    wire(SbOku, &TfrmMain::SbOkuClick);
    wire(sbYaz, &TfrmMain::sbYazClick);
    wire(langSbCsvDenDonustur, &TfrmMain::langSbCsvDenDonusturClick);
    wire(sbCsvAc, &TfrmMain::sbCsvAcClick);
    wire(sbTxtAc, &TfrmMain::sbTxtAcClick);
    connect(langSbKapat, &QToolButton::clicked, this, &QWidget::close);
    wire(cbSil, &TfrmMain::cbSilClick, &QAbstractButton::toggled);
    wire(cbTumKayitlar, &TfrmMain::cbTumKayitlarClick, &QAbstractButton::toggled);
    wire(cbYeniKayitlar, &TfrmMain::cbYeniKayitlarClick, &QAbstractButton::toggled);

    // The window opens reading new records only.
    cbYeniKayitlar->setChecked(true);
    // Its designed size, or what the screen leaves free when that is less (an
    // 800 x 600 screen): the command buttons and the close button stay in view.
    QSize size(1000, 690);
    if (const QScreen* s = screen())
        size = size.boundedTo(s->availableGeometry().size());
    resize(size.expandedTo(minimumSizeHint()));
}

void TfrmMain::wire(QAbstractButton* button, void (TfrmMain::*handler)(),
                    void (QAbstractButton::*signal)(bool)) {
    connect(button, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
}

void TfrmMain::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        reportException(this, e);
    }
}

QList<QToolButton*> TfrmMain::lockedButtons() const {
    return {langSbYeni,
            langSbDuzelt,
            langSbSil,
            langSbKayitlariAktar,
            langSbSaatTarihAyarla,
            langFreeSbOpenDoor,
            langSbYoneticiSil,
            SbOku,
            sbYaz,
            langSbCsvDenDonustur,
            sbCsvAc,
            sbTxtAc,
            edVeriYolu->chooserButton(),
            edYedekYolu->chooserButton(),
            edCsvDosyaYolu->chooserButton()};
}

RunSettings TfrmMain::runSettings() const {
    RunSettings s;
    s.table = m_table;
    s.allRecords = cbTumKayitlar->isChecked();
    s.newRecords = cbYeniKayitlar->isChecked();
    s.deleteRecords = cbSil->isChecked();
    s.dataFolder = edVeriYolu->text();
    s.dataFileName = edVeriDosyasi->text();
    s.backupFolder = edYedekYolu->text();
    s.backupFileName = edYedekDosyasi->text();
    s.desen = m_desen;
    return s;
}

TerminalRun TfrmMain::takeRun() {
    return TerminalRun(runSettings(), *this, *m_options.controls);
}

QList<QWidget*> TfrmMain::lockedFields() const {
    QList<QWidget*> fields;
    for (QToolButton* b : lockedButtons())
        fields << b;
    // What names the record files: a run has taken them, and a change now
    // would show what the run does not use.
    fields << edVeriYolu << edVeriDosyasi << edYedekYolu << edYedekDosyasi;
    return fields;
}

void TfrmMain::lockForRun() {
    m_busy = true;
    for (QWidget* w : lockedFields())
        w->setEnabled(false);
}

void TfrmMain::unlockAfterRun() {
    for (QWidget* w : lockedFields())
        w->setEnabled(true);
    m_busy = false;
    m_runOnWorker = false;
    m_activeRun.reset();
    if (m_busyNotice != nullptr)
        m_busyNotice->close();
    if (!m_heldWarnings.isEmpty())
        QTimer::singleShot(0, this, [this] { showHeldWarnings(); });
}

void TfrmMain::runBusy(const std::function<void(TerminalRun&)>& command) {
    if (m_busy)
        return;
    struct Restore {
        TfrmMain* w;
        ~Restore() {
            // Input that arrived while the command ran meets the controls still
            // locked: refused now, never acted on once they are back.
            QCoreApplication::processEvents();
            w->unlockAfterRun();
            if (std::exchange(w->m_closeAfterRun, false))
                QTimer::singleShot(0, w, [w = w] {
                    w->m_closeConfirmed = true;
                    w->close();
                });
        }
    };
    auto run = std::make_shared<TerminalRun>(takeRun());
    m_activeRun = run;
    lockForRun();
    Restore restore{this};
    command(*run);
}

namespace {

// What a run on the worker owns: the channel to the window and the run that
// reports through it, alive until the worker is done with them.
struct BackgroundRun {
    BackgroundRun(TfrmMain& window, RunSettings settings, platform::ControlFactory& controls)
        : view(window, &window), run(std::make_shared<TerminalRun>(std::move(settings), view, controls)) {}
    QueuedView view;
    std::shared_ptr<TerminalRun> run;
};

} // namespace

void TfrmMain::runInBackground(std::function<void(TerminalRun&, QueuedView&)> command) {
    if (m_busy)
        return;
    auto background = std::make_shared<BackgroundRun>(*this, runSettings(), *m_options.controls);
    m_activeRun = background->run;
    m_runOnWorker = true;
    lockForRun();
    m_worker->post([this, background, command = std::move(command)] {
        std::exception_ptr error;
        try {
            command(*background->run, background->view);
        } catch (...) {
            error = std::current_exception();
        }
        // After everything the command reported, in its order.
        background->view.post([this, error] { runEnded(error); });
    });
}

void TfrmMain::runEnded(const std::exception_ptr& error) {
    // Input that arrived while the command ran meets the controls still
    // locked: refused now, never acted on once they are back.
    QCoreApplication::processEvents();
    unlockAfterRun();
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reportException(this, e);
        }
    }
    if (std::exchange(m_closeAfterRun, false)) {
        m_closeConfirmed = true;
        close();
    }
}

void TfrmMain::langSbKayitlariAktarClick() {
    runInBackground([](TerminalRun& run, QueuedView&) { runTransfer(run); });
}

void TfrmMain::langSbSaatTarihAyarlaClick() {
    runInBackground([](TerminalRun& run, QueuedView&) { runSetClock(run); });
}

void TfrmMain::langFreeSbOpenDoorClick() {
    runInBackground([](TerminalRun& run, QueuedView&) { runOpenDoor(run); });
}

void TfrmMain::langSbYoneticiSilClick() {
    // The selection as the click found it.
    const int row = sgReaders->currentGridRow();
    runInBackground([row](TerminalRun& run, QueuedView&) { runDeleteAdministrators(run, row); });
}

void TfrmMain::langSbCsvDenDonusturClick() {
    runBusy([this](TerminalRun& run) {
        // A large input takes a while: the pointer says so, and the log panel
        // fills as the lines are written.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        runConversion(run, *m_options.automation,
                      ConversionInputs{edCsvDosyasi->text(), edTxtDosyasi->text()});
    });
}

namespace {

// The enrolment tab as the window shows it.
class WindowEnrolPanel final : public EnrolPanel {
public:
    WindowEnrolPanel(QLineEdit* person, QLineEdit* finger, QPlainTextEdit* memo)
        : m_person(person), m_finger(finger), m_memo(memo) {}
    std::string personText() const override { return m_person->text().toStdString(); }
    std::string fingerText() const override { return m_finger->text().toStdString(); }
    std::vector<std::string> memoLines() const override {
        std::vector<std::string> out;
        const QString text = m_memo->toPlainText();
        if (text.isEmpty())
            return out;
        for (const QString& line : text.split(QLatin1Char('\n')))
            out.push_back(line.toStdString());
        return out;
    }
    void clearMemo() override { m_memo->clear(); }
    void appendMemoLines(const std::vector<std::string>& lines) override {
        if (lines.empty())
            return;
        QString text;
        for (const auto& l : lines) {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += QString::fromStdString(l);
        }
        if (m_memo->document()->isEmpty())
            m_memo->setPlainText(text);
        else
            m_memo->appendPlainText(text);
    }

private:
    QLineEdit* m_person;
    QLineEdit* m_finger;
    QPlainTextEdit* m_memo;
};

// The enrolment tab as a sequence on the worker sees it: the fields and the
// memo as they were when the command started, and the memo's changes sent
// to the window through the run's channel, after what the run told before.
class ChannelEnrolPanel final : public EnrolPanel {
public:
    ChannelEnrolPanel(const EnrolPanel& taken, std::shared_ptr<EnrolPanel> window)
        : m_person(taken.personText()), m_finger(taken.fingerText()), m_memo(taken.memoLines()),
          m_window(std::move(window)) {}
    void reportTo(QueuedView& channel) { m_channel = &channel; }
    std::string personText() const override { return m_person; }
    std::string fingerText() const override { return m_finger; }
    std::vector<std::string> memoLines() const override { return m_memo; }
    void clearMemo() override {
        m_memo.clear();
        m_channel->post([w = m_window] { w->clearMemo(); });
    }
    void appendMemoLines(const std::vector<std::string>& lines) override {
        m_memo.insert(m_memo.end(), lines.begin(), lines.end());
        m_channel->post([w = m_window, lines] { w->appendMemoLines(lines); });
    }

private:
    std::string m_person;
    std::string m_finger;
    std::vector<std::string> m_memo;
    std::shared_ptr<EnrolPanel> m_window;
    QueuedView* m_channel = nullptr;
};

} // namespace

void TfrmMain::SbOkuClick() {
    const auto window = std::make_shared<WindowEnrolPanel>(edPersonel, edParmakNo, mParmakIzi);
    auto panel = std::make_shared<ChannelEnrolPanel>(*window, window);
    const int row = sgReaders->currentGridRow();
    runInBackground([panel, row](TerminalRun& run, QueuedView& channel) {
        panel->reportTo(channel);
        runReadEnrolData(run, *panel, row);
    });
}

void TfrmMain::sbYazClick() {
    const auto window = std::make_shared<WindowEnrolPanel>(edPersonel, edParmakNo, mParmakIzi);
    auto panel = std::make_shared<ChannelEnrolPanel>(*window, window);
    const int row = sgReaders->currentGridRow();
    runInBackground([panel, row](TerminalRun& run, QueuedView& channel) {
        panel->reportTo(channel);
        runWriteEnrolData(run, *panel, row);
    });
}

namespace {

// Shows an open-file dialog in the folder; the chosen file's full path, or
// nothing when the dialog was cancelled.
QString chooseFile(QFileDialog* dialog, const QString& folder) {
    dialog->setDirectory(folder);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

} // namespace

void TfrmMain::sbCsvAcClick() {
    const QString file = chooseFile(odCsvFile, edCsvDosyaYolu->text());
    if (!file.isEmpty())
        edCsvDosyasi->setText(file);
}

void TfrmMain::sbTxtAcClick() {
    const QString file = chooseFile(odTxtFile, edCsvDosyaYolu->text());
    if (!file.isEmpty())
        edTxtDosyasi->setText(file);
}

// A message box runs its own event loop. Opened inside a command's message pump,
// it would hold the command (and a terminal it took out of operation) until the
// operator answers, so warnings that arrive while a command runs wait for its end.
void TfrmMain::showHeldWarnings() {
    if (m_busy || m_heldWarnings.isEmpty())
        return;
    showSettingsWarnings(this, std::exchange(m_heldWarnings, {}));
}

void TfrmMain::clearLog() {
    mLog->clear();
}

// A warning of a run on the worker comes through the channel: a box with a
// loop of its own there would let the calls queued after it overtake those
// before it, so it is shown without one, and the run, which never waits for
// it, goes on (no terminal it took out of operation waits for the operator).
// A run on the window's thread (the conversion) waits for the answer as it
// always did.
void TfrmMain::warningBox(const QString& caption, const QString& text) {
    if (!m_runOnWorker) {
        QMessageBox::warning(this, caption, text, QMessageBox::Ok);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TfrmMain::setStatus(int index, const QString& text) {
    sgReaders->setStatus(index + 1, text);
}

void TfrmMain::reportResult(int index, const TerminalResult& result) {
    if (!result.statusText.isNull())
        sgReaders->setStatus(index + 1, result.statusText);
    sgReaders->setStatusDetail(index + 1, result.reason);
}

QString TfrmMain::status(int index) const {
    return sgReaders->status(index + 1);
}

void TfrmMain::logLine(std::string_view line) {
    mLog->appendLine(line);
}

void TfrmMain::logErrorLine(std::string_view line) {
    mLog->appendLine(line);
}

void TfrmMain::logNoticeLine(std::string_view line) {
    mLog->appendLine(line);
}

void TfrmMain::setCurrentRow(int gridRow) {
    sgReaders->setCurrentGridRow(gridRow);
}

void TfrmMain::pumpMessages() {
    mLog->flush();
    QCoreApplication::processEvents();
}

void TfrmMain::LoadSettings() {
    setWindowTitle(QString::fromUtf8(Title));
    const LoadedSettings loaded =
        readSettingsFile(m_options.settingsFile, m_options.exeFolder, *m_options.protection);
    const SettingsValues& v = loaded.values;
    edVeriYolu->setInitialDir(v.path);
    edVeriYolu->setText(v.path);
    edVeriDosyasi->setText(v.pathFile);
    edYedekYolu->setInitialDir(v.backup);
    edYedekYolu->setText(v.backup);
    edCsvDosyaYolu->setText(v.csvFilePath);
    edCsvDosyasi->setText(v.csvFile);
    edTxtDosyasi->setText(v.txtFile);
    edYedekDosyasi->setText(v.backupFile);
    cbSil->setChecked(v.scSil);
    m_desen = v.desen;
    m_table = v.readers;
    m_passwords = v.passwords;
    m_passwords.resize(m_table.size());
    showTable();
    m_loadedFingerprint = loaded.fingerprint;
    // What was read is not the whole file (or nothing of it): a save would put the
    // defaults in place of what could not be read.
    m_saveRefusal = loaded.damage.join(QLatin1Char('\n'));
    SettingsWarnings warnings = loaded.warnings;
    if (!loaded.damage.isEmpty())
        warnings << SettingsWarning{SettingsWarningKind::NotSaved, inMemoryOnly(m_options.settingsFile)};
    if (!warnings.isEmpty())
        m_options.warningSink(warnings);
}

void TfrmMain::showTable() {
    sgReaders->setUpRows(static_cast<int>(m_table.size()));
    for (std::size_t n = 1; n <= m_table.size(); ++n)
        sgReaders->writeRow(static_cast<int>(n), m_table[n - 1]);
}

SettingsValues TfrmMain::valuesFromControls() const {
    SettingsValues v;
    v.path = edVeriYolu->text();
    v.pathFile = edVeriDosyasi->text();
    v.backup = edYedekYolu->text();
    v.backupFile = edYedekDosyasi->text();
    v.scSil = cbSil->isChecked();
    v.desen = m_desen;
    v.csvFile = edCsvDosyasi->text();
    v.txtFile = edTxtDosyasi->text();
    v.csvFilePath = edCsvDosyaYolu->text();
    v.readers = m_table;
    v.passwords = m_passwords;
    return v;
}

void TfrmMain::SaveSettings() {
    // The operator was told when it began.
    if (!m_saveRefusal.isEmpty())
        return;
    try {
        m_loadedFingerprint = writeSettingsFile(m_options.settingsFile, valuesFromControls(),
                                                *m_options.protection, m_loadedFingerprint);
    } catch (const SettingsFileChanged& e) {
        m_saveRefusal = QString::fromUtf8(e.what());
        throw;
    }
}

// The list changes together with the file: when the save fails, the list in memory
// goes back to what it was, which is what the grid still shows and what the file
// still holds, so the selected terminal stays the one in the current row. When the
// window may not write the file, the list changes in memory (and in the grid) only;
// a file found changed on disk makes that so from now on, said once.
void TfrmMain::commitTerminalList(TerminalTable table, std::vector<StoredPassword> passwords,
                                  std::vector<int> statusFrom) {
    const auto statuses = sgReaders->statusCells();
    TerminalTable oldTable = std::exchange(m_table, std::move(table));
    std::vector<StoredPassword> oldPasswords = std::exchange(m_passwords, std::move(passwords));
    const auto keepInMemory = [&] {
        // The file would give back its first terminal for an emptied list: the
        // one just deleted.
        if (m_table.empty()) {
            m_table.push_back(oldTable.front());
            m_passwords.push_back(oldPasswords.front());
            statusFrom = {-1};
        }
        showTable();
        sgReaders->placeStatuses(statuses, statusFrom);
    };
    if (!m_saveRefusal.isEmpty()) {
        keepInMemory();
        return;
    }
    try {
        SaveSettings();
    } catch (const SettingsFileChanged& e) {
        keepInMemory();
        m_options.warningSink({{SettingsWarningKind::Changed, QString::fromUtf8(e.what())},
                               {SettingsWarningKind::NotSaved, inMemoryOnly(m_options.settingsFile)}});
        return;
    } catch (...) {
        m_table = std::move(oldTable);
        m_passwords = std::move(oldPasswords);
        throw;
    }
    LoadSettings();
    sgReaders->placeStatuses(statuses, statusFrom);
}

void TfrmMain::langSbYeniClick() {
    if (m_table.size() >= static_cast<std::size_t>(MaxTerminals))
        throw SettingsError(terminalLimitMessage().toStdString());
    TfrmInsertEditReader dlg(this);
    dlg.edSiraNo->setAsInteger(static_cast<int>(m_table.size()) + 1);
    dlg.exec();
    if (dlg.Tag == 1) {
        TerminalTable table = m_table;
        table.push_back(dlg.reader());
        std::vector<StoredPassword> passwords = m_passwords;
        passwords.emplace_back();
        std::vector<int> from(m_table.size());
        std::iota(from.begin(), from.end(), 0);
        from.push_back(-1);
        commitTerminalList(std::move(table), std::move(passwords), std::move(from));
    }
}

void TfrmMain::langSbDuzeltClick() {
    const auto i = static_cast<std::size_t>(sgReaders->currentGridRow() - 1);
    if (i >= m_table.size())
        return;
    TfrmInsertEditReader dlg(this);
    dlg.setReader(m_table[i]);
    dlg.exec();
    if (dlg.Tag == 1) {
        TerminalTable table = m_table;
        table[i] = dlg.reader();
        std::vector<StoredPassword> passwords = m_passwords;
        // A password that could not be read shows as 0; only one typed anew
        // replaces what the file stores.
        if (dlg.sifreTyped())
            passwords[i] = {};
        // What a command said of the terminal as it was says nothing of it now.
        std::vector<int> from(m_table.size());
        std::iota(from.begin(), from.end(), 0);
        if (table[i] != m_table[i] || dlg.sifreTyped())
            from[i] = -1;
        commitTerminalList(std::move(table), std::move(passwords), std::move(from));
    }
}

void TfrmMain::langSbSilClick() {
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Kayıtlı terminal bilgisi silincek..!"),
        QStringLiteral("Kayıtlı terminal bilgilerini silmek istediğinizden emin misiniz?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    const auto skip = static_cast<std::size_t>(sgReaders->currentGridRow() - 1);
    TerminalTable next;
    std::vector<StoredPassword> passwords;
    std::vector<int> from;
    next.reserve(m_table.size());
    for (std::size_t k = 0; k < m_table.size(); ++k) {
        if (k == skip)
            continue;
        TReader r = m_table[k];
        r.siraNo = static_cast<int>(next.size()) + 1;
        next.push_back(std::move(r));
        passwords.push_back(m_passwords[k]);
        // Renumbering changes only the number the list gives it: still the same terminal.
        from.push_back(static_cast<int>(k));
    }
    commitTerminalList(std::move(next), std::move(passwords), std::move(from));
}

void TfrmMain::cbSilClick() {
    setModeLabelOn(lbSil, cbSil->isChecked());
}

void TfrmMain::cbTumKayitlarClick() {
    if (cbTumKayitlar->isChecked()) {
        setModeLabelOn(lbTumKayitlar, true);
        setModeLabelOn(lbYeniKayitlar, false);
        cbYeniKayitlar->setChecked(false);
    } else if (!cbYeniKayitlar->isChecked()) {
        cbYeniKayitlar->setChecked(true);
    }
}

void TfrmMain::cbYeniKayitlarClick() {
    if (cbYeniKayitlar->isChecked()) {
        setModeLabelOn(lbYeniKayitlar, true);
        setModeLabelOn(lbTumKayitlar, false);
        cbTumKayitlar->setChecked(false);
    } else if (!cbTumKayitlar->isChecked()) {
        cbYeniKayitlar->setChecked(true);
    }
}

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        // Only now is the frame around the window known: the window with its
        // frame stays within the screen.
        if (const QScreen* s = screen()) {
            const QSize frame = frameGeometry().size() - geometry().size();
            const QSize room = s->availableGeometry().size() - frame;
            if (width() > room.width() || height() > room.height())
                resize(size().boundedTo(room));
        }
        guarded([this] { FormShow(); });
    }
}

void TfrmMain::FormShow() {
    const QString logo = QStringLiteral("img/logo.jpg"); // relative to the current directory
    if (m_hasWebAddress || !QFile::exists(logo))
        return;
    QImageReader reader(logo, "jpeg");
    const QImage img = reader.read();
    if (img.isNull())
        throw Error(QStringLiteral("Logo resmi okunamadı: %1 (%2)")
                        .arg(QDir::toNativeSeparators(logo), reader.errorString())
                        .toStdString());
    imgLogo->setPicture(QPixmap::fromImage(img));
}

void TfrmMain::imgLogoDblClick() {
    if (!m_hasWebAddress || LinkTarget.isEmpty())
        return;
    if (!platform::openWithFileBrowser(LinkTarget.toStdString()))
        QDesktopServices::openUrl(QUrl::fromUserInput(LinkTarget));
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgLogo && event->type() == QEvent::MouseButtonDblClick)
        guarded([this] { imgLogoDblClick(); });
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::FormCloseQuery() {
    return QMessageBox::question(this, QStringLiteral("Program kapatılacak!"),
                                 QStringLiteral("Programı kapatmak istediğinizden eminmisiniz?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TfrmMain::FormClose() {
    SaveSettings();
}

// A close while a command runs would cut a terminal's transfer in the middle
// and leave it out of operation, so the window does not close then: the notice
// says so at once and asks whether to stop the command. A stop ends it at its
// next safe point (the terminal back in operation, nothing cleared), and the
// window closes once it has ended. The notice has no loop of its own, so the
// command goes on while it is open; it closes when the command ends. One
// notice at a time.
void TfrmMain::showBusyNotice() {
    if (m_busyNotice == nullptr) {
        m_busyNotice =
            new QMessageBox(QMessageBox::Information, QStringLiteral("Program kapatılamıyor"),
                            QStringLiteral("Bir işlem sürüyor. Bitmesini bekleyin, sonra kapatın."),
                            QMessageBox::Yes | QMessageBox::No, this);
        m_busyNotice->setObjectName(QStringLiteral("busyNotice"));
        m_busyNotice->setInformativeText(
            QStringLiteral("İşlem durdurulup program kapatılsın mı? Durdurulan terminal yeniden çalışır "
                           "duruma getirilir, kayıtları silinmez."));
        m_busyNotice->setDefaultButton(QMessageBox::No);
        m_busyNotice->setWindowModality(Qt::NonModal);
        m_busyNotice->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_busyNotice, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
            if (m_busyNotice == nullptr || m_busyNotice->standardButton(button) != QMessageBox::Yes ||
                !m_busy)
                return;
            m_closeAfterRun = true;
            if (m_activeRun)
                m_activeRun->requestStop();
        });
    }
    m_busyNotice->show();
    m_busyNotice->raise();
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    if (m_busy) {
        showBusyNotice();
        e->ignore();
        return;
    }
    // The operator already chose to close when asked to stop the command.
    if (!std::exchange(m_closeConfirmed, false) && !FormCloseQuery()) {
        e->ignore();
        return;
    }
    try {
        FormClose();
    } catch (const std::exception& ex) {
        // The settings could not be written: say so, and close only if the
        // operator accepts losing the changes; the file on disk is unharmed.
        const auto answer =
            QMessageBox::warning(this, QStringLiteral("Ayarlar kaydedilemedi"),
                                 QStringLiteral("%1\n\nProgram ayarlar kaydedilmeden kapatılsın mı?")
                                     .arg(QString::fromUtf8(ex.what())),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            e->ignore();
            return;
        }
    }
    e->accept();
}

} // namespace yoklama
